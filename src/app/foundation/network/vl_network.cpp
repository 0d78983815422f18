/*
 * Opens the network library at run time with dlopen and puts Qt objects in front of its plain C++
 * interface. The first send or raw TCP delivery goes through VlNetwork::backend(), which loads the
 * library, checks its version and keeps the one backend for the whole process. A client then
 * creates its pool from that backend, and each reply turns the transport's callbacks into signals.
 * The two coroutines at the end wait on such a signal, or return without waiting when the result
 * is already in.
 */
#include "foundation/network/vl_network.h"

#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_await_end.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcNetwork, "velmora.network")

using Entry = VlNetworkBackend *(*)(int version);

struct Library
{
    VlNetworkBackend *backend = nullptr;
    QString overridePath;
};

Library &library()
{
    static Library state;
    return state;
}

// The folder of the file this code was loaded from (libApp, or a program App is linked into).
QString ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

} // namespace

// _what is built from _detail, not from the parameter, which has been moved from by then; this
// relies on _detail being declared first in the class.
VlNetworkUnavailable::VlNetworkUnavailable(QString detail)
    : _detail(std::move(detail)), _what((u"network library unavailable: "_s + _detail).toUtf8())
{}

QString VlNetworkUnavailable::text()
{
    return vlTrNoop(u"Não foi possível carregar o componente de rede da aplicação. Reinstale a aplicação."_s);
}

QString VlNetworkUnavailable::message() const
{
    return vlTr(text());
}

namespace VlNetwork {

QString libraryPath()
{
    if (!library().overridePath.isEmpty())
        return library().overridePath;
    return ownFolder() + u"/libvelmora_network.so"_s;
}

// An empty path restores the default one. Once backend() has succeeded, a new path changes
// libraryPath() but not the library in use.
void setLibraryPathForTesting(const QString &path)
{
    library().overridePath = path;
}

bool isLoaded()
{
    return library().backend != nullptr;
}

VlNetworkBackend &backend()
{
    Library &state = library();
    if (state.backend)
        return *state.backend;
    const QString path = libraryPath();
    // Only the fixed file beside App is opened; it stays open for the rest of the run.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror() describes the latest dl failure and is cleared by reading it, so it is copied
        // before any other dl call.
        const QString why = QString::fromLocal8Bit(dlerror());
        qCWarning(lcNetwork).noquote() << "cannot open" << path << why;
        throw VlNetworkUnavailable(why);
    }
    auto entry = reinterpret_cast<Entry>(dlsym(handle, VlNetworkBackendEntry));
    // The entry point gets the version this code was built with; a null answer is taken as a
    // version mismatch.
    VlNetworkBackend *made = entry ? entry(VlNetworkBackendVersion) : nullptr;
    if (!made) {
        const QString why = path + (entry ? u": another version"_s : u": no entry point"_s);
        qCWarning(lcNetwork).noquote() << "cannot use" << why;
        dlclose(handle);
        throw VlNetworkUnavailable(why);
    }
    state.backend = made;
    return *made;
}

} // namespace VlNetwork

VlNetworkReply::VlNetworkReply(QObject *parent) : QObject(parent) {}

// The transport's reply goes first, so that no event reaches this object while it is destroyed.
VlNetworkReply::~VlNetworkReply() = default;

VlNetworkClient::VlNetworkClient(QObject *parent) : QObject(parent) {}

// Left to ~QObject, the child replies would be deleted only after _client, because members are
// destroyed before the base class.
VlNetworkClient::~VlNetworkClient()
{
    // Replies first: each stops its exchange before the pool goes.
    qDeleteAll(findChildren<VlNetworkReply *>(Qt::FindDirectChildrenOnly));
    _client.reset();
}

VlNetworkReply *VlNetworkClient::send(const VlHttpRequest &request)
{
    // If backend() throws, _client stays null and no reply has been created, so a later send
    // starts afresh.
    if (!_client)
        _client = VlNetwork::backend().newClient();
    auto *reply = new VlNetworkReply(this);
    VlHttpReplyEvents events;
    events.metaDataChanged = [reply] { Q_EMIT reply->metaDataChanged(); };
    events.readyRead = [reply] { Q_EMIT reply->readyRead(); };
    events.downloadProgress = [reply](qint64 received, qint64 total) {
        Q_EMIT reply->downloadProgress(received, total);
    };
    events.finished = [reply] { Q_EMIT reply->finished(); };
    reply->_reply = _client->send(request, std::move(events));
    return reply;
}

void VlNetworkClient::abortAll()
{
    const auto replies = findChildren<VlNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (VlNetworkReply *reply : replies)
        if (reply->isRunning())
            reply->abort();
}

QCoro::Task<> vlAwaitReply(VlNetworkReply *reply)
{
    if (!reply || reply->isFinished())
        co_return;
    auto ending = vlAwaitEnd(reply, &VlNetworkReply::finished);
    co_await std::move(ending);
}

QCoro::Task<VlTcpOutcome> vlDeliverTcp(QString host, quint16 port, QByteArray bytes, std::chrono::milliseconds limit)
{
    VlNetworkBackend &network = VlNetwork::backend();
    // The relay lives apart from this frame: the outcome may come before or after the wait starts.
    auto outcome = std::make_shared<std::optional<VlTcpOutcome>>();
    QPointer<VlEndRelay> relay = new VlEndRelay;
    // The callback shares ownership of the outcome and stores it before signalling, so whoever
    // wakes finds it set.
    network.deliver(std::move(host), port, std::move(bytes), limit, [outcome, relay](VlTcpOutcome result) {
        *outcome = std::move(result);
        if (relay)
            relay->end();
    });
    // When the callback ran inside deliver(), ended has already fired and waiting for it would
    // never finish.
    if (!*outcome) {
        auto ending = qCoro(relay.data(), &VlEndRelay::ended);
        co_await std::move(ending);
    }
    if (relay)
        relay->deleteLater();
    co_return std::move(**outcome);
}
