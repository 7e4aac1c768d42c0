/*
 * Lays out the search row and turns keys typed in its field into signals; it does no searching
 * itself. An event filter on the field sees Esc and Enter before the line edit does and answers
 * with closeRequested() or stepRequested(). The buttons are only created and handed out through
 * the controls struct, with no connection made here.
 */
#include "PreviewFindBar.h"

#include "FormLook.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

PreviewFindBar::PreviewFindBar(QWidget *parent, PreviewFindBarControls &c) : QFrame(parent)
{
    setObjectName(QStringLiteral("FindBar"));
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(28);
    auto *label = r20::navyLabel(this, "Label4", QStringLiteral("Localizar:"));
    c.edtLocalizar = m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("edtLocalizar"));
    m_field->setPlaceholderText(QStringLiteral("Código de rastreabilidade, O.P. ou outro texto"));
    m_field->setToolTip(QStringLiteral("Enter: próxima; Shift+Enter: anterior"));
    m_field->setFixedWidth(280);
    m_field->setClearButtonEnabled(true);
    auto textButton = [this](const char *name, const QString &caption, const QString &hint) {
        QToolButton *b = r20::flatButton(this, name, hint);
        b->setText(caption);
        return b;
    };
    c.B_LocalizarAnterior = textButton("B_LocalizarAnterior", QStringLiteral("Anterior"),
                                       QStringLiteral("Ocorrência anterior (Shift+F3)"));
    c.B_LocalizarProxima = textButton("B_LocalizarProxima", QStringLiteral("Próxima"),
                                      QStringLiteral("Próxima ocorrência (F3)"));
    c.B_FechaLocalizar = textButton("B_FechaLocalizar", QStringLiteral("✕"), QStringLiteral("Fechar a busca"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(label);
    layout->addWidget(m_field);
    layout->addWidget(c.B_LocalizarAnterior);
    layout->addWidget(c.B_LocalizarProxima);
    layout->addStretch(1);
    layout->addWidget(c.B_FechaLocalizar);
    setVisible(false);
    m_field->installEventFilter(this);
}

bool PreviewFindBar::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends ShortcutOverride ahead of KeyPress to ask whether the focused widget wants the key.
    // One Esc therefore passes here twice: the first event claims it, the second emits the signal.
    if (watched != m_field || (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
        return QFrame::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        // Kept from the window's Esc shortcut, then taken as the bar's own key.
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        else
            emit closeRequested();
        return true;
    }
    // Key_Enter is the keypad's key. Returning true ends the event here, so the line edit never
    // handles Enter itself.
    if (event->type() == QEvent::KeyPress && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // The argument means forward: plain Enter sends true, Shift+Enter false.
        emit stepRequested(!(key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
