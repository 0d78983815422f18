/*
 * Turns one sales-history entry back into a full PosInvoice by asking the server for the document
 * again. Two reads run one after the other: the full ticket, whose reply supplies both the lines
 * and the fiscal fields, then the VAT summary. Amounts, payment and credit texts are picked out of
 * the history row under several field names and passed with the parsed replies to
 * PosInvoiceBuilder::fromPedido, which decides which source wins. The reads come in as a struct of
 * functions, so a caller can put its own in place of the transport ones.
 */
#include "pos/core/invoice/pos_history_invoice.h"
#include "pos/core/pos_service.h"

#include "foundation/localisation/vl_translations.h"
#include "pos/core/invoice/pos_invoice_builder.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_fiscal_parser.h"
#include "pos/core/pos_iva_parser.h"
#include "pos/core/pos_soap_rows.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

QString first(const PosRow &row, const QStringList &names)
{
    return PosHistoryDocument::_first(row, names);
}

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// A POS.Get reply also carries the ticket lines, whose "Valor" (unit value) reads like a
// VAT row; a VAT row always has a tax name, a taxable base or a rate.
QList<PosIvaSummary> vatRowsOfTicketReply(const QString &reply)
{
    QList<PosIvaSummary> rows;
    for (const PosIvaSummary &row : PosIvaParser::parse(reply)) {
        if (!row.imposto.trimmed().isEmpty() || !row.incidencia.trimmed().isEmpty() || !row.taxa.trimmed().isEmpty())
            rows.append(row);
    }
    return rows;
}

} // namespace

PosHistoryInvoiceReads PosHistoryInvoiceReads::onTransport(GlobalData data)
{
    // Both functions capture data by value, so the reads stay usable after this call returns and
    // its parameter is gone.
    PosHistoryInvoiceReads reads;
    reads.fullTicket = [data](QString documentId) {
        return PosService::getTalaoCompleto(data, std::move(documentId), u"2.0"_s);
    };
    reads.vatSummary = [data](QString documentId) { return PosService::getIvaResumo(data, std::move(documentId)); };
    return reads;
}

QList<LinhaPos> parsePosHistoryLines(const QString &reply)
{
    QList<LinhaPos> lines;
    for (const PosRow &row : readPosSoapRows(reply)) {
        const QString reference = first(row, {u"Referencia"_s, u"Reference"_s});
        const QString description = first(row, {u"Descricao"_s, u"Description"_s});
        const QString quantity = first(row, {u"Quantidade"_s, u"Quantity"_s});
        if (reference.isEmpty() && description.isEmpty() && quantity.isEmpty())
            continue;
        LinhaPos line;
        line.numeroLinha = first(row, {u"Numero_Linha"_s, u"LineNumber"_s});
        line.numeroLinhaDocumento = first(row, {u"Numero_Linha_Documento"_s, u"NumeroLinhaDocumento"_s,
                                                u"LineDocumentNumber"_s, u"DocumentLineNumber"_s});
        line.referencia = reference;
        line.descricao = description;
        line.quantidade = quantity;
        line.valor = first(row, {u"Valor"_s, u"Preco_Venda"_s, u"UnitPrice"_s});
        // Amounts stay text here. The builder reads and checks them, so a figure that does not
        // read as an amount still reaches it and can be kept visible.
        line.valorLinhaTotal = first(row, {u"Valor_Linha_Total"_s, u"Valor_Total"_s, u"Total"_s, u"CreditAmount"_s});
        line.percentagemImposto = first(row, {u"Taxa_Imposto"_s, u"IVA"_s, u"TaxPercentage"_s});
        line.flavours = first(row, {u"Flavours"_s, u"Flavor"_s, u"Flavour"_s});
        line.lei = first(row, {u"Lei"_s, u"Law"_s});
        lines.append(line);
    }
    return lines;
}

QCoro::Task<PosInvoice> loadPosHistoryInvoice(GlobalData data, PosHistoryDocument document)
{
    // The reads must be built before data is moved into the call below; in the other order they
    // would capture a moved-from session.
    PosHistoryInvoiceReads reads = PosHistoryInvoiceReads::onTransport(data);
    co_return co_await loadPosHistoryInvoice(std::move(data), std::move(document), std::move(reads));
}

// The parameters are taken by value because the coroutine can outlive the statement that starts
// it. They live in its frame across both co_awaits, which also keeps the reference raw, taken into
// document further down, valid to the end.
QCoro::Task<PosInvoice> loadPosHistoryInvoice(GlobalData data, PosHistoryDocument document,
                                              PosHistoryInvoiceReads reads)
{
    const QString documentId = document.documentId.trimmed();
    if (documentId.isEmpty())
        throw PosFormatException(u"O servidor não devolveu o documento."_s);

    const std::optional<QString> ticketReply = co_await reads.fullTicket(documentId);
    // A blank reply counts as no reply. The check has to come before the dereferences of
    // ticketReply below.
    if (isBlank(ticketReply))
        throw PosException(vlSourceText(u"Sem resposta ao buscar o talao {p0}"_s, {{u"p0"_s, documentId}}));
    const QList<LinhaPos> lines = parsePosHistoryLines(*ticketReply);
    const PosFiscalData fiscal = PosFiscalParser::parse(*ticketReply);

    const std::optional<QString> vatReply = co_await reads.vatSummary(documentId);
    // A missing VAT summary is not an error: the rows are then taken from the ticket reply,
    // filtered so that ticket lines do not pass for VAT rows. A summary that did arrive is used as
    // parsed.
    const QList<PosIvaSummary> ivaRows =
        isBlank(vatReply) ? vatRowsOfTicketReply(*ticketReply) : PosIvaParser::parse(*vatReply);

    const PosRow &raw = document.raw;
    const QString net = first(raw, {u"Valor_Liquido"_s, u"Valor_Incidencia"_s, u"Subtotal"_s, u"Valor_Subtotal"_s});
    const QString taxes = first(raw, {u"Valor_Impostos"_s, u"Valor_Imposto"_s, u"IVA"_s});
    const QString discounts = first(raw, {u"Valor_Descontos"_s, u"Valor_Desconto"_s, u"Descontos"_s});
    const QString serviceFee = first(raw, {u"Taxa_Servico"_s});
    const QString creditReference = first(raw, {u"Documento_Origem"_s, u"DocumentoOrigem"_s, u"Referencia_Documento"_s,
                                                u"ReferenciaDocumento"_s, u"uNike"_s});
    const QString creditReason = first(raw, {u"Motivo"_s, u"Raison"_s, u"Reason"_s});
    const QString paymentType = first(
        raw, {u"Payment_Type"_s, u"Tipo_Pagamento"_s, u"TipoPagamento"_s, u"Forma_Pagamento"_s, u"FormaPagamento"_s});
    const QString paid = first(raw, {u"Valor_Pago"_s, u"ValorPago"_s, u"Pago"_s, u"Amount"_s, u"Payment_Amount"_s,
                                     u"Valor_Recebido"_s, u"ValorRecebido"_s});

    PosInvoiceNamedInputs named;
    named.clienteNome = document.customerName;
    named.creditReference = creditReference;
    named.creditReason = creditReason;
    // The history row holds one payment type and what was handed over; a sale split at the till
    // is recorded under its first part's type, so the reprint says only what the record holds.
    named.recordedPayment = true;
    // The row's values do not all rank alike in the builder. For document type, customer VAT,
    // taxes, discounts and total they stand in when the ticket reply has no usable value, while
    // the payment type, paid amount and credit texts given here win over the reply's fields.
    co_return PosInvoiceBuilder::fromPedido(document.customerVat, data, discounts, document.documentType, fiscal, taxes,
                                            ivaRows, lines, document.table, paid, paymentType, net, documentId,
                                            serviceFee, document.total, named);
}
