/*
 * Builds the fonts, labels and buttons the dialogs share. flatButton is the base that
 * separatorButton and actionButton refine, and setTextColor recolours one palette role for labels
 * and buttons alike. Icons go through formImagePath, whose first call registers the image
 * resource, so callers need no start-up step.
 */
#include "FormLook.h"

#include <QLabel>
#include <QToolButton>

// The resource lives in a static library: nothing would pull its object
// file into the program unless it is named here.
static int initFormIcons()
{
    // Q_INIT_RESOURCE declares a function at the point of use, so it has to stay outside namespace
    // r20 or the name would not link.
    Q_INIT_RESOURCE(forms);
    return 0;
}

namespace r20 {

QFont formFont(int pointSize, bool bold)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

void setTextColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    // Works on a copy of the widget's palette, so its other roles keep their colours.
    QPalette pal = widget->palette();
    pal.setColor(role, color);
    widget->setPalette(pal);
}

QLabel *navyLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    // Without this, a caption that looks like markup would be rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QLatin1String(name));
    setTextColor(l, QPalette::WindowText, kNavy);
    return l;
}

QString formImagePath(const QString &name)
{
    // A local static runs the registration once, however many paths are asked for.
    static const int initialised = initFormIcons();
    Q_UNUSED(initialised);
    return QStringLiteral(":/forms/icons/%1.png").arg(name);
}

QIcon formIcon(const QString &name)
{
    return QIcon(formImagePath(name));
}

QToolButton *flatButton(QWidget *parent, const char *name, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QToolButton *separatorButton(QWidget *parent, const char *name, QSize size)
{
    QToolButton *b = flatButton(parent, name);
    b->setEnabled(false);
    b->setFixedSize(size);
    return b;
}

QToolButton *actionButton(QWidget *parent, const char *name, const QString &caption, const QIcon &icon,
                          QSize size, const QString &hint)
{
    QToolButton *b = flatButton(parent, name, hint);
    b->setText(caption);
    b->setIcon(icon);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(size);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    setTextColor(b, QPalette::ButtonText, kNavy);
    return b;
}

} // namespace r20
