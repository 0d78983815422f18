#include "entities/entity_map_utils.h"

#include <QUrlQuery>

namespace {

QString joinNonEmpty(const QString &first, const QString &second)
{
    const QString a = first.trimmed();
    const QString b = second.trimmed();
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + u' ' + b;
}

} // namespace

QString buildEntityMapAddress(const QStringList &parts)
{
    QStringList taken;
    for (const QString &part : parts) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty() || taken.contains(trimmed, Qt::CaseInsensitive))
            continue;
        taken.append(trimmed);
    }
    return taken.join(QStringLiteral(", "));
}

QString buildEntityPostalMapAddress(const QString &street, const QString &number, const QString &secondLine,
                                    const QString &locality, const QString &postalCode,
                                    const QString &postalDescription, const QString &city, const QString &state,
                                    const QString &country)
{
    return buildEntityMapAddress({joinNonEmpty(street, number), secondLine, locality,
                                  joinNonEmpty(postalCode, postalDescription), city, state, country});
}

QUrl entityGoogleMapsUri(const QString &text)
{
    QUrl url(QStringLiteral("https://maps.google.com/maps"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"), text.trimmed());
    query.addQueryItem(QStringLiteral("output"), QStringLiteral("embed"));
    url.setQuery(query);
    return url;
}
