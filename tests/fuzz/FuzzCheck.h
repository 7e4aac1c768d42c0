// What a fuzz target does when a property fails: says which and why on
// stderr, then aborts so that libFuzzer keeps the input as a crash.
#pragma once

#include <QString>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, detail)                                         \
    do {                                                                      \
        if (!(condition)) {                                                   \
            std::fprintf(stderr, "FUZZ_CHECK failed: %s\n  %s\n", #condition, \
                         qUtf8Printable(QString(detail)));                    \
            std::abort();                                                     \
        }                                                                     \
    } while (0)

namespace r20fuzz {

// Text with control characters and non-ASCII shown as \uXXXX, for messages.
inline QString shown(const QString &s)
{
    QString out;
    for (const QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace r20fuzz
