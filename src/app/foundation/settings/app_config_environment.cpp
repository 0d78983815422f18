// What the device settings take from the rest of the build: the default server host
// and the language catalogue's normalisation of a configured language.
#include "app_config.h"

#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/service/velmora_service.h"

QString AppConfig::defaultApiHost()
{
    const QUrl api = VelmoraConfig::api();
    return api.port() < 0 ? api.host() : api.host() + QLatin1Char(':') + QString::number(api.port());
}

QString AppConfig::normalizedConfiguredLocale() const
{
    return PosLocaleCatalog::normalizeConfiguredCode(speechLocale);
}
