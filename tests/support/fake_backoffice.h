#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <functional>
#include <memory>

// One SOAP request as the fake back-office received it.
struct FakeSoapRequest
{
    QByteArray rawBody;                       // the exact bytes received
    QByteArray rawHeaders;                    // request line and headers, exactly as received
    QMap<QByteArray, QByteArray> headers;     // lower-cased names
    QString operation;                        // "VL", "Access" or "Mob" (element under Body)
    // Job element children of VL/Mob (Session, ComId, Action, Version, Query, Page ...)
    // and, for Access, its children (Username, Password, IP, Programa).
    QMap<QString, QString> job;
    QString action() const { return job.value(QStringLiteral("Action")); }
    // Field elements of the request (children of the fields/record element), in order.
    QList<QPair<QString, QString>> fields;
    QString fieldsXml;                        // the inner XML of the job after the fixed elements
};

// What a handler answers. Fault modes make the server misbehave on purpose.
struct FakeSoapReply
{
    enum class Mode {
        Normal,          // status + body as given
        Delay,           // wait delayMs, then answer normally
        NeverAnswer,     // accept the request and never answer
        CutMidReply,     // send headers and part of the body, then close the connection
        Fault500,        // HTTP 500 with a SOAP fault carrying faultString
        Html502,         // HTTP 502 with an HTML page
        NotXml200,       // HTTP 200 with a text that is not XML
        LoseAfterCommit, // the handler ran (state changed) but the connection is closed without a reply
    };
    Mode mode = Mode::Normal;
    int status = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;          // full HTTP body; when empty, built from rowsXml
    QString rowsXml;          // inner result text, wrapped in the operation's SOAP response
    QString faultString;
    int delayMs = 0;

    // Rows as the back-office sends them: <Row><Field>value</Field>...</Row>, escaped.
    static FakeSoapReply rows(const QList<QList<QPair<QString, QString>>> &rows);
    static FakeSoapReply fault(const QString &faultString);
};

using FakeSoapHandler = std::function<FakeSoapReply(const FakeSoapRequest &)>;

// A real HTTPS SOAP 1.1 server on 127.0.0.1 with a certificate made at start-up
// by a throw-away test CA. Answers from per-action handlers, else from its demo data.
class FakeBackoffice : public QObject
{
    Q_OBJECT
public:
    explicit FakeBackoffice(QObject *parent = nullptr);
    ~FakeBackoffice() override;

    // Listens on a free port (or the given one). Returns false on failure.
    bool start(quint16 port = 0);
    quint16 port() const;
    // "https://127.0.0.1:<port>/" ; the service path the client posts to is accepted under any path.
    QString baseUrl() const;
    // Adds the test CA to QSslConfiguration::defaultConfiguration() so clients trust it.
    void trustCaForThisProcess() const;
    QSslCertificate caCertificate() const;

    // Handler for an action of VL/Mob ("Entity.Query") or for an operation ("Access").
    void setHandler(const QString &actionOrOperation, FakeSoapHandler handler);
    void clearHandlers();
    // Fault applied to the next request only (any action).
    void failNext(FakeSoapReply reply);

    QList<FakeSoapRequest> requests() const;
    QList<FakeSoapRequest> requestsFor(const QString &actionOrOperation) const;
    void clearRequests();

    // Seeds the demo data (users, companies, customers, articles, tables) answered
    // when no handler is set.
    void seedDemoData();

Q_SIGNALS:
    void requestReceived(const FakeSoapRequest &request);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
