#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <memory>

// One SOAP request as the fake back-office received it.
struct FakeSoapRequest
{
    QByteArray rawBody;                   // the exact bytes received
    QByteArray rawHeaders;                // request line and headers, exactly as received
    QMap<QByteArray, QByteArray> headers; // lower-cased names
    QByteArray method;                    // "POST", ...
    QByteArray path;                      // request target as sent ("/service.asmx")
    QString operation;                    // "VL", "Access" or "Mob" (element under Body)
    QString operationNamespace;           // default namespace of the operation element
    // Job element children of VL/Mob (Session, ComId, Action, Version, Query, Page ...)
    // and, for Access, its children (Username, Password, IP, Programa).
    QMap<QString, QString> job;
    QString action() const { return job.value(QStringLiteral("Action")); }
    // Field elements of the request (children of the fields/record element), in order.
    QList<QPair<QString, QString>> fields;
    QString recordElement;     // name of the record element holding the fields ("EntidadeFicha"), if any
    QString fieldsXml;         // the inner XML of the job after the fixed elements
    QString parseError;        // empty when the envelope was read
    int connection = 0;        // which accepted connection it came on (1, 2, ...)
    int orderOnConnection = 0; // 1 for the first request of its connection; more: reused

    QString field(const QString &name) const
    {
        for (const auto &f : fields)
            if (f.first == name)
                return f.second;
        return {};
    }
    bool hasField(const QString &name) const
    {
        for (const auto &f : fields)
            if (f.first == name)
                return true;
        return false;
    }
};

using FakeRow = QList<QPair<QString, QString>>;

// What a handler answers. Fault modes make the server misbehave on purpose.
struct FakeSoapReply
{
    enum class Mode {
        Normal,      // status + body as given
        Delay,       // wait delayMs, then answer normally
        NeverAnswer, // accept the request and never answer
        CutMidReply, // send headers and part of the body, then close the connection
        Fault500,    // HTTP 500 with a SOAP fault carrying faultString
        Html502,     // HTTP 502 with an HTML page
        // HTTP 504 from a gateway whose page is well-formed XML (XHTML); the handler does not run.
        GatewayXml504,
        NotXml200,       // HTTP 200 with a text that is not XML
        LoseAfterCommit, // the handler ran (state changed) but the connection is closed without a reply
        RequestLost,     // the connection is closed before the handler runs (nothing changed)
        // The handler ran (state changed), then silence until the client gives up.
        BlackHoleAfterCommit,
        SessionExpired, // the handler does not run; a SOAP fault saying the session expired
        // The handler ran (state changed), then HTTP 500 with a SOAP fault carrying faultString:
        // a server whose unhandled error comes after its commit.
        Fault500AfterCommit,
        // The handler ran (state changed), then the reply's status (a 5xx) over its own rowsXml
        // wrapped in the operation's response: an error page after the commit that reads as a
        // well-formed status row.
        RowsAfterCommit,
    };
    Mode mode = Mode::Normal;
    int status = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body; // full HTTP body; when empty, built from rowsXml
    QString rowsXml; // inner result text, wrapped in the operation's SOAP response
    QString faultString;
    int delayMs = 0;
    qint64 declaredLength = -1; // Content-Length to announce instead of the body's size (-1: the size)
    QList<QPair<QByteArray, QByteArray>> headers; // more response headers (a redirect's Location)
    // With Mode::Delay: the answer made when the delay ends (a server that acts only then).
    std::function<FakeSoapReply()> later;

    // Rows as the back-office sends them: <Empresa><Field>value</Field>...</Empresa>,
    // values escaped. Sign-in rows use rowElement "Session"; POS rows often "Table".
    static FakeSoapReply rows(const QList<FakeRow> &rows, const QString &rowElement = QStringLiteral("Empresa"));
    static QString rowsXmlOf(const QList<FakeRow> &rows, const QString &rowElement = QStringLiteral("Empresa"));
    // HTTP 500 with a SOAP fault whose faultstring is the given text.
    static FakeSoapReply fault(const QString &faultString);
    // The handler runs (the state changes), and the answer is HTTP 500 with that fault.
    static FakeSoapReply faultAfterCommit(const QString &faultString);
    // The handler runs (the state changes), and the answer is the given status over the given rows.
    static FakeSoapReply rowsAfterCommit(int status, const QString &rowsXml);
    // The given inner result XML, wrapped in the SOAP response.
    static FakeSoapReply xml(const QString &rowsXml);
    // Any status, content type and body, sent as is.
    static FakeSoapReply raw(int status, const QByteArray &contentType, const QByteArray &body);
    static FakeSoapReply withMode(Mode mode, int delayMs = 0);
    // The expired-session fault the POS transport recognises.
    static FakeSoapReply sessionExpired();
    // Escapes a text for element content.
    static QString escape(const QString &text);
};

using FakeSoapHandler = std::function<FakeSoapReply(const FakeSoapRequest &)>;
// Changes what the handlers answered to a request (a field dropped, a value added).
using FakeSoapRewrite = std::function<FakeSoapReply(const FakeSoapRequest &, FakeSoapReply)>;

// Seeded demo data, answered when no handler is set. Public so that tests and
// later actions can read and change it; rows keep the server's field names.
struct FakeDemoData
{
    QString userName; // sign-in user (password is a separate member)
    QString password;
    QList<FakeRow> sessions;  // Session rows answered by Access (one per company)
    QList<FakeRow> customers; // Entity rows
    QList<FakeRow> categories;
    QList<FakeRow> articles;
    QList<FakeRow> tables;      // POS tables, with open tickets where Talao is set
    QList<FakeRow> ticketLines; // lines of the open tickets (Talao, Referencia, ...)
};

// A real HTTPS SOAP 1.1 server on 127.0.0.1 with a certificate made at start-up
// by a throw-away test CA. Answers from per-action handlers, else from its demo data.
class FakeBackoffice : public QObject
{
    Q_OBJECT
public:
    explicit FakeBackoffice(QObject *parent = nullptr);
    ~FakeBackoffice() override;

    // Listens on a free port (or the given one). Returns false on failure
    // (errorString() tells why).
    bool start(quint16 port = 0);
    QString errorString() const;
    quint16 port() const;
    // "https://127.0.0.1:<port>/" ; the service path the client posts to is accepted under any path.
    QString baseUrl() const;
    // baseUrl() + "service.asmx"
    QString serviceUrl() const;
    // Adds the test CA to QSslConfiguration::defaultConfiguration() so clients trust it.
    void trustCaForThisProcess() const;
    QSslCertificate caCertificate() const;
    // The server side of its TLS setup (certificate for 127.0.0.1 by the test CA), for other
    // loopback test servers that clients must trust the same way.
    QSslConfiguration serverSslConfiguration() const;
    // Writes the CA certificate as PEM (for the demo program's trust bundle).
    bool writeCaCertificate(const QString &path) const;

    // Handler for an action of VL/Mob ("Entity.Query") or for an operation ("Access").
    // An operation handler ("VL", "Mob") also answers every action of it without its own handler.
    void setHandler(const QString &actionOrOperation, FakeSoapHandler handler);
    bool hasHandler(const QString &actionOrOperation) const;
    void clearHandlers();
    // Passes every answer to the action through the rewrite, after its handler ran (the state
    // has changed as usual); cleared with the handlers.
    void setReplyRewrite(const QString &action, FakeSoapRewrite rewrite);
    // The same for the action however it is answered (its handler, its operation's handler or the
    // demo data). With commit false nothing answers it first: the server refused before changing
    // anything, and the rewrite builds its reply on an empty one. An "Admin" operation
    // ("Series.Create") is shaped on its own. Cleared with the handlers.
    void setReplyShape(const QString &action, FakeSoapRewrite rewrite, bool commit);
    // Whether a data-changing request that its client did not declare a write is refused with a
    // fault naming it (FakeWriteDeclarations); on by default, off where the program runs in
    // another process (the standalone demo server).
    void setCheckWriteDeclarations(bool on);
    // A file answered to plain GET requests for this path ("/imagens/cafe.png"; any query is
    // ignored), such as the pictures of the demo articles. Once one is registered, a GET for an
    // unregistered path answers 404; without any, GET keeps answering 405 like other non-POSTs.
    void setStaticFile(const QString &path, const QByteArray &bytes, const QByteArray &contentType);
    // A file made for each GET of a path that has a static file, from the request's query (a
    // report page for the document it names); an empty answer keeps the static file.
    void setFileMaker(const QString &path, std::function<QByteArray(const QUrlQuery &)> maker);
    // Fault applied to the next request only (any action). Delay and LoseAfterCommit
    // without a body of their own answer (or lose) what the handler answers.
    void failNext(FakeSoapReply reply);
    // Fault applied to the given occurrence (1 = the next one) of an action's requests from now on;
    // the other requests of the action are answered as usual. Applied before failNext.
    void failOn(const QString &action, int occurrence, FakeSoapReply reply);
    // Drops the faults of failNext and failOn not taken yet.
    void clearFaults();

    QList<FakeSoapRequest> requests() const;
    QList<FakeSoapRequest> requestsFor(const QString &actionOrOperation) const;
    void clearRequests();
    // Connections accepted so far (to check keep-alive reuse).
    int connectionCount() const;
    // Closes every connection right after its reply without saying so in a header, as a server
    // may: a client that sends a second request on it loses that request.
    void setCloseAfterReply(bool close);
    // Keeps every connection open and answers "Connection: keep-alive", even to a request that
    // asked for "Connection: close", as a careless server may.
    void setIgnoreConnectionClose(bool ignore);
    // Answers "Connection: close" to a request that asked for it but leaves the connection open:
    // the client, told so, is the one that closes it (a second request on it is counted as such).
    void setLeaveClosingToClient(bool leave);

    // Hostile mode: every text field of every reply and the text of every fault carry `text`
    // (FakeHostile::rows); empty turns it off.
    void setHostileText(const QString &text);
    // Appends every text the replies carry to this file, one a line, each once (the walk tells
    // the server's data from the program's own words by it).
    void setServedTextsFile(const QString &path);

    // Seeds the demo data (users, companies, customers, articles, tables) answered
    // when no handler is set.
    void seedDemoData();
    FakeDemoData &demoData();

Q_SIGNALS:
    void requestReceived(const FakeSoapRequest &request);

private:
    struct Private;
    std::unique_ptr<Private> d;
    friend struct FakeConnection;
};
