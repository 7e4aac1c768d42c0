// The program's icon: the report dialog's window icon, and the picture of
// the desktop launcher's icon (share/r20.svg draws the same).
#pragma once

#include <QIcon>

namespace r20 {

// At the usual sizes, from the images of forms.qrc.
QIcon programIcon();

} // namespace r20
