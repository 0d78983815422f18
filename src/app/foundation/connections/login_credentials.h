#pragma once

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

    // "velmora.login.v1." and the lower-case hex SHA-256 of the address text.
    static QString keyFor(const QString &address);
    // The address text a server's credentials are kept under: the text form of its parsed
    // service address (host in lower case), so sign-in and the password change name one entry
    // whatever letter case the server was typed in.
    static QString serverAddress(const QUrl &serviceUri) { return serviceUri.toString(); }

    // Nothing when there is no entry, when the entry cannot be read or decoded, or when
    // there is no keychain at all: the user then types the credentials again.
    [[nodiscard]] QCoro::Task<std::optional<Entry>> load(QString address);
    // Replaces the entry. Throws PlatformError (MissingComponent or Unavailable when the
    // device has no keychain); nothing is ever written elsewhere.
    [[nodiscard]] QCoro::Task<> save(QString address, QString user, QString password);

    // True for the errors that mean "this device has no keychain service".
    static bool isMissingKeychain(const std::exception &error);

private:
    SecureStorage *_storage;
};
