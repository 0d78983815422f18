#pragma once

#include "app_config.h"

#include <QCoroTask>
#include <optional>

class PreferencesStore;

// Reads and writes the device settings record under the preference "app_config".
// Holds no state: every user loads the record afresh.
class ConfigService
{
public:
    static constexpr auto preferenceKey = "app_config";

    // Uses the given store, else the registered preferences component.
    explicit ConfigService(PreferencesStore *store = nullptr);

    // No record for a missing, blank, undecodable or non-object value; only a failure of the
    // preferences store itself (PlatformError) reaches the caller.
    [[nodiscard]] QCoro::Task<std::optional<AppConfig>> load();
    [[nodiscard]] QCoro::Task<> save(AppConfig config);

    // The decoding step of load, without the store.
    static std::optional<AppConfig> decode(const std::optional<QString> &text);

private:
    PreferencesStore *store() const;
    PreferencesStore *_store;
};
