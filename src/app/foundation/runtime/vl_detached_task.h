#pragma once

#include <QCoroTask>

// Runs a flow started from a tap or a timer to its end without a waiter. The flows catch and
// show their own errors; anything left is dropped here so that nothing reaches the event loop.
inline void vlDetach(QCoro::Task<> task)
{
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(std::move(task));
}
