// What the device settings take from the rest of the build: the default server host
// and the language catalogue's normalisation of a configured language.
#include "app_config.h"

using namespace Qt::StringLiterals;

QString AppConfig::defaultApiHost()
{
    return u"api.velmora.example"_s;
}

QString AppConfig::normalizedConfiguredLocale() const
{
    const QString code = speechLocale.trimmed();
    return code.isEmpty() ? u"pt-PT"_s : code;
}
