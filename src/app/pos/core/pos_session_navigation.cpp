/*
 * Holds one process-wide expiry handler and runs it at most once at a time. The first caller marks
 * a run in flight, broadcasts the expiry, awaits the handler and then wakes the callers that
 * arrived meanwhile. State lives in function-local statics without a lock.
 */
#include "pos_session_navigation.h"

#include <QObject>
#include <QCoroSignal>
#include <memory>

namespace {

// Signals the callers that wait on a warning started by another caller.
class WarningInFlight : public QObject
{
    Q_OBJECT
public:
    bool done = false;
Q_SIGNALS:
    void finished();
};

// Tells whoever listens that an expiry reaction starts.
class ExpiryBroadcast : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void expired();
};

ExpiryBroadcast &broadcast()
{
    static ExpiryBroadcast b;
    return b;
}

struct NavigationState
{
    PosSessionNavigation::Handler handler;
    quint64 token = 0;
    quint64 nextToken = 0;
    std::shared_ptr<WarningInFlight> inFlight;
};

NavigationState &state()
{
    static NavigationState s;
    return s;
}

} // namespace

quint64 PosSessionNavigation::setSessionExpiredHandler(Handler handler)
{
    auto &s = state();
    s.handler = std::move(handler);
    s.token = ++s.nextToken;
    return s.token;
}

void PosSessionNavigation::clearSessionExpiredHandler(quint64 token)
{
    auto &s = state();
    // Tokens start at 1, and 0 means no handler is stored. If screen A got 1 and screen B then got
    // 2, clearing 1 leaves B's handler in place.
    if (s.token != token || token == 0)
        return;
    s.handler = nullptr;
    s.token = 0;
}

bool PosSessionNavigation::hasSessionExpiredHandler()
{
    return static_cast<bool>(state().handler);
}

QCoro::Task<> PosSessionNavigation::warnAndReturnToLogin()
{
    auto &s = state();
    if (s.inFlight) {
        // This copy keeps the signalling object alive while suspended, since the first caller
        // drops the shared one.
        std::shared_ptr<WarningInFlight> running = s.inFlight;
        if (!running->done)
            co_await qCoro(running.get(), &WarningInFlight::finished);
        co_return;
    }
    auto running = std::make_shared<WarningInFlight>();
    s.inFlight = running;
    // Copied before the broadcast, so a page that unregisters while closing neither cancels this
    // run nor destroys the callable under its suspended coroutine.
    const Handler handler = s.handler;
    Q_EMIT broadcast().expired();
    if (handler) {
        try {
            co_await handler();
        } catch (...) {
            // The caller raises the session-expired error whatever the handler did.
        }
    }
    // Cleared before the signal, so a woken caller that asks again starts a new run.
    if (state().inFlight == running)
        state().inFlight.reset();
    running->done = true;
    Q_EMIT running->finished();
}

QMetaObject::Connection PosSessionNavigation::onExpiry(QObject *context, std::function<void()> action)
{
    return QObject::connect(&broadcast(), &ExpiryBroadcast::expired, context, std::move(action));
}

#include "pos_session_navigation.moc"
