#pragma once

#include <QPointF>
#include <QSizeF>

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

// The one replay entry point every device uses: screen, printer, PDF.
// Draws the page's items; does not fill the paper (the caller decides).
void paintPage(const Page &page, QPainter &painter, const PageTransform &transform);

// Screen device: the page at `zoom` (1.0 = actual size at `dpi`) on white.
QImage renderPageImage(const Page &page, QSizeF paperMm, double zoom, double dpi = 96.0);

} // namespace r20::engine
