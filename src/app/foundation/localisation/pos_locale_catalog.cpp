/*
 * Matches language codes and QLocale values to a fixed list of languages. On first use the rows of
 * kRows become the definitions of one shared Catalog, and lookups return pointers or references
 * into it. tryResolve does the matching and gives null when nothing fits; resolve turns that null
 * into pt-PT. The functions that normalise codes for configuration, speech, translation or access
 * build on these two, some with a fallback of their own. The last functions ask which of the
 * languages Qt itself has translations for.
 */
#include "foundation/localisation/pos_locale_catalog.h"

#include "foundation/localisation/pos_locale_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>

using namespace Qt::StringLiterals;

namespace {

// Holds only literals; Catalog copies each row into a PosLocaleDefinition and works out the locale
// and the normalised forms there.
struct LanguageRow
{
    const char16_t *code;
    const char16_t *nativeName;
    // Can name a region even where the code has none ("fr" speaks as "fr-FR"), and its language
    // may differ from the code's ("no" gives "nb-NO").
    const char16_t *speechCode;
    bool rightToLeft;
    // Further spellings under which a code is accepted; they are normalised before they are
    // compared.
    std::initializer_list<const char16_t *> aliases;
};

// The supported languages in the order of the language choice.
const LanguageRow kRows[] = {
    {u"az", u"Azərbaycanca", u"az-AZ", false, {}},
    {u"sq", u"Shqip", u"sq-AL", false, {}},
    {u"ar", u"العربية", u"ar-SA", true, {}},
    {u"hy", u"Հայերեն", u"hy-AM", false, {}},
    {u"eu", u"Euskara", u"eu-ES", false, {}},
    {u"eu-ES", u"Euskara (Espainia)", u"eu-ES", false, {}},
    {u"be", u"Беларуская", u"be-BY", false, {}},
    {u"bs", u"Bosanski", u"bs-BA", false, {}},
    {u"bg", u"Български", u"bg-BG", false, {}},
    {u"ca", u"Català", u"ca-ES", false, {}},
    {u"ca-ES", u"Català (Espanya)", u"ca-ES", false, {u"es-ca"}},
    {u"zh-Hans", u"简体中文", u"zh-CN", false, {}},
    {u"zh-Hant", u"繁體中文", u"zh-TW", false, {}},
    {u"hr", u"Hrvatski", u"hr-HR", false, {}},
    {u"cs", u"Čeština", u"cs-CZ", false, {}},
    {u"da", u"Dansk", u"da-DK", false, {}},
    {u"nl", u"Nederlands", u"nl-NL", false, {}},
    {u"nl-NL", u"Nederlands (Nederland)", u"nl-NL", false, {u"nl-nk"}},
    {u"nl-BE", u"Nederlands (België)", u"nl-BE", false, {}},
    {u"en", u"English", u"en-GB", false, {}},
    {u"en-GB", u"English (United Kingdom)", u"en-GB", false, {u"en-uk"}},
    {u"en-US", u"English (United States)", u"en-US", false, {}},
    {u"et", u"Eesti", u"et-EE", false, {}},
    {u"fo", u"Føroyskt", u"fo-FO", false, {}},
    {u"fi", u"Suomi", u"fi-FI", false, {}},
    {u"fr", u"Français", u"fr-FR", false, {}},
    {u"fr-FR", u"Français (France)", u"fr-FR", false, {}},
    {u"fr-BE", u"Français (Belgique)", u"fr-BE", false, {}},
    {u"fr-CH", u"Français (Suisse)", u"fr-CH", false, {}},
    {u"fy", u"Frysk", u"fy-NL", false, {}},
    {u"gl", u"Galego", u"gl-ES", false, {}},
    {u"gl-ES", u"Galego (España)", u"gl-ES", false, {u"es-ga"}},
    {u"ka", u"ქართული", u"ka-GE", false, {}},
    {u"de", u"Deutsch", u"de-DE", false, {}},
    {u"de-DE", u"Deutsch (Deutschland)", u"de-DE", false, {}},
    {u"de-AT", u"Deutsch (Österreich)", u"de-AT", false, {u"de-au"}},
    {u"de-CH", u"Deutsch (Schweiz)", u"de-CH", false, {}},
    {u"el", u"Ελληνικά", u"el-GR", false, {}},
    {u"hu", u"Magyar", u"hu-HU", false, {}},
    {u"is", u"Íslenska", u"is-IS", false, {}},
    {u"ga", u"Gaeilge", u"ga-IE", false, {}},
    {u"ga-IE", u"Gaeilge (Éire)", u"ga-IE", false, {u"ei-ie"}},
    {u"it", u"Italiano", u"it-IT", false, {}},
    {u"it-IT", u"Italiano (Italia)", u"it-IT", false, {}},
    {u"it-CH", u"Italiano (Svizzera)", u"it-CH", false, {}},
    {u"ja", u"日本語", u"ja-JP", false, {}},
    {u"la", u"Latina", u"la", false, {}},
    {u"lv", u"Latviešu", u"lv-LV", false, {}},
    {u"lt", u"Lietuvių", u"lt-LT", false, {}},
    {u"lb", u"Lëtzebuergesch", u"lb-LU", false, {}},
    {u"mk", u"Македонски", u"mk-MK", false, {}},
    {u"mt", u"Malti", u"mt-MT", false, {}},
    {u"no", u"Norsk", u"nb-NO", false, {}},
    {u"pl", u"Polski", u"pl-PL", false, {}},
    {u"pt", u"Português", u"pt-PT", false, {}},
    {u"pt-PT", u"Português (Portugal)", u"pt-PT", false, {}},
    {u"pt-BR", u"Português (Brasil)", u"pt-BR", false, {}},
    {u"ro", u"Română", u"ro-RO", false, {}},
    {u"rm", u"Rumantsch", u"rm-CH", false, {}},
    {u"ru", u"Русский", u"ru-RU", false, {}},
    {u"sr", u"Српски", u"sr-RS", false, {}},
    {u"sk", u"Slovenčina", u"sk-SK", false, {}},
    {u"sl", u"Slovenščina", u"sl-SI", false, {}},
    {u"es", u"Castellano", u"es-ES", false, {}},
    {u"es-ES", u"Castellano (España)", u"es-ES", false, {}},
    {u"es-419", u"Español latinoamericano", u"es-MX", false, {u"es-la", u"es-latam"}},
    {u"sv", u"Svenska", u"sv-SE", false, {}},
    {u"tr", u"Türkçe", u"tr-TR", false, {}},
    {u"uk", u"Українська", u"uk-UA", false, {}},
    {u"cy", u"Cymraeg", u"cy-GB", false, {}},
    {u"yi", u"ייִדיש", u"yi-IL", true, {}},
};

// Bare codes hidden from the language choice, with the regional twin shown instead.
const QHash<QString, QString> &hiddenTwins()
{
    // Keys are compared with the codes exactly as kRows writes them, case included. Each twin must
    // have a row there, or hiding the bare code would leave the language out of the choice.
    static const QHash<QString, QString> twins{
        {u"eu"_s, u"eu-ES"_s}, {u"ca"_s, u"ca-ES"_s}, {u"nl"_s, u"nl-NL"_s}, {u"en"_s, u"en-GB"_s},
        {u"fr"_s, u"fr-FR"_s}, {u"gl"_s, u"gl-ES"_s}, {u"de"_s, u"de-DE"_s}, {u"ga"_s, u"ga-IE"_s},
        {u"it"_s, u"it-IT"_s}, {u"pt"_s, u"pt-PT"_s}, {u"es"_s, u"es-ES"_s}};
    return twins;
}

// Withdrawn language codes replaced by their successors ("iw" -> "he"), as a locale reports them.
QString canonicalLanguage(const QString &part)
{
    static const QHash<QString, QString> withdrawn{
        {u"iw"_s, u"he"_s}, {u"in"_s, u"id"_s}, {u"ji"_s, u"yi"_s}, {u"jw"_s, u"jv"_s}, {u"mo"_s, u"ro"_s}};
    const QString lower = part.toLower();
    return withdrawn.value(lower, lower);
}

// A territory Qt does not know is kept, only in upper case, so the key never loses its second
// part.
QString canonicalTerritory(const QString &part)
{
    const QLocale::Territory territory = QLocale::codeToTerritory(part);
    if (territory == QLocale::AnyTerritory)
        return part.toUpper();
    return QLocale::territoryToCode(territory);
}

// The definitions are allocated once and never deleted, so the pointers and references handed out
// stay valid for the whole run and callers must not free them.
struct Catalog
{
    QList<PosLocaleDefinition *> storage;
    QList<const PosLocaleDefinition *> options;
    QList<const PosLocaleDefinition *> visible;
    // Keyed by the normalised code, so "zh-Hans" is found under "zh-hans".
    QHash<QString, const PosLocaleDefinition *> byCode;
    // ptPt() and enGb() dereference these two pointers without a check, so kRows must keep its
    // "pt-PT" and "en-GB" rows.
    const PosLocaleDefinition *ptPt = nullptr;
    const PosLocaleDefinition *enGb = nullptr;

    Catalog()
    {
        for (const LanguageRow &row : kRows) {
            auto *d = new PosLocaleDefinition;
            d->code = QString::fromUtf16(row.code);
            d->nativeName = QString::fromUtf16(row.nativeName);
            d->speechCode = QString::fromUtf16(row.speechCode);
            d->rightToLeft = row.rightToLeft;
            for (const char16_t *alias : row.aliases)
                d->aliases << QString::fromUtf16(alias);

            const QStringList parts = d->code.split(u'-');
            const QString language = canonicalLanguage(parts.at(0));
            const QLocale::Language lang = QLocale::codeToLanguage(parts.at(0));
            if (parts.size() == 1) {
                // QLocale picks a territory itself for a bare language, so the key is made from
                // the code and holds the language alone.
                d->locale = QLocale(lang);
                d->_localeKey = language;
            } else if (parts.at(1) == "Hans"_L1 || parts.at(1) == "Hant"_L1) {
                // The second part is a script here, not a territory: "zh-Hant" gets the key
                // "zh_Hant" and leaves the territory to QLocale.
                const QLocale::Script script = QLocale::codeToScript(parts.at(1));
                d->locale = QLocale(lang, script, QLocale::AnyTerritory);
                d->_localeKey = language + u'_' + parts.at(1);
            } else if (parts.at(1) == "419"_L1) {
                // Mexico stands for the whole of Latin America. The key "es_MX" also makes
                // accepts() match "es-mx" to this row, which is why "mx" is not in the list of
                // countries in tryResolve.
                d->locale = QLocale(QLocale::Spanish, QLocale::Mexico);
                d->_localeKey = u"es_MX"_s;
            } else {
                d->locale = QLocale(lang, QLocale::codeToTerritory(parts.at(1)));
                d->_localeKey = language + u'_' + canonicalTerritory(parts.at(1));
            }
            // normalizeLocaleCode does not touch the catalogue. A function that called catalog()
            // here would enter its static again while it is still being built.
            d->_normalizedCode = PosLocaleCatalog::normalizeLocaleCode(d->code);
            d->_normalizedKey = PosLocaleCatalog::normalizeLocaleCode(d->_localeKey);
            for (const QString &alias : std::as_const(d->aliases))
                d->_normalizedAliases << PosLocaleCatalog::normalizeLocaleCode(alias);

            storage << d;
            options << d;
            byCode.insert(d->_normalizedCode, d);
            // A hidden bare code leaves only the visible list. It stays in options and byCode, so
            // a stored "fr" still resolves.
            if (!hiddenTwins().contains(d->code))
                visible << d;
            if (d->code == "pt-PT"_L1)
                ptPt = d;
            if (d->code == "en-GB"_L1)
                enGb = d;
        }
    }
};

const Catalog &catalog()
{
    static const Catalog instance;
    return instance;
}

} // namespace

// The code must already be normalised, as the comparison minds case and separators: "es-mx" can
// match, "es_MX" cannot.
bool PosLocaleDefinition::accepts(const QString &normalizedCode) const
{
    return _normalizedCode == normalizedCode || _normalizedKey == normalizedCode ||
           _normalizedAliases.contains(normalizedCode);
}

QString PosLocaleDefinition::languagePart() const
{
    return code.section(u'-', 0, 0);
}

const QList<const PosLocaleDefinition *> &PosLocaleCatalog::options()
{
    return catalog().options;
}

const QList<const PosLocaleDefinition *> &PosLocaleCatalog::visibleOptions()
{
    return catalog().visible;
}

const PosLocaleDefinition &PosLocaleCatalog::ptPt()
{
    return *catalog().ptPt;
}

const PosLocaleDefinition &PosLocaleCatalog::enGb()
{
    return *catalog().enGb;
}

QString PosLocaleCatalog::normalizeLocaleCode(const QString &code)
{
    // Gives the one form in which codes are compared: " pt_BR " becomes "pt-br".
    QString result = code.trimmed();
    result.replace(u'_', u'-');
    return result.toLower();
}

bool PosLocaleCatalog::isExcludedLanguageCode(const QString &code)
{
    // Only the language part counts: "se" and "se-NO" match, while "sv-SE" does not.
    const QString n = normalizeLocaleCode(code);
    return n == "se"_L1 || n.startsWith("se-"_L1);
}

// Tries the exact code first, then keys and aliases, then the Spanish of Latin America. Null means
// an empty or unknown code, and the caller chooses the fallback.
const PosLocaleDefinition *PosLocaleCatalog::tryResolve(const QString &code)
{
    const QString n = normalizeLocaleCode(code);
    if (n.isEmpty())
        return nullptr;
    // Excluded languages get British English here, before any lookup. A null would send them to
    // the Portuguese fallback of resolve().
    if (isExcludedLanguageCode(n))
        return &enGb();
    const Catalog &c = catalog();
    if (const auto *exact = c.byCode.value(n))
        return exact;
    // The first row in table order wins, so an alias shared by two rows would go to the earlier
    // one. "en_UK" arrives here as "en-uk" and finds en-GB.
    for (const PosLocaleDefinition *d : c.options) {
        if (d->accepts(n))
            return d;
    }
    // Spanish of a Latin American country (and of the United States) is Latin American Spanish,
    // as the Unicode locale data groups them, not Spain's.
    static const QStringList latinAmerica{u"ar"_s, u"bo"_s, u"br"_s, u"bz"_s, u"cl"_s, u"co"_s, u"cr"_s, u"cu"_s,
                                          u"do"_s, u"ec"_s, u"gt"_s, u"hn"_s, u"ni"_s, u"pa"_s, u"pe"_s, u"pr"_s,
                                          u"py"_s, u"sv"_s, u"us"_s, u"uy"_s, u"ve"_s};
    // The part after "es-" is already in lower case, as the list is: "es-AR" leaves "ar" and gives
    // es-419.
    if (n.startsWith("es-"_L1) && latinAmerica.contains(n.mid(3)))
        return c.byCode.value(u"es-419"_s);
    // An unknown region is not reduced to its language here: "fr-LU" gives null, although "fr" has
    // a row. Callers that want the plain language ask again with it.
    return nullptr;
}

// Always returns a definition; empty and unknown codes both give pt-PT.
const PosLocaleDefinition &PosLocaleCatalog::resolve(const QString &code)
{
    const PosLocaleDefinition *d = tryResolve(code);
    return d ? *d : ptPt();
}

namespace {

QString languageCode(const QLocale &locale)
{
    return QLocale::languageToCode(locale.language());
}

} // namespace

QString PosLocaleCatalog::explicitScriptCode(const QLocale &locale)
{
    // QLocale always fills in a script; a device locale only "has" one where it matters.
    if (locale.script() == QLocale::AnyScript || locale.language() == QLocale::C)
        return {};
    // A script counts only when it differs from the one QLocale gives the language by itself, so
    // Serbian in Latin letters gives "Latn" and in Cyrillic nothing. Chinese keeps its script in
    // both cases, because the script is what chooses between its two rows.
    if (locale.language() != QLocale::Chinese && QLocale(locale.language()).script() == locale.script())
        return {};
    return QLocale::scriptToCode(locale.script());
}

QString PosLocaleCatalog::territoryCode(const QLocale &locale)
{
    // The C locale stands for no country, so it gives an empty code like a locale without a
    // territory.
    if (locale.territory() == QLocale::AnyTerritory || locale.language() == QLocale::C)
        return {};
    return QLocale::territoryToCode(locale.territory());
}

// Goes from the most telling part to the least: script, then territory, then language alone. A
// Chinese locale of Taiwan stops at "zh-Hant"; Portuguese of Angola finds no "pt-AO" and ends at
// the "pt" row.
const PosLocaleDefinition *PosLocaleCatalog::tryResolveLocale(const QLocale &locale)
{
    const QString language = languageCode(locale);
    const QString script = PosLocaleCatalog::explicitScriptCode(locale);
    if (!script.trimmed().isEmpty()) {
        if (const auto *d = tryResolve(language + u'-' + script))
            return d;
    }
    const QString country = PosLocaleCatalog::territoryCode(locale);
    if (const auto *d = tryResolve(country.trimmed().isEmpty() ? language : language + u'-' + country))
        return d;
    return tryResolve(language);
}

// A locale whose language has no row, such as Hebrew, gives pt-PT.
const PosLocaleDefinition &PosLocaleCatalog::resolveLocale(const QLocale &locale)
{
    const PosLocaleDefinition *d = tryResolveLocale(locale);
    return d ? *d : ptPt();
}

// Written from the locale itself without asking the catalogue, so unsupported languages get a tag
// too. Traditional Chinese of Taiwan gives "zh-Hant-TW", Portuguese of Portugal just "pt-PT".
QString PosLocaleCatalog::languageTag(const QLocale &locale)
{
    QString tag = languageCode(locale);
    const QString script = PosLocaleCatalog::explicitScriptCode(locale);
    if (!script.isEmpty())
        tag += u'-' + script;
    const QString country = PosLocaleCatalog::territoryCode(locale);
    if (!country.isEmpty())
        tag += u'-' + country;
    return tag;
}

QString PosLocaleCatalog::translationCode(const QString &code)
{
    const QString resolved = resolve(code).code;
    // These four keep their full code; every other region shares the translation of its language,
    // so "en-US" and "en-GB" both give "en". An unknown code gives "pt", through the fallback of
    // resolve().
    if (resolved == "zh-Hans"_L1 || resolved == "zh-Hant"_L1 || resolved == "pt-BR"_L1 || resolved == "es-419"_L1)
        return resolved;
    return resolved.section(u'-', 0, 0);
}

QString PosLocaleCatalog::normalizeConfiguredCode(const QString &code)
{
    // Returns the code as the table spells it: "en_us" becomes "en-US".
    return resolve(code).code;
}

QString PosLocaleCatalog::normalizeSpeechCode(const QString &code)
{
    return resolve(code).speechCode;
}

// A hidden bare code is replaced by the twin shown in its place, so the result can be found among
// visibleOptions(): "en" gives "en-GB", while "en-US" stays.
QString PosLocaleCatalog::normalizeVisibleConfiguredCode(const QString &code)
{
    const QString resolved = normalizeConfiguredCode(code);
    return hiddenTwins().value(resolved, resolved);
}

QString PosLocaleCatalog::uiCodeForAccessLanguage(const QString &accessLanguage)
{
    static const QHash<QString, QString> accessCodes{
        {u"AO"_s, u"pt-AO"_s},  {u"BR"_s, u"pt-BR"_s},   {u"CV"_s, u"pt-CV"_s},  {u"DE"_s, u"de-DE"_s},
        {u"ES"_s, u"es-ES"_s},  {u"ESC"_s, u"ca-ES"_s},  {u"ESEK"_s, u"eu-ES"_s}, {u"ESG"_s, u"gl-ES"_s},
        {u"FR"_s, u"fr-FR"_s},  {u"GB"_s, u"en-GB"_s},   {u"IT"_s, u"it-IT"_s},  {u"MZ"_s, u"pt-MZ"_s},
        {u"PT"_s, u"pt-PT"_s},  {u"PTM"_s, u"mwl-PT"_s}, {u"US"_s, u"en-US"_s}};
    const QString trimmed = accessLanguage.trimmed();
    // A value that is not in the table is tried as a language code of its own, so "fr-CH" passes
    // through unchanged.
    const QString tried = accessCodes.value(trimmed.toUpper(), trimmed);
    if (const auto *d = tryResolve(tried))
        return d->code;
    // Portuguese of a country without a row ends here: "AO" becomes "pt-AO", which does not
    // resolve, and gives "pt-PT". Without this step the cut below would give the bare "pt".
    if (tried.startsWith("pt-"_L1, Qt::CaseInsensitive))
        return u"pt-PT"_s;
    // Keeps what stands before the first separator, so "fr-LU" is tried again as "fr". Without a
    // separator the whole text is tried once more, with the same result.
    qsizetype cut = tried.size();
    for (qsizetype i = 0; i < tried.size(); ++i) {
        if (tried.at(i) == u'-' || tried.at(i) == u'_') {
            cut = i;
            break;
        }
    }
    if (const auto *d = tryResolve(tried.left(cut)))
        return d->code;
    // Unlike resolve(), the last resort is English: an empty or unknown access language gives
    // en-GB.
    return u"en-GB"_s;
}

// Reduces a code to one of PT, BR, ES, FR, IT, DE and GB. The short forms are compared without
// separators or blanks, then the catalogue is asked for the rest.
QString PosLocaleCatalog::normalizeLookupLanguageCode(const QString &code)
{
    QString k;
    for (const QChar ch : code.trimmed()) {
        if (ch != u'-' && ch != u'_' && !ch.isSpace())
            k += ch;
    }
    k = k.toUpper();
    // "BR" alone is no language code of the catalogue and would otherwise end as "PT" below.
    if (k == "BR"_L1 || k == "PTBR"_L1)
        return u"BR"_s;
    // Includes short forms the catalogue does not know, such as "ESG" and "ESEK", which would
    // otherwise fall to "PT".
    static const QStringList spanish{u"ES"_s,   u"ESES"_s, u"ESG"_s,  u"ESC"_s,  u"ESEK"_s, u"ESGA"_s,
                                     u"ESCA"_s, u"ES419"_s, u"GLES"_s, u"CAES"_s, u"EUES"_s};
    if (spanish.contains(k))
        return u"ES"_s;
    // The code as given is looked up, not k, because the catalogue needs the separator: "fr-CH"
    // resolves, "FRCH" does not.
    const PosLocaleDefinition *d = tryResolve(code);
    if (!d)
        return u"PT"_s;
    if (d->code == "pt-BR"_L1)
        return u"BR"_s;
    const QString language = d->languagePart().toLower();
    if (language == "pt"_L1)
        return u"PT"_s;
    if (language == "es"_L1 || language == "gl"_L1 || language == "ca"_L1 || language == "eu"_L1)
        return u"ES"_s;
    if (language == "fr"_L1)
        return u"FR"_s;
    if (language == "it"_L1)
        return u"IT"_s;
    if (language == "de"_L1)
        return u"DE"_s;
    // A known language without a code of its own is served in English, so "nl-BE" gives "GB"; an
    // unknown one has already returned "PT".
    return u"GB"_s;
}

bool PosLocaleCatalog::toolkitSupports(const QLocale &locale)
{
    // Qt's own strings are English; other languages exist only where its translations are installed.
    if (locale.language() == QLocale::English)
        return true;
    // Each answer, yes or no, is kept for the run, so a translation installed later is not noticed
    // until the next start.
    static QHash<QString, bool> cache;
    const QString key = locale.name();
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QDir dir(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    const QString language = QLocale::languageToCode(locale.language());
    // Either file is enough: for Brazilian Portuguese, qtbase_pt.qm or qtbase_pt_BR.qm.
    bool found = QFileInfo::exists(dir.filePath(u"qtbase_"_s + language + u".qm"_s)) ||
                 QFileInfo::exists(dir.filePath(u"qtbase_"_s + locale.name() + u".qm"_s));
    cache.insert(key, found);
    return found;
}

QList<QLocale> PosLocaleCatalog::supportedLocales()
{
    QList<QLocale> result;
    for (const PosLocaleDefinition *d : options()) {
        // Several rows can share one locale, as "it" and "it-IT" do, and it is listed once, at the
        // place of the first.
        if (toolkitSupports(d->locale) && !result.contains(d->locale))
            result << d->locale;
    }
    return result;
}

// The result passes toolkitSupports() at whichever step it is chosen, since English needs no file.
QLocale PosLocaleCatalog::toolkitLocale(const QString &code)
{
    const PosLocaleDefinition &d = resolve(code);
    if (toolkitSupports(d.locale))
        return d.locale;
    // QLocale may give the bare language another territory, whose translation file can be there
    // when the one for this region is not.
    const QLocale languageOnly(d.locale.language());
    if (toolkitSupports(languageOnly))
        return languageOnly;
    return QLocale(QLocale::English);
}
