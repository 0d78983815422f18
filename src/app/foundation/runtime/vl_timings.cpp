/*
 * Keeps one shared set of timings; a reset overwrites it in place.
 */
#include "vl_timings.h"

VlTimings &VlTimings::current()
{
    static VlTimings timings;
    return timings;
}

void VlTimings::reset()
{
    current() = VlTimings{};
}
