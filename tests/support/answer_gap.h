#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// How the window answers while it works: a 5 ms timer on the interface thread, and the longest
// time between two of its turns (the longest the user waited for the window to answer). A
// stretch that holds the thread shows as a gap as long as itself.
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
        _since.start();
        _timer.start();
    }

    // The longest gap so far, the one still open included (ms).
    qint64 longest() const { return std::max(_longest, _since.elapsed()); }

private:
    void tick()
    {
        _longest = std::max(_longest, _since.elapsed());
        _since.restart();
    }

    QTimer _timer;
    QElapsedTimer _since;
    qint64 _longest = 0;
};
