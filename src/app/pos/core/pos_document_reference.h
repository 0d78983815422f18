#pragma once

#include <QString>
#include <optional>

// Turns a document reference into the numeric internal document id that document reads expect.
class PosDocumentReference
{
public:
    // Digits only and above zero (any length), without leading zeros; none otherwise.
    static std::optional<QString> normalizeInternalId(const std::optional<QString> &text);
    // The caller's reference when usable, else the fiscal document id.
    static std::optional<QString> resolveInternalId(const std::optional<QString> &fiscalDocumentId,
                                                    const std::optional<QString> &documentReference);
};
