/*
 * Assembles address parts into one line and wraps that line into a map URL and a small HTML page.
 * buildEntityPostalMapAddress pairs street with number and postal code with its description, then
 * leaves trimming, duplicates and joining to buildEntityMapAddress. entityMapHtml embeds the URL
 * from entityGoogleMapsUri, which reads scheme and host from the shared EntityMapSettings at each
 * call.
 */
#include "entities/entity_map_utils.h"

#include "foundation/formats/vl_outside_text.h"

#include <QUrlQuery>

namespace {

// A blank half leaves no stray space: "Rua A" and " " give "Rua A", and two blanks give an empty
// text that the later join skips.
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

QString buildEntityMapAddress(const QStringList &parts, EntityAddressForm form)
{
    QStringList taken;
    for (const QString &part : parts) {
        const QString trimmed = part.trimmed();
        // The first spelling wins: "Lisboa", " ", "LISBOA" leaves just "Lisboa".
        if (trimmed.isEmpty() || taken.contains(trimmed, Qt::CaseInsensitive))
            continue;
        taken.append(trimmed);
    }
    // Wrapping comes after the duplicate check, so that check compares the parts as they were
    // passed in.
    if (form == EntityAddressForm::Shown)
        for (QString &part : taken)
            part = vlOutsideValue(part);
    return taken.join(QStringLiteral(", "));
}

QString buildEntityPostalMapAddress(const QString &street, const QString &number, const QString &secondLine,
                                    const QString &locality, const QString &postalCode,
                                    const QString &postalDescription, const QString &city, const QString &state,
                                    const QString &country, EntityAddressForm form)
{
    // Street and number are separate values sharing one part, so each is wrapped before they are
    // joined.
    if (form == EntityAddressForm::Shown)
        return buildEntityMapAddress(
            {joinNonEmpty(vlOutsideValue(street), vlOutsideValue(number)), secondLine, locality,
             joinNonEmpty(vlOutsideValue(postalCode), vlOutsideValue(postalDescription)), city, state, country},
            form);
    return buildEntityMapAddress({joinNonEmpty(street, number), secondLine, locality,
                                  joinNonEmpty(postalCode, postalDescription), city, state, country});
}

EntityMapSettings &EntityMapSettings::current()
{
    static EntityMapSettings settings;
    return settings;
}

void EntityMapSettings::reset()
{
    // Assigns into the shared object, so references from current() stay valid and see the
    // defaults.
    current() = EntityMapSettings{};
}

QUrl entityGoogleMapsUri(const QString &text)
{
    const EntityMapSettings &settings = EntityMapSettings::current();
    QUrl url;
    url.setScheme(settings.scheme);
    url.setHost(settings.host);
    url.setPath(QStringLiteral("/maps"));
    // Every character that could end the value ("&", "#", "+", "=") is encoded first.
    QUrlQuery query;
    // "Rua A & B" becomes q=Rua%20A%20%26%20B, so its "&" cannot start a new query item.
    query.addQueryItem(QStringLiteral("q"), QString::fromUtf8(QUrl::toPercentEncoding(text.trimmed())));
    query.addQueryItem(QStringLiteral("output"), QStringLiteral("embed"));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QString entityMapHtml(const QString &address)
{
    // The "&" before output=embed becomes "&amp;" in the attribute, and the browser turns it back
    // when it reads the page.
    const QString source = entityGoogleMapsUri(address).toString(QUrl::FullyEncoded).toHtmlEscaped();
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"></head>"
                          "<body style=\"margin:0\"><iframe title=\"Morada da entidade\" src=\"") +
           source + QStringLiteral("\" style=\"border:0;width:100%;height:100vh\"></iframe></body></html>");
}
