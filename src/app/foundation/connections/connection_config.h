#pragma once

#include "api_connection.h"
#include "foundation/settings/settings_enums.h"

#include <QCoroTask>
#include <QList>

struct AppConfig;
class PreferencesStore;

// The saved back-office servers and the active one. They live in the device
// settings record; a list kept by earlier versions is read once and moved there.
class ConnectionConfig
{
public:
    static constexpr auto legacyPreferenceKey = "velmora_connections";

    ConnectionConfig(QList<ApiConnection> connections, QString activeId);

    const QList<ApiConnection> &connections() const { return _connections; }
    const QString &activeId() const { return _activeId; }
    TestCountry editionCountry() const { return TestCountry::pardeno; }
    // The connection named by activeId, else the first.
    ApiConnection active() const;
    ConnectionConfig withActiveId(const QString &id) const { return ConnectionConfig(_connections, id); }

    // One connection "api_1" / "API Pardeno" on the default server.
    static ConnectionConfig defaults();

    // store: the preferences to use, else the registered component.
    [[nodiscard]] static QCoro::Task<ConnectionConfig> load(PreferencesStore *store = nullptr);
    [[nodiscard]] QCoro::Task<> save(PreferencesStore *store = nullptr) const;

    static ConnectionConfig _fromPos(const AppConfig &config);

    bool operator==(const ConnectionConfig &other) const = default;

private:
    QList<ApiConnection> _connections;
    QString _activeId;
};
