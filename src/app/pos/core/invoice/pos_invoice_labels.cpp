/*
 * Words a printed POS document in Portuguese and, when a locale key is set, in a second language.
 * A label request goes from its key to a row of a fixed table, then to the catalogue for the
 * second word, and the two texts are joined unless the second adds nothing. Payment methods and
 * statuses take the same path through the catalogue, while the simplified invoice's second title
 * comes from a table of its own, picked by a code derived from the locale key. The tables are
 * static and shared, so that key is the only state an object holds.
 */
#include "pos/core/invoice/pos_invoice_labels.h"

#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/vl_translations.h"

#include <QHash>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// Every label of the paper: its Portuguese text, always printed, and the source of its meaning in
// the label place's words, whose translation in the second language follows it: the paper reads
// one word for one meaning with the workspace and the point of sale.
struct PaperLabel
{
    QString portuguese;
    // Used only to look up the catalogue. When no translation is found, invoice falls back to the
    // Portuguese field and not to this text.
    QString source;
    bool capitals = false; // a section's label, printed in capitals in both languages
};

// Returned by reference to one static hash because invoice compares an iterator from one call with
// the end from another, which is valid only within the same container.
const QHash<QString, PaperLabel> &paperLabels()
{
    // A source may carry a note in brackets to tell meanings apart, as "Taxa (imposto)" does,
    // while the paper prints plain "Taxa".
    static const QHash<QString, PaperLabel> labels{
        {u"invoiceDate"_s, {u"Data"_s, vlTrNoop(u"Data"_s)}},
        {u"invoiceCustomer"_s, {u"CLIENTE"_s, vlFieldSource(VlField::DocumentCustomer), true}},
        {u"invoiceItemsServices"_s, {u"ARTIGOS / SERVIÇOS"_s, vlTrNoop(u"Artigos / Serviços"_s), true}},
        {u"invoiceTaxSummary"_s, {u"RESUMO DE IMPOSTOS"_s, vlTrNoop(u"Resumo de impostos"_s), true}},
        {u"invoiceQty"_s, {u"Qtd."_s, vlTrNoop(u"Qtd."_s)}},
        {u"invoicePrice"_s, {u"Preço"_s, vlTrNoop(u"Preço"_s)}},
        {u"invoiceVat"_s, {u"IVA"_s, vlTrNoop(u"IVA"_s)}},
        {u"invoiceAmount"_s, {u"Valor"_s, vlTrNoop(u"Valor"_s)}},
        {u"invoiceRate"_s, {u"Taxa"_s, vlTrNoop(u"Taxa (imposto)"_s)}},
        {u"invoiceTaxable"_s, {u"Incidência"_s, vlTrNoop(u"Incidência"_s)}},
        {u"invoiceLaw"_s, {u"Lei"_s, vlTrNoop(u"Lei"_s)}},
        {u"invoiceSubtotal"_s, {u"Subtotal"_s, vlTrNoop(u"Subtotal"_s)}},
        {u"invoiceTaxes"_s, {u"Impostos"_s, vlTrNoop(u"Impostos (documento)"_s)}},
        {u"invoicePayment"_s, {u"PAGAMENTO"_s, vlTrNoop(u"Pagamento"_s), true}},
        {u"invoicePaymentMethod"_s, {u"Forma"_s, vlTrNoop(u"Forma de pagamento"_s)}},
        {u"invoicePaidAmount"_s, {u"Valor pago"_s, vlTrNoop(u"Valor pago"_s)}},
        {u"invoiceChange"_s, {u"Troco"_s, vlTrNoop(u"Troco"_s)}},
        {u"invoicePaymentStatus"_s, {u"Estado"_s, vlTrNoop(u"Estado (pagamento)"_s)}},
        {u"invoiceTotalEur"_s, {u"TOTAL EUR"_s, vlTrNoop(u"TOTAL EUR"_s)}},
        {u"invoiceGrossTotal"_s, {u"Total bruto"_s, vlTrNoop(u"Total bruto"_s)}},
        {u"invoiceDiscounts"_s, {u"Descontos"_s, vlTrNoop(u"Descontos"_s)}},
        {u"invoiceServiceFee"_s, {u"Taxa de serviço"_s, vlTrNoop(u"Taxa de serviço"_s)}},
        {u"invoiceCarriedForward"_s, {u"A transportar"_s, vlTrNoop(u"A transportar (página seguinte)"_s)}},
        {u"invoiceBroughtForward"_s, {u"Transporte"_s, vlTrNoop(u"Transporte (página anterior)"_s)}},
    };
    return labels;
}

// The payment methods the invoice model names, as the paper prints them.
const QHash<QString, QString> &methodSources()
{
    // The keys are matched exactly, accents and case included, so they must stay as the invoice
    // model spells them: "Cartao debito" is found, "Cartão de débito" is not.
    static const QHash<QString, QString> sources{
        {u"Dinheiro"_s, vlTrNoop(u"Dinheiro"_s)},
        {u"Cartao debito"_s, vlTrNoop(u"Cartão de débito"_s)},
        {u"Cartao credito"_s, vlTrNoop(u"Cartão de crédito"_s)},
        {u"Transferencia"_s, vlTrNoop(u"Transferência"_s)},
    };
    return sources;
}

} // namespace

// A blank key becomes no key at all, so the other methods need only test whether the optional is
// set. A key that is not blank is kept as given, without trimming.
PosInvoiceLabels::PosInvoiceLabels(std::optional<QString> localeKey) : _localeKey(std::move(localeKey))
{
    if (_localeKey && _localeKey->trimmed().isEmpty())
        _localeKey.reset();
}

PosInvoiceLabels::PosInvoiceLabels(PosDocumentLanguage language)
    : PosInvoiceLabels(PosDocumentLanguages::localeKey(language))
{}

PosInvoiceLabels PosInvoiceLabels::forLocaleKey(std::optional<QString> localeKey)
{
    return PosInvoiceLabels(std::move(localeKey));
}

// The translation is trimmed before the comparison, so "Troco" with " troco " gives "Troco", while
// "Valor" with " Amount " gives "Valor / Amount".
QString PosInvoiceLabels::dual(const QString &pt, const std::optional<QString> &translation)
{
    if (!translation)
        return pt;
    const QString second = translation->trimmed();
    if (second.isEmpty() || second.compare(pt, Qt::CaseInsensitive) == 0)
        return pt;
    return pt + " / "_L1 + second;
}

// The part before the first underscore in lower case, so "fr_BE" gives "fr"; empty without a
// second language.
QString PosInvoiceLabels::languageCode() const
{
    if (!_localeKey)
        return {};
    return _localeKey->section(u'_', 0, 0).toLower();
}

// The word is compared with the catalogue's Portuguese rather than with the printed label, since
// the two can differ: the label may be shortened or in capitals. An absent result tells callers to
// print Portuguese alone.
std::optional<QString> PosInvoiceLabels::translation(const QString &source) const
{
    if (!_localeKey)
        return std::nullopt;
    const QString code = catalogueCode();
    // A language whose catalogue lacks the word, or words it as Portugal does, adds nothing.
    if (!VlTranslations::hasTranslation(source, code))
        return std::nullopt;
    const QString word = vlTr(source, VlTrOptions{code, {}});
    if (word.compare(vlTr(source, VlTrOptions{u"pt"_s, {}}), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return word;
}

// Locale keys use an underscore and catalogue codes a hyphen, so "pt_BR" is looked up as "pt-BR".
// Falling back to "pt" makes translation find Portugal's own word and return nothing.
QString PosInvoiceLabels::catalogueCode() const
{
    if (!_localeKey)
        return {};
    QString code = *_localeKey;
    code.replace(u'_', u'-');
    // A language the program does not speak prints Portuguese alone.
    if (!PosLocaleCatalog::tryResolve(code))
        return u"pt"_s;
    return VlTranslations::code(code);
}

// Absent means no second language or an unknown key. A known key with no translation returns the
// Portuguese text instead, which dual then drops as a repeat, so a label never prints twice.
std::optional<QString> PosInvoiceLabels::invoice(const QString &key) const
{
    if (!_localeKey)
        return std::nullopt;
    const auto it = paperLabels().constFind(key);
    if (it == paperLabels().cend())
        return std::nullopt;
    const std::optional<QString> translated = translation(it->source);
    if (!translated)
        return it->portuguese;
    const QString &word = *translated;
    // Upper-casing goes through the second language's locale because the rules for capitals differ
    // between languages.
    return it->capitals ? QLocale(*_localeKey).toUpper(word) : word;
}

// An unknown key gives an empty string, because the table then returns a default row and invoice
// returns nothing.
QString PosInvoiceLabels::label(const QString &key) const
{
    return dual(paperLabels().value(key).portuguese, invoice(key));
}

// The order is that of a hash and so is unspecified; a caller that needs a stable order must sort
// the keys.
QStringList PosInvoiceLabels::keys()
{
    return paperLabels().keys();
}

QStringList PosInvoiceLabels::taxColumnsPortuguese()
{
    return {u"Incid."_s, u"Taxa%"_s, u"IVA"_s};
}

// Only three keys have a shorter or different receipt word; the rest fall through to the paper
// table, and an unknown key gives an empty string.
QString PosInvoiceLabels::receiptPortuguese(const QString &key)
{
    static const QHash<QString, QString> receipt{
        {u"invoiceSubtotal"_s, u"Sub Total"_s}, {u"invoiceTaxes"_s, u"IVA"_s}, {u"invoiceTaxSummary"_s, u"IVA"_s}};
    return receipt.value(key, paperLabels().value(key).portuguese);
}

// "TOTAL" and the receipt's "Sub Total" are added by hand because the paper table holds only
// "TOTAL EUR" and "Subtotal". The list can repeat a word, as "IVA" is both a column heading and a
// label, and its order is not fixed.
QStringList PosInvoiceLabels::portugueseLabels()
{
    QStringList labels{u"TOTAL"_s, receiptPortuguese(u"invoiceSubtotal"_s)};
    labels << taxColumnsPortuguese();
    for (const PaperLabel &label : paperLabels())
        labels << label.portuguese;
    for (const QString &source : methodSources())
        labels << vlTr(source, VlTrOptions{u"pt"_s, {}});
    return labels;
}

// The model's "Cartao debito" is printed through its source "Cartão de débito", so the accents
// come from the catalogue and not from the document. A method outside the table is returned
// untouched, with no translation.
QString PosInvoiceLabels::paymentMethodName(const QString &method) const
{
    const auto it = methodSources().constFind(method);
    if (it == methodSources().cend())
        return method;
    // The Portuguese name as Portugal writes it, and its translation when there is a second language.
    const QString portuguese = vlTr(*it, VlTrOptions{u"pt"_s, {}});
    return dual(portuguese, translation(*it));
}

// From here to broughtForward each method only passes its key to label. A key must match the paper
// table letter for letter, or the label prints empty. The "invoiceQty" and "invoiceLaw" rows have
// no method of their own and are reached through label.
QString PosInvoiceLabels::date() const
{
    return label(u"invoiceDate"_s);
}
QString PosInvoiceLabels::customerSection() const
{
    return label(u"invoiceCustomer"_s);
}
QString PosInvoiceLabels::itemsSection() const
{
    return label(u"invoiceItemsServices"_s);
}
QString PosInvoiceLabels::taxSummarySection() const
{
    return label(u"invoiceTaxSummary"_s);
}
QString PosInvoiceLabels::price() const
{
    return label(u"invoicePrice"_s);
}
QString PosInvoiceLabels::vat() const
{
    return label(u"invoiceVat"_s);
}
QString PosInvoiceLabels::amount() const
{
    return label(u"invoiceAmount"_s);
}
QString PosInvoiceLabels::rate() const
{
    return label(u"invoiceRate"_s);
}
QString PosInvoiceLabels::taxable() const
{
    return label(u"invoiceTaxable"_s);
}
QString PosInvoiceLabels::subtotal() const
{
    return label(u"invoiceSubtotal"_s);
}
QString PosInvoiceLabels::taxes() const
{
    return label(u"invoiceTaxes"_s);
}
QString PosInvoiceLabels::total() const
{
    return label(u"invoiceTotalEur"_s);
}
QString PosInvoiceLabels::paymentSection() const
{
    return label(u"invoicePayment"_s);
}
QString PosInvoiceLabels::paymentMethod() const
{
    return label(u"invoicePaymentMethod"_s);
}
QString PosInvoiceLabels::paidAmount() const
{
    return label(u"invoicePaidAmount"_s);
}
QString PosInvoiceLabels::change() const
{
    return label(u"invoiceChange"_s);
}
QString PosInvoiceLabels::paymentStatus() const
{
    return label(u"invoicePaymentStatus"_s);
}
QString PosInvoiceLabels::grossTotal() const
{
    return label(u"invoiceGrossTotal"_s);
}
QString PosInvoiceLabels::discounts() const
{
    return label(u"invoiceDiscounts"_s);
}
QString PosInvoiceLabels::serviceFee() const
{
    return label(u"invoiceServiceFee"_s);
}
QString PosInvoiceLabels::carriedForward() const
{
    return label(u"invoiceCarriedForward"_s);
}
QString PosInvoiceLabels::broughtForward() const
{
    return label(u"invoiceBroughtForward"_s);
}

// Trimming and lower-casing serve only to recognise the status; the text printed first is the one
// received. Any status other than the two known ones is returned unchanged.
QString PosInvoiceLabels::paymentStatusValue(const QString &status) const
{
    if (!_localeKey)
        return status;
    const QString key = status.trimmed().toLower();
    const bool fullyPaid = key == "totalmente pago"_L1;
    const bool partiallyPaid = key == "pagamento parcial"_L1;
    if (!fullyPaid && !partiallyPaid)
        return status;
    return dual(status, translation(fullyPaid ? vlTrNoop(u"Totalmente pago"_s) : vlTrNoop(u"Pagamento parcial"_s)));
}

// Portuguese is split by country, so "pt_BR" gives "BR" and any other "pt" key gives "PT". English
// gives "GB" whatever its country, and other languages give their own code, so "fr_BE" gives "FR".
QString PosInvoiceLabels::titleCode() const
{
    if (!_localeKey)
        return {};
    const QString language = languageCode();
    const QString country = _localeKey->section(u'_', 1).toUpper();
    if (language == "pt"_L1)
        return country == "BR"_L1 ? u"BR"_s : u"PT"_s;
    if (language == "en"_L1)
        return u"GB"_s;
    return language.toUpper();
}

QString PosInvoiceLabels::documentTitle(const QString &title) const
{
    if (title.trimmed().compare("FATURA SIMPLIFICADA"_L1, Qt::CaseInsensitive) != 0)
        return title;
    static const QHash<QString, QString> titles{
        {u"BR"_s, u"Fatura Simplificada"_s},
        {u"PT"_s, u"Fatura Simplificada"_s},
        {u"ES"_s, u"Venta"_s},
        {u"GL"_s, u"Factura simplificada"_s},
        {u"CA"_s, u"Factura simplificada"_s},
        {u"EU"_s, u"Faktura sinplifikatua"_s},
        {u"GB"_s, u"Simplified Invoice - Coupon"_s},
        {u"GA"_s, u"Simplified Invoice - Coupon"_s},
        {u"FR"_s, u"Coupon"_s},
        {u"DE"_s, u"Coupon"_s},
        {u"NL"_s, u"Coupon"_s},
        {u"IT"_s, u"Fattura d'acconto Semplificata"_s},
    };
    // A language outside the table, or no second language, gives an empty title here, unlike other
    // document types, whose title came back unchanged above.
    return titles.value(titleCode());
}

// The currency is cut as the four characters of " EUR", after trimming so that trailing spaces
// cannot hide it. An untranslated "TOTAL EUR" becomes "TOTAL", which dual drops as a repeat; a
// word such as "Gesamt EUR" would give "TOTAL / Gesamt".
QString PosInvoiceLabels::thermalTotal() const
{
    QString translation = invoice(u"invoiceTotalEur"_s).value_or(QString()).trimmed();
    if (translation.endsWith(" EUR"_L1, Qt::CaseInsensitive))
        translation = translation.chopped(4).trimmed();
    return dual(u"TOTAL"_s, translation);
}
