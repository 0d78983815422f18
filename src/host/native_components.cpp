#include "native_components.h"

#include "platform/platform_registry.h"

// Filled with the real components of this host.
void registerNativeComponents(ComponentRegistrarProvider &provider)
{
    Q_UNUSED(provider);
}
