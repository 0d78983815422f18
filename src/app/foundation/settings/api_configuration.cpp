/*
 * Cleans the parts of a server connection and turns them back into a URL or JSON. fromJson hands
 * its fields to fromUrl, which settles the scheme, fills in blanks and ends in normalized. apiUrl,
 * toJson and toJsonText normalise again, so an entry made straight from the constructor, which
 * stores its arguments untouched, is also written out trimmed and shortened.
 */
#include "api_configuration.h"

#include "app_config.h"
#include "ordered_json.h"

#include <QUrl>

using namespace Qt::StringLiterals;

ApiConfiguration::ApiConfiguration(QString id, QString description, QString server, bool useHttps)
    : _id(std::move(id)), _description(std::move(description)), _server(std::move(server)), _useHttps(useHttps)
{}

ApiConfiguration ApiConfiguration::fromJson(const QJsonObject &map, const std::optional<QString> &fallbackId)
{
    // Only a missing or null server gives way to apiUrl. An empty server text is kept, and fromUrl
    // then puts the default host in its place.
    const QString url =
        OrderedJson::text(map, u"server"_s).value_or(OrderedJson::text(map, u"apiUrl"_s).value_or(QString()));
    const QJsonValue https = map.value(u"useHttps"_s);
    return fromUrl(url, OrderedJson::text(map, u"description"_s).value_or(QString()),
                   https.isBool() ? https.toBool() : true, OrderedJson::text(map, u"id"_s).value_or(QString()),
                   fallbackId);
}

ApiConfiguration ApiConfiguration::fromUrl(const QString &url, const QString &description, bool useHttps,
                                           const QString &id, const std::optional<QString> &fallbackId)
{
    QString text = url.trimmed();
    bool https = useHttps;
    const QUrl parsed(text, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    // Text without an http or https scheme keeps the caller's useHttps and goes on to
    // normalizeServer whole.
    if (parsed.isValid() && !parsed.isRelative() && (scheme == "http"_L1 || scheme == "https"_L1)) {
        https = scheme == "https"_L1;
        text = parsed.host() + parsed.path();
    }
    const QString trimmedId = id.trimmed();
    const QString finalId = !trimmedId.isEmpty() ? trimmedId : fallbackId.value_or(u"api_1"_s);
    const QString trimmedDescription = description.trimmed();
    return ApiConfiguration(finalId, trimmedDescription.isEmpty() ? u"POS"_s : trimmedDescription,
                            text.isEmpty() ? AppConfig::defaultApiHost() : normalizeServer(text), https)
        .normalized(fallbackId);
}

// A blank description stays blank here, which is why label has its own fallback. The limit is 15
// characters: "Loja do Centro Norte" is cut to "Loja do Centro " and then trimmed to "Loja do
// Centro".
ApiConfiguration ApiConfiguration::normalized(const std::optional<QString> &fallbackId) const
{
    const QString trimmedId = _id.trimmed();
    QString description = _description.trimmed();
    // A cut can end on a blank, which a stored description never keeps.
    if (description.size() > 15)
        description = description.left(15).trimmed();
    return ApiConfiguration(trimmedId.isEmpty() ? fallbackId.value_or(u"api_1"_s) : trimmedId, description,
                            normalizedServer(), _useHttps);
}

QString ApiConfiguration::stripServiceAddress(const QString &text, bool slashAfterPath)
{
    // Plain string tests: the settings are read before the first frame, where compiling
    // regular expressions would cost more than the reading.
    QString s = text.trimmed();
    for (const QLatin1StringView scheme : {"https://"_L1, "http://"_L1}) {
        if (s.startsWith(scheme, Qt::CaseInsensitive)) {
            s.remove(0, scheme.size());
            break;
        }
    }
    const QLatin1StringView path = "/service.asmx"_L1;
    // end leaves out one final slash for the comparison. With slashAfterPath, "host/service.asmx/"
    // has 18 characters, so end is 17 and the cut at 17 - 13 leaves "host". When the path does not
    // match, the text keeps its slash.
    const qsizetype end = slashAfterPath && s.endsWith(u'/') && s.size() > path.size() ? s.size() - 1 : s.size();
    if (QStringView(s).first(end).endsWith(path, Qt::CaseInsensitive))
        s.truncate(end - path.size());
    return s;
}

QString ApiConfiguration::normalizeServer(const QString &text)
{
    QString s = stripServiceAddress(text, false);
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s.trimmed();
}

QString ApiConfiguration::apiUrl() const
{
    return (_useHttps ? u"https"_s : u"http"_s) + u"://"_s + normalizedServer() + u"/service.asmx"_s;
}

QString ApiConfiguration::label() const
{
    const QString d = _description.trimmed();
    return d.isEmpty() ? u"Configuração"_s : d;
}

QJsonObject ApiConfiguration::toJson() const
{
    const ApiConfiguration n = normalized();
    return QJsonObject{
        {u"id"_s, n._id}, {u"description"_s, n._description}, {u"server"_s, n._server}, {u"useHttps"_s, n._useHttps}};
}

QString ApiConfiguration::toJsonText() const
{
    // AppConfig::toJsonText puts this text unescaped into its list, so it must stay one complete
    // JSON object.
    const ApiConfiguration n = normalized();
    return OrderedJson()
        .add(u"id"_s, n._id)
        .add(u"description"_s, n._description)
        .add(u"server"_s, n._server)
        .add(u"useHttps"_s, n._useHttps)
        .toText();
}
