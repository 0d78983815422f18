/*
 * Checks the text of a Portuguese receipt against golden files and checks the line builders behind
 * it one at a time. The golden test loads a case by name, formats it, swaps the configured brand
 * for a marker and compares the result, then measures the formatter's own lines. The fiscal tests
 * start from one complete invoice and spoil chosen fields before asking the validator whether
 * printing may go on. The remaining tests call the footer and ATCUD helpers directly. The
 * translation catalogues are shared state, so the test that loads them drops them when it ends.
 */
#include "foundation/localisation/pos_translation_assets.h"
#include "foundation/localisation/vl_translations.h"
#include "pos/core/pos_errors.h"
#include "pos/output/pos_invoice_portugal_text_formatter.h"
#include "receipt_case.h"
#include "shipped_assets.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using F = PosInvoicePortugalTextFormatter;

namespace {
// The brand line is a build setting: the golden texts hold "@BRAND@" in its place.
QString receiptText(const ReceiptCase::Case &c)
{
    // Format gives the lines without a final line break. The join and the added break make the
    // text end in exactly one, as the golden files must.
    QStringList lines = F::format(c.invoice, c.language);
    const QString brand = F::brandLine();
    // The formatter centres the brand line, so it is compared in its centred form. The emptiness
    // check has to come before constLast, which needs at least one line.
    if (!brand.isEmpty() && !lines.isEmpty() && lines.constLast() == F::_center(brand))
        lines.last() = u"@BRAND@"_s;
    return lines.join(u'\n') + u'\n';
}

PosInvoice fiscalInvoice()
{
    // The case is loaded anew at each call, so fields spoiled for one row do not reach the next.
    PosInvoice invoice = ReceiptCase::load(u"simplified_invoice"_s).invoice;
    return invoice;
}
} // namespace

class TestReceiptText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Keeps standard paths on Qt's test locations, away from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        // Fixes the default locale so that results do not depend on the machine's settings.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    }

    void golden_data()
    {
        QTest::addColumn<QString>("name");
        // Each name serves as row title, as case to load and as stem of the golden file, as in
        // receipts/credit_note.expected.txt.
        for (const char *name : {"simplified_invoice", "bilingual_en", "credit_note", "delivery_note", "table_preview",
                                 "edge_cases", "emitter_code"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void golden()
    {
        QFETCH(QString, name);
        // A second language reads the catalogue's words of the labels' meanings.
        vlLoadShippedTranslations();
        // A guard is used because a failing QVERIFY2 returns from the function at once. Cleaning
        // up at the end would then be skipped and the catalogues would stay loaded for later
        // tests.
        const auto dropped = qScopeGuard([] {
            PosTranslationAssets::clear();
            VlTranslations::clear();
        });
        const ReceiptCase::Case c = ReceiptCase::load(name);
        const QByteArray actual = receiptText(c).toUtf8();
        const QString path = ReceiptCase::dataPath(u"receipts/"_s + name + u".expected.txt"_s);
        QVERIFY2(ReceiptCase::matchesGolden(path, actual, actual, ReceiptCase::readFile(path)),
                 "receipt text differs from its golden file");
        // Whatever the document, the lines laid out by the formatter fit the 32 columns,
        // and two rules never follow each other.
        const QStringList lines = F::format(c.invoice, c.language);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // These lines are exempt from the width check. A skipped line still counts as the
            // previous line when the next one is checked for a doubled rule.
            if (lines.at(i).startsWith(u"Mesa/Comanda: "_s) || lines.at(i).startsWith(u"NIF: "_s) ||
                lines.at(i) == QLatin1String(F::qrPlaceholder))
                continue;
            QVERIFY2(lines.at(i).size() <= F::width, qPrintable(lines.at(i)));
            if (i > 0)
                QVERIFY2(!(F::_isRule(lines.at(i)) && F::_isRule(lines.at(i - 1))),
                         qPrintable(u"doubled rule at %1"_s.arg(i)));
        }
        QVERIFY(lines.count(QLatin1String(F::qrPlaceholder)) <= 1);
    }

    void fiscalRefusal_data()
    {
        // Comma-separated keywords that fiscalRefusal turns into changes of the complete invoice.
        // An empty text leaves it untouched.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message"); // empty: printing may go on

        QTest::newRow("complete") << u""_s << u""_s;
        QTest::newRow("no unique id nor customer")
            << u"uniqueId,customer"_s
            << u"Impressao fiscal bloqueada: faltam uNike, nome do cliente. Atualize os dados pelo VavAZE 2.0 antes de "
               u"imprimir."_s;
        QTest::newRow("everything missing")
            << u"uniqueId,header,nif,customer"_s
            << u"Impressao fiscal bloqueada: faltam uNike, cabecalho da empresa, NIF do emitente, nome do cliente. "
               u"Atualize os dados pelo VavAZE 2.0 antes de imprimir."_s;
        QTest::newRow("placeholder customer name counts as none")
            << u"placeholderCustomer"_s
            << u"Impressao fiscal bloqueada: faltam nome do cliente. Atualize os dados pelo VavAZE 2.0 antes de "
               u"imprimir."_s;
        QTest::newRow("table preview is never refused") << u"uniqueId,customer,preview"_s << u""_s;
        QTest::newRow("preview by title alone") << u"uniqueId,customer,previewTitle"_s << u""_s;
        QTest::newRow("not a Portuguese QR code") << u"uniqueId,customer,foreignQr"_s << u""_s;
        QTest::newRow("no QR code") << u"uniqueId,customer,noQr"_s << u""_s;
        QTest::newRow("lower-case QR prefix") << u"uniqueId,lowerQr"_s
                                              << u"Impressao fiscal bloqueada: faltam uNike. Atualize os dados pelo "
                                                 u"VavAZE 2.0 antes de imprimir."_s;
    }

    void fiscalRefusal()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        PosInvoice invoice = fiscalInvoice();
        const QStringList changes = change.split(u',', Qt::SkipEmptyParts);
        // A dash between blanks stands for a missing identifier, so it must be refused just as an
        // empty one is.
        if (changes.contains(u"uniqueId"_s))
            invoice.uniqueId = u" - "_s;
        if (changes.contains(u"header"_s))
            invoice.company = {};
        if (changes.contains(u"nif"_s))
            invoice.company.nif.clear();
        if (changes.contains(u"customer"_s))
            invoice.customer = {};
        if (changes.contains(u"placeholderCustomer"_s))
            invoice.customer = {u"Cliente 0"_s, u"123"_s};
        if (changes.contains(u"preview"_s))
            invoice.documentType = u"vm"_s;
        if (changes.contains(u"previewTitle"_s))
            invoice.title = u"Visualizacao de mesa"_s;
        if (changes.contains(u"foreignQr"_s))
            invoice.qrData = u"ES:123"_s;
        if (changes.contains(u"noQr"_s))
            invoice.qrData.reset();
        // Leading blanks and a lower-case "a:" still mark the code as Portuguese, so the missing
        // identifier is refused. With "ES:123" or no code at all, the same gap lets printing go
        // on.
        if (changes.contains(u"lowerQr"_s))
            invoice.qrData = u"  a:501234567*B:1"_s;
        // Both outcomes are checked: a row with a message fails if nothing is thrown, and a row
        // without one fails in the catch. An exception of another type is not caught here.
        try {
            F::validateFiscalPrint(invoice);
            QVERIFY2(message.isEmpty(), "printing went on");
        } catch (const PosStateException &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void submissionLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("singleLine");
        QTest::addColumn<QStringList>("lines");

        // The phrase has 20 characters, so centring it in 32 columns puts (32 - 20) / 2 = 6 blanks
        // before it. A date with its time has 19, and its 6.5 is rounded down to 6.
        const QString lead = u"Enviado para a AT às"_s;
        QTest::newRow("iso date with final dot") << u"Enviado para a AT às 2026-03-05 10:31:02."_s << 32 << false
                                                 << QStringList{u"      "_s + lead, u"      2026-03-05 10:31:02"_s};
        // "Ã" followed by a no-break space is what the two UTF-8 bytes of "à" look like when read
        // as Latin-1.
        QTest::newRow("day first, broken accent repaired")
            << u"Enviado para a AT Ã\u00A0s 05/03/2026 10:31:02"_s << 32 << false
            << QStringList{u"      "_s + lead, u"      05/03/2026 10:31:02"_s};
        QTest::newRow("only the phrase") << u"enviado para a AT as"_s << 32 << false << QStringList{u"      "_s + lead};
        QTest::newRow("free text after the phrase") << u"Enviado para a AT às amanhã"_s << 32 << false
                                                    << QStringList{u"      "_s + lead, u"             amanhã"_s};
        QTest::newRow("single line at 48") << u"Enviado para a AT às 2026-03-05 10:31:02."_s << 48 << true
                                           << QStringList{u"    "_s + lead + u" 2026-03-05 10:31:02"_s};
        // What does not fit is cut where its words allow, and the cut is shown.
        QTest::newRow("single line cut to the width")
            << u"2026-03-05 10:31:02"_s << 32 << true << QStringList{lead + u" 2026-03-05…"_s};
        // The text has 1.6 million characters after the phrase, yet the result is two lines. Two
        // repeats take 31 columns and the ellipsis fills the 32nd.
        QTest::newRow("a server's text of megabytes")
            << u"Enviado para a AT às "_s + u"amanhã de manhã "_s.repeated(100000) << 32 << false
            << QStringList{u"      "_s + lead, u"amanhã de manhã amanhã de manhã…"_s};
    }

    void submissionLines()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, singleLine);
        QFETCH(QStringList, lines);
        QCOMPARE(F::footerAtSubmissionLines(text, width, singleLine), lines);
    }

    void certificationLinesCentreInAnyWidth()
    {
        QCOMPARE(F::footerCertificationLines(32),
                 (QStringList{u"    Processado por programa"_s, u"    Certificado n.º 9027/AT"_s}));
        // The first line has 23 characters: (80 - 23) / 2 is 28.5, rounded down to 28 blanks. In
        // the 10 columns below, the 11 letters of "Certificado" are cut to 10, without an
        // ellipsis.
        QCOMPARE(F::footerCertificationLines(80).constFirst(), QString(28, u' ') + u"Processado por programa"_s);
        QCOMPARE(F::footerCertificationLines(10).constLast(), u"Certificad"_s);
    }

    void atcudPrefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        // The helper trims the text and writes the prefix itself, so one already present, in
        // either case and with or without its colon, must not appear twice.
        QTest::newRow("plain") << u" JJ3K-1 "_s << u"ATCUD: JJ3K-1"_s;
        QTest::newRow("lower-case prefix with colon") << u"atcud: JJ3K-1"_s << u"ATCUD: JJ3K-1"_s;
        QTest::newRow("prefix without colon") << u"ATCUD JJ3K-1"_s << u"ATCUD: JJ3K-1"_s;
    }

    void atcudPrefix()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(F::_atcudLine(text), line);
    }
};

// Runs the tests without a GUI application. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestReceiptText)
#include "tst_receipt_text.moc"
