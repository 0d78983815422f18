// The one owner of a ticket's close record in the keychain: its standing, the post under it,
// its release, and the read that settles a record met again.

#include "classic_close_send.h"

#include "foundation/runtime/vl_timings.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/secure_storage.h"
#include "pos/core/customer_document_policy.h"
#include "pos/core/pos_close_reply.h"
#include "pos/core/pos_close_uncertain_exception.h"
#include "pos/core/pos_errors.h"
#include "pos/core/shared_functions.h"

#include <QHash>
#include <QJsonDocument>
#include <QXmlStreamReader>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Records whose outcome this run of the program knows (issued or refused) but whose release the
// keychain refused: by key, the ComId of that close and whether it issued a document.
struct KnownOutcome
{
    QString comId;
    bool issued = false;
};

QHash<QString, KnownOutcome> &knownOutcomes()
{
    static QHash<QString, KnownOutcome> known;
    return known;
}

bool wellFormedXml(const QString &text)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// Posts a close (120 s). A cut or garbled reply says nothing about the close: it counts as none.
// `status` receives the HTTP status of a reply that came.
[[nodiscard]] QCoro::Task<std::optional<QString>> postClose(std::optional<QString> address, QString body,
                                                            std::shared_ptr<int> status)
{
    auto posting = SharedFunctions().soapPostWriteAnswer(SharedFunctions::mobSoapAction(), body, address,
                                                         VlTimings::current().posCloseRequest);
    const std::optional<SharedFunctions::Answer> answer = co_await std::move(posting);
    if (!answer || !wellFormedXml(answer->body))
        co_return std::nullopt;
    *status = answer->status;
    co_return answer->body;
}

// The record kept for a ticket: none without one; unreadable when the keychain cannot say.
struct Kept
{
    bool readable = false;
    std::optional<QJsonObject> record; // none: no record, or one that is not a JSON object
    bool present = false;
};

[[nodiscard]] QCoro::Task<Kept> keptRecord(GlobalData data, QString ticket)
{
    SecureStorage *store = PlatformRegistry::secureStorage();
    if (!store)
        co_return Kept{};
    const QString key = co_await PosCloseAttemptStore::_key(data, ticket);
    std::optional<QString> text;
    try {
        auto reading = store->read(key);
        text = co_await std::move(reading);
    } catch (const PlatformError &) {
        co_return Kept{};
    }
    Kept kept{true, std::nullopt, text.has_value()};
    if (text) {
        const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
        if (document.isObject())
            kept.record = document.object();
    }
    co_return kept;
}

} // namespace

QCoro::Task<ClassicCloseRecord::Posted> ClassicCloseRecord::post(GlobalData data, ClassicCloseKind kind,
                                                                 std::shared_ptr<QString> comId)
{
    PosCloseAttemptStore::BodyBuilder body;
    PosCloseAttemptStore::Acceptance accepts;
    if (kind.partial()) {
        PosPartialCloseRequest request = kind.part;
        if (!CustomerDocumentPolicy::canIssue(request.documentType, request.contribuinte))
            throw PosFormatException(u"TAX_ID_REQUIRED"_s);
        request.table = PosService::_formatMesa(request.table); // as its record's fingerprint was taken
        body = [request, comId](const QString &id, const QString &session) {
            if (!id.isEmpty())
                *comId = id;
            return PosPartialCloseContract::buildSoapEnvelope(request, id, session);
        };
        accepts = [](const QString &reply, const QString &id) {
            const PosPartialCloseStanding standing = PosPartialCloseContract::standing(reply, id);
            return standing == PosPartialCloseStanding::Accepted || standing == PosPartialCloseStanding::Incomplete;
        };
    } else {
        // Built once before anything is stored: a request the rules refuse leaves no record.
        (void)PosService::closeEnvelope(kind.full, QString(), QString());
        body = [request = kind.full, comId](const QString &id, const QString &session) {
            if (!id.isEmpty())
                *comId = id;
            return PosService::closeEnvelope(request, id, session);
        };
        accepts = [](const QString &reply, const QString &) { return PosCloseReply::accepts(reply); };
    }
    const std::optional<QString> address = PosService::_apiOverride(data);
    // The rule: the store raises a keychain error only before its post, and keeps to itself a
    // failure to store the accepted reply after it.
    auto status = std::make_shared<int>(0);
    try {
        auto sending = PosCloseAttemptStore::send(
            data, kind.ticket(), kind.scope, body, [data] { return PosService::newComId(data); },
            [address, status](QString text) { return postClose(address, std::move(text), status); }, accepts, nullptr,
            kind.check.toJson());
        const QString reply = co_await std::move(sending);
        co_return Posted{true, reply, *status};
    } catch (const PosCloseUncertainException &) {
        co_return Posted{true, std::nullopt};
    } catch (const PlatformError &) {
        co_return Posted{false, std::nullopt};
    }
}

QCoro::Task<bool> ClassicCloseRecord::release(GlobalData data, QString ticket, QString comId, bool issued)
{
    const QString key = co_await PosCloseAttemptStore::_key(data, ticket);
    bool released = true;
    try {
        auto releasing = PosCloseAttemptStore::confirm(data, ticket);
        co_await std::move(releasing);
    } catch (const PlatformError &) {
        released = false;
    }
    if (released)
        knownOutcomes().remove(key);
    else if (!comId.isEmpty())
        knownOutcomes().insert(key, KnownOutcome{comId, issued});
    co_return released;
}

QCoro::Task<ClassicCloseRecord::Settled> ClassicCloseRecord::settle(GlobalData data, QString ticket)
{
    auto reading = keptRecord(data, ticket);
    const Kept kept = co_await std::move(reading);
    if (!kept.readable)
        co_return Settled::kept;
    if (!kept.present)
        co_return Settled::gone;
    if (!kept.record)
        co_return Settled::kept;
    const QString comId = kept.record->value(u"comId"_s).toString();
    const QString key = co_await PosCloseAttemptStore::_key(data, ticket);
    bool settled = !comId.isEmpty() && knownOutcomes().value(key).comId == comId;
    // An accepted reply kept with it: the close was issued.
    settled = settled || kept.record->value(u"response"_s).isString();
    if (!settled) {
        const std::optional<ClassicCloseCheck> check =
            ClassicCloseCheck::fromJson(kept.record->value(u"check"_s).toObject());
        if (!check)
            co_return Settled::kept;
        auto readingBack = ClassicCloseSend::readBack(data, *check, comId);
        const ClassicReadBack seen = co_await std::move(readingBack);
        // Issued (its document, or its part gone) or proven not issued (another document closed
        // the ticket). A ticket still open proves nothing of a close that may have committed.
        settled = seen == ClassicReadBack::issuedTied || seen == ClassicReadBack::issuedNotTied;
    }
    if (!settled)
        co_return Settled::kept;
    auto releasing = release(data, ticket, comId, true);
    const bool released = co_await std::move(releasing);
    co_return released ? Settled::gone : Settled::stuck;
}

QCoro::Task<PosCloseRecordStanding> ClassicCloseRecord::standing(GlobalData data, ClassicCloseKind kind)
{
    const auto ask = [data, kind]() {
        return kind.partial() ? PosService::partialCloseStanding(data, kind.part, kind.scope)
                              : PosService::closeStanding(data, kind.full, kind.scope);
    };
    auto asking = ask();
    const PosCloseRecordStanding standing = co_await std::move(asking);
    if (standing == PosCloseRecordStanding::same) {
        // Its own record, left by a refusal this run knows of: nothing of it stands, the close goes anew.
        const QString key = co_await PosCloseAttemptStore::_key(data, kind.ticket());
        const auto known = knownOutcomes().find(key);
        if (known == knownOutcomes().end() || known->issued)
            co_return standing;
        auto releasing = release(data, kind.ticket(), known->comId, false);
        if (!co_await std::move(releasing))
            co_return standing;
        auto again = ask();
        co_return co_await std::move(again);
    }
    if (standing != PosCloseRecordStanding::other)
        co_return standing;
    auto settling = settle(data, kind.ticket());
    const Settled settled = co_await std::move(settling);
    if (settled != Settled::gone)
        co_return standing;
    auto again = ask();
    co_return co_await std::move(again);
}

QCoro::Task<PosCloseRecordStanding> ClassicCloseRecord::ticketStanding(GlobalData data, QString ticket)
{
    auto asking = PosCloseAttemptStore::ticketStanding(data, ticket);
    const PosCloseRecordStanding standing = co_await std::move(asking);
    if (standing != PosCloseRecordStanding::other)
        co_return standing;
    auto settling = settle(data, ticket);
    const Settled settled = co_await std::move(settling);
    if (settled != Settled::gone)
        co_return standing;
    auto again = PosCloseAttemptStore::ticketStanding(data, ticket);
    co_return co_await std::move(again);
}

QCoro::Task<std::optional<bool>> ClassicCloseRecord::keepsFullClose(GlobalData data, QString ticket)
{
    auto reading = keptRecord(data, ticket);
    const Kept kept = co_await std::move(reading);
    if (!kept.record)
        co_return std::nullopt;
    const std::optional<ClassicCloseCheck> check =
        ClassicCloseCheck::fromJson(kept.record->value(u"check"_s).toObject());
    if (!check)
        co_return std::nullopt;
    co_return !check->partial;
}
