/*
 * Describes each document language by one row of a fixed table, which the functions here read by
 * the enum's value. From a row come the QLocale, the locale key and the name; the e-mail code goes
 * one step further, through PosLocaleCatalog. The value none has a row too, but the locale, key
 * and e-mail functions answer it with nothing.
 */
#include "foundation/localisation/pos_document_language.h"

#include "foundation/localisation/pos_locale_catalog.h"

using namespace Qt::StringLiterals;

namespace {
struct Row
{
    PosDocumentLanguage value;
    const char *name;
    QLocale::Language language;
    QLocale::Territory territory;
};

// The rows stand in the order of the enum, because row() uses the value as an index. A new value
// needs its row at the same position, or the values after it read their neighbour's data.
const Row kRows[] = {
    {PosDocumentLanguage::none, "none", QLocale::AnyLanguage, QLocale::AnyTerritory},
    {PosDocumentLanguage::ptPt, "ptPt", QLocale::Portuguese, QLocale::Portugal},
    {PosDocumentLanguage::ptBr, "ptBr", QLocale::Portuguese, QLocale::Brazil},
    {PosDocumentLanguage::esEs, "esEs", QLocale::Spanish, QLocale::Spain},
    {PosDocumentLanguage::glEs, "glEs", QLocale::Galician, QLocale::Spain},
    {PosDocumentLanguage::caEs, "caEs", QLocale::Catalan, QLocale::Spain},
    {PosDocumentLanguage::euEs, "euEs", QLocale::Basque, QLocale::Spain},
    {PosDocumentLanguage::frFr, "frFr", QLocale::French, QLocale::France},
    {PosDocumentLanguage::itIt, "itIt", QLocale::Italian, QLocale::Italy},
    {PosDocumentLanguage::deDe, "deDe", QLocale::German, QLocale::Germany},
    {PosDocumentLanguage::enGb, "enGb", QLocale::English, QLocale::UnitedKingdom},
    {PosDocumentLanguage::enUs, "enUs", QLocale::English, QLocale::UnitedStates},
    {PosDocumentLanguage::itCh, "itCh", QLocale::Italian, QLocale::Switzerland},
    {PosDocumentLanguage::deCh, "deCh", QLocale::German, QLocale::Switzerland},
    {PosDocumentLanguage::frCh, "frCh", QLocale::French, QLocale::Switzerland},
    {PosDocumentLanguage::nlNl, "nlNl", QLocale::Dutch, QLocale::Netherlands},
    {PosDocumentLanguage::frBe, "frBe", QLocale::French, QLocale::Belgium},
    {PosDocumentLanguage::nlBe, "nlBe", QLocale::Dutch, QLocale::Belgium},
    {PosDocumentLanguage::gaIe, "gaIe", QLocale::Irish, QLocale::Ireland},
    {PosDocumentLanguage::deAt, "deAt", QLocale::German, QLocale::Austria},
};

// There is no range check, so value must be one of the declared enumerators.
const Row &row(PosDocumentLanguage value)
{
    return kRows[static_cast<int>(value)];
}
} // namespace

namespace PosDocumentLanguages {

const QList<PosDocumentLanguage> &values()
{
    // Built once, on the first call, in table order, so none comes first.
    static const QList<PosDocumentLanguage> all = [] {
        QList<PosDocumentLanguage> list;
        for (const Row &r : kRows)
            list << r.value;
        return list;
    }();
    return all;
}

std::optional<QLocale> locale(PosDocumentLanguage language)
{
    if (language == PosDocumentLanguage::none)
        return std::nullopt;
    return QLocale(row(language).language, row(language).territory);
}

std::optional<QString> localeKey(PosDocumentLanguage language)
{
    if (language == PosDocumentLanguage::none)
        return std::nullopt;
    const Row &r = row(language);
    // For example frBe gives "fr", then "_BE", so "fr_BE".
    QString key = QLocale::languageToCode(r.language);
    if (r.territory != QLocale::AnyTerritory)
        key += u'_' + QLocale::territoryToCode(r.territory).toUpper();
    return key;
}

std::optional<QString> emailLanguageCode(PosDocumentLanguage language)
{
    const std::optional<QLocale> l = locale(language);
    if (!l)
        return std::nullopt;
    // The catalogue narrows the locale to the few codes of the lookup: deAt resolves to speech
    // code "de-AT" and gives "DE", while nlBe ends as "GB".
    return PosLocaleCatalog::normalizeLookupLanguageCode(PosLocaleCatalog::resolveLocale(*l).speechCode);
}

QString resolveEmailLanguageCode(PosDocumentLanguage language, const QString &fallback)
{
    // Only none reaches the fallback, as the catalogue finds a code for every other language. The
    // fallback is trimmed but not checked, so it may be empty.
    return emailLanguageCode(language).value_or(fallback.trimmed());
}

QString name(PosDocumentLanguage language)
{
    return QString::fromLatin1(row(language).name);
}

QString toString(PosDocumentLanguage language)
{
    return u"PosDocumentLanguage."_s + name(language);
}

} // namespace PosDocumentLanguages
