#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// One supported interface language as the locale catalogue hands it out.
// Instances live in the catalogue for the whole run and are never changed.
struct PosLocaleDefinition
{
    QString code;        // "pt-PT", "zh-Hans", "es-419"
    QString speechCode;  // locale used for speech output
    QString nativeName;
    QLocale locale;      // derived from the code ("es-419" -> es_MX)
    bool rightToLeft = false;
    QStringList aliases; // legacy codes that also select this language

    // Language + "_" + script, else language + "_" + COUNTRY, else the language alone,
    // as QLocale names them ("pt_PT", "zh_Hans", "es_MX", "no").
    QString localeKey() const { return _localeKey; }
    // True when the (already normalised) code names this language by code, locale key or alias.
    bool accepts(const QString &normalizedCode) const;

    // Language part of the code, before the first "-".
    QString languagePart() const;

    QString _localeKey;
    QString _normalizedCode;
    QString _normalizedKey;
    QStringList _normalizedAliases;
};
