#pragma once

#include <QByteArray>
#include <functional>

// Hears of every request to the back-office as it leaves (its exact body) and whether its caller
// declared it a write. Nothing listens in the program; the check that every data-changing call is
// declared a write listens here in the tests, beside the fake back-office that receives them.
namespace VlRequestWatch {

using Listener = std::function<void(const QByteArray &body, bool write)>;

// Replaces the listener (an empty one stops listening).
void listen(Listener listener);
// Called by each transport with the bytes it sends.
void sent(const QByteArray &body, bool write);

} // namespace VlRequestWatch
