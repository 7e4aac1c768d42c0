// The program's icon: the report dialog's window icon, and the picture of
// the desktop launcher's icon (share/r20.svg draws the same).
#pragma once

#include <QIcon>

namespace r20 {

// Drawn in code at the usual sizes: the module ships no image files.
QIcon programIcon();

} // namespace r20
