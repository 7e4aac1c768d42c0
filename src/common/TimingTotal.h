// Time spent in one kind of work (driver calls, PDF writing), summed over
// the process and printed to stderr at exit when R20_TIMING is set:
// benchmarks read it; nothing else pays for it.
#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <cstdio>
#include <ctime>

namespace r20 {

class TimingTotal
{
public:
    // `name` starts the printed keys: "r20-timing <name>_seconds=...".
    explicit TimingTotal(const char *name) : m_name(name) {}
    TimingTotal(const TimingTotal &) = delete;
    TimingTotal &operator=(const TimingTotal &) = delete;
    ~TimingTotal()
    {
        if (enabled)
            std::fprintf(stderr, "r20-timing %s_seconds=%.3f\nr20-timing %s_cpu_seconds=%.3f\n",
                         m_name, double(nanoseconds) / 1e9, m_name, double(cpuNanoseconds) / 1e9);
    }

    static qint64 threadCpuNanoseconds()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    const bool enabled = qEnvironmentVariableIsSet("R20_TIMING");
    qint64 nanoseconds = 0;
    qint64 cpuNanoseconds = 0; // of this thread: what a busy machine does not inflate

private:
    const char *m_name;
};

// Adds the time of its own life to a total.
class TimingClock
{
public:
    explicit TimingClock(TimingTotal &total) : m_total(total)
    {
        if (m_total.enabled) {
            m_timer.start();
            m_cpu = TimingTotal::threadCpuNanoseconds();
        }
    }
    TimingClock(const TimingClock &) = delete;
    TimingClock &operator=(const TimingClock &) = delete;
    ~TimingClock()
    {
        if (m_total.enabled) {
            m_total.nanoseconds += m_timer.nsecsElapsed();
            m_total.cpuNanoseconds += TimingTotal::threadCpuNanoseconds() - m_cpu;
        }
    }

private:
    TimingTotal &m_total;
    QElapsedTimer m_timer;
    qint64 m_cpu = 0;
};

} // namespace r20
