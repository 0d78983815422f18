// The invoice preview page offscreen, with the recording PDF share and a receipt printer on
// loopback: layout from the settings, print, PDF share, language, and late results.
#include "../receipt_case.h"
#include "fake_components.h"
#include "fake_platform.h"
#include "fake_receipt_printer.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/settings/config_service.h"
#include "pictures_argument.h"
#include "platform/platform_registry.h"
#include "pos/output/thermal_invoice_ticket.h"
#include "pos/output/ui/pos_document_paper.h"
#include "pos/output/ui/pos_invoice_preview_screen.h"
#include "shell/ui/velmora_application_view.h"
#include "test_helpers.h"
#include "thread_work.h"
#include "workspace/screen_factories.h"

#include <poppler-qt6.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTcpServer>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(PrinterPaperSize)

namespace {

using Screen = PosInvoicePreviewScreen;

constexpr auto picturesVariable = "VELMORA_PREVIEW_PICTURES";

PosInvoice invoiceCase(const QString &name = u"simplified_invoice"_s)
{
    return ReceiptCase::load(name).invoice;
}

GlobalData sessionData()
{
    return GlobalData(u"DEMO1"_s, u"11111111-2222-3333-4444-555555555555"_s, u"PT"_s, u"PT"_s, u"demo"_s, u"1"_s,
                      u"Café Central"_s, QString(), QString(), u"1"_s, QString(), u"https://127.0.0.1"_s);
}

PosInvoice withItems(PosInvoice invoice, int count)
{
    const PosInvoiceItem item = invoice.items.value(0);
    invoice.items = QList<PosInvoiceItem>(count, item);
    return invoice;
}

} // namespace

class TestInvoicePreviewScreen : public QObject
{
    Q_OBJECT
    FakePlatform _platform{};
    FakeComponents _fakes{};
    FakeReceiptPrinter *_printer = nullptr;

    void configure(PrinterPaperSize paper, const QString &address)
    {
        AppConfig config;
        config.printerType = PrinterType::ip;
        config.printerPaperSize = paper;
        config.printerIp = address;
        vlRun(ConfigService(_platform.preferences).save(config));
    }

    // A screen that has read the settings.
    std::unique_ptr<Screen> open(const PosInvoice &invoice = invoiceCase())
    {
        auto screen = std::make_unique<Screen>(invoice, sessionData());
        screen->resize(1024, 700);
        screen->show();
        QTest::qWait(20);
        return screen;
    }

    static QPushButton *pill(Screen *screen, const QString &name) { return screen->findChild<QPushButton *>(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        PosLocaleController::useConfiguredCode(u"en-GB"_s);
        vlRun(VlTranslations::load());
    }

    void init()
    {
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        _fakes = installFakeComponents();
        VlTimings::reset();
        VlTimings::current().networkPrint = 2000ms;
        _printer = new FakeReceiptPrinter(this);
        QVERIFY(_printer->start());
    }

    void cleanup()
    {
        delete _printer;
        _printer = nullptr;
        PlatformRegistry::instance().clear();
        VlTimings::reset();
    }

    void layoutFromSettings_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<PrinterPaperSize>("paper");
        QTest::addColumn<bool>("wide");
        QTest::newRow("80 mm settings") << true << PrinterPaperSize::mm80 << true;
        QTest::newRow("58 mm settings") << true << PrinterPaperSize::mm58 << false;
        QTest::newRow("no settings") << false << PrinterPaperSize::mm80 << false;
    }

    void layoutFromSettings()
    {
        QFETCH(bool, stored);
        QFETCH(PrinterPaperSize, paper);
        QFETCH(bool, wide);
        if (stored)
            configure(paper, _printer->address());
        const auto screen = open();
        QCOMPARE(screen->layout() == Screen::_PreviewLayout::mm80, wide);
        QCOMPARE(pill(screen.get(), u"pill-80mm"_s)->property("selected").toBool(), wide);
        QCOMPARE(pill(screen.get(), u"pill-58mm"_s)->property("selected").toBool(), !wide);
        QCOMPARE(screen->paper()->narrow(), !wide);
        QCOMPARE(screen->paper()->width(), 338);
    }

    // The printer prints on its own paper; the screen closes with true. The PDF shared
    // afterwards follows the width chosen on screen.
    void printUsesThePrintersPaper()
    {
        configure(PrinterPaperSize::mm58, _printer->address());
        const auto screen = open();
        QSignalSpy finished(screen.get(), &Screen::finished);
        pill(screen.get(), u"pill-80mm"_s)->click();
        QCOMPARE(screen->layout(), Screen::_PreviewLayout::mm80);
        screen->findChild<QToolButton *>(u"print"_s)->click();
        QVERIFY(screen->printing());
        QVERIFY(!screen->findChild<QToolButton *>(u"print"_s)->isEnabled());
        QVERIFY(_printer->waitForJobs(1));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<std::optional<bool>>(), std::optional<bool>(true));
        QCOMPARE(_printer->jobs().at(0), ThermalInvoiceTicket::buildInvoice(screen->invoice(), PrinterPaperSize::mm58,
                                                                            PosDocumentLanguage::none));
    }

    void printWithoutPrinter()
    {
        const auto screen = open();
        QSignalSpy finished(screen.get(), &Screen::finished);
        screen->findChild<QToolButton *>(u"print"_s)->click();
        QTRY_VERIFY(!screen->printing());
        // The printer's Portuguese message is shown in the interface language.
        QCOMPARE(screen->lastSnackBar(), u"Printing failed: Set up the printer before printing."_s);
        QCOMPARE(finished.size(), 0);
        QVERIFY(screen->findChild<QToolButton *>(u"print"_s)->isEnabled());
        QCOMPARE(_printer->connections(), 0);
    }

    // A PDF of a long document is made while the window goes on answering: of the work it takes,
    // the interface thread does a small part (it did all of it). Measured in the processor time of
    // the interface thread and of the whole program, whatever else the machine is doing.
    void pdfIsMadeAwayFromTheWindow()
    {
        const auto screen = open(withItems(invoiceCase(), 1500));
        const qint64 interfaceBefore = VlThreadWork::nowMs();
        const qint64 programBefore = VlThreadWork::programNowMs();
        pill(screen.get(), u"pill-pdf"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(_fakes.pdfPrinting->calls.size(), 1, 120000);
        const qint64 interfaceMs = VlThreadWork::nowMs() - interfaceBefore;
        const qint64 programMs = VlThreadWork::programNowMs() - programBefore;
        const auto document = Poppler::Document::loadFromData(_fakes.pdfPrinting->calls.at(0).pdf);
        QVERIFY(document && document->numPages() >= 2);
        QVERIFY2(programMs > 0 && interfaceMs * 5 < programMs,
                 qPrintable(u"the window worked %1 ms of the %2 ms the PDF took"_s.arg(interfaceMs).arg(programMs)));
    }

    // The printer not reached: what happened and what to do, in the cashier's language, never
    // the system's own words for a refused connection.
    void printerNotReachedSaysWhatToDo()
    {
        quint16 port = 0;
        {
            QTcpServer gone; // a port that was free a moment ago: nothing listens there now
            QVERIFY(gone.listen(QHostAddress::LocalHost));
            port = gone.serverPort();
        }
        const QString address = u"127.0.0.1:%1"_s.arg(port);
        configure(PrinterPaperSize::mm80, address);
        PosLocaleController::useConfiguredCode(u"es-ES"_s);
        const auto english = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"en-GB"_s); });
        const auto screen = open();
        screen->findChild<QToolButton *>(u"print"_s)->click();
        QTRY_VERIFY(!screen->printing());
        const QString reason = vlTr(u"Não foi possível chegar à impressora {impressora}. Verifique se está ligada e na "
                                    u"mesma rede que este posto e imprima de novo."_s,
                                    {.languageCode = std::nullopt, .values = {{u"impressora"_s, address}}});
        QVERIFY(reason.startsWith(u"No se pudo llegar a la impresora 127.0.0.1:"_s));
        QCOMPARE(screen->lastSnackBar(), PosText::of().ui(u"printFailed"_s, {{u"error"_s, reason}}));
        QVERIFY(!screen->lastSnackBar().contains(u"rechazada"_s, Qt::CaseInsensitive));
        if (const QString folder = qEnvironmentVariable(picturesVariable); !folder.isEmpty())
            QVERIFY(screen->grab().save(QDir(folder).filePath(u"pos-printer-not-reached-es.png"_s)));
    }

    // A document with an amount that does not read as one: the paper says why, in the cashier's
    // language, and printing and the PDF say it again; nothing reaches the printer.
    void unreadableAmountIsRefusedEverywhere()
    {
        configure(PrinterPaperSize::mm58, _printer->address());
        PosLocaleController::useConfiguredCode(u"es-ES"_s);
        const auto english = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"en-GB"_s); });
        PosInvoice invoice = invoiceCase();
        invoice.total = u"8\u200F,30"_s;
        const auto screen = open(invoice);
        const QString reason = screen->paper()->refusal();
        // What the server wrote, its mark shown as a sign: the digits are not turned around it.
        QVERIFY2(reason.startsWith(u"El documento trae «8\uFFFD,30» donde debería haber un importe"_s),
                 qPrintable(reason));
        screen->findChild<QToolButton *>(u"print"_s)->click();
        QTRY_VERIFY(!screen->printing());
        QCOMPARE(screen->lastSnackBar(), PosText::of().ui(u"printFailed"_s, {{u"error"_s, reason}}));
        pill(screen.get(), u"pill-pdf"_s)->click();
        QTRY_COMPARE(screen->lastSnackBar(), PosText::of().ui(u"generatePdfFailed"_s, {{u"error"_s, reason}}));
        QCOMPARE(_printer->connections(), 0);
        QVERIFY(_fakes.pdfPrinting->calls.isEmpty());
        if (const QString folder = qEnvironmentVariable(picturesVariable); !folder.isEmpty())
            QVERIFY(screen->grab().save(QDir(folder).filePath(u"pos-invoice-refused-es.png"_s)));
    }

    void pdfShared()
    {
        configure(PrinterPaperSize::mm80, _printer->address());
        PosInvoice invoice = invoiceCase();
        invoice.uniqueId = u"FS A/123"_s;
        const auto screen = open(invoice);
        pill(screen.get(), u"pill-pdf"_s)->click();
        QTRY_COMPARE(_fakes.pdfPrinting->calls.size(), 1);
        const FakePdfPrinting::Call call = _fakes.pdfPrinting->calls.at(0);
        QCOMPARE(call.kind, u"share"_s);
        QCOMPARE(call.name, u"pos_FS_A_123.pdf"_s);
        const auto document = Poppler::Document::loadFromData(call.pdf);
        QVERIFY(document && document->numPages() == 1);
        QVERIFY(qAbs(document->page(0)->pageSizeF().width() - 226.771) < 0.01);
        QVERIFY(screen->lastSnackBar().isEmpty());
    }

    // The PDF was made; saving it is what failed, and that is what the page says.
    void pdfShareFails()
    {
        _fakes.pdfPrinting->fail = true;
        const auto screen = open();
        pill(screen.get(), u"pill-pdf"_s)->click();
        QTRY_VERIFY(screen->lastSnackBar().startsWith(u"The PDF was not saved: "_s));
    }

    // Portuguese as second language changes no label; English adds its own.
    void secondLanguage()
    {
        const auto screen = open();
        auto *languages = screen->findChild<QComboBox *>(u"second-language"_s);
        QCOMPARE(languages->count(), 20);
        QCOMPARE(languages->itemText(0), u"None"_s);
        // Each choice shows whole in the box once chosen (Qt cuts it there without an ellipsis).
        for (int i = 0; i < languages->count(); ++i) {
            QStyleOptionComboBox option;
            option.initFrom(languages);
            option.currentText = languages->itemText(i);
            const QRect field = languages->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                   QStyle::SC_ComboBoxEditField, languages);
            QVERIFY2(languages->fontMetrics().horizontalAdvance(languages->itemText(i)) <= field.width() - 2,
                     qPrintable(languages->itemText(i)));
        }
        const auto before = screen->paper()->blocks();
        languages->setCurrentIndex(1);
        Q_EMIT languages->activated(1);
        QCOMPARE(screen->secondLanguage(), PosDocumentLanguage::ptPt);
        QCOMPARE(screen->paper()->blocks(), before);
        const int english = int(PosDocumentLanguages::values().indexOf(PosDocumentLanguage::enGb));
        Q_EMIT languages->activated(english);
        QCOMPARE(screen->paper()->language(), PosDocumentLanguage::enGb);
        QVERIFY(screen->paper()->blocks() != before);
    }

    void escapeLeaves()
    {
        const auto screen = open();
        QSignalSpy finished(screen.get(), &Screen::finished);
        QTest::keyClick(screen.get(), Qt::Key_Escape);
        QTest::keyClick(screen.get(), Qt::Key_Escape);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<std::optional<bool>>(), std::optional<bool>());
    }

    // The e-mail pill runs the mail flow: a document without an internal id only says so.
    void emailPillRunsTheMailFlow()
    {
        PosInvoice invoice = invoiceCase();
        invoice.internalId.reset();
        const auto screen = open(invoice);
        QCOMPARE(pill(screen.get(), u"pill-email"_s)->text(), u"Send by email"_s);
        pill(screen.get(), u"pill-email"_s)->click();
        QCOMPARE(screen->lastSnackBar(), vlTr(u"Não foi possível enviar: falta o ID interno do talão."_s));
        QVERIFY(pill(screen.get(), u"pill-email"_s)->isEnabled());
        screen->_setSending(true);
        QCOMPARE(pill(screen.get(), u"pill-email"_s)->text(), u"Sending…"_s);
        QVERIFY(!pill(screen.get(), u"pill-email"_s)->isEnabled());
        QVERIFY(pill(screen.get(), u"pill-pdf"_s)->isEnabled());
    }

    // The workspace's prints open a ticket's document through the program's own routes: this
    // page, closed with what it answers.
    void workspaceRouteOpensThePage()
    {
        WorkspaceScreenFactories::clear();
        VelmoraApplicationView view;
        view.start();
        WorkspaceScreenArgs args;
        args.invoice = invoiceCase();
        args.posData = sessionData();
        const auto factory = WorkspaceScreenFactories::screen(WorkspaceScreenKind::InvoicePreview);
        QVERIFY(factory);
        std::unique_ptr<WorkspaceRoute> route(factory(args));
        std::unique_ptr<QObject> page(route->view());
        auto *screen = qobject_cast<Screen *>(page.get());
        QVERIFY(screen);
        QCOMPARE(screen->sessionData().company(), u"DEMO1"_s);
        QSignalSpy finished(route.get(), &WorkspaceRoute::finished);
        QTest::keyClick(screen, Qt::Key_Escape);
        QCOMPARE(finished.size(), 1);
        QVERIFY(route->isFinished());
        WorkspaceScreenFactories::clear();
    }

    // A print that ends after the page was left shows nothing and touches nothing; a page
    // destroyed meanwhile is not reached at all.
    void resultAfterClose()
    {
        configure(PrinterPaperSize::mm58, _printer->address());
        _printer->setMode(FakeReceiptPrinter::Mode::refuse);
        {
            const auto screen = open();
            QSignalSpy finished(screen.get(), &Screen::finished);
            screen->findChild<QToolButton *>(u"print"_s)->click();
            screen->findChild<QToolButton *>(u"back"_s)->click();
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.at(0).at(0).value<std::optional<bool>>(), std::optional<bool>());
            QTest::qWait(300);
            QCOMPARE(finished.size(), 1);
            QVERIFY(screen->lastSnackBar().isEmpty());
        }
        auto screen = open();
        screen->findChild<QToolButton *>(u"print"_s)->click();
        pill(screen.get(), u"pill-pdf"_s)->click();
        screen.reset();
        QTest::qWait(300);
    }
};

int main(int argc, char **argv)
{
    QList<char *> arguments = vlTakePicturesArgument(argc, argv, picturesVariable);
    QApplication app(argc, argv);
    TestInvoicePreviewScreen test;
    return QTest::qExec(&test, int(arguments.size()), arguments.data());
}
#include "tst_invoice_preview_screen.moc"
