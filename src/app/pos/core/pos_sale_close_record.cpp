// The close's record, owned here alone: what a close meets before its first write, the post under
// the record, what this run knows for certain, every release, and the records left at the start.

#include "pos_sale_close.h"

#include "foundation/runtime/vl_timings.h"
#include "platform/platform_error.h"
#include "pos_close_attempt_store.h"
#include "pos_close_reply.h"
#include "pos_errors.h"
#include "pos_fiscal_parser.h"
#include "shared_functions.h"

#include <QCryptographicHash>
#include <QHash>
#include <QXmlStreamReader>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What this run received for certain of a close, by its ComId: kept beside the keychain, which
// may refuse to note it.
struct Known
{
    PosCloseKnown kind = PosCloseKnown::nothing;
    QString issued;                  // the ticket its document is read under
    std::optional<QString> response; // its accepted reply
};

QHash<QString, Known> &known()
{
    static QHash<QString, Known> byComId;
    return byComId;
}

void remember(const QString &comId, Known what)
{
    Known &kept = known()[comId];
    // What is certain is never overwritten by what is not.
    if (kept.kind == PosCloseKnown::issued || kept.kind == PosCloseKnown::refused)
        return;
    kept = std::move(what);
}

// What is known of a record's close: its accepted reply, its note, or this run's memory.
Known knownOf(const PosCloseRecord &record)
{
    Known found;
    if (record.response) {
        found = {PosCloseKnown::issued,
                 record.check.partial ? PosSaleClose::partIssuedTicket(*record.response) : record.check.place.ticket,
                 record.response};
    } else if (record.noted == PosCloseNoted::issued) {
        found = {PosCloseKnown::issued, record.issued.isEmpty() ? record.check.place.ticket : record.issued, {}};
    } else if (record.noted == PosCloseNoted::refused) {
        found.kind = PosCloseKnown::refused;
    } else if (record.noted == PosCloseNoted::answered) {
        found.kind = PosCloseKnown::answered;
    }
    const auto kept = known().constFind(record.comId);
    if (kept != known().constEnd() && (found.kind == PosCloseKnown::nothing || found.kind == PosCloseKnown::answered))
        return *kept;
    return found;
}

bool wellFormedXml(const QString &text)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// What one post of a close answered, beyond its text.
struct Answered
{
    bool posted = false;
    int status = 0;
    bool unreadable = false;
};

// Posts a close (120 s). No reply, a cut one or a gateway's page answers nothing; a body that is
// no XML is answered (it may follow a commit) and marked unreadable.
[[nodiscard]] QCoro::Task<std::optional<QString>> postClose(std::optional<QString> address, QString body,
                                                            std::shared_ptr<Answered> answered)
{
    answered->posted = true;
    auto posting = SharedFunctions().soapPostWriteAnswer(SharedFunctions::mobSoapAction(), body, address,
                                                         VlTimings::current().posCloseRequest);
    const std::optional<SharedFunctions::Answer> answer = co_await std::move(posting);
    if (!answer || answer->body.trimmed().isEmpty())
        co_return std::nullopt;
    answered->status = answer->status;
    answered->unreadable = !wellFormedXml(answer->body);
    co_return answer->body;
}

using BodyBuilder = PosService::CloseBody;

BodyBuilder bodyOf(const PosCloseKind &kind)
{
    // A partial close as its record's fingerprint is taken: a request its rules refuse raises here.
    return kind.partial() ? PosService::partialCloseBody(PosService::partialCloseChecked(kind.part))
                          : PosService::closeBody(kind.full);
}

// SHA-256 of the body without Session and ComId, and the close's scope.
QString fingerprintOf(const BodyBuilder &body, const QString &scope)
{
    const QString text = body(QString(), QString()) + u'|' + scope;
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A record another close may write over: its own close is known refused, or it keeps a part
// whose document is known issued (the keychain refused only to let it go).
bool replaceable(const PosCloseRecord &record)
{
    const Known what = knownOf(record);
    return what.kind == PosCloseKnown::refused || (record.check.partial && what.kind == PosCloseKnown::issued);
}

// Lists the record's key in the index: whether the keychain took the write.
[[nodiscard]] QCoro::Task<bool> listed(GlobalData data, QString key)
{
    try {
        auto listing = PosCloseAttemptStore::list(data, key);
        co_await std::move(listing);
    } catch (const PlatformError &) {
        co_return false;
    }
    co_return true;
}

// Leaves the in-flight set on every way out.
struct InFlight
{
    QString key;
    ~InFlight() { PosCloseAttemptStore::leave(key); }
};

PosCloseOutcome outcomeOf(PosCloseOutcomeKind kind, QString text = QString())
{
    PosCloseOutcome outcome;
    outcome.kind = kind;
    outcome.text = std::move(text);
    return outcome;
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

} // namespace

void PosSaleClose::_forgetRun()
{
    known().clear();
}

QCoro::Task<> PosSaleClose::note(GlobalData data, QString key, QString comId, PosCloseNoted noted, QString issued)
{
    static const PosCloseKnown kinds[] = {PosCloseKnown::nothing, PosCloseKnown::answered, PosCloseKnown::issued,
                                          PosCloseKnown::refused};
    remember(comId, {kinds[int(noted)], issued, {}});
    try {
        auto reading = PosCloseAttemptStore::read(key);
        const std::optional<QString> stored = co_await std::move(reading);
        std::optional<PosCloseRecord> record = stored ? PosCloseRecord::fromText(*stored) : std::nullopt;
        if (!record || record->comId != comId)
            co_return;
        record->noted = noted;
        record->issued = issued;
        auto writing = PosCloseAttemptStore::write(data, key, record->toText());
        co_await std::move(writing);
    } catch (const PlatformError &) {
        // Kept for the run: the next press of this run uses it.
    }
}

QCoro::Task<bool> PosSaleClose::letGo(GlobalData data, QString key, QString comId, PosCloseNoted noted, QString issued)
{
    try {
        auto removing = PosCloseAttemptStore::remove(data, key);
        co_await std::move(removing);
        // Gone with its record: nothing of it is needed any more.
        known().remove(comId);
        co_return true;
    } catch (const PlatformError &) {
    }
    auto noting = note(data, key, comId, noted, issued);
    co_await std::move(noting);
    co_return false;
}

QCoro::Task<bool> PosSaleClose::release(GlobalData data, QString key)
{
    try {
        auto reading = PosCloseAttemptStore::read(key);
        const std::optional<QString> stored = co_await std::move(reading);
        const std::optional<PosCloseRecord> record = stored ? PosCloseRecord::fromText(*stored) : std::nullopt;
        auto removing = PosCloseAttemptStore::remove(data, key);
        co_await std::move(removing);
        if (record)
            known().remove(record->comId);
        co_return true;
    } catch (const PlatformError &) {
        co_return false;
    }
}

QCoro::Task<> PosSaleClose::confirmed(GlobalData data, QString key, bool letGoNow)
{
    PosCloseFacts facts;
    facts.step = PosCloseStep::confirmed;
    facts.letGo = letGoNow;
    if (decide(facts) != PosCloseVerdict::release)
        co_return;
    QString ticket;
    QString comId;
    QString issued;
    try {
        auto reading = PosCloseAttemptStore::read(key);
        const std::optional<QString> stored = co_await std::move(reading);
        const std::optional<PosCloseRecord> record = stored ? PosCloseRecord::fromText(*stored) : std::nullopt;
        if (!record)
            co_return;
        comId = record->comId;
        ticket = record->check.place.ticket;
        issued = knownOf(*record).issued;
    } catch (const PlatformError &) {
        co_return;
    }
    auto releasing = letGo(data, key, comId, PosCloseNoted::issued, issued.isEmpty() ? ticket : issued);
    co_await std::move(releasing);
}

QCoro::Task<PosSaleClose::Posted> PosSaleClose::post(GlobalData data, PosCloseKind kind)
{
    const BodyBuilder built = bodyOf(kind);
    const QString fingerprint = fingerprintOf(built, kind.scope);
    const QString key = PosCloseAttemptStore::keyOf(data, kind.ticket());
    // A second send of the ticket's close while one is under way: nothing goes out.
    if (!PosCloseAttemptStore::enter(key))
        co_return Posted{true, false, std::nullopt, 0, false, QString()};
    const InFlight inFlight{key};

    PosCloseRecord record;
    try {
        auto reading = PosCloseAttemptStore::read(key);
        const std::optional<QString> stored = co_await std::move(reading);
        std::optional<PosCloseRecord> kept;
        if (stored) {
            kept = PosCloseRecord::fromText(*stored);
            if (!kept)
                throw PosFormatException(u"Registo de fecho pendente ilegível."_s);
            if (kept->fingerprint != fingerprint && !replaceable(*kept))
                co_return Posted{true, false, std::nullopt, 0, false, QString()};
        }
        if (kept && kept->fingerprint == fingerprint) {
            record = *kept;
        } else {
            // Written before anything is sent: a crash or a lost reply after the post leaves a
            // record that forces the same ComId on the next try, and the start finds it.
            record.fingerprint = fingerprint;
            record.comId = PosService::newComId(data);
            record.check = kind.check;
            record.sale = kind.sale;
            auto writing = PosCloseAttemptStore::write(data, key, record.toText());
            co_await std::move(writing);
        }
    } catch (const PlatformError &) {
        co_return Posted{};
    }

    const QString body = built(record.comId, data.sessionId());
    std::optional<QString> response = record.response;
    if (!response) {
        const auto kept = known().constFind(record.comId);
        if (kept != known().constEnd() && kept->response)
            response = kept->response;
    }
    if (response)
        co_return Posted{true, false, response, 200, false, record.comId};

    auto answered = std::make_shared<Answered>();
    auto posting = postClose(PosService::_apiOverride(data), body, answered);
    const std::optional<QString> reply = co_await std::move(posting);
    if (reply &&
        classify(kind, reply, record.comId, answered->status, answered->unreadable) == PosCloseReplyKind::accepted) {
        const QString issued = kind.partial() ? partIssuedTicket(*reply) : kind.ticket();
        remember(record.comId, {PosCloseKnown::issued, issued, reply});
        // Kept for a later replay. A keychain that refuses it now (locked since the first write)
        // changes nothing of the close, which goes on from the reply in hand and is known to the run.
        record.response = reply;
        try {
            auto keeping = PosCloseAttemptStore::write(data, key, record.toText());
            co_await std::move(keeping);
        } catch (const PlatformError &) {
        }
    }
    co_return Posted{true, true, reply, answered->status, answered->unreadable, record.comId};
}

QCoro::Task<PosCloseOutcome> PosSaleClose::meet(GlobalData data, PosCloseKind kind, bool close, PosText text)
{
    using V = PosCloseVerdict;
    const QString key = PosCloseAttemptStore::keyOf(data, kind.ticket());
    const QString fingerprint = close ? fingerprintOf(bodyOf(kind), kind.scope) : QString();
    PosCloseOutcome outcome = outcomeOf(PosCloseOutcomeKind::ready);
    // A record settled goes, and the ticket's key is read again: at most once per record met.
    for (int round = 0; round < 3; ++round) {
        std::optional<QString> stored;
        try {
            auto reading = PosCloseAttemptStore::read(key);
            stored = co_await std::move(reading);
        } catch (const PlatformError &) {
            co_return outcomeOf(PosCloseOutcomeKind::notSent, text.ui(u"closeRecordUnavailable"_s));
        }
        if (!stored) {
            // The index is the close's first write to the keychain: one it refuses keeps nothing.
            if (close) {
                auto listing = listed(data, key);
                if (!co_await std::move(listing))
                    co_return outcomeOf(PosCloseOutcomeKind::notSent, text.ui(u"closeRecordNotWritable"_s));
            }
            co_return outcome;
        }
        const std::optional<PosCloseRecord> record = PosCloseRecord::fromText(*stored);
        PosCloseOutcome pending = outcomeOf(PosCloseOutcomeKind::pending);
        pending.ticket = kind.ticket();
        pending.key = key;
        pending.notes = outcome.notes;
        // Unreadable, or under way: another close of the ticket as far as this one can tell.
        if (!record || PosCloseAttemptStore::inFlight(key))
            co_return pending;
        pending.comId = record->comId;
        pending.partial = record->check.partial;
        pending.sale = record->sale;

        PosCloseFacts facts;
        facts.step = PosCloseStep::met;
        facts.met = close && record->fingerprint == fingerprint ? PosCloseMet::same
                    : record->check.partial                     ? PosCloseMet::part
                                                                : PosCloseMet::other;
        const Known what = knownOf(*record);
        facts.known = what.kind;
        V verdict = decide(facts);
        PosCloseSeen seen;
        if (verdict == V::readFirst) {
            PosCloseCheck check = record->check;
            if (check.place.ticket.isEmpty())
                check.place = kind.check.place;
            auto reading = readBack(data, check, record->comId);
            seen = co_await std::move(reading);
            facts.read = seen.kind;
            verdict = decide(facts);
        }
        const QString documentTicket = seen.documentTicket.isEmpty() ? what.issued : seen.documentTicket;
        switch (verdict) {
        case V::ready:
            co_return outcome;
        case V::repeat:
            outcome.kind = PosCloseOutcomeKind::repeat;
            co_return outcome;
        case V::issuedBefore:
            pending.kind = PosCloseOutcomeKind::issuedBefore;
            pending.issued = documentTicket.isEmpty() ? kind.ticket() : documentTicket;
            co_return pending;
        case V::settlePart: {
            QString label = seen.document;
            if (label.isEmpty()) {
                auto naming = partLabel(data, documentTicket);
                label = co_await std::move(naming);
            }
            outcome.notes.append(
                text.ui(u"partCloseSettled"_s, {{u"talao"_s, kind.ticket()}, {u"documento"_s, label}}));
            auto releasing = letGo(data, key, record->comId, PosCloseNoted::issued, documentTicket);
            if (co_await std::move(releasing))
                continue;
            break; // the part is known issued: a close writes its record over it
        }
        case V::release: {
            auto releasing = letGo(data, key, record->comId, PosCloseNoted::refused);
            if (co_await std::move(releasing))
                continue;
            break; // known refused: a close writes its record over it
        }
        case V::stepAside: {
            // Kept under its own ComId, listed for the start; the ticket's key is free.
            try {
                auto writing = PosCloseAttemptStore::write(
                    data, PosCloseAttemptStore::keyOf(data, kind.ticket() + u'|' + record->comId), *stored);
                co_await std::move(writing);
                auto removing = PosCloseAttemptStore::remove(data, key);
                co_await std::move(removing);
            } catch (const PlatformError &) {
                co_return pending;
            }
            outcome.notes.append(text.ui(u"partCloseSetAside"_s, {{u"talao"_s, kind.ticket()}}));
            continue;
        }
        case V::pending:
        case V::readFirst:
        default:
            pending.seen = seen;
            co_return pending;
        }
        // A record the close may write over: the keychain must still take a write.
        if (close) {
            auto listing = listed(data, key);
            if (!co_await std::move(listing))
                co_return outcomeOf(PosCloseOutcomeKind::notSent, text.ui(u"closeRecordNotWritable"_s));
        }
        co_return outcome;
    }
    co_return outcomeOf(PosCloseOutcomeKind::pending);
}

QCoro::Task<PosCloseOutcome> PosSaleClose::begin(GlobalData data, PosCloseKind kind, PosText text)
{
    auto meeting = meet(data, std::move(kind), true, std::move(text));
    co_return co_await std::move(meeting);
}

QCoro::Task<PosCloseOutcome> PosSaleClose::beforeWrite(GlobalData data, QString ticket, PosText text)
{
    PosCloseKind kind;
    kind.check.place.ticket = ticket;
    auto meeting = meet(data, kind, false, text);
    PosCloseOutcome outcome = co_await std::move(meeting);
    if (outcome.kind == PosCloseOutcomeKind::issuedBefore) {
        // The ticket is closed by this till's document: nothing is written to it.
        outcome.kind = PosCloseOutcomeKind::refused;
        outcome.text = text.ui(u"ticketClosedByDocument"_s, {{u"talao"_s, ticket}});
    }
    co_return outcome;
}

QCoro::Task<QList<PosCloseOutcome>> PosSaleClose::settleLeft(GlobalData data, PosText text)
{
    using V = PosCloseVerdict;
    QList<PosCloseOutcome> found;
    QStringList keys;
    try {
        auto listing = PosCloseAttemptStore::listed(data);
        keys = co_await std::move(listing);
    } catch (const PlatformError &) {
        co_return found;
    }
    for (const QString &key : std::as_const(keys)) {
        if (PosCloseAttemptStore::inFlight(key))
            continue;
        std::optional<QString> stored;
        try {
            auto reading = PosCloseAttemptStore::read(key);
            stored = co_await std::move(reading);
            if (!stored) {
                // Listed before a record that was never written, or whose release left the index.
                auto unlisting = PosCloseAttemptStore::unlist(data, key);
                co_await std::move(unlisting);
                continue;
            }
        } catch (const PlatformError &) {
            continue;
        }
        const std::optional<PosCloseRecord> record = PosCloseRecord::fromText(*stored);
        if (!record || record->check.place.ticket.isEmpty())
            continue;
        PosCloseOutcome outcome = outcomeOf(PosCloseOutcomeKind::pending);
        outcome.ticket = record->check.place.ticket;
        outcome.key = key;
        outcome.comId = record->comId;
        outcome.partial = record->check.partial;
        outcome.sale = record->sale;
        const Known what = knownOf(*record);
        PosCloseFacts facts;
        facts.step = PosCloseStep::start;
        facts.known = what.kind;
        V verdict = decide(facts);
        if (verdict == V::readFirst) {
            auto reading = readBack(data, record->check, record->comId);
            outcome.seen = co_await std::move(reading);
            facts.read = outcome.seen.kind;
            verdict = decide(facts);
        }
        switch (verdict) {
        case V::issuedBefore:
            outcome.kind = PosCloseOutcomeKind::issuedBefore;
            outcome.issued = outcome.seen.documentTicket.isEmpty() ? what.issued : outcome.seen.documentTicket;
            if (outcome.issued.isEmpty())
                outcome.issued = outcome.ticket;
            break;
        case V::release: {
            // Nothing was committed: a keychain that keeps the record keeps that note with it, so
            // that the next close of the ticket writes over it.
            auto releasing = letGo(data, key, record->comId, PosCloseNoted::refused);
            co_await std::move(releasing);
            // A refusal was said when it came; a ticket no answer reached is said now.
            if (what.kind == PosCloseKnown::refused)
                continue;
            outcome.kind = PosCloseOutcomeKind::released;
            outcome.text = text.ui(u"closeLeftReleased"_s, {{u"talao"_s, outcome.ticket}});
            break;
        }
        default:
            break;
        }
        found.append(outcome);
    }
    co_return found;
}
