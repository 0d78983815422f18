#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

// Fires once when an awaited object is done. It lives apart from that object, so a coroutine
// waiting on it resumes even when the object is destroyed without ever emitting its signal.
class VlEndRelay : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void end() { Q_EMIT ended(); }
Q_SIGNALS:
    void ended();
};

// Completes when `object` emits `signal` or is destroyed, whichever comes first (at once when it
// is gone already). The caller checks its own pointers afterwards.
template <typename T, typename Signal> [[nodiscard]] QCoro::Task<> vlAwaitEnd(T *object, Signal signal)
{
    QPointer<T> guard(object);
    if (!guard)
        co_return;
    auto *relay = new VlEndRelay;
    QObject::connect(object, signal, relay, &VlEndRelay::end);
    // Queued: the waiter resumes after the destruction has run its course (its owner's
    // QPointer is null by then), never from inside a destructor.
    QObject::connect(object, &QObject::destroyed, relay, &VlEndRelay::end, Qt::QueuedConnection);
    auto ending = qCoro(relay, &VlEndRelay::ended);
    co_await std::move(ending);
    relay->deleteLater();
}
