/*
 * Appends one timing line per step to the file named by the environment, and does nothing when
 * none is named.
 */
#include "startup_trace.h"

#include <QByteArray>
#include <QSet>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <unistd.h>

namespace {

struct Trace
{
    // Read once, at the first mark; later changes to the variable have no effect.
    QByteArray file = qgetenv("VELMORA_STARTUP_TRACE");
    QSet<QByteArray> marked;
    std::mutex lock;
};

Trace &trace()
{
    static Trace t;
    return t;
}

long residentKb()
{
    // The second field of statm is the resident set in pages.
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long size = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    // Converts pages to kB: with 4096-byte pages, 2500 pages give 10000. An unreadable count gives
    // 0.
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

} // namespace

void vlStartupMark(const char *step)
{
    Trace &t = trace();
    if (t.file.isEmpty())
        return;
    const std::lock_guard guard(t.lock);
    if (t.marked.contains(step))
        return;
    // Recorded before the file is opened, so a failed open is not retried for this step.
    t.marked.insert(step);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (std::FILE *f = std::fopen(t.file.constData(), "a")) {
        std::fprintf(f, "%s %lld %ld\n", step, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                     residentKb());
        std::fclose(f);
    }
}
