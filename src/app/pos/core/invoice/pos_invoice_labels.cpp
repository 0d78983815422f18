#include "pos/core/invoice/pos_invoice_labels.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

using LabelTable = QHash<QString, QString>;

// Keys in the order of the rows of every column below.
const QStringList &labelKeys()
{
    static const QStringList keys{
        u"invoiceDate"_s,      u"invoiceCustomer"_s,      u"invoiceItemsServices"_s, u"invoiceTaxSummary"_s,
        u"invoiceQty"_s,       u"invoicePrice"_s,         u"invoiceVat"_s,           u"invoiceAmount"_s,
        u"invoiceRate"_s,      u"invoiceTaxable"_s,       u"invoiceLaw"_s,           u"invoiceSubtotal"_s,
        u"invoiceTaxes"_s,     u"invoicePayment"_s,       u"invoicePaymentMethod"_s, u"invoicePaidAmount"_s,
        u"invoiceChange"_s,    u"invoicePaymentStatus"_s, u"invoiceTotalEur"_s,
    };
    return keys;
}

LabelTable column(const QStringList &texts)
{
    const QStringList &keys = labelKeys();
    Q_ASSERT(keys.size() == texts.size());
    LabelTable table;
    for (qsizetype i = 0; i < keys.size(); ++i)
        table.insert(keys.at(i), texts.at(i));
    return table;
}

const QHash<QString, LabelTable> &labelTables()
{
    static const QHash<QString, LabelTable> tables = [] {
        QHash<QString, LabelTable> t;
        const LabelTable pt = column({
            u"Data"_s, u"CLIENTE"_s, u"ARTIGOS / SERVIÇOS"_s, u"RESUMO DE IMPOSTOS"_s, u"Qtd."_s, u"Preço"_s,
            u"IVA"_s, u"Valor"_s, u"Taxa"_s, u"Incidência"_s, u"Lei"_s, u"Subtotal"_s, u"Impostos"_s,
            u"PAGAMENTO"_s, u"Forma"_s, u"Valor pago"_s, u"Troco"_s, u"Estado"_s, u"TOTAL EUR"_s,
        });
        t.insert(u"pt_PT"_s, pt);
        t.insert(u"pt_BR"_s, pt);
        t.insert(u"es_ES"_s, column({
            u"Fecha"_s, u"CLIENTE"_s, u"ARTÍCULOS / SERVICIOS"_s, u"RESUMEN DE IMPUESTOS"_s, u"Cant."_s,
            u"Precio"_s, u"IVA"_s, u"Importe"_s, u"Tasa"_s, u"Base imponible"_s, u"Ley"_s, u"Subtotal"_s,
            u"Impuestos"_s, u"PAGO"_s, u"Forma"_s, u"Importe pagado"_s, u"Cambio"_s, u"Estado"_s, u"TOTAL EUR"_s,
        }));
        t.insert(u"gl_ES"_s, column({
            u"Data"_s, u"CLIENTE"_s, u"ARTIGOS / SERVIZOS"_s, u"RESUMO DE IMPOSTOS"_s, u"Cant."_s, u"Prezo"_s,
            u"IVE"_s, u"Importe"_s, u"Taxa"_s, u"Base impoñible"_s, u"Lei"_s, u"Subtotal"_s, u"Impostos"_s,
            u"PAGAMENTO"_s, u"Forma"_s, u"Importe pagado"_s, u"Troco"_s, u"Estado"_s, u"TOTAL EUR"_s,
        }));
        t.insert(u"ca_ES"_s, column({
            u"Data"_s, u"CLIENT"_s, u"ARTICLES / SERVEIS"_s, u"RESUM D'IMPOSTOS"_s, u"Quant."_s, u"Preu"_s,
            u"IVA"_s, u"Import"_s, u"Taxa"_s, u"Base imposable"_s, u"Llei"_s, u"Subtotal"_s, u"Impostos"_s,
            u"PAGAMENT"_s, u"Forma"_s, u"Import pagat"_s, u"Canvi"_s, u"Estat"_s, u"TOTAL EUR"_s,
        }));
        t.insert(u"eu_ES"_s, column({
            u"Data"_s, u"BEZEROA"_s, u"ARTIKULUAK / ZERBITZUAK"_s, u"ZERGEN LABURPENA"_s, u"Kop."_s,
            u"Prezioa"_s, u"BEZa"_s, u"Zenbatekoa"_s, u"Tasa"_s, u"Zerga-oinarria"_s, u"Legea"_s,
            u"Azpitotala"_s, u"Zergak"_s, u"ORDAINKETA"_s, u"Modua"_s, u"Ordaindutako zenbatekoa"_s,
            u"Itzulkina"_s, u"Egoera"_s, u"GUZTIRA EUR"_s,
        }));
        t.insert(u"en_GB"_s, column({
            u"Date"_s, u"CUSTOMER"_s, u"ITEMS / SERVICES"_s, u"TAX SUMMARY"_s, u"Qty."_s, u"Price"_s, u"VAT"_s,
            u"Amount"_s, u"Rate"_s, u"Taxable"_s, u"Law"_s, u"Subtotal"_s, u"Taxes"_s, u"PAYMENT"_s,
            u"Method"_s, u"Paid amount"_s, u"Change"_s, u"Status"_s, u"TOTAL EUR"_s,
        }));
        t.insert(u"fr_FR"_s, column({
            u"Date"_s, u"CLIENT"_s, u"ARTICLES / SERVICES"_s, u"RÉSUMÉ TVA"_s, u"Qté"_s, u"Prix"_s, u"TVA"_s,
            u"Montant"_s, u"Taux"_s, u"Base HT"_s, u"Loi"_s, u"Total HT"_s, u"TVA"_s, u"PAIEMENT"_s, u"Mode"_s,
            u"Montant payé"_s, u"Monnaie rendue"_s, u"Statut"_s, u"TOTAL TTC"_s,
        }));
        t.insert(u"it_IT"_s, column({
            u"Data"_s, u"CLIENTE"_s, u"ARTICOLI / SERVIZI"_s, u"RIEPILOGO IMPOSTE"_s, u"Qtà"_s, u"Prezzo"_s,
            u"IVA"_s, u"Importo"_s, u"Aliquota"_s, u"Imponibile"_s, u"Legge"_s, u"Subtotale"_s, u"Imposte"_s,
            u"PAGAMENTO"_s, u"Metodo"_s, u"Importo pagato"_s, u"Resto"_s, u"Stato"_s, u"TOTALE EUR"_s,
        }));
        t.insert(u"de_DE"_s, column({
            u"Datum"_s, u"KUNDE"_s, u"ARTIKEL / DIENSTLEISTUNGEN"_s, u"STEUERÜBERSICHT"_s, u"Menge"_s,
            u"Preis"_s, u"MwSt."_s, u"Betrag"_s, u"Satz"_s, u"Bemessungsgrundlage"_s, u"Gesetz"_s,
            u"Zwischensumme"_s, u"Steuern"_s, u"ZAHLUNG"_s, u"Art"_s, u"Bezahlt"_s, u"Rückgeld"_s, u"Status"_s,
            u"GESAMT EUR"_s,
        }));
        t.insert(u"ga_IE"_s, column({
            u"Dáta"_s, u"CUSTAIMÉIR"_s, u"EARAÍ / SEIRBHÍSÍ"_s, u"ACHOIMRE CÁNACH"_s, u"Cain."_s, u"Praghas"_s,
            u"CBL"_s, u"Méid"_s, u"Ráta"_s, u"Inchánach"_s, u"Dlí"_s, u"Fo-iomlán"_s, u"Cánacha"_s,
            u"ÍOCAÍOCHT"_s, u"Modh"_s, u"Íoctha"_s, u"Sóinseáil"_s, u"Stádas"_s, u"IOMLÁN EUR"_s,
        }));
        t.insert(u"nl_NL"_s, column({
            u"Datum"_s, u"KLANT"_s, u"ARTIKELEN / DIENSTEN"_s, u"BTW-OVERZICHT"_s, u"Aantal"_s, u"Prijs"_s,
            u"BTW"_s, u"Bedrag"_s, u"Tarief"_s, u"Belastbaar"_s, u"Wet"_s, u"Subtotaal"_s, u"Belastingen"_s,
            u"BETALING"_s, u"Methode"_s, u"Betaald"_s, u"Wisselgeld"_s, u"Status"_s, u"TOTAAL EUR"_s,
        }));
        return t;
    }();
    return tables;
}

// The table a language code falls back to when its exact locale has none.
QString tableForLanguage(const QString &languageCode)
{
    static const QHash<QString, QString> byLanguage{
        {u"pt"_s, u"pt_PT"_s}, {u"es"_s, u"es_ES"_s}, {u"gl"_s, u"gl_ES"_s}, {u"ca"_s, u"ca_ES"_s},
        {u"eu"_s, u"eu_ES"_s}, {u"en"_s, u"en_GB"_s}, {u"fr"_s, u"fr_FR"_s}, {u"it"_s, u"it_IT"_s},
        {u"de"_s, u"de_DE"_s}, {u"ga"_s, u"ga_IE"_s}, {u"nl"_s, u"nl_NL"_s},
    };
    return byLanguage.value(languageCode, u"pt_PT"_s);
}

struct StatusTexts
{
    QString fullyPaid;
    QString partiallyPaid;
};

const QHash<QString, StatusTexts> &statusTexts()
{
    static const QHash<QString, StatusTexts> texts{
        {u"pt"_s, {u"Totalmente pago"_s, u"Pagamento parcial"_s}},
        {u"en"_s, {u"Fully paid"_s, u"Partially paid"_s}},
        {u"es"_s, {u"Totalmente pagado"_s, u"Pago parcial"_s}},
        {u"gl"_s, {u"Totalmente pagado"_s, u"Pagamento parcial"_s}},
        {u"ca"_s, {u"Totalment pagat"_s, u"Pagament parcial"_s}},
        {u"eu"_s, {u"Guztiz ordainduta"_s, u"Partzialki ordainduta"_s}},
        {u"fr"_s, {u"Entièrement payé"_s, u"Paiement partiel"_s}},
        {u"it"_s, {u"Interamente pagato"_s, u"Pagamento parziale"_s}},
        {u"nl"_s, {u"Volledig betaald"_s, u"Gedeeltelijk betaald"_s}},
        {u"de"_s, {u"Vollständig bezahlt"_s, u"Teilweise bezahlt"_s}},
        {u"ga"_s, {u"Íoctha go hiomlán"_s, u"Íoctha go páirteach"_s}},
    };
    return texts;
}

} // namespace

PosInvoiceLabels::PosInvoiceLabels(std::optional<QString> localeKey) : _localeKey(std::move(localeKey))
{
    if (_localeKey && _localeKey->trimmed().isEmpty())
        _localeKey.reset();
}

PosInvoiceLabels::PosInvoiceLabels(PosDocumentLanguage language)
    : PosInvoiceLabels(PosDocumentLanguages::localeKey(language))
{
}

PosInvoiceLabels PosInvoiceLabels::forLocaleKey(std::optional<QString> localeKey)
{
    return PosInvoiceLabels(std::move(localeKey));
}

QString PosInvoiceLabels::dual(const QString &pt, const std::optional<QString> &translation)
{
    if (!translation)
        return pt;
    const QString second = translation->trimmed();
    if (second.isEmpty() || second.compare(pt, Qt::CaseInsensitive) == 0)
        return pt;
    return pt + " / "_L1 + second;
}

QString PosInvoiceLabels::languageCode() const
{
    if (!_localeKey)
        return {};
    return _localeKey->section(u'_', 0, 0).toLower();
}

std::optional<QString> PosInvoiceLabels::invoice(const QString &key) const
{
    if (!_localeKey)
        return std::nullopt;
    const auto &tables = labelTables();
    const auto exact = tables.constFind(*_localeKey);
    if (exact != tables.constEnd() && exact->contains(key))
        return exact->value(key);
    const LabelTable &byLanguage = tables[tableForLanguage(languageCode())];
    if (byLanguage.contains(key))
        return byLanguage.value(key);
    const LabelTable &portuguese = tables[u"pt_PT"_s];
    if (portuguese.contains(key))
        return portuguese.value(key);
    return std::nullopt;
}

QString PosInvoiceLabels::date() const { return label(u"Data"_s, u"invoiceDate"_s); }
QString PosInvoiceLabels::customerSection() const { return label(u"CLIENTE"_s, u"invoiceCustomer"_s); }
QString PosInvoiceLabels::itemsSection() const { return label(u"ARTIGOS / SERVIÇOS"_s, u"invoiceItemsServices"_s); }
QString PosInvoiceLabels::taxSummarySection() const { return label(u"RESUMO DE IMPOSTOS"_s, u"invoiceTaxSummary"_s); }
QString PosInvoiceLabels::price() const { return label(u"Preço"_s, u"invoicePrice"_s); }
QString PosInvoiceLabels::vat() const { return label(u"IVA"_s, u"invoiceVat"_s); }
QString PosInvoiceLabels::amount() const { return label(u"Valor"_s, u"invoiceAmount"_s); }
QString PosInvoiceLabels::rate() const { return label(u"Taxa"_s, u"invoiceRate"_s); }
QString PosInvoiceLabels::taxable() const { return label(u"Incidência"_s, u"invoiceTaxable"_s); }
QString PosInvoiceLabels::subtotal() const { return label(u"Subtotal"_s, u"invoiceSubtotal"_s); }
QString PosInvoiceLabels::taxes() const { return label(u"Impostos"_s, u"invoiceTaxes"_s); }
QString PosInvoiceLabels::total() const { return label(u"TOTAL EUR"_s, u"invoiceTotalEur"_s); }
QString PosInvoiceLabels::paymentSection() const { return label(u"PAGAMENTO"_s, u"invoicePayment"_s); }
QString PosInvoiceLabels::paymentMethod() const { return label(u"Forma"_s, u"invoicePaymentMethod"_s); }
QString PosInvoiceLabels::paidAmount() const { return label(u"Valor pago"_s, u"invoicePaidAmount"_s); }
QString PosInvoiceLabels::change() const { return label(u"Troco"_s, u"invoiceChange"_s); }
QString PosInvoiceLabels::paymentStatus() const { return label(u"Estado"_s, u"invoicePaymentStatus"_s); }

QString PosInvoiceLabels::paymentStatusValue(const QString &status) const
{
    if (!_localeKey)
        return status;
    const QString key = status.trimmed().toLower();
    const bool fullyPaid = key == "totalmente pago"_L1;
    const bool partiallyPaid = key == "pagamento parcial"_L1;
    if (!fullyPaid && !partiallyPaid)
        return status;
    const auto &texts = statusTexts();
    const StatusTexts entry = texts.value(languageCode(), texts.value(u"en"_s));
    return dual(status, fullyPaid ? entry.fullyPaid : entry.partiallyPaid);
}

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
    return titles.value(titleCode());
}

QString PosInvoiceLabels::thermalTotal() const
{
    QString translation = invoice(u"invoiceTotalEur"_s).value_or(QString()).trimmed();
    if (translation.endsWith(" EUR"_L1, Qt::CaseInsensitive))
        translation = translation.chopped(4).trimmed();
    return dual(u"TOTAL"_s, translation);
}
