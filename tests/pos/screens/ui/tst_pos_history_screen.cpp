/*
 * Opens the sales history and report pages in a plain window and checks them against a fake
 * back-office reached over TLS. The server starts once; init gives each test new handlers, an
 * empty request log, a new window, two closed tickets and an open one. opened shows a page and
 * waits until its model has loaded; the tests then click cards or chips and compare the widgets,
 * the messages and the requests the server recorded. Two tests reach the pages through a
 * ClassicWorkspace instead, and one sends a report to a fake receipt printer.
 */
#include "fake_backoffice.h"
#include "fake_backoffice_hostile.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "fake_receipt_printer.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/settings/config_service.h"
#include "foundation/ui/vl_outside_label.h"
#include "hang_guard.h"
#include "outside_shown.h"
#include "platform/platform_registry.h"
#include "pos/output/ui/pos_invoice_preview_screen.h"
#include "pos/screens/classic_keypad.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/pos_history_model.h"
#include "pos/screens/pos_report_model.h"
#include "pos/screens/ui/classic_workspace.h"
#include "pos/screens/ui/pos_history_screen.h"
#include "pos/screens/ui/pos_report_screen.h"
#include "shipped_assets.h"
#include "test_helpers.h"
#include "thread_work.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = FakeSoapReply;

// The sales history and the reports over the fake back-office on TLS, offscreen.
class TestPosHistoryScreen : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};
    // Made anew by init, so ticket numbers begin again at 1 in each test; install puts its
    // handlers on _server.
    std::unique_ptr<FakePosBackoffice> _pos;
    // Parent of the pages under test, which die with it. As the last member it is destroyed first,
    // while the server still exists.
    std::unique_ptr<QWidget> _window;

    // Reads the server's address, so it may be called only after initTestCase has started the
    // server. The seventh value is the company name that heads the reports.
    GlobalData session() const
    {
        return GlobalData(u"PT501234567"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, u"PT"_s, u"ana"_s,
                          u"1"_s, u"Café Central"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

    // Serves both pages, as each has a model with loading(). The page must have begun to load by
    // the time show() returns, or the wait would end at once. A failed load ends the wait too, so
    // tests of failures can use it. After 10 seconds it only warns and leaves the verdict to the
    // test's own checks.
    template <typename Page> Page *opened(Page *page)
    {
        page->setGeometry(_window->rect());
        page->show();
        if (!QTest::qWaitFor([page] { return !page->model()->loading(); }, 10000))
            qWarning("the page did not load in time");
        return page;
    }

    // Stores a network printer in this test's fake preferences. Call it after init, which replaces
    // them, and before printing.
    void configurePrinter(PrinterPaperSize paper, const QString &address)
    {
        AppConfig config;
        config.printerType = PrinterType::ip;
        config.printerPaperSize = paper;
        config.printerIp = address;
        vlRun(ConfigService(_platform.preferences).save(config));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // QVERIFY2 leaves the function at once, so a server that did not start is reported with
        // its own error text.
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        // The server's certificate comes from an authority the system does not know; without this
        // the TLS connections would be refused.
        _server.trustCaForThisProcess();
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        vlRun(VlTranslations::load());
    }

    void init()
    {
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        VlTimings::reset();
        // Cuts the wait for an answer to 3 seconds, so a lost reply ends well within the 10
        // seconds that the tests allow. The reset comes first, since it would undo this.
        VlTimings::current().posRequest = 3000ms;
        // Removes replies that an earlier test put in place; install below adds the normal ones
        // again.
        _server.clearHandlers();
        _server.clearRequests();
        _pos = std::make_unique<FakePosBackoffice>();
        _pos->addProduct({u"CAFE"_s, u"Café"_s, 80, 13, {}, u"CAF"_s, u"Cafetaria"_s});
        _pos->addProduct({u"NATA"_s, u"Pastel de nata"_s, 130, 13, {}, u"PAS"_s, u"Pastelaria"_s});
        // Prices are in cents: one Café and one Pastel de nata make 80 + 130, shown as 2,10, and
        // the next ticket's two Cafés make 160, shown as 1,60. The order of closing gives the
        // numbers, 1 for this FS and 2 for the FT.
        _pos->closeTicket(_pos->openTicket(u"1"_s, {u"CAFE"_s, u"NATA"_s}), u"FS"_s, u"NU"_s);
        _pos->closeTicket(_pos->openTicket(u"3"_s, {u"CAFE"_s, u"CAFE"_s}), u"FT"_s, u"MB"_s);
        _pos->openTicket(u"5"_s, {u"NATA"_s}); // open: not in the history
        _pos->install(_server);
        _window = std::make_unique<QWidget>();
        _window->resize(970, 600);
        _window->show();
    }

    void cleanup()
    {
        // The pages go first, so that none of them has to follow the language change below.
        _window.reset();
        // init does not set the language, so a test that changed it would pass it on to the next.
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    }

    // The closed documents, newest first; the search filters them and a reload empties it.
    void listsTheClosedDocuments()
    {
        auto *page = opened(new PosHistoryScreen(session(), _window.get()));
        // init emptied the log, so the first entry is the request the page made on opening.
        QCOMPARE(_server.requests().constFirst().job.value(u"Version"_s), u"0.2"_s);
        QCOMPARE(_server.requests().constFirst().job.value(u"Query"_s), u"%"_s);
        QList<_HistoryCard *> cards = page->cards();
        QCOMPARE(cards.size(), 2);
        // The blank after the number shuts out a longer one such as 2026A/20; the date behind it
        // is left open.
        QVERIFY2(cards.at(0)->titleText().startsWith(u"FT 2026A/2 "_s), qPrintable(cards.at(0)->titleText()));
        QCOMPARE(cards.at(0)->totalText(), u"1,60"_s);
        QVERIFY(cards.at(1)->titleText().startsWith(u"FS 2026A/1 "_s));

        // Blanks around the text and its case do not matter: " 2026a/1 " finds FS 2026A/1 and not
        // FT 2026A/2. The cards are filtered as soon as the text is set.
        page->searchField()->setText(u" 2026a/1 "_s);
        QCOMPARE(page->cards().size(), 1);
        page->searchField()->setText(u"nada disto"_s);
        QCOMPARE(page->cards().size(), 0);
        // An empty result has a text of its own, apart from the error view.
        QVERIFY(page->findChild<QLabel *>(u"history-no-match"_s)->isVisible());
        page->findChild<QToolButton *>(u"history-refresh"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->loading(), 5000);
        QCOMPARE(page->searchField()->text(), QString());
        QCOMPARE(page->cards().size(), 2);
    }

    // Builds cards straight from documents to check what stands in for missing values: no date
    // leaves "FS A/3" with no trailing blank, no total shows "-", and an unnamed customer becomes
    // "Consumidor final". A date and a total that are present appear just as given.
    void cardTexts()
    {
        PosHistoryDocument document;
        document.documentId = u"9"_s;
        document.documentType = u"FS"_s;
        document.series = u"A"_s;
        document.documentNumber = u"3"_s;
        _HistoryCard plain(document, {});
        QCOMPARE(plain.titleText(), u"FS A/3"_s);
        QCOMPARE(plain.totalText(), u"-"_s);
        plain.resize(400, 80);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QCOMPARE(plain.findChild<QLabel *>(u"history-card-customer"_s)->text(), u"Consumidor final"_s);
        document.documentDate = u"2026-12-14 10:00:00"_s;
        document.total = u"4,50"_s;
        _HistoryCard dated(document, {});
        QCOMPARE(dated.titleText(), u"FS A/3 2026-12-14 10:00:00"_s);
        QCOMPARE(dated.totalText(), u"4,50"_s);
    }

    // The server's customer name and number, however long, show as a line of the card's width
    // with "…", drawn at once: the card never grows past the page or holds the till.
    void longServerTextsFitTheCard()
    {
        PosHistoryDocument document;
        document.documentId = u"9"_s;
        document.documentType = u"FS"_s;
        document.series = u"A"_s;
        document.documentNumber = QString(20000, u'7');
        // Nine characters 40000 times, so 360000 in all, next to a document number of 20000
        // digits.
        document.customerName = u"Ferreira "_s.repeated(40000);
        // Starts before the card is built, so that construction, layout and the first showing all
        // count towards the limit.
        const VlThreadWork work;
        _HistoryCard card(document, {});
        card.resize(400, 80);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY2(work.ms() < 1000, qPrintable(QString::number(work.ms())));
        // The labels must not force their parent wider than the size it was given.
        QCOMPARE(card.width(), 400);
        for (const auto *name : {u"history-card-title", u"history-card-customer"}) {
            const auto *label = card.findChild<QLabel *>(QString::fromUtf16(name));
            QVERIFY(label->text().endsWith(u'…'));
            // Measured with the label's own font against the room inside it, so an "…" added to a
            // text that is still too long would fail.
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                     qPrintable(label->text()));
        }
    }

    void secondCopy_data()
    {
        QTest::addColumn<bool>("withoutVat");
        QTest::newRow("with its VAT summary") << false;
        QTest::newRow("without a VAT summary reply") << true;
    }

    // A tap opens the second copy in the invoice preview, with its total and ATCUD.
    void secondCopy()
    {
        // Only the VAT action is made to fail, with status 500 and a blank body. The second copy
        // has to open all the same, with the same total and ATCUD.
        QFETCH(bool, withoutVat);
        if (withoutVat)
            _server.setHandler(u"Pos.IVA"_s, [](const FakeSoapRequest &) { return Reply::raw(500, "text/xml", " "); });
        auto *page = opened(new PosHistoryScreen(session(), _window.get()));
        // The second card is the older document, FS 2026A/1: its total is 2,10 and its ATCUD ends
        // in its number, 1.
        QTest::mouseClick(page->cards().at(1), Qt::LeftButton);
        PosInvoicePreviewScreen *preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = _window->findChild<PosInvoicePreviewScreen *>()) != nullptr, 10000);
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->invoice().total, u"2,10"_s);
        QCOMPARE(preview->invoice().atcud.value_or(QString()), u"JFX7K2P4-1"_s);
        // The loading dialog may already be deleted or merely hidden; both will do.
        QVERIFY(!_window->findChild<QDialog *>(u"history-loading"_s) ||
                !_window->findChild<QDialog *>(u"history-loading"_s)->isVisible());
        preview->findChild<QToolButton *>(u"back"_s)->click();
        // The preview may be deleted a little after the click, so its end is waited for; the
        // history page under it must remain.
        QTRY_VERIFY_WITH_TIMEOUT(!_window->findChild<PosInvoicePreviewScreen *>(), 5000);
        QVERIFY(page->isVisible());
    }

    void failures()
    {
        auto *page = opened(new PosHistoryScreen(session(), _window.get()));
        const QString ticket = page->model()->documents().constFirst().documentId;
        // Spoils a single reply. It is set after the page has loaded, so it strikes the request
        // for the second copy and not the list.
        _server.failNext(Reply::withMode(Reply::Mode::CutMidReply));
        QTest::mouseClick(page->cards().constFirst(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page->lastMessage(),
                                  u"Falha ao abrir segunda via: Sem resposta ao buscar o talao "_s + ticket, 10000);
        QVERIFY(!_window->findChild<PosInvoicePreviewScreen *>());
        // A failed second copy leaves the list as it was.
        QCOMPARE(page->cards().size(), 2);

        // An entry without ticket number sends nothing.
        _server.clearRequests();
        PosHistoryDocument blank = page->model()->documents().constFirst();
        // Two blanks, not an empty text: an id made only of white space has to count as missing.
        blank.documentId = u"  "_s;
        // No card in the list has such an id, so the page's method is called directly. vlRun
        // returns when it has finished, and the message can then be read without waiting.
        vlRun(page->_openDocument(blank));
        QCOMPARE(page->lastMessage(), u"O historico nao retornou o numero do talao."_s);
        QCOMPARE(_server.requests().size(), 0);

        // No reply to the list: the error view, and retry loads again.
        _server.setHandler(u"POS.Get"_s, [](const FakeSoapRequest &) { return Reply::raw(500, "text/xml", " "); });
        page->findChild<QToolButton *>(u"history-refresh"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->loading(), 5000);
        QCOMPARE(page->findChild<QLabel *>(u"page-error"_s)->text(), u"Sem resposta em VavAZE 0.2"_s);
        QVERIFY(page->findChild<QLabel *>(u"page-error"_s)->isVisible());
        // Puts the normal POS.Get handler back before the retry, which must bring the list again
        // without a new page.
        _pos->install(_server);
        page->findChild<QPushButton *>(u"page-retry"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(page->cards().size(), 2, 5000);
    }

    // "Histórico" and "Relatórios" on the sales screen push the two pages.
    void reachableFromTheSalesScreen()
    {
        // Not shown: the sales screen's own start-up is not what this test is about.
        ClassicWorkspace workspace(session(), PosTerminal::restaurante);
        workspace.resize(970, 600);
        // The task is kept and not awaited, because the test has to find the page and press its
        // back button while the action is under way.
        auto opening = workspace.controller()->_action(u"Histórico"_s, QPointer<ClassicKeypad>(), u"01"_s);
        PosHistoryScreen *history = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((history = workspace.findChild<PosHistoryScreen *>()) != nullptr, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(history->cards().size(), 2, 5000);
        history->findChild<QToolButton *>(u"back"_s)->click();
        // The first action is finished here, before the second one starts on the same workspace.
        vlRun(std::move(opening));
        auto reporting = workspace.controller()->_action(u"Relatórios"_s, QPointer<ClassicKeypad>(), u"01"_s);
        PosReportScreen *reports = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((reports = workspace.findChild<PosReportScreen *>()) != nullptr, 5000);
        reports->findChild<QToolButton *>(u"back"_s)->click();
        vlRun(std::move(reporting));
        // An empty snack bar shows that neither action reported an error.
        QVERIFY(workspace.lastSnackBar().isEmpty());
    }

    // A close whose answer was lost twice offers the history, where the cashier sees whether it closed.
    void pendingCloseOpensTheHistory()
    {
        _pos->openTicket(u"5"_s, {u"CAFE"_s});
        // Shared and held by the lambda, because the connection hangs on the test object and
        // outlives this method. Once the count is at 0 the lambda does nothing more.
        auto left = std::make_shared<int>(2);
        connect(&_server, &FakeBackoffice::requestReceived, this, [this, left](const FakeSoapRequest &r) {
            // The reply is spoiled only when a close arrives, so other requests made in between
            // still get their normal answers.
            if (r.action() == u"POS.Close"_s && *left > 0) {
                --*left;
                _server.failNext(Reply::withMode(Reply::Mode::NotXml200));
            }
        });
        ClassicWorkspace workspace(session(), PosTerminal::restaurante);
        workspace.resize(970, 600);
        vlRun(workspace.controller()->_changePosition(u"5"_s));
        QCOMPARE(workspace.controller()->lines().size(), 1);
        // Not awaited: the action stops to offer the choices, one of which the test clicks below.
        auto closing = workspace.controller()->_action(u"Quick"_s, QPointer<ClassicKeypad>(), u"05"_s);
        QPushButton *history = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((history = workspace.findChild<QPushButton *>(u"option_history"_s)) != nullptr, 10000);
        history->click();
        PosHistoryScreen *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = workspace.findChild<PosHistoryScreen *>()) != nullptr, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(page->cards().size(), 2, 5000); // the two closed before, not this one
        page->findChild<QToolButton *>(u"back"_s)->click();
        vlRun(std::move(closing));
        QTRY_VERIFY_WITH_TIMEOUT(!workspace.findChild<PosHistoryScreen *>(), 2000);
    }

    // A second copy the server did not answer names its ticket, in every language the point of
    // sale speaks.
    void secondCopyWithoutReplyNamesItsTicket_data()
    {
        QTest::addColumn<QString>("language");
        // The rows come from the program's own list of languages, so one added there is tested
        // here too.
        for (const QString &language : vlPosLanguages())
            QTest::newRow(qPrintable(language)) << language;
    }
    void secondCopyWithoutReplyNamesItsTicket()
    {
        QFETCH(QString, language);
        vlLoadShippedTranslations();
        PosLocaleController::useConfiguredCode(language);
        auto *page = opened(new PosHistoryScreen(session(), _window.get()));
        // Read from the list beforehand, since the failure message has to name this very ticket.
        const QString ticket = page->model()->documents().constFirst().documentId;
        _server.failNext(Reply::withMode(Reply::Mode::CutMidReply));
        QTest::mouseClick(page->cards().constFirst(), Qt::LeftButton);
        // Put together in the language in force from the two texts that make up the message, so no
        // wording has to be written here for each language.
        const QString shown = vlTr(u"Falha ao abrir segunda via: "_s) +
                              vlTr(u"Sem resposta ao buscar o talao {p0}"_s,
                                   {.languageCode = std::nullopt, .values = {{u"p0"_s, ticket}}});
        QTRY_COMPARE_WITH_TIMEOUT(page->lastMessage(), shown, 10000);
        // Makes sure that the placeholder was filled: the number stands at the end or is followed
        // by a blank, as some languages may place it inside the sentence.
        QVERIFY2(shown.endsWith(ticket) || shown.contains(ticket + u' '), qPrintable(shown));
    }

    // Report 1 on opening; a chip loads its report, chips do nothing while one loads.
    void reports()
    {
        auto *page = opened(new PosReportScreen(session(), _window.get()));
        QCOMPARE(page->model()->reportId(), u"1"_s);
        QCOMPARE(page->sheet()->width(), 360);
        const PosText texts = PosText::of();
        // One row for each document type under the heading: the FS with 2,10 and the FT with 1,60.
        // The ticket still open at 5 is not counted.
        QCOMPARE(page->sheet()->tableTexts(), (QList<QStringList>{{texts.ui(u"documentType"_s), texts.ui(u"total"_s)},
                                                                  {texts.ui(u"simplifiedInvoiceShort"_s), u"2,10"_s},
                                                                  {texts.ui(u"invoice"_s), u"1,60"_s}}));
        // The session's PT501234567 is shown without its country prefix.
        QCOMPARE(page->findChild<QLabel *>(u"report-tax"_s)->text(), texts.ui(u"taxId"_s) + u" : 501234567"_s);

        _server.clearRequests();
        QPushButton *product = page->findChild<QPushButton *>(u"report-chip-4"_s);
        product->click();
        QVERIFY(page->model()->loading());
        // Clicked while report 4 is still loading, so it must be ignored: one request is recorded,
        // and its Query is 4.
        page->findChild<QPushButton *>(u"report-chip-2"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->loading(), 5000);
        QCOMPARE(_server.requests().size(), 1);
        QCOMPARE(_server.requests().constFirst().job.value(u"Query"_s), u"4"_s);
        QCOMPARE(page->sheet()->width(), 560);
        // Three Cafés, one from the first ticket and two from the second, at 0,80 each give 2,40.
        // Row 0 is the heading.
        QCOMPARE(page->sheet()->tableTexts().at(1), (QStringList{u"3"_s, u"Café"_s, u"CAFE"_s, u"2,40"_s}));
    }

    // Every report shows the server's words in their places: the company's name on a few lines
    // and each cell wrapped in its share of the sheet, "…" where cut; no tab holds the window.
    void reportsHoldTheServersWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a long ordinary name")
            << u"Restaurante Velmora — Sociedade de Restauração e Bebidas do Litoral e das Ilhas, Lda."_s;
        for (const FakeHostile::Kind &kind : FakeHostile::kinds())
            QTest::newRow(qPrintable(kind.slug)) << kind.text;
    }
    void reportsHoldTheServersWords()
    {
        QFETCH(QString, text);
        // Every text of the reply hostile, as the demo back-office's hostile mode gives them: the
        // first two whole, the rest shorter.
        _server.setHandler(u"Pos.Report"_s, [text](const FakeSoapRequest &) {
            QString rows;
            for (int i = 0; i < 2; ++i)
                rows += u"<Empresa><Descricao_Tipo_Documento>Fatura</Descricao_Tipo_Documento><Descricao_Pagamento>"
                        u"Numerario</Descricao_Pagamento><Categoria>Cafetaria</Categoria><Qtd>2</Qtd>"
                        u"<Descricao_Produto>Pastel de nata</Descricao_Produto><Referencia>Nata doce</Referencia>"
                        u"<Total>12,40</Total></Empresa>"_s;
            return Reply::xml(FakeHostile::rows(rows, text));
        });
        // The same values as session() gives, except for the company name, which is the text under
        // test.
        const GlobalData data(u"PT501234567"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, u"PT"_s, u"ana"_s,
                              u"1"_s, text, {}, {}, u"1"_s, {}, _server.baseUrl());
        // Started before the page is made, so that the time for report 1 includes opening it.
        VlThreadWork work;
        auto *page = opened(new PosReportScreen(data, _window.get()));
        for (const QString &chip : {u"1"_s, u"2"_s, u"3"_s, u"4"_s}) {
            // Report 1 is already loaded on opening; clicking applies only to the others, and
            // their clock starts again at the click.
            if (chip != u"1"_s) {
                work.restart();
                page->findChild<QPushButton *>(u"report-chip-"_s + chip)->click();
                QTRY_VERIFY_WITH_TIMEOUT(!page->model()->loading(), 5000);
            }
            (void)_window->grab();
            // grab() lays out and paints the window before it returns, so the drawing is part of
            // the time measured. The limit of one second is stretched by vlSanitizerSlowdown.
            QVERIFY2(work.ms() < 1000 * vlSanitizerSlowdown,
                     qPrintable(u"report %1: %2 ms"_s.arg(chip).arg(work.ms())));
            QVERIFY(page->sheet());
            // Keeps the sheet from growing without end when a text is very long.
            QVERIFY2(page->sheet()->height() < 4000, qPrintable(QString::number(page->sheet()->height())));
            QStringList faults;
            for (auto *label : page->sheet()->findChildren<VlOutsideLabel *>())
                faults << OutsideShown::fault(label, label->outsideText());
            // A label in order gives an empty text; what is left are the real complaints, listed
            // together in the failure message.
            faults.removeAll(QString());
            QVERIFY2(faults.isEmpty(), qPrintable(u"report "_s + chip + u": "_s + faults.join(u'\n')));
            // The company name has to be one of the labels checked by the loop above, or that loop
            // could pass without looking at it.
            QVERIFY(page->sheet()->findChild<VlOutsideLabel *>(u"report-company"_s));
        }
    }

    // A report the server did not answer says so, with its number, in the point of sale's own
    // words in every language it speaks.
    void reportWithoutReply_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &language : vlPosLanguages())
            QTest::newRow(qPrintable(language)) << language;
    }
    void reportWithoutReply()
    {
        QFETCH(QString, language);
        vlLoadShippedTranslations();
        PosLocaleController::useConfiguredCode(language);
        // Report 1 fails on opening as well, so the message read below must have been renewed to
        // name report 2.
        _server.setHandler(u"Pos.Report"_s, [](const FakeSoapRequest &) { return Reply::raw(500, "text/xml", " "); });
        auto *page = opened(new PosReportScreen(session(), _window.get()));
        page->findChild<QPushButton *>(u"report-chip-2"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->loading(), 5000);
        const QString shown = page->findChild<QLabel *>(u"page-error"_s)->text();
        QCOMPARE(shown, PosText::fromCode(language).ui(u"posReportNoResponse"_s, {{u"id"_s, u"2"_s}}));
        // The expected text comes from the same table as the one shown, so one wording is also
        // fixed here in full.
        if (language == u"en"_s)
            QCOMPARE(shown, u"No response from Pos.Report 2."_s);
        QVERIFY(page->model()->rows().isEmpty());
        // Printing stays available although the report has no rows.
        QVERIFY(page->printButton()->isEnabled());
    }

    void printing_data()
    {
        // The paper size travels as an int and is cast back in the test. width is the length of a
        // printed line, 42 on the narrow paper and 48 on the wide one.
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("width");
        QTest::newRow("58 mm") << int(PrinterPaperSize::mm58) << 42;
        QTest::newRow("80 mm") << int(PrinterPaperSize::mm80) << 48;
    }

    // The report shown goes to the receipt printer line by line; font B on 58 mm.
    void printing()
    {
        QFETCH(int, paper);
        QFETCH(int, width);
        FakeReceiptPrinter printer;
        // The printer has to be listening before its address is stored for the page to use.
        QVERIFY(printer.start());
        configurePrinter(PrinterPaperSize(paper), printer.address());
        auto *page = opened(new PosReportScreen(session(), _window.get()));
        // Built with the width expected for this paper, so a page that printed with another width
        // would not match.
        const QStringList lines = page->model()->_buildPrintLines(width);
        QCOMPARE(lines.at(2).trimmed(), u"Café Central"_s);
        page->printButton()->click();
        QVERIFY(printer.waitForJobs(1));
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->printing(), 5000);
        QCOMPARE(page->lastMessage(), PosText::of().ui(u"reportPrintSuccess"_s));
        const QByteArray job = printer.jobs().constFirst();
        // ESC M 1 selects font B in ESC/POS. Comparing the two conditions demands it on 58 mm
        // paper and forbids it on 80 mm.
        QCOMPARE(job.contains(QByteArray("\x1bM\x01", 3)), PrinterPaperSize(paper) == PrinterPaperSize::mm58);
        // Every line but the clock's, in order.
        qsizetype at = 0;
        for (int i = 0; i < lines.size(); ++i) {
            if (i == 6)
                continue;
            // The search starts after the previous match, so the order is checked too and a
            // repeated line must be found again further on. A line that is missing gives -1, which
            // is below at and fails.
            const qsizetype found = job.indexOf(QByteArray(lines.at(i).toLatin1() + '\n'), at);
            QVERIFY2(found >= at, qPrintable(lines.at(i)));
            at = found + 1;
        }
    }

    // init's new platform has no printer stored, so the print must end with a message, and
    // printing() must go back to false.
    void printingWithoutPrinter()
    {
        auto *page = opened(new PosReportScreen(session(), _window.get()));
        page->printButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->printing(), 5000);
        QCOMPARE(page->lastMessage(), u"Configure a impressora antes de imprimir."_s);
    }
};

// The moc output is included below because the class and its Q_OBJECT are in this source file and
// not in a header.
QTEST_MAIN(TestPosHistoryScreen)
#include "tst_pos_history_screen.moc"
