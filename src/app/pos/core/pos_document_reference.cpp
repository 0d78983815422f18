/*
 * Reduces a loosely written reference to a plain decimal id, or to none when it is not one. The id
 * stays text throughout, so its length cannot overflow a number.
 */
#include "pos_document_reference.h"

std::optional<QString> PosDocumentReference::normalizeInternalId(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Compares with '0' to '9' instead of asking for Unicode digits, so digits of other scripts
    // are refused, as are signs and inner spaces.
    for (QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // " 00120 " becomes "120": only the leading zeros go.
    qsizetype firstSignificant = 0;
    while (firstSignificant < trimmed.size() && trimmed.at(firstSignificant) == u'0')
        ++firstSignificant;
    if (firstSignificant == trimmed.size())
        return std::nullopt; // zero is no document
    return trimmed.mid(firstSignificant);
}

std::optional<QString> PosDocumentReference::resolveInternalId(const std::optional<QString> &fiscalDocumentId,
                                                               const std::optional<QString> &documentReference)
{
    // A reference such as "FT 1/23" is not numeric, so the fiscal document id is tried instead.
    if (auto id = normalizeInternalId(documentReference))
        return id;
    return normalizeInternalId(fiscalDocumentId);
}
