/*
 * Turns a history row with varying field names into a document and composes the texts shown for
 * it. fromRow fills the fields through _first and keeps the whole row, because displayNumber later
 * searches it again for a unique id. The two display methods fall back step by step and so always
 * return some text.
 */
#include "pos/core/invoice/pos_history_document.h"

#include "pos/core/invoice/pos_invoice_customer.h"
#include "pos/core/pos_fiscal_parser.h"

#include <QSet>

using namespace Qt::StringLiterals;

// Looks for exact names first, in the order given, so earlier names take precedence. Blank values
// are skipped. Gives an empty string when nothing is found.
QString PosHistoryDocument::_first(const PosRow &row, const QStringList &names)
{
    for (const QString &name : names) {
        const auto it = row.constFind(name);
        if (it != row.constEnd() && !it->trimmed().isEmpty())
            return it->trimmed();
    }
    // Second pass for other spellings of the same names, compared in normalised form. Here the
    // row's own order decides between several matches, not the order of the names.
    QSet<QString> normalized;
    for (const QString &name : names)
        normalized.insert(PosFiscalParser::_normalize(name));
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (normalized.contains(PosFiscalParser::_normalize(it.key())) && !it->trimmed().isEmpty())
            return it->trimmed();
    }
    return {};
}

std::optional<PosHistoryDocument> PosHistoryDocument::fromRow(const PosRow &row)
{
    PosHistoryDocument document;
    document.documentId = _first(row, {u"Talao"_s, u"Documento"_s, u"Query"_s});
    document.documentType = _first(row, {u"Tipo_Documento"_s, u"TipoDocumento"_s, u"Doc_Type"_s, u"DocumentType"_s});
    document.series = _first(row, {u"Serie"_s, u"Series"_s, u"Serial"_s, u"Serie_Documento"_s, u"SerieDocumento"_s,
                                   u"DocumentSerie"_s, u"DocumentSeries"_s});
    document.documentNumber = _first(row, {u"Numero_Documento"_s, u"NumeroDocumento"_s, u"Number"_s, u"Numero"_s,
                                           u"Num_Documento"_s, u"Documento_Numero"_s, u"DocumentoNumero"_s,
                                           u"DocumentNumber"_s, u"InvoiceNumber"_s, u"InvoiceNo"_s});
    document.documentDate = _first(row, {u"Data_Talao"_s, u"DataDocumento"_s, u"Data"_s, u"Date"_s});
    document.total = _first(row, {u"Valor_Total"_s, u"ValorTotal"_s, u"Total"_s, u"GrossTotal"_s});
    // A row with none of these four is no document, even if it has a series or a date.
    if (document.documentId.isEmpty() && document.documentNumber.isEmpty() && document.documentType.isEmpty() &&
        document.total.isEmpty())
        return std::nullopt;
    document.customerName =
        _first(row, {u"Nome"_s, u"xNome"_s, u"XNome"_s, u"X_Nome"_s, u"Nome_Cliente"_s, u"NomeCliente"_s,
                     u"Cliente_Nome"_s, u"Nome_Entidade"_s, u"NomeEntidade"_s, u"Entidade_Nome"_s, u"Nome_Talao"_s,
                     u"NomeTalao"_s, u"Cliente"_s, u"CustomerName"_s});
    document.customerVat = _first(row, {u"Contribuinte"_s, u"Contribuinte_Cliente"_s, u"Cliente_Contribuinte"_s,
                                        u"NIF_Cliente"_s, u"Nif_Cliente"_s, u"NIF"_s, u"Nif"_s, u"CustomerVat"_s});
    document.table = _first(row, {u"Mesa"_s, u"Table"_s});
    document.raw = row;
    return document;
}

QString PosHistoryDocument::displayNumber() const
{
    const QString type = documentType.trimmed();
    const QString serie = series.trimmed();
    const QString number = documentNumber.trimmed();
    const QString id = documentId.trimmed();
    const QString rawId = _first(raw, {u"uNike"_s, u"UNike"_s, u"UniqueId"_s, u"Documento"_s});

    // An incomplete series and number pair gives way to the unique id, even when the type is
    // known.
    if ((serie.isEmpty() || number.isEmpty()) && !rawId.isEmpty())
        return rawId;
    // Type "FT" with id "12" gives "FT Talao 12"; without an id, just "FT".
    if (!type.isEmpty() && serie.isEmpty() && number.isEmpty())
        return id.isEmpty() ? type : type + " Talao "_L1 + id;
    if (!type.isEmpty() || !serie.isEmpty() || !number.isEmpty()) {
        // Series "A" and number "7" give "A/7", and "FT A/7" with the type. A lone part stands
        // without the slash.
        const QString seriesAndNumber =
            (!serie.isEmpty() && !number.isEmpty()) ? serie + u'/' + number : (serie.isEmpty() ? number : serie);
        const QString label = type.isEmpty() ? seriesAndNumber : type + u' ' + seriesAndNumber;
        if (!label.trimmed().isEmpty())
            return label;
    }
    return id.isEmpty() ? u"Documento"_s : "Talao "_L1 + id;
}

QString PosHistoryDocument::displayCustomer() const
{
    // The VAT number goes along with the name; an empty result means there is no name to show, and
    // the number is tried instead.
    const QString name = PosInvoiceCustomer::normalizeName(customerName, customerVat);
    if (!name.isEmpty())
        return name;
    const QString vat = customerVat.trimmed();
    const QString lower = vat.toLower();
    // "none" and "null" in any letter case, and "0", are placeholders for a missing number and
    // must not be shown as one.
    if (vat.isEmpty() || lower == "none"_L1 || lower == "null"_L1 || vat == "0"_L1)
        return u"Consumidor final"_s;
    return vat;
}
