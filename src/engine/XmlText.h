// Plant texts on their way into XML (the PDF/A metadata packet, a
// workbook's parts): what XML 1.0 cannot hold in any form must not reach
// the file, or the file is unreadable whatever it claims to be.
#pragma once

#include <QString>

namespace r20::engine {

// `text` with each UTF-16 unit that XML 1.0 cannot hold (control characters
// but tab, line feed and carriage return; U+FFFE, U+FFFF; a surrogate
// without its pair), and each one `alsoAt(text, i)` picks, replaced by
// `replace(unit)`; surrogate pairs pass whole.
template <typename Replace, typename AlsoAt>
QString rewriteForXml(const QString &text, Replace replace, AlsoAt alsoAt)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF
                   || c.isSurrogate() || alsoAt(text, i)) {
            out += replace(u);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace r20::engine
