#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <optional>

// Waits for the first of several outcomes (connected / error / closed ...), also
// when it was reported before the caller started waiting.
class SignalGate : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void open(int outcome)
    {
        if (_outcome)
            return;
        _outcome = outcome;
        Q_EMIT opened(outcome);
    }

    QCoro::Task<int> wait()
    {
        if (_outcome)
            co_return *_outcome;
        co_return co_await qCoro(this, &SignalGate::opened);
    }

Q_SIGNALS:
    void opened(int outcome);

private:
    std::optional<int> _outcome;
};
