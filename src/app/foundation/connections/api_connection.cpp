/*
 * Turns saved server entries into JSON and back, and builds the service address from the server
 * text, which is kept as given and normalised only when it is written out or made into an address.
 */
#include "api_connection.h"

#include "foundation/settings/api_configuration.h"

using namespace Qt::StringLiterals;

ApiConnection::ApiConnection(QString id, QString description, QString server)
    : _id(std::move(id)), _description(std::move(description)), _server(std::move(server))
{}

ApiConnection ApiConnection::fromJson(const QJsonObject &map)
{
    const QJsonValue id = map.value(u"id"_s);
    const QJsonValue description = map.value(u"description"_s);
    const QJsonValue server = map.value(u"server"_s);
    // An absent key reads as an undefined value and fails here like a wrong type; an empty text
    // passes.
    if (!id.isString() || !description.isString() || !server.isString())
        throw ConnectionFormatError();
    return ApiConnection(id.toString(), description.toString(), server.toString());
}

QJsonObject ApiConnection::toJson() const
{
    return QJsonObject{{u"id"_s, _id}, {u"description"_s, _description}, {u"server"_s, normalizeServer(_server)}};
}

QString ApiConnection::normalizeServer(const QString &text)
{
    // Unlike the device settings' rule, a slash after the service path is tolerated here.
    QString s = ApiConfiguration::stripServiceAddress(text, true);
    // Takes off every closing slash: "host/app//" becomes "host/app".
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QString ApiConnection::uriText() const
{
    return u"https://"_s + normalizeServer(_server) + u"/service.asmx"_s;
}
