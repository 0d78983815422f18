/*
 * Decides from the session row and the document type whether the reason is offered, ignoring case
 * and outer spaces: "es" with " nc " gives true.
 */
#include "documents/customer_document_aeat.h"

using namespace Qt::StringLiterals;

bool customerDocumentShowsAeat(const VlRow &sessionRow, const QString &documentType)
{
    QString country;
    // A blank pais is skipped, so country still gets its turn.
    for (const QString &candidate : {u"pais"_s, u"country"_s}) {
        for (const auto &entry : sessionRow)
            if (entry.first.toLower() == candidate && !entry.second.trimmed().isEmpty()) {
                country = entry.second.trimmed().toUpper();
                break;
            }
        if (!country.isEmpty())
            break;
    }
    const QString type = documentType.trimmed().toUpper();
    return country == u"ES"_s && (type == u"NC"_s || type == u"ND"_s);
}
