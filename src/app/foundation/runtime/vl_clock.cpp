/*
 * Answers with the installed clock, or with one shared system clock when none is installed.
 */
#include "vl_clock.h"

namespace {
class SystemClock : public VlClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// Must stay alive until replaced.
const VlClock *installedClock = nullptr;
}

const VlClock &VlClock::current()
{
    static const SystemClock system;
    return installedClock ? *installedClock : system;
}

void VlClock::install(const VlClock *clock)
{
    installedClock = clock;
}
