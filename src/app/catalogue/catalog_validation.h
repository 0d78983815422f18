#pragma once

#include "foundation/service/vl_row.h"

#include <QString>
#include <QStringList>
#include <gmpxx.h>
#include <optional>

// The limits of an article's numeric fields: the reading of a typed number, the per-field
// rules checked at save, the stock-limit rule and the keystroke limits of each field. Numbers
// are exact rationals read from the typed text, never from a formatted one.

// A typed number: white space removed; with a comma, points are thousands marks and the comma
// is the decimal mark, else a point is. Empty text is 0; anything else that is not an optional
// sign, digits and optionally a mark followed by digits is no number.
std::optional<mpq_class> catalogNumber(const QString &text);

// The Portuguese source text of the first rule that the value of a field breaks, or none.
// `create`: the article is new (its sale price takes at most two decimals).
std::optional<QString> catalogFieldError(const QString &key, const QString &value, bool create = false);

// The first message over the whole values map: each field's rules (a service skips the
// Extended numbers), then the stock limits of a non-service article.
std::optional<QString> catalogSaveError(const VelmoraFields &values, bool create, bool service);

// Mínimo ≤ Ponto de Encomenda < Máximo, or all three zero.
std::optional<QString> catalogStockError(const VelmoraFields &values);

// Digits of a numeric field: total digits and decimals.
struct CatalogNumericSpec
{
    int precision = 0;
    int scale = 0;
    // Integer digits accepted while typing (fixed for the factor and box keys).
    int integerDigits(const QString &key) const;
};

// The numeric limits of a field, or none for a field typed freely. A new article's sale price takes
// six integer digits and two decimals.
std::optional<CatalogNumericSpec> catalogNumericSpec(const QString &key, bool isNew);

// One keystroke of a numeric field: the text to keep (the new text when it stays within the
// field's digits, sign and cap; the old text otherwise).
QString catalogKeystroke(const QString &key, const CatalogNumericSpec &limits, const QString &oldText,
                         const QString &newText);

// Keys that never take a minus sign while typing.
bool catalogUnsignedKey(const QString &key);

// The 23 numeric keys of the Extended section that are validated as numbers.
const QStringList &catalogValidatedNumericKeys();
