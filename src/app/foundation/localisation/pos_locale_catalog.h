#pragma once

#include "foundation/localisation/pos_locale_definition.h"

#include <QList>
#include <QLocale>
#include <QString>

// The 71 interface languages and every rule that maps a code or locale from the device,
// the device settings, a session row or a caller onto one of them.
class PosLocaleCatalog
{
public:
    // All definitions in list order (the order of the language choice).
    static const QList<const PosLocaleDefinition *> &options();
    // Options without the 11 bare language codes that have a regional twin.
    static const QList<const PosLocaleDefinition *> &visibleOptions();
    static const PosLocaleDefinition &ptPt();
    static const PosLocaleDefinition &enGb();

    // Trim, "_" -> "-", lower case.
    static QString normalizeLocaleCode(const QString &code);

    // nullptr when nothing resolves; excluded codes ("se", "se-*") resolve to en-GB.
    static const PosLocaleDefinition *tryResolve(const QString &code);
    // pt-PT when nothing resolves.
    static const PosLocaleDefinition &resolve(const QString &code);
    static const PosLocaleDefinition *tryResolveLocale(const QLocale &locale);
    static const PosLocaleDefinition &resolveLocale(const QLocale &locale);

    static bool isExcludedLanguageCode(const QString &code);
    // "zh-Hans", "zh-Hant", "pt-BR", "es-419" whole; any other code cut at its first "-".
    static QString translationCode(const QString &code);
    static QString normalizeConfiguredCode(const QString &code);
    static QString normalizeSpeechCode(const QString &code);
    static QString normalizeVisibleConfiguredCode(const QString &code);
    // Interface code for the access language of a signed-in session ("ESEK" -> "eu-ES").
    static QString uiCodeForAccessLanguage(const QString &accessLanguage);
    // One of "BR", "ES", "PT", "FR", "IT", "DE", "GB": the language sent with lookups.
    static QString normalizeLookupLanguageCode(const QString &code);

    // Locales whose labels the toolkit itself ships, in list order without duplicates.
    static QList<QLocale> supportedLocales();
    // The locale handed to the toolkit for a code.
    static QLocale toolkitLocale(const QString &code);
    // True when the toolkit ships its own labels for the locale.
    static bool toolkitSupports(const QLocale &locale);

    // Language tag of a locale as the device reports it ("pt-PT", "zh-Hant-TW").
    static QString languageTag(const QLocale &locale);
    // Script code when it is part of what the locale says: always for Chinese (Hans/Hant decide
    // the catalogue), otherwise only when it is not the language's usual script ("sr-Latn").
    static QString explicitScriptCode(const QLocale &locale);
    // Country code of the locale, empty for none.
    static QString territoryCode(const QLocale &locale);
};
