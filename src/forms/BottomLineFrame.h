// A frame that draws only its bottom edge, as a sunken double line: the
// bevel under the forms' tool bars.
#pragma once

#include <QFrame>

class BottomLineFrame : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *event) override;
};
