#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// One call on the next turn of the event loop, however often it is asked for before then: the
// changes of one turn give one render, and a render never runs inside the callback of a control
// it rebuilds. Hold it as a member of the object whose call it runs: a turn asked for runs
// nothing once the holder is gone.
class VlNextTurn
{
public:
    explicit VlNextTurn(std::function<void()> call) : _call(std::move(call)) {}
    VlNextTurn(const VlNextTurn &) = delete;
    VlNextTurn &operator=(const VlNextTurn &) = delete;

    // Asks for the call; nothing more when it is asked for already. A request made by the call
    // itself asks for another turn.
    void request()
    {
        if (_pending)
            return;
        _pending = true;
        QTimer::singleShot(0, &_context, [this] {
            _pending = false;
            _call();
        });
    }
    bool pending() const { return _pending; }

private:
    // The queued turn belongs to this object and goes with it.
    QObject _context;
    std::function<void()> _call;
    bool _pending = false;
};
