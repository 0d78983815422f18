#include "foundation/runtime/deferred_install.h"

#include <utility>

namespace {
std::function<void()> &pending()
{
    static std::function<void()> install;
    return install;
}
} // namespace

void VlDeferredInstall::set(std::function<void()> install)
{
    pending() = std::move(install);
}

void VlDeferredInstall::runPending()
{
    // Taken first: the installer fills the registries through the readers that call this.
    if (const std::function<void()> install = std::exchange(pending(), {}))
        install();
}
