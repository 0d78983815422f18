/*
 * Opens links on a best-effort basis: a missing opener or an exception ends silently.
 */
#include "velmora_links.h"

#include "platform/platform_registry.h"
#include "platform/url_opener.h"

// The URL is taken by value so that the coroutine owns it while suspended.
QCoro::Task<> VelmoraLinks::openQuietly(QUrl url)
{
    try {
        if (auto *opener = PlatformRegistry::urlOpener())
            co_await opener->open(url);
    } catch (...) {
    }
}
