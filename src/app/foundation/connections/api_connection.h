#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

// One saved back-office server as the sign-in screen shows it.
class ApiConnection
{
public:
    ApiConnection() = default;
    ApiConnection(QString id, QString description, QString server);

    const QString &id() const { return _id; }
    const QString &description() const { return _description; }
    const QString &server() const { return _server; }

    // Reads id, description and server; each must be a JSON text, else ConnectionFormatError.
    static ApiConnection fromJson(const QJsonObject &map);
    // The object of the legacy connection list, server normalised.
    QJsonObject toJson() const;

    // Host and path only: no scheme, no "/service.asmx", no trailing slashes.
    static QString normalizeServer(const QString &text);

    // Every connection is reached over HTTPS. The text form keys the remembered
    // credentials; it keeps the host's letter case, which QUrl would fold.
    QString uriText() const;
    QUrl uri() const { return QUrl(uriText()); }

    bool operator==(const ApiConnection &other) const = default;

private:
    QString _id;
    QString _description;
    QString _server;
};

// A stored connection list whose values are not of the expected JSON types.
struct ConnectionFormatError : std::exception
{
    const char *what() const noexcept override { return "malformed connection list"; }
};
