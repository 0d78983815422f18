// The one executor of what the close's decision answers: every step (a press, the send, a write
// outside a close, the start, the cashier's choice, an issued close confirmed) hands its case here.

#include "pos_close_case.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "invoice/pos_invoice_amount.h"
#include "platform/platform_error.h"
#include "pos_close_attempt_store.h"
#include "pos_close_reply.h"
#include "pos_fiscal_parser.h"
#include "pos_session_expired_exception.h"

#include <QtDebug>

using namespace Qt::StringLiterals;

namespace {

using V = PosCloseVerdict;
using K = PosCloseOutcomeKind;
using CasePtr = std::shared_ptr<PosCloseCase>;

PosCloseOutcome outcomeOf(const PosCloseCase &c, PosCloseOutcomeKind kind, QString text = QString())
{
    PosCloseOutcome outcome;
    outcome.kind = kind;
    outcome.text = std::move(text);
    outcome.ticket = c.ticket();
    outcome.key = c.key;
    outcome.comId = c.comId();
    outcome.partial = c.partial();
    outcome.sentNow = c.posted.posted;
    outcome.sale = c.sale();
    outcome.seen = c.seen;
    outcome.notes = c.notes;
    return outcome;
}

// A full close's refusal in the point of sale's words for its codes, with its console line; a
// part's as the server words it, or a plain sentence when it words nothing.
QString refusalText(bool partial, const QString &reply, const PosText &text)
{
    if (!partial) {
        qWarning().noquote() << u"Classic POS.Close erro: "_s + PosSaleClose::consoleExcerpt(reply);
        return PosSaleClose::fullRefusalText(reply, text);
    }
    const QString words = PosCloseReply::refusal(reply).value_or(QString()).trimmed();
    if (words.isEmpty())
        return text.ui(u"partialCloseRefused"_s);
    return text.ui(u"partialCloseRefusedBecause"_s, {{u"reason"_s, words}});
}

// Whether a refusal says the ticket was closed already.
bool saysClosed(const QString &reply)
{
    return PosCloseReply::refusal(reply).value_or(QString()).contains(u"erro_talao_fechado"_s, Qt::CaseInsensitive);
}

// The ticket the document an accepted reply names is read under.
QString issuedBy(const PosCloseCase &c, const QString &reply)
{
    return c.partial() ? PosSaleClose::partIssuedTicket(reply) : c.ticket();
}

// What the cashier reads of a pending close: what the read found, or a record that cannot be read.
QString pendingTitle(const PosCloseCase &c)
{
    if (c.facts.met == PosCloseMet::unreadable)
        return c.text.ui(u"closeRecordUnreadable"_s);
    return PosSaleClose::pendingText(c.seen, c.ticket(), c.partial(), c.text);
}

// The choices a pending question offers: never one that says nothing was issued, since nothing
// but a refusal of the very request says so.
QList<QPair<PosCloseChoice, QString>> choicesOf(const PosCloseCase &c, const std::optional<PosInvoice> &found)
{
    using C = PosCloseChoice;
    const PosText &text = c.text;
    QList<QPair<C, QString>> choices;
    if (c.facts.met == PosCloseMet::unreadable) {
        choices.append({C::release, text.ui(u"pendingDeleteRecord"_s)});
    } else {
        switch (c.seen.kind) {
        case PosCloseReadBack::issuedNotTied:
            if (found) {
                const QString document = c.seen.document.isEmpty() ? c.ticket() : c.seen.document;
                choices.append({C::take, text.ui(u"pendingTake"_s, {{u"documento"_s, document}})});
                choices.append({C::notThisSale, text.ui(u"pendingNotThisSale"_s)});
            }
            break;
        case PosCloseReadBack::partGone:
            choices.append({C::release, text.ui(u"pendingLetGoPart"_s)});
            break;
        case PosCloseReadBack::changed:
            choices.append({C::release, text.ui(u"pendingReleaseChanged"_s)});
            break;
        case PosCloseReadBack::open:
        case PosCloseReadBack::unknown:
        case PosCloseReadBack::issuedTied:
            // A record that does not keep its request (written by an older version) cannot send it.
            if (c.posted.noRequest)
                choices.append({C::release, text.ui(u"pendingReleaseChanged"_s)});
            else
                choices.append({C::sendAgain, text.ui(u"pendingSendAgain"_s)});
            break;
        }
    }
    choices.append({C::wait, text.ui(u"pendingWait"_s)});
    return choices;
}

// The server's own record of a document, or the text that says where it prints from.
[[nodiscard]] QCoro::Task<> readPaper(PosCloseCase *c, QString ticket, QString label, PosCloseOutcome *outcome)
{
    try {
        auto loading = PosSaleClose::paperOf(c->data, ticket, label, c->text);
        outcome->paper = co_await std::move(loading);
    } catch (const PosSessionExpiredException &) {
        throw;
    } catch (const std::exception &) {
        outcome->text = VelmoraErrorText::forDisplay(std::current_exception());
    }
}

[[nodiscard]] QCoro::Task<std::optional<PosCloseOutcome>> issuedBefore(CasePtr c)
{
    QString issued;
    if (c->facts.reply == PosCloseReplyKind::accepted && c->posted.reply)
        issued = issuedBy(*c, *c->posted.reply);
    else if (!c->seen.documentTicket.isEmpty())
        issued = c->seen.documentTicket;
    else
        issued = c->known.issued;
    if (issued.isEmpty())
        issued = c->ticket();
    if (c->facts.read == PosCloseReadBack::issuedTied) {
        // Tied by a read: noted, so that a close met later knows it without a read.
        auto noting = PosCloseKeeper::note(c->data, c->key, c->comId(), PosCloseNoted::issued, issued);
        co_await std::move(noting);
    }
    if (c->facts.step == PosCloseStep::write)
        // The ticket is closed by this till's document: nothing is written to it.
        co_return outcomeOf(*c, K::refused, c->text.ui(u"ticketClosedByDocument"_s, {{u"talao"_s, c->ticket()}}));
    PosCloseOutcome outcome = outcomeOf(*c, K::issuedBefore);
    outcome.issued = issued;
    if (c->posted.reply)
        outcome.reply = *c->posted.reply;
    auto reading = readPaper(c.get(), issued, c->seen.document, &outcome);
    co_await std::move(reading);
    co_return outcome;
}

[[nodiscard]] QCoro::Task<std::optional<PosCloseOutcome>> pending(CasePtr c)
{
    if (c->facts.step == PosCloseStep::sent && c->facts.reply != PosCloseReplyKind::none &&
        c->facts.reply != PosCloseReplyKind::accepted) {
        // A reply came that may follow a commit: a ticket read open later proves nothing then.
        auto noting = PosCloseKeeper::note(c->data, c->key, c->comId(), PosCloseNoted::answered);
        co_await std::move(noting);
    }
    PosCloseOutcome outcome = outcomeOf(*c, K::pending, pendingTitle(*c));
    if (c->seen.kind == PosCloseReadBack::issuedNotTied && !c->seen.documentTicket.isEmpty() &&
        c->facts.step != PosCloseStep::write) {
        // The document's own paper, as the server holds it: what the cashier compares.
        PosCloseOutcome read;
        auto reading = readPaper(c.get(), c->seen.documentTicket, c->seen.document, &read);
        co_await std::move(reading);
        outcome.found = read.paper;
    }
    outcome.choices = choicesOf(*c, outcome.found);
    co_return outcome;
}

// "FS 2026A/2": the document read under the ticket a part was issued as, else that ticket.
[[nodiscard]] QCoro::Task<QString> partLabel(GlobalData data, QString issued)
{
    auto reading = PosService::getTalaoCompleto(data, issued, u"2.0"_s);
    const std::optional<QString> reply = co_await std::move(reading);
    try {
        const QString label = reply ? PosSaleClose::issuedLabel(PosFiscalParser::parse(*reply)) : QString();
        co_return label.isEmpty() ? issued : label;
    } catch (const std::exception &) {
        co_return issued;
    }
}

[[nodiscard]] QCoro::Task<std::optional<PosCloseOutcome>> settlePart(CasePtr c)
{
    const QString documentTicket = c->seen.documentTicket.isEmpty() ? c->known.issued : c->seen.documentTicket;
    QString label = c->seen.document;
    if (label.isEmpty()) {
        auto naming = partLabel(c->data, documentTicket);
        label = co_await std::move(naming);
    }
    c->notes.append(c->text.ui(u"partCloseSettled"_s, {{u"talao"_s, c->ticket()}, {u"documento"_s, label}}));
    auto releasing = PosCloseKeeper::letGo(c->data, c->key, c->comId(), PosCloseNoted::issued, documentTicket);
    if (co_await std::move(releasing))
        co_return std::nullopt;
    // The part is known issued: a close writes its record over it.
    co_return outcomeOf(*c, K::ready);
}

[[nodiscard]] QCoro::Task<std::optional<PosCloseOutcome>> stepAside(CasePtr c)
{
    // Kept under its own ComId, listed for the start; the ticket's key is free.
    try {
        auto writing =
            PosCloseAttemptStore::write(c->data, PosCloseKeeper::asideKey(c->data, c->ticket(), c->comId()), c->stored);
        co_await std::move(writing);
        auto removing = PosCloseAttemptStore::remove(c->data, c->key);
        co_await std::move(removing);
    } catch (const PlatformError &) {
        co_return outcomeOf(*c, K::pending, pendingTitle(*c));
    }
    c->notes.append(c->text.ui(u"partCloseSetAside"_s, {{u"talao"_s, c->ticket()}}));
    co_return std::nullopt;
}

// A release of the record: a refusal known (the meeting goes on), the cashier's word, or an issued
// close whose ticket is let go.
[[nodiscard]] QCoro::Task<std::optional<PosCloseOutcome>> release(CasePtr c, V verdict)
{
    const PosCloseStep step = c->facts.step;
    const bool confirmed = step == PosCloseStep::confirmed;
    const PosCloseNoted noted =
        confirmed || verdict == V::take || verdict == V::notThisSale ? PosCloseNoted::issued : PosCloseNoted::refused;
    auto releasing = PosCloseKeeper::letGo(c->data, c->key, c->comId(), noted, c->known.issued, c->gone, confirmed);
    const bool gone = co_await std::move(releasing);
    if (confirmed || verdict == V::forget)
        co_return outcomeOf(*c, K::nothing);
    if (step != PosCloseStep::chosen)
        // Known refused: gone, the meeting goes on; kept, a close writes its record over it.
        co_return gone ? std::nullopt : std::optional(outcomeOf(*c, K::ready));
    // A keychain that refuses the release changes nothing: the record stays, and the cashier
    // reads why in the interface language.
    if (!gone)
        co_return outcomeOf(*c, K::refused, c->text.ui(u"pendingCloseReleaseFailed"_s));
    if (verdict == V::take) {
        PosCloseOutcome outcome = outcomeOf(*c, K::issuedBefore);
        outcome.key.clear(); // nothing left to confirm
        outcome.issued = c->seen.documentTicket;
        outcome.paper = c->found;
        co_return outcome;
    }
    if (verdict == V::notThisSale) {
        const QString document = c->seen.document.isEmpty() ? c->ticket() : c->seen.document;
        co_return outcomeOf(
            *c, K::released,
            c->text.ui(u"pendingNotThisSaleDone"_s, {{u"documento"_s, document}, {u"talao"_s, c->ticket()}}));
    }
    co_return outcomeOf(*c, K::released, c->text.ui(u"pendingReleased"_s, {{u"talao"_s, c->ticket()}}));
}

[[nodiscard]] QCoro::Task<std::optional<PosCloseOutcome>> act(CasePtr c, V verdict)
{
    switch (verdict) {
    case V::ready:
        co_return outcomeOf(*c, K::ready);
    case V::repeat:
        co_return outcomeOf(*c, K::repeat);
    case V::issued: {
        PosCloseOutcome outcome = outcomeOf(*c, c->posted.posted ? K::issued : K::issuedBefore);
        outcome.reply = c->posted.reply.value_or(QString());
        outcome.issued = issuedBy(*c, outcome.reply);
        if (outcome.kind == K::issuedBefore) {
            // The record's accepted reply answered again (nothing went out): a document of before.
            auto reading = readPaper(c.get(), outcome.issued, QString(), &outcome);
            co_await std::move(reading);
        }
        co_return outcome;
    }
    case V::issuedBefore: {
        auto showing = issuedBefore(c);
        co_return co_await std::move(showing);
    }
    case V::refused: {
        auto releasing = PosCloseKeeper::letGo(c->data, c->key, c->comId(), PosCloseNoted::refused);
        co_await std::move(releasing);
        // The very request a record kept, refused while its ticket reads open: not done.
        const QString text = c->facts.recorded
                                 ? c->text.ui(u"closeLeftReleased"_s, {{u"talao"_s, c->ticket()}})
                                 : refusalText(c->partial(), c->posted.reply.value_or(QString()), c->text);
        co_return outcomeOf(*c, K::refused, text);
    }
    case V::pending: {
        auto asking = pending(c);
        co_return co_await std::move(asking);
    }
    case V::settlePart: {
        auto settling = settlePart(c);
        co_return co_await std::move(settling);
    }
    case V::stepAside: {
        auto stepping = stepAside(c);
        co_return co_await std::move(stepping);
    }
    case V::announce:
        co_return outcomeOf(
            *c, K::announced,
            c->text.ui(u"closeWentOut"_s, {{u"talao"_s, c->ticket()}, {u"tecla"_s, c->text.ui(u"close"_s)}}));
    case V::keep:
        co_return outcomeOf(*c, K::nothing);
    case V::release:
    case V::forget:
    case V::take:
    case V::notThisSale: {
        auto releasing = release(c, verdict);
        co_return co_await std::move(releasing);
    }
    case V::readFirst:
    case V::sendAgain:
        break;
    }
    co_return outcomeOf(*c, K::pending, pendingTitle(*c));
}

} // namespace

QCoro::Task<std::optional<PosCloseOutcome>> posCloseExecute(std::shared_ptr<PosCloseCase> c)
{
    // Each turn reads once or sends once; the decision never asks for a second resend.
    for (int turn = 0; turn < 6; ++turn) {
        const V verdict = PosSaleClose::decide(c->facts);
        if (verdict == V::readFirst) {
            // Without any answer the ticket is read a few times; any other reply gets one read.
            const bool lost = c->facts.step == PosCloseStep::sent && c->facts.reply == PosCloseReplyKind::none;
            auto reading = lost ? PosSaleClose::settleByReading(c->data, c->check(), c->comId(), c->sale())
                                : PosSaleClose::readBack(c->data, c->check(), c->comId(), c->sale());
            c->seen = co_await std::move(reading);
            c->facts.read = c->seen.kind;
            continue;
        }
        if (verdict == V::sendAgain) {
            // The record's very request, under its ComId: the server issues at most one document
            // for it, and its answer decides.
            auto posting = PosCloseKeeper::postRecorded(c->data, c->key);
            c->posted = co_await std::move(posting);
            if (c->posted.noRequest) {
                auto asking = pending(c);
                co_return co_await std::move(asking);
            }
            if (!c->posted.sent || c->posted.comId.isEmpty())
                // Nothing went out (the keychain, or the close under way): it stays as it was.
                co_return outcomeOf(*c, K::pending, pendingTitle(*c));
            c->facts.recorded = c->facts.recorded || c->facts.step != PosCloseStep::sent;
            c->facts.step = PosCloseStep::sent;
            c->facts.resend = true;
            c->facts.reply = PosSaleClose::classify(c->partial(), c->posted.reply, c->posted.comId, c->posted.status,
                                                    c->posted.unreadable);
            c->facts.named = c->facts.reply != PosCloseReplyKind::accepted || !issuedBy(*c, *c->posted.reply).isEmpty();
            c->facts.saysClosed = c->facts.reply == PosCloseReplyKind::refused && saysClosed(*c->posted.reply);
            c->facts.read.reset();
            c->seen = {};
            continue;
        }
        auto acting = act(c, verdict);
        co_return co_await std::move(acting);
    }
    co_return outcomeOf(*c, K::pending, pendingTitle(*c));
}
