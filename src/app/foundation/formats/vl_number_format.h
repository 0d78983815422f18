#pragma once

#include <QString>
#include <gmpxx.h>

#include "foundation/formats/vl_number_symbols.h"

// Locale key used to format numbers for a language code (empty = the interface language).
QString vlNumberLocale(const QString &languageCode = {});

// Pure form of vlNumberLocale: the first candidate of the definition's locale key, "nb" for
// Norwegian, the language code and "en" that the symbol source knows; "en" when none is known.
QString vlNumberLocaleFor(const QString &definitionLocaleKey, const QString &definitionLanguage,
                          const VlNumberSymbolSource &source = VlNumberSymbolSource::current());

// A number with exactly `decimals` fraction digits in the number format of a language
// (empty = the interface language).
QString vlFormatNumber(double value, int decimals = 2, const QString &languageCode = {});

// Whole cents (arbitrary precision) as an amount with two decimals in the number format of
// the interface language.
QString vlFormatCents(const mpz_class &cents);

// An exact number with exactly `decimals` fraction digits (halves rounded away from zero) in the
// number format of a language (empty = the interface language): quantities and rates never
// pass through a double.
QString vlFormatDecimal(const mpq_class &value, int decimals, const QString &languageCode = {});
// The same with at most `maxDecimals` fraction digits, trailing zeros dropped ("#,##0.###").
QString vlFormatDecimalAtMost(const mpq_class &value, int maxDecimals, const QString &languageCode = {});
// A number as the server writes it (digits with a point or a comma, no grouping) in the number
// format of the interface language, read exactly: the decimals it carries (trailing zeros
// dropped), at least `minDecimals` and at most `maxDecimals` (halves away from zero). Any other
// text is answered as it came.
QString vlFormatServerNumber(const QString &text, int minDecimals, int maxDecimals);

// The building blocks, with the symbols given, so every locale and pattern is testable.
QString vlFormatNumberWith(double value, int decimals, const VlNumberSymbols &symbols);
QString vlFormatCentsWith(const mpz_class &cents, const VlNumberSymbols &symbols);
// Groups, separates, localises digits and signs an amount written as plain ASCII digits.
QString vlApplyNumberSymbols(bool negative, const QString &integerDigits, const QString &fractionDigits,
                             const VlNumberSymbols &symbols);
