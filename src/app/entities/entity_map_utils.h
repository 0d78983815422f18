#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Address texts for the map views of customers, documents and kanban cards. Pure functions:
// the views only depend on the text these give.

// How an address is written: as the map searches it, or as a person reads it, where each part
// (the server's) stands apart from the others, so that one's direction turns none of the others.
enum class EntityAddressForm { Searched, Shown };

// Trimmed, non-empty parts joined by ", "; a part already taken (ignoring case) is dropped.
QString buildEntityMapAddress(const QStringList &parts, EntityAddressForm form = EntityAddressForm::Searched);

// Street and number, then the second line, locality, postal code with its description, city,
// state and country, assembled as buildEntityMapAddress does.
QString buildEntityPostalMapAddress(const QString &street, const QString &number, const QString &secondLine,
                                    const QString &locality, const QString &postalCode,
                                    const QString &postalDescription, const QString &city, const QString &state,
                                    const QString &country, EntityAddressForm form = EntityAddressForm::Searched);

// The public web map whose embed page the map views show. Scheme and host are a setting;
// the views keep their page on that host.
struct EntityMapSettings
{
    QString scheme = QStringLiteral("https");
    QString host = QStringLiteral("www.google.com");

    static EntityMapSettings &current();
    static void reset();
};

// The embed page of the public web map for an address text (query q, then output=embed).
// The trimmed text reaches the address only as one encoded query value.
QUrl entityGoogleMapsUri(const QString &text);

// The one-page document of a map view: a frame titled "Morada da entidade" over the whole
// page, its source the embed page of the address, escaped for the attribute.
QString entityMapHtml(const QString &address);
