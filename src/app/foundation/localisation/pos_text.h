#pragma once

#include "foundation/localisation/pos_locale_definition.h"
#include "foundation/localisation/vl_values.h"

#include <QLocale>
#include <QString>
#include <optional>

// Keyed point-of-sale texts in three sections (login, ui, config) in the interface language.
// A ui or config key resolves by its own meaning: the POS asset, the texts the language's
// built-in table writes itself, and only then the translation catalogue with the Portuguese
// text (which may name another thing elsewhere), the table with its base, English/Portuguese,
// the key itself. A login key tries the catalogue first.
class PosText
{
public:
    PosText(const QLocale &locale, const std::optional<QString> &configuredCode);

    // The interface in effect: the controller's locale (else the device's) and configured code.
    static PosText of();
    // A language of the caller's choosing; unresolvable codes end at English (United Kingdom).
    static PosText fromCode(const QString &code);

    QString ui(const QString &key, const VlValues &values = {}) const;
    QString config(const QString &key, const VlValues &values = {}) const;

    QString serverError() const;
    QString connectionError() const;
    QString badLogin() const;
    QString posAccessDenied() const;
    QString privacyTitle() const;

    // Display name of a supported language in this interface language.
    QString localeLabel(const PosLocaleDefinition &definition) const;
    // "subtotal", "tax", "total": HT / TVA / TTC in French, else ui(key).
    QString amountLabel(const QString &key) const;

    // Code by which catalogue, asset and built-in table are chosen ("pt", "pt-BR", "es-419").
    QString translationCode() const;

    const QLocale &locale() const { return _locale; }
    const std::optional<QString> &configuredCode() const { return _configuredCode; }

    // Portuguese source text of a key (nothing when the section lacks it).
    static std::optional<QString> portugueseUi(const QString &key);
    static std::optional<QString> portugueseConfig(const QString &key);
    static std::optional<QString> portugueseLogin(const QString &key);

private:
    QString _value(const QString &key) const;
    QString _section(const QString &section, const QString &key, const VlValues &values) const;

    QLocale _locale;
    std::optional<QString> _configuredCode;
};
