#pragma once

#include "platform/secure_storage.h"

// Keychain entries in the desktop's Secret Service (qtkeychain). Never falls back
// to a plain-text file: without a keychain service every call throws PlatformError.
class KeychainSecureStorage : public SecureStorage
{
    Q_OBJECT
public:
    explicit KeychainSecureStorage(QObject *parent = nullptr);
    // A chosen service name (the collection attribute the entries are filed under).
    explicit KeychainSecureStorage(QString service, QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString _service;
};
