// A scroll area's frame drawn over its viewport and scroll bars.
#pragma once

#include <QWidget>

class QFrame;

namespace r20 {

// At a fractional scale (QT_SCALE_FACTOR=1.5) the frame's right and bottom
// lines fall on a half device pixel that the viewport and the scroll bars,
// rounded outwards, paint over: the box loses those borders. The overlay,
// a child of the frame stacked above the others and transparent to the
// mouse, draws the same frame again after them. At whole scales it draws
// the pixels the frame has already.
class FrameOverlay : public QWidget
{
public:
    // Owned by `frame`; follows its size and stays above its other children.
    explicit FrameOverlay(QFrame *frame);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFrame *m_frame;
};

} // namespace r20
