// The close's record in the keychain, owned here alone: what a close meets before its first
// write, the post under the record, and every release.

#include "pos_sale_close.h"

#include "foundation/runtime/vl_timings.h"
#include "platform/platform_error.h"
#include "pos_close_reply.h"
#include "pos_close_uncertain_exception.h"
#include "pos_errors.h"
#include "shared_functions.h"

#include <QXmlStreamReader>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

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

// The outcome noted in a record for its own ComId: "refused", the issued ticket, or none.
struct Noted
{
    bool refused = false;
    QString issued;
};

std::optional<Noted> notedIn(const QJsonObject &record)
{
    const QJsonObject outcome = record.value(u"outcome"_s).toObject();
    const QString comId = record.value(u"comId"_s).toString();
    if (comId.isEmpty() || outcome.value(u"comId"_s).toString() != comId)
        return std::nullopt;
    if (outcome.value(u"refused"_s).toBool())
        return Noted{true, {}};
    const QString issued = outcome.value(u"issued"_s).toString();
    if (issued.isEmpty())
        return std::nullopt;
    return Noted{false, issued};
}

[[nodiscard]] QCoro::Task<PosCloseRecordStanding> standingOf(GlobalData data, PosCloseKind kind)
{
    if (kind.partial()) {
        auto asking = PosService::partialCloseStanding(data, kind.part, kind.scope);
        co_return co_await std::move(asking);
    }
    auto asking = PosService::closeStanding(data, kind.full, kind.scope);
    co_return co_await std::move(asking);
}

// The record as kept; none when there is none or the keychain cannot say (`readable` false).
struct Kept
{
    bool readable = false;
    std::optional<QJsonObject> record;
};

[[nodiscard]] QCoro::Task<Kept> keptRecord(GlobalData data, QString ticket)
{
    try {
        auto reading = PosCloseAttemptStore::record(data, ticket);
        const std::optional<QJsonObject> record = co_await std::move(reading);
        co_return Kept{true, record};
    } catch (const PlatformError &) {
        co_return Kept{};
    }
}

PosCloseOutcome issuedAgain(QString reply, QString issued, QString comId)
{
    PosCloseOutcome outcome;
    outcome.comId = std::move(comId);
    outcome.kind = PosCloseOutcomeKind::issued;
    outcome.reply = std::move(reply);
    outcome.issued = std::move(issued);
    outcome.again = true;
    return outcome;
}

} // namespace

QCoro::Task<PosSaleClose::Posted> PosSaleClose::post(GlobalData data, PosCloseKind kind)
{
    PosCloseAttemptStore::BodyBuilder built;
    PosCloseAttemptStore::Acceptance accepts;
    if (kind.partial()) {
        // As its record's fingerprint was taken: a request its rules refuse leaves no record.
        built = PosService::partialCloseBody(PosService::partialCloseChecked(kind.part));
        accepts = [](const QString &reply, const QString &id) {
            const PosPartialCloseStanding standing = PosPartialCloseContract::standing(reply, id);
            return standing == PosPartialCloseStanding::Accepted || standing == PosPartialCloseStanding::Incomplete;
        };
    } else {
        built = PosService::closeBody(kind.full);
        (void)built(QString(), QString());
        accepts = [](const QString &reply, const QString &) { return PosCloseReply::accepts(reply); };
    }
    auto comId = std::make_shared<QString>();
    PosCloseAttemptStore::BodyBuilder body = [built, comId](const QString &id, const QString &session) {
        if (!id.isEmpty())
            *comId = id;
        return built(id, session);
    };
    const std::optional<QString> address = PosService::_apiOverride(data);
    auto answered = std::make_shared<Answered>();
    // The store raises a keychain error only before its post, and keeps to itself a failure to
    // store the accepted reply after it.
    try {
        auto sending = PosCloseAttemptStore::send(
            data, kind.ticket(), kind.scope, body, [data] { return PosService::newComId(data); },
            [address, answered](QString text) { return postClose(address, std::move(text), answered); }, accepts,
            nullptr, kind.check.toJson());
        const QString reply = co_await std::move(sending);
        co_return Posted{true, answered->posted, reply, answered->status, answered->unreadable, *comId};
    } catch (const PosCloseUncertainException &) {
        co_return Posted{true, answered->posted, std::nullopt, 0, false, answered->posted ? *comId : QString()};
    } catch (const PlatformError &) {
        co_return Posted{};
    }
}

QCoro::Task<PosCloseOutcome> PosSaleClose::begin(GlobalData data, PosCloseKind kind, PosText text)
{
    for (int asked = 0;; ++asked) {
        auto asking = standingOf(data, kind);
        const PosCloseRecordStanding standing = co_await std::move(asking);
        switch (standing) {
        case PosCloseRecordStanding::unavailable: {
            PosCloseOutcome outcome;
            outcome.kind = PosCloseOutcomeKind::notSent;
            outcome.text = text.ui(u"closeRecordUnavailable"_s);
            co_return outcome;
        }
        case PosCloseRecordStanding::readOnly: {
            PosCloseOutcome outcome;
            outcome.kind = PosCloseOutcomeKind::notSent;
            outcome.text = text.ui(u"closeRecordNotWritable"_s);
            co_return outcome;
        }
        case PosCloseRecordStanding::free: {
            PosCloseOutcome outcome;
            outcome.kind = PosCloseOutcomeKind::ready;
            co_return outcome;
        }
        case PosCloseRecordStanding::same:
        case PosCloseRecordStanding::other:
            break;
        }
        auto reading = keptRecord(data, kind.ticket());
        const Kept kept = co_await std::move(reading);
        const QJsonObject record = kept.record.value_or(QJsonObject());
        const QString comId = record.value(u"comId"_s).toString();
        // An issued close's record stays until the table no longer lists the ticket: any close
        // of the ticket meanwhile shows its document again and sends nothing.
        if (record.value(u"response"_s).isString()) {
            const QString reply = record.value(u"response"_s).toString();
            const bool partial = PosCloseCheck::fromJson(record.value(u"check"_s).toObject())
                                     .value_or(PosCloseCheck{})
                                     .partial;
            const QString issued = partial ? partIssuedTicket(reply) : kind.ticket();
            if (!issued.isEmpty())
                co_return issuedAgain(reply, issued, comId);
        }
        if (const std::optional<Noted> noted = notedIn(record)) {
            if (!noted->refused)
                co_return issuedAgain(QString(), noted->issued, comId);
            // Refused under its own ComId, kept only because the keychain refused its release.
            if (asked == 0) {
                auto releasing = release(data, kind.ticket());
                if (co_await std::move(releasing))
                    continue;
            }
        }
        if (standing == PosCloseRecordStanding::same) {
            PosCloseOutcome outcome;
            outcome.kind = PosCloseOutcomeKind::repeat;
            co_return outcome;
        }
        // Another close of the ticket whose answer is unknown: one read settles it when it ties
        // its document; anything else leaves it to the cashier.
        PosCloseOutcome pending;
        pending.kind = PosCloseOutcomeKind::pending;
        const std::optional<PosCloseCheck> check = PosCloseCheck::fromJson(record.value(u"check"_s).toObject());
        if (!check || comId.isEmpty())
            co_return pending;
        auto readingBack = readBack(data, *check, comId);
        pending.seen = co_await std::move(readingBack);
        if (pending.seen.kind == PosCloseReadBack::issuedTied && !check->partial) {
            try {
                auto noting = PosCloseAttemptStore::remember(
                    data, kind.ticket(), QJsonObject{{u"comId"_s, comId}, {u"issued"_s, pending.seen.documentTicket}});
                co_await std::move(noting);
            } catch (const PlatformError &) {
            }
            co_return issuedAgain(QString(), pending.seen.documentTicket, comId);
        }
        co_return pending;
    }
}

QCoro::Task<bool> PosSaleClose::release(GlobalData data, QString ticket, std::optional<bool> issued)
{
    std::optional<QString> comId;
    if (issued) {
        auto reading = keptRecord(data, ticket);
        const Kept kept = co_await std::move(reading);
        if (kept.record)
            comId = kept.record->value(u"comId"_s).toString();
    }
    try {
        auto releasing = PosCloseAttemptStore::confirm(data, ticket);
        co_await std::move(releasing);
        co_return true;
    } catch (const PlatformError &) {
    }
    // Kept: what became of it is noted under its ComId when the keychain takes that, so that the
    // next close of the ticket knows it without a read.
    if (comId && !comId->isEmpty()) {
        QJsonObject outcome{{u"comId"_s, *comId}};
        if (*issued)
            outcome.insert(u"issued"_s, ticket);
        else
            outcome.insert(u"refused"_s, true);
        try {
            auto noting = PosCloseAttemptStore::remember(data, ticket, outcome);
            co_await std::move(noting);
        } catch (const PlatformError &) {
        }
    }
    co_return false;
}

QCoro::Task<PosCloseRecordStanding> PosSaleClose::ticketStanding(GlobalData data, QString ticket)
{
    auto asking = PosCloseAttemptStore::ticketStanding(data, ticket);
    const PosCloseRecordStanding standing = co_await std::move(asking);
    if (standing != PosCloseRecordStanding::other)
        co_return standing;
    auto reading = keptRecord(data, ticket);
    const Kept kept = co_await std::move(reading);
    const std::optional<Noted> noted = kept.record ? notedIn(*kept.record) : std::nullopt;
    if (!noted || !noted->refused)
        co_return standing;
    auto releasing = release(data, ticket);
    if (!co_await std::move(releasing))
        co_return standing;
    auto again = PosCloseAttemptStore::ticketStanding(data, ticket);
    co_return co_await std::move(again);
}

QCoro::Task<std::optional<bool>> PosSaleClose::keepsFullClose(GlobalData data, QString ticket)
{
    auto reading = keptRecord(data, ticket);
    const Kept kept = co_await std::move(reading);
    if (!kept.record)
        co_return std::nullopt;
    const std::optional<PosCloseCheck> check = PosCloseCheck::fromJson(kept.record->value(u"check"_s).toObject());
    if (!check)
        co_return std::nullopt;
    co_return !check->partial;
}
