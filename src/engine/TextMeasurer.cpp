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
    // No kerning: glyphs sit at their plain advances, and the painter places
    // them from these same advances, so a measured text prints that wide.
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
        std::shared_ptr<QFontMetricsF> metrics; // fallback for glyphs the font lacks
        QRawFont raw;
        double mmPerPixel = 0;
        // Advances in mm of the first 0x250 code points (Latin), filled on
        // first use; < 0 = not yet known, NaN = needs shaping.
        std::vector<double> latin = std::vector<double>(0x250, -1.0);
    };
    std::vector<std::pair<QFont, Entry>> entries; // few fonts: scan, no hashing

    // Recent clips of long texts: a report prints the same long value (a
    // product's description) on many rows, and measuring text that needs
    // shaping costs far more than comparing it. The keys share the
    // callers' string data.
    struct Clip
    {
        QFont font;
        QString text;
        double widthMm;
        HAlign align;
        QString result;
    };
    static constexpr qsizetype kClipCacheFrom = 256; // characters
    static constexpr size_t kClipCacheSize = 16;
    std::vector<Clip> clips; // most recent last

    Entry &entry(const QFont &font)
    {
        for (auto &e : entries) {
            if (e.first == font)
                return e.second;
        }
        QFont ref = font;
        const double pt = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() > 0 ? font.pixelSize() * 0.75
                                                                                           : 8.0;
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
            } else if (lineWidth + space + ww <= widthMm + 1e-6
                       // The sum of the parts is the line's width for plain
                       // text, but not where the words shape each other
                       // (right-to-left runs, control characters): the line
                       // itself must fit.
                       && width(font, line + QLatin1Char(' ') + w) <= widthMm + 1e-6) {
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
    const bool cached = text.size() >= Private::kClipCacheFrom;
    if (cached) {
        for (auto it = d->clips.rbegin(); it != d->clips.rend(); ++it) {
            if (it->widthMm == widthMm && it->align == align && it->text == text && it->font == font)
                return it->result;
        }
    }
    QString result = clipUncached(font, text, widthMm, align);
    if (cached) {
        if (d->clips.size() == Private::kClipCacheSize)
            d->clips.erase(d->clips.begin());
        d->clips.push_back({font, text, widthMm, align, result});
    }
    return result;
}

QString TextMeasurer::clipUncached(const QFont &font, const QString &text, double widthMm, HAlign align)
{
    const double limit = widthMm + 1e-6;
    if (text.isEmpty() || width(font, text) <= limit)
        return text;
    // Cuts fall between code points, never inside a surrogate pair.
    QList<qsizetype> bounds;
    bounds.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            bounds.append(i);
    }
    bounds.append(text.size());
    const qsizetype count = bounds.size() - 1; // code points

    // The text left after dropping `dropped` code points: from the end
    // (left-aligned), from the start (right-aligned), or alternately from
    // the end and the start (centred, the end first).
    const auto kept = [&](qsizetype dropped) {
        qsizetype fromStart = 0;
        qsizetype fromEnd = dropped;
        if (align == HAlign::Right) {
            fromStart = dropped;
            fromEnd = 0;
        } else if (align == HAlign::Center) {
            fromStart = dropped / 2;
            fromEnd = dropped - fromStart;
        }
        const qsizetype b = bounds.at(fromStart);
        return text.mid(b, bounds.at(count - fromEnd) - b);
    };

    // Fewest dropped code points that fit. Widths grow with the text, so a
    // binary search finds the same break as dropping one at a time, with
    // O(log n) measurements instead of O(n).
    qsizetype lo = 1, hi = count; // kept(count) is empty and fits
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (width(font, kept(mid)) <= limit)
            hi = mid;
        else
            lo = mid + 1;
    }
    return kept(lo);
}

} // namespace r20::engine
