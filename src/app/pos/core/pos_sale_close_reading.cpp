// The reads that settle a close whose reply does not: what the server holds of its ticket, and, for
// a part, the ticket's documents that may be the part's.

#include "pos_sale_close.h"

#include "classic_pos_repository.h"
#include "foundation/runtime/vl_timings.h"
#include "invoice/pos_history_document.h"
#include "invoice/pos_history_invoice.h"
#include "invoice/pos_invoice_amount.h"
#include "pos_close_reply.h"
#include "pos_fiscal_parser.h"
#include "pos_partial_close_line.h"
#include "pos_soap_rows.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// At most this many of the last documents whose total is a lost part's are read for their lines.
constexpr int partCandidates = 4;

bool sameQuantity(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// An amount read back, in cents; none when it is no amount.
std::optional<mpz_class> amountCents(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return PosInvoiceAmount::cents(*text);
}

// "2|Menu do dia|10" of a line: its quantity, description and total, compared exactly.
QString lineKey(const QString &quantity, const QString &description, const QString &total)
{
    return QString::fromStdString(PosInvoiceAmount::read(quantity).get_str()) + u'|' + description.trimmed() + u'|' +
           QString::fromStdString(PosInvoiceAmount::read(total).get_str());
}

QStringList keysOf(const PosCloseSale &sale)
{
    QStringList keys;
    for (const PosCloseSale::Line &line : sale.lines)
        keys.append(lineKey(line.quantity, line.description, line.total));
    keys.sort();
    return keys;
}

QStringList keysOf(const QList<LinhaPos> &lines)
{
    QStringList keys;
    for (const LinhaPos &line : lines)
        keys.append(lineKey(line.quantidade, line.descricao, line.valorLinhaTotal));
    keys.sort();
    return keys;
}

// The lines of the ticket among the rows of its own read.
QList<LinhaPos> ticketLines(const QList<PosRow> &rows, const QString &ticket)
{
    QList<LinhaPos> lines;
    for (const PosRow &row : rows) {
        if (row.value(u"Talao"_s).trimmed() != ticket || row.value(u"Referencia"_s).trimmed().isEmpty())
            continue;
        LinhaPos line;
        line.descricao = row.value(u"Descricao"_s);
        line.quantidade = row.value(u"Quantidade"_s);
        line.valorLinhaTotal = row.value(u"Valor_Linha_Total"_s);
        lines.append(line);
    }
    return lines;
}

// Whether any row of the ticket reads open on its table by the repository's rule, and none closed.
bool ownRowsOpen(const QList<PosRow> &rows, const PosClosePlace &place)
{
    const QString ticket = place.ticket.trimmed();
    bool open = false;
    for (const PosRow &row : rows) {
        const QString talao = row.value(u"Talao"_s).trimmed();
        if (talao != ticket)
            continue;
        if (ClassicPosRepository::closedRow(row) || row.value(u"Anulado"_s).trimmed() == u"1"_s)
            return false;
        open = open || ClassicPosRepository::openRow(row, place.table);
    }
    return open;
}

// Whether the document read of a ticket shows it closed: its fiscal identity, a closed mark, or a
// closed row of its own.
bool closedIn(const PosFiscalData &fiscal, const QList<PosRow> &rows, const QString &ticket)
{
    const QString marked = PosFiscalParser::_first(fiscal.fields, {u"Fechado"_s, u"Closed"_s}).value_or(QString());
    return fiscal.hasFiscalIdentity() || marked == u"1"_s || marked.compare(u"true"_s, Qt::CaseInsensitive) == 0 ||
           std::any_of(rows.cbegin(), rows.cend(), [&](const PosRow &row) {
               return row.value(u"Talao"_s).trimmed() == ticket && ClassicPosRepository::closedRow(row);
           });
}

// The document a row names: "FS 2026A/1", its total and the ticket its record is read under.
PosCloseSeen seenIn(const PosHistoryDocument &document, PosCloseReadBack kind)
{
    PosCloseSeen seen;
    seen.kind = kind;
    PosFiscalData fiscal;
    fiscal.number = document.documentNumber;
    fiscal.documentType = document.documentType;
    fiscal.series = document.series;
    seen.document = PosSaleClose::issuedLabel(fiscal);
    seen.total = amountCents(document.total);
    seen.documentTicket = document.documentId;
    return seen;
}

bool sameTable(const std::optional<QString> &a, const QString &b)
{
    bool okA = false;
    bool okB = false;
    const int left = a.value_or(QString()).trimmed().toInt(&okA);
    const int right = b.trimmed().toInt(&okB);
    // A row or a record without its table does not rule a document out.
    return !okA || !okB || left == right;
}

// The document among the last ones issued that is the part's: one that echoes its ComId; else the
// newest on its table whose total and lines are the part's (a document that may be the part's,
// which only the cashier can take). None when the history cannot be read or holds neither.
[[nodiscard]] QCoro::Task<std::optional<PosCloseSeen>> partInHistory(GlobalData data, PosCloseCheck check,
                                                                     QString comId, PosCloseSale sale)
{
    auto reading = PosService::getHistoricoUltimos50(data);
    const std::optional<QString> reply = co_await std::move(reading);
    if (!reply || reply->trimmed().isEmpty())
        co_return std::nullopt;
    QList<PosHistoryDocument> alike;
    try {
        const std::optional<mpz_class> total =
            sale.total.trimmed().isEmpty() ? std::nullopt : std::optional(PosInvoiceAmount::cents(sale.total));
        for (const PosRow &row : readPosSoapRows(*reply)) {
            const std::optional<PosHistoryDocument> document = PosHistoryDocument::fromRow(row);
            if (!document)
                continue;
            if (PosSaleClose::ties(row, comId))
                co_return seenIn(*document, PosCloseReadBack::issuedTied);
            if (total && !sale.lines.isEmpty() && sameTable(document->table, check.place.table) &&
                amountCents(document->total) == total)
                alike.append(*document);
        }
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    const QStringList wanted = keysOf(sale);
    for (const PosHistoryDocument &document : alike.first(std::min<qsizetype>(alike.size(), partCandidates))) {
        auto readingDocument = PosService::getTalaoCompleto(data, document.documentId, u"2.0"_s);
        const std::optional<QString> lines = co_await std::move(readingDocument);
        if (!lines || lines->trimmed().isEmpty())
            continue;
        try {
            if (keysOf(parsePosHistoryLines(*lines)) == wanted)
                co_return seenIn(document, PosCloseReadBack::issuedNotTied);
        } catch (const std::exception &) {
        }
    }
    co_return std::nullopt;
}

// A part read back: every unit still there, on a ticket whose own read shows it open, is open;
// otherwise the document among the last ones issued that is (or may be) the part's, or, with its
// units gone and no such document, a part gone from the ticket.
[[nodiscard]] QCoro::Task<PosCloseSeen> readPart(GlobalData data, PosCloseCheck check, QString comId, PosCloseSale sale)
{
    const QString ticket = check.place.ticket.trimmed();
    // The document read (2.0): a ticket closed meanwhile shows itself closed.
    auto readingTicket = PosService::getTalaoCompleto(data, ticket, u"2.0"_s);
    const std::optional<QString> reply = co_await std::move(readingTicket);
    std::optional<QList<PosRow>> rows;
    bool closed = false;
    if (reply && !reply->trimmed().isEmpty() && !PosCloseReply::refuses(*reply)) {
        try {
            rows = ClassicPosRepository::rows(*reply);
            closed = closedIn(PosFiscalParser::parse(*reply), *rows, ticket);
        } catch (const std::exception &) {
            rows.reset();
        }
    }
    // A ticket closed meanwhile holds none of the part's units open, whatever lines it lists.
    if (rows && !closed) {
        bool there = true;
        for (const PosCloseCheck::Line &chosen : std::as_const(check.lines)) {
            std::optional<double> quantity;
            for (const PosRow &row : std::as_const(*rows)) {
                if (row.value(u"Talao"_s).trimmed() == ticket &&
                    row.value(u"Numero_Linha_Documento"_s).trimmed() == chosen.documentLine.trimmed())
                    quantity = PosPartialCloseLine::_parseMoney(row.value(u"Quantidade"_s));
            }
            there = there && quantity && sameQuantity(*quantity, chosen.original);
        }
        if (there) {
            PosCloseSeen seen;
            seen.kind = ownRowsOpen(*rows, check.place) ? PosCloseReadBack::open : PosCloseReadBack::unknown;
            co_return seen;
        }
    }
    auto searching = partInHistory(data, check, comId, sale);
    if (const std::optional<PosCloseSeen> found = co_await std::move(searching))
        co_return *found;
    PosCloseSeen seen;
    seen.kind = rows ? PosCloseReadBack::partGone : PosCloseReadBack::unknown;
    co_return seen;
}

} // namespace

QCoro::Task<PosCloseSeen> PosSaleClose::readBack(GlobalData data, PosCloseCheck check, QString comId, PosCloseSale sale)
{
    if (check.partial) {
        auto reading = readPart(data, check, comId, sale);
        co_return co_await std::move(reading);
    }
    const QString ticket = check.place.ticket.trimmed();
    auto reading = PosService::getTalaoCompleto(data, ticket, u"2.0"_s);
    const std::optional<QString> reply = co_await std::move(reading);
    if (!reply || reply->trimmed().isEmpty() || PosCloseReply::refuses(*reply))
        co_return PosCloseSeen{};
    PosFiscalData fiscal;
    QList<PosRow> rows;
    try {
        fiscal = PosFiscalParser::parse(*reply);
        rows = readPosSoapRows(*reply);
    } catch (const std::exception &) {
        co_return PosCloseSeen{};
    }
    const bool closed = closedIn(fiscal, rows, ticket);
    PosCloseSeen seen;
    if (!closed) {
        // Open only by the ticket's own read; a table listing proves nothing either way. A ticket
        // that no longer holds the lines the close went out with is another sale now.
        if (!ownRowsOpen(rows, check.place))
            seen.kind = PosCloseReadBack::unknown;
        else if (!sale.lines.isEmpty() && keysOf(ticketLines(rows, ticket)) != keysOf(sale))
            seen.kind = PosCloseReadBack::changed;
        else
            seen.kind = PosCloseReadBack::open;
        co_return seen;
    }
    const bool tied = std::any_of(rows.cbegin(), rows.cend(), [&](const PosRow &row) { return ties(row, comId); });
    seen.kind = tied ? PosCloseReadBack::issuedTied : PosCloseReadBack::issuedNotTied;
    seen.document = issuedLabel(fiscal);
    seen.total = amountCents(fiscal.total);
    seen.documentTicket = fiscal.documentId.value_or(ticket).trimmed();
    if (seen.documentTicket.isEmpty())
        seen.documentTicket = ticket;
    co_return seen;
}

QCoro::Task<PosCloseSeen> PosSaleClose::settleByReading(GlobalData data, PosCloseCheck check, QString comId,
                                                        PosCloseSale sale)
{
    const VlTimings timings = VlTimings::current();
    QElapsedTimer clock;
    clock.start();
    // A read is safe to repeat, but a few reads say all they will: a ticket that shows neither
    // its document nor its units by then is left to the cashier.
    constexpr int reads = 3;
    PosCloseSeen seen;
    for (int attempt = 0; attempt < reads; ++attempt) {
        if (attempt > 0) {
            if (clock.elapsed() + timings.closeFiscalRetry.count() >= timings.posCloseRequest.count())
                break;
            co_await QCoro::sleepFor(timings.closeFiscalRetry);
        }
        auto reading = readBack(data, check, comId, sale);
        seen = co_await std::move(reading);
        if (seen.kind != PosCloseReadBack::unknown)
            co_return seen;
    }
    co_return seen;
}
