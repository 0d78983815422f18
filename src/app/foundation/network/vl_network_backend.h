#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What App and the network library (libvelmora_network.so, opened on the first request) say to
// each other. Plain abstract classes and Qt value types only: the library needs no symbol of
// App, and App needs nothing of Qt Network, so neither is loaded before the user signs in.
// Every call and callback runs on the thread that made the client.

// Raised by the library's entry point for another version of this header.
inline constexpr int VlNetworkBackendVersion = 1;
inline constexpr const char *VlNetworkBackendEntry = "velmoraNetworkBackend";

// The transport's error numbers: the values of Qt's QNetworkReply::NetworkError, so that a
// caller keeps telling a dropped connection (below 200) from an answer that only mirrors an
// HTTP status (201 to 299, 401 to 499).
namespace VlNetError {
inline constexpr int NoError = 0;
inline constexpr int OperationCanceled = 5;
inline constexpr int UnknownNetwork = 99;
inline constexpr int ContentAccessDenied = 201;
inline constexpr int ProtocolFailure = 399;
} // namespace VlNetError

struct VlHttpRequest
{
    enum class Redirects {
        Default,    // the transport's own policy (no less safe)
        Manual,     // never followed: a 3xx is the answer
        NoLessSafe, // followed unless https turns into http
    };
    QByteArray method = "GET"; // GET or POST
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The body goes out once with a Content-Length and is never sent again after a dropped
    // connection, so a request the server may have carried out is not repeated.
    bool sendOnce = false;
    Redirects redirects = Redirects::Default;
    // Ends the exchange after this long without a byte; zero keeps the transport's default.
    std::chrono::milliseconds transferTimeout{0};
};

// The events of one exchange, called synchronously from inside the transport.
struct VlHttpReplyEvents
{
    std::function<void()> metaDataChanged;
    std::function<void()> readyRead;
    std::function<void(qint64, qint64)> downloadProgress;
    std::function<void()> finished;
};

class VlHttpBackendReply
{
public:
    virtual ~VlHttpBackendReply() = default;
    virtual bool isFinished() const = 0;
    virtual bool isRunning() const = 0;
    virtual void abort() = 0;
    virtual QByteArray readAll() = 0;
    virtual QByteArray rawHeader(const QByteArray &name) const = 0;
    virtual std::optional<qint64> contentLength() const = 0;
    // The HTTP status once the headers are in.
    virtual std::optional<int> status() const = 0;
    virtual int error() const = 0;
    virtual QString errorString() const = 0;
};

// One connection pool: what a QNetworkAccessManager is to Qt. Deleting it aborts nothing by
// itself; its exchanges end when their replies are deleted.
class VlHttpBackendClient
{
public:
    virtual ~VlHttpBackendClient() = default;
    virtual std::unique_ptr<VlHttpBackendReply> send(const VlHttpRequest &request, VlHttpReplyEvents events) = 0;
};

// One raw TCP delivery (the network printer): connect, write every byte, close; each step
// bounded by the time limit. The outcome names the step that failed and the socket's message.
struct VlTcpOutcome
{
    enum class Step {
        Done,
        Connect,
        Write,
        Close,
    };
    Step failedStep = Step::Done;
    bool timedOut = false;
    QString socketError;
};

class VlNetworkBackend
{
public:
    virtual ~VlNetworkBackend() = default;
    virtual std::unique_ptr<VlHttpBackendClient> newClient() = 0;
    // Starts the delivery; done is called once when it has ended, perhaps before this returns.
    virtual void deliver(QString host, quint16 port, QByteArray bytes, std::chrono::milliseconds limit,
                         std::function<void(VlTcpOutcome)> done) = 0;
    // The authorities the transport trusts (the system store and what the program added), as
    // PEM, for a client of its own (the mail client's libcurl).
    virtual QByteArray trustedCaPem() = 0;
};
