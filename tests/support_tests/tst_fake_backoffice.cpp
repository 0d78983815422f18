// The fake back-office must behave like a real HTTPS SOAP server: these tests talk
// to it over TLS from a real client and check the bytes it sends back.
#include "fake_backoffice.h"
#include "fake_backoffice_hostile.h"
#include "pos/core/pos_error.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Puts inner into the SOAP body byte for byte. Nothing is escaped here, so a caller passing text
// with & or < must escape it first.
QByteArray envelope(const QByteArray &inner)
{
    return R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>)" +
           inner + "</soap:Body></soap:Envelope>";
}

// Builds the job request most tests send. The xml element resets the namespace with xmlns="", so
// Action, Query and the fields stand in no namespace, while VL and Session are in the service's
// own. ComId travels as an attribute, yet the tests expect it in the same job map as the elements.
// fields is inserted after Page as raw XML, either inside a record element or as bare leaf
// elements.
QByteArray vlBody(const QByteArray &action, const QByteArray &fields = {}, const QByteArray &query = {})
{
    return envelope(
        R"(<VL xmlns="http://velmora.example/backoffice/"><Session>s-1</Session><job><xml xmlns="" ComId="17-3"><Action>)" +
        action + "</Action><Version>1.0</Version><Query>" + query + "</Query><Page>0</Page>" + fields +
        "</xml></job></VL>");
}

// Content-Length is counted from the encoded bytes of body, so it stays right for non-ASCII text.
// Each line in extraHeaders must carry its own \r\n, because the blank line that ends the headers
// follows it directly.
QByteArray httpPost(const QByteArray &body, const QByteArray &extraHeaders = {})
{
    return "POST /service.asmx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml; charset=utf-8\r\n"
           "SOAPAction: http://velmora.example/backoffice/VL\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

// A TLS client that writes raw bytes and collects everything the server sends.
struct RawClient
{
    QSslSocket socket;
    // Grows with each readyRead and is not emptied by parsing. A test that reuses the connection
    // clears it before the next request, so that its count of replies starts again from zero.
    QByteArray received;
    bool disconnected = false;

    // Trusts just the server's own CA, on this socket alone, so the handshake does not depend on
    // what the process trusts by default. It returns false if encryption is not up within ten
    // seconds.
    bool connectTo(const FakeBackoffice &server)
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setCaCertificates({server.caCertificate()});
        socket.setSslConfiguration(conf);
        QObject::connect(&socket, &QSslSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QSslSocket::disconnected, [this] { disconnected = true; });
        socket.connectToHostEncrypted(u"127.0.0.1"_s, server.port());
        // The server runs on this thread: wait on the event loop, not with a blocking call.
        return waitFor([this] { return socket.isEncrypted(); }, 10000);
    }
    // Waits until pred() holds or ms pass.
    template <typename P> bool waitFor(P pred, int ms)
    {
        // Each QTest::qWait(10) runs the event loop, which lets the server on this thread read,
        // handle and answer between two checks.
        QElapsedTimer t;
        t.start();
        while (!pred() && t.elapsed() < ms)
            QTest::qWait(10);
        // Asks once more, so a condition that came true during the last wait still counts. pred
        // therefore runs at least twice and must have no side effects.
        return pred();
    }
};

struct HttpReply
{
    // Stays 0 in a default-built reply. Tests read replies.value(0).status, so a missing reply
    // fails the comparison instead of indexing past the end of the list.
    int status = 0;
    QByteArray headers;
    QByteArray body;
    // -1 means the reply had no Content-Length header, which sets it apart from a declared length
    // of 0.
    qint64 contentLength = -1;
};

// Splits complete responses off the front of data.
QList<HttpReply> parseResponses(QByteArray data)
{
    QList<HttpReply> out;
    for (;;) {
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        HttpReply r;
        r.headers = data.left(end);
        // "HTTP/1.1 " is nine characters long, so the three digits from offset 9 are the status:
        // "HTTP/1.1 200 OK" gives 200.
        r.status = data.mid(9, 3).toInt();
        const QByteArray lower = r.headers.toLower();
        // Searches a lower-cased copy, so the server's spelling of the header name does not
        // matter. The search text is 16 characters long, which is the 16 added and subtracted when
        // the number is cut out.
        const qsizetype cl = lower.indexOf("content-length: ");
        r.contentLength = cl < 0 ? -1 : lower.mid(cl + 16, lower.indexOf("\r\n", cl) - cl - 16).toLongLong();
        const qsizetype available = data.size() - end - 4;
        // With a declared length of 100 and 60 bytes present, the body is those 60, which is how a
        // cut reply shows up. With no declared length, all the remaining bytes become the body.
        const qsizetype take = qMin<qsizetype>(available, r.contentLength < 0 ? available : r.contentLength);
        r.body = data.mid(end + 4, take);
        out.append(r);
        // Drops the headers, the four bytes of the blank line and the body just taken, so the next
        // turn starts at the following pipelined reply.
        data.remove(0, end + 4 + take);
    }
    return out;
}

// Reads the whole document, since an error may come only at the end. atEnd() also turns true on an
// error, so the loop stops on malformed input, and a document that breaks off early counts as not
// XML.
bool isXml(const QByteArray &bytes)
{
    QXmlStreamReader r(bytes);
    while (!r.atEnd())
        r.readNext();
    return !r.hasError();
}

} // namespace

class TestFakeBackoffice : public QObject
{
    Q_OBJECT
private:
    // A new instance for each test function and each data row, made in init() and deleted in
    // cleanup(). Request logs, connection counts, handlers and pending faults therefore do not
    // carry over from one row to the next.
    FakeBackoffice *server = nullptr;

private Q_SLOTS:
    // Sends QStandardPaths to its test locations before the first server is made, so a run does
    // not touch the user's real application files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        server = new FakeBackoffice(this);
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        QVERIFY(server->port() != 0);
        // The base URL ends in a slash, so the tests that build on it append paths without a
        // leading one.
        QCOMPARE(server->baseUrl(), u"https://127.0.0.1:%1/"_s.arg(server->port()));
    }

    void cleanup()
    {
        // Deleted here and not left to the parent, so the server is gone before the next init()
        // makes another. This also ends the handlers, which hold references to the finished test's
        // local variables.
        delete server;
        server = nullptr;
    }

    void untrustedClientIsRefused()
    {
        // A client with only the system CAs must not accept the test certificate.
        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(server->serviceUrl()));
        // The CA list is set on the request itself, so the result does not depend on whether
        // another test has changed the trust of the process.
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setCaCertificates(QSslConfiguration::systemCaCertificates());
        req.setSslConfiguration(conf);
        req.setHeader(QNetworkRequest::ContentTypeHeader, "text/xml; charset=utf-8"_ba);
        std::unique_ptr<QNetworkReply> reply(nam.post(req, vlBody("Entity.Query")));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // Waiting on the spy runs the event loop, which the server needs too. A blocking wait on
        // this thread would keep it from ever taking part in the handshake.
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
        // The client gives up during the handshake, before any HTTP is sent, so the server must
        // have nothing in its log.
        QVERIFY(server->requests().isEmpty());
    }

    void scriptedActionOverTls()
    {
        server->trustCaForThisProcess();
        int calls = 0;
        // Echoes the parsed Codigo, which proves that the request's fields reach the handler, and
        // returns a Nome full of XML special characters, which proves that the reply is escaped on
        // the way out.
        server->setHandler(u"Entity.Save"_s, [&](const FakeSoapRequest &r) {
            ++calls;
            return FakeSoapReply::rows({{{u"Codigo"_s, r.field(u"Codigo"_s)}, {u"Nome"_s, u"A & B <x>"_s}}});
        });
        // Holds a character reference and an entity on purpose. The parsed field must read "Café &
        // Bar", while fieldsXml must keep the text exactly as it was sent.
        const QByteArray fields = "<EntidadeFicha><Codigo>C1</Codigo><Nome>Caf&#233; &amp; Bar</Nome></EntidadeFicha>";
        const QByteArray body = vlBody("Entity.Save", fields, "0");

        QNetworkAccessManager nam;
        QNetworkRequest req(QUrl(server->serviceUrl()));
        req.setRawHeader("Content-Type", "text/xml; charset=utf-8");
        req.setRawHeader("SOAPAction", "http://velmora.example/backoffice/VL");
        std::unique_ptr<QNetworkReply> reply(nam.post(req, body));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QByteArray answer = reply->readAll();
        QVERIFY(isXml(answer));
        QVERIFY(answer.contains(
            "<VLResponse xmlns=\"http://velmora.example/backoffice/\"><VLResult><Empresa><Codigo>C1</Codigo>"
            "<Nome>A &amp; B &lt;x&gt;</Nome></Empresa></VLResult></VLResponse>"));
        QCOMPARE(calls, 1);

        const auto log = server->requestsFor(u"Entity.Save"_s);
        QCOMPARE(log.size(), 1);
        const FakeSoapRequest &r = log.first();
        QCOMPARE(r.rawBody, body);
        QVERIFY(r.rawHeaders.startsWith("POST /service.asmx HTTP/1.1\r\n"));
        QVERIFY(r.rawHeaders.endsWith("\r\n\r\n"));
        // Sent as SOAPAction but looked up in lower case: the header map is keyed by lower-case
        // names.
        QCOMPARE(r.headers.value("soapaction"), "http://velmora.example/backoffice/VL"_ba);
        QCOMPARE(r.headers.value("content-type"), "text/xml; charset=utf-8"_ba);
        QCOMPARE(r.method, "POST"_ba);
        QCOMPARE(r.operation, u"VL"_s);
        QCOMPARE(r.operationNamespace, u"http://velmora.example/backoffice/"_s);
        // The job map gathers values from three places: Session from beside the job, ComId from an
        // attribute of the xml element, and Version, Query and Page from the elements inside it.
        QCOMPARE(r.job.value(u"Session"_s), u"s-1"_s);
        QCOMPARE(r.job.value(u"ComId"_s), u"17-3"_s);
        QCOMPARE(r.job.value(u"Version"_s), u"1.0"_s);
        QCOMPARE(r.job.value(u"Query"_s), u"0"_s);
        QCOMPARE(r.job.value(u"Page"_s), u"0"_s);
        // The element that wraps the fields is reported by name, and fields holds its children in
        // document order, so index 1 is Nome.
        QCOMPARE(r.recordElement, u"EntidadeFicha"_s);
        QCOMPARE(r.fields.size(), 2);
        QCOMPARE(r.fields.at(1), (QPair<QString, QString>(u"Nome"_s, u"Café & Bar"_s)));
        QCOMPARE(r.fieldsXml, QString::fromUtf8(fields));
        QVERIFY(r.parseError.isEmpty());
    }

    void accessAndLeafFieldsAreParsed()
    {
        RawClient c;
        QVERIFY(c.connectTo(*server));
        server->setHandler(u"Access"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Sessao"_s, u"x"_s}}}, u"Session"_s);
        });
        // Access has no Action element, so it is handled and logged under the operation's own
        // name, and its direct children fill the job map.
        c.socket.write(httpPost(
            envelope("<Access xmlns=\"http://velmora.example/backoffice/\"><Username>u</Username><Password> p&lt;"
                     "</Password><IP>Mobile</IP><Programa>POS</Programa></Access>")));
        QVERIFY(c.waitFor([&] { return parseResponses(c.received).size() == 1; }, 5000));
        QVERIFY(parseResponses(c.received).first().body.contains("<AccessResult><Session><Sessao>x</Sessao>"));
        const auto r = server->requestsFor(u"Access"_s).value(0);
        // The leading space must survive and &lt; must be decoded: a password is compared as
        // typed, so trimming it while parsing would change it.
        QCOMPARE(r.job.value(u"Password"_s), u" p<"_s);
        QCOMPARE(r.job.value(u"Programa"_s), u"POS"_s);

        // Leaf fields straight inside the job, as queries send them.
        c.received.clear();
        // Registered under the operation name VL, this handler answers Entity.Query, which has no
        // handler of its own here.
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        c.socket.write(httpPost(vlBody("Entity.Query", "<Limite>50</Limite><Aberto>%</Aberto>", "abc")));
        QVERIFY(c.waitFor([&] { return parseResponses(c.received).size() == 1; }, 5000));
        const auto q = server->requestsFor(u"Entity.Query"_s).value(0);
        QCOMPARE(q.fields.size(), 2);
        QCOMPARE(q.fields.at(0).first, u"Limite"_s);
        // The fields have no wrapping element here, so there is no record name to report, though
        // both are still listed in fields.
        QVERIFY(q.recordElement.isEmpty());
        QCOMPARE(q.fieldsXml, u"<Limite>50</Limite><Aberto>%</Aberto>"_s);
    }

    void keepAliveAndContentLength()
    {
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &r) {
            return FakeSoapReply::rows({{{u"A"_s, r.action()}}});
        });
        RawClient c;
        QVERIFY(c.connectTo(*server));
        // Two pipelined requests in one write, the second split across a later write.
        const QByteArray second = httpPost(vlBody("Two.Action"));
        // The second request lacks its last 20 bytes, "ody></soap:Envelope>". Its headers have
        // arrived in full, so the server knows the length and must wait for the rest of the body.
        c.socket.write(httpPost(vlBody("One.Action")) + second.left(second.size() - 20));
        QVERIFY(c.waitFor([&] { return parseResponses(c.received).size() == 1; }, 5000));
        // Gives the server time to answer too early. The count must still be 1 afterwards, which
        // shows that the incomplete request is being held back.
        QTest::qWait(50);
        QCOMPARE(parseResponses(c.received).size(), 1);
        c.socket.write(second.right(20));
        QVERIFY(c.waitFor([&] { return parseResponses(c.received).size() == 2; }, 5000));
        const auto replies = parseResponses(c.received);
        for (const auto &r : replies) {
            QCOMPARE(r.status, 200);
            // Equality shows both that the declared length is exact and that the whole body has
            // arrived.
            QCOMPARE(r.contentLength, r.body.size());
            QVERIFY(r.headers.contains("Connection: keep-alive"));
        }
        QVERIFY(replies[0].body.contains("<A>One.Action</A>"));
        QVERIFY(replies[1].body.contains("<A>Two.Action</A>"));
        QVERIFY(!c.disconnected);
        // Both requests, including the one that arrived in two pieces, must have used a single TLS
        // connection.
        QCOMPARE(server->connectionCount(), 1);

        // Connection: close is honoured.
        c.received.clear();
        c.socket.write(httpPost(vlBody("Three.Action"), "Connection: close\r\n"));
        // The client does not close its socket, so a disconnect here can only come from the
        // server's side.
        QVERIFY(c.waitFor([&] { return c.disconnected; }, 5000));
        QVERIFY(parseResponses(c.received).value(0).headers.contains("Connection: close"));

        // A bad Content-Length is refused and the connection closed.
        RawClient bad;
        QVERIFY(bad.connectTo(*server));
        // "12x" must not be read as 12. Without a valid length the end of the body is unknown and
        // the next request cannot be found, so the server answers 400 and closes.
        bad.socket.write("POST / HTTP/1.1\r\nContent-Length: 12x\r\n\r\n");
        QVERIFY(bad.waitFor([&] { return bad.disconnected; }, 5000));
        QCOMPARE(parseResponses(bad.received).value(0).status, 400);
    }

    void qnamReusesTheConnection()
    {
        server->trustCaForThisProcess();
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        // Lives outside the loop because the manager owns the pool of open connections. Each
        // request finishes before the next is posted; parallel ones could open more connections
        // and spoil the count of 1.
        QNetworkAccessManager nam;
        for (int i = 0; i < 3; ++i) {
            QNetworkRequest req(QUrl(server->serviceUrl()));
            req.setRawHeader("Content-Type", "text/xml; charset=utf-8");
            std::unique_ptr<QNetworkReply> reply(nam.post(req, vlBody("Any.Action")));
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            QVERIFY(finished.wait(10000));
            QCOMPARE(reply->error(), QNetworkReply::NoError);
        }
        QCOMPARE(server->requests().size(), 3);
        QCOMPARE(server->connectionCount(), 1);
    }

    // Eight modes run both ways, as the handler's own answer and forced with failNext, and five
    // more are only forced, which makes 21 rows. The mode travels as an int and faultModes() casts
    // it back.
    void faultModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("viaFailNext");
        using M = FakeSoapReply::Mode;
        for (bool viaFailNext : {false, true}) {
            const char *how = viaFailNext ? "failNext" : "handler";
            QTest::addRow("delay/%s", how) << int(M::Delay) << viaFailNext;
            QTest::addRow("never/%s", how) << int(M::NeverAnswer) << viaFailNext;
            QTest::addRow("cut/%s", how) << int(M::CutMidReply) << viaFailNext;
            QTest::addRow("fault500/%s", how) << int(M::Fault500) << viaFailNext;
            QTest::addRow("html502/%s", how) << int(M::Html502) << viaFailNext;
            QTest::addRow("gatewayXml504/%s", how) << int(M::GatewayXml504) << viaFailNext;
            QTest::addRow("notxml200/%s", how) << int(M::NotXml200) << viaFailNext;
            QTest::addRow("lostAfterCommit/%s", how) << int(M::LoseAfterCommit) << viaFailNext;
        }
        // Faults of the network around the handler: only forced, never a handler's answer.
        QTest::addRow("requestLost/failNext") << int(M::RequestLost) << true;
        QTest::addRow("blackHoleAfterCommit/failNext") << int(M::BlackHoleAfterCommit) << true;
        QTest::addRow("sessionExpired/failNext") << int(M::SessionExpired) << true;
        QTest::addRow("fault500AfterCommit/failNext") << int(M::Fault500AfterCommit) << true;
        QTest::addRow("rowsAfterCommit/failNext") << int(M::RowsAfterCommit) << true;
    }

    // Sends one Doc.Save under the given fault, then checks two things: what the client sees on
    // the wire, and whether the handler ran, which committed counts.
    void faultModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, viaFailNext);
        using M = FakeSoapReply::Mode;
        const auto m = M(mode);
        int committed = 0;
        // 300 is the wait in milliseconds that the Delay row measures below.
        FakeSoapReply special = FakeSoapReply::withMode(m, 300);
        if (m == M::Fault500 || m == M::Fault500AfterCommit)
            special.faultString = u"Erro_Teste falhou"_s;
        // Replaces the reply built above altogether, because this mode brings its own status and
        // rows.
        if (m == M::RowsAfterCommit)
            special = FakeSoapReply::rowsAfterCommit(503, u"<Resultado><Status>ERRO</Status></Resultado>"_s);
        server->setHandler(u"Doc.Save"_s, [&](const FakeSoapRequest &) {
            ++committed; // the state change a handler makes
            if (viaFailNext)
                return FakeSoapReply::rows({{{u"Gravado"_s, u"1"_s}}});
            // When the fault is the handler's own, its reply carries both the mode and the normal
            // rows. Delay must still deliver those rows in the end, and CutMidReply needs a body
            // to cut.
            FakeSoapReply r = special;
            r.rowsXml = FakeSoapReply::rowsXmlOf({{{u"Gravado"_s, u"1"_s}}});
            return r;
        });
        if (viaFailNext)
            server->failNext(special);

        RawClient c;
        QVERIFY(c.connectTo(*server));
        QElapsedTimer t;
        t.start();
        c.socket.write(httpPost(vlBody("Doc.Save")));
        // True once the connection has closed or the first body has its full declared length. A
        // reply without Content-Length has -1 there, which no size equals, so it is complete only
        // on disconnect.
        auto complete = [&] {
            const auto r = parseResponses(c.received);
            return c.disconnected || (!r.isEmpty() && r.first().body.size() == r.first().contentLength);
        };
        const bool silent = m == M::NeverAnswer || m == M::BlackHoleAfterCommit;
        // The result is ignored because the switch judges the outcome. In the silent modes the
        // condition should not come true, so the full 600 ms pass as the proof of silence.
        c.waitFor(complete, silent ? 600 : 5000);
        const auto replies = parseResponses(c.received);
        // Checked for every mode: even a request that is lost before its handler runs has been
        // logged.
        QCOMPARE(server->requests().size(), 1);

        switch (m) {
        case M::Delay:
            // Ten milliseconds under the requested 300, so a timer that fires slightly early does
            // not fail the test.
            QVERIFY(t.elapsed() >= 290);
            QCOMPARE(replies.value(0).status, 200);
            QVERIFY(replies.value(0).body.contains("<Gravado>1</Gravado>"));
            QCOMPARE(committed, 1);
            break;
        // committed is not checked here, as it depends on the row: a handler that returned this
        // mode has run, while a forced one has skipped it. The check after the switch covers the
        // forced rows.
        case M::NeverAnswer:
            QVERIFY(c.received.isEmpty());
            QVERIFY(!c.disconnected);
            break;
        case M::CutMidReply:
            QVERIFY(c.disconnected);
            QCOMPARE(replies.size(), 1);
            QCOMPARE(replies[0].status, 200);
            // The headers promise the full length and status 200, so only the missing bytes tell
            // the client that the reply was cut.
            QVERIFY(replies[0].body.size() < replies[0].contentLength);
            QVERIFY(!isXml(replies[0].body));
            break;
        case M::Fault500:
        case M::Fault500AfterCommit:
            // value(0) comes first on purpose. With no reply the status is 0, the comparison fails
            // and the function returns before replies[0] is touched. The two fault modes look
            // alike here and differ only in committed.
            QCOMPARE(replies.value(0).status, 500);
            QVERIFY(isXml(replies[0].body));
            QVERIFY(replies[0].body.contains("<faultstring>Erro_Teste falhou</faultstring>"));
            QVERIFY(replies[0].body.contains(":Fault>"));
            break;
        case M::RowsAfterCommit:
            QCOMPARE(replies.value(0).status, 503);
            QVERIFY(replies[0].body.contains("<Status>ERRO</Status>"));
            // The handler ran and returned Gravado, but the client must get the rows given to the
            // fault instead.
            QVERIFY(!replies[0].body.contains("Gravado"));
            QCOMPARE(committed, 1);
            break;
        case M::Html502:
            QCOMPARE(replies.value(0).status, 502);
            QVERIFY(replies[0].headers.contains("Content-Type: text/html"));
            QVERIFY(replies[0].body.contains("<html>"));
            break;
        case M::GatewayXml504:
            QCOMPARE(replies.value(0).status, 504);
            // A gateway's error can be well-formed XML too, so parsing without an error does not
            // prove that the service itself answered.
            QVERIFY(isXml(replies[0].body));
            QVERIFY(!replies[0].body.contains("Gravado"));
            break;
        case M::NotXml200:
            QCOMPARE(replies.value(0).status, 200);
            QVERIFY(!replies[0].body.isEmpty());
            QVERIFY(!isXml(replies[0].body));
            break;
        case M::LoseAfterCommit:
            QVERIFY(c.disconnected);
            QVERIFY(c.received.isEmpty());
            QCOMPARE(committed, 1);
            break;
        // On the wire this equals LoseAfterCommit, a closed connection and no bytes. Only
        // committed differs, 0 against 1, so a client cannot tell from the connection whether its
        // change was made.
        case M::RequestLost:
            QVERIFY(c.disconnected);
            QVERIFY(c.received.isEmpty());
            QCOMPARE(committed, 0);
            break;
        // Looks like NeverAnswer to the client, with an open connection and no bytes, but here the
        // change has been made.
        case M::BlackHoleAfterCommit:
            QVERIFY(c.received.isEmpty());
            QVERIFY(!c.disconnected);
            QCOMPARE(committed, 1);
            break;
        case M::SessionExpired:
            QCOMPARE(replies.value(0).status, 500);
            // Uses the application's own check, so the fake's reply must be one that the real
            // client code recognises as an expired session.
            QVERIFY(PosError::responseHasExpiredSession(QString::fromUtf8(replies[0].body)));
            QCOMPARE(committed, 0);
            break;
        case M::Normal:
            break;
        }
        // A forced delay, cut, loss or fault after the commit wraps the handler's own answer; the
        // other faults replace it.
        if (viaFailNext)
            QCOMPARE(committed, (m == M::Delay || m == M::CutMidReply || m == M::LoseAfterCommit ||
                                 m == M::BlackHoleAfterCommit || m == M::Fault500AfterCommit || m == M::RowsAfterCommit)
                                    ? 1
                                    : 0);

        // failNext applies once: the next request is answered normally.
        if (viaFailNext && !silent) {
            // Uses a new connection because several of the modes have closed the first one.
            RawClient again;
            QVERIFY(again.connectTo(*server));
            again.socket.write(httpPost(vlBody("Doc.Save")));
            QVERIFY(again.waitFor([&] { return parseResponses(again.received).size() == 1; }, 5000));
            QCOMPARE(parseResponses(again.received).first().status, 200);
        }
    }

    // failOn hits exactly the named occurrence of its action; other actions pass untouched.
    void failOnHitsTheNamedOccurrence()
    {
        int saved = 0;
        server->setHandler(u"Doc.Save"_s, [&](const FakeSoapRequest &) {
            ++saved;
            return FakeSoapReply::rows({{{u"Gravado"_s, u"1"_s}}});
        });
        server->setHandler(u"Doc.Read"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        // Counts only Doc.Save requests. The loop sends Save, Read, Save, Save, so the second Save
        // is the third request overall and the only one that gets a 500.
        server->failOn(u"Doc.Save"_s, 2, FakeSoapReply::fault(u"segundo"_s));
        QList<int> statuses;
        for (const QByteArray action : {"Doc.Save", "Doc.Read", "Doc.Save", "Doc.Save"}) {
            // A new client on each turn, so the count of occurrences has to hold across
            // connections.
            RawClient c;
            QVERIFY(c.connectTo(*server));
            c.socket.write(httpPost(vlBody(action)));
            QVERIFY(c.waitFor([&] { return parseResponses(c.received).size() == 1; }, 5000));
            statuses.append(parseResponses(c.received).first().status);
        }
        QCOMPARE(statuses, (QList<int>{200, 200, 500, 200}));
        // Three saves were sent but only two reached the handler: a plain fault replaces the
        // handler's answer without running it.
        QCOMPARE(saved, 2);

        // A cleared fault is never taken.
        server->failOn(u"Doc.Save"_s, 1, FakeSoapReply::fault(u"limpo"_s));
        server->clearFaults();
        RawClient c;
        QVERIFY(c.connectTo(*server));
        c.socket.write(httpPost(vlBody("Doc.Save")));
        QVERIFY(c.waitFor([&] { return parseResponses(c.received).size() == 1; }, 5000));
        QCOMPARE(parseResponses(c.received).first().status, 200);
    }

    void unknownActionAndBadEnvelope()
    {
        RawClient c;
        QVERIFY(c.connectTo(*server));
        c.socket.write(httpPost(vlBody("No.Handler")));
        QVERIFY(c.waitFor([&] { return parseResponses(c.received).size() == 1; }, 5000));
        QCOMPARE(parseResponses(c.received).first().status, 500);
        // Neither this action nor the operation VL has a handler, so the server names the problem
        // in a SOAP fault and does not return an empty success.
        QVERIFY(parseResponses(c.received).first().body.contains("<faultstring>ACTION_UNKNOWN</faultstring>"));

        c.received.clear();
        // The HTTP framing is valid and only the XML is broken, so the answer is a 500 on the same
        // open connection, unlike the 400 and close for a bad Content-Length. The request is still
        // logged, with its parseError set.
        c.socket.write(httpPost("<not-closed>"));
        QVERIFY(c.waitFor([&] { return parseResponses(c.received).size() == 1; }, 5000));
        QCOMPARE(parseResponses(c.received).first().status, 500);
        QVERIFY(!server->requests().last().parseError.isEmpty());
    }

    void demoDataSignsIn()
    {
        server->seedDemoData();
        RawClient c;
        QVERIFY(c.connectTo(*server));
        c.socket.write(
            httpPost(envelope("<Access xmlns=\"http://velmora.example/backoffice/\"><Username> demo </Username>"
                              "<Password>demo</Password><IP>Mobile</IP><Programa>POS</Programa></Access>")));
        QVERIFY(c.waitFor([&] { return parseResponses(c.received).size() == 1; }, 5000));
        const QByteArray body = parseResponses(c.received).first().body;
        QCOMPARE(body.count("<Session>"), 2);
        QVERIFY(body.contains("<Empresa>DEMO1</Empresa>"));

        // The sessions just handed out read the customers.
        const QString sessionId = server->demoData().sessions.first().first().second;
        c.received.clear();
        QByteArray q = vlBody("Entity.Initial.Read");
        // vlBody writes a fixed session s-1, so the real id is swapped in; the element names are
        // part of the match so that nothing else is replaced.
        q.replace(QByteArray("<Session>s-1</Session>"), QByteArray("<Session>" + sessionId.toUtf8() + "</Session>"));
        c.socket.write(httpPost(q));
        QVERIFY(c.waitFor([&] { return parseResponses(c.received).size() == 1; }, 5000));
        QVERIFY(parseResponses(c.received).first().body.count("<Empresa>") >= 10);
    }

    void staticFilesAnswerGet()
    {
        server->trustCaForThisProcess();
        QNetworkAccessManager nam;
        struct Got
        {
            int status = 0;
            QByteArray contentType;
            QByteArray body;
        };
        // Runs one GET to its end. On a timeout it returns a default Got with status 0, so the
        // caller's comparison fails there.
        auto get = [&](const QString &path) {
            std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(server->baseUrl() + path))));
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            Got got;
            if (finished.wait(10000))
                got = {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                       reply->rawHeader("Content-Type"), reply->readAll()};
            return got;
        };
        // Without registered files a GET stays a refused method.
        QCOMPARE(get(u"imagens/cafe.png"_s).status, 405);

        // Holds a byte that is not valid UTF-8, a CRLF and a control character, so any text
        // conversion on the way would change it. The 22 is eight bytes of signature plus the 14 of
        // "-picture-bytes".
        const QByteArray png("\x89PNG\r\n\x1a\n-picture-bytes", 22);
        server->setStaticFile(u"/imagens/cafe.png"_s, png, "image/png");
        server->setStaticFile(u"/imagens/menu.txt"_s, "Menu", "text/plain");
        // The query is not part of the lookup, so both forms must give the same picture.
        for (const QString &path : {u"imagens/cafe.png"_s, u"imagens/cafe.png?v=2"_s}) {
            const Got got = get(path);
            QCOMPARE(got.status, 200);
            QCOMPARE(got.contentType, QByteArray("image/png"));
            QCOMPARE(got.body, png);
        }
        QCOMPARE(get(u"imagens/menu.txt"_s).contentType, QByteArray("text/plain"));
        // Files match by their full path: neither the bare name nor the folder is enough. The
        // folder comes last in the list because the checks below read the last logged request,
        // which also shows that a refused GET is logged.
        for (const QString &path : {u"imagens/cha.png"_s, u"cafe.png"_s, u"imagens/"_s})
            QCOMPARE(get(path).status, 404);
        QCOMPARE(server->requests().last().method, QByteArray("GET"));
        QCOMPARE(server->requests().last().path, QByteArray("/imagens/"));

        // A made file answers from the query; an empty answer keeps the static file.
        server->setFileMaker(u"/imagens/menu.txt"_s,
                             [](const QUrlQuery &query) { return query.queryItemValue(u"d"_s).toUtf8(); });
        // The maker sits on the same path as the static file. With d=5001 it returns "5001";
        // without a query it returns nothing, and the registered "Menu" is served.
        QCOMPARE(get(u"imagens/menu.txt?d=5001&s=x"_s).body, QByteArray("5001"));
        QCOMPARE(get(u"imagens/menu.txt"_s).body, QByteArray("Menu"));
    }

    void caCertificateIsWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"ca.pem"_s);
        QVERIFY(server->writeCaCertificate(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Reads the file back and compares certificates rather than text, so the PEM layout does
        // not matter.
        QCOMPARE(QSslCertificate(f.readAll(), QSsl::Pem), server->caCertificate());
    }

    // The hostile mode reaches every text a person reads (in an element, in an attribute, in an
    // escaped document a reply holds as text, a file's name with its extension kept) and keeps
    // what the screens find their way by (codes, kinds, groups, a receipt's QR data and
    // signature, an acknowledgement's operation and request id), so that every screen shows
    // hostile text in its normal shape.
    void hostileModeReachesEveryText_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("expected"); // the hostile text as "H"
        QTest::newRow("an element's text") << u"<Empresa><Nome>Ana Silva</Nome><Codigo>7</Codigo></Empresa>"_s
                                           << u"<Empresa><Nome>H</Nome><Codigo>7</Codigo></Empresa>"_s;
        QTest::newRow("an attribute")
            << u"<Produto Codigo_Produto=\"CAFE\" Descricao_Produto=\"Café\" Imagem=\"cafe.png\"/>"_s
            << u"<Produto Codigo_Produto=\"CAFE\" Descricao_Produto=\"H\" Imagem=\"cafe.png\"></Produto>"_s;
        QTest::newRow("an escaped document, as a reply's text")
            << u"&lt;Familias&gt;&lt;Codigo_Familia Codigo=\"CAF\" Descricao=\"Cafetaria\"&gt;&lt;/Codigo_Familia&gt;"
               u"&lt;/Familias&gt;"_s
            << u"&lt;Familias&gt;&lt;Codigo_Familia Codigo=&quot;CAF&quot; Descricao=&quot;H&quot;&gt;"
               u"&lt;/Codigo_Familia&gt;&lt;/Familias&gt;"_s;
        QTest::newRow("an escaped document in a field")
            << u"<Empresa><Linhas>&lt;Linha&gt;&lt;Descricao&gt;Pastel de nata&lt;/Descricao&gt;&lt;/Linha&gt;</Linhas></Empresa>"_s
            << u"<Empresa><Linhas>&lt;Linha&gt;&lt;Descricao&gt;H&lt;/Descricao&gt;&lt;/Linha&gt;</Linhas></Empresa>"_s;
        QTest::newRow("codes, kinds and groups")
            << u"<Empresa><Tipo>Grafico</Tipo><Codigo>VendasMensaisData</Codigo><Grupo>sales</Grupo>"
               u"<Etiqueta>2026 Jul</Etiqueta></Empresa>"_s
            << u"<Empresa><Tipo>Grafico</Tipo><Codigo>VendasMensaisData</Codigo><Grupo>sales</Grupo>"
               u"<Etiqueta>H</Etiqueta></Empresa>"_s;
        QTest::newRow("a receipt's QR data and signature")
            << u"<Empresa><QRCode>A:501234567*B:999999990*Q:Xq9P*R:9027</QRCode><Hash>Xq9P</Hash></Empresa>"_s
            << u"<Empresa><QRCode>A:501234567*B:999999990*Q:Xq9P*R:9027</QRCode><Hash>Xq9P</Hash></Empresa>"_s;
        QTest::newRow("an acknowledgement's operation and request id")
            << u"<PosCommand><Status>OK</Status><ComId>2a4c6e8f0a1320261217224700123456001</ComId>"
               u"<Operation>Read</Operation><Name>Rui Costa</Name></PosCommand>"_s
            << u"<PosCommand><Status>OK</Status><ComId>2a4c6e8f0a1320261217224700123456001</ComId>"
               u"<Operation>Read</Operation><Name>H</Name></PosCommand>"_s;
        QTest::newRow("a file's name") << u"<Empresa><Nome_Ficheiro>briefing.pdf</Nome_Ficheiro></Empresa>"_s
                                       << u"<Empresa><Nome_Ficheiro>H.pdf</Nome_Ficheiro></Empresa>"_s;
    }
    void hostileModeReachesEveryText()
    {
        QFETCH(QString, rows);
        QFETCH(QString, expected);
        // U+202E is the right-to-left override, which reverses how the text after it is shown. The
        // string has no XML special characters, so it looks the same at any depth of escaping and
        // the replacement below finds it everywhere.
        const QString hostile = u"Texto hostil \u202E12 345"_s;
        // Turning the hostile text back into "H" keeps the expected strings readable, and the
        // exact comparison also catches changes to tags, codes or order.
        QCOMPARE(FakeHostile::rows(rows, hostile).replace(hostile, u"H"_s), expected);
    }
};

QTEST_GUILESS_MAIN(TestFakeBackoffice)
#include "tst_fake_backoffice.moc"
