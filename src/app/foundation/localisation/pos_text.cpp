/*
 * Turns a text key into the words of the language in effect. An instance reduces its configured
 * code, or failing that its locale, to a translation code, then asks one source after another
 * (shared catalogue, translation asset, built-in tables, Portuguese) until one answers. An unknown
 * key comes back as its own text, so a lookup by key yields something to show. The order of the
 * sources differs between the login texts and the ui and config sections, and that order decides
 * which wording wins. The built-in tables are built on first use and only read afterwards.
 */
#include "foundation/localisation/pos_text.h"

#include "foundation/formats/vl_field_labels.h"

#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text_tables.h"
#include "foundation/localisation/pos_translation_assets.h"
#include "foundation/localisation/vl_translations.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

using Table = QHash<QString, QString>;
using Section = QHash<QString, Table>; // table code -> key -> text

// The base comes by value, so the caller's table stays as it was. Inserting replaces an entry
// already there: a language's own row beats the inherited one, and of two rows with the same key
// the last stays.
Table toTable(std::span<const PosTextEntry> rows, Table base = {})
{
    for (const PosTextEntry &row : rows)
        base.insert(QString::fromUtf16(row.key), QString::fromUtf16(row.text));
    return base;
}

// Outer keys are written with "_" ("pt_BR"), while translation codes carry "-", so a code has to
// pass through legacyStrings before it matches.
struct Tables
{
    Section login;
    Section ui;
    Section config;
    // Searched by bare language, then by the form legacyRequestedCode gives ("es-ca" for "ca-ES").
    Section localeLabels;
    // The texts each table writes itself, without its base table's: a key's own meaning there.
    Section ownUi;
    Section ownConfig;

    Tables()
    {
        namespace T = PosTextTables;
        // Each login table starts from the Portuguese one, so a row a language lacks reads in
        // Portuguese. The "pt_PT" entry is the one _value and portugueseLogin search.
        const Table loginPt = toTable(T::pt().login);
        login.insert(u"pt"_s, loginPt);
        login.insert(u"pt_PT"_s, loginPt);
        login.insert(u"pt_BR"_s, toTable(T::ptBr().login, loginPt));
        login.insert(u"es"_s, toTable(T::es().login, loginPt));
        // Copies the finished Spanish table, so it must follow the "es" insert; before it, value()
        // would give an empty table.
        login.insert(u"es_419"_s, login.value(u"es"_s));
        login.insert(u"ca"_s, toTable(T::ca().login, loginPt));
        login.insert(u"gl"_s, toTable(T::gl().login, loginPt));
        login.insert(u"eu"_s, toTable(T::eu().login, loginPt));
        login.insert(u"fr"_s, toTable(T::fr().login, loginPt));
        login.insert(u"it"_s, toTable(T::it().login, loginPt));
        login.insert(u"en"_s, toTable(T::en().login, loginPt));
        login.insert(u"de"_s, toTable(T::de().login, loginPt));
        login.insert(u"ga"_s, toTable(T::ga().login, loginPt));
        login.insert(u"nl"_s, toTable(T::nl().login, loginPt));

        const Table uiPt = toTable(T::pt().ui);
        // Inheritance goes through the nearest language: a key missing in Catalan is taken from
        // Spanish, and from Portuguese if Spanish lacks it too. The base tables must therefore be
        // built before those that use them.
        const Table uiEs = toTable(T::es().ui, uiPt);
        const Table uiFr = toTable(T::fr().ui, uiPt);
        const Table uiEn = toTable(T::en().ui, uiPt);
        ui.insert(u"pt"_s, uiPt);
        ui.insert(u"pt_BR"_s, toTable(T::ptBr().ui, uiPt));
        ui.insert(u"es"_s, uiEs);
        ui.insert(u"es_419"_s, uiEs);
        ui.insert(u"ca"_s, toTable(T::ca().ui, uiEs));
        ui.insert(u"gl"_s, toTable(T::gl().ui, uiEs));
        ui.insert(u"eu"_s, toTable(T::eu().ui, uiEs));
        ui.insert(u"fr"_s, uiFr);
        ui.insert(u"it"_s, toTable(T::it().ui, uiFr));
        ui.insert(u"en"_s, uiEn);
        ui.insert(u"de"_s, toTable(T::de().ui, uiEn));
        ui.insert(u"ga"_s, toTable(T::ga().ui, uiEn));
        ui.insert(u"nl"_s, toTable(T::nl().ui, uiEn));

        // Only Brazil inherits here. In the other languages a missing key stays missing, which
        // lets _section go on to English and then Portuguese.
        const Table configPt = toTable(T::pt().config);
        const Table configEs = toTable(T::es().config);
        config.insert(u"pt"_s, configPt);
        config.insert(u"pt_BR"_s, toTable(T::ptBr().config, configPt));
        config.insert(u"es"_s, configEs);
        config.insert(u"es_419"_s, configEs);
        config.insert(u"ca"_s, toTable(T::ca().config));
        config.insert(u"gl"_s, toTable(T::gl().config));
        config.insert(u"eu"_s, toTable(T::eu().config));
        config.insert(u"fr"_s, toTable(T::fr().config));
        config.insert(u"it"_s, toTable(T::it().config));
        config.insert(u"en"_s, toTable(T::en().config));
        config.insert(u"de"_s, toTable(T::de().config));
        config.insert(u"ga"_s, toTable(T::ga().config));
        config.insert(u"nl"_s, toTable(T::nl().config));

        const std::pair<const char16_t *, const PosTextLanguage &(*)()> languages[] = {
            {u"pt_BR", T::ptBr}, {u"es", T::es}, {u"ca", T::ca}, {u"gl", T::gl}, {u"eu", T::eu}, {u"fr", T::fr},
            {u"it", T::it},      {u"en", T::en}, {u"de", T::de}, {u"ga", T::ga}, {u"nl", T::nl}};
        for (const auto &[code, language] : languages) {
            // No base is passed, so a key is found here only if the language writes it itself;
            // _section relies on this to tell own wording from inherited wording.
            ownUi.insert(QString::fromUtf16(code), toTable(language().ui));
            ownConfig.insert(QString::fromUtf16(code), toTable(language().config));
        }
        // Portugal's table holds the source texts, which the catalogue's own Portuguese may word
        // better; Latin America writes nothing of its own here (its texts are the asset's and the
        // catalogue's).
        for (const QString &code : {u"pt"_s, u"pt_PT"_s, u"es_419"_s}) {
            // The empty entry matters for "es_419": without it legacyStrings would fall back to
            // "es" and pass Spain's rows off as Latin America's own.
            ownUi.insert(code, {});
            ownConfig.insert(code, {});
        }

        // No base here either: a missing label must stay missing so that localeLabel can show the
        // native name instead of a label in another language.
        localeLabels.insert(u"pt"_s, toTable(T::pt().localeLabels));
        localeLabels.insert(u"es"_s, toTable(T::es().localeLabels));
        localeLabels.insert(u"ca"_s, toTable(T::ca().localeLabels));
        localeLabels.insert(u"gl"_s, toTable(T::gl().localeLabels));
        localeLabels.insert(u"eu"_s, toTable(T::eu().localeLabels));
        localeLabels.insert(u"fr"_s, toTable(T::fr().localeLabels));
        localeLabels.insert(u"it"_s, toTable(T::it().localeLabels));
        localeLabels.insert(u"en"_s, toTable(T::en().localeLabels));
        localeLabels.insert(u"de"_s, toTable(T::de().localeLabels));
        localeLabels.insert(u"ga"_s, toTable(T::ga().localeLabels));
        localeLabels.insert(u"nl"_s, toTable(T::nl().localeLabels));
    }
};

const Tables &tables()
{
    // Built once, on the first call, and constant from then on, so the pointers legacyStrings
    // hands out into it stay valid.
    static const Tables instance;
    return instance;
}

// Matches the table code exactly, with no step down to the language part. An empty text that is
// stored counts as found; only a missing table or key gives nullopt.
std::optional<QString> find(const Section &section, const QString &tableCode, const QString &key)
{
    const auto table = section.constFind(tableCode);
    if (table == section.constEnd())
        return std::nullopt;
    const auto text = table->constFind(key);
    if (text == table->constEnd())
        return std::nullopt;
    return *text;
}

// The built-in table of a translation code: "pt-BR" -> "pt_BR", else its language part.
const Table *legacyStrings(const Section &section, const QString &code)
{
    QString underscored = code;
    underscored.replace(u'-', u'_');
    if (const auto it = section.constFind(underscored); it != section.constEnd())
        return &*it;
    // Tried second, so that "pt-BR" gets its own table before "pt". "zh-Hans" matches neither
    // "zh_Hans" nor "zh" and ends in nullptr.
    if (const auto it = section.constFind(code.section(u'-', 0, 0)); it != section.constEnd())
        return &*it;
    return nullptr;
}

// The special spellings match case-sensitively: "ca-ES" gives "es-ca". Any other code is just
// lower-cased, "fr-FR" to "fr-fr".
QString legacyRequestedCode(const QString &code)
{
    static const QHash<QString, QString> legacy{{u"gl-ES"_s, u"es-ga"_s}, {u"ca-ES"_s, u"es-ca"_s},
                                                {u"en-GB"_s, u"en-uk"_s}, {u"nl-NL"_s, u"nl-nk"_s},
                                                {u"ga-IE"_s, u"ei-ie"_s}, {u"de-AT"_s, u"de-au"_s}};
    return legacy.value(code, code.toLower());
}

// Replaces every occurrence of each "{name}"; a placeholder without a value stays visible. Values
// go in one after another, so a value that itself contains a later placeholder has it replaced
// too.
QString fill(QString text, const VlValues &values)
{
    for (const auto &[name, value] : values)
        text.replace(u'{' + name + u'}', vlValueText(value));
    return text;
}

} // namespace

PosText::PosText(const QLocale &locale, const std::optional<QString> &configuredCode)
    : _locale(locale), _configuredCode(configuredCode)
{}

PosText PosText::of()
{
    return PosText(PosLocaleController::effectiveLocale(), PosLocaleController::configuredCode());
}

PosText PosText::fromCode(const QString &code)
{
    // tryResolve and not resolve: the latter would turn an unknown code into pt-PT before
    // VlTranslations is asked.
    const PosLocaleDefinition *d = PosLocaleCatalog::tryResolve(code);
    if (!d)
        d = &VlTranslations::definition(code);
    return PosText(d->locale, d->code);
}

QString PosText::translationCode() const
{
    // A configured code wins over the locale; a blank one counts as none.
    if (_configuredCode && !_configuredCode->trimmed().isEmpty())
        return VlTranslations::code(*_configuredCode);
    const QString language = QLocale::languageToCode(_locale.language());
    const QString script = PosLocaleCatalog::explicitScriptCode(_locale);
    // Script goes before country because it picks the catalogue for Chinese: zh-Hant-TW becomes
    // "zh-Hant", whereas "zh-TW" would be cut to "zh".
    if (!script.isEmpty())
        return PosLocaleCatalog::translationCode(language + u'-' + script);
    // The country is kept for the sake of "pt-BR"; a code such as "fr-FR" is cut back to "fr".
    const QString country = PosLocaleCatalog::territoryCode(_locale);
    if (!country.isEmpty())
        return PosLocaleCatalog::translationCode(language + u'-' + country);
    return PosLocaleCatalog::translationCode(language);
}

// A point-of-sale key that labels a meaning the workspace and the paper label too reads the label
// place's word of it, so the till, the paper and the office read one word for one meaning. Any
// other key is looked up by its own meaning (the asset, then the texts the language's table
// writes itself), and only then through the shared catalogue's translation of its Portuguese
// word: that word may name another thing elsewhere ("Estado" is a document's status there and an
// address's region here).
QString PosText::_section(const QString &sectionName, const QString &key, const VlValues &values) const
{
    const bool isUi = sectionName == "ui"_L1;
    const Section &section = isUi ? tables().ui : tables().config;
    const QString code = translationCode();
    // Only ui keys can carry a shared meaning. Here translate receives the values itself, so fill
    // is not needed.
    if (const std::optional<QString> meaning = isUi ? vlTillKeySource(key) : std::nullopt;
        meaning && VlTranslations::hasTranslation(*meaning, code))
        return VlTranslations::translate(*meaning, {.languageCode = code, .values = values});
    std::optional<QString> text = PosTranslationAssets::text(code, sectionName, key);
    if (!text) {
        if (const Table *own = legacyStrings(isUi ? tables().ownUi : tables().ownConfig, code)) {
            if (const auto it = own->constFind(key); it != own->constEnd())
                text = *it;
        }
    }
    // Serves twice: as the source text the catalogue translates, and as the last fallback below.
    const std::optional<QString> portuguese = find(section, u"pt"_s, key);
    if (!text && portuguese && VlTranslations::hasTranslation(*portuguese, code))
        return VlTranslations::translate(*portuguese, {.languageCode = code, .values = values});
    if (!text) {
        // Now the inherited rows count as well: a Catalan screen may show the Spanish text here.
        if (const Table *own = legacyStrings(section, code)) {
            if (const auto it = own->constFind(key); it != own->constEnd())
                text = *it;
        }
    }
    // Reached for languages without a built-in table, and for config keys the language's table
    // lacks.
    if (!text)
        text = find(section, u"en"_s, key);
    if (!text)
        text = portuguese;
    return fill(text.value_or(key), values);
}

QString PosText::ui(const QString &key, const VlValues &values) const
{
    return _section(u"ui"_s, key, values);
}

// The name also selects the asset's section; _section reads the config tables for any name but
// "ui".
QString PosText::config(const QString &key, const VlValues &values) const
{
    return _section(u"config"_s, key, values);
}

// Unlike _section, the catalogue's translation of the Portuguese text comes before the asset and
// the language's own row, and there is no English step: a language without a table ends in
// Portuguese. No values are filled in.
QString PosText::_value(const QString &key) const
{
    const Section &login = tables().login;
    const QString code = translationCode();
    const std::optional<QString> portuguese = find(login, u"pt_PT"_s, key);
    if (portuguese && VlTranslations::hasTranslation(*portuguese, code))
        return vlTr(*portuguese, {.languageCode = code, .values = {}});
    if (auto asset = PosTranslationAssets::text(code, u"login"_s, key))
        return *asset;
    if (const Table *own = legacyStrings(login, code)) {
        if (const auto it = own->constFind(key); it != own->constEnd())
            return *it;
    }
    return portuguese.value_or(key);
}

// The key must match the login tables letter for letter, here and in the accessors below; a
// misspelt one would appear on screen as the text.
QString PosText::serverError() const
{
    return _value(u"serverError"_s);
}

QString PosText::connectionError() const
{
    return _value(u"connectionError"_s);
}

QString PosText::badLogin() const
{
    return _value(u"badLogin"_s);
}

QString PosText::posAccessDenied() const
{
    return _value(u"posAccessDenied"_s);
}

QString PosText::privacyTitle() const
{
    return _value(u"privacyTitle"_s);
}

QString PosText::localeLabel(const PosLocaleDefinition &definition) const
{
    std::optional<QString> label = PosTranslationAssets::languageName(translationCode(), definition.code);
    if (!label) {
        // The built-in labels go by the locale's language, not the configured code, so a Brazilian
        // interface reads the "pt" labels.
        const QString language = QLocale::languageToCode(_locale.language()).toLower();
        label = find(tables().localeLabels, language, legacyRequestedCode(definition.code));
    }
    // A blank label counts as missing, so a language choice does not show an empty row for it.
    if (!label || label->trimmed().isEmpty())
        return definition.nativeName;
    return *label;
}

QString PosText::amountLabel(const QString &key) const
{
    // The document's amounts in the words its list and totals read (French: HT, TVA, TTC).
    const QString code = translationCode();
    if (const std::optional<QString> source = vlTillAmountSource(key);
        source && VlTranslations::hasTranslation(*source, code))
        return VlTranslations::translate(*source, {.languageCode = code, .values = {}});
    // Keys without an amount source, or whose source has no translation in this language, take the
    // full ui chain.
    return ui(key);
}

// The source text whatever the interface language, without any fallback: nullopt tells the caller
// that the key has no Portuguese row.
std::optional<QString> PosText::portugueseUi(const QString &key)
{
    return find(tables().ui, u"pt"_s, key);
}

std::optional<QString> PosText::portugueseConfig(const QString &key)
{
    return find(tables().config, u"pt"_s, key);
}

std::optional<QString> PosText::portugueseLogin(const QString &key)
{
    return find(tables().login, u"pt_PT"_s, key);
}
