/*
 * Stores close records and a per-company index of their keys in secure storage, while the closes
 * under way are tracked in memory. The index is a JSON array that each change reads, edits in
 * memory and writes back whole. Writing lists the key before storing the record, and removal goes
 * the other way, so an interruption leaves at worst a listed key without a record. A caller pairs
 * enter with leave around a close.
 */
#include "pos_close_attempt_store.h"

#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/secure_storage.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Lives in memory only, so a restarted process begins with no close in flight.
QSet<QString> &running()
{
    static QSet<QString> keys;
    return keys;
}

// Gives 64 hex characters whatever the length of the input, so keys have a fixed size and show
// none of the names they are made from.
QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A given storage wins over the registered one; with neither, this throws, so callers can use the
// result without a null check.
SecureStorage *storageOr(SecureStorage *given)
{
    SecureStorage *store = given ? given : PlatformRegistry::secureStorage();
    if (!store)
        throw PlatformError(PlatformError::Kind::MissingComponent, u"secure_storage"_s);
    return store;
}

QString indexKey(const GlobalData &data)
{
    return QString::fromLatin1(PosCloseAttemptStore::indexPrefix) + sha256Hex(data.apiUrl() + u'|' + data.company());
}

// A missing index, text that is not valid JSON or JSON that is not an array all give an empty
// list. Entries that are not strings with the record prefix are skipped, so callers only get
// record keys.
QStringList keysOf(const std::optional<QString> &text)
{
    QStringList keys;
    if (!text)
        return keys;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    for (const QJsonValue &value : document.array())
        if (value.isString() && value.toString().startsWith(QLatin1String(PosCloseAttemptStore::keyPrefix)))
            keys.append(value.toString());
    return keys;
}

// The key and list are taken by value because a coroutine may still need them after the caller's
// own variables are gone.
[[nodiscard]] QCoro::Task<> writeIndex(SecureStorage *store, QString key, QStringList keys)
{
    auto writing = store->write(
        key, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact)));
    co_await std::move(writing);
}

// The index as it now stands: none at all once nothing is left open.
[[nodiscard]] QCoro::Task<> storeIndex(SecureStorage *store, QString key, QStringList keys)
{
    if (keys.isEmpty()) {
        auto removing = store->remove(key);
        co_await std::move(removing);
        co_return;
    }
    auto writing = writeIndex(store, key, keys);
    co_await std::move(writing);
}

} // namespace

QCoro::Task<QString> PosCloseAttemptStore::_key(GlobalData data, QString ticket)
{
    co_return keyOf(data, ticket);
}

QString PosCloseAttemptStore::keyOf(const GlobalData &data, const QString &name)
{
    // The name is part of the hash, so each ticket gets its own record key, while the index key is
    // made from the address and company alone.
    return QString::fromLatin1(keyPrefix) + sha256Hex(data.apiUrl() + u'|' + data.company() + u'|' + name);
}

QCoro::Task<std::optional<QString>> PosCloseAttemptStore::read(QString key, SecureStorage *storage)
{
    SecureStorage *store = storageOr(storage);
    // A named task: g++ 12 destroys a temporary awaited task twice when its result initialises a
    // variable and the task throws.
    auto reading = store->read(key);
    co_return co_await std::move(reading);
}

QCoro::Task<> PosCloseAttemptStore::list(GlobalData data, QString key, SecureStorage *storage)
{
    SecureStorage *store = storageOr(storage);
    const QString index = indexKey(data);
    auto reading = store->read(index);
    const std::optional<QString> text = co_await std::move(reading);
    QStringList keys = keysOf(text);
    // A key already listed keeps its place and costs no write.
    if (text && keys.contains(key))
        co_return;
    if (!keys.contains(key))
        keys.append(key);
    auto writing = writeIndex(store, index, keys);
    co_await std::move(writing);
}

QCoro::Task<> PosCloseAttemptStore::write(GlobalData data, QString key, QString text, SecureStorage *storage)
{
    SecureStorage *store = storageOr(storage);
    // The key is listed first: if storing the text then fails, the index merely names a key with
    // no record, whereas the reverse order could leave a record that nothing finds.
    auto listing = list(data, key, store);
    co_await std::move(listing);
    auto writing = store->write(key, text);
    co_await std::move(writing);
}

QCoro::Task<> PosCloseAttemptStore::remove(GlobalData data, QString key, SecureStorage *storage, bool unlisting)
{
    SecureStorage *store = storageOr(storage);
    // A failure here throws before the index is touched, so a record that could not be removed can
    // still be found through it.
    auto removing = store->remove(key);
    co_await std::move(removing);
    if (!unlisting)
        co_return;
    // The record is gone: an index that keeps listing it only costs a read at the next start.
    try {
        auto taking = unlist(data, key, store);
        co_await std::move(taking);
    } catch (const PlatformError &) {
    }
}

QCoro::Task<QStringList> PosCloseAttemptStore::listed(GlobalData data, SecureStorage *storage)
{
    SecureStorage *store = storageOr(storage);
    auto reading = store->read(indexKey(data));
    const std::optional<QString> text = co_await std::move(reading);
    co_return keysOf(text);
}

QCoro::Task<> PosCloseAttemptStore::unlist(GlobalData data, QString key, SecureStorage *storage)
{
    SecureStorage *store = storageOr(storage);
    const QString index = indexKey(data);
    auto reading = store->read(index);
    QStringList keys = keysOf(co_await std::move(reading));
    // removeAll returns how many entries it took out; zero means the index is already right and is
    // not rewritten.
    if (!keys.removeAll(key))
        co_return;
    auto storing = storeIndex(store, index, keys);
    co_await std::move(storing);
}

QCoro::Task<> PosCloseAttemptStore::reorder(GlobalData data, QStringList gone, QStringList visited,
                                            SecureStorage *storage)
{
    SecureStorage *store = storageOr(storage);
    const QString index = indexKey(data);
    // The index is read again here, not taken from the caller, so a key listed while the pass ran
    // is kept.
    auto reading = store->read(index);
    const std::optional<QString> text = co_await std::move(reading);
    const QStringList keys = keysOf(text);
    QStringList front;
    QStringList back;
    // With A, B, C, D listed, B gone and A visited, front is C, D and back is A, which gives C, D,
    // A. The gone test comes first, so a key in both lists is dropped. Order within each group is
    // kept.
    for (const QString &key : keys) {
        if (gone.contains(key))
            continue;
        (visited.contains(key) ? back : front).append(key);
    }
    const QStringList reordered = front + back;
    // Nothing dropped and nothing moved means no write.
    if (reordered == keys)
        co_return;
    auto storing = storeIndex(store, index, reordered);
    co_await std::move(storing);
}

// After a true result the caller must call leave on every way out, errors included, or the key
// stays refused until the process ends. After false it must not, since the mark belongs to the
// other close.
bool PosCloseAttemptStore::enter(const QString &key)
{
    if (running().contains(key))
        return false;
    running().insert(key);
    return true;
}

void PosCloseAttemptStore::leave(const QString &key)
{
    // Removing a key that is not in the set does nothing.
    running().remove(key);
}

bool PosCloseAttemptStore::inFlight(const QString &key)
{
    return running().contains(key);
}
