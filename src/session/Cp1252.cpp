#include "Cp1252.h"

#include "common/Cp1252Table.h"

#include <cstring>

namespace r20 {

QString fromCp1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The five undefined bytes decode to the C1 control of the same
        // value: no byte is lost, and writing the text back gives it again.
        char16_t u = b;
        cp1252::decode(b, u);
        out.append(QChar(u));
    }
    return out;
}

QString fromCp1252(const char *zeroTerminated)
{
    if (!zeroTerminated)
        return QString();
    return fromCp1252(QByteArray(zeroTerminated, qsizetype(std::strlen(zeroTerminated))));
}

QByteArray toCp1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        unsigned char byte = '?';
        char16_t defined = 0;
        if (!cp1252::encode(u, byte) && u >= 0x80 && u <= 0x9F
            && !cp1252::decode(static_cast<unsigned char>(u), defined))
            byte = static_cast<unsigned char>(u); // the undefined bytes round-trip
        out.append(char(byte));
    }
    return out;
}

} // namespace r20
