/*
 * Tests the check of a VAT number with the EU service, from the request sent to the result
 * returned. A local fake server plays the service: each test gives it a reply or a fault, runs the
 * check to its end, then looks at the result and often at the recorded requests. The server is
 * shared by all tests, so its handlers and requests are cleared before each one; otherwise the
 * request counts would include earlier rows.
 */
#include "entities/entity_tax_id_service.h"
#include "fake_backoffice.h"
#include "test_helpers.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Builds a successful reply around the given values. They are inserted as they are, so they must
// not contain characters that XML reserves, such as & or <. The address is fixed and holds a line
// break, which the test of shared requests expects to get back unchanged.
QByteArray checkVatReply(const QString &country, const QString &number, const QString &valid, const QString &name)
{
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
            "xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body>"
            "<ns2:checkVatResponse xmlns:ns2=\"urn:ec.europa.eu:taxud:vies:services:checkVat:types\">"
            "<ns2:countryCode>"_s +
            country + u"</ns2:countryCode><ns2:vatNumber>"_s + number + u"</ns2:vatNumber><ns2:valid>"_s + valid +
            u"</ns2:valid><ns2:name>"_s + name +
            u"</ns2:name><ns2:address>Rua 1\nLisboa</ns2:address></ns2:checkVatResponse></env:Body></env:Envelope>"_s)
        .toUtf8();
}
} // namespace

// The EU check against a loopback HTTPS peer speaking the service's SOAP.
class TestEntityTaxIdCheck : public QObject
{
    Q_OBJECT
    FakeBackoffice server;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // The server must be running and its certificate authority accepted by this process before
        // any check, or the HTTPS connection would be refused and valid answers would look like
        // failures.
        server.trustCaForThisProcess();
    }
    void init()
    {
        server.clearHandlers();
        server.clearRequests();
    }

    void answers_data()
    {
        QTest::addColumn<QString>("valid");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        QTest::newRow("registered") << u"true"_s << int(EntityTaxIdStatus::checked) << u"Loja Lda"_s;
        // The fake reply carries "Loja Lda" in both rows, so the empty name expected here shows
        // that the name of an unregistered number is dropped.
        QTest::newRow("not registered") << u"false"_s << int(EntityTaxIdStatus::notRegistered) << QString();
    }
    void answers()
    {
        QFETCH(QString, valid);
        // The flag is captured by value, so the handler keeps its own copy while the request is
        // served.
        server.setHandler(u"checkVat"_s, [valid](const FakeSoapRequest &) {
            return FakeSoapReply::raw(200, "text/xml; charset=utf-8",
                                      checkVatReply(u"PT"_s, u"123456789"_s, valid, u"Loja Lda"_s));
        });
        EntityTaxIdService service(QUrl(server.baseUrl()), std::chrono::milliseconds(5000));
        // The number is typed with its country prefix and spaces; the request must carry only
        // 123456789, as checked on the body below.
        const auto result = vlRun(service.validate(u"PT"_s, u"PT 123 456 789"_s));
        QTEST(int(result.status), "status");
        QTEST(result.name, "name");

        const auto requests = server.requests();
        // Exactly one request also rules out a silent retry.
        QCOMPARE(requests.size(), 1);
        const auto &r = requests.first();
        QCOMPARE(r.headers.value("content-type"), "text/xml; charset=utf-8"_ba);
        // SOAP 1.1 over HTTP requires this header; its value here is a pair of quotes with nothing
        // between them.
        QCOMPARE(r.headers.value("soapaction"), "\"\""_ba);
        QCOMPARE(r.headers.value("accept"), "text/xml"_ba);
        QVERIFY(r.rawBody.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        // Matching both elements as one string fixes their order and rules out whitespace between
        // them.
        QVERIFY(r.rawBody.contains("<countryCode>PT</countryCode><vatNumber>123456789</vatNumber>"));
    }

    void failuresAreUnavailable_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("soap fault 500") << int(FakeSoapReply::Mode::Fault500);
        QTest::newRow("html 502") << int(FakeSoapReply::Mode::Html502);
        QTest::newRow("not xml") << int(FakeSoapReply::Mode::NotXml200);
        QTest::newRow("never answers") << int(FakeSoapReply::Mode::NeverAnswer);
        QTest::newRow("cut reply") << int(FakeSoapReply::Mode::CutMidReply);
    }
    void failuresAreUnavailable()
    {
        QFETCH(int, mode);
        // The normal handler would confirm the number, so an unavailable result must come from the
        // fault set up below.
        server.setHandler(u"checkVat"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::raw(200, "text/xml", checkVatReply(u"PT"_s, u"123456789"_s, u"true"_s, {}));
        });
        auto reply = FakeSoapReply::withMode(FakeSoapReply::Mode(mode));
        reply.faultString = u"MS_UNAVAILABLE"_s;
        server.failNext(reply);
        // The short limit lets the row that never answers end in under a second, through the
        // service's own timeout.
        EntityTaxIdService service(QUrl(server.baseUrl()), std::chrono::milliseconds(800));
        const auto result = vlRun(service.validate(u"PT"_s, u"123456789"_s));
        // A failure to ask is kept apart from a negative answer: the number must not be reported
        // as unregistered.
        QCOMPARE(int(result.status), int(EntityTaxIdStatus::unavailable));
    }

    // A redirect is not followed to another address: the number stays unchecked.
    void redirectIsNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("301") << 301;
        QTest::newRow("302") << 302;
        QTest::newRow("303") << 303;
    }
    void redirectIsNotFollowed()
    {
        QFETCH(int, status);
        // The redirect's target holds a full positive answer under another name, so following it
        // could turn the result into a checked one.
        server.setStaticFile(u"/elsewhere"_s, checkVatReply(u"PT"_s, u"123456789"_s, u"true"_s, u"Outra Lda"_s),
                             "text/xml; charset=utf-8");
        const QByteArray elsewhere = (server.baseUrl() + u"elsewhere"_s).toUtf8();
        server.setHandler(u"checkVat"_s, [status, elsewhere](const FakeSoapRequest &) {
            auto r = FakeSoapReply::raw(status, "text/html", "<a href=\"elsewhere\">moved</a>");
            r.headers = {{"Location", elsewhere}};
            return r;
        });
        EntityTaxIdService service(QUrl(server.baseUrl()), std::chrono::milliseconds(5000));
        const auto result = vlRun(service.validate(u"PT"_s, u"123456789"_s));
        QCOMPARE(int(result.status), int(EntityTaxIdStatus::unavailable));
        QCOMPARE(server.requests().size(), 1);
    }

    void austrianNumberGetsUAndConcurrentChecksShareOneRequest()
    {
        server.setHandler(u"checkVat"_s, [](const FakeSoapRequest &) {
            auto r = FakeSoapReply::raw(200, "text/xml", checkVatReply(u"AT"_s, u"U12345678"_s, u"1"_s, u"GmbH"_s));
            // The delay holds the first request open while the other two checks start, so that
            // they have something to join.
            r.mode = FakeSoapReply::Mode::Delay;
            r.delayMs = 200;
            return r;
        });
        EntityTaxIdService service(QUrl(server.baseUrl()), std::chrono::milliseconds(5000));
        // All three checks are started before the first is awaited, because QCoro tasks begin
        // running when called. Awaiting each one before starting the next would run them in turn,
        // with nothing to share. The spellings differ in case, prefix and the leading U, but all
        // stand for AT and U12345678.
        auto both = [&]() -> QCoro::Task<QList<EntityTaxIdResult>> {
            auto first = service.validate(u"AT"_s, u"12345678"_s);
            auto second = service.validate(u"at"_s, u"AT 12345678"_s);
            auto third = service.validate(u"AT"_s, u"U12345678"_s);
            QList<EntityTaxIdResult> results;
            results.append(co_await std::move(first));
            results.append(co_await std::move(second));
            results.append(co_await std::move(third));
            co_return results;
        };
        const auto results = vlRun(both());
        // Every waiter gets the whole answer, not one emptied by the waiter before it.
        for (const EntityTaxIdResult &result : results) {
            // The reply gave the flag as "1", not "true", so this also shows that both forms count
            // as valid.
            QCOMPARE(int(result.status), int(EntityTaxIdStatus::checked));
            QCOMPARE(result.name, u"GmbH"_s);
            QCOMPARE(result.address, u"Rua 1\nLisboa"_s);
        }
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(server.requests().first().rawBody.contains("<vatNumber>U12345678</vatNumber>"));

        // Nothing is remembered after completion: a later check asks again.
        vlRun(service.validate(u"AT"_s, u"U12345678"_s));
        // One shared request plus this later one makes two.
        QCOMPARE(server.requests().size(), 2);
    }
};

// No window is needed, but the network and the coroutines still need the core application's event
// loop.
QTEST_GUILESS_MAIN(TestEntityTaxIdCheck)
#include "tst_entity_tax_id_check.moc"
