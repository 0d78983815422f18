/*
 * Chooses the words of the tablet-only screen for a locale. A translation of the Portuguese source
 * text comes first, then the built-in table by language, then English. Both public methods go
 * through policyText and differ only in the source text and the table field they pass.
 */
#include "velmora_device_policy.h"

#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/vl_translations.h"

using namespace Qt::StringLiterals;

namespace {

// These texts are also the keys for the translation lookup, so rewording one here loses its
// translations until they are keyed by the new wording.
const QString sourceTitle = vlTrNoop(u"Exclusivo para tablet"_s);
const QString sourceMessage = vlTrNoop(u"O Velmora destina-se exclusivamente a tablets Android e iPad."_s);

struct PolicyTexts
{
    const char16_t *language;
    const char16_t *title;
    const char16_t *message;
};

constexpr PolicyTexts table[] = {
    {u"pt", u"Exclusivo para tablet", u"O Velmora destina-se exclusivamente a tablets Android e iPad."},
    {u"es", u"Exclusivo para tablet", u"Velmora está destinado exclusivamente a tablets Android y iPad."},
    {u"ca", u"Exclusiu per a tauleta", u"Velmora està destinat exclusivament a tauletes Android i iPad."},
    {u"eu", u"Tablet-erako soilik", u"Velmora Android tabletetarako eta iPaderako soilik da."},
    {u"fr", u"Réservé aux tablettes", u"Velmora est exclusivement destiné aux tablettes Android et aux iPad."},
    {u"it", u"Solo per tablet", u"Velmora è destinato esclusivamente ai tablet Android e agli iPad."},
    {u"de", u"Nur für Tablets", u"Velmora ist ausschließlich für Android-Tablets und iPads bestimmt."},
    {u"nl", u"Alleen voor tablets", u"Velmora is uitsluitend bedoeld voor Android-tablets en iPads."},
    {u"ga", u"Do tháibléid amháin", u"Tá Velmora ceaptha do tháibléid Android agus iPad amháin."},
};

// Kept outside the table, so its empty language code is never compared; it answers for languages
// without a row.
const PolicyTexts other{u"", u"Tablet only", u"Velmora is available exclusively for Android tablets and iPad."};

const PolicyTexts &row(const QLocale &locale)
{
    // Only the language counts, not the region: fr_CA gives "fr" and finds the French row, while
    // sv_SE gives "sv" and falls through to English.
    const QString language = QLocale::languageToCode(locale.language());
    for (const auto &entry : table) {
        if (language == QStringView(entry.language))
            return entry;
    }
    return other;
}

QString policyText(const QLocale &locale, const QString &source, const char16_t *PolicyTexts::*field)
{
    const QString tag = PosLocaleCatalog::languageTag(locale);
    // Asked first so that a missing translation leads to the table's text in the reader's
    // language.
    if (VlTranslations::hasTranslation(source, tag))
        return vlTr(source, VlTrOptions{VlTranslations::code(tag), {}});
    return QString::fromUtf16(row(locale).*field);
}

} // namespace

QString VelmoraDevicePolicy::title(const QLocale &locale)
{
    return policyText(locale, sourceTitle, &PolicyTexts::title);
}

QString VelmoraDevicePolicy::message(const QLocale &locale)
{
    return policyText(locale, sourceMessage, &PolicyTexts::message);
}
