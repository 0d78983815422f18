#pragma once

#include <QString>
#include <optional>

// The number symbols of one locale, as the formatting helpers need them.
struct VlNumberSymbols
{
    QString decimalPattern;     // such as "#,##0.###" or "#,##,##0.###"
    QString decimalSeparator;
    QString groupingSeparator;
    char32_t zeroDigit = U'0';  // the locale's digit zero; digits 1-9 follow it
    QString positivePrefix;
    QString positiveSuffix;
    QString negativePrefix{QStringLiteral("-")};
    QString negativeSuffix;
};

// Where number symbols come from. Production reads QLocale; tests install their own
// source to try patterns that no installed locale has.
class VlNumberSymbolSource
{
public:
    virtual ~VlNumberSymbolSource() = default;
    // Symbols of a locale key such as "pt_PT", "pt" or "en"; nothing for an unknown key.
    virtual std::optional<VlNumberSymbols> symbols(const QString &localeKey) const = 0;

    static const VlNumberSymbolSource &current();
    // Installs a source for tests (nullptr restores the QLocale source). Not owned.
    static void install(const VlNumberSymbolSource *source);
};

// Symbols read from QLocale; the grouping pattern is derived from how the locale groups
// a long integer, so locales that group 3 then 2 keep doing so.
class VlQtNumberSymbolSource : public VlNumberSymbolSource
{
public:
    std::optional<VlNumberSymbols> symbols(const QString &localeKey) const override;
};
