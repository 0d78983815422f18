/*
 * Checks how QuoteFiscal::read takes the official marks from a quote report held as JSON, and how
 * quoteNumber reads an amount as an exact fraction. The failure rows start from one report whose
 * fields agree with its QR code; checks() lays a row's changes over a fresh copy and expects
 * either the stated message or the marks. Since read() throws at the first check that fails, a row
 * has to leave the earlier checks satisfied to reach its own. The remaining tests cover the full
 * set of marks, reports without a QR code and the accepted number syntax.
 */
#include "foundation/service/vl_format_exception.h"
#include "quotes/quote_fiscal.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Pieces of key:value joined by stars. The rows below replace pieces of this text literally, so a
// change here has to be carried into them. O:123.00 is I7:100.00 plus I8:23.00, and N repeats the
// 23.00 of tax.
const QString qr = u"A:508123450*B:234567890*C:PT*D:OR*E:N*F:20261127*G:ORC 2026/1036*H:JFR7KX2M-1036*I1:PT*"
                   "I7:100.00*I8:23.00*N:23.00*O:123.00*Q:Xk3P*R:2456"_s;

// A closed quote of a registered series whose marks agree with its QR code.
QJsonObject closedReport()
{
    // The buyer's number has a PT prefix that field B lacks, and the taxes are a JSON number while
    // the total is a string, so the unchanged report already exercises both differences.
    return {{u"QrCode"_s, qr},
            {u"ATCUD"_s, u"JFR7KX2M-1036"_s},
            {u"Serie_Registada"_s, u"1"_s},
            {u"Fechado"_s, u"1"_s},
            {u"Documento_Unico"_s, u"ORC 2026/1036"_s},
            {u"Hash4"_s, u"Xk3P"_s},
            {u"Empresa_NIF"_s, u"508123450"_s},
            {u"Cliente_NIF"_s, u"PT234567890"_s},
            {u"Moeda"_s, u"EUR"_s},
            {u"Valor_Total"_s, u"123.00"_s},
            {u"Valor_Impostos"_s, 23}};
}

// Works on its own copy, so the shared qr stays intact. A piece that is not found leaves the text
// unchanged without an error, and the row would then test the agreeing report.
QString replaced(QString text, const QString &from, const QString &to)
{
    return text.replace(from, to);
}
} // namespace

// The official marks are taken out of a quote report only when the QR code agrees with it.
class TestQuoteFiscal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each check of the failure table, reached in its order; an empty message is a success.
    void checks_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QString>("message");
        const auto qrWith = [](const QString &from, const QString &to) {
            return QJsonObject{{u"QrCode"_s, QJsonValue(replaced(qr, from, to))}};
        };
        const QString invalid = u"O QR Code oficial do documento é inválido."_s;
        const QString amounts = u"Os valores não correspondem ao QR Code oficial."_s;
        const QString program = u"Falta a identificação do programa certificado."_s;
        const QString taxNumber = u"A identificação fiscal não corresponde ao QR Code oficial."_s;
        QTest::newRow("agreeing marks") << QJsonObject() << QString();
        QTest::newRow("piece without key") << qrWith(u"*C:PT"_s, u"*:PT"_s) << invalid;
        QTest::newRow("trailing star") << QJsonObject{{u"QrCode"_s, QString(qr + u"*"_s)}} << invalid;
        // The second A has the same value as the first: the repetition itself is refused, not a
        // contradiction.
        QTest::newRow("repeated key") << QJsonObject{{u"QrCode"_s, QString(qr + u"*A:508123450"_s)}} << invalid;
        QTest::newRow("missing field") << qrWith(u"*R:2456"_s, QString())
                                       << u"O QR Code oficial do documento está incompleto."_s;
        // A key with nothing after its colon counts as missing, with the same message as a piece
        // that is gone.
        QTest::newRow("empty field") << qrWith(u"*E:N"_s, u"*E:"_s)
                                     << u"O QR Code oficial do documento está incompleto."_s;
        QTest::newRow("registered and closed without marks")
            << QJsonObject{{u"QrCode"_s, QString()}, {u"ATCUD"_s, QString()}}
            << u"Faltam o ATCUD e o QR Code oficiais da série registada."_s;
        // H:0 counts as no ATCUD. With the report's own ATCUD empty too, the registered closed
        // quote fails as if it had no marks.
        QTest::newRow("registered, closed, H is 0")
            << QJsonObject{{u"QrCode"_s, replaced(qr, u"H:JFR7KX2M-1036"_s, u"H:0"_s)}, {u"ATCUD"_s, QString()}}
            << u"Faltam o ATCUD e o QR Code oficiais da série registada."_s;
        // The series is unregistered here to keep the check for registered series out of the way;
        // the ATCUD left in the report then has no field H to agree with.
        QTest::newRow("ATCUD without QR code") << QJsonObject{{u"QrCode"_s, QString()}, {u"Serie_Registada"_s, u"0"_s}}
                                               << u"O ATCUD não corresponde ao QR Code oficial do documento."_s;
        QTest::newRow("ATCUD against H") << QJsonObject{{u"ATCUD"_s, u"JFR7KX2M-1037"_s}}
                                         << u"O ATCUD não corresponde ao QR Code oficial do documento."_s;
        QTest::newRow("ATCUD with its word") << QJsonObject{{u"ATCUD"_s, u"atcud : JFR7KX2M-1036"_s}} << QString();
        // An ATCUD of 0 counts as not given, so the mark comes from H; checks() confirms this by
        // comparing the resulting atcud.
        QTest::newRow("ATCUD 0 takes H") << QJsonObject{{u"ATCUD"_s, u"0"_s}} << QString();
        QTest::newRow("unique document") << QJsonObject{{u"Documento_Unico"_s, u"ORC 2026/1035"_s}}
                                         << u"O QR Code pertence a outro documento."_s;
        QTest::newRow("Hash4") << QJsonObject{{u"Hash4"_s, u"Xk3Q"_s}}
                               << u"A assinatura não corresponde ao QR Code oficial."_s;
        QTest::newRow("issuer without PT") << QJsonObject{{u"Empresa_NIF"_s, u"508123451"_s}} << taxNumber;
        QTest::newRow("issuer with PT") << QJsonObject{{u"Empresa_NIF"_s, u"pt508123450"_s}} << QString();
        QTest::newRow("buyer with PT") << QJsonObject{{u"Cliente_NIF"_s, u"PT234567891"_s}} << taxNumber;
        // The prefix is dropped on the report's side only: PT234567890 becomes 234567890, which
        // differs from a field B that still has its PT.
        QTest::newRow("field B keeps its prefix")
            << QJsonObject{{u"QrCode"_s, replaced(qr, u"B:234567890"_s, u"B:PT234567890"_s)}} << taxNumber;
        // Against O:100 a difference of 0.004 passes and one of 0.006 in the next row fails, so
        // the limit lies between them, below one cent.
        QTest::newRow("100.004 in EUR") << QJsonObject{{u"QrCode"_s, replaced(qr, u"O:123.00"_s, u"O:100"_s)},
                                                       {u"Valor_Total"_s, u"100.004"_s}}
                                        << QString();
        QTest::newRow("100.006 in EUR") << QJsonObject{{u"QrCode"_s, replaced(qr, u"O:123.00"_s, u"O:100"_s)},
                                                       {u"Valor_Total"_s, u"100.006"_s}}
                                        << amounts;
        QTest::newRow("taxes as a number") << QJsonObject{{u"Valor_Impostos"_s, 23.01}} << amounts;
        // The sign is treated like EUR, so 124 against O:123.00 is refused. The same amounts in
        // USD pass in the next row, because another currency is not compared with the QR code.
        QTest::newRow("euro sign") << QJsonObject{{u"Moeda"_s, u"€"_s}, {u"Valor_Total"_s, u"124"_s}} << amounts;
        QTest::newRow("another currency")
            << QJsonObject{{u"Moeda"_s, u"USD"_s}, {u"Valor_Total"_s, u"124"_s}} << QString();
        // A report amount that cannot be read skips the comparison, while an unreadable field O in
        // the next row is a failure.
        QTest::newRow("amount not a number") << QJsonObject{{u"Valor_Total"_s, u"123,50"_s}} << QString();
        QTest::newRow("field O not a number")
            << QJsonObject{{u"QrCode"_s, replaced(qr, u"O:123.00"_s, u"O:1,23"_s)}} << amounts;
        QTest::newRow("R not digits") << QJsonObject{{u"QrCode"_s, replaced(qr, u"R:2456"_s, u"R:24a6"_s)}} << program;
        // Q and Hash4 are shortened together so that the signature check still agrees and the
        // length of the hash is what fails.
        QTest::newRow("three-character Hash4")
            << QJsonObject{{u"QrCode"_s, replaced(qr, u"Q:Xk3P"_s, u"Q:Xk3"_s)}, {u"Hash4"_s, u"Xk3"_s}} << program;
    }

    void checks()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(QString, message);
        QJsonObject report = closedReport();
        // Inserting under an existing key overwrites it, so a row lists just the fields in which
        // it differs from the agreeing report.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            report.insert(it.key(), it.value());
        try {
            const QuoteFiscal marks = QuoteFiscal::read(report);
            // Reached only when read() did not throw; a row that expects a message must fail here,
            // or a missing check would go unnoticed.
            QVERIFY2(message.isEmpty(), qPrintable(u"accepted, expected: "_s + message));
            QCOMPARE(marks.atcud, u"JFR7KX2M-1036"_s);
        } catch (const VlFormatException &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void marks()
    {
        const QuoteFiscal marks = QuoteFiscal::read(closedReport());
        QCOMPARE(marks.qrText, qr);
        // Built from two QR fields: Q gives the four characters before the dash and R the number
        // before /AT.
        QCOMPARE(marks.certification, u"Xk3P-Processado por programa certificado n.º 2456/AT"_s);
        QCOMPARE(marks.uniqueDocument, u"ORC 2026/1036"_s);
        QVERIFY(!marks.isDraft);
    }

    // Without a QR code: empty marks, and the draft flag only from a Fechado that is there.
    void draft_data()
    {
        QTest::addColumn<QJsonObject>("report");
        QTest::addColumn<bool>("isDraft");
        QTest::newRow("open") << QJsonObject{{u"Fechado"_s, u"0"_s}} << true;
        // The flag is read in any case. No Serie_Registada is given, so the missing marks of a
        // closed quote are no failure.
        QTest::newRow("closed, unregistered") << QJsonObject{{u"Fechado"_s, u"TRUE"_s}} << false;
        QTest::newRow("no Fechado") << QJsonObject{{u"Valor_Total"_s, u"10"_s}} << false;
    }

    void draft()
    {
        QFETCH(QJsonObject, report);
        QFETCH(bool, isDraft);
        const QuoteFiscal marks = QuoteFiscal::read(report);
        QCOMPARE(marks.isDraft, isDraft);
        QVERIFY(marks.atcud.isEmpty());
        QVERIFY(marks.qrText.isEmpty());
        QVERIFY(marks.certification.isEmpty());
        QVERIFY(marks.uniqueDocument.isEmpty());
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("exact");
        QTest::newRow("whole") << u"100"_s << u"100"_s;
        // The fraction is in lowest terms: -3.25 is -325/100, which reduces to -13/4. A binary
        // floating-point step on the way could not be told from these values, so keep the parsing
        // exact.
        QTest::newRow("decimal") << u"-3.25"_s << u"-13/4"_s;
        QTest::newRow("leading point") << u".5"_s << u"1/2"_s;
        QTest::newRow("comma") << u"1,5"_s << QString();
        QTest::newRow("grouping") << u"1.000.000"_s << QString();
        QTest::newRow("exponent") << u"1e2"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("point only") << u"."_s << QString();
    }

    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, exact);
        const std::optional<mpq_class> number = quoteNumber(text);
        // An empty expected text means no number: the string of a parsed value has at least one
        // digit, so the two cases cannot be confused.
        QCOMPARE(number ? QString::fromStdString(number->get_str()) : QString(), exact);
    }
};

QTEST_GUILESS_MAIN(TestQuoteFiscal)
#include "tst_quote_fiscal.moc"
