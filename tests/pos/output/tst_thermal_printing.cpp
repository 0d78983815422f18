/*
 * Checks what reaches a thermal printer, from the ticket's ESC/POS bytes to the network and
 * Bluetooth links that carry them. Most tests either build a ticket directly and search its bytes,
 * or save a printer configuration, print through the service and look at what a fake printer or
 * link recorded. Before each test, and each data row, init installs new fakes, shortens the waits
 * and starts a printer, and cleanup takes them down again. Refusals are compared by their message,
 * and several tests also check that no connection was opened.
 */
#include "fake_components.h"
#include "fake_platform.h"
#include "fake_receipt_printer.h"
#include "foundation/localisation/pos_translation_assets.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/settings/config_service.h"
#include "platform/platform_registry.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_errors.h"
#include "pos/output/esc_pos_profile.h"
#include "pos/output/pos_invoice_portugal_text_formatter.h"
#include "pos/output/pos_network_printer.h"
#include "pos/output/thermal_invoice_ticket.h"
#include "pos/output/thermal_printer_service.h"
#include "receipt_case.h"
#include "shipped_assets.h"
#include "test_helpers.h"
#include "thread_work.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// QTest columns and QFETCH carry values as QVariant, so these types are declared to Qt's type
// system before the tests use them.
Q_DECLARE_METATYPE(PrinterPaperSize)
Q_DECLARE_METATYPE(FakeReceiptPrinter::Mode)

namespace {

const QByteArray reset("\x1b@", 2);
// The five line feeds move the last printed line on before the cut command that ends the ticket.
const QByteArray cutTail = QByteArray(5, '\n') + QByteArray("\x1dV0", 3);
const QByteArray codeTable1252("\x1bt\x10", 3);
// Selects double height at normal width. Its count in a ticket tells how many tall rows were
// printed.
const QByteArray tallOn("\x1d!\x01", 3);
// The prefix shared by the QR commands, so counting it counts commands and not codes.
const QByteArray qrCommand("\x1d(k", 3);

QByteArray qrModule(int size)
{
    // The length 7 is given because the bytes hold a zero, at which a plain C string would end.
    // The literal is split because "1C" right after \x00 would be read as more hex digits. The 3
    // is the number of bytes after the length field: '1', 'C' and the module size.
    return QByteArray("\x1d(k\x03\x00"
                      "1C",
                      7) +
           char(size);
}

// The brand line is a build setting: golden bytes hold "@BRAND@" in its place.
QByteArray withoutBrand(QByteArray bytes)
{
    // The brand is encoded just as the ticket's text is, since accented letters have other bytes
    // in UTF-8 and would not be found.
    const QString brand = PosInvoicePortugalTextFormatter::brandLine();
    if (!brand.isEmpty())
        bytes.replace(EscPosProfile::encodeCp1252(brand), "@BRAND@");
    return bytes;
}

// Gives a refusal's message, or a fixed text when nothing was thrown, so one comparison covers
// both outcomes. Exceptions that are not a PosException pass through to the test.
QString messageOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const PosException &e) {
        return e.message();
    }
    return u"(no error)"_s;
}

} // namespace

// Holds the fakes that the helpers and tests share. The helpers rely on init having run: configure
// writes to the installed platform's preferences, and configureBluetooth fills the device list of
// the fake link.
class TestThermalPrinting : public QObject
{
    Q_OBJECT
    FakePlatform _platform{};
    FakeComponents _fakes{};
    // Created in init and deleted in cleanup, so each row starts with no jobs and no connections
    // counted.
    FakeReceiptPrinter *_printer = nullptr;

    void configure(PrinterType type, PrinterPaperSize paper, const QString &address)
    {
        AppConfig config;
        config.printerType = type;
        config.printerPaperSize = paper;
        // The address goes into the field of the chosen type alone. The other field keeps its
        // default.
        if (type == PrinterType::ip)
            config.printerIp = address;
        else
            config.bluetoothPrinterMac = address;
        // The name is saved for both types. The message of a refused Bluetooth connection shows
        // it, and not the name under which the device is paired.
        config.bluetoothPrinterName = u"Cozinha"_s;
        // Saving through ConfigService lets the printing service read the settings by the same
        // route as in the program. vlRun completes the asynchronous save before the test goes on.
        vlRun(ConfigService(_platform.preferences).save(config));
    }

    void configureBluetooth(const QString &mac = u"aa-bb-cc-dd-ee-ff"_s)
    {
        // The address is configured with dashes and small letters but paired with colons and
        // capitals, so a plain text comparison would not find it. Another device comes first in
        // the list, so taking the first one would fail too.
        configure(PrinterType::bluetooth, PrinterPaperSize::mm58, mac);
        _fakes.bluetoothPrinter->devices = {{u"Outra"_s, u"11:22:33:44:55:66"_s},
                                            {u"Impressora"_s, u"AA:BB:CC:DD:EE:FF"_s}};
    }

    QString printError(const PosInvoice &invoice)
    {
        return messageOf([&] { vlRun(ThermalPrinterService().printInvoice(invoice, PosDocumentLanguage::none)); });
    }

    static PosInvoice invoice(const QString &name = u"simplified_invoice"_s) { return ReceiptCase::load(name).invoice; }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    }

    void init()
    {
        // The order matters: clearing the registry after the fakes are installed would remove them
        // again, and resetting the timings after the assignments below would bring back the full
        // waits.
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        _fakes = installFakeComponents();
        VlTimings::reset();
        VlTimings::current().bluetoothBeforePrint = 60ms;
        VlTimings::current().bluetoothAfterPrint = 150ms;
        VlTimings::current().networkPrint = 2000ms;
        _printer = new FakeReceiptPrinter(this);
        QVERIFY(_printer->start());
    }

    void cleanup()
    {
        // Deleted here although the test object is its parent, since otherwise the printer of
        // every row would live until the whole class is done.
        delete _printer;
        _printer = nullptr;
        PlatformRegistry::instance().clear();
        VlTimings::reset();
    }

    // The bytes the printer receives from printInvoice, for both papers.
    void goldenBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<PrinterPaperSize>("paper");
        // The name picks the case and, with the paper, the golden files: the first row uses
        // escpos/simplified_invoice_58.bin.
        QTest::newRow("simplified 58") << u"simplified_invoice"_s << PrinterPaperSize::mm58;
        QTest::newRow("simplified 80") << u"simplified_invoice"_s << PrinterPaperSize::mm80;
        QTest::newRow("bilingual 80") << u"bilingual_en"_s << PrinterPaperSize::mm80;
        QTest::newRow("credit note 58") << u"credit_note"_s << PrinterPaperSize::mm58;
        QTest::newRow("credit note 80") << u"credit_note"_s << PrinterPaperSize::mm80;
        QTest::newRow("delivery note 80") << u"delivery_note"_s << PrinterPaperSize::mm80;
        QTest::newRow("table preview 80") << u"table_preview"_s << PrinterPaperSize::mm80;
    }

    void goldenBytes()
    {
        // A second language reads the catalogue's words of the labels' meanings.
        vlLoadShippedTranslations();
        // Drops the shared catalogues even when a check fails and returns early. Otherwise later
        // tests would print with the translations still loaded.
        const auto dropped = qScopeGuard([] {
            PosTranslationAssets::clear();
            VlTranslations::clear();
        });
        QFETCH(QString, name);
        QFETCH(PrinterPaperSize, paper);
        configure(PrinterType::ip, paper, _printer->address());
        const ReceiptCase::Case c = ReceiptCase::load(name);
        vlRun(ThermalPrinterService().printInvoice(c.invoice, c.language));
        // Waits until the fake printer has recorded the job. constFirst below needs a list that is
        // not empty.
        QVERIFY(_printer->waitForJobs(1));
        const QByteArray job = _printer->jobs().constFirst();
        QVERIFY(job.startsWith(reset));
        QVERIFY(job.endsWith(cutTail));
        const QString file = name + (paper == PrinterPaperSize::mm80 ? u"_80"_s : u"_58"_s);
        const QString path = ReceiptCase::dataPath(u"escpos/"_s + file + u".bin"_s);
        // The marker replaces the brand before both files are compared, so the byte file and the
        // readable one hold for any brand setting.
        const QByteArray actual = withoutBrand(job);
        // The comparison is of the raw bytes, with hex lines passed along as their readable form
        // for both sides.
        QVERIFY2(ReceiptCase::matchesGolden(path, actual, ReceiptCase::hexLines(actual),
                                            ReceiptCase::hexLines(ReceiptCase::readFile(path))),
                 "ESC/POS bytes differ from their golden file");
        // Beside it, what the paper shows, for a reader of the test data.
        ReceiptCase::matchesGolden(
            ReceiptCase::dataPath(u"escpos/"_s + file + u".expected.txt"_s),
            FakeReceiptPrinter::renderText(actual, paper == PrinterPaperSize::mm80 ? 576 : 384).toUtf8(), {}, {});
    }

    // The 58 mm ticket prints the receipt text line by line, with the QR code in place of
    // its placeholder and each "TOTAL " line as the tall total row with the invoice's total.
    void fiftyEightMillimetres()
    {
        PosInvoice inv = invoice();
        // The lines come to 8,30: 1,00 off them.
        inv.total = u"7,3"_s;
        // The item's name starts with "TOTAL ", so its line is taken for a total line as well. Its
        // price and total are 0,00, which leaves the sum of the lines unchanged.
        inv.items.append({QString(), u"TOTAL MENU DO DIA"_s, u"1"_s, u"0,00"_s, u"13"_s, u"0,00"_s, {}, {}});
        const QByteArray bytes =
            ThermalInvoiceTicket::buildInvoice(inv, PrinterPaperSize::mm58, PosDocumentLanguage::none);
        QCOMPARE(bytes.count(tallOn), 2); // the total and the item, not "Total bruto"
        // The total was set as "7,3": it must be read as an amount and written with two decimals,
        // not copied as it stands.
        QVERIFY(bytes.contains("7,30 EUR"));
        QVERIFY(!bytes.contains("7,3 EUR"));
        QVERIFY(bytes.contains(EscPosProfile::encodeCp1252(u"Total bruto"_s)));
        // One QR code takes four commands with this prefix, so a code printed twice would give 8.
        QCOMPARE(bytes.count(qrCommand), 4);
        QVERIFY(bytes.contains(qrModule(8)));
        QVERIFY(!bytes.contains(PosInvoicePortugalTextFormatter::qrPlaceholder));

        // Without QR data the placeholder line must vanish too, and not be printed as ordinary
        // text.
        inv.qrData.reset();
        const QByteArray withoutQr =
            ThermalInvoiceTicket::buildInvoice(inv, PrinterPaperSize::mm58, PosDocumentLanguage::none);
        QVERIFY(!withoutQr.contains(qrCommand));
        QVERIFY(!withoutQr.contains(PosInvoicePortugalTextFormatter::qrPlaceholder));
    }

    void eightyMillimetreNumbers()
    {
        PosInvoice inv = invoice();
        // The quantity has a dot for thousands and a single decimal, and is printed as 1234,50
        // without the grouping. The empty VAT rate is printed as 0,00%, unlike the unreadable
        // price further down, which is refused.
        inv.items = {{u"X"_s, u"Farinha"_s, u"1.234,5"_s, u"1,40"_s, u""_s, u"12,00"_s, {}, {}}};
        const QByteArray bytes =
            ThermalInvoiceTicket::buildInvoice(inv, PrinterPaperSize::mm80, PosDocumentLanguage::none);
        QVERIFY(bytes.contains("Qtd. 1234,50"));
        QVERIFY(bytes.contains("Preco 1,40"));
        QVERIFY(bytes.contains("IVA 0,00%"));
        // A price that does not read as an amount is never printed as 0,00: the ticket is refused.
        inv.items[0].price = u"abc"_s;
        for (const PrinterPaperSize paper : {PrinterPaperSize::mm58, PrinterPaperSize::mm80})
            QVERIFY(messageOf([&] {
                        ThermalInvoiceTicket::buildInvoice(inv, paper, PosDocumentLanguage::none);
                    }).startsWith(u"O documento traz «abc» onde devia estar um valor"_s));
    }

    // The 80 mm ticket centres its legal lines as it centres every line below them: once, by the
    // printer (they come centred in the ticket's columns by their blanks, which the printer would
    // centre again, six columns to the right).
    void eightyMillimetreLegalLinesCentredOnce()
    {
        const QString paper = FakeReceiptPrinter::renderText(
            ThermalInvoiceTicket::buildInvoice(invoice(), PrinterPaperSize::mm80, PosDocumentLanguage::none), 576);
        // Returns twice the middle so that it stays a whole number: 24 characters from column 12
        // give 48, and 23 characters from column 12 give 47. A text that is on no line of its own
        // gives -1.
        const auto middle = [&paper](const QString &text) {
            for (const QString &line : paper.split(u'\n')) {
                if (line.trimmed() == text) {
                    const qsizetype left = line.indexOf(text);
                    return 2 * left + text.size(); // twice the middle, in columns
                }
            }
            return qsizetype(-1);
        };
        const qsizetype thanks = middle(u"Obrigado pela sua visita"_s);
        QVERIFY(thanks > 0);
        for (const QString &legal : {u"Processado por programa"_s, u"Certificado n.º 9027/AT"_s,
                                     u"Enviado para a AT às 2026-03-05 10:31:02"_s}) {
            // One unit of difference, half a column, is allowed because odd and even lengths
            // cannot share the same middle. Being centred twice would move a line six columns, a
            // difference of about 12 here. The test for more than 0 catches a line that was not
            // found.
            const qsizetype at = middle(legal);
            QVERIFY2(at > 0 && qAbs(at - thanks) <= 1, qPrintable(legal + u"\n"_s + paper));
        }
    }

    // A ticket with an amount that does not read as one is refused before anything reaches the
    // printer, on both papers.
    void unreadableAmountNeverReachesThePrinter_data()
    {
        QTest::addColumn<PrinterPaperSize>("paper");
        QTest::newRow("58 mm") << PrinterPaperSize::mm58;
        QTest::newRow("80 mm") << PrinterPaperSize::mm80;
    }
    void unreadableAmountNeverReachesThePrinter()
    {
        QFETCH(PrinterPaperSize, paper);
        configure(PrinterType::ip, paper, _printer->address());
        PosInvoice inv = invoice();
        // An invisible right-to-left mark stands before the digits. The amount looks right on a
        // screen but is not readable as a number, and the message shows the replacement character
        // where the mark was.
        inv.total = u"\u200F8,30"_s;
        QCOMPARE(printError(inv),
                 u"O documento traz «\uFFFD8,30» onde devia estar um valor, e não sai com "
                 u"um valor errado. Peça a quem gere os documentos da empresa que o corrija e tente de "
                 u"novo."_s);
        // Gives a connection opened late the time to be counted. Without the wait, the zero below
        // could just mean that it had not arrived yet.
        QTest::qWait(50);
        QCOMPARE(_printer->connections(), 0);
    }

    // The ticket's own number writing agrees with the invoice's exact amount reader.
    void decimalText_data()
    {
        QTest::addColumn<QString>("text");
        // The rows list no expected values, since decimalText works them out with the exact
        // reader. They cover ties such as 2,675, negatives that round to zero, both orders of dot
        // and comma, blanks and tabs inside the number, very large amounts and a digit that is not
        // ASCII.
        for (const char *text : {"2",
                                 "1,40",
                                 "1.4",
                                 "-3,5",
                                 "+7",
                                 "0,005",
                                 "0,004",
                                 "-0,004",
                                 "2,675",
                                 "-2,675",
                                 "1.234,5",
                                 "1,234.5",
                                 "999999999999999,99",
                                 "1234567890123456,7",
                                 "abc",
                                 "",
                                 " ",
                                 ",5",
                                 "5,",
                                 ".",
                                 "-",
                                 "1 234,50",
                                 " - 5 ",
                                 "\t1 234,567\n",
                                 "1\t234",
                                 "1e3",
                                 "12,345,6",
                                 "٣"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }

    void decimalText()
    {
        QFETCH(QString, text);
        // The value is an exact fraction, so 2,675 is a true tie, which a binary floating-point
        // number could not hold.
        const std::optional<mpq_class> value = PosInvoiceAmount::readChecked(text);
        QString written;
        // A refusal becomes the same text on both sides. The two readers must therefore agree on
        // which texts are amounts as well as on how these are written.
        try {
            written = ThermalInvoiceTicket::_decimalText(text);
        } catch (const PosException &) {
            written = u"(refused)"_s;
        }
        QCOMPARE(written, value ? PosInvoiceAmount::format(*value) : u"(refused)"_s);
    }

    void qrModuleSize_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("module");
        QTest::addColumn<bool>("notFiscal");
        // The type "vm" is recognised despite its blanks and gives the smaller module of 6. The
        // title alone also marks the ticket as not fiscal, but leaves the module at 8.
        QTest::newRow("table preview by type") << u" vm "_s << u"Consulta"_s << 6 << true;
        QTest::newRow("table preview by title alone") << u"FS"_s << u"VISUALIZACAO DE MESA"_s << 8 << true;
        QTest::newRow("simplified invoice") << u"FS"_s << u"FATURA SIMPLIFICADA"_s << 8 << false;
    }

    void qrModuleSize()
    {
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(int, module);
        QFETCH(bool, notFiscal);
        PosInvoice inv = invoice(u"table_preview"_s);
        inv.documentType = type;
        inv.title = title;
        for (const PrinterPaperSize paper : {PrinterPaperSize::mm58, PrinterPaperSize::mm80}) {
            // The module size and the notice follow from the document alone, so both papers must
            // give the same result.
            const QByteArray bytes = ThermalInvoiceTicket::buildInvoice(inv, paper, PosDocumentLanguage::none);
            QVERIFY(bytes.contains(qrModule(module)));
            QCOMPARE(bytes.contains("NAO E DOCUMENTO FISCAL"), notFiscal);
        }
    }

    // The store command gives the data's length in 16 bits: data longer than the largest QR code
    // holds is refused before its command is built, and nothing reaches the printer.
    void qrDataBeyondAQrCodeIsRefused_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("prints");
        QTest::newRow("the largest code") << 7089 << true;
        QTest::newRow("one more") << 7090 << false;
        // Here the length field would overflow: 65636 characters and 3 more bytes make 65639,
        // which 16 bits would keep as 103. The printer would then take the rest of the data for
        // text and commands.
        QTest::newRow("past the 16-bit length") << 65536 + 100 << false;
    }
    void qrDataBeyondAQrCodeIsRefused()
    {
        QFETCH(int, length);
        QFETCH(bool, prints);
        PosInvoice inv = invoice();
        // The two characters of "A:" count towards the length, hence the subtraction.
        inv.qrData = u"A:"_s + QString(length - 2, u'1');
        configure(PrinterType::ip, PrinterPaperSize::mm80, _printer->address());
        const QString message = printError(inv);
        if (prints) {
            QCOMPARE(message, u"(no error)"_s);
            QVERIFY(_printer->waitForJobs(1));
            // The length field counts the three bytes "1P0" as well as the data. For 7089
            // characters that is 7092, or 0x1BB4, sent low byte first as B4 1B.
            const int size = length + 3;
            const QByteArray store = qrCommand + char(size & 0xFF) + char(size >> 8) + "1P0" + inv.qrData->toLatin1();
            // The next command must follow right after the data. That shows the data ends where
            // the length says, with nothing added or lost.
            QVERIFY(_printer->jobs().constFirst().contains(QByteArray(store + qrCommand)));
            return;
        }
        QCOMPARE(message, u"Os dados do código QR têm mais de 7089 caracteres."_s);
        QTest::qWait(50);
        QCOMPARE(_printer->connections(), 0);
        // Building the ticket throws by itself, on the other paper too, so the refusal does not
        // depend on the printer's connection.
        QVERIFY_THROWS_EXCEPTION(PosException, (void)ThermalInvoiceTicket::buildInvoice(inv, PrinterPaperSize::mm58,
                                                                                        PosDocumentLanguage::none));
    }

    void textTickets()
    {
        // Even without lines a ticket has its full frame: reset, a feed of three lines, then the
        // closing feeds and cut. The literal is split because "d" after \x1b would be read as
        // another hex digit.
        QCOMPARE(ThermalInvoiceTicket::buildText({}, PrinterPaperSize::mm80), reset +
                                                                                  QByteArray("\x1b"
                                                                                             "d\x03",
                                                                                             3) +
                                                                                  cutTail);
        // 58 mm reports keep their 42 columns in font B.
        const QString line = QString(42, u'x') + u"yyyy"_s;
        // The line has 46 characters, so it breaks after 42 and the four letters "y" go to a line
        // of their own.
        const QByteArray narrow = ThermalInvoiceTicket::buildText({line}, PrinterPaperSize::mm58);
        QVERIFY(narrow.contains(QByteArray("\x1bM\x01", 3)));
        QVERIFY(narrow.contains(QByteArray(QByteArray(42, 'x') + "\nyyyy\n")));
        // In 48 columns, 50 characters leave two for the second line. The font command must be
        // absent altogether, as this paper keeps the font that the reset leaves.
        const QByteArray wide = ThermalInvoiceTicket::buildText({QString(50, u'z')}, PrinterPaperSize::mm80);
        QVERIFY(!wide.contains(QByteArray("\x1bM", 2)));
        QVERIFY(wide.contains(QByteArray(QByteArray(48, 'z') + "\nzz\n")));
        // A letter folded into two, after what the ticket already holds.
        const QByteArray folded = ThermalInvoiceTicket::buildText({u"aﬁb"_s, u"c"_s}, PrinterPaperSize::mm80);
        // Three characters become four bytes, so a line may grow while it is encoded. None of its
        // letters may be lost by that.
        QVERIFY(folded.contains("afib\n"));
        // The code table is selected again right before the text of the second line.
        QVERIFY(folded.contains(QByteArray(codeTable1252 + "c\n")));
    }

    void portugueseLettersPrintAsWritten()
    {
        configure(PrinterType::ip, PrinterPaperSize::mm80, _printer->address());
        const QString letters = u"áàâãçéêíóôõú ÁÀÂÃÇÉÊÍÓÔÕÚ €ºª"_s;
        vlRun(ThermalPrinterService().printTextLines({letters}));
        QVERIFY(_printer->waitForJobs(1));
        // Each letter is one byte of Windows-1252, with the euro sign at 0x80, where UTF-8 would
        // send two or three. The code table command stands directly before them, as the printer
        // needs it to show these bytes as the letters meant.
        const QByteArray expected =
            codeTable1252 + QByteArray("\xe1\xe0\xe2\xe3\xe7\xe9\xea\xed\xf3\xf4\xf5\xfa "
                                       "\xc1\xc0\xc2\xc3\xc7\xc9\xca\xcd\xd3\xd4\xd5\xda \x80\xba\xaa\n");
        QVERIFY2(_printer->jobs().constFirst().contains(expected),
                 _printer->jobs().constFirst().toHex(' ').constData());
    }

    void encoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("euro") << u"€"_s << QByteArray("\x80");
        QTest::newRow("ordinals") << u"1.º 2.ª"_s << QByteArray("1.\xba 2.\xaa");
        // Both signs have a place in Windows-1252 but are still turned into the plain ASCII
        // apostrophe. The guillemet, bullet and dashes below get plain substitutes in the same
        // way.
        QTest::newRow("right quote and acute accent") << u"d’o ´"_s << QByteArray("d'o '");
        QTest::newRow("guillemet, no-break space, bullet") << u"»\u00A0•"_s << QByteArray("\" .");
        QTest::newRow("dashes") << u"a—b–c"_s << QByteArray("a-b-c");
        QTest::newRow("letter outside the code page") << u"Erdős"_s << QByteArray("Erdos");
        // The three ligatures at the end double to six letters, so the result can be longer than
        // the text it came from.
        QTest::newRow("folds into several letters") << u"ﬁx ǆ ﬀﬀﬀ."_s << QByteArray("fix dz ffffff.");
        QTest::newRow("no letter to fold to") << u"中x"_s << QByteArray("?x");
        // This character takes two UTF-16 units but must give a single question mark.
        QTest::newRow("outside the basic plane") << u"😀"_s << QByteArray("?");
        // The escape and group separator bytes become blanks. Left as they are, this text would
        // reset the printer and cut the paper in the middle of a ticket.
        QTest::newRow("control characters cannot carry commands") << u"a\x1b@\x1dV0"_s << QByteArray("a @ V0");
    }

    void encoding()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(EscPosProfile::encodeCp1252(text), bytes);
    }

    void fiscalRefusalSendsNothing()
    {
        // No settings at all: the refusal comes before they are read.
        PosInvoice inv = invoice();
        inv.uniqueId.clear();
        inv.customer = {};
        QString message;
        // Catches the exact exception type, which messageOf would not tell apart from other kinds
        // of PosException.
        try {
            vlRun(ThermalPrinterService().printInvoice(inv, PosDocumentLanguage::none));
        } catch (const PosStateException &e) {
            message = e.message();
        }
        QCOMPARE(message, u"Impressao fiscal bloqueada: faltam uNike, nome do cliente. Atualize os dados pelo VavAZE "
                          u"2.0 antes de imprimir."_s);
        // With a working printer configured, the refusal must be the same and still come before
        // any connection.
        configure(PrinterType::ip, PrinterPaperSize::mm58, _printer->address());
        QCOMPARE(printError(inv), message);
        QTest::qWait(50);
        QCOMPARE(_printer->connections(), 0);
    }

    void lineWidth_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("width"); // 0: refused
        // Text reports have 42 columns on this paper, more than the 32 of the receipt text,
        // because they are printed in the narrower font B.
        QTest::newRow("58 mm") << u"58"_s << 42;
        QTest::newRow("80 mm") << u"80"_s << 48;
        QTest::newRow("no settings") << u"none"_s << 0;
        QTest::newRow("bluetooth without address") << u"bluetooth"_s << 0;
        QTest::newRow("network without address") << u"ip"_s << 0;
    }

    void lineWidth()
    {
        QFETCH(QString, setup);
        QFETCH(int, width);
        // The setup "none" matches no branch, so the preferences stay as init left them. A
        // Bluetooth address made of a blank counts as missing, just like the empty network
        // address.
        if (setup == u"58"_s)
            configure(PrinterType::ip, PrinterPaperSize::mm58, u"10.0.0.9"_s);
        else if (setup == u"80"_s)
            configure(PrinterType::bluetooth, PrinterPaperSize::mm80, u"AA:BB:CC:DD:EE:FF"_s);
        else if (setup == u"bluetooth"_s)
            configure(PrinterType::bluetooth, PrinterPaperSize::mm80, u" "_s);
        else if (setup == u"ip"_s)
            configure(PrinterType::ip, PrinterPaperSize::mm80, QString());
        if (width) {
            // The width comes from the saved paper size. No printer has to answer at the address
            // given.
            QCOMPARE(vlRun(ThermalPrinterService().configuredTextLineWidth()), width);
            return;
        }
        QCOMPARE(messageOf([] { vlRun(ThermalPrinterService().configuredTextLineWidth()); }),
                 u"Configure a impressora antes de imprimir."_s);
        // Printing must refuse with the same words as asking for the width, so the caller sees one
        // message whichever call comes first.
        QCOMPARE(messageOf([] { vlRun(ThermalPrinterService().printTextLines({u"x"_s})); }),
                 u"Configure a impressora antes de imprimir."_s);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host"); // empty: refused
        QTest::addColumn<int>("port");
        // Blanks around the host are dropped, and 9100 is the port used when none is given.
        QTest::newRow("host alone") << u" printer.local "_s << u"printer.local"_s << 9100;
        QTest::newRow("host and port") << u"192.168.1.50:9101"_s << u"192.168.1.50"_s << 9101;
        QTest::newRow("highest port") << u"10.0.0.1:65535"_s << u"10.0.0.1"_s << 65535;
        QTest::newRow("port 0") << u"10.0.0.1:0"_s << QString() << 0;
        // The port must lie between 1 and 65535. Kept in 16 bits, 65536 would turn into 0.
        QTest::newRow("port too high") << u"10.0.0.1:65536"_s << QString() << 0;
        QTest::newRow("path") << u"10.0.0.1/print"_s << QString() << 0;
        QTest::newRow("no host") << u":9100"_s << QString() << 0;
        QTest::newRow("blank") << u"  "_s << QString() << 0;
        QTest::newRow("user") << u"admin@10.0.0.1"_s << QString() << 0;
        QTest::newRow("query") << u"10.0.0.1?x=1"_s << QString() << 0;
        QTest::newRow("fragment") << u"10.0.0.1#a"_s << QString() << 0;
        QTest::newRow("scheme") << u"http://10.0.0.1"_s << QString() << 0;
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QFETCH(int, port);
        if (!host.isEmpty()) {
            const PosNetworkPrinter::Address parsed = PosNetworkPrinter::parseAddress(address);
            QCOMPARE(parsed.host, host);
            QCOMPARE(int(parsed.port), port);
            return;
        }
        // Refused before any connection is tried.
        QString message;
        try {
            // Goes through write and not parseAddress, to show that sending applies the same
            // check. All the refused forms share one message.
            vlRun(PosNetworkPrinter::write(address, "x"));
        } catch (const PosFormatException &e) {
            message = e.message();
        }
        QCOMPARE(message, u"Endereço da impressora inválido. Use IP ou IP:porta."_s);
    }

    // Each failure says what happened and what to do in the program's own words (a source text
    // the screen translates), never the socket's system message.
    void networkFailures_data()
    {
        QTest::addColumn<FakeReceiptPrinter::Mode>("mode");
        QTest::addColumn<QString>("message"); // {printer}: the printer's address
        QTest::newRow("refused") << FakeReceiptPrinter::Mode::refuse
                                 << u"Não foi possível chegar à impressora {printer}. Verifique se está ligada e na "
                                    u"mesma rede que este posto e imprima de novo."_s;
        QTest::newRow("silent") << FakeReceiptPrinter::Mode::silent
                                << u"A impressora {printer} deixou de receber o talão. Verifique se está ligada e tem "
                                   u"papel e imprima de novo."_s;
        QTest::newRow("closed early") << FakeReceiptPrinter::Mode::closeEarly
                                      << u"A ligação à impressora {printer} caiu durante o envio. Verifique a "
                                         u"impressora e imprima de novo."_s;
    }

    void networkFailures()
    {
        QFETCH(FakeReceiptPrinter::Mode, mode);
        QFETCH(QString, message);
        // Short enough for the silent printer's row to end quickly, and still long enough to be
        // told apart from a failure that comes at once.
        VlTimings::current().networkPrint = 400ms;
        _printer->setMode(mode);
        // More than the socket buffers of both ends hold, so a printer that stops reading is noticed.
        const QByteArray bytes(32 * 1024 * 1024, 'x');
        QString failure;
        // The inner limit of 10 seconds lies above the 5 seconds allowed below, so a slow failure
        // is still reported by its own message and time.
        const qint64 took = vlTimedWaitMs(
            [&] { failure = messageOf([&] { vlRun(PosNetworkPrinter::write(_printer->address(), bytes), 10000); }); },
            5000);
        // The address is known only once the fake printer is running, so the marker in the
        // expected text is filled in here.
        QCOMPARE(failure, message.replace(u"{printer}"_s, _printer->address()));
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));
        // A silent printer can be noticed only by the time running out. An earlier end would mean
        // that the write gave up for another reason.
        if (mode == FakeReceiptPrinter::Mode::silent)
            QVERIFY(took >= 350); // coarse timers may end a little early
        // A transfer that broke off must not count as a job, even if part of its bytes arrived.
        QVERIFY(_printer->jobs().isEmpty());
    }

    void bluetoothFindsThePairedPrinter()
    {
        configureBluetooth();
        FakeBluetoothPrinterLink *link = _fakes.bluetoothPrinter;
        vlRun(ThermalPrinterService().printTextLines({u"Olá"_s}));
        // The first disconnect takes the link over before the devices are listed. The connection
        // uses the address as the paired device writes it, not as it was configured, and the link
        // is released after the write.
        QCOMPARE(link->calls,
                 (QStringList{u"isEnabled"_s, u"disconnect"_s, u"pairedDevices"_s, u"connect AA:BB:CC:DD:EE:FF"_s,
                              u"isConnected"_s, u"write"_s, u"disconnect"_s}));
        // 500 ms (here 60) after taking the link over, 1200 ms (here 150) after writing
        // (coarse timers may end up to 5 % early).
        QVERIFY(link->callTimes.at(2) - link->callTimes.at(1) >= 54);
        // Calls 5 and 6 are the write and the last disconnect, and 135 is 150 less a tenth.
        // Closing earlier could cut off a ticket that the printer is still receiving.
        QVERIFY(link->callTimes.at(6) - link->callTimes.at(5) >= 135);
        QCOMPARE(link->written(), ThermalInvoiceTicket::buildText({u"Olá"_s}, PrinterPaperSize::mm58));
        QVERIFY(link->connectedAddress.isEmpty());
    }

    void bluetoothFailures_data()
    {
        // Names the fault that bluetoothFailures sets on the fake link. The calls column then
        // tells how far the service got, and each list that is not empty ends in a disconnect, so
        // a failure never keeps the printer occupied.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("calls");
        const QString plugin = u"Plugin de impressao Bluetooth nao carregado. Feche o programa, reinstale-o neste "
                               u"computador e abra-o de novo."_s;
        QTest::newRow("switched off") << u"off"_s << u"Bluetooth desligado. Ative o Bluetooth e tente novamente."_s
                                      << QStringList{u"isEnabled"_s, u"disconnect"_s};
        QTest::newRow("no adapter") << u"unavailable"_s
                                    << u"Bluetooth desligado. Ative o Bluetooth e tente novamente."_s
                                    << QStringList{u"isEnabled"_s, u"disconnect"_s};
        // The message repeats the address as configured and lists the paired devices, so the user
        // can compare them.
        QTest::newRow("not paired")
            << u"otherMac"_s
            << u"Impressora configurada (00:00:00:00:00:01) nao encontrada nos dispositivos pareados. Pareados: Outra "
               u"(11:22:33:44:55:66), Impressora (AA:BB:CC:DD:EE:FF)."_s
            << QStringList{u"isEnabled"_s, u"disconnect"_s, u"pairedDevices"_s, u"disconnect"_s};
        QTest::newRow("nothing paired")
            << u"noDevices"_s
            << u"Impressora configurada (aa-bb-cc-dd-ee-ff) nao encontrada nos dispositivos pareados. Pareados: "
               u"nenhum."_s
            << QStringList{u"isEnabled"_s, u"disconnect"_s, u"pairedDevices"_s, u"disconnect"_s};
        // A failure to list the devices is handled like an empty list, with the same message and
        // the same calls.
        QTest::newRow("list fails")
            << u"failList"_s
            << u"Impressora configurada (aa-bb-cc-dd-ee-ff) nao encontrada nos dispositivos pareados. Pareados: "
               u"nenhum."_s
            << QStringList{u"isEnabled"_s, u"disconnect"_s, u"pairedDevices"_s, u"disconnect"_s};
        QTest::newRow("connect refused")
            << u"failConnect"_s
            << u"Nao foi possivel conectar na impressora Cozinha (AA:BB:CC:DD:EE:FF). Verifique se ela esta ligada, "
               u"pareada e sem outro app conectado."_s
            << QStringList{u"isEnabled"_s, u"disconnect"_s, u"pairedDevices"_s, u"connect AA:BB:CC:DD:EE:FF"_s,
                           u"disconnect"_s};
        QTest::newRow("write refused") << u"failWrite"_s << u"A conexao abriu, mas o envio dos bytes ESC/POS falhou."_s
                                       << QStringList{u"isEnabled"_s,     u"disconnect"_s,
                                                      u"pairedDevices"_s, u"connect AA:BB:CC:DD:EE:FF"_s,
                                                      u"isConnected"_s,   u"write"_s,
                                                      u"disconnect"_s};
        // Here the component is registered but reports itself missing, so two calls are recorded.
        // In the next row nothing is registered and no call can be made. The user reads the same
        // text for both.
        QTest::newRow("component missing") << u"missing"_s << plugin << QStringList{u"isEnabled"_s, u"disconnect"_s};
        QTest::newRow("nothing registered") << u"unregistered"_s << plugin << QStringList{};
    }

    void bluetoothFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QStringList, calls);
        // Has to come first, since it fills the device list that the "noDevices" fault empties
        // again below.
        configureBluetooth(fault == u"otherMac"_s ? u"00:00:00:00:00:01"_s : u"aa-bb-cc-dd-ee-ff"_s);
        FakeBluetoothPrinterLink *link = _fakes.bluetoothPrinter;
        link->enabled = fault != u"off"_s;
        link->unavailable = fault == u"unavailable"_s;
        link->missing = fault == u"missing"_s;
        link->failList = fault == u"failList"_s;
        link->failConnect = fault == u"failConnect"_s;
        link->failWrite = fault == u"failWrite"_s;
        if (fault == u"noDevices"_s)
            link->devices.clear();
        // Puts null in the registry in place of the fake link. The test does not touch the link
        // again after this and ends once the message is compared.
        if (fault == u"unregistered"_s)
            PlatformRegistry::instance().set(QLatin1String(PlatformComponent::BluetoothPrinter), nullptr);
        // A refused write releases the printer without the wait after writing: that wait is
        // longer here than the run may take, so a failure that waited would not end in time.
        VlTimings::current().bluetoothAfterPrint = std::chrono::minutes(10);
        QCOMPARE(messageOf([] { vlRun(ThermalPrinterService().printTextLines({u"x"_s})); }), message);
        if (fault == u"unregistered"_s)
            return;
        QCOMPARE(link->calls, calls);
        // Holds for the refused write as well: the attempt is in the list of calls, but no bytes
        // were taken.
        QVERIFY(link->writes.isEmpty());
    }
};

// The service and its fakes need an event loop but no windows, so the tests run without a GUI
// application.
QTEST_GUILESS_MAIN(TestThermalPrinting)
#include "tst_thermal_printing.moc"
