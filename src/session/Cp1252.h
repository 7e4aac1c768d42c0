// Windows-1252, the code page of the bytes the library exchanges with the
// host (connection text) and writes to its log. Qt's codecs cannot be
// relied on for it on every build, and it is a small table.
#pragma once

#include <QByteArray>
#include <QString>

namespace r20 {

QString fromCp1252(const QByteArray &bytes);
QString fromCp1252(const char *zeroTerminated);

// Characters with no Windows-1252 byte become '?'.
QByteArray toCp1252(const QString &text);

} // namespace r20
