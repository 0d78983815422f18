#pragma once

#include "foundation/network/vl_network_backend.h"

#include <QCoroTask>
#include <QObject>
#include <exception>

// Why a request could not go out: the network library is missing or could not be opened.
class VlNetworkUnavailable : public std::exception
{
public:
    explicit VlNetworkUnavailable(QString detail);
    // The fixed source text (Portuguese, in the catalogue) and what the user reads.
    static QString text();
    QString message() const;
    // What the loader said (for the log).
    const QString &detail() const { return _detail; }
    const char *what() const noexcept override { return _what.constData(); }

private:
    QString _detail;
    QByteArray _what;
};

// The network library, opened by the first request of the run rather than at start: Qt Network
// and what it brings (Kerberos, proxy and resolver libraries) cost more than a megabyte of memory
// that the sign-in screen does not need. It lies beside libApp, in the build tree as installed.
namespace VlNetwork {
// Opens the library on first use; throws VlNetworkUnavailable when it cannot. A failure is not
// remembered: the next request tries again.
VlNetworkBackend &backend();
bool isLoaded();
// The library's file: beside the file App was loaded from.
QString libraryPath();
// Tests: opens this file instead (only before the library has been opened).
void setLibraryPathForTesting(const QString &path);
} // namespace VlNetwork

// One exchange, as the library reports it. Its signals come straight from the transport, so a
// handler may abort it; delete it with deleteLater.
class VlNetworkReply : public QObject
{
    Q_OBJECT
public:
    ~VlNetworkReply() override;

    bool isFinished() const { return _reply->isFinished(); }
    bool isRunning() const { return _reply->isRunning(); }
    void abort() { _reply->abort(); }
    QByteArray readAll() { return _reply->readAll(); }
    QByteArray rawHeader(const QByteArray &name) const { return _reply->rawHeader(name); }
    std::optional<qint64> contentLength() const { return _reply->contentLength(); }
    std::optional<int> status() const { return _reply->status(); }
    // VlNetError values.
    int error() const { return _reply->error(); }
    QString errorString() const { return _reply->errorString(); }

Q_SIGNALS:
    void metaDataChanged();
    void readyRead();
    void downloadProgress(qint64 received, qint64 total);
    void finished();

private:
    friend class VlNetworkClient;
    explicit VlNetworkReply(QObject *parent);
    std::unique_ptr<VlHttpBackendReply> _reply;
};

// A connection pool of the network library, made when the first request goes out. Replies are
// its children until deleted.
class VlNetworkClient : public QObject
{
    Q_OBJECT
public:
    explicit VlNetworkClient(QObject *parent = nullptr);
    ~VlNetworkClient() override;

    // Throws VlNetworkUnavailable when the library cannot be opened.
    VlNetworkReply *send(const VlHttpRequest &request);
    // Aborts every exchange still running.
    void abortAll();

private:
    std::unique_ptr<VlHttpBackendClient> _client;
};

// Completes when the reply has finished or is gone (at once when it has finished already).
[[nodiscard]] QCoro::Task<> vlAwaitReply(VlNetworkReply *reply);

// One raw TCP delivery through the network library (see VlNetworkBackend::deliver). Throws
// VlNetworkUnavailable when the library cannot be opened.
[[nodiscard]] QCoro::Task<VlTcpOutcome> vlDeliverTcp(QString host, quint16 port, QByteArray bytes,
                                                     std::chrono::milliseconds limit);
