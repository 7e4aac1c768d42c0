#include "PagePainter.h"

#include "DisplayList.h"
#include "TextMeasurer.h"

#include <QGlyphRun>
#include <QHash>
#include <QRawFont>

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <optional>

namespace r20::engine {

namespace {
constexpr double kMmPerPoint = 25.4 / 72.0;

Qt::Alignment flagsFor(quint8 align)
{
    switch (align) {
    case 1: return Qt::AlignHCenter | Qt::AlignTop;
    case 2: return Qt::AlignRight | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
    }
}
// A few pages' worth of shaped texts: those on every page (headings,
// labels, the page header's filters) stay shaped, while the one-off texts
// of a long document are let go instead of piling up page after page.
constexpr int kMaxCachedTexts = 4096;

// Definitions give sizes in points; tolerate a font set up in pixels.
double fontPoints(const QFont &f)
{
    if (f.pointSizeF() > 0)
        return f.pointSizeF();
    return f.pixelSize() > 0 ? f.pixelSize() * 0.75 : 8.0;
}
} // namespace

struct PaintCache::Private
{
    struct Shaped
    {
        QGlyphRun run;     // positions relative to the baseline origin
        double width = -1; // pixels; -1: draw with QPainter::drawText
    };
    struct FontEntry
    {
        QRawFont raw;
        double ascent = 0;
        QHash<QString, Shaped> texts;
    };

    const Resources *resources = nullptr;
    double pixelsPerMm = 0;
    bool glyphsOnPixels = false;
    std::vector<std::unique_ptr<FontEntry>> fonts;
    int cachedTexts = 0;

    void reset(const Resources *res, const PageTransform &t)
    {
        resources = res;
        pixelsPerMm = t.pixelsPerMm;
        glyphsOnPixels = t.glyphsOnPixels;
        fonts.clear();
        cachedTexts = 0;
    }

    FontEntry &font(quint16 index)
    {
        if (fonts.size() <= index)
            fonts.resize(size_t(index) + 1);
        auto &slot = fonts[index];
        if (!slot) {
            slot = std::make_unique<FontEntry>();
            QFont f = resources->font(index);
            const double pixels = qMax(0.01, fontPoints(f) * kMmPerPoint * pixelsPerMm);
            f.setPixelSize(qMax(1, qRound(pixels)));
            f.setHintingPreference(QFont::PreferNoHinting);
            slot->raw = QRawFont::fromFont(f);
            if (slot->raw.isValid()) {
                slot->raw.setPixelSize(pixels);
                slot->ascent = slot->raw.ascent();
            }
        }
        return *slot;
    }

    const Shaped &shape(FontEntry &fe, const QString &text)
    {
        auto it = fe.texts.constFind(text);
        if (it != fe.texts.cend())
            return *it;
        if (cachedTexts >= kMaxCachedTexts) {
            for (auto &f : fonts)
                if (f)
                    f->texts.clear();
            cachedTexts = 0;
        }
        Shaped shaped;
        QList<quint32> glyphs;
        QList<QPointF> advances;
        const double width = textAdvance(fe.raw, text, &glyphs, &advances);
        if (width >= 0) {
            QList<QPointF> positions;
            positions.reserve(glyphs.size());
            double x = 0;
            for (const QPointF &a : advances) {
                positions.append(QPointF(glyphsOnPixels ? std::round(x) : x, 0));
                x += a.x();
            }
            shaped.run.setRawFont(fe.raw);
            shaped.run.setGlyphIndexes(glyphs);
            shaped.run.setPositions(positions);
            shaped.width = width;
        }
        ++cachedTexts;
        return *fe.texts.insert(text, shaped);
    }
};

PaintCache::PaintCache() : d(std::make_unique<Private>()) {}
PaintCache::~PaintCache() = default;

namespace {

// One page's replay onto a painter: the pen and font last set, so that runs
// of texts in one colour and font do not set them again.
class ItemPainter
{
public:
    ItemPainter(QPainter &painter, const PageTransform &t, PaintCache::Private &cache, const Resources &res)
        : m_painter(painter), m_cache(cache), m_res(res), m_s(t.pixelsPerMm), m_ox(t.originPx.x()),
          m_oy(t.originPx.y())
    {
        // Point sizes are interpreted at the device's logical DPI; pick the
        // size that gives the text its millimetre height at this transform.
        const double deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96.0;
        m_fontScale = m_s * 25.4 / deviceDpi;
    }

    void paint(const DisplayItem &it)
    {
        switch (it.kind) {
        case DisplayItem::Kind::Text:
            paintText(it);
            break;
        case DisplayItem::Kind::Line:
            paintLine(it);
            break;
        case DisplayItem::Kind::Rect:
            m_painter.fillRect(rectPx(it), QColor::fromRgba(it.color));
            break;
        case DisplayItem::Kind::Image:
            m_painter.drawImage(rectPx(it), m_res.image(it.resource));
            break;
        }
    }

private:
    QRectF rectPx(const DisplayItem &it) const
    {
        return QRectF(m_ox + it.x * m_s, m_oy + it.y * m_s, it.w * m_s, it.h * m_s);
    }

    void paintText(const DisplayItem &it)
    {
        PaintCache::Private::FontEntry &fe = m_cache.font(it.resource);
        const PaintCache::Private::Shaped &shaped = m_cache.shape(fe, it.text);
        if (!m_penSet || m_currentPen != it.color) {
            m_painter.setPen(QColor::fromRgba(it.color));
            m_currentPen = it.color;
            m_penSet = true;
        }
        const QRectF box = rectPx(it);
        if (shaped.width >= 0) {
            // Glyphs placed from the same advances the layout measured.
            double x = box.left();
            if (it.align == 1)
                x += (box.width() - shaped.width) / 2;
            else if (it.align == 2)
                x = box.right() - shaped.width;
            m_painter.drawGlyphRun(QPointF(x, box.top() + fe.ascent), shaped.run);
            return;
        }
        if (m_currentFont != it.resource) {
            m_painter.setFont(fallbackFont(it.resource));
            m_currentFont = it.resource;
        }
        // Boxes hold text measured unhinted; let it run past the box
        // edge by a hair rather than wrap or vanish.
        m_painter.drawText(box, int(flagsFor(it.align)) | Qt::TextDontClip | Qt::TextSingleLine, it.text);
    }

    const QFont &fallbackFont(quint16 index)
    {
        if (m_fonts.size() <= index)
            m_fonts.resize(size_t(index) + 1);
        if (!m_fonts[index]) {
            QFont f = m_res.font(index);
            f.setPointSizeF(fontPoints(f) * m_fontScale);
            m_fonts[index] = f;
        }
        return *m_fonts[index];
    }

    void paintLine(const DisplayItem &it)
    {
        QPen pen(QColor::fromRgba(it.color));
        pen.setWidthF(it.resource / 100.0 * kMmPerPoint * m_s);
        pen.setCapStyle(Qt::FlatCap);
        m_painter.setPen(pen);
        m_penSet = false;
        // The line lies along the top edge: its upper side on the box top.
        const double half = pen.widthF() / 2;
        m_painter.drawLine(QPointF(m_ox + it.x * m_s, m_oy + it.y * m_s + half),
                           QPointF(m_ox + (it.x + it.w) * m_s, m_oy + (it.y + it.h) * m_s + half));
    }

    QPainter &m_painter;
    PaintCache::Private &m_cache;
    const Resources &m_res;
    const double m_s;
    const double m_ox;
    const double m_oy;
    double m_fontScale = 1;
    int m_currentFont = -1;
    QRgb m_currentPen = 0;
    bool m_penSet = false;
    // Fonts for the drawText fallback only, made when a text needs one:
    // a page of glyph runs (the usual case) allocates none.
    std::vector<std::optional<QFont>> m_fonts;
};

} // namespace

void paintPage(const Page &page, QPainter &painter, const PageTransform &t, PaintCache *cache)
{
    PaintCache local;
    if (!cache)
        cache = &local;
    if (cache->d->resources != &page.resources() || cache->d->pixelsPerMm != t.pixelsPerMm
        || cache->d->glyphsOnPixels != t.glyphsOnPixels)
        cache->d->reset(&page.resources(), t);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    ItemPainter items(painter, t, *cache->d, page.resources());
    for (const DisplayItem &it : page.items())
        items.paint(it);
    painter.restore();
}

QImage renderPageImage(const Page &page, QSizeF paperMm, double zoom, double dpi, PaintCache *cache)
{
    const double pxPerMm = dpi / 25.4 * zoom;
    QImage image(qMax(1, int(std::ceil(paperMm.width() * pxPerMm))), qMax(1, int(std::ceil(paperMm.height() * pxPerMm))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(page, painter, PageTransform{pxPerMm, {}}, cache);
    return image;
}

} // namespace r20::engine
