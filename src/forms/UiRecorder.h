// Test helper: records message boxes and beeps and answers the boxes.
#pragma once

#include "UiServices.h"

#include <QList>
#include <QQueue>

namespace r20 {

// While alive, replaces the message-box, beep and clock services. Boxes do not
// open: each request is recorded and answered with the next queued answer, or
// else with its default button, or else with the first of its buttons in the
// order Ok, Yes, No, Cancel. The previous services come back on destruction.
class UiRecorder
{
public:
    UiRecorder();
    ~UiRecorder();
    UiRecorder(const UiRecorder &) = delete;
    UiRecorder &operator=(const UiRecorder &) = delete;

    // Queues the answer for the next box not yet shown.
    void answer(QMessageBox::StandardButton button) { m_answers.enqueue(button); }
    // Fixes the clock (until changed again).
    void setNow(const QDateTime &now) { m_now = now; }

    const QList<MessageRequest> &messages() const { return m_messages; }
    QStringList texts() const;
    int beeps() const { return m_beeps; }
    void clear();

    // Called with each request as it is recorded (e.g. to look at the widgets
    // at the moment a box would open).
    std::function<void(const MessageRequest &)> onMessage;

private:
    QList<MessageRequest> m_messages;
    QQueue<QMessageBox::StandardButton> m_answers;
    int m_beeps = 0;
    QDateTime m_now;
    UiServices::MessageHandler m_oldMessage;
    UiServices::BeepHandler m_oldBeep;
    UiServices::Clock m_oldClock;
};

} // namespace r20
