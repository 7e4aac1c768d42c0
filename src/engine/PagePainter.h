#pragma once

#include <QPointF>
#include <QSizeF>

#include <memory>

class QImage;
class QPainter;

namespace r20::engine {

class Page;

// Maps page millimetres to device pixels: device = origin + mm * pixelsPerMm.
// Fonts are sized from the same scale, so no painter.scale() is involved
// (which would also scale pen widths and hinting).
struct PageTransform
{
    double pixelsPerMm = 96.0 / 25.4;
    QPointF originPx;

    static PageTransform forResolution(double dpi, QPointF origin = {}) { return {dpi / 25.4, origin}; }
};

// Glyph runs laid out once per distinct text and font, reused while pages
// of one document are painted at one scale (a PDF or print job, a preview
// at one zoom). Bounded: it starts afresh past a fixed number of texts.
class PaintCache
{
public:
    PaintCache();
    ~PaintCache();
    PaintCache(const PaintCache &) = delete;
    PaintCache &operator=(const PaintCache &) = delete;

    struct Private;
    std::unique_ptr<Private> d;
};

// The one replay entry point every device uses: screen, printer, PDF.
// Draws the page's items; does not fill the paper (the caller decides).
// `cache` may be null (texts are then laid out for this page only).
void paintPage(const Page &page, QPainter &painter, const PageTransform &transform, PaintCache *cache = nullptr);

// Screen device: the page at `zoom` (1.0 = actual size at `dpi`) on white.
QImage renderPageImage(const Page &page, QSizeF paperMm, double zoom, double dpi = 96.0, PaintCache *cache = nullptr);

} // namespace r20::engine
