// What the module's dialogs share of their look: the form font, the navy of
// captions and titles, the toolbars' action buttons and their images.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QSize>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace r20 {

// The captions of the toolbars' buttons and the titles of control groups.
inline const QColor kNavy{0, 0, 128};

// The dialogs' font: the first of MS Sans Serif, Arial and Liberation Sans
// that is installed, all of metrics the forms' fixed geometry fits.
QFont formFont(int pointSize = 8, bool bold = false);

// Gives `widget` the colour `color` for `role` (WindowText for a label,
// ButtonText for a button).
void setTextColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);

// A plain-text label in navy: the title of a group of controls.
QLabel *navyLabel(QWidget *parent, const char *name, const QString &caption);

// The path of one of the images of forms.qrc, by its file name without
// ".png" ("print", "r20-16"), and the icon of it.
QString formImagePath(const QString &name);
QIcon formIcon(const QString &name);

// A flat button that never takes the focus, so a click runs no exit handler
// of the control being edited.
QToolButton *flatButton(QWidget *parent, const char *name, const QString &hint = QString());

// The disabled gap between groups of a toolbar's buttons.
QToolButton *separatorButton(QWidget *parent, const char *name, QSize size);

// A toolbar's action button: a flat button with a bold navy caption under
// its icon, of a fixed size.
QToolButton *actionButton(QWidget *parent, const char *name, const QString &caption, const QIcon &icon,
                          QSize size, const QString &hint = QString());

} // namespace r20
