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
    // The glyphs of a text after its first start a whole number of device
    // pixels after it: the text starts where it was laid out and no glyph
    // moves by more than half a pixel (1/2400 inch at the PDF writer's 1200
    // dpi). The PDF writer spells each glyph's place as the distance from
    // the one before, a whole number in a third of the characters, and a
    // page's glyphs are most of what it formats and compresses. Only for a
    // fine device: on a screen a pixel shows in the spacing. A text's start
    // stays exact because poppler orders a page's blocks by where they
    // start: moved, a few pages' extracted text came out in another order.
    bool glyphsOnPixels = false;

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
