// The close of a sale: the one decision, the send that follows it, and the read that settles a
// close whose reply does not.

#include "pos_sale_close.h"

#include "classic_pos_repository.h"
#include "foundation/runtime/vl_timings.h"
#include "invoice/pos_history_document.h"
#include "invoice/pos_invoice_amount.h"
#include "pos_close_attempt_store.h"
#include "pos_close_reply.h"
#include "pos_errors.h"
#include "pos_fiscal_parser.h"
#include "pos_partial_close_line.h"
#include "pos_soap_rows.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QtDebug>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

bool sameQuantity(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// An amount read back, in cents; none when it is no amount.
std::optional<mpz_class> amountCents(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    try {
        return PosInvoiceAmount::cents(*text);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

PosCloseVerdict decideSent(const PosCloseFacts &f)
{
    using V = PosCloseVerdict;
    if (f.reply == PosCloseReplyKind::accepted)
        // A part taken without the document it issued: nothing names what the paper would read.
        return f.named ? V::issued : V::pending;
    // A well-formed refusal of a first send committed nothing: final, and no read is needed. Of a
    // resend it says nothing of the send it repeats, which may have committed.
    if (f.reply == PosCloseReplyKind::refused && !f.resend)
        return V::refused;
    if (!f.read)
        return V::readFirst;
    switch (*f.read) {
    case PosCloseReadBack::issuedTied:
        return V::issuedBefore;
    case PosCloseReadBack::issuedNotTied:
    case PosCloseReadBack::partGone:
        // Only the server's own words tie a document: one that does not echo this close may be
        // another till's or this close's; the cashier sees it and chooses.
        return V::pending;
    case PosCloseReadBack::open:
        // Only a close that got no answer at all goes once more, as the very same request: a
        // fault or an unreadable body may follow a commit whose ticket still reads open. The
        // resend is safe because the server recognises its ComId; a server that issued the
        // document apart (the ticket still open) and took a repeated ComId for a new close would
        // issue twice here. No server does both, and the exhaustive run of the close leaves it out.
        return f.reply == PosCloseReplyKind::none && !f.resend ? V::sendAgain : V::pending;
    case PosCloseReadBack::unknown:
        return V::pending;
    }
    return V::pending;
}

} // namespace

PosCloseVerdict PosSaleClose::decide(const PosCloseFacts &f)
{
    using V = PosCloseVerdict;
    using B = PosCloseReadBack;
    if (f.step == PosCloseStep::confirmed)
        return f.letGo ? V::release : V::keep;
    if (f.step == PosCloseStep::sent)
        return decideSent(f);
    const bool start = f.step == PosCloseStep::start;
    if (!start && f.met == PosCloseMet::none)
        return V::ready;
    // What is known for certain decides without a read: a refusal of the record's own request
    // committed nothing; its document (an accepted reply, a read that tied it) is the server's word.
    const bool part = !start && f.met == PosCloseMet::part;
    if (f.known == PosCloseKnown::refused)
        return V::release;
    if (f.known == PosCloseKnown::issued)
        return part ? V::settlePart : V::issuedBefore;
    if (!start && f.met == PosCloseMet::same)
        return V::repeat;
    if (!f.read)
        return V::readFirst;
    switch (*f.read) {
    case B::issuedTied:
        return part ? V::settlePart : V::issuedBefore;
    case B::issuedNotTied:
        return V::pending;
    case B::partGone:
        // Whatever became of the part, the ticket no longer holds its units: what it still holds
        // may be closed, discounted or joined; the part waits under its own ComId.
        return part ? V::stepAside : V::pending;
    case B::open:
        // At the start a ticket still open that no answer ever reached was never closed by it.
        return start && f.known == PosCloseKnown::nothing ? V::release : V::pending;
    case B::unknown:
        return V::pending;
    }
    return V::pending;
}

bool PosSaleClose::ties(const PosRow &row, const QString &comId)
{
    const QString id = comId.trimmed();
    if (id.isEmpty())
        return false;
    for (const QString &name : {u"ComId"_s, u"CommandId"_s})
        if (row.value(name).trimmed() == id)
            return true;
    return false;
}

bool PosSaleClose::namesAnotherClose(const QString &reply, const QString &comId)
{
    QList<PosRow> rows;
    try {
        rows = readPosSoapRows(reply);
    } catch (const std::exception &) {
        return false;
    }
    for (const PosRow &row : std::as_const(rows)) {
        // A ticket line is no document; an acknowledgement of the read itself is no row at all.
        if (!row.value(u"Referencia"_s).isEmpty())
            continue;
        for (const QString &name : {u"ComId"_s, u"CommandId"_s}) {
            const QString named = row.value(name).trimmed();
            if (!named.isEmpty() && named != comId.trimmed())
                return true;
        }
    }
    return false;
}

QString PosSaleClose::partIssuedTicket(const QString &reply)
{
    try {
        return PosPartialCloseContract::_first(
            PosFiscalParser::parseFields(reply.trimmed()),
            {u"Talao_Emitido"_s, u"TalaoEmitido"_s, u"Novo_Talao"_s, u"NovoTalao"_s});
    } catch (const std::exception &) {
        return {};
    }
}

QString PosSaleClose::consoleExcerpt(const QString &reply)
{
    // Bounded and without control characters: a reply could otherwise flood the console or drive
    // the terminal with escape sequences.
    constexpr qsizetype maxChars = 500;
    QString excerpt;
    excerpt.reserve(qMin(reply.size(), maxChars));
    for (const QChar c : reply) {
        if (excerpt.size() >= maxChars)
            break;
        const char32_t u = c.unicode();
        if (c.category() == QChar::Other_Control || u == 0x2028 || u == 0x2029)
            excerpt += u' ';
        else
            excerpt += c;
    }
    excerpt = excerpt.simplified();
    if (reply.size() > maxChars)
        excerpt += u"…"_s;
    return excerpt;
}

// A full close's refusal in the point of sale's words for its codes, with its console line; a
// part's as the server words it, or a plain sentence when it words nothing.
QString PosSaleClose::refusalText(const PosCloseKind &kind, const QString &reply, const PosText &text)
{
    if (!kind.partial()) {
        qWarning().noquote() << u"Classic POS.Close erro: "_s + consoleExcerpt(reply);
        return PosSaleClose::fullRefusalText(reply, text);
    }
    const QString words = PosCloseReply::refusal(reply).value_or(QString()).trimmed();
    if (words.isEmpty())
        return text.ui(u"partialCloseRefused"_s);
    return text.ui(u"partialCloseRefusedBecause"_s, {{u"reason"_s, words}});
}

PosCloseReplyKind PosSaleClose::classify(const PosCloseKind &kind, const std::optional<QString> &reply,
                                         const QString &comId, int status, bool unreadable)
{
    Q_UNUSED(status) // a status row is read the same under any status
    if (!reply || reply->trimmed().isEmpty())
        return PosCloseReplyKind::none;
    if (unreadable || !PosCloseReply::readable(*reply))
        return PosCloseReplyKind::mayHaveCommitted;
    const bool wellFormed = PosCloseReply::wellFormedRefusal(*reply);
    if (kind.partial()) {
        switch (PosPartialCloseContract::standing(*reply, comId)) {
        case PosPartialCloseStanding::Accepted:
        case PosPartialCloseStanding::Incomplete:
            return PosCloseReplyKind::accepted;
        case PosPartialCloseStanding::Refused:
            return wellFormed ? PosCloseReplyKind::refused : PosCloseReplyKind::mayHaveCommitted;
        case PosPartialCloseStanding::Unknown:
            return PosCloseReplyKind::mayHaveCommitted;
        }
    }
    if (!PosCloseReply::refuses(*reply))
        return PosCloseReplyKind::accepted;
    return wellFormed ? PosCloseReplyKind::refused : PosCloseReplyKind::mayHaveCommitted;
}

namespace {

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

// The document a row names: "FS 2026A/1", its total and the ticket its record is read under.
PosCloseSeen seenIn(const PosRow &row, PosCloseReadBack kind)
{
    PosCloseSeen seen;
    seen.kind = kind;
    const std::optional<PosHistoryDocument> document = PosHistoryDocument::fromRow(row);
    if (!document)
        return seen;
    PosFiscalData fiscal;
    fiscal.number = document->documentNumber;
    fiscal.documentType = document->documentType;
    fiscal.series = document->series;
    seen.document = PosSaleClose::issuedLabel(fiscal);
    seen.total = amountCents(document->total);
    seen.documentTicket = document->documentId;
    return seen;
}

// The document among the last ones issued that echoes the close's ComId (the only way to find a
// part's document when its reply was lost: it closes as a ticket of its own).
[[nodiscard]] QCoro::Task<std::optional<PosCloseSeen>> tiedInHistory(GlobalData data, QString comId)
{
    auto reading = PosService::getHistoricoUltimos50(data);
    const std::optional<QString> reply = co_await std::move(reading);
    if (!reply || reply->trimmed().isEmpty())
        co_return std::nullopt;
    try {
        for (const PosRow &row : readPosSoapRows(*reply))
            if (PosSaleClose::ties(row, comId))
                co_return seenIn(row, PosCloseReadBack::issuedTied);
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

// A part read back: every unit still there, on a ticket whose own read shows it open, is open;
// otherwise the document that echoes its ComId among the last ones issued, or, with its units
// gone and no such document, a part gone from the ticket.
[[nodiscard]] QCoro::Task<PosCloseSeen> readPart(GlobalData data, PosCloseCheck check, QString comId)
{
    const QString ticket = check.place.ticket.trimmed();
    auto readingTicket = PosService::getTalaoCompleto(data, ticket, u"1.0"_s);
    const std::optional<QString> reply = co_await std::move(readingTicket);
    std::optional<QList<PosRow>> rows;
    if (reply && !reply->trimmed().isEmpty() && !PosCloseReply::refuses(*reply)) {
        try {
            rows = ClassicPosRepository::rows(*reply);
        } catch (const std::exception &) {
        }
    }
    if (rows) {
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
    auto searching = tiedInHistory(data, comId);
    if (const std::optional<PosCloseSeen> tied = co_await std::move(searching))
        co_return *tied;
    PosCloseSeen seen;
    seen.kind = rows ? PosCloseReadBack::partGone : PosCloseReadBack::unknown;
    co_return seen;
}

} // namespace

QCoro::Task<PosCloseSeen> PosSaleClose::readBack(GlobalData data, PosCloseCheck check, QString comId)
{
    if (check.partial) {
        auto reading = readPart(data, check, comId);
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
    const QString marked = PosFiscalParser::_first(fiscal.fields, {u"Fechado"_s, u"Closed"_s}).value_or(QString());
    const bool closed = fiscal.hasFiscalIdentity() || marked == u"1"_s ||
                        marked.compare(u"true"_s, Qt::CaseInsensitive) == 0 ||
                        std::any_of(rows.cbegin(), rows.cend(), [&](const PosRow &row) {
                            return row.value(u"Talao"_s).trimmed() == ticket && ClassicPosRepository::closedRow(row);
                        });
    PosCloseSeen seen;
    if (!closed) {
        // Open only by the ticket's own read; a table listing proves nothing either way.
        seen.kind = ownRowsOpen(rows, check.place) ? PosCloseReadBack::open : PosCloseReadBack::unknown;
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

QCoro::Task<PosCloseSeen> PosSaleClose::settleByReading(GlobalData data, PosCloseCheck check, QString comId)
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
        auto reading = readBack(data, check, comId);
        seen = co_await std::move(reading);
        if (seen.kind != PosCloseReadBack::unknown)
            co_return seen;
    }
    co_return seen;
}

QString PosSaleClose::fullRefusalText(const QString &reply, const PosText &text)
{
    const QString l = reply.toLower();
    if (l.contains(u"erro_talao_contribuinte_obrigatorio"_s))
        return text.ui(u"taxId"_s) + u": "_s + text.ui(u"required"_s);
    if (l.contains(u"erro_nota_credito_referencia_obrigatoria"_s))
        return text.ui(u"documentType"_s) + u", "_s + text.ui(u"series"_s) + u", "_s + text.ui(u"number"_s) + u", "_s +
               text.ui(u"reason"_s) + u": "_s + text.ui(u"required"_s);
    if (l.contains(u"erro_alterar_documento_erro_numeracao"_s) || l.contains(u"erro_talao_serie_nula"_s))
        return text.ui(u"serverCloseNumberingError"_s);
    // Closed before this close arrived (by another till): nothing of this close was issued.
    if (l.contains(u"erro_talao_fechado"_s))
        return text.ui(u"closeIssuedElsewhere"_s);
    if (l.contains(u"fault"_s) || l.contains(u"error"_s) || l.contains(u"exception"_s))
        return text.ui(u"serverCloseError"_s);
    return text.ui(u"closeConfirmFailed"_s);
}

QString PosSaleClose::issuedLabel(const PosFiscalData &fiscal)
{
    const QString number = fiscal.number.value_or(QString()).trimmed();
    if (number.isEmpty())
        return {};
    const QString type = fiscal.documentType.value_or(QString()).trimmed();
    const QString series = fiscal.series.value_or(QString()).trimmed();
    QString label = series.isEmpty() || number.contains(u'/') ? number : series + u'/' + number;
    if (!type.isEmpty() && !label.startsWith(type))
        label = type + u' ' + label;
    return label;
}

namespace {

PosCloseOutcome outcomeOf(PosCloseOutcomeKind kind, QString text = QString())
{
    PosCloseOutcome outcome;
    outcome.kind = kind;
    outcome.text = std::move(text);
    return outcome;
}

} // namespace

QCoro::Task<PosCloseOutcome> PosSaleClose::send(GlobalData data, PosCloseKind kind, bool repeat, PosText text)
{
    using V = PosCloseVerdict;
    const QString key = PosCloseAttemptStore::keyOf(data, kind.ticket());
    PosCloseOutcome pending = outcomeOf(PosCloseOutcomeKind::pending);
    pending.ticket = kind.ticket();
    pending.key = key;
    pending.partial = kind.partial();
    pending.sale = kind.sale;
    bool resend = repeat;
    for (int posts = 1;; ++posts) {
        auto posting = post(data, kind);
        const Posted posted = co_await std::move(posting);
        if (!posted.sent) {
            // The keychain failed at the record, before the post: a first send issued nothing; a
            // resend leaves the close it repeats as it was.
            if (!resend)
                co_return outcomeOf(PosCloseOutcomeKind::notSent, text.ui(u"closeRecordFailed"_s));
            co_return pending;
        }
        if (posted.comId.isEmpty())
            co_return pending; // in flight, or another close's record

        PosCloseFacts facts;
        facts.step = PosCloseStep::sent;
        facts.reply = classify(kind, posted.reply, posted.comId, posted.status, posted.unreadable);
        facts.resend = resend;
        const QString named = facts.reply == PosCloseReplyKind::accepted
                                  ? (kind.partial() ? partIssuedTicket(*posted.reply) : kind.ticket())
                                  : QString();
        facts.named = !named.isEmpty();
        V verdict = decide(facts);
        PosCloseSeen seen;
        if (verdict == V::readFirst) {
            // Without any answer the ticket is read a few times; any other reply gets one read.
            auto reading = facts.reply == PosCloseReplyKind::none ? settleByReading(data, kind.check, posted.comId)
                                                                  : readBack(data, kind.check, posted.comId);
            seen = co_await std::move(reading);
            facts.read = seen.kind;
            verdict = decide(facts);
        }
        PosCloseOutcome outcome = pending;
        outcome.comId = posted.comId;
        switch (verdict) {
        case V::issued:
            // The record's accepted reply answered again (nothing went out) is a document of before.
            outcome.kind = posted.posted ? PosCloseOutcomeKind::issued : PosCloseOutcomeKind::issuedBefore;
            outcome.reply = *posted.reply;
            outcome.issued = named;
            co_return outcome;
        case V::issuedBefore: {
            // Tied by a read: noted, so that a close met later knows it without a read.
            outcome.kind = PosCloseOutcomeKind::issuedBefore;
            outcome.issued = seen.documentTicket.isEmpty() ? kind.ticket() : seen.documentTicket;
            auto noting = note(data, key, posted.comId, PosCloseNoted::issued, outcome.issued);
            co_await std::move(noting);
            co_return outcome;
        }
        case V::refused: {
            auto releasing = letGo(data, key, posted.comId, PosCloseNoted::refused);
            co_await std::move(releasing);
            co_return outcomeOf(PosCloseOutcomeKind::refused, refusalText(kind, *posted.reply, text));
        }
        case V::sendAgain:
            if (posts < 2) {
                resend = true;
                continue;
            }
            break;
        default:
            break;
        }
        if (facts.reply != PosCloseReplyKind::none) {
            // A reply came that may follow a commit: a ticket read open later proves nothing then.
            auto noting = note(data, key, posted.comId, PosCloseNoted::answered);
            co_await std::move(noting);
        }
        outcome.seen = seen;
        co_return outcome;
    }
}
