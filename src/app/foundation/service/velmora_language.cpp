/*
 * Forwards two language lookups to the localisation layer when both of its headers exist at build
 * time, and otherwise answers without it.
 */
#include "foundation/service/velmora_language.h"

#if __has_include("foundation/localisation/pos_locale_catalog.h") \
    && __has_include("foundation/localisation/pos_locale_controller.h")
#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_locale_controller.h"
#define VELMORA_HAS_LOCALES 1
#endif

namespace VelmoraLanguage {

QString uiCodeForAccessLanguage(const QString &accessLanguage)
{
#ifdef VELMORA_HAS_LOCALES
    return PosLocaleCatalog::uiCodeForAccessLanguage(accessLanguage);
#else
    // Hook until the language catalogue is built: the code passes unchanged.
    return accessLanguage;
#endif
}

std::optional<QString> configuredCode()
{
#ifdef VELMORA_HAS_LOCALES
    return PosLocaleController::configuredCode();
#else
    // Without the localisation layer, callers get the same answer as for a user who configured no
    // language.
    return std::nullopt;
#endif
}

} // namespace VelmoraLanguage
