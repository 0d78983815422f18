#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>

class PreferencesStore;
class SecureStorage;

enum class ConfigurationPinStatus { valid, invalid, locked, notConfigured };

struct ConfigurationPinResult
{
    ConfigurationPinStatus status = ConfigurationPinStatus::invalid;
    std::chrono::milliseconds remaining{0}; // time left of a lock; zero otherwise
};

// The configuration PIN: a salted digest in the keychain, and a failure counter with a lock
// time in the preferences, so the lock outlasts a restart. Holds no state of its own.
class ConfigurationPinService
{
public:
    static constexpr auto hashKey = "pos.config.pin.hash.v1";
    static constexpr auto saltKey = "pos.config.pin.salt.v1";
    static constexpr auto failedKey = "pos.config.pin.failed.v1";
    static constexpr auto lockUntilKey = "pos.config.pin.lock_until.v1";
    static constexpr int maxFailures = 5;

    // Uses the given stores, else the registered components.
    explicit ConfigurationPinService(SecureStorage *secureStorage = nullptr, PreferencesStore *preferences = nullptr);

    static bool isValidPin(const QString &pin);
    [[nodiscard]] QCoro::Task<bool> isEnabled();
    // Throws PosFormatException for a PIN that is not four digits; store failures propagate.
    [[nodiscard]] QCoro::Task<> setPin(QString pin);
    [[nodiscard]] QCoro::Task<ConfigurationPinResult> verify(QString pin);
    [[nodiscard]] QCoro::Task<> disable();

    static QString _hash(const QString &pin, const QString &salt);
    [[nodiscard]] QCoro::Task<> _clearFailures(PreferencesStore *preferences = nullptr);

private:
    SecureStorage *secure() const;
    PreferencesStore *preferences() const;
    [[nodiscard]] QCoro::Task<std::pair<QString, QString>> readDigestAndSalt();

    SecureStorage *_secureStorage;
    PreferencesStore *_preferences;
};
