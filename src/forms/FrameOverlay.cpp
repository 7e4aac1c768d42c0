/*
 * Repaints a frame's border from a child widget stacked over its siblings. The constructor
 * installs the overlay as an event filter on the frame; eventFilter then keeps its geometry and
 * stacking in step, while the events still reach the frame. paintEvent reads the frame's shape,
 * widths and shadow afresh, so later changes to them show at the next repaint.
 */
#include "FrameOverlay.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

namespace r20 {

FrameOverlay::FrameOverlay(QFrame *frame) : QWidget(frame), m_frame(frame)
{
    setObjectName(QStringLiteral("FrameOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(frame->rect());
    frame->installEventFilter(this);
    raise();
}

bool FrameOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frame) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Polish:
        case QEvent::Show:
            // The scroll area stacks its scroll bars when it lays them out.
            setGeometry(m_frame->rect());
            raise();
            break;
        case QEvent::ChildAdded:
            // A child is stacked once it is whole: raise after it.
            QTimer::singleShot(0, this, [this] { raise(); });
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrameOverlay::paintEvent(QPaintEvent *)
{
    // What QFrame draws for itself (its style option is protected there).
    QStyleOptionFrame option;
    // initFrom also fills in the rectangle, so the frame's own frameRect() has to be set after it.
    option.initFrom(m_frame);
    option.rect = m_frame->frameRect();
    option.frameShape = m_frame->frameShape();
    // These shapes pass line and mid-line width separately; others, such as WinPanel, pass the
    // total frameWidth() as the line width.
    switch (option.frameShape) {
    case QFrame::Box:
    case QFrame::HLine:
    case QFrame::VLine:
    case QFrame::StyledPanel:
    case QFrame::Panel:
        option.lineWidth = m_frame->lineWidth();
        option.midLineWidth = m_frame->midLineWidth();
        break;
    default:
        option.lineWidth = m_frame->frameWidth();
        break;
    }
    // A Plain frame sets neither flag, and the style then draws it without a bevel.
    if (m_frame->frameShadow() == QFrame::Sunken)
        option.state |= QStyle::State_Sunken;
    else if (m_frame->frameShadow() == QFrame::Raised)
        option.state |= QStyle::State_Raised;
    QPainter painter(this);
    m_frame->style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, m_frame);
}

} // namespace r20
