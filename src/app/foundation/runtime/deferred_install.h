#pragma once

#include <functional>

// Wiring that runs once, when a registry it fills is first read: the shell hands its routes
// here, so that the code of screens not shown yet is not read while the sign-in screen starts.
namespace VlDeferredInstall {
void set(std::function<void()> install);
// Runs what was set, once; nothing when nothing is pending.
void runPending();
} // namespace VlDeferredInstall
