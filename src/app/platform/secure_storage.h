#pragma once

#include <QObject>
#include <QCoroTask>
#include <optional>

// Keychain of the operating system. Entries are strings under string keys.
// Every call throws PlatformError when the keychain cannot be reached; it never
// falls back to a plain file.
class SecureStorage : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // std::nullopt when no entry exists under the key.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a missing entry is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
};
