/*
 * Registers one image per size, so Qt can choose the closest match.
 */
#include "ProgramIcon.h"

#include "FormLook.h"

namespace r20 {

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128})
        icon.addFile(formImagePath(QStringLiteral("r20-%1").arg(size)), QSize(size, size));
    return icon;
}

} // namespace r20
