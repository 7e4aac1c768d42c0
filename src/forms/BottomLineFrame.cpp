/*
 * Paints a dark line over a light one along the bottom two rows, replacing QFrame's own painting.
 */
#include "BottomLineFrame.h"

#include <QPainter>

void BottomLineFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int y = height() - 2;
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, y, width() - 1, y);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, y + 1, width() - 1, y + 1);
}
