/*
 * Keeps the settings record as one JSON text in the preferences store. load fetches the text and
 * leaves its interpretation to decode, while save replaces the whole text. The store is looked up
 * on each call, not at construction, so a component registered later is still found.
 */
#include "config_service.h"

#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

ConfigService::ConfigService(PreferencesStore *store) : _store(store) {}

PreferencesStore *ConfigService::store() const
{
    if (_store)
        return _store;
    if (auto *registered = PlatformRegistry::preferences())
        return registered;
    throw PlatformError(PlatformError::Kind::MissingComponent, QLatin1String(PlatformComponent::Preferences));
}

std::optional<AppConfig> ConfigService::decode(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    // Every print and sale reads the record; the same text decodes to the same record, so the
    // last one is kept.
    struct Last
    {
        QString text;
        std::optional<AppConfig> config;
    };
    // One copy per thread, so no lock is needed. The full text is compared, so a changed record is
    // decoded again without any explicit reset.
    thread_local Last last;
    if (last.config && last.text == *text)
        return last.config;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    try {
        AppConfig config = AppConfig::fromJson(doc.object());
        // Only a successful decode is kept; unreadable text leaves the previous pair in place and
        // is parsed again next time.
        last = {*text, config};
        return config;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<AppConfig>> ConfigService::load()
{
    PreferencesStore *preferences = store();
    const std::optional<QString> text = co_await preferences->getString(QLatin1String(preferenceKey));
    co_return decode(text);
}

QCoro::Task<> ConfigService::save(AppConfig config)
{
    PreferencesStore *preferences = store();
    co_await preferences->setString(QLatin1String(preferenceKey), config.toJsonText());
}
