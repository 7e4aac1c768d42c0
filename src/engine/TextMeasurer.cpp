#include "TextMeasurer.h"

#include "Definition.h"

#include <QFontMetricsF>
#include <QRawFont>

#include <cmath>

namespace r20::engine {

namespace {
// Reference size: pixels per point at which fonts are measured.
constexpr double kRefPixelsPerPoint = 50.0;
constexpr double kMmPerPoint = 25.4 / 72.0;
} // namespace

double textAdvance(const QRawFont &raw, const QString &text, QList<quint32> *glyphsOut, QList<QPointF> *advancesOut)
{
    if (!raw.isValid())
        return -1;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    if (glyphs.size() != text.size())
        return -1;
    for (int i = 0; i < glyphs.size(); ++i) {
        // A missing glyph, a surrogate or a combining mark needs real shaping.
        if (glyphs[i] == 0 || text.at(i).isSurrogate() || text.at(i).isMark())
            return -1;
    }
    // No kerning: glyphs sit at their plain advances, as the plant's
    // original printouts set them.
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    double sum = 0;
    for (const QPointF &a : advances)
        sum += a.x();
    if (glyphsOut)
        *glyphsOut = glyphs;
    if (advancesOut)
        *advancesOut = advances;
    return sum;
}

struct TextMeasurer::Private
{
    struct Entry
    {
        std::shared_ptr<QFontMetricsF> metrics;   // fallback for glyphs the font lacks
        QRawFont raw;
        double mmPerPixel = 0;
        // Advances in mm of the first 0x250 code points (Latin), filled on
        // first use; < 0 = not yet known, NaN = needs shaping.
        std::vector<double> latin = std::vector<double>(0x250, -1.0);
    };
    std::vector<std::pair<QFont, Entry>> entries;   // few fonts: scan, no hashing

    Entry &entry(const QFont &font)
    {
        for (auto &e : entries) {
            if (e.first == font)
                return e.second;
        }
        QFont ref = font;
        const double pt = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() > 0 ? font.pixelSize() * 0.75 : 8.0;
        ref.setPixelSize(qMax(1, qRound(pt * kRefPixelsPerPoint)));
        ref.setHintingPreference(QFont::PreferNoHinting);
        ref.setKerning(false);
        Entry e;
        e.metrics = std::make_shared<QFontMetricsF>(ref);
        e.raw = QRawFont::fromFont(ref);
        e.mmPerPixel = pt * kMmPerPoint / ref.pixelSize();
        entries.emplace_back(font, std::move(e));
        return entries.back().second;
    }
};

TextMeasurer::TextMeasurer() : d(std::make_unique<Private>()) {}
TextMeasurer::~TextMeasurer() = default;

double TextMeasurer::width(const QFont &font, const QString &text)
{
    if (text.isEmpty())
        return 0;
    Private::Entry &e = d->entry(font);
    // Glyph advances straight from the font (design metrics): no shaping
    // pass, and the same numbers the painter positions glyphs with.
    double sum = 0;
    bool table = true;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= e.latin.size()) {
            table = false;
            break;
        }
        double &adv = e.latin[u];
        if (adv < 0) {
            const double a = textAdvance(e.raw, QString(c));
            adv = a < 0 ? std::nan("") : a * e.mmPerPixel;
        }
        if (std::isnan(adv)) {
            table = false;
            break;
        }
        sum += adv;
    }
    if (table)
        return sum;
    const double advance = textAdvance(e.raw, text);
    if (advance >= 0)
        return advance * e.mmPerPixel;
    return e.metrics->horizontalAdvance(text) * e.mmPerPixel;
}

double TextMeasurer::lineHeight(const QFont &font)
{
    Private::Entry &e = d->entry(font);
    return e.metrics->height() * e.mmPerPixel;
}

QStringList TextMeasurer::wrap(const QFont &font, const QString &text, double widthMm)
{
    QStringList lines;
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    const double space = width(font, QStringLiteral(" "));
    for (const QString &para : paragraphs) {
        const QStringList words = para.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            lines << QString();
            continue;
        }
        QString line;
        double lineWidth = 0;
        for (const QString &w : words) {
            const double ww = width(font, w);
            if (line.isEmpty()) {
                line = w;
                lineWidth = ww;
            } else if (lineWidth + space + ww <= widthMm + 1e-6) {
                line += QLatin1Char(' ') + w;
                lineWidth += space + ww;
            } else {
                lines << line;
                line = w;
                lineWidth = ww;
            }
        }
        lines << line;
    }
    return lines;
}

QString TextMeasurer::clip(const QFont &font, const QString &text, double widthMm, HAlign align)
{
    if (text.isEmpty() || width(font, text) <= widthMm + 1e-6)
        return text;
    QString t = text;
    bool fromEnd = align != HAlign::Right;
    while (!t.isEmpty() && width(font, t) > widthMm + 1e-6) {
        if (fromEnd)
            t.chop(1);
        else
            t.remove(0, 1);
        if (align == HAlign::Center)
            fromEnd = !fromEnd;
    }
    return t;
}

} // namespace r20::engine
