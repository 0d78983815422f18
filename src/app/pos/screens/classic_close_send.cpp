// The one send of a close, the decision that answers its outcome, and the read-back that settles
// a close whose reply does not.

#include "classic_close_send.h"

#include "classic_close_flow.h"
#include "foundation/runtime/vl_timings.h"
#include "pos/core/classic_pos_repository.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_close_reply.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_fiscal_parser.h"
#include "pos/core/pos_soap_rows.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString centsText(const mpz_class &cents)
{
    return QString::fromStdString(cents.get_str());
}

std::optional<mpz_class> centsOf(const QJsonValue &value)
{
    mpz_class cents;
    if (!value.isString() || cents.set_str(value.toString().toStdString(), 10) != 0)
        return std::nullopt;
    return cents;
}

// An amount read back, in cents; none when it is no amount.
std::optional<mpz_class> amountCents(const QString &text)
{
    try {
        return PosInvoiceAmount::cents(text);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool sameQuantity(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// The document an acknowledged part names; empty when it names none.
QString issuedTicketOf(const QString &reply)
{
    try {
        return PosPartialCloseContract::_first(
            PosFiscalParser::parseFields(reply.trimmed()),
            {u"Talao_Emitido"_s, u"TalaoEmitido"_s, u"Novo_Talao"_s, u"NovoTalao"_s});
    } catch (const std::exception &) {
        return {};
    }
}

// What the cashier reads of a close that is refused: another document closed the ticket, or the
// server's own refusal (a full close's in the point of sale's words for its codes; a part's as the
// server words it, or a plain sentence when it words nothing).
QString refusalText(const ClassicCloseKind &kind, const std::optional<QString> &reply, bool closedElsewhere,
                    const PosText &text)
{
    if (closedElsewhere || !reply)
        return text.ui(u"closeIssuedElsewhere"_s);
    if (!kind.partial()) {
        try {
            ClassicCloseFlow::throwIfRefused(*reply, text);
        } catch (const PosStateException &e) {
            return e.message();
        }
        return text.ui(u"closeConfirmFailed"_s);
    }
    const QString words = PosCloseReply::refusal(*reply).value_or(QString()).trimmed();
    if (words.isEmpty())
        return text.ui(u"partialCloseRefused"_s);
    return text.ui(u"partialCloseRefusedBecause"_s, {{u"reason"_s, words}});
}

} // namespace

QJsonObject ClassicCloseCheck::toJson() const
{
    QJsonArray chosen;
    for (const Line &line : lines)
        chosen.append(QJsonArray{line.documentLine, line.original, line.selected});
    QJsonObject json{{u"partial"_s, partial},
                     {u"ticket"_s, place.ticket},
                     {u"table"_s, place.table},
                     {u"commandCard"_s, place.commandCard}};
    if (partial) {
        json.insert(u"lines"_s, chosen);
    } else {
        json.insert(u"paymentType"_s, paymentType);
        json.insert(u"total"_s, centsText(total));
        json.insert(u"paid"_s, centsText(paid));
    }
    return json;
}

std::optional<ClassicCloseCheck> ClassicCloseCheck::fromJson(const QJsonObject &json)
{
    ClassicCloseCheck check;
    if (!json.value(u"partial"_s).isBool() || !json.value(u"ticket"_s).isString())
        return std::nullopt;
    check.partial = json.value(u"partial"_s).toBool();
    check.place = {json.value(u"ticket"_s).toString(), json.value(u"table"_s).toString(),
                   json.value(u"commandCard"_s).toBool()};
    if (check.partial) {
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
    const std::optional<mpz_class> total = centsOf(json.value(u"total"_s));
    const std::optional<mpz_class> paid = centsOf(json.value(u"paid"_s));
    if (!total || !paid)
        return std::nullopt;
    check.paymentType = json.value(u"paymentType"_s).toString();
    check.total = *total;
    check.paid = *paid;
    return check;
}

ClassicCloseVerdict ClassicCloseSend::decide(ClassicCloseReply reply, std::optional<ClassicReadBack> read, bool resend)
{
    using V = ClassicCloseVerdict;
    if (reply == ClassicCloseReply::accepted)
        return V::issued;
    // A well-formed refusal of a first send committed nothing: final, and no read is needed. Of a
    // resend it says nothing of the close it repeats, which may have been issued before.
    if (reply == ClassicCloseReply::refused && !resend)
        return V::refused;
    if (!read)
        return V::readFirst;
    switch (*read) {
    case ClassicReadBack::issuedTied:
        return V::issued;
    case ClassicReadBack::issuedNotTied:
        return V::refused;
    case ClassicReadBack::open:
        // A ticket still listed proves nothing of a close that may have committed. Only a close
        // that got no reply at all goes once more, as the very same request.
        return reply == ClassicCloseReply::none && !resend ? V::sendAgain : V::pending;
    case ClassicReadBack::unknown:
        return V::pending;
    }
    return V::pending;
}

ClassicCloseReply ClassicCloseSend::classify(const ClassicCloseKind &kind, const std::optional<QString> &reply,
                                             const QString &comId, int status)
{
    if (!reply || reply->trimmed().isEmpty() || !PosCloseReply::readable(*reply))
        return ClassicCloseReply::none;
    // A status row that came under a server error (a 5xx) may be the server failing after its
    // commit, as a fault may; under any other status it says that nothing was done.
    const bool wellFormed = status < 500 && PosCloseReply::wellFormedRefusal(*reply);
    if (kind.partial()) {
        switch (PosPartialCloseContract::standing(*reply, comId)) {
        case PosPartialCloseStanding::Accepted:
        case PosPartialCloseStanding::Incomplete:
            return ClassicCloseReply::accepted;
        case PosPartialCloseStanding::Refused:
            return wellFormed ? ClassicCloseReply::refused : ClassicCloseReply::mayHaveCommitted;
        case PosPartialCloseStanding::Unknown:
            return ClassicCloseReply::mayHaveCommitted;
        }
    }
    if (!PosCloseReply::refuses(*reply))
        return ClassicCloseReply::accepted;
    return wellFormed ? ClassicCloseReply::refused : ClassicCloseReply::mayHaveCommitted;
}

QCoro::Task<ClassicCloseOutcome> ClassicCloseSend::send(GlobalData data, ClassicCloseKind kind, bool repeat,
                                                        PosText text)
{
    using V = ClassicCloseVerdict;
    bool resend = repeat;
    auto comId = std::make_shared<QString>();
    for (int posts = 1;; ++posts) {
        auto posting = ClassicCloseRecord::post(data, kind, comId);
        const ClassicCloseRecord::Posted posted = co_await std::move(posting);
        if (!posted.sent) {
            // The keychain failed at the record, before the post: a first send issued nothing; a
            // resend leaves the close it repeats as it was.
            if (!resend)
                co_return ClassicCloseOutcome{
                    ClassicCloseOutcomeKind::notSent, {}, {}, text.ui(u"closeRecordFailed"_s)};
            co_return ClassicCloseOutcome{};
        }
        if (comId->isEmpty())
            co_return ClassicCloseOutcome{}; // the record refused it before a body was built: nothing went out

        const ClassicCloseReply reply = classify(kind, posted.reply, *comId, posted.status);
        V verdict = decide(reply, std::nullopt, resend);
        std::optional<ClassicReadBack> seen;
        if (verdict == V::readFirst) {
            // Without any reply the ticket is read until a read answers; any other reply gets one read.
            auto reading = reply == ClassicCloseReply::none ? settleByReading(data, kind.check, *comId)
                                                            : readBack(data, kind.check, *comId);
            seen = co_await std::move(reading);
            verdict = decide(reply, seen, resend);
        }
        QString issued = kind.ticket();
        if (verdict == V::issued && kind.partial()) {
            // A part proven issued by the read, or acknowledged without its document: only the same
            // request, answered again under its ComId, names the document the invoice reads.
            const QString named = reply == ClassicCloseReply::accepted ? issuedTicketOf(*posted.reply) : QString();
            if (named.isEmpty())
                verdict = resend ? V::pending : V::sendAgain;
            else
                issued = named;
        }
        switch (verdict) {
        case V::issued: {
            auto releasing = ClassicCloseRecord::release(data, kind.ticket(), *comId, true);
            co_await std::move(releasing);
            const QString accepted = reply == ClassicCloseReply::accepted ? *posted.reply : QString();
            co_return ClassicCloseOutcome{ClassicCloseOutcomeKind::issued, accepted, issued, {}};
        }
        case V::refused: {
            auto releasing = ClassicCloseRecord::release(data, kind.ticket(), *comId, false);
            co_await std::move(releasing);
            const bool elsewhere = seen == ClassicReadBack::issuedNotTied;
            co_return ClassicCloseOutcome{
                ClassicCloseOutcomeKind::refused, {}, {}, refusalText(kind, posted.reply, elsewhere, text)};
        }
        case V::sendAgain:
            if (posts < 2) {
                resend = true;
                continue;
            }
            co_return ClassicCloseOutcome{};
        case V::pending:
        case V::readFirst:
            co_return ClassicCloseOutcome{};
        }
    }
}

ClassicReadBack ClassicCloseSend::tie(const PosFieldMap &fields, const ClassicCloseCheck &check, const QString &comId)
{
    if (!comId.trimmed().isEmpty()) {
        for (const auto &[name, value] : fields.entries()) {
            if (value.trimmed() == comId.trimmed())
                return ClassicReadBack::issuedTied;
        }
    }
    int compared = 0;
    bool differs = false;
    const QString type = PosFiscalParser::_first(fields, {u"Tipo_Pagamento"_s, u"Payment_Type"_s}).value_or(QString());
    if (!type.trimmed().isEmpty()) {
        ++compared;
        differs = differs || type.trimmed().compare(check.paymentType.trimmed(), Qt::CaseInsensitive) != 0;
    }
    const auto compareAmount = [&](const QStringList &names, const mpz_class &sent) {
        const std::optional<QString> text = PosFiscalParser::_first(fields, names);
        const std::optional<mpz_class> cents = text ? amountCents(*text) : std::nullopt;
        if (!cents)
            return;
        ++compared;
        differs = differs || *cents != sent;
    };
    compareAmount({u"Valor_Total"_s}, check.total);
    compareAmount({u"Valor_Pago"_s}, check.paid);
    if (differs)
        return ClassicReadBack::issuedNotTied;
    return compared > 0 ? ClassicReadBack::issuedTied : ClassicReadBack::unknown;
}

QCoro::Task<bool> ClassicCloseSend::seenOpenOnItsTable(GlobalData data, ClassicReadBackPlace place)
{
    std::optional<QString> tableReply;
    try {
        auto readingTable = PosService::getMesaTalao(data, place.table, place.commandCard);
        tableReply = co_await std::move(readingTable);
    } catch (const PosFormatException &) {
        co_return false;
    }
    if (!tableReply || tableReply->trimmed().isEmpty() || PosCloseReply::refuses(*tableReply))
        co_return false;
    QList<PosRow> tableRows;
    try {
        tableRows = ClassicPosRepository::rows(*tableReply);
    } catch (const std::exception &) {
        co_return false;
    }
    const QString ticket = place.ticket.trimmed();
    co_return std::any_of(tableRows.cbegin(), tableRows.cend(), [&](const PosRow &row) {
        return row.value(u"Talao"_s).trimmed() == ticket && ClassicPosRepository::openRow(row, place.table);
    });
}

namespace {

// A partial close read back: its units gone from the ticket (the rest still on it) tie the part
// issued; every unit still there, on a ticket open on its table, is open; anything else unknown.
[[nodiscard]] QCoro::Task<ClassicReadBack> readPart(GlobalData data, ClassicCloseCheck check)
{
    const QString ticket = check.place.ticket.trimmed();
    auto readingTicket = PosService::getTalaoCompleto(data, ticket, u"1.0"_s);
    const std::optional<QString> reply = co_await std::move(readingTicket);
    if (!reply || reply->trimmed().isEmpty() || PosCloseReply::refuses(*reply))
        co_return ClassicReadBack::unknown;
    QList<PosRow> rows;
    try {
        rows = ClassicPosRepository::rows(*reply);
    } catch (const std::exception &) {
        co_return ClassicReadBack::unknown;
    }
    const auto ofTicket = [&](const PosRow &row) {
        const QString talao = row.value(u"Talao"_s).trimmed();
        return talao.isEmpty() || talao == ticket;
    };
    bool whole = true;
    bool gone = true;
    for (const ClassicCloseCheck::Line &chosen : std::as_const(check.lines)) {
        std::optional<double> quantity;
        for (const PosRow &row : std::as_const(rows)) {
            if (ofTicket(row) && row.value(u"Numero_Linha_Documento"_s).trimmed() == chosen.documentLine.trimmed())
                quantity = PosPartialCloseLine::_parseMoney(row.value(u"Quantidade"_s));
        }
        whole = whole && quantity.has_value() && sameQuantity(*quantity, chosen.original);
        gone = gone && sameQuantity(quantity.value_or(0), chosen.original - chosen.selected);
    }
    const bool restSeen = std::any_of(rows.cbegin(), rows.cend(), ofTicket);
    if (gone && !whole && restSeen)
        co_return ClassicReadBack::issuedTied;
    if (!whole)
        co_return ClassicReadBack::unknown;
    auto seeing = ClassicCloseSend::seenOpenOnItsTable(data, check.place);
    const bool open = co_await std::move(seeing);
    co_return open ? ClassicReadBack::open : ClassicReadBack::unknown;
}

} // namespace

QCoro::Task<ClassicReadBack> ClassicCloseSend::readBack(GlobalData data, ClassicCloseCheck check, QString comId)
{
    if (check.partial) {
        auto reading = readPart(data, check);
        co_return co_await std::move(reading);
    }
    const QString ticket = check.place.ticket.trimmed();
    auto reading = PosService::getTalaoCompleto(data, ticket, u"2.0"_s);
    const std::optional<QString> reply = co_await std::move(reading);
    if (!reply || reply->trimmed().isEmpty() || PosCloseReply::refuses(*reply))
        co_return ClassicReadBack::unknown;
    PosFiscalData fiscal;
    QList<PosRow> rows;
    try {
        fiscal = PosFiscalParser::parse(*reply);
        rows = readPosSoapRows(*reply);
    } catch (const std::exception &) {
        co_return ClassicReadBack::unknown;
    }
    const QString marked = PosFiscalParser::_first(fiscal.fields, {u"Fechado"_s, u"Closed"_s}).value_or(QString());
    const bool closed = fiscal.hasFiscalIdentity() || marked == u"1"_s ||
                        marked.compare(u"true"_s, Qt::CaseInsensitive) == 0 ||
                        std::any_of(rows.cbegin(), rows.cend(), [&](const PosRow &row) {
                            return row.value(u"Talao"_s).trimmed() == ticket && ClassicPosRepository::closedRow(row);
                        });
    if (closed)
        co_return tie(fiscal.fields, check, comId);

    // A just-closed ticket still answers its own rows, so they prove nothing: open is only what
    // the table read shows open on its table, by the rule that finds an open ticket everywhere else.
    auto seeing = seenOpenOnItsTable(data, check.place);
    const bool open = co_await std::move(seeing);
    co_return open ? ClassicReadBack::open : ClassicReadBack::unknown;
}

QCoro::Task<ClassicReadBack> ClassicCloseSend::settleByReading(GlobalData data, ClassicCloseCheck check, QString comId)
{
    const VlTimings timings = VlTimings::current();
    QElapsedTimer clock;
    clock.start();
    // A read is safe to repeat: read again until one answers or the close's time is up.
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0)
            co_await QCoro::sleepFor(timings.closeFiscalRetry);
        auto reading = readBack(data, check, comId);
        const ClassicReadBack seen = co_await std::move(reading);
        if (seen != ClassicReadBack::unknown)
            co_return seen;
        // Read at least twice: a single lost reply says nothing of the server.
        if (attempt > 0 && clock.elapsed() + timings.closeFiscalRetry.count() >= timings.posCloseRequest.count())
            co_return ClassicReadBack::unknown;
    }
}
