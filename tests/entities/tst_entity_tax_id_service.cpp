/*
 * Checks how a tax number is cleaned up, judged by local rules, and judged from a SOAP reply of
 * the EU's VAT checking service. The first three groups of rows call static functions on plain
 * text and bytes, so they need neither a service object nor a network. The last group runs the
 * asynchronous validation to its end, with inputs that must be settled before a request is sent.
 * Rows share no state and can run in any order.
 */
#include "entities/entity_tax_id_service.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Test columns travel through Qt's meta-type system, which this registers the optional for; the
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {
// The envelope declares the env and xsi prefixes for whatever it wraps. Without xsi, the xsi:nil
// attribute in the rows below would make the XML malformed.
QByteArray reply(const QString &inner)
{
    return (u"<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><env:Body>"_s
            + inner + u"</env:Body></env:Envelope>"_s)
        .toUtf8();
}

// Binds ns2 to the service's namespace, so fields passed in must carry that prefix to count as its
// elements.
QString response(const QString &fields)
{
    return u"<ns2:checkVatResponse xmlns:ns2=\"urn:ec.europa.eu:taxud:vies:services:checkVat:types\">"_s + fields
        + u"</ns2:checkVatResponse>"_s;
}
}

class TestEntityTaxIdService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void normalize_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("normalized");
        // Greece's VAT prefix is EL, not its ISO code GR, yet a number typed with GR must lose
        // that prefix too.
        QTest::newRow("greece") << u"gr "_s << u"GR 123.456/789"_s << u"EL"_s << u"123456789"_s;
        QTest::newRow("pt prefix and spaces") << u"PT"_s << u" pt 123 456 789 "_s << u"PT"_s << u"123456789"_s;
        // With no country there is no prefix to strip, so the letters stay and only case and
        // hyphen change.
        QTest::newRow("no country") << QString() << u"ab-12"_s << QString() << u"AB12"_s;
    }
    void normalize()
    {
        QFETCH(QString, country);
        QFETCH(QString, number);
        QFETCH(QString, code);
        QFETCH(QString, normalized);
        QCOMPARE(EntityTaxIdService::countryCode(country), code);
        QCOMPARE(EntityTaxIdService::normalize(country, number), normalized);
    }

    void locallyValid_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("number");
        QTest::addColumn<std::optional<bool>>("expected");
        // Three outcomes: passes, fails, or no rule for the country. An empty optional does not
        // compare equal to false.
        const std::optional<bool> yes(true), no(false), none;
        QTest::newRow("blank") << u"PT"_s << u"  "_s << yes;
        QTest::newRow("pt valid") << u"PT"_s << u"PT 123 456 789"_s << yes;
        // Weights 9 down to 2 over 12345678 sum to 156; 156 mod 11 is 2, and 11 - 2 makes 9 the
        // only right last digit.
        QTest::newRow("pt wrong check digit") << u"PT"_s << u"123456788"_s << no;
        QTest::newRow("pt leading 0") << u"PT"_s << u"023456789"_s << no;
        QTest::newRow("pt leading 4") << u"PT"_s << u"423456789"_s << no;
        // Needs an exception to the checksum: eight nines sum to 396, a multiple of 11, which
        // calls for a last digit of 0.
        QTest::newRow("pt generic 999999999") << u"PT"_s << u"999999999"_s << yes;
        QTest::newRow("pt letters") << u"PT"_s << u"12345678A"_s << no;
        // Nine characters long, so length alone does not reject it.
        QTest::newRow("pt symbol") << u"PT"_s << u"123*56789"_s << no;
        QTest::newRow("it valid") << u"IT"_s << u"12345678903"_s << yes;
        QTest::newRow("it wrong digit") << u"IT"_s << u"12345678904"_s << no;
        QTest::newRow("it 10 digits") << u"IT"_s << u"1234567890"_s << no;
        QTest::newRow("be valid") << u"BE"_s << u"0123456749"_s << yes;
        // The check is 97 minus the first eight digits mod 97. Here 97 mod 97 is 0, so the check
        // pair is 97, not 00.
        QTest::newRow("be multiple of 97") << u"BE"_s << u"0000009797"_s << yes;
        QTest::newRow("be wrong") << u"BE"_s << u"0123456748"_s << no;
        // 150274 mod 89 is 42, the last two digits.
        QTest::newRow("lu valid") << u"LU"_s << u"LU 15027442"_s << yes;
        QTest::newRow("lu wrong") << u"LU"_s << u"15027443"_s << no;
        // 12345678 mod 23 is 14, which selects Z in the DNI letter table.
        QTest::newRow("es dni valid") << u"ES"_s << u"12345678Z"_s << yes;
        QTest::newRow("es dni wrong letter") << u"ES"_s << u"12345678A"_s << no;
        QTest::newRow("es cif form") << u"ES"_s << u"A1234567J"_s << yes;
        QTest::newRow("es nie form") << u"ES"_s << u"X1234567L"_s << yes;
        QTest::newRow("es bad form") << u"ES"_s << u"I1234567J"_s << no;
        QTest::newRow("fr form") << u"FR"_s << u"FR 40 303265045"_s << yes;
        QTest::newRow("nl form") << u"NL"_s << u"123456789B01"_s << yes;
        QTest::newRow("ie form") << u"IE"_s << u"1A23456BC"_s << yes;
        QTest::newRow("at without U") << u"AT"_s << u"12345678"_s << yes;
        QTest::newRow("us no rule") << u"US"_s << u"123"_s << none;
        QTest::newRow("de no rule") << u"DE"_s << u"123456789"_s << none;
    }
    void locallyValid()
    {
        QFETCH(QString, country);
        QFETCH(QString, number);
        QFETCH(std::optional<bool>, expected);
        QCOMPARE(EntityTaxIdService::locallyValid(country, number), expected);
    }

    void readReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("name");
        // Country and number match what readReply() asks about, so only the valid word and the
        // name decide the result. The nil address carries text to prove that it is dropped.
        const auto ok = [](const QString &valid, const QString &name) {
            return reply(response(u"<ns2:countryCode>PT</ns2:countryCode><ns2:vatNumber>123456789</ns2:vatNumber>"
                                  "<ns2:valid>"_s
                                  + valid + u"</ns2:valid>"_s + name
                                  + u"<ns2:address xsi:nil=\"true\">ignored</ns2:address>"_s));
        };
        QTest::newRow("valid") << ok(u"true"_s, u"<ns2:name>Loja Lda</ns2:name>"_s)
                               << int(EntityTaxIdStatus::checked) << u"Loja Lda"_s;
        // XML Schema also writes true as 1; a name of dashes counts as no name.
        QTest::newRow("valid 1, dashes name") << ok(u"1"_s, u"<ns2:name>---</ns2:name>"_s)
                                              << int(EntityTaxIdStatus::checked) << QString();
        QTest::newRow("not valid") << ok(u"false"_s, QString()) << int(EntityTaxIdStatus::notRegistered) << QString();
        // An unknown word must not be taken for "not registered", which is a definite answer.
        QTest::newRow("odd valid word") << ok(u"maybe"_s, QString()) << int(EntityTaxIdStatus::unavailable)
                                        << QString();
        // Valid is true, but for 999 rather than the number asked about, so the reply proves
        // nothing.
        QTest::newRow("other number echoed")
            << reply(response(u"<ns2:countryCode>PT</ns2:countryCode><ns2:vatNumber>999</ns2:vatNumber>"
                              "<ns2:valid>true</ns2:valid>"_s))
            << int(EntityTaxIdStatus::unavailable) << QString();
        QTest::newRow("fault") << reply(u"<env:Fault><faultstring>MS_UNAVAILABLE</faultstring></env:Fault>"_s)
                               << int(EntityTaxIdStatus::unavailable) << QString();
        QTest::newRow("not xml") << QByteArray("<html>busy") << int(EntityTaxIdStatus::unavailable) << QString();
        // Same element names and values as a good reply, but in no namespace.
        QTest::newRow("wrong namespace")
            << reply(u"<checkVatResponse><countryCode>PT</countryCode><vatNumber>123456789</vatNumber>"
                     "<valid>true</valid></checkVatResponse>"_s)
            << int(EntityTaxIdStatus::unavailable) << QString();
    }
    void readReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, name);
        const auto result = EntityTaxIdService::readReply(body, u"PT"_s, u"123456789"_s);
        QCOMPARE(int(result.status), status);
        QCOMPARE(result.name, name);
        QVERIFY(result.address.isEmpty());
    }

    void validateWithoutRequest_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("status");
        QTest::newRow("blank") << u"PT"_s << u" "_s << int(EntityTaxIdStatus::empty);
        // Something was typed, so this is invalid rather than empty, though nothing follows the
        // prefix.
        QTest::newRow("prefix only is invalid") << u"PT"_s << u"PT"_s << int(EntityTaxIdStatus::invalid);
        QTest::newRow("invalid pt") << u"PT"_s << u"123456788"_s << int(EntityTaxIdStatus::invalid);
        QTest::newRow("outside eu") << u"US"_s << u"123"_s << int(EntityTaxIdStatus::unchecked);
        // The lower-case country also shows that the code is normalised before the generic number
        // is recognised.
        QTest::newRow("generic pt") << u"pt"_s << u"999999990"_s << int(EntityTaxIdStatus::checked);
    }
    void validateWithoutRequest()
    {
        QFETCH(QString, country);
        QFETCH(QString, number);
        QFETCH(int, status);
        // An unroutable endpoint: any request would answer unavailable, never these statuses.
        EntityTaxIdService service(QUrl(u"https://127.0.0.1:1/"_s), std::chrono::milliseconds(2000));
        auto task = service.validate(country, number);
        // Runs an event loop until the coroutine ends; the service is declared first and so
        // outlives the task.
        const auto result = QCoro::waitFor(task);
        QCOMPARE(int(result.status), status);
    }
};

// Supplies a QCoreApplication, enough for the event loop, without needing a display.
QTEST_GUILESS_MAIN(TestEntityTaxIdService)
#include "tst_entity_tax_id_service.moc"
