#pragma once

#include "foundation/connections/api_connection.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

class SecureStorage;

// The user name and password of the last successful sign-in to one server,
// kept in the operating system's keychain and nowhere else.
class LoginCredentials
{
public:
    struct Entry
    {
        QString user;
        QString password;
        bool operator==(const Entry &other) const = default;
    };

    // storage: the keychain to use, else the registered secure storage component.
    explicit LoginCredentials(SecureStorage *storage = nullptr);

    // "velmora.login.v1." and the lower-case hex SHA-256 of the address text. A connection's
    // credentials are kept under its own address text (ApiConnection::uriText), so two
    // connections whose hosts differ only in letter case keep an entry each.
    static QString keyFor(const QString &address);

    // Nothing when there is no entry, when the entry cannot be read or decoded, or when
    // there is no keychain at all: the user then types the credentials again.
    [[nodiscard]] QCoro::Task<std::optional<Entry>> load(QString address);
    // The entry of one of the saved connections. Entries written by earlier versions sit under
    // the address with its host in lower case (QUrl's text form); such an entry is still read
    // when the connection has none of its own, as long as no other saved connection has that
    // same earlier address: an entry two connections would share belongs to neither.
    [[nodiscard]] QCoro::Task<std::optional<Entry>> loadFor(ApiConnection connection, QList<ApiConnection> saved);
    // Replaces the entry. Throws PlatformError (MissingComponent or Unavailable when the
    // device has no keychain); nothing is ever written elsewhere.
    [[nodiscard]] QCoro::Task<> save(QString address, QString user, QString password);

    // True for the errors that mean "this device has no keychain service".
    static bool isMissingKeychain(const std::exception &error);

private:
    SecureStorage *_storage;
};
