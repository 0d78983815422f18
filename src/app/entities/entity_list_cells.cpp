/*
 * Turns one entity row into what the list cells show: name, colour mark, address lines, country
 * with flag, tax number and status icons. The row readers fetch their fields through value, which
 * takes several keys where a field may go by more than one name. EntityStatusIcons::icons combines
 * the document flags and the day band into picture paths, each with a text from label. label takes
 * the catalogue's translation when there is one and otherwise a built-in text. Nothing is cached,
 * so a change of language shows the next time the texts are asked for.
 */
#include "entities/entity_list_cells.h"

#include "entities/entity_flag_codes.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The keys stand in order of preference, so their order at each call matters.
QString value(const VlRow &row, const QStringList &keys)
{
    return vlFirstText(row, keys);
}

// Label texts by number: Portuguese (the source) and the fallbacks by language.
struct LabelTexts
{
    // The initialisers in kLabels are positional, so each entry must give its texts in exactly
    // this order.
    const char16_t *pt, *en, *es, *fr, *de, *it, *nl;
};

// The index is the label number that icons passes to label; reordering entries would pair pictures
// with the wrong text. The Portuguese text doubles as the lookup key in the catalogue, so editing
// it also loses its translation there.
const LabelTexts kLabels[8] = {
    {u"Documentos em aberto", u"Open documents", u"Documentos abiertos", u"Documents ouverts",
     u"Offene Dokumente", u"Documenti aperti", u"Open documenten"},
    {u"Sem documentos em aberto", u"No open documents", u"Sin documentos abiertos", u"Aucun document ouvert",
     u"Keine offenen Dokumente", u"Nessun documento aperto", u"Geen open documenten"},
    {u"Documentos em dívida", u"Outstanding documents", u"Documentos pendientes de pago", u"Documents impayés",
     u"Unbezahlte Dokumente", u"Documenti non pagati", u"Onbetaalde documenten"},
    {u"Sem documentos em dívida", u"No outstanding documents", u"Sin documentos pendientes de pago",
     u"Aucun document impayé", u"Keine unbezahlten Dokumente", u"Nessun documento non pagato",
     u"Geen onbetaalde documenten"},
    {u"Documentos vencidos", u"Overdue documents", u"Documentos vencidos", u"Documents échus",
     u"Überfällige Dokumente", u"Documenti scaduti", u"Vervallen documenten"},
    {u"Faixa de tempo sem faturação", u"Time since last invoicing band", u"Intervalo sin facturación",
     u"Tranche de temps sans facturation", u"Zeitraum seit letzter Rechnungsstellung",
     u"Fascia di tempo senza fatturazione", u"Periode sinds laatste facturering"},
    {u"menos de 30 dias", u"under 30 days", u"menos de 30 días", u"moins de 30 jours", u"unter 30 Tagen",
     u"meno di 30 giorni", u"minder dan 30 dagen"},
    {u"dias", u"days", u"días", u"jours", u"Tage", u"giorni", u"dagen"},
};

QString fallbackText(const LabelTexts &t, const QString &language)
{
    // English is the answer for a language without a column of its own.
    const char16_t *text = t.en;
    if (language == u"pt"_s)
        text = t.pt;
    else if (language == u"es"_s)
        text = t.es;
    else if (language == u"fr"_s)
        text = t.fr;
    else if (language == u"de"_s)
        text = t.de;
    else if (language == u"it"_s)
        text = t.it;
    else if (language == u"nl"_s)
        text = t.nl;
    return QString::fromUtf16(text);
}

} // namespace

QString EntityIdentity::name(const VlRow &row)
{
    return value(row, {u"Descricao"_s, u"Nome"_s});
}

EntityIdentity::Colour EntityIdentity::colour(const VlRow &row)
{
    // Compared in lower case, so "Red" and "RED" match alike; an unknown or missing colour becomes
    // None.
    const QString c = value(row, {u"Cor"_s}).toLower();
    if (c == u"black"_s)
        return Colour::Black;
    if (c == u"blue"_s)
        return Colour::Blue;
    if (c == u"red"_s)
        return Colour::Red;
    if (c == u"green"_s)
        return Colour::Green;
    if (c == u"yellow"_s)
        return Colour::Yellow;
    return Colour::None;
}

QString EntityIdentity::colourAsset(Colour colour)
{
    switch (colour) {
    case Colour::Blue: return u":/assets/entity_identity/Blue.gif"_s;
    case Colour::Red: return u":/assets/entity_identity/Red.gif"_s;
    case Colour::Green: return u":/assets/entity_identity/Green.gif"_s;
    case Colour::Yellow: return u":/assets/entity_identity/Yellow.gif"_s;
    // Black and None both end here, so a caller that must tell them apart has to look at the
    // colour itself.
    default: return {};
    }
}

QString EntityIdentity::address(const VlRow &row)
{
    QStringList parts{value(row, {u"Morada1"_s, u"Morada"_s, u"Endereco"_s}), value(row, {u"Numero"_s}),
                      value(row, {u"Morada2"_s})};
    // Empty parts go before the join, so a missing number leaves no stray separator: "Rua A", ""
    // and "2 Esq" give two parts, not three.
    parts.removeAll(QString());
    // Each part is the server's: one's direction turns none of the others.
    for (QString &part : parts)
        part = vlOutsideValue(part);
    return parts.join(u", "_s);
}

QString EntityIdentity::locality(const VlRow &row)
{
    QStringList parts{value(row, {u"Codigo_Postal"_s}),
                      value(row, {u"Localidade"_s, u"Descricao_Postal"_s, u"Municipio_Descricao"_s})};
    parts.removeAll(QString());
    // As in address, each part is wrapped on its own after the empty ones are gone.
    for (QString &part : parts)
        part = vlOutsideValue(part);
    return parts.join(u' ');
}

QString EntityTaxIdentity::countryCode(const VlRow &row)
{
    return value(row, {u"Pais"_s}).toUpper();
}

QString EntityTaxIdentity::countryName(const VlRow &row)
{
    return value(row, {u"Pais_Descricao"_s, u"Pais"_s});
}

// Expects upper case, as countryCode delivers it; "pt" is not a flag code.
bool EntityTaxIdentity::isFlagCode(const QString &code)
{
    const auto letter = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    // The letter check must come before the narrowing to char below: U+0141 would otherwise lose
    // its high byte and pass as "A".
    if (code.size() != 2 || !letter(code.at(0)) || !letter(code.at(1)))
        return false;
    const char ascii[2] = {char(code.at(0).unicode()), char(code.at(1).unicode())};
    // The array has no terminating null, so the view is given its length of 2.
    return std::binary_search(kEntityFlagCodes.begin(), kEntityFlagCodes.end(), std::string_view(ascii, 2));
}

QString EntityTaxIdentity::flagAsset(const QString &code)
{
    return isFlagCode(code) ? u":/assets/entity_flags/"_s + code + u".png"_s : QString();
}

QString EntityTaxIdentity::vatNumber(const VlRow &row)
{
    return value(row, {u"Contribuinte"_s});
}

// Anything but the four known spellings, including a blank or absent field, is unset, which icons
// treats differently from a plain no.
std::optional<bool> EntityStatusIcons::flag(const VlRow &row, const QString &key)
{
    const QString v = vlRowValue(row, key).trimmed().toLower();
    if (v == u"1"_s || v == u"true"_s)
        return true;
    if (v == u"0"_s || v == u"false"_s)
        return false;
    return std::nullopt;
}

QString EntityStatusIcons::label(int number)
{
    // Guards the array access; a number outside the table gives an empty label.
    if (number < 0 || number > 7)
        return {};
    const LabelTexts &texts = kLabels[number];
    const QLocale locale = PosLocaleController::effectiveLocale();
    const QString language = QLocale::languageToCode(locale.language());
    const QString fallback = fallbackText(texts, language);
    const QString tag = locale.bcp47Name();
    // Northern Sami has a catalogue of its own texts but not of these labels.
    if (language == u"se"_s || tag == u"se"_s || tag.startsWith(u"se-"_s))
        return fallback;
    const QString source = QString::fromUtf16(texts.pt);
    // The catalogue is asked first whether it knows the text, so that a language without an entry
    // gets the built-in text instead.
    if (VlTranslations::hasTranslation(source, tag))
        return vlTr(source, {tag, {}});
    return fallback;
}

QList<EntityStatusIcons::Icon> EntityStatusIcons::icons(const VlRow &row)
{
    const auto asset = [](const QString &file) -> QString { return u":/assets/entity_status/"_s + file; };
    QList<Icon> out;
    // An unset flag shows no icon at all, while an explicit no shows the green mark.
    const auto open = flag(row, u"Documento_Aberto"_s);
    if (open)
        out.append(*open ? Icon{asset(u"pic.png"_s), label(0)} : Icon{asset(u"marc_green.png"_s), label(1)});
    const auto closed = flag(row, u"Documento_Fechado"_s);
    const auto debt = flag(row, u"Documento_Divida"_s);
    // Both flags must be set for an icon. With closed true, debt chooses between labels 4 and 2;
    // with closed false, label 3 is shown whatever debt says.
    if (closed && debt) {
        if (*closed && *debt)
            out.append({asset(u"x.gif"_s), label(4)});
        else if (*closed)
            out.append({asset(u"marc.png"_s), label(2)});
        else
            out.append({asset(u"marc_blue.png"_s), label(3)});
    }
    const QString days = vlRowValue(row, u"Dias"_s).trimmed();
    static const QStringList bands{u"0"_s, u"30"_s, u"60"_s, u"90"_s, u"120"_s};
    // Each band has a picture named after it, so only these exact texts count: "45" or "030" gives
    // no icon. "60" gives 60.png and, in English, "Time since last invoicing band: 60 days", while
    // "0" uses the text for under 30 days.
    if (bands.contains(days)) {
        const QString text = days == u"0"_s ? label(6) : days + u' ' + label(7);
        out.append({asset(days + u".png"_s), label(5) + u": "_s + text});
    }
    return out;
}
