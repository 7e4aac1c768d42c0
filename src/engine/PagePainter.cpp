#include "PagePainter.h"

#include "DisplayList.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <cmath>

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
} // namespace

void paintPage(const Page &page, QPainter &painter, const PageTransform &t)
{
    const Resources &res = page.resources();
    const double s = t.pixelsPerMm;
    const double ox = t.originPx.x();
    const double oy = t.originPx.y();
    auto rectPx = [&](const DisplayItem &it) {
        return QRectF(ox + it.x * s, oy + it.y * s, it.w * s, it.h * s);
    };

    // Point sizes are interpreted at the device's logical DPI; pick the size
    // that gives the text its millimetre height at this transform.
    const double deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96.0;
    const double fontScale = s * 25.4 / deviceDpi;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    int currentFont = -1;
    QRgb currentPen = 0;
    bool penSet = false;
    std::vector<QFont> fonts(size_t(res.fontCount()));
    std::vector<bool> fontReady(size_t(res.fontCount()), false);

    for (const DisplayItem &it : page.items()) {
        switch (it.kind) {
        case DisplayItem::Kind::Text: {
            if (currentFont != it.resource) {
                if (!fontReady[it.resource]) {
                    QFont f = res.font(it.resource);
                    f.setPointSizeF(f.pointSizeF() * fontScale);
                    fonts[it.resource] = f;
                    fontReady[it.resource] = true;
                }
                painter.setFont(fonts[it.resource]);
                currentFont = it.resource;
            }
            if (!penSet || currentPen != it.color) {
                painter.setPen(QColor::fromRgba(it.color));
                currentPen = it.color;
                penSet = true;
            }
            // Boxes hold text measured unhinted; let it run past the box
            // edge by a hair rather than wrap or vanish.
            painter.drawText(rectPx(it), int(flagsFor(it.align)) | Qt::TextDontClip | Qt::TextSingleLine, it.text);
            break;
        }
        case DisplayItem::Kind::Line: {
            QPen pen(QColor::fromRgba(it.color));
            pen.setWidthF(it.resource / 100.0 * kMmPerPoint * s);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            penSet = false;
            // The line lies along the top edge: its upper side on the box top.
            const double half = pen.widthF() / 2;
            painter.drawLine(QPointF(ox + it.x * s, oy + it.y * s + half),
                             QPointF(ox + (it.x + it.w) * s, oy + (it.y + it.h) * s + half));
            break;
        }
        case DisplayItem::Kind::Rect:
            painter.fillRect(rectPx(it), QColor::fromRgba(it.color));
            break;
        case DisplayItem::Kind::Image:
            painter.drawImage(rectPx(it), res.image(it.resource));
            break;
        }
    }
    painter.restore();
}

QImage renderPageImage(const Page &page, QSizeF paperMm, double zoom, double dpi)
{
    const double pxPerMm = dpi / 25.4 * zoom;
    QImage image(qMax(1, int(std::ceil(paperMm.width() * pxPerMm))), qMax(1, int(std::ceil(paperMm.height() * pxPerMm))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(page, painter, PageTransform{pxPerMm, {}});
    return image;
}

} // namespace r20::engine
