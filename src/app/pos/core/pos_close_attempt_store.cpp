#include "pos_close_attempt_store.h"

#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/secure_storage.h"
#include "pos_close_uncertain_exception.h"
#include "pos_errors.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

QSet<QString> &running()
{
    static QSet<QString> keys;
    return keys;
}

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

SecureStorage *storageOr(SecureStorage *given)
{
    SecureStorage *store = given ? given : PlatformRegistry::secureStorage();
    if (!store)
        throw PlatformError(PlatformError::Kind::MissingComponent, u"secure_storage"_s);
    return store;
}

QString jsonString(const QString &text)
{
    QString array = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
}

// Members in the order fingerprint, comId, response, then what a later read needs to settle the
// close without its answer (kept apart from the fingerprint: it changes nothing of the request).
QString recordText(const QString &fingerprint, const QString &comId, const std::optional<QString> &response,
                   const QJsonObject &check)
{
    QString text = u"{\"fingerprint\":"_s + jsonString(fingerprint) + u",\"comId\":"_s + jsonString(comId);
    if (response)
        text += u",\"response\":"_s + jsonString(*response);
    if (!check.isEmpty())
        text += u",\"check\":"_s + QString::fromUtf8(QJsonDocument(check).toJson(QJsonDocument::Compact));
    return text + u"}"_s;
}

// SHA-256 of the body without Session and ComId, and the caller's scope.
QString fingerprintOf(const PosCloseAttemptStore::BodyBuilder &buildBody, const QString &scope)
{
    return sha256Hex(buildBody(QString(), QString()) + u'|' + scope);
}

// A kept record as read back; none when it cannot be read.
std::optional<QJsonObject> parsedRecord(const QString &stored)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The ComId of a record kept for this very close (its fingerprint, with a ComId); none for
// another close's record.
std::optional<QString> comIdOfThisClose(const QJsonObject &record, const QString &fingerprint)
{
    const QJsonValue comId = record.value(u"comId"_s);
    if (record.value(u"fingerprint"_s).toString() != fingerprint || !comId.isString() || comId.toString().isEmpty())
        return std::nullopt;
    return comId.toString();
}

// Removes the key from the in-flight set on every way out.
struct RunningGuard
{
    QString key;
    ~RunningGuard() { running().remove(key); }
};

} // namespace

QCoro::Task<QString> PosCloseAttemptStore::_key(GlobalData data, QString ticket)
{
    co_return QString::fromLatin1(keyPrefix) + sha256Hex(data.apiUrl() + u'|' + data.company() + u'|' + ticket);
}

QCoro::Task<QString> PosCloseAttemptStore::send(GlobalData data, QString ticket, QString scope, BodyBuilder buildBody,
                                                ComIdMaker newComId, Poster post, Acceptance accepts,
                                                SecureStorage *storage, QJsonObject check)
{
    const QString key = co_await _key(data, ticket);
    if (running().contains(key))
        throw PosCloseUncertainException();
    running().insert(key);
    RunningGuard guard{key};

    SecureStorage *store = storageOr(storage);
    const QString fingerprint = fingerprintOf(buildBody, scope);

    QString comId;
    std::optional<QString> response;
    // A named task: g++ 12 destroys a temporary awaited task twice when its result initialises a
    // variable and the task throws.
    auto reading = store->read(key);
    const std::optional<QString> stored = co_await std::move(reading);
    if (stored) {
        const std::optional<QJsonObject> record = parsedRecord(*stored);
        if (!record)
            throw PosFormatException(u"Registo de fecho pendente ilegível."_s);
        const std::optional<QString> kept = comIdOfThisClose(*record, fingerprint);
        if (!kept)
            throw PosCloseUncertainException();
        comId = *kept;
        if (record->value(u"check"_s).isObject())
            check = record->value(u"check"_s).toObject();
        if (record->value(u"response"_s).isString())
            response = record->value(u"response"_s).toString();
    } else {
        comId = newComId();
        co_await store->write(key, recordText(fingerprint, comId, std::nullopt, check));
    }

    const QString body = buildBody(comId, data.sessionId());
    if (response)
        co_return *response;

    auto posting = post(body);
    const std::optional<QString> reply = co_await std::move(posting);
    if (!reply || reply->trimmed().isEmpty())
        throw PosCloseUncertainException();
    if (accepts(*reply, comId)) {
        // Kept only for a later replay. A keychain that refuses it now (locked since the first
        // write) changes nothing of the close, which goes on from the reply in hand; the record
        // stays pending, and whoever meets it settles it by reading.
        try {
            auto keeping = store->write(key, recordText(fingerprint, comId, *reply, check));
            co_await std::move(keeping);
        } catch (const PlatformError &) {
        }
    }
    co_return *reply;
}

namespace {

// The record kept for a ticket, as the standings read it: a keychain that is missing or cannot
// be read makes it unreadable, which no standing takes for "no record".
struct KeptRecord
{
    bool readable = false;
    std::optional<QString> text;
};

[[nodiscard]] QCoro::Task<KeptRecord> keptRecord(GlobalData data, QString ticket, SecureStorage *store)
{
    if (!store)
        co_return KeptRecord{};
    const QString key = co_await PosCloseAttemptStore::_key(data, ticket);
    KeptRecord kept{true, std::nullopt};
    try {
        auto reading = store->read(key);
        kept.text = co_await std::move(reading);
    } catch (const PlatformError &) {
        co_return KeptRecord{};
    }
    co_return kept;
}

} // namespace

QCoro::Task<PosCloseRecordStanding> PosCloseAttemptStore::standing(GlobalData data, QString ticket, QString scope,
                                                                   BodyBuilder buildBody, SecureStorage *storage)
{
    // The body is built first: a close its rules refuse raises here, before the keychain is asked.
    const QString fingerprint = fingerprintOf(buildBody, scope);
    SecureStorage *store = storage ? storage : PlatformRegistry::secureStorage();
    auto reading = keptRecord(data, ticket, store);
    const KeptRecord kept = co_await std::move(reading);
    if (!kept.readable)
        co_return PosCloseRecordStanding::unavailable;
    const std::optional<QString> &stored = kept.text;
    if (stored) {
        // An unreadable record is another close's as far as this one can tell.
        const std::optional<QJsonObject> record = parsedRecord(*stored);
        const bool same = record && comIdOfThisClose(*record, fingerprint);
        co_return same ? PosCloseRecordStanding::same : PosCloseRecordStanding::other;
    }
    try {
        const QString probe = QString::fromLatin1(probeKey);
        auto writing = store->write(probe, u"1"_s);
        co_await std::move(writing);
        auto removing = store->remove(probe);
        co_await std::move(removing);
    } catch (const PlatformError &) {
        co_return PosCloseRecordStanding::readOnly;
    }
    co_return PosCloseRecordStanding::free;
}

QCoro::Task<PosCloseRecordStanding> PosCloseAttemptStore::ticketStanding(GlobalData data, QString ticket,
                                                                         SecureStorage *storage)
{
    auto reading = keptRecord(data, ticket, storage ? storage : PlatformRegistry::secureStorage());
    const KeptRecord kept = co_await std::move(reading);
    if (!kept.readable)
        co_return PosCloseRecordStanding::unavailable;
    co_return kept.text ? PosCloseRecordStanding::other : PosCloseRecordStanding::free;
}

QCoro::Task<std::optional<QJsonObject>> PosCloseAttemptStore::record(GlobalData data, QString ticket,
                                                                     SecureStorage *storage)
{
    SecureStorage *store = storageOr(storage);
    const QString key = co_await _key(data, ticket);
    auto reading = store->read(key);
    const std::optional<QString> stored = co_await std::move(reading);
    if (!stored)
        co_return std::nullopt;
    co_return parsedRecord(*stored).value_or(QJsonObject());
}

QCoro::Task<> PosCloseAttemptStore::remember(GlobalData data, QString ticket, QJsonObject outcome,
                                             SecureStorage *storage)
{
    SecureStorage *store = storageOr(storage);
    const QString key = co_await _key(data, ticket);
    auto reading = store->read(key);
    const std::optional<QString> stored = co_await std::move(reading);
    if (!stored)
        co_return;
    const std::optional<QJsonObject> kept = parsedRecord(*stored);
    if (!kept)
        co_return;
    // Appended, so that the members keep their order: fingerprint, comId, response, check, outcome.
    QJsonObject without = *kept;
    without.remove(u"outcome"_s);
    QString text = recordText(without.value(u"fingerprint"_s).toString(), without.value(u"comId"_s).toString(),
                              without.value(u"response"_s).isString()
                                  ? std::optional<QString>(without.value(u"response"_s).toString())
                                  : std::nullopt,
                              without.value(u"check"_s).toObject());
    text.chop(1);
    text += u",\"outcome\":"_s + QString::fromUtf8(QJsonDocument(outcome).toJson(QJsonDocument::Compact)) + u'}';
    auto writing = store->write(key, text);
    co_await std::move(writing);
}

QCoro::Task<> PosCloseAttemptStore::confirm(GlobalData data, QString ticket, SecureStorage *storage)
{
    SecureStorage *store = storageOr(storage);
    co_await store->remove(co_await _key(data, ticket));
}
