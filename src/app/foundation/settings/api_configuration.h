#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// One saved back-office server connection of the device settings.
class ApiConfiguration
{
public:
    ApiConfiguration() = default;
    ApiConfiguration(QString id, QString description, QString server, bool useHttps);

    const QString &id() const { return _id; }
    const QString &description() const { return _description; }
    const QString &server() const { return _server; }
    bool useHttps() const { return _useHttps; }

    // Reads server (else apiUrl), id, description and useHttps (true unless a JSON boolean says otherwise).
    // A blank id takes fallbackId ("api_1" when none is given).
    static ApiConfiguration fromJson(const QJsonObject &map, const std::optional<QString> &fallbackId = std::nullopt);
    // An absolute http(s) address decides the scheme and is reduced to host and path.
    static ApiConfiguration fromUrl(const QString &url, const QString &description, bool useHttps, const QString &id,
                                    const std::optional<QString> &fallbackId = std::nullopt);

    ApiConfiguration normalized(const std::optional<QString> &fallbackId = std::nullopt) const;
    QString normalizedServer() const { return normalizeServer(_server); }
    // Host and path without scheme, trailing "/service.asmx" or trailing slashes.
    static QString normalizeServer(const QString &text);
    // The text without one leading "http://" or "https://" and one trailing "/service.asmx"
    // (with a slash after it when slashAfterPath), letter case ignored, trimmed first.
    static QString stripServiceAddress(const QString &text, bool slashAfterPath);

    // "https://host/path/service.asmx" (http when useHttps is off).
    QString apiUrl() const;
    // The description for display, "Configuração" when blank.
    QString label() const;

    // Of the normalised entry: id, description, server, useHttps.
    QJsonObject toJson() const;
    // The same map as a compact JSON text with the keys in their stored order.
    QString toJsonText() const;

    bool operator==(const ApiConfiguration &other) const = default;

private:
    QString _id;
    QString _description;
    QString _server;
    bool _useHttps = true;
};
