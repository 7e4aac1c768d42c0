// Drives a modal loop from a test: while alive, calls `step` every 20 ms
// (inside whatever modal loop runs) until it returns true; after the time
// limit it closes the modal window left, so a failing test cannot hang.
// Scoped, so a step never outlives the variables it captures.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace r20test {

class DuringModal
{
public:
    explicit DuringModal(std::function<bool()> step, int limitMs = 20000)
        : m_step(std::move(step)), m_limitMs(limitMs)
    {
        m_started.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_step()) {
                m_timer.stop();
            } else if (m_started.elapsed() > m_limitMs) {
                m_timer.stop();
                if (QWidget *w = QApplication::activeModalWidget())
                    w->close();
            }
        });
        m_timer.start(20);
    }

private:
    std::function<bool()> m_step;
    int m_limitMs;
    QTimer m_timer;
    QElapsedTimer m_started;
};

} // namespace r20test
