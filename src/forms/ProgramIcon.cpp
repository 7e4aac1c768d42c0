#include "ProgramIcon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace r20 {

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = size;
        // A sheet of the report, navy band on top, "R20" across it.
        p.setPen(QPen(QColor(0, 0, 96), qMax(1.0, s / 32)));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.04, s * 0.8, s * 0.92), s * 0.06, s * 0.06);
        p.fillRect(QRectF(s * 0.1, s * 0.04, s * 0.8, s * 0.38), QColor(0, 0, 128));
        QFont f(QStringLiteral("Liberation Sans"));
        f.setBold(true);
        f.setPixelSize(qMax(6, int(s * 0.3)));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(s * 0.1, s * 0.04, s * 0.8, s * 0.38), Qt::AlignCenter, QStringLiteral("R20"));
        p.setPen(QPen(QColor(0, 0, 96), qMax(1.0, s / 24)));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(s * 0.22, s * (0.56 + i * 0.12)), QPointF(s * 0.78, s * (0.56 + i * 0.12)));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace r20
