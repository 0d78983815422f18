/*
 * Loads and stores the list of servers together with the active one. A load tries the device
 * settings record first, then the legacy list, and otherwise falls back to a single default
 * connection. What it reads from the legacy list, or creates when neither source exists, it writes
 * through save, so that the next load finds a record. A save builds on the record as currently
 * stored.
 */
#include "connection_config.h"

#include "foundation/settings/config_service.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

PreferencesStore *storeOrRegistered(PreferencesStore *store)
{
    if (store)
        return store;
    if (auto *registered = PlatformRegistry::preferences())
        return registered;
    throw PlatformError(PlatformError::Kind::MissingComponent, QLatin1String(PlatformComponent::Preferences));
}

// The legacy list, or nothing when it is not valid JSON or not of the expected shape.
std::optional<ConnectionConfig> parseLegacy(const QString &text, bool *emptyList)
{
    *emptyList = false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonValue list = root.value(u"connections"_s);
    const QJsonValue activeId = root.value(u"activeId"_s);
    if (!list.isArray() || !activeId.isString())
        return std::nullopt;
    QList<ApiConnection> connections;
    try {
        for (const QJsonValue &entry : list.toArray()) {
            // One bad entry rejects the whole list, so a partly read list is never saved as the
            // new record.
            if (!entry.isObject())
                return std::nullopt;
            connections.append(ApiConnection::fromJson(entry.toObject()));
        }
    } catch (const ConnectionFormatError &) {
        return std::nullopt;
    }
    if (connections.isEmpty()) {
        *emptyList = true;
        return std::nullopt;
    }
    return ConnectionConfig(connections, activeId.toString());
}

} // namespace

ConnectionConfig::ConnectionConfig(QList<ApiConnection> connections, QString activeId)
    : _connections(std::move(connections)), _activeId(std::move(activeId))
{
    // defaults() passes a one-entry list, so this goes one level deep and ends; the given active
    // id is replaced along with the list.
    if (_connections.isEmpty())
        *this = defaults();
}

ApiConnection ConnectionConfig::active() const
{
    for (const auto &connection : _connections) {
        if (connection.id() == _activeId)
            return connection;
    }
    // Reached when the active id names no entry; first() needs a non-empty list, which the
    // constructor provides.
    return _connections.first();
}

ConnectionConfig ConnectionConfig::defaults()
{
    return ConnectionConfig({ApiConnection(u"api_1"_s, u"API Pardeno"_s, AppConfig::defaultApiHost())}, u"api_1"_s);
}

ConnectionConfig ConnectionConfig::_fromPos(const AppConfig &config)
{
    QList<ApiConnection> connections;
    for (const auto &entry : config.normalizedApiConfigurations())
        connections.append(ApiConnection(entry.id(), entry.label(), ApiConnection::normalizeServer(entry.server())));
    return ConnectionConfig(connections, config.activeApi().id());
}

QCoro::Task<ConnectionConfig> ConnectionConfig::load(PreferencesStore *store)
{
    PreferencesStore *preferences = storeOrRegistered(store);
    const std::optional<AppConfig> record = co_await ConfigService(preferences).load();
    if (record)
        co_return _fromPos(*record);

    const std::optional<QString> legacy = co_await preferences->getString(QLatin1String(legacyPreferenceKey));
    if (!legacy) {
        const ConnectionConfig created = defaults();
        co_await created.save(preferences);
        co_return created;
    }
    bool emptyList = false;
    const std::optional<ConnectionConfig> migrated = parseLegacy(*legacy, &emptyList);
    // An unusable or empty legacy list yields the defaults without saving them, so no record hides
    // the old list and the next load tries it again.
    if (!migrated)
        co_return defaults();
    // The legacy key stays; once the record exists it is never read again.
    co_await migrated->save(preferences);
    co_return *migrated;
}

QCoro::Task<> ConnectionConfig::save(PreferencesStore *store) const
{
    PreferencesStore *preferences = storeOrRegistered(store);
    ConfigService service(preferences);
    // Reads the record afresh, or takes the defaults when there is none, because copyWith needs a
    // whole record to start from.
    const AppConfig current = (co_await service.load()).value_or(AppConfig::defaults());
    QList<ApiConfiguration> entries;
    for (const auto &connection : _connections)
        entries.append(ApiConfiguration(connection.id(), connection.description(), connection.server(), true));
    // An active id that names no entry is saved unchanged, while the server saved beside it is the
    // first entry's, as active() falls back to it.
    co_await service.save(current.copyWith(_activeId, entries, active().server()));
}
