#pragma once

#include "thread_work.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// How the window answers while it works: a 5 ms timer on the interface thread, and the longest
// time between two of its turns (the longest the user waited for the window to answer). A
// stretch that holds the thread shows as a gap as long as itself. Each gap is measured twice: on
// the wall clock, and as the interface thread's own work over it (its processor time). On a
// machine busy with other jobs the thread also waits for a processor, which lengthens the wall
// gaps and not the work: a bound on the window's answering is set on the work, so that it fails
// on the program's freeze and never on the machine's load.
class VlAnswerGap : public QObject
{
public:
    VlAnswerGap()
    {
        _timer.setInterval(5);
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, this, [this] { tick(); });
        restart();
    }

    // Forgets the gaps so far and measures from now.
    void restart()
    {
        _longest = 0;
        _longestWork = 0;
        _since.start();
        _workSince = VlThreadWork::nowNs();
        _timer.start();
    }

    // The longest gap so far on the wall clock, the one still open included (ms).
    qint64 longest() const { return std::max(_longest, _since.elapsed()); }

    // The most work the interface thread did in one gap so far, the open one included (ms): how
    // long the program itself held the window.
    qint64 longestWork() const { return std::max(_longestWork, openWork()); }

private:
    qint64 openWork() const { return (VlThreadWork::nowNs() - _workSince) / 1000000; }

    void tick()
    {
        _longest = std::max(_longest, _since.elapsed());
        _longestWork = std::max(_longestWork, openWork());
        _since.restart();
        _workSince = VlThreadWork::nowNs();
    }

    QTimer _timer;
    QElapsedTimer _since;
    qint64 _workSince = 0;
    qint64 _longest = 0;
    qint64 _longestWork = 0;
};
