#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <ctime>
#include <functional>

// The processor time the calling thread has used: its own work. A machine busy with other jobs
// makes a thread wait for a processor, which the wall clock counts and this does not, so a bound
// on how long the interface thread holds the window is set on this: it fails on the program's
// freeze and never on the machine's load.
class VlThreadWork
{
public:
    VlThreadWork() { restart(); }

    void restart() { _start = nowNs(); }

    // The calling thread's work since the start (or the last restart), in ms: call it from the
    // thread that started it.
    qint64 ms() const { return (nowNs() - _start) / 1000000; }

    // The calling thread's processor time so far, in ms.
    static qint64 nowMs() { return nowNs() / 1000000; }

    // The calling thread's processor time so far, in ns.
    static qint64 nowNs() { return clockNs(CLOCK_THREAD_CPUTIME_ID); }

    // The whole program's processor time so far, in ms (every thread's): what a piece of work
    // handed to a worker costs, beside what the calling thread did of it.
    static qint64 programNowMs() { return clockNs(CLOCK_PROCESS_CPUTIME_ID) / 1000000; }

private:
    static qint64 clockNs(clockid_t clock)
    {
        timespec t{};
        clock_gettime(clock, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    qint64 _start = 0;
};

// How long a wait that the program's own timer ends took, on the wall clock: processor time
// cannot tell, a wait does no work. A machine busy with other jobs only lengthens it, so a run
// that reaches `bound` is measured once more before it counts: a program that waits too long
// does so both times.
inline qint64 vlTimedWaitMs(const std::function<void()> &run, qint64 bound)
{
    QElapsedTimer clock;
    clock.start();
    run();
    const qint64 first = clock.elapsed();
    if (first < bound)
        return first;
    clock.restart();
    run();
    return clock.elapsed();
}
