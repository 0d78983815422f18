// The close of a sale: the one decision, the send that follows it, and the read that settles a
// close whose reply does not.

#include "pos_sale_close.h"

#include "classic_pos_repository.h"
#include "foundation/runtime/vl_timings.h"
#include "invoice/pos_invoice_amount.h"
#include "pos_close_reply.h"
#include "pos_errors.h"
#include "pos_fiscal_parser.h"
#include "pos_partial_close_line.h"
#include "pos_soap_rows.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QJsonArray>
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

PosCloseOutcome outcomeOf(PosCloseOutcomeKind kind, QString text = QString())
{
    PosCloseOutcome outcome;
    outcome.kind = kind;
    outcome.text = std::move(text);
    return outcome;
}

} // namespace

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

// A full close's refusal in the point of sale's words for its codes; a part's as the server words
// it, or a plain sentence when it words nothing.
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

QJsonObject PosCloseCheck::toJson() const
{
    QJsonObject json{{u"partial"_s, partial},
                     {u"ticket"_s, place.ticket},
                     {u"table"_s, place.table},
                     {u"commandCard"_s, place.commandCard}};
    if (partial) {
        QJsonArray chosen;
        for (const Line &line : lines)
            chosen.append(QJsonArray{line.documentLine, line.original, line.selected});
        json.insert(u"lines"_s, chosen);
    }
    return json;
}

std::optional<PosCloseCheck> PosCloseCheck::fromJson(const QJsonObject &json)
{
    PosCloseCheck check;
    if (!json.value(u"partial"_s).isBool() || !json.value(u"ticket"_s).isString())
        return std::nullopt;
    check.partial = json.value(u"partial"_s).toBool();
    check.place = {json.value(u"ticket"_s).toString(), json.value(u"table"_s).toString(),
                   json.value(u"commandCard"_s).toBool()};
    if (!check.partial)
        return check;
    const QJsonArray chosen = json.value(u"lines"_s).toArray();
    for (const QJsonValue &value : chosen) {
        const QJsonArray line = value.toArray();
        if (line.size() != 3 || !line.at(0).isString() || !line.at(1).isDouble() || !line.at(2).isDouble())
            return std::nullopt;
        check.lines.append({line.at(0).toString(), line.at(1).toDouble(), line.at(2).toDouble()});
    }
    if (check.lines.isEmpty())
        return std::nullopt;
    return check;
}

PosCloseVerdict PosSaleClose::decide(PosCloseReplyKind reply, std::optional<PosCloseReadBack> read, bool resend,
                                     bool named)
{
    using V = PosCloseVerdict;
    if (reply == PosCloseReplyKind::accepted)
        // A part taken without the document it issued: nothing names what the invoice would read.
        return named ? V::issued : V::pending;
    // A well-formed refusal of a first send committed nothing: final, and no read is needed. Of a
    // resend it says nothing of the send it repeats, which may have committed.
    if (reply == PosCloseReplyKind::refused && !resend)
        return V::refused;
    if (!read)
        return V::readFirst;
    switch (*read) {
    case PosCloseReadBack::issuedTied:
        return V::issued;
    case PosCloseReadBack::issuedNotTied:
        // Only the server's own words tie a document: one that does not echo this close may be
        // another till's or this close's; the cashier checks the history.
        return V::pending;
    case PosCloseReadBack::open:
        // Only a close that got no answer at all goes once more, as the very same request: a
        // fault or an unreadable body may follow a commit whose ticket still reads open.
        return reply == PosCloseReplyKind::none && !resend ? V::sendAgain : V::pending;
    case PosCloseReadBack::unknown:
        return V::pending;
    }
    return V::pending;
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

QCoro::Task<PosCloseOutcome> PosSaleClose::send(GlobalData data, PosCloseKind kind, bool repeat, PosText text)
{
    using V = PosCloseVerdict;
    bool resend = repeat;
    for (int posts = 1;; ++posts) {
        auto posting = post(data, kind);
        const Posted posted = co_await std::move(posting);
        if (!posted.sent) {
            // The keychain failed at the record, before the post: a first send issued nothing; a
            // resend leaves the close it repeats as it was.
            if (!resend)
                co_return outcomeOf(PosCloseOutcomeKind::notSent, text.ui(u"closeRecordFailed"_s));
            co_return outcomeOf(PosCloseOutcomeKind::pending);
        }
        if (posted.comId.isEmpty())
            co_return outcomeOf(PosCloseOutcomeKind::pending); // the record refused it: nothing went out

        const PosCloseReplyKind reply =
            classify(kind, posted.reply, posted.comId, posted.status, posted.unreadable);
        const QString named = reply == PosCloseReplyKind::accepted
                                  ? (kind.partial() ? partIssuedTicket(*posted.reply) : kind.ticket())
                                  : QString();
        V verdict = decide(reply, std::nullopt, resend, !named.isEmpty());
        PosCloseSeen seen;
        if (verdict == V::readFirst) {
            // Without any answer the ticket is read a few times; any other reply gets one read.
            auto reading = reply == PosCloseReplyKind::none ? settleByReading(data, kind.check, posted.comId)
                                                            : readBack(data, kind.check, posted.comId);
            seen = co_await std::move(reading);
            verdict = decide(reply, seen.kind, resend);
        }
        switch (verdict) {
        case V::issued: {
            PosCloseOutcome outcome = outcomeOf(PosCloseOutcomeKind::issued);
            outcome.again = !posted.posted;
            outcome.comId = posted.comId;
            if (reply == PosCloseReplyKind::accepted) {
                outcome.reply = *posted.reply;
                outcome.issued = named;
            } else {
                // Tied by the read: noted in the record, so that a close met later shows it again.
                outcome.issued = seen.documentTicket.isEmpty() ? kind.ticket() : seen.documentTicket;
                try {
                    auto noting = PosCloseAttemptStore::remember(
                        data, kind.ticket(),
                        QJsonObject{{u"comId"_s, posted.comId}, {u"issued"_s, outcome.issued}});
                    co_await std::move(noting);
                } catch (const std::exception &) {
                    // Kept pending: a later close reads it back and ties it again.
                }
            }
            co_return outcome;
        }
        case V::refused: {
            auto releasing = release(data, kind.ticket(), false);
            co_await std::move(releasing);
            co_return outcomeOf(PosCloseOutcomeKind::refused, refusalText(kind, *posted.reply, text));
        }
        case V::sendAgain:
            if (posts < 2) {
                resend = true;
                continue;
            }
            break;
        case V::pending:
        case V::readFirst:
            break;
        }
        PosCloseOutcome pending = outcomeOf(PosCloseOutcomeKind::pending);
        pending.seen = seen;
        co_return pending;
    }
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

// A partial close read back: every unit still there, on a ticket whose own read shows it open, is
// open; anything else (the units gone, whoever took them) shows nothing of this close.
[[nodiscard]] QCoro::Task<PosCloseSeen> readPart(GlobalData data, PosCloseCheck check)
{
    const QString ticket = check.place.ticket.trimmed();
    auto readingTicket = PosService::getTalaoCompleto(data, ticket, u"1.0"_s);
    const std::optional<QString> reply = co_await std::move(readingTicket);
    if (!reply || reply->trimmed().isEmpty() || PosCloseReply::refuses(*reply))
        co_return PosCloseSeen{};
    QList<PosRow> rows;
    try {
        rows = ClassicPosRepository::rows(*reply);
    } catch (const std::exception &) {
        co_return PosCloseSeen{};
    }
    for (const PosCloseCheck::Line &chosen : std::as_const(check.lines)) {
        std::optional<double> quantity;
        for (const PosRow &row : std::as_const(rows)) {
            if (row.value(u"Talao"_s).trimmed() == ticket &&
                row.value(u"Numero_Linha_Documento"_s).trimmed() == chosen.documentLine.trimmed())
                quantity = PosPartialCloseLine::_parseMoney(row.value(u"Quantidade"_s));
        }
        if (!quantity || !sameQuantity(*quantity, chosen.original))
            co_return PosCloseSeen{};
    }
    PosCloseSeen seen;
    seen.kind = ownRowsOpen(rows, check.place) ? PosCloseReadBack::open : PosCloseReadBack::unknown;
    co_return seen;
}

} // namespace

QCoro::Task<PosCloseSeen> PosSaleClose::readBack(GlobalData data, PosCloseCheck check, QString comId)
{
    if (check.partial) {
        auto reading = readPart(data, check);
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
    // Only the server's own words tie the document: a field that echoes this close's ComId.
    const QString id = comId.trimmed();
    bool tied = false;
    if (!id.isEmpty()) {
        for (const auto &[name, value] : fiscal.fields.entries())
            tied = tied || value.trimmed() == id;
    }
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
