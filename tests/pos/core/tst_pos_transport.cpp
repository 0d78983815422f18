#include "fake_backoffice.h"
#include "fake_platform.h"
#include "pos_test_fixture.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "platform/platform_registry.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_session_expired_exception.h"
#include "pos/core/pos_session_navigation.h"
#include "pos/core/shared_functions.h"
#include "test_helpers.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>
#include <cstdio>

using namespace Qt::StringLiterals;
using Reply = FakeSoapReply;

namespace {

const QString envelope = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
                         "  <soap:Body>\n    <Mob xmlns=\"http://velmora.example/backoffice/\">\n"
                         "      <Session>S-1</Session>\n      <job>\n        <xml ComId=\"C1\">\n"
                         "          <Action>POS.Get</Action>\n          <Version>0.1</Version>\n"
                         "          <Query>   </Query>\n          <Nome>Zé &amp; Cª</Nome>\n"
                         "        </xml>\n      </job>\n    </Mob>\n  </soap:Body>\n</soap:Envelope>\n"_s;

const QByteArray goldenBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<soap:Body><Mob xmlns=\"http://velmora.example/backoffice/\"><Session>S-1</Session><job><xml ComId=\"C1\">"
    "<Action>POS.Get</Action><Version>0.1</Version><Query></Query><Nome>Z\xc3\xa9 &amp; C\xc2\xaa</Nome></xml></job>"
    "</Mob></soap:Body></soap:Envelope>";

constexpr auto exitCaseVariable = "VELMORA_TRANSPORT_EXIT_CASE";

// How the server treats a request that says "Connection: close".
enum class Server { KeepsAlive, Closes, SaysCloseButLeavesItOpen };

} // namespace

class TestPosTransport : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};

    std::optional<QString> post(std::optional<QString> address = std::nullopt,
                                std::optional<std::chrono::milliseconds> timeout = std::nullopt)
    {
        if (!address)
            address = _server.baseUrl();
        return vlRun(SharedFunctions().soapPost(SharedFunctions::mobSoapAction(), envelope, address, timeout));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _server.trustCaForThisProcess();
    }
    void init()
    {
        _platform = PosTestFixture::reset(_server);
    }

    GlobalData posSession() const
    {
        return GlobalData(u"E1"_s, u"5f0c2b1e-7a3d-4c1b-9e2f-0a1b2c3d4e5f"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

    void oneNamespaceForSignInWorkspaceAndPointOfSale()
    {
        _server.setHandler(u"Access"_s, [](const FakeSoapRequest &) { return Reply::rows({}, u"Session"_s); });
        _server.setHandler(u"VL"_s, [](const FakeSoapRequest &) { return Reply::rows({}); });
        _server.setHandler(u"Mob"_s, [](const FakeSoapRequest &) { return Reply::xml(u"<Rows/>"_s); });
        VelmoraService service;
        service.setUri(QUrl(_server.serviceUrl()));
        const VelmoraSession session = VelmoraSession::fromRow(
            {{u"Sessao"_s, u"0a1b2c3d-0000-4000-8000-00000000abcd"_s}, {u"Empresa"_s, u"E1"_s}}, u"ana"_s);
        try {
            vlRun(service.loginSessions(u"ana"_s, u"segredo"_s));
        } catch (const VelmoraException &) {
            // No session rows: refused, but the request went out.
        }
        vlRun(service.query(session, u"Lookup.Currency"_s, QString()));
        QVERIFY(vlRun(PosService::getMesasAbertas(posSession())).has_value());

        const auto requests = _server.requests();
        QCOMPARE(requests.size(), 3);
        QStringList operations;
        for (const FakeSoapRequest &r : requests) {
            operations.append(r.operation);
            QCOMPARE(r.operationNamespace, VelmoraConfig::serviceNamespace());
            QCOMPARE(r.headers.value("soapaction"), (VelmoraConfig::serviceNamespace() + r.operation).toUtf8());
        }
        QCOMPARE(operations, (QStringList{u"Access"_s, u"VL"_s, u"Mob"_s}));
        QCOMPARE(SharedFunctions::serviceNamespace(), VelmoraConfig::serviceNamespace());
    }

    void anEnvelopeInAForeignNamespaceIsRefused()
    {
        _server.setHandler(u"POS.Get"_s, [](const FakeSoapRequest &) { return Reply::xml(u"<Rows/>"_s); });
        QString foreign = envelope;
        foreign.replace(VelmoraConfig::serviceNamespace(), u"http://another.example/service/"_s);
        const auto reply =
            vlRun(SharedFunctions().soapPost(u"http://another.example/service/Mob"_s, foreign, _server.baseUrl()));
        QVERIFY(reply.has_value());
        QVERIFY2(reply->contains(u"Fault"_s) && reply->contains(u"http://another.example/service/"_s),
                 qPrintable(*reply));
        QVERIFY(!reply->contains(u"MobResult"_s));
    }

    void everyRequestHasAConnectionOfItsOwn()
    {
        // The server closes at once after each reply, without a header saying so.
        _server.setCloseAfterReply(true);
        _server.setHandler(u"Mob"_s, [](const FakeSoapRequest &) { return Reply::xml(u"<Rows/>"_s); });
        _server.setHandler(u"VL"_s, [](const FakeSoapRequest &) { return Reply::rows({}); });
        for (int i = 0; i < 5; ++i)
            QVERIFY(post().has_value());
        // The service client keeps its connection between requests (it never says close), and
        // must still get every request through once the server has closed it. Its requests are
        // never resent, so one written in the very instant the close is still on its way fails
        // as unsent; the pause lets the close reach the client, as it has by a user's next tap.
        VelmoraService service;
        service.setUri(QUrl(_server.serviceUrl()));
        const VelmoraSession session = VelmoraSession::fromRow(
            {{u"Sessao"_s, u"0a1b2c3d-0000-4000-8000-00000000abcd"_s}, {u"Empresa"_s, u"E1"_s}}, u"ana"_s);
        for (int i = 0; i < 5; ++i) {
            vlRun(service.query(session, u"Lookup.Currency"_s, QString()));
            QTest::qWait(100);
        }
        const auto requests = _server.requests();
        QCOMPARE(requests.size(), 10);
        for (const FakeSoapRequest &r : requests)
            QCOMPARE(r.orderOnConnection, 1);
    }

    // A server may answer "keep-alive" to a request that said "close" and keep the connection:
    // no request may go out on it again. Shapes: one after another; twelve at once, beyond the
    // six connections Qt opens to one host (a seventh waits for one of them); and lanes of
    // requests one after another side by side, the way a till's line changes, ticket reads and
    // lookups overlap, each lane sending its next request as soon as its reply is in, while the
    // other lanes' replies finish (3-7 ms each) on the connections the server keeps. The same
    // lanes against a server that says "close", where the transport keeps what it can from one
    // request to the next: whether the server closes or leaves that to the client, each request
    // still has a connection of its own.
    void aKeptConnectionIsNeverReused_data()
    {
        QTest::addColumn<int>("server");
        QTest::addColumn<int>("lanes");
        QTest::addColumn<int>("perLane");
        QTest::addColumn<int>("minDelayMs"); // each reply waits min..max ms, in turn
        QTest::addColumn<int>("maxDelayMs");
        const int keeps = int(Server::KeepsAlive);
        QTest::newRow("one after another") << keeps << 1 << 4 << 0 << 0;
        QTest::newRow("twelve at once") << keeps << 12 << 1 << 150 << 150;
        QTest::newRow("two lanes") << keeps << 2 << 150 << 3 << 7;
        QTest::newRow("three lanes") << keeps << 3 << 100 << 3 << 7;
        QTest::newRow("four lanes") << keeps << 4 << 75 << 3 << 7;
        QTest::newRow("four lanes, server closes") << int(Server::Closes) << 4 << 75 << 3 << 7;
        QTest::newRow("four lanes, server leaves closing to the client")
            << int(Server::SaysCloseButLeavesItOpen) << 4 << 75 << 3 << 7;
    }
    void aKeptConnectionIsNeverReused()
    {
        QFETCH(int, server);
        QFETCH(int, lanes);
        QFETCH(int, perLane);
        QFETCH(int, minDelayMs);
        QFETCH(int, maxDelayMs);
        _server.setIgnoreConnectionClose(Server(server) == Server::KeepsAlive);
        _server.setLeaveClosingToClient(Server(server) == Server::SaysCloseButLeavesItOpen);
        auto served = std::make_shared<int>(0);
        _server.setHandler(u"Mob"_s, [=](const FakeSoapRequest &) {
            const int delay = minDelayMs + (*served)++ % (maxDelayMs - minDelayMs + 1);
            Reply reply = Reply::xml(u"<Rows/>"_s);
            if (delay > 0) {
                reply.mode = Reply::Mode::Delay;
                reply.delayMs = delay;
            }
            return reply;
        });
        const auto lane = [](QString address, int count) -> QCoro::Task<int> {
            int answered = 0;
            for (int i = 0; i < count; ++i) {
                const auto reply =
                    co_await SharedFunctions().soapPost(SharedFunctions::mobSoapAction(), envelope, address);
                answered += reply.has_value() ? 1 : 0;
            }
            co_return answered;
        };
        std::vector<QCoro::Task<int>> running;
        for (int i = 0; i < lanes; ++i)
            running.push_back(lane(_server.baseUrl(), perLane));
        int answered = 0;
        for (auto &task : running)
            answered += vlRun(std::move(task), 60000);
        QCOMPARE(answered, lanes * perLane);

        const auto requests = _server.requests();
        QCOMPARE(requests.size(), lanes * perLane);
        QSet<int> connections;
        int reused = 0;
        for (const FakeSoapRequest &r : requests) {
            reused += r.orderOnConnection > 1 ? 1 : 0;
            connections.insert(r.connection);
        }
        QVERIFY2(reused == 0, qPrintable(u"%1 of %2 requests went out on a kept connection"_s.arg(reused).arg(
                                  requests.size())));
        QCOMPARE(connections.size(), requests.size());
    }

    // The program ends while a request is still out and the client of an answered one has not
    // gone yet: the application deletes the requests' kept managers before those clients.
    void exitWithARequestOut()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(exitCaseVariable), u"1"_s);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray output = child.readAll();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("request out"), output.constData());
    }

    // XML 1.0 cannot carry a control character other than tab and line breaks, not even as a
    // character reference: a value with one (a GS1 code read by a scanner carries the group
    // separator 0x1D) is refused as the workspace refuses it, before anything is sent.
    void unsendableCharactersAreRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("character");
        QTest::newRow("group separator 0x1D") << u"0105601234000011\u001D10ABC"_s << u"U+001D"_s;
        QTest::newRow("vertical tab 0x0B") << u"Caf\u000Bé"_s << u"U+000B"_s;
        QTest::newRow("U+FFFE") << (u"x"_s + QChar(0xFFFE)) << u"U+FFFE"_s;
        QTest::newRow("lone surrogate") << (u"x"_s + QChar(0xDC00)) << u"U+DC00"_s;
    }
    void unsendableCharactersAreRefusedBeforeSending()
    {
        QFETCH(QString, value);
        QFETCH(QString, character);
        _server.setHandler(u"Mob"_s, [](const FakeSoapRequest &) { return Reply::xml(u"<Rows/>"_s); });
        try {
            vlRun(PosService::searchProdutos(posSession(), QString(), value));
            QFAIL("sent");
        } catch (const VelmoraException &e) {
            QCOMPARE(e.code(), u"INVALID_REQUEST"_s);
            QVERIFY2(e.text().contains(u'(' + character + u')'), qPrintable(e.text()));
        }
        QTest::qWait(20);
        QVERIFY(_server.requests().isEmpty());
    }

    void tabAndLineBreaksGoAsTheyAre()
    {
        _server.setHandler(u"Mob"_s, [](const FakeSoapRequest &) { return Reply::xml(u"<Rows/>"_s); });
        vlRun(PosService::searchProdutos(posSession(), QString(), u"A\tB\nC"_s));
        const auto requests = _server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].parseError, QString());
        QVERIFY2(requests[0].rawBody.contains("A\tB\nC"), requests[0].rawBody.constData());
    }

    void goldenEnvelopeAndHeaders()
    {
        _server.setHandler(u"POS.Get"_s, [](const FakeSoapRequest &) { return Reply::xml(u"<Rows/>"_s); });
        // A plain http address with no path goes to the https service path of the same host.
        const QString http = _server.baseUrl().replace(u"https://"_s, u"http://"_s).chopped(1);
        const auto reply = post(http);
        QVERIFY(reply && reply->contains(u"MobResult"_s));
        const auto requests = _server.requests();
        QCOMPARE(requests.size(), 1);
        const FakeSoapRequest &request = requests.first();
        QCOMPARE(request.rawBody, goldenBody);
        QCOMPARE(request.path, QByteArray("/service.asmx"));
        QCOMPARE(request.headers.value("soapaction"), QByteArray("http://velmora.example/backoffice/Mob"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("text/xml; charset=utf-8"));
        QCOMPARE(request.headers.value("connection").toLower(), QByteArray("close"));
        QCOMPARE(request.operation, u"Mob"_s);
        QCOMPARE(request.job.value(u"ComId"_s), u"C1"_s);
        QCOMPARE(request.job.value(u"Session"_s), u"S-1"_s);
    }

    void statusAndCharset_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // "<none>" when nothing is answered
        QTest::newRow("utf-8") << 200 << QByteArray("text/xml; charset=utf-8") << QByteArray("<a>\xc3\xa7</a>")
                               << u"<a>ç</a>"_s;
        QTest::newRow("latin-1 named") << 200 << QByteArray("text/xml; charset=\"ISO-8859-1\"")
                                       << QByteArray("<a>\xe7</a>") << u"<a>ç</a>"_s;
        QTest::newRow("no charset is latin-1") << 200 << QByteArray("text/xml") << QByteArray("<a>\xc3\xa7</a>")
                                               << u"<a>Ã§</a>"_s;
        QTest::newRow("500 with fault text") << 500 << QByteArray("text/xml; charset=utf-8")
                                             << QByteArray("<soap:Fault>x</soap:Fault>")
                                             << u"<soap:Fault>x</soap:Fault>"_s;
        QTest::newRow("500 blank") << 500 << QByteArray("text/xml") << QByteArray(" \r\n ") << u"<none>"_s;
        QTest::newRow("502 html") << 502 << QByteArray("text/html") << QByteArray("<html>bad gateway</html>")
                                  << u"<html>bad gateway</html>"_s;
    }
    void statusAndCharset()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        _server.setHandler(u"Mob"_s, [=](const FakeSoapRequest &) {
            return Reply::raw(status, contentType, body);
        });
        const auto reply = post();
        QCOMPARE(reply.value_or(u"<none>"_s), expected);
    }

    void failedExchangesAnswerNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("cut mid reply") << int(Reply::Mode::CutMidReply);
        QTest::newRow("lost after commit") << int(Reply::Mode::LoseAfterCommit);
    }
    void failedExchangesAnswerNothing()
    {
        QFETCH(int, mode);
        _server.setHandler(u"Mob"_s, [](const FakeSoapRequest &) { return Reply::xml(u"<Rows/>"_s); });
        _server.failNext(Reply::withMode(Reply::Mode(mode)));
        QVERIFY(!post());
        QCOMPARE(_server.requests().size(), 1); // never sent a second time by the client
    }

    void wholeExchangeLimits()
    {
        _server.setHandler(u"Mob"_s, [](const FakeSoapRequest &) { return Reply::xml(u"<Rows/>"_s); });
        VlTimings::current().posRequest = std::chrono::milliseconds(300);
        VlTimings::current().posCloseRequest = std::chrono::milliseconds(900);

        // Default limit: a server that never answers gives nothing after the (shortened) 25 s.
        _server.failNext(Reply::withMode(Reply::Mode::NeverAnswer));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!post());
        QVERIFY(clock.elapsed() >= 250 && clock.elapsed() < 3000);

        // A close's limit: a 600 ms answer is late for a request, in time for a close.
        _server.failNext(Reply::withMode(Reply::Mode::Delay, 600));
        QVERIFY(!post());
        _server.failNext(Reply::withMode(Reply::Mode::Delay, 600));
        QVERIFY(post(std::nullopt, VlTimings::current().posCloseRequest).has_value());
    }

    // A redirect is never followed (the envelope or its answer would go elsewhere): no answer.
    void redirectIsNoAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("301") << 301;
        QTest::newRow("302") << 302;
        QTest::newRow("303") << 303;
    }
    void redirectIsNoAnswer()
    {
        QFETCH(int, status);
        _server.setStaticFile(u"/elsewhere"_s, "<Resultado><Status>OK</Status><Talao>9</Talao></Resultado>",
                              "text/xml; charset=utf-8");
        const QByteArray elsewhere = (_server.baseUrl() + u"elsewhere"_s).toUtf8();
        _server.setHandler(u"Mob"_s, [status, elsewhere](const FakeSoapRequest &) {
            Reply r = Reply::raw(status, "text/xml; charset=utf-8", "<Moved><Status>OK</Status></Moved>");
            r.headers = {{"Location", elsewhere}};
            return r;
        });
        QCOMPARE(post(), std::nullopt);
        QCOMPARE(_server.requests().size(), 1);
    }

    void unusableAddressSendsNothing()
    {
        QVERIFY(!post(u"ftp://127.0.0.1/"_s));
        QVERIFY(!post(u"https://user:pw@127.0.0.1/"_s));
        // No address given and none configured: nothing sent.
        QVERIFY(!vlRun(SharedFunctions().soapPost(SharedFunctions::mobSoapAction(), envelope)));
        QCOMPARE(_server.requests().size(), 0);
        // A closed port: nothing.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        QVERIFY(!post(u"https://127.0.0.1:%1/"_s.arg(port)));
    }

    void configuredAddressIsUsed()
    {
        _server.setHandler(u"Mob"_s, [](const FakeSoapRequest &) { return Reply::xml(u"<Rows/>"_s); });
        _platform.preferences->values.insert(
            u"app_config"_s,
            u"{\"server\":\"127.0.0.1:%1\"}"_s.arg(_server.port()));
        const auto configured = vlRun(SharedFunctions()._configuredApiUri());
        QCOMPARE(configured.value_or(QUrl()).toString(), _server.serviceUrl());
        const auto reply = vlRun(SharedFunctions().soapPost(SharedFunctions::mobSoapAction(), envelope));
        QVERIFY(reply.has_value());
        QCOMPARE(_server.requests().size(), 1);
    }

    void concurrentExpiryRunsHandlerOnce()
    {
        _server.setHandler(u"Mob"_s, [](const FakeSoapRequest &) {
            return Reply::raw(200, "text/xml; charset=utf-8", "<Erro>Sess\xc3\xa3o expirada</Erro>");
        });
        int calls = 0;
        const quint64 token = PosSessionNavigation::setSessionExpiredHandler([&calls]() -> QCoro::Task<> {
            ++calls;
            co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        });
        auto both = [this]() -> QCoro::Task<int> {
            auto one = [this]() -> QCoro::Task<int> {
                try {
                    co_await SharedFunctions().soapPost(SharedFunctions::mobSoapAction(), envelope, _server.baseUrl());
                } catch (const PosSessionExpiredException &) {
                    co_return 1;
                }
                co_return 0;
            };
            auto a = one();
            auto b = one();
            const int first = co_await std::move(a);
            const int second = co_await std::move(b);
            co_return first + second;
        };
        QCOMPARE(vlRun(both()), 2);
        QCOMPARE(calls, 1);
        // After the reaction has completed, a new expiry runs it again.
        QVERIFY_THROWS_EXCEPTION(PosSessionExpiredException, post());
        QCOMPARE(calls, 2);
        PosSessionNavigation::clearSessionExpiredHandler(token);
        QVERIFY(!PosSessionNavigation::hasSessionExpiredHandler());

        // Without a handler the error is still raised, also for a non-200 reply.
        _server.setHandler(u"Mob"_s, [](const FakeSoapRequest &) { return Reply::fault(u"POS_SESSION_EXPIRED"_s); });
        QVERIFY_THROWS_EXCEPTION(PosSessionExpiredException, post());
        QCOMPARE(calls, 2);
    }

    void staleTokenKeepsNewerHandler()
    {
        const quint64 old = PosSessionNavigation::setSessionExpiredHandler([]() -> QCoro::Task<> { co_return; });
        const quint64 current = PosSessionNavigation::setSessionExpiredHandler([]() -> QCoro::Task<> { co_return; });
        PosSessionNavigation::clearSessionExpiredHandler(old);
        QVERIFY(PosSessionNavigation::hasSessionExpiredHandler());
        PosSessionNavigation::clearSessionExpiredHandler(current);
        QVERIFY(!PosSessionNavigation::hasSessionExpiredHandler());
    }
};

namespace {

// The child of exitWithARequestOut: one request answered, one left out, then the end.
int exitWithARequestOut(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    FakeBackoffice server;
    if (!server.start())
        return 3;
    server.trustCaForThisProcess();
    server.setHandler(u"Mob"_s, [](const FakeSoapRequest &) { return Reply::xml(u"<Rows/>"_s); });
    if (!vlRun(SharedFunctions().soapPost(SharedFunctions::mobSoapAction(), envelope, server.baseUrl())))
        return 4;
    server.failNext(Reply::withMode(Reply::Mode::NeverAnswer));
    auto out = SharedFunctions().soapPost(SharedFunctions::mobSoapAction(), envelope, server.baseUrl());
    if (!QTest::qWaitFor([&] { return server.requests().size() == 2; }, 10000))
        return 5;
    std::printf("request out\n");
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(exitCaseVariable))
        return exitWithARequestOut(argc, argv);
    QCoreApplication app(argc, argv);
    TestPosTransport test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pos_transport.moc"
