// The network library: Qt Network behind App's narrow interface (vl_network_backend.h). App opens
// it on its first request, so the program starts without Qt Network and what it brings.
#include "foundation/network/vl_network_backend.h"
#include "foundation/runtime/send_once_body.h"

#include <QCoroAbstractSocket>
#include <QCoroTask>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QThread>
#include <utility>

namespace {

static_assert(VlNetError::NoError == QNetworkReply::NoError);
static_assert(VlNetError::OperationCanceled == QNetworkReply::OperationCanceledError);
static_assert(VlNetError::UnknownNetwork == QNetworkReply::UnknownNetworkError);
static_assert(VlNetError::ContentAccessDenied == QNetworkReply::ContentAccessDenied);
static_assert(VlNetError::ProtocolFailure == QNetworkReply::ProtocolFailure);

// Calls a copy: the handler may delete the reply, and with it the original, while it runs.
template <typename Handler, typename... Args> void fire(const Handler &handler, Args... args)
{
    if (!handler)
        return;
    const Handler call = handler;
    call(args...);
}

class HttpReply final : public VlHttpBackendReply
{
public:
    HttpReply(QNetworkReply *reply, VlHttpReplyEvents events) : _reply(reply), _events(std::move(events))
    {
        // Direct: a handler may abort the exchange from inside the event, as with a Qt reply.
        _connections = {
            QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] { fire(_events.metaDataChanged); }),
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { fire(_events.readyRead); }),
            QObject::connect(
                reply, &QNetworkReply::downloadProgress, reply,
                [this](qint64 received, qint64 total) { fire(_events.downloadProgress, received, total); }),
            QObject::connect(reply, &QNetworkReply::finished, reply, [this] { fire(_events.finished); }),
        };
    }

    ~HttpReply() override
    {
        for (const QMetaObject::Connection &c : _connections)
            QObject::disconnect(c);
        if (!_reply)
            return;
        // A reply let go while running stops: nothing reads it any more.
        if (_reply->isRunning())
            _reply->abort();
        // Later: this may run from inside one of the reply's own signals.
        _reply->deleteLater();
    }

    bool isFinished() const override { return !_reply || _reply->isFinished(); }
    bool isRunning() const override { return _reply && _reply->isRunning(); }
    void abort() override
    {
        if (_reply)
            _reply->abort();
    }
    QByteArray readAll() override { return _reply ? _reply->readAll() : QByteArray(); }
    QByteArray rawHeader(const QByteArray &name) const override
    {
        return _reply ? _reply->rawHeader(name) : QByteArray();
    }
    std::optional<qint64> contentLength() const override
    {
        const QVariant length = _reply ? _reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        if (!length.isValid())
            return std::nullopt;
        return length.toLongLong();
    }
    std::optional<int> status() const override
    {
        const QVariant status = _reply ? _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
        if (!status.isValid())
            return std::nullopt;
        return status.toInt();
    }
    int error() const override { return _reply ? int(_reply->error()) : VlNetError::OperationCanceled; }
    QString errorString() const override { return _reply ? _reply->errorString() : QString(); }

private:
    QPointer<QNetworkReply> _reply;
    VlHttpReplyEvents _events;
    QList<QMetaObject::Connection> _connections;
};

// Stores nothing and sends nothing: a request that asks for a connection of its own also starts
// with no state of earlier ones, as it would with a manager of its own.
class NoCookies final : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// The managers of the requests that say "Connection: close", kept per thread. A manager of their
// own would start and stop a network thread and build a new TLS context for every request; a
// kept one reuses both. A connection of its own for each request holds by construction, with no
// race against Qt's network thread:
// - a manager carries one request at a time: while one is running, the next request (another
//   lane's) takes another manager, so it can never be handed a connection that a running
//   request leaves idle in the same pool, however soon after the reply this thread hears of it;
// - a manager takes a request again only once this thread has seen its last reply finish, read
//   to the end, with the server's "Connection: close" on the very address asked: Qt closes such
//   a connection before it reports the reply finished (HTTP requires a client to), so the pool
//   then holds no open connection at all;
// - any other ending (a server that keeps the connection, a failure, an abort, a followed
//   redirect) retires the manager: it takes nothing more and goes once its replies have gone.
class OneShotManager final : public QNetworkAccessManager
{
public:
    // A manager with no request running and no connection open, made when none is free.
    static OneShotManager *take()
    {
        QList<QPointer<OneShotManager>> &pool = threadPool();
        pool.removeIf([](const QPointer<OneShotManager> &m) { return !m || m->_retired; });
        for (const QPointer<OneShotManager> &manager : std::as_const(pool))
            if (!manager->_running)
                return manager;
        QCoreApplication *app = QCoreApplication::instance();
        QThread *thread = QThread::currentThread();
        const bool onAppThread = app && app->thread() == thread;
        auto *manager = new OneShotManager(onAppThread ? app : nullptr);
        if (onAppThread) {
            // Gone while the application still stands: deleted with its other children, the
            // manager would close its connections after Qt's network state is already down.
            static QPointer<QCoreApplication> cleansUp;
            if (cleansUp != app) {
                cleansUp = app;
                qAddPostRoutine(deleteAppThreadManagers);
            }
            appThreadManagers().removeIf([](const QPointer<OneShotManager> &m) { return !m; });
            appThreadManagers().append(manager);
        } else {
            QObject::connect(thread, &QThread::finished, manager, &QObject::deleteLater);
        }
        pool.append(manager);
        return manager;
    }

    // Only at the end of the application (or of the thread): replies still held by their
    // clients go first, silently, as with a manager of their own. A reply that outlived its
    // manager would reach it when it stops; the application deletes this manager before the
    // clients made after it, whose deletion was still pending.
    ~OneShotManager() override
    {
        _closing = true;
        const QList<QPointer<QNetworkReply>> replies = _replies;
        for (const QPointer<QNetworkReply> &reply : replies) {
            if (!reply)
                continue;
            QObject::disconnect(reply, nullptr, nullptr, nullptr);
            delete reply.data();
        }
    }

    // The request just sent on this manager, which carries nothing else until it has finished.
    // Connected before any other handler of the reply: the caller may send its next request
    // from inside the finished signal, and this manager may take it.
    void carry(QNetworkReply *reply, const QUrl &asked)
    {
        Q_ASSERT(!_running && !_retired);
        _running = reply;
        _replies.append(reply);
        QObject::connect(reply, &QNetworkReply::finished, this, [this, reply, asked] {
            if (_running != reply)
                return;
            _running = nullptr;
            if (!leftNothingOpen(reply, asked) || idleInPool() > kIdleKept)
                retire();
        });
        QObject::connect(reply, &QObject::destroyed, this, [this](QObject *gone) {
            if (_closing)
                return;
            if (_running == gone) { // gone without finishing: what it left open is unknown
                _running = nullptr;
                _retired = true;
            }
            _replies.removeIf([gone](const QPointer<QNetworkReply> &r) { return !r || r.data() == gone; });
            if (_retired && _replies.isEmpty())
                deleteLater();
        });
    }

private:
    // Idle managers kept for the next requests: as many as lanes of requests commonly overlap.
    static constexpr int kIdleKept = 4;

    // Finished after its body was read to the end (a success or a server error's page), on the
    // address asked (no redirect followed), and the server said it closes the connection.
    static bool leftNothingOpen(QNetworkReply *reply, const QUrl &asked)
    {
        const int error = reply->error();
        const bool readToTheEnd = error == QNetworkReply::NoError
            || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
        return readToTheEnd && reply->url() == asked && reply->rawHeader("Connection").toLower().contains("close");
    }

    // The managers of this thread (a manager's replies finish on the thread that made it).
    static QList<QPointer<OneShotManager>> &threadPool()
    {
        thread_local QList<QPointer<OneShotManager>> pool;
        return pool;
    }

    static int idleInPool()
    {
        int idle = 0;
        for (const QPointer<OneShotManager> &manager : std::as_const(threadPool()))
            if (manager && !manager->_retired && !manager->_running)
                ++idle;
        return idle;
    }

    void retire()
    {
        _retired = true;
        if (_replies.isEmpty())
            deleteLater();
    }

    static QList<QPointer<OneShotManager>> &appThreadManagers()
    {
        static QList<QPointer<OneShotManager>> managers;
        return managers;
    }
    static void deleteAppThreadManagers()
    {
        const QList<QPointer<OneShotManager>> managers = std::exchange(appThreadManagers(), {});
        for (const QPointer<OneShotManager> &manager : managers)
            delete manager.data();
    }

    explicit OneShotManager(QObject *parent) : QNetworkAccessManager(parent)
    {
        // Nothing is carried from one request to the next, as with a manager of its own.
        setCookieJar(new NoCookies(this));
    }

    QList<QPointer<QNetworkReply>> _replies;
    // The reply of the request it carries now; compared only, never followed.
    const QObject *_running = nullptr;
    bool _retired = false;
    bool _closing = false;
};

bool closesItsConnection(const VlHttpRequest &request)
{
    for (const auto &[name, value] : request.headers)
        if (name.compare("Connection", Qt::CaseInsensitive) == 0)
            return value.trimmed().compare("close", Qt::CaseInsensitive) == 0;
    return false;
}

class HttpClient final : public VlHttpBackendClient
{
public:
    // With its replies, as a Qt manager goes; a caller whose exchange may resume it from inside
    // a reply's signal lets its client go with deleteLater. Replies of the shared manager are
    // kept under _oneShot, so that they go (and stop) with this client too.
    ~HttpClient() override
    {
        delete _oneShot.data();
        delete _manager.data();
    }

    std::unique_ptr<VlHttpBackendReply> send(const VlHttpRequest &request, VlHttpReplyEvents events) override
    {
        QNetworkRequest req(request.url);
        for (const auto &[name, value] : request.headers)
            req.setRawHeader(name, value);
        switch (request.redirects) {
        case VlHttpRequest::Redirects::Default:
            break;
        case VlHttpRequest::Redirects::Manual:
            req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            break;
        case VlHttpRequest::Redirects::NoLessSafe:
            req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            break;
        }
        if (request.transferTimeout.count() > 0)
            req.setTransferTimeout(int(request.transferTimeout.count()));
        QNetworkAccessManager *manager = nullptr;
        const bool oneShot = closesItsConnection(request);
        if (oneShot) {
            // HTTP/2 would carry every request on one shared connection, whatever the header says.
            req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
            manager = OneShotManager::take();
            if (!_oneShot)
                _oneShot = new QObject;
        } else {
            if (!_manager)
                _manager = new QNetworkAccessManager;
            manager = _manager;
        }
        QNetworkReply *reply = nullptr;
        if (request.method == "GET") {
            reply = manager->get(req);
        } else if (request.sendOnce) {
            req.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
            req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
            auto *upload = new SendOnceBody(request.body);
            reply = request.method == "POST" ? manager->post(req, upload)
                                             : manager->sendCustomRequest(req, request.method, upload);
            upload->setParent(reply);
        } else {
            reply = request.method == "POST" ? manager->post(req, request.body)
                                             : manager->sendCustomRequest(req, request.method, request.body);
        }
        if (oneShot) {
            static_cast<OneShotManager *>(manager)->carry(reply, request.url);
            reply->setParent(_oneShot);
        }
        return std::make_unique<HttpReply>(reply, std::move(events));
    }

private:
    QPointer<QNetworkAccessManager> _manager;
    QPointer<QObject> _oneShot;
};

// Why a step failed: the socket's own message when it has one.
VlTcpOutcome failure(const QTcpSocket &socket, VlTcpOutcome::Step step, bool waited)
{
    VlTcpOutcome outcome;
    outcome.failedStep = step;
    if (socket.error() != QAbstractSocket::UnknownSocketError || !waited)
        outcome.socketError = socket.errorString();
    else
        outcome.timedOut = true;
    return outcome;
}

struct SocketDeleter
{
    void operator()(QTcpSocket *socket) const
    {
        socket->abort();
        socket->deleteLater();
    }
};

QCoro::Task<VlTcpOutcome> deliverBytes(QString host, quint16 port, QByteArray bytes, std::chrono::milliseconds limit)
{
    using Step = VlTcpOutcome::Step;
    // Destroyed on every way out: nothing stays connected after a delivery.
    const std::unique_ptr<QTcpSocket, SocketDeleter> socket(new QTcpSocket);
    auto io = qCoro(socket.get());
    auto connecting = io.connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol, limit);
    if (!co_await std::move(connecting))
        co_return failure(*socket, Step::Connect, true);
    if (socket->write(bytes) != bytes.size())
        co_return failure(*socket, Step::Write, false);
    while (socket->bytesToWrite() > 0) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            co_return failure(*socket, Step::Write, false);
        auto flushing = io.waitForBytesWritten(limit);
        if (!co_await std::move(flushing))
            co_return failure(*socket, Step::Write, true);
    }
    // A connection the peer dropped while taking the bytes is a failed delivery.
    if (socket->state() != QAbstractSocket::ConnectedState)
        co_return failure(*socket, Step::Write, false);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        co_return VlTcpOutcome{};
    auto closing = io.waitForDisconnected(limit);
    if (!co_await std::move(closing))
        co_return failure(*socket, Step::Close, true);
    co_return VlTcpOutcome{};
}

QCoro::Task<> runDelivery(QString host, quint16 port, QByteArray bytes, std::chrono::milliseconds limit,
                          std::function<void(VlTcpOutcome)> done)
{
    VlTcpOutcome outcome;
    try {
        auto delivering = deliverBytes(std::move(host), port, std::move(bytes), limit);
        outcome = co_await std::move(delivering);
    } catch (const std::exception &e) {
        outcome.failedStep = VlTcpOutcome::Step::Connect;
        outcome.socketError = QString::fromUtf8(e.what());
    }
    done(std::move(outcome));
}

class Backend final : public VlNetworkBackend
{
public:
    std::unique_ptr<VlHttpBackendClient> newClient() override { return std::make_unique<HttpClient>(); }

    void deliver(QString host, quint16 port, QByteArray bytes, std::chrono::milliseconds limit,
                 std::function<void(VlTcpOutcome)> done) override
    {
        // Runs on by itself; its frame goes when it ends.
        (void)runDelivery(std::move(host), port, std::move(bytes), limit, std::move(done));
    }

    QByteArray trustedCaPem() override
    {
        QList<QSslCertificate> all = QSslConfiguration::systemCaCertificates();
        for (const QSslCertificate &cert : QSslConfiguration::defaultConfiguration().caCertificates())
            if (!all.contains(cert))
                all.append(cert);
        QByteArray pem;
        for (const QSslCertificate &cert : std::as_const(all))
            pem += cert.toPem();
        return pem;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) VlNetworkBackend *velmoraNetworkBackend(int version)
{
    if (version != VlNetworkBackendVersion)
        return nullptr;
    static Backend backend;
    return &backend;
}
