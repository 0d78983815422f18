/*
 * Serves pictures from memory, then from the image store, then from the network, and fills the
 * faster layers on the way back. load checks the address and the memory layer; on a miss it joins
 * the pending load of that key or starts runLoad, which runs State::read and hands bytes or an
 * exception to every waiter through one shared object. All of this works on a State held by shared
 * pointer, so a load can go on after the cache object is gone. A failed load is not remembered,
 * and the next request tries again.
 */
#include "product_image_cache.h"

#include "file_image_store.h"
#include "foundation/network/vl_network.h"
#include "foundation/runtime/vl_timings.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// One download in flight; every load of the same key waits for it.
class PendingPictureLoad : public QObject
{
    Q_OBJECT
public:
    // Once done is true, either bytes or error is set; waiters look at error first.
    std::optional<QByteArray> bytes;
    std::exception_ptr error;
    bool done = false;

Q_SIGNALS:
    void finished();
};

bool isPictureAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty() &&
           url.userInfo().isEmpty();
}

[[noreturn]] void refuseAnswer()
{
    throw PosStateException(u"Resposta de imagem inválida"_s);
}

} // namespace

struct ProductImageCache::State
{
    std::unique_ptr<ImageStore> store;
    // Owned here, parented to the application so that it never outlives the event loop.
    QPointer<VlNetworkClient> client;
    // Holds a key only while its load runs; waiters keep their own pointer to the entry.
    QHash<QString, std::shared_ptr<PendingPictureLoad>> inFlight;
    QHash<QString, QByteArray> memory;
    // Lists the same keys as memory, so both must change together.
    QStringList order; // least recently used first

    // The pointer is already null if the application object deleted the client first, and deleting
    // null does nothing.
    ~State() { delete client.data(); }

    // Serves both to add a picture and to mark one as just used. Removing the key first keeps it
    // from appearing twice in order. With 64 pictures held, a new one makes 65 and the key at the
    // front is dropped.
    void remember(const QString &key, const QByteArray &bytes)
    {
        order.removeOne(key);
        order.append(key);
        memory.insert(key, bytes);
        while (order.size() > memoryEntries)
            memory.remove(order.takeFirst());
    }

    QCoro::Task<QByteArray> download(QString address);
    QCoro::Task<QByteArray> read(QString key, QString address);
};

namespace {

QCoro::Task<> runLoad(std::shared_ptr<ProductImageCache::State> state, QString key, QString address,
                      std::shared_ptr<PendingPictureLoad> pending);

} // namespace

ProductImageCache::ProductImageCache(std::unique_ptr<ImageStore> store) : _state(std::make_shared<State>())
{
    _state->store = std::move(store);
    _state->client = new VlNetworkClient(QCoreApplication::instance());
}

ProductImageCache::~ProductImageCache() = default;

ProductImageCache &ProductImageCache::shared()
{
    // Made on first use and kept for the whole run.
    static ProductImageCache *instance = new ProductImageCache();
    return *instance;
}

std::unique_ptr<ImageStore> ProductImageCache::createImageStore()
{
    return std::make_unique<FileImageStore>();
}

QString ProductImageCache::keyFor(const QString &scope, const QString &address)
{
    // The JSON array keeps the border between the two parts: "ab" with "c" and "a" with "bc" give
    // different keys, which plain joining would not.
    const QByteArray json = QJsonDocument(QJsonArray{scope, address}).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex());
}

bool ProductImageCache::remembers(const QString &key) const
{
    return _state->memory.contains(key);
}

int ProductImageCache::rememberedCount() const
{
    return int(_state->memory.size());
}

QCoro::Task<QByteArray> ProductImageCache::load(QString scope, QString address)
{
    // Keeps the state alive across the waits below, where the cache itself may be destroyed.
    const std::shared_ptr<State> state = _state;
    if (!isPictureAddress(QUrl(address)))
        throw PosFormatException(u"URL de imagem inválida"_s);
    const QString key = keyFor(scope, address);
    if (state->memory.contains(key)) {
        const QByteArray bytes = state->memory.value(key);
        // Moves the key to the recently used end, so a hit delays its eviction.
        state->remember(key, bytes);
        co_return bytes;
    }
    std::shared_ptr<PendingPictureLoad> pending = state->inFlight.value(key);
    if (!pending) {
        pending = std::make_shared<PendingPictureLoad>();
        // Must come before runLoad, which starts at once and may even finish before it returns.
        // Inserted afterwards, a finished entry would stay in the map and answer later loads.
        state->inFlight.insert(key, pending);
        runLoad(state, key, address, pending); // runs on by itself; every caller waits on `pending`
    }
    // A load that finished without waiting has already sent its signal, and waiting for it now
    // would never end.
    if (!pending->done)
        co_await qCoro(pending.get(), &PendingPictureLoad::finished);
    if (pending->error)
        std::rethrow_exception(pending->error);
    // A copy: co_return of a non-const lvalue moves it away, and other callers share these bytes.
    const QByteArray bytes = *pending->bytes;
    co_return bytes;
}

// Loads already running are not stopped: their waiters hold the pending object themselves and
// still get its result. A load requested after the maps are emptied starts its own download
// instead of joining an old one.
QCoro::Task<> ProductImageCache::clearAll()
{
    const std::shared_ptr<State> state = _state;
    state->inFlight.clear();
    state->memory.clear();
    state->order.clear();
    co_await state->store->clearAll();
}

namespace {

QCoro::Task<> runLoad(std::shared_ptr<ProductImageCache::State> state, QString key, QString address,
                      std::shared_ptr<PendingPictureLoad> pending)
{
    // The task's result is dropped by load, so an exception has to be carried to the waiters in
    // the pending object.
    try {
        pending->bytes = co_await state->read(key, address);
    } catch (...) {
        pending->error = std::current_exception();
    }
    // A clearAll meanwhile may have dropped (or replaced) the entry.
    if (state->inFlight.value(key) == pending)
        state->inFlight.remove(key);
    pending->done = true;
    Q_EMIT pending->finished();
}

} // namespace

QCoro::Task<QByteArray> ProductImageCache::State::read(QString key, QString address)
{
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await store->read(key);
    } catch (const std::exception &) {
        bytes.reset(); // an unreadable file is a miss
    }
    // An empty stored picture counts as a miss too and is downloaded again.
    if (!bytes || bytes->isEmpty()) {
        bytes = co_await download(address);
        try {
            co_await store->write(key, *bytes);
        } catch (const std::exception &) {
            // The picture stays in memory only.
        }
    }
    remember(key, *bytes);
    co_return *bytes;
}

// Every failure leaves as an exception, so a returned body is never empty and never above the
// limit. The connection is let go on each path by the owner below.
QCoro::Task<QByteArray> ProductImageCache::State::download(QString address)
{
    if (!client)
        throw ProductImageFetchException(u"A aplicação está a terminar."_s, false);
    QUrl url(address);
    // Pictures travel over TLS only; the address keeps its key as given.
    if (url.scheme().toLower() == u"http"_s)
        url.setScheme(u"https"_s);
    VlHttpRequest request;
    request.url = url;
    VlNetworkReply *reply = nullptr;
    try {
        reply = client->send(request);
    } catch (const VlNetworkUnavailable &) {
        throw ProductImageFetchException(VlNetworkUnavailable::text(), false);
    }
    // The handlers below point into this frame: they are cut off before the reply is let go.
    const std::unique_ptr<VlNetworkReply, void (*)(VlNetworkReply *)> owner(reply, [](VlNetworkReply *r) {
        // Disconnecting comes first so that abort cannot call handlers that write to the local
        // flags.
        r->disconnect();
        r->abort();
        r->deleteLater();
    });
    bool timedOut = false;
    bool tooLarge = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    limit.start(VlTimings::current().productPicture);
    QObject::connect(reply, &VlNetworkReply::metaDataChanged, reply, [reply, &tooLarge] {
        // An announced length over the limit ends the transfer before the body is fetched; without
        // one, the progress handler below does the counting.
        const std::optional<qint64> length = reply->contentLength();
        if (length && *length > maxPictureBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &VlNetworkReply::downloadProgress, reply, [reply, &tooLarge](qint64 received, qint64) {
        if (received > maxPictureBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    auto ending = vlAwaitReply(reply);
    co_await std::move(ending);

    // The flags are judged before the reply's error, because an abort made here would otherwise be
    // reported as a plain network failure.
    if (timedOut)
        throw ProductImageFetchException(u"Tempo esgotado ao obter a imagem."_s, true);
    if (tooLarge)
        refuseAnswer();
    const std::optional<int> status = reply->status();
    const int error = reply->error();
    // Errors that only mirror an HTTP status are refused answers; the rest are network failures.
    const bool statusError = (error >= 200 && error < 300) || (error >= 400 && error < 500);
    // Error 203 with status 404 passes this test and is refused by the status check below; error
    // 203 without a status is thrown as a network failure.
    if (error != VlNetError::NoError && !(statusError && status))
        throw ProductImageFetchException(reply->errorString(), false);
    // Only 200 is accepted; a missing status counts as 0 and is refused.
    if (status.value_or(0) != 200)
        refuseAnswer();
    const QString contentType = QString::fromLatin1(reply->rawHeader("Content-Type")).toLower();
    // Compared in lower case and by prefix, so "Image/PNG" or a type followed by parameters is
    // accepted.
    if (!contentType.startsWith(u"image/"_s))
        refuseAnswer();
    const QByteArray body = reply->readAll();
    // Exactly 10485760 bytes still pass; one more is refused.
    if (body.isEmpty() || body.size() > maxPictureBytes)
        refuseAnswer();
    co_return body;
}

#include "product_image_cache.moc"
