/*
 * Swaps three UiServices handlers for lambdas bound to this object, and hands the displaced ones
 * back on destruction. Nested recorders must therefore end in reverse order of construction; the
 * save-file handler stays untouched.
 */
#include "UiRecorder.h"

namespace r20 {

UiRecorder::UiRecorder()
{
    m_oldMessage = UiServices::setMessageHandler([this](const MessageRequest &r) {
        m_messages.append(r);
        // Runs before the queue is read, so the callback can still call answer() for this very
        // box.
        if (onMessage)
            onMessage(r);
        if (!m_answers.isEmpty())
            return m_answers.dequeue();
        if (r.defaultButton != QMessageBox::NoButton)
            return r.defaultButton;
        for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
            if (r.buttons.testFlag(b))
                return b;
        }
        return QMessageBox::NoButton;
    });
    m_oldBeep = UiServices::setBeepHandler([this] { ++m_beeps; });
    m_oldClock = UiServices::setClock([this] {
        return m_now.isValid() ? m_now : QDateTime::currentDateTime();
    });
}

UiRecorder::~UiRecorder()
{
    UiServices::setMessageHandler(std::move(m_oldMessage));
    UiServices::setBeepHandler(std::move(m_oldBeep));
    UiServices::setClock(std::move(m_oldClock));
}

QStringList UiRecorder::texts() const
{
    QStringList out;
    for (const auto &m : m_messages)
        out << m.text;
    return out;
}

void UiRecorder::clear()
{
    // The fixed clock and onMessage survive a clear.
    m_messages.clear();
    m_answers.clear();
    m_beeps = 0;
}

} // namespace r20
