#include "entities/entity_list_cells.h"

#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

QString value(const VlRow &row, const QStringList &keys)
{
    return vlFirstText(row, keys);
}

const QSet<QString> &flagCodes()
{
    static const QSet<QString> codes{
        u"AD"_s, u"AE"_s, u"AF"_s, u"AG"_s, u"AI"_s, u"AL"_s, u"AM"_s, u"AN"_s, u"AO"_s, u"AQ"_s, u"AR"_s,
        u"AS"_s, u"AT"_s, u"AU"_s, u"AW"_s, u"AX"_s, u"AZ"_s, u"BA"_s, u"BB"_s, u"BD"_s, u"BE"_s, u"BF"_s,
        u"BG"_s, u"BH"_s, u"BI"_s, u"BJ"_s, u"BL"_s, u"BM"_s, u"BN"_s, u"BO"_s, u"BR"_s, u"BS"_s, u"BT"_s,
        u"BV"_s, u"BW"_s, u"BY"_s, u"BZ"_s, u"CA"_s, u"CC"_s, u"CD"_s, u"CF"_s, u"CG"_s, u"CH"_s, u"CI"_s,
        u"CK"_s, u"CL"_s, u"CM"_s, u"CN"_s, u"CO"_s, u"CR"_s, u"CS"_s, u"CU"_s, u"CV"_s, u"CX"_s, u"CY"_s,
        u"CZ"_s, u"DE"_s, u"DJ"_s, u"DK"_s, u"DM"_s, u"DO"_s, u"DZ"_s, u"EC"_s, u"EE"_s, u"EG"_s, u"EH"_s,
        u"ER"_s, u"ES"_s, u"ET"_s, u"FI"_s, u"FJ"_s, u"FK"_s, u"FM"_s, u"FO"_s, u"FR"_s, u"GA"_s, u"GB"_s,
        u"GD"_s, u"GE"_s, u"GF"_s, u"GG"_s, u"GH"_s, u"GI"_s, u"GL"_s, u"GM"_s, u"GN"_s, u"GP"_s, u"GQ"_s,
        u"GR"_s, u"GS"_s, u"GT"_s, u"GU"_s, u"GW"_s, u"GY"_s, u"HK"_s, u"HM"_s, u"HN"_s, u"HR"_s, u"HT"_s,
        u"HU"_s, u"ID"_s, u"IE"_s, u"IL"_s, u"IM"_s, u"IN"_s, u"IO"_s, u"IQ"_s, u"IR"_s, u"IS"_s, u"IT"_s,
        u"JE"_s, u"JM"_s, u"JO"_s, u"JP"_s, u"KE"_s, u"KG"_s, u"KH"_s, u"KI"_s, u"KM"_s, u"KN"_s, u"KP"_s,
        u"KR"_s, u"KW"_s, u"KY"_s, u"KZ"_s, u"LA"_s, u"LB"_s, u"LC"_s, u"LI"_s, u"LK"_s, u"LR"_s, u"LS"_s,
        u"LT"_s, u"LU"_s, u"LV"_s, u"LY"_s, u"MA"_s, u"MC"_s, u"MD"_s, u"ME"_s, u"MF"_s, u"MG"_s, u"MH"_s,
        u"MK"_s, u"ML"_s, u"MM"_s, u"MN"_s, u"MO"_s, u"MP"_s, u"MQ"_s, u"MR"_s, u"MS"_s, u"MT"_s, u"MU"_s,
        u"MV"_s, u"MW"_s, u"MX"_s, u"MY"_s, u"MZ"_s, u"NA"_s, u"NC"_s, u"NE"_s, u"NF"_s, u"NG"_s, u"NI"_s,
        u"NL"_s, u"NO"_s, u"NP"_s, u"NR"_s, u"NU"_s, u"NZ"_s, u"OM"_s, u"PA"_s, u"PE"_s, u"PF"_s, u"PG"_s,
        u"PH"_s, u"PK"_s, u"PL"_s, u"PM"_s, u"PN"_s, u"PR"_s, u"PS"_s, u"PT"_s, u"PW"_s, u"PY"_s, u"QA"_s,
        u"RE"_s, u"RO"_s, u"RS"_s, u"RU"_s, u"RW"_s, u"SA"_s, u"SB"_s, u"SC"_s, u"SD"_s, u"SE"_s, u"SG"_s,
        u"SH"_s, u"SI"_s, u"SJ"_s, u"SK"_s, u"SL"_s, u"SM"_s, u"SN"_s, u"SO"_s, u"SR"_s, u"ST"_s, u"SV"_s,
        u"SY"_s, u"SZ"_s, u"TC"_s, u"TD"_s, u"TF"_s, u"TG"_s, u"TH"_s, u"TJ"_s, u"TK"_s, u"TL"_s, u"TM"_s,
        u"TN"_s, u"TO"_s, u"TR"_s, u"TT"_s, u"TV"_s, u"TW"_s, u"TZ"_s, u"UA"_s, u"UG"_s, u"UM"_s, u"US"_s,
        u"UY"_s, u"UZ"_s, u"VA"_s, u"VC"_s, u"VE"_s, u"VG"_s, u"VI"_s, u"VN"_s, u"VU"_s, u"WF"_s, u"WS"_s,
        u"YE"_s, u"YT"_s, u"ZA"_s, u"ZM"_s, u"ZW"_s,
    };
    return codes;
}

// Label texts by number: Portuguese (the source) and the fallbacks by language.
struct LabelTexts
{
    const char16_t *pt, *en, *es, *fr, *de, *it, *nl;
};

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
    default: return {};
    }
}

QString EntityIdentity::address(const VlRow &row)
{
    QStringList parts{value(row, {u"Morada1"_s, u"Morada"_s, u"Endereco"_s}), value(row, {u"Numero"_s}),
                      value(row, {u"Morada2"_s})};
    parts.removeAll(QString());
    return parts.join(u", "_s);
}

QString EntityIdentity::locality(const VlRow &row)
{
    QStringList parts{value(row, {u"Codigo_Postal"_s}),
                      value(row, {u"Localidade"_s, u"Descricao_Postal"_s, u"Municipio_Descricao"_s})};
    parts.removeAll(QString());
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

bool EntityTaxIdentity::isFlagCode(const QString &code)
{
    return flagCodes().contains(code);
}

QString EntityTaxIdentity::flagAsset(const QString &code)
{
    return isFlagCode(code) ? u":/assets/entity_flags/"_s + code + u".png"_s : QString();
}

QString EntityTaxIdentity::vatNumber(const VlRow &row)
{
    return value(row, {u"Contribuinte"_s});
}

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
    if (VlTranslations::hasTranslation(source, tag))
        return vlTr(source, {tag, {}});
    return fallback;
}

QList<EntityStatusIcons::Icon> EntityStatusIcons::icons(const VlRow &row)
{
    const auto asset = [](const QString &file) -> QString { return u":/assets/entity_status/"_s + file; };
    QList<Icon> out;
    const auto open = flag(row, u"Documento_Aberto"_s);
    if (open)
        out.append(*open ? Icon{asset(u"pic.png"_s), label(0)} : Icon{asset(u"marc_green.png"_s), label(1)});
    const auto closed = flag(row, u"Documento_Fechado"_s);
    const auto debt = flag(row, u"Documento_Divida"_s);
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
    if (bands.contains(days)) {
        const QString text = days == u"0"_s ? label(6) : days + u' ' + label(7);
        out.append({asset(days + u".png"_s), label(5) + u": "_s + text});
    }
    return out;
}
