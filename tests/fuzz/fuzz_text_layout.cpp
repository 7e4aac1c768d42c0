// The report engine's text clipping and word wrapping, with random texts,
// fonts and box widths.
//
// Properties. clip: a text that fits comes back unchanged; otherwise the
// result is the part of the text at the alignment's anchor (a prefix for
// left, a suffix for right, a middle for centred), fits the box, and never
// splits a character (no lone surrogate). wrap: the lines hold the text's
// words in order, no line starts or ends with a blank, and a line wider
// than the box is a single word.
#include "FuzzCheck.h"
#include "FuzzInput.h"

#include "engine/Definition.h"
#include "engine/TextMeasurer.h"

#include <QFont>
#include <QGuiApplication>

using r20::engine::HAlign;
using r20fuzz::shown;

namespace {

r20::engine::TextMeasurer *g_measurer = nullptr;

bool splitsSurrogate(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

void checkClip(const QFont &font, const QString &text, double widthMm, HAlign align,
               const QString &context)
{
    const QString clipped = g_measurer->clip(font, text, widthMm, align);
    const double full = g_measurer->width(font, text);
    if (full <= widthMm + 1e-6) {
        FUZZ_CHECK(clipped == text, context);
        return;
    }
    FUZZ_CHECK(clipped.isEmpty() || g_measurer->width(font, clipped) <= widthMm + 1e-6,
               context + " clipped " + shown(clipped));
    switch (align) {
    case HAlign::Left:
        FUZZ_CHECK(text.startsWith(clipped), context + " clipped " + shown(clipped));
        break;
    case HAlign::Right:
        FUZZ_CHECK(text.endsWith(clipped), context + " clipped " + shown(clipped));
        break;
    case HAlign::Center:
        FUZZ_CHECK(text.contains(clipped), context + " clipped " + shown(clipped));
        break;
    }
    if (!splitsSurrogate(text))
        FUZZ_CHECK(!splitsSurrogate(clipped), context + " clipped " + shown(clipped));
}

void checkWrap(const QFont &font, const QString &text, double widthMm, const QString &context)
{
    const QStringList lines = g_measurer->wrap(font, text, widthMm);
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    FUZZ_CHECK(lines.size() >= normalised.count(u'\n') + 1, context);
    QStringList words;
    for (const QString &line : lines) {
        FUZZ_CHECK(!line.startsWith(u' ') && !line.endsWith(u' '), context + " line " + shown(line));
        const QStringList lineWords = line.split(u' ', Qt::SkipEmptyParts);
        if (lineWords.size() > 1)
            FUZZ_CHECK(g_measurer->width(font, line) <= widthMm + 1e-3,
                       context + " line " + shown(line));
        words += lineWords;
    }
    QStringList expected;
    for (const QString &para : normalised.split(u'\n'))
        expected += para.split(u' ', Qt::SkipEmptyParts);
    FUZZ_CHECK(words == expected, context);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own exit-time clean-up runs after libFuzzer's exit.
    new QGuiApplication(*argc, *argv);
    g_measurer = new r20::engine::TextMeasurer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const HAlign aligns[] = {HAlign::Left, HAlign::Center, HAlign::Right};
    r20fuzz::FuzzInput in(data, size);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(5 + in.choice(20));
    const int style = in.byte();
    font.setBold(style & 1);
    font.setItalic(style & 2);
    const double widthMm = 0.5 + in.choice(200);
    const HAlign align = aligns[in.choice(3)];
    const QString text = in.rest();
    const QString context = QStringLiteral("%1 pt%2%3, %4 mm, text %5")
                                .arg(font.pointSizeF())
                                .arg(font.bold() ? " bold" : "", font.italic() ? " italic" : "")
                                .arg(widthMm)
                                .arg(shown(text));
    checkClip(font, text, widthMm, align, context);
    checkWrap(font, text, widthMm, context);
    return 0;
}
