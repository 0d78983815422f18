// The close's record, owned here alone: what this run knows for certain, the post under the
// record, and every release.

#include "pos_close_keeper.h"

#include "foundation/runtime/vl_timings.h"
#include "platform/platform_error.h"
#include "pos_close_attempt_store.h"
#include "pos_envelope.h"
#include "pos_errors.h"
#include "shared_functions.h"

#include <QCryptographicHash>
#include <QHash>
#include <QXmlStreamReader>
#include <memory>

using namespace Qt::StringLiterals;

namespace PosCloseKeeper {

namespace {

// What this run received for certain of a close, by its ComId.
QHash<QString, Known> &known()
{
    static QHash<QString, Known> byComId;
    return byComId;
}

bool certain(PosCloseKnown kind)
{
    return kind == PosCloseKnown::issued || kind == PosCloseKnown::refused || kind == PosCloseKnown::shown;
}

void remember(const QString &comId, Known what)
{
    Known &kept = known()[comId];
    // What is certain is never overwritten by what is not; a document shown stays shown.
    if (certain(kept.kind) && !certain(what.kind))
        return;
    if (kept.kind == PosCloseKnown::shown)
        what.kind = PosCloseKnown::shown;
    kept = std::move(what);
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
    int status = 0;
    bool unreadable = false;
};

// Posts a close (120 s). No reply, a cut one or a gateway's page answers nothing; a body that is
// no XML is answered (it may follow a commit) and marked unreadable.
[[nodiscard]] QCoro::Task<std::optional<QString>> postClose(std::optional<QString> address, QString body,
                                                            std::shared_ptr<Answered> answered)
{
    auto posting = SharedFunctions().soapPostWriteAnswer(SharedFunctions::mobSoapAction(), body, address,
                                                         VlTimings::current().posCloseRequest);
    const std::optional<SharedFunctions::Answer> answer = co_await std::move(posting);
    if (!answer || answer->body.trimmed().isEmpty())
        co_return std::nullopt;
    answered->status = answer->status;
    answered->unreadable = !wellFormedXml(answer->body);
    co_return answer->body;
}

PosService::CloseBody bodyOf(const PosCloseKind &kind)
{
    // A partial close as its record's fingerprint is taken: a request its rules refuse raises here.
    return kind.partial() ? PosService::partialCloseBody(PosService::partialCloseChecked(kind.part))
                          : PosService::closeBody(kind.full);
}

QString fingerprintOfBody(const PosService::CloseBody &body, const QString &scope)
{
    const QString text = body(QString(), QString()) + u'|' + scope;
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

const QString emptySession = u"<Session></Session>"_s;

// The record's request as it goes now: its Session the run's own.
QString withSession(const QString &request, const QString &sessionId)
{
    QString body = request;
    return body.replace(emptySession, u"<Session>"_s + posXmlText(sessionId) + u"</Session>"_s);
}

// A record another close may write over: its own close is known refused, or it keeps a part
// whose document is known issued (the keychain refused only to let it go).
bool replaceable(const PosCloseRecord &record)
{
    const Known what = knownOf(record);
    return what.kind == PosCloseKnown::refused ||
           (record.check.partial && (what.kind == PosCloseKnown::issued || what.kind == PosCloseKnown::shown));
}

// Leaves the in-flight set on every way out.
struct InFlight
{
    QString key;
    ~InFlight() { PosCloseAttemptStore::leave(key); }
};

// The post of a record's request, its accepted reply kept for a later replay.
[[nodiscard]] QCoro::Task<Posted> postUnder(GlobalData data, QString key, PosCloseRecord record, QString body)
{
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
    const bool partial = record.check.partial;
    if (reply && PosSaleClose::classify(partial, reply, record.comId, answered->status, answered->unreadable) ==
                     PosCloseReplyKind::accepted) {
        const QString issued = partial ? PosSaleClose::partIssuedTicket(*reply) : record.check.place.ticket;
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

} // namespace

Known knownOf(const PosCloseRecord &record)
{
    Known found;
    const bool partial = record.check.partial;
    // An accepted reply counts only when it answers the record's own ComId (a part's names it).
    if (record.response &&
        PosSaleClose::classify(partial, record.response, record.comId) == PosCloseReplyKind::accepted) {
        found = {record.shown ? PosCloseKnown::shown : PosCloseKnown::issued,
                 partial ? PosSaleClose::partIssuedTicket(*record.response) : record.check.place.ticket,
                 record.response};
    } else if (record.noted == PosCloseNoted::issued) {
        found = {record.shown ? PosCloseKnown::shown : PosCloseKnown::notedIssued,
                 record.issued.isEmpty() ? record.check.place.ticket : record.issued,
                 {}};
    } else if (record.noted == PosCloseNoted::refused) {
        found.kind = PosCloseKnown::refused;
    } else if (record.noted == PosCloseNoted::answered) {
        found.kind = PosCloseKnown::answered;
    }
    const auto kept = known().constFind(record.comId);
    if (kept != known().constEnd() && (found.kind == PosCloseKnown::nothing || found.kind == PosCloseKnown::answered ||
                                       found.kind == PosCloseKnown::notedIssued || kept->kind == PosCloseKnown::shown))
        return *kept;
    return found;
}

void forgetRun()
{
    known().clear();
}

QString asideKey(const GlobalData &data, const QString &ticket, const QString &comId)
{
    return PosCloseAttemptStore::keyOf(data, ticket + u'|' + comId);
}

bool belongs(const GlobalData &data, const QString &key, const PosCloseRecord &record)
{
    const QString ticket = record.check.place.ticket;
    if (ticket.trimmed().isEmpty())
        return false;
    return key == PosCloseAttemptStore::keyOf(data, ticket) ||
           (record.check.partial && key == asideKey(data, ticket, record.comId));
}

QString fingerprintOf(const PosCloseKind &kind)
{
    return fingerprintOfBody(bodyOf(kind), kind.scope);
}

QCoro::Task<Posted> post(GlobalData data, PosCloseKind kind)
{
    const PosService::CloseBody built = bodyOf(kind);
    const QString fingerprint = fingerprintOfBody(built, kind.scope);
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
            if (!kept || !belongs(data, key, *kept))
                co_return Posted{true, false, std::nullopt, 0, false, QString()};
            if (kept->fingerprint != fingerprint && !replaceable(*kept))
                co_return Posted{true, false, std::nullopt, 0, false, QString()};
        }
        // The same close again keeps its record and ComId, unless that request was refused: a
        // server that recognises its ComIds would answer it refused again, so a new close is a new
        // request.
        if (kept && kept->fingerprint == fingerprint && knownOf(*kept).kind != PosCloseKnown::refused) {
            record = *kept;
        } else {
            // Written before anything is sent: a crash or a lost reply after the post leaves a
            // record that forces the same ComId on the next try, and the start finds it.
            record.fingerprint = fingerprint;
            record.comId = PosService::newComId(data);
            record.check = kind.check;
            record.sale = kind.sale;
        }
        if (record.request.isEmpty()) {
            record.request = built(record.comId, QString());
            auto writing = PosCloseAttemptStore::write(data, key, record.toText());
            co_await std::move(writing);
        }
    } catch (const PlatformError &) {
        co_return Posted{};
    }
    auto posting = postUnder(data, key, record, built(record.comId, data.sessionId()));
    co_return co_await std::move(posting);
}

QCoro::Task<Posted> postRecorded(GlobalData data, QString key)
{
    if (!PosCloseAttemptStore::enter(key))
        co_return Posted{true, false, std::nullopt, 0, false, QString()};
    const InFlight inFlight{key};
    std::optional<PosCloseRecord> record;
    try {
        auto reading = PosCloseAttemptStore::read(key);
        const std::optional<QString> stored = co_await std::move(reading);
        record = stored ? PosCloseRecord::fromText(*stored) : std::nullopt;
    } catch (const PlatformError &) {
        co_return Posted{};
    }
    // Only the record's very request goes again: a record that does not keep it sends nothing.
    if (!record || !belongs(data, key, *record))
        co_return Posted{true, false, std::nullopt, 0, false, QString()};
    if (!record->request.contains(emptySession))
        co_return Posted{true, false, std::nullopt, 0, false, QString(), true};
    QString body;
    try {
        body = withSession(record->request, data.sessionId());
    } catch (const std::exception &) {
        co_return Posted{true, false, std::nullopt, 0, false, QString()};
    }
    auto posting = postUnder(data, key, *record, body);
    co_return co_await std::move(posting);
}

QCoro::Task<> note(GlobalData data, QString key, QString comId, PosCloseNoted noted, QString issued, bool shown)
{
    static const PosCloseKnown kinds[] = {PosCloseKnown::nothing, PosCloseKnown::answered, PosCloseKnown::issued,
                                          PosCloseKnown::refused};
    remember(comId, {shown ? PosCloseKnown::shown : kinds[int(noted)], issued, {}});
    try {
        auto reading = PosCloseAttemptStore::read(key);
        const std::optional<QString> stored = co_await std::move(reading);
        std::optional<PosCloseRecord> record = stored ? PosCloseRecord::fromText(*stored) : std::nullopt;
        if (!record || record->comId != comId)
            co_return;
        record->noted = noted;
        record->issued = issued;
        record->shown = record->shown || shown;
        auto writing = PosCloseAttemptStore::write(data, key, record->toText());
        co_await std::move(writing);
    } catch (const PlatformError &) {
        // Kept for the run: the next press of this run uses it.
    }
}

QCoro::Task<bool> letGo(GlobalData data, QString key, QString comId, PosCloseNoted noted, QString issued,
                        QStringList *gone, bool shown)
{
    try {
        auto removing = PosCloseAttemptStore::remove(data, key, nullptr, !gone);
        co_await std::move(removing);
        if (gone)
            gone->append(key);
        // Gone with its record: nothing of it is needed any more.
        known().remove(comId);
        co_return true;
    } catch (const PlatformError &) {
    }
    auto noting = note(data, key, comId, noted, issued, shown);
    co_await std::move(noting);
    co_return false;
}

QCoro::Task<bool> listed(GlobalData data, QString key)
{
    try {
        auto listing = PosCloseAttemptStore::list(data, key);
        co_await std::move(listing);
    } catch (const PlatformError &) {
        co_return false;
    }
    co_return true;
}

} // namespace PosCloseKeeper
