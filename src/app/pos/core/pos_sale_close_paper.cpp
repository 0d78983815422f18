// The paper of a document issued before: the server's own record, read under its ticket and
// rebuilt as the sales history rebuilds a document.

#include "pos_sale_close.h"

#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/vl_shown_text.h"
#include "invoice/pos_history_document.h"
#include "invoice/pos_history_invoice.h"
#include "pos_errors.h"
#include "pos_fiscal_parser.h"
#include "pos_soap_rows.h"

#include <QCoroTimer>

using namespace Qt::StringLiterals;

namespace {

// The document's own row of its read: the first that names a document and is no ticket line;
// else every field the read holds, as one row.
PosHistoryDocument documentIn(const QString &reply, const PosFiscalData &fiscal, const QString &ticket)
{
    for (const PosRow &row : readPosSoapRows(reply)) {
        if (!PosHistoryDocument::_first(row, {u"Referencia"_s, u"Reference"_s}).isEmpty())
            continue;
        if (std::optional<PosHistoryDocument> document = PosHistoryDocument::fromRow(row))
            return *document;
    }
    PosRow fields;
    for (const auto &[name, value] : fiscal.fields.entries())
        fields.insert(name, value);
    PosHistoryDocument document = PosHistoryDocument::fromRow(fields).value_or(PosHistoryDocument{});
    if (document.documentId.isEmpty())
        document.documentId = ticket;
    return document;
}

} // namespace

QString PosSaleClose::unreadText(const QString &ticket, const QString &label, const PosText &text)
{
    // The document was issued: what the cashier reads says so, and where it prints from.
    if (label.trimmed().isEmpty())
        return vlTr(u"Documento emitido (talão {talao}), mas não foi possível ler os seus dados fiscais. Imprima-o a "
                    u"partir do histórico de vendas."_s,
                    {text.translationCode(), {{u"talao"_s, ticket}}});
    return vlTr(u"Documento {documento} emitido, mas não foi possível ler os seus dados fiscais. Imprima-o a partir "
                u"do histórico de vendas."_s,
                {text.translationCode(), {{u"documento"_s, label.trimmed()}}});
}

QCoro::Task<std::optional<QString>> PosSaleClose::readDocument(GlobalData data, QString ticket)
{
    const VlTimings timings = VlTimings::current();
    std::optional<QString> candidate;
    for (int attempt = 0; attempt < timings.closeFiscalTries; ++attempt) {
        if (attempt > 0)
            co_await QCoro::sleepFor(timings.closeFiscalRetry);
        auto reading = PosService::getTalaoCompleto(data, ticket, u"2.0"_s);
        const std::optional<QString> reply = co_await std::move(reading);
        if (!reply || reply->trimmed().isEmpty())
            continue;
        PosFiscalData fiscal;
        try {
            fiscal = PosFiscalParser::parse(*reply);
        } catch (const std::exception &) {
            // A gateway's page or a text that is not XML answers nothing, like a missing reply.
            continue;
        }
        if (fiscal.hasFiscalIdentity())
            co_return reply;
        if (!candidate || !fiscal.fields.isEmpty())
            candidate = reply;
    }
    co_return candidate;
}

QCoro::Task<PosInvoice> PosSaleClose::paperOf(GlobalData data, QString ticket, QString label, PosText text)
{
    auto reading = readDocument(data, ticket);
    const std::optional<QString> reply = co_await std::move(reading);
    PosFiscalData fiscal;
    try {
        if (reply)
            fiscal = PosFiscalParser::parse(*reply);
    } catch (const std::exception &) {
    }
    if (label.trimmed().isEmpty())
        label = issuedLabel(fiscal);
    if (!reply)
        throw PosStateException(VlShownText(unreadText(ticket, label, text)));
    if (!fiscal.hasFiscalIdentity())
        throw PosStateException(u"Documento fechado, mas os dados fiscais definitivos ainda não estão disponíveis. "
                                u"Consulte o histórico antes de imprimir."_s);
    const PosHistoryDocument document = documentIn(*reply, fiscal, ticket);
    // The read in hand serves the rebuild; the VAT summary is read as the history reads it.
    PosHistoryInvoiceReads reads = PosHistoryInvoiceReads::onTransport(data);
    reads.fullTicket = [reply](QString) -> QCoro::Task<std::optional<QString>> { co_return reply; };
    auto loading = loadPosHistoryInvoice(data, document, reads);
    co_return co_await std::move(loading);
}
