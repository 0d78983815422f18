// The steps of a close, each gathering the facts of one record for the one executor: a press of
// the close key (before the payment page, and before the first write), the send, a write outside a
// close, the start, the cashier's choice, and an issued close confirmed.

#include "pos_close_case.h"

#include "platform/platform_error.h"
#include "pos_close_attempt_store.h"

using namespace Qt::StringLiterals;

namespace {

using CasePtr = std::shared_ptr<PosCloseCase>;

// At most this many records left open are settled when the point of sale starts; the others wait
// for the next start, where they come first.
constexpr int startRecords = 24;

PosCloseOutcome plain(PosCloseOutcomeKind kind, QString text = QString())
{
    PosCloseOutcome outcome;
    outcome.kind = kind;
    outcome.text = std::move(text);
    return outcome;
}

// A case for the record stored under the key: its facts as met by the step.
CasePtr caseOf(GlobalData data, PosText text, QString key, const QString &stored, PosCloseStep step)
{
    auto c = std::make_shared<PosCloseCase>();
    c->data = std::move(data);
    c->text = std::move(text);
    c->key = std::move(key);
    c->stored = stored;
    c->facts.step = step;
    std::optional<PosCloseRecord> record = PosCloseRecord::fromText(stored);
    if (!record || !PosCloseKeeper::belongs(c->data, c->key, *record)) {
        c->facts.met = PosCloseMet::unreadable;
        return c;
    }
    c->record = std::move(record);
    c->known = PosCloseKeeper::knownOf(*c->record);
    c->facts.known = c->known.kind;
    c->facts.met = c->record->check.partial ? PosCloseMet::part : PosCloseMet::other;
    return c;
}

// What meets a close (or a write outside one) in the ticket's record. A record settled goes, and
// the ticket's key is read again: at most once per record met.
[[nodiscard]] QCoro::Task<PosCloseOutcome> meet(GlobalData data, std::optional<PosCloseKind> kind, QString ticket,
                                                PosCloseStep step, PosText text)
{
    const QString key = PosCloseAttemptStore::keyOf(data, ticket);
    const QString fingerprint = kind ? PosCloseKeeper::fingerprintOf(*kind) : QString();
    QStringList notes;
    for (int round = 0; round < 3; ++round) {
        std::optional<QString> stored;
        try {
            auto reading = PosCloseAttemptStore::read(key);
            stored = co_await std::move(reading);
        } catch (const PlatformError &) {
            co_return plain(PosCloseOutcomeKind::notSent, text.ui(u"closeRecordUnavailable"_s));
        }
        if (!stored) {
            PosCloseOutcome ready = plain(PosCloseOutcomeKind::ready);
            ready.notes = notes;
            co_return ready;
        }
        CasePtr c = caseOf(data, text, key, *stored, step);
        c->notes = notes;
        if (kind && c->record && c->record->fingerprint == fingerprint)
            c->facts.met = PosCloseMet::same;
        if (PosCloseAttemptStore::inFlight(key)) {
            // Under way: another close of the ticket as far as this one can tell.
            PosCloseOutcome busy = plain(PosCloseOutcomeKind::pending);
            busy.ticket = ticket;
            busy.key = key;
            busy.notes = notes;
            busy.text = text.ui(u"closeInFlight"_s, {{u"talao"_s, ticket}});
            co_return busy;
        }
        auto executing = posCloseExecute(c);
        std::optional<PosCloseOutcome> outcome = co_await std::move(executing);
        notes = c->notes;
        if (outcome)
            co_return *outcome;
    }
    co_return plain(PosCloseOutcomeKind::pending);
}

} // namespace

void PosSaleClose::_forgetRun()
{
    PosCloseKeeper::forgetRun();
}

QCoro::Task<PosCloseOutcome> PosSaleClose::begin(GlobalData data, PosCloseKind kind, PosText text)
{
    const QString ticket = kind.ticket();
    auto meeting = meet(data, kind, ticket, PosCloseStep::met, text);
    PosCloseOutcome outcome = co_await std::move(meeting);
    if (outcome.kind == PosCloseOutcomeKind::ready) {
        // The index is the close's first write to the keychain: one it refuses keeps nothing.
        auto listing = PosCloseKeeper::listed(data, PosCloseAttemptStore::keyOf(data, ticket));
        if (!co_await std::move(listing)) {
            PosCloseOutcome refused = plain(PosCloseOutcomeKind::notSent, text.ui(u"closeRecordNotWritable"_s));
            refused.notes = outcome.notes;
            co_return refused;
        }
    }
    co_return outcome;
}

QCoro::Task<PosCloseOutcome> PosSaleClose::beforeClose(GlobalData data, QString ticket, PosText text)
{
    auto meeting = meet(std::move(data), std::nullopt, std::move(ticket), PosCloseStep::met, std::move(text));
    co_return co_await std::move(meeting);
}

QCoro::Task<PosCloseOutcome> PosSaleClose::beforeWrite(GlobalData data, QString ticket, PosText text)
{
    auto meeting = meet(std::move(data), std::nullopt, std::move(ticket), PosCloseStep::write, std::move(text));
    co_return co_await std::move(meeting);
}

QCoro::Task<PosCloseOutcome> PosSaleClose::send(GlobalData data, PosCloseKind kind, bool repeat, PosText text)
{
    auto posting = PosCloseKeeper::post(data, kind);
    const PosCloseKeeper::Posted posted = co_await std::move(posting);
    auto c = std::make_shared<PosCloseCase>();
    c->data = data;
    c->text = text;
    c->key = PosCloseAttemptStore::keyOf(data, kind.ticket());
    c->kind = kind;
    c->posted = posted;
    if (!posted.sent) {
        // The keychain failed at the record, before the post: a first send issued nothing; a
        // resend leaves the close it repeats as it was.
        if (!repeat)
            co_return plain(PosCloseOutcomeKind::notSent, text.ui(u"closeRecordFailed"_s));
        PosCloseOutcome outcome = plain(PosCloseOutcomeKind::pending, text.ui(u"closeRecordUnavailable"_s));
        outcome.ticket = kind.ticket();
        outcome.key = c->key;
        outcome.partial = kind.partial();
        outcome.sale = kind.sale;
        co_return outcome;
    }
    if (posted.comId.isEmpty()) {
        // In flight, or another close's record: nothing went out.
        const bool busy = PosCloseAttemptStore::inFlight(c->key);
        PosCloseOutcome outcome =
            plain(PosCloseOutcomeKind::pending, busy ? text.ui(u"closeInFlight"_s, {{u"talao"_s, kind.ticket()}})
                                                     : pendingText({}, kind.ticket(), kind.partial(), text));
        outcome.ticket = kind.ticket();
        outcome.key = c->key;
        outcome.partial = kind.partial();
        outcome.sale = kind.sale;
        co_return outcome;
    }
    c->facts.step = PosCloseStep::sent;
    c->facts.reply = classify(kind.partial(), posted.reply, posted.comId, posted.status, posted.unreadable);
    c->facts.resend = repeat;
    if (c->facts.reply == PosCloseReplyKind::accepted)
        c->facts.named = !kind.partial() || !partIssuedTicket(*posted.reply).isEmpty();
    auto executing = posCloseExecute(c);
    const std::optional<PosCloseOutcome> outcome = co_await std::move(executing);
    co_return outcome.value_or(plain(PosCloseOutcomeKind::nothing));
}

QCoro::Task<> PosSaleClose::confirmed(GlobalData data, QString key, bool letGo)
{
    if (key.isEmpty())
        co_return;
    std::optional<QString> stored;
    try {
        auto reading = PosCloseAttemptStore::read(key);
        stored = co_await std::move(reading);
    } catch (const PlatformError &) {
        co_return;
    }
    if (!stored)
        co_return;
    CasePtr c = caseOf(data, PosText::fromCode(u"pt"_s), key, *stored, PosCloseStep::confirmed);
    if (!c->record)
        co_return;
    c->facts.letGo = letGo;
    auto executing = posCloseExecute(c);
    co_await std::move(executing);
}

QCoro::Task<PosCloseOutcome> PosSaleClose::choose(GlobalData data, PosCloseOutcome question, PosCloseChoice choice,
                                                  PosText text)
{
    if (choice == PosCloseChoice::wait || question.key.isEmpty())
        co_return plain(PosCloseOutcomeKind::nothing);
    std::optional<QString> stored;
    try {
        auto reading = PosCloseAttemptStore::read(question.key);
        stored = co_await std::move(reading);
    } catch (const PlatformError &) {
        co_return plain(PosCloseOutcomeKind::refused, text.ui(u"pendingCloseReleaseFailed"_s));
    }
    // Settled meanwhile (another press, the start): nothing is left to choose.
    if (!stored)
        co_return plain(PosCloseOutcomeKind::nothing);
    CasePtr c = caseOf(data, text, question.key, *stored, PosCloseStep::chosen);
    if (c->record && c->record->comId != question.comId)
        co_return plain(PosCloseOutcomeKind::nothing);
    // A record that cannot be read can only be let go.
    if (!c->record && choice != PosCloseChoice::release)
        co_return plain(PosCloseOutcomeKind::nothing);
    c->facts.choice = choice;
    c->seen = question.seen;
    c->found = question.found;
    auto executing = posCloseExecute(c);
    const std::optional<PosCloseOutcome> outcome = co_await std::move(executing);
    co_return outcome.value_or(plain(PosCloseOutcomeKind::nothing));
}

QCoro::Task<QList<PosCloseOutcome>> PosSaleClose::settleLeft(GlobalData data, PosText text)
{
    QList<PosCloseOutcome> found;
    QStringList keys;
    try {
        auto listing = PosCloseAttemptStore::listed(data);
        keys = co_await std::move(listing);
    } catch (const PlatformError &) {
        co_return found;
    }
    // The index is read once and rewritten once for the whole pass.
    QStringList gone;
    QStringList visited;
    for (const QString &key : keys.first(std::min<qsizetype>(keys.size(), startRecords))) {
        if (PosCloseAttemptStore::inFlight(key))
            continue;
        std::optional<QString> stored;
        try {
            auto reading = PosCloseAttemptStore::read(key);
            stored = co_await std::move(reading);
        } catch (const PlatformError &) {
            continue;
        }
        if (!stored) {
            // Listed before a record that was never written, or whose release left the index.
            gone.append(key);
            continue;
        }
        visited.append(key);
        CasePtr c = caseOf(data, text, key, *stored, PosCloseStep::start);
        c->gone = &gone;
        auto executing = posCloseExecute(c);
        const std::optional<PosCloseOutcome> outcome = co_await std::move(executing);
        if (outcome && outcome->kind != PosCloseOutcomeKind::nothing)
            found.append(*outcome);
    }
    try {
        auto reordering = PosCloseAttemptStore::reorder(data, gone, visited);
        co_await std::move(reordering);
    } catch (const PlatformError &) {
    }
    co_return found;
}
