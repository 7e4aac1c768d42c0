#include "TCF_Global_Form7.h"

#include "BottomLineFrame.h"
#include "FormLook.h"
#include "TNumEdit.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Panel geometry of the toolbar area, in pixels.
constexpr int kToolBarAreaHeight = 37;
constexpr int kTopStripHeight = 5;
constexpr int kToolBarTop = 5;
constexpr int kToolBarHeight = 30;
constexpr int kBevelHeight = 3;
constexpr int kToolBarButtonHeight = 26;

QFrame *whitePanel(QWidget *parent, const char *name)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::NoFrame);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    return panel;
}

// The grid whose cell has the focus: the view itself or an editor open in it.
QTableView *focusedGrid(QWidget *focus, QWidget *window)
{
    for (QWidget *w = focus; w && w != window; w = w->parentWidget()) {
        if (auto *grid = qobject_cast<QTableView *>(w))
            return grid;
    }
    return nullptr;
}

bool isCarriageReturn(const QKeyEvent *e)
{
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        return false;
    // Ctrl+Enter types a line feed and Alt+Enter no character at all: only
    // Enter and Shift+Enter type the carriage return.
    const auto mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    return mods == Qt::NoModifier;
}

bool isLineFeed(const QKeyEvent *e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
           && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

} // namespace

TCF_Global_Form7::TCF_Global_Form7(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("CF_Global_Form7"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFont(r20::formFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setFixedSize(615, 335);

    Panel_ToolBar = whitePanel(this, "Panel_ToolBar");
    Panel_TopToolBar = whitePanel(Panel_ToolBar, "Panel_TopToolBar");
    ToolBar1 = whitePanel(Panel_ToolBar, "ToolBar1");
    Bevel_Panel = new BottomLineFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));

    m_toolBarLayout = new QHBoxLayout(ToolBar1);
    m_toolBarLayout->setContentsMargins(0, 0, 0, 0);
    m_toolBarLayout->setSpacing(0);
    m_toolBarLayout->addStretch(1);

    Template_Separator1 = r20::separatorButton(ToolBar1, "Template_Separator1", QSize(4, kToolBarButtonHeight));
    addToolBarItem(Template_Separator1);

    Panel_Separator_1 = whitePanel(ToolBar1, "Panel_Separator_1");
    Panel_Separator_1->setFixedSize(1, kToolBarButtonHeight);
    addToolBarItem(Panel_Separator_1);

    layoutToolBarArea();
    // Key preview: the form sees every key of its controls first.
    qApp->installEventFilter(this);
}

TCF_Global_Form7::~TCF_Global_Form7()
{
    qApp->removeEventFilter(this);
}

void TCF_Global_Form7::addToolBarItem(QWidget *item)
{
    item->setParent(ToolBar1);
    m_toolBarLayout->insertWidget(m_toolBarLayout->count() - 1, item, 0, Qt::AlignVCenter);
    item->show();
}

void TCF_Global_Form7::layoutToolBarArea()
{
    const int w = width();
    Panel_ToolBar->setGeometry(0, 0, w, kToolBarAreaHeight);
    Panel_TopToolBar->setGeometry(0, 0, w, kTopStripHeight);
    ToolBar1->setGeometry(0, kToolBarTop, w, kToolBarHeight);
    Bevel_Panel->setGeometry(0, kToolBarAreaHeight - kBevelHeight, w, kBevelHeight);
    Bevel_Panel->raise();
}

void TCF_Global_Form7::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutToolBarArea();
}

void TCF_Global_Form7::FormKeyPress(QObject *Sender, QChar &Key)
{
    Q_UNUSED(Sender);
    if (Key != QChar(u'\r'))
        return;
    QWidget *focus = QApplication::focusWidget();
    if (QTableView *grid = focusedGrid(focus, this)) {
        // Next column, wrapping to the first; the grid still gets the Enter.
        QAbstractItemModel *model = grid->model();
        if (!model || model->columnCount() == 0)
            return;
        const QModelIndex current = grid->currentIndex();
        int row = current.isValid() ? current.row() : 0;
        const int column = current.isValid() ? current.column() : -1;
        const int next = column < model->columnCount() - 1 ? column + 1 : 0;
        if (row < model->rowCount())
            grid->setCurrentIndex(model->index(row, next));
        return;
    }
    Key = QChar();
    focusNextChild();
}

bool TCF_Global_Form7::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Key events travel up to parents when ignored: look only at the first
    // delivery, to the focused control of this form.
    if (!widget || widget->window() != this)
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (widget != focus && !(focus == nullptr && widget == this))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);

    if (isLineFeed(key)) {
        // Ctrl+Enter reaches the control: a memo takes it as a line break.
        if (auto *memo = qobject_cast<QPlainTextEdit *>(widget); memo && !memo->isReadOnly()) {
            memo->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        if (auto *memo = qobject_cast<QTextEdit *>(widget); memo && !memo->isReadOnly()) {
            memo->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        return false;
    }
    if (!isCarriageReturn(key))
        return false;

    // The control's own key-down handler sees the key before the form's
    // key press takes it.
    if (auto *num = qobject_cast<TNumEdit *>(widget)) {
        if (num->DoKeyDown(key->key(), key->modifiers()) == 0)
            return true;
    }
    QChar ch(u'\r');
    FormKeyPress(this, ch);
    return ch.isNull();
}

void TCF_Global_Form7::keyPressEvent(QKeyEvent *event)
{
    // A grid lets Enter through to the form, and Escape would close it: the
    // module's forms have neither a default nor a cancel button, so both keys
    // stop here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCF_Global_Form7::SetFlagField(ClientDataSet &DataSet, const QStringList &Field,
                                    ProviderFlags Flags)
{
    for (const QString &name : Field) {
        DataSetField &field = DataSet.fieldByName(name);
        field.setProviderFlags(Flags);
        field.setRequired(false);
    }
}

void TCF_Global_Form7::SetFlagKey(ClientDataSet &DataSet, const QStringList &Keys)
{
    for (int i = 0; i < DataSet.fieldCount(); ++i) {
        DataSetField &field = DataSet.field(i);
        if (Keys.contains(field.fieldName(), Qt::CaseSensitive))
            field.setProviderFlags(ProviderFlag::InUpdate | ProviderFlag::InWhere
                                   | ProviderFlag::InKey);
        else
            field.setProviderFlags(field.providerFlags() & ~ProviderFlags(ProviderFlag::InWhere));
    }
}
