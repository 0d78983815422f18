#pragma once

#include "platform/preferences_store.h"
#include "platform/secure_storage.h"

#include <QMap>

// In-memory preferences. failReads/failWrites make every call throw PlatformError.
class FakePreferences : public PreferencesStore
{
    Q_OBJECT
public:
    QMap<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<> setString(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};

// In-memory keychain with the same failure switches; failWriteKeyPrefix fails
// writes of matching keys only.
class FakeSecureStorage : public SecureStorage
{
    Q_OBJECT
public:
    QMap<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
    QString failWriteKeyPrefix;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};

// Registers fresh in-memory preferences and secure storage; answers them.
struct FakePlatform
{
    FakePreferences *preferences;
    FakeSecureStorage *secureStorage;
    static FakePlatform install();
};
