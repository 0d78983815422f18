#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <functional>

class QObject;

// Ends the point of sale once when a POS reply reports an expired session. The embedded
// POS screen registers its handler while it is open.
class PosSessionNavigation
{
public:
    using Handler = std::function<QCoro::Task<>()>;

    // Stores the handler; answers a token that clearSessionExpiredHandler needs, so that a
    // screen that closes late never removes the handler of a newer one.
    static quint64 setSessionExpiredHandler(Handler handler);
    static void clearSessionExpiredHandler(quint64 token);
    static bool hasSessionExpiredHandler();

    // Runs the handler; callers that ask while it runs share that one run.
    static QCoro::Task<> warnAndReturnToLogin();

    // Calls action (in the context's thread, while the context lives) each time an expiry
    // reaction starts, before the handler runs: POS pages that sit outside the page stack close on it.
    static QMetaObject::Connection onExpiry(QObject *context, std::function<void()> action);
};
