/*
 * Runs a complete ClassicWorkspace against a fake SOAP server in the same process and compares
 * what the controller holds, what the widgets show and which requests arrived. Each test first
 * prepares the server side (open tickets, customers, replies to particular actions), then builds
 * the workspace, because the start-up reads that state straight away. From there it clicks widgets
 * found by object name and polls with a time limit, since replies come in through the event loop.
 * The server, the timings and the configured language outlive a single test, so init() and
 * cleanup() put them back between tests.
 */
#include "fake_backoffice.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/settings/config_service.h"
#include "platform/platform_registry.h"
#include "pos/output/pos_document_sections.h"
#include "pos/output/ui/pos_document_paper.h"
#include "pos/output/ui/pos_invoice_preview_screen.h"
#include "pos/screens/classic_keypad.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/classic_workspace_startup.h"
#include "pos/screens/ui/classic_buttons.h"
#include "pos/screens/ui/classic_pos_screen.h"
#include "pos/screens/ui/classic_terminal_selector_screen.h"
#include "pos/screens/ui/classic_ticket_panel.h"
#include "pos/screens/ui/classic_workspace.h"
#include "shipped_assets.h"
#include "test_helpers.h"

#include "pos/screens/ui/classic_article_search_dialog.h"
#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = FakeSoapReply;

namespace {

// A layout of count families with three articles each.
QString layoutXml(int count)
{
    // Codes and names are built from the two indexes, so family 2, article 1 is "P21", "Artigo
    // 2.1". init() registers its products by the same pattern; if the two drift apart, the tiles
    // name articles the server does not have. With eleven families the codes stay distinct,
    // because the last digit is always the article: "P10" is family 1, "P100" is family 10.
    QString xml = u"<Familias>"_s;
    for (int f = 0; f < count; ++f) {
        xml += u"<Codigo_Familia Codigo=\"F%1\" Descricao=\"Familia %1\">"_s.arg(f);
        for (int a = 0; a < 3; ++a)
            xml += u"<Produto Codigo_Produto=\"P%1%2\" Descricao_Produto=\"Artigo %1.%2\"/>"_s.arg(f).arg(a);
        xml += u"</Codigo_Familia>"_s;
    }
    return xml + u"</Familias>"_s;
}

// Keeps the order of the list passed in and drops requests of other operations, so a test can
// compare the result with a literal sequence of actions.
QStringList mobActions(const QList<FakeSoapRequest> &requests)
{
    QStringList actions;
    for (const FakeSoapRequest &r : requests)
        if (r.operation == u"Mob"_s)
            actions << r.action();
    return actions;
}

// Searches below the canvas of the screen. The result is null unless a child has both this name
// and type T, and the callers use it at once, so the name must exist on the screen at that moment.
template <typename T = QWidget> T *part(ClassicWorkspace &workspace, const QString &name)
{
    return workspace.screen()->canvas()->findChild<T *>(name);
}

// A message box is a window of its own, so it is looked for among the top-level widgets. Hidden
// boxes are passed over, and null means none is open yet, which lets a caller poll until one
// appears.
QMessageBox *openMessageBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

// One server serves the whole run, started once in initTestCase(), while the platform and the
// point of sale data behind it are made anew for each test.
class TestClassicWorkspaceScreen : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    // Replaced in init() by the platform that FakePlatform::install() returns.
    FakePlatform _platform{};
    // Holds the tickets, products, customers and configuration of the current test. It is created
    // in init() after the handlers of the previous test have been cleared from the server.
    std::unique_ptr<FakePosBackoffice> _pos;
    // Read when the layout request is answered, not when the handler is set, so a test may change
    // it up to the moment it calls started().
    int _families = 3;

    // Takes the address from the running server, so it can be called once initTestCase() has
    // started it.
    GlobalData session() const
    {
        return GlobalData(u"E1"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

    // Returns the workspace with its start-up finished, which is why tests can check the status
    // and categories without waiting. Test data has to be in place before the call.
    std::unique_ptr<ClassicWorkspace> started(PosTerminal terminal = PosTerminal::restaurante)
    {
        auto workspace = std::make_unique<ClassicWorkspace>(session(), terminal);
        workspace->resize(970, 600);
        workspace->show();
        // The start-up runs while busy; wait until it has ended.
        QTest::qWait(20);
        // Without the short wait above, busy() could still be false because the start-up had not
        // begun, and this would end at once. Running out of time gives a warning and the workspace
        // is returned all the same, so the checks of the test itself decide the outcome.
        if (!QTest::qWaitFor([&] { return !workspace->controller()->busy(); }, 10000))
            qWarning("the start-up did not end in time");
        return workspace;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Points QStandardPaths to its test locations, so files written through it stay out of the
        // user's own folders.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _server.trustCaForThisProcess();
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        vlRun(VlTranslations::load());
    }

    // The configured language belongs to the process, and a workspace started with another speech
    // locale changes it. Without this the next test would compare Portuguese texts under the
    // language left behind.
    void cleanup() { PosLocaleController::useConfiguredCode(u"pt-PT"_s); }

    void init()
    {
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        // The timings are global too: reset first, then shortened. The 200 ms of article feedback
        // lets a test see the badge vanish within its 3 s wait, and the 3 s request limit leaves
        // room for the 300 ms delay used in closingDuringStartUpIsClean().
        VlTimings::reset();
        VlTimings::current().posRequest = 3000ms;
        VlTimings::current().ticketRefresh = 50ms;
        VlTimings::current().articleFeedback = 200ms;
        _server.clearHandlers();
        _server.clearRequests();
        _pos = std::make_unique<FakePosBackoffice>();
        _pos->setDocumentType(u"FS"_s);
        _pos->setTableCount(12);
        // Covers eleven families whatever _families says, so the larger layout has its products as
        // well. The price is in cents: two articles make 300, shown as 3,00, and three make 450,
        // shown as 4,50.
        for (int f = 0; f < 11; ++f)
            for (int a = 0; a < 3; ++a)
                _pos->addProduct({u"P%1%2"_s.arg(f).arg(a), u"Artigo %1.%2"_s.arg(f).arg(a), 150, 23, {}});
        _pos->install(_server);
        _families = 3;
        // The layout travels as escaped text inside the reply, hence the escape before it is
        // wrapped as XML.
        _server.setHandler(u"POS.XML"_s,
                           [this](const FakeSoapRequest &) { return Reply::xml(Reply::escape(layoutXml(_families))); });
        // The catalogue is answered with no rows, so the families and articles on the screen come
        // from the layout.
        _server.setHandler(u"POS.Catalog"_s, [](const FakeSoapRequest &) { return Reply::rows({}, u"Table"_s); });
    }

    // The ticket is opened before the workspace exists, so that the first ticket read finds one
    // line on position 0.
    void startUpReadsInOrder()
    {
        _pos->openTicket(u"0"_s, {u"P00"_s});
        auto workspace = started();
        const QStringList actions = mobActions(_server.requests());
        QVERIFY2(actions.size() >= 4, qPrintable(actions.join(u", "_s)));
        // The first three reads must come in exactly this order. The ticket read is merely
        // required somewhere after them, which leaves room for other requests in between.
        QCOMPARE(actions.mid(0, 3), (QStringList{u"POS.Config"_s, u"POS.XML"_s, u"POS.Catalog"_s}));
        QVERIFY2(actions.mid(3).contains(u"POS.Get"_s), qPrintable(actions.join(u", "_s)));
        ClassicWorkspaceController *c = workspace->controller();
        QCOMPARE(c->companyDocumentType(), u"FS"_s);
        QCOMPARE(c->tableCount(), 12);
        QVERIFY(c->accessDate());
        QCOMPARE(c->categories().size(), 3);
        QCOMPARE(c->mesa(), u"0"_s);
        QTRY_COMPARE_WITH_TIMEOUT(c->ticketPanel().lines.size(), 1, 5000);
        // The controller keeps the position as "0", while the box on the screen pads it to two
        // digits.
        QCOMPARE(workspace->screen()->position(), u"00"_s);
        QCOMPARE(part<QAbstractButton>(*workspace, u"category-slot-0"_s)->text(), u"Familia 0"_s);
    }

    // The tables column tells how far the configuration was understood: 10 is the fallback when
    // nothing could be read, 7 is the value from a row that arrived but had a blank document type.
    void startUpFailures_data()
    {
        QTest::addColumn<QString>("configXml");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tables");
        QTest::newRow("empty reply") << u" "_s << u"Não foi possível ler Empresa.Tipo_Documento."_s << 10;
        QTest::newRow("no document type") << Reply::rowsXmlOf({{{u"Tipo_Documento"_s, u" "_s},
                                                                {u"POS_Mesas"_s, u"7"_s},
                                                                {u"Data_Acesso"_s, u"2026-03-05 09:07:02"_s}}})
                                          << u"Empresa.Tipo_Documento não está configurado."_s << 7;
    }

    void startUpFailures()
    {
        QFETCH(QString, configXml);
        QFETCH(QString, text);
        QFETCH(int, tables);
        // The text is captured by value because the handler stays on the server until the next
        // init(), longer than the fetched variable lives. A blank text is sent as the bare HTTP
        // body instead of being wrapped as a result, which makes it an unreadable reply, not an
        // empty one.
        _server.setHandler(u"POS.Config"_s, [configXml](const FakeSoapRequest &) {
            return configXml.trimmed().isEmpty() ? Reply::raw(200, "text/xml", configXml.toUtf8())
                                                 : Reply::xml(configXml);
        });
        auto workspace = started();
        ClassicWorkspaceController *c = workspace->controller();
        QVERIFY2(c->status() && c->status()->contains(text), qPrintable(c->status().value_or(u"(none)"_s)));
        QVERIFY(workspace->lastSnackBar().contains(text));
        QVERIFY(part<QLabel>(*workspace, u"status-line"_s)->text().contains(text));
        // The start-up must stop at the failed configuration: a single request went out, so there
        // was no layout to fill the categories.
        QCOMPARE(mobActions(_server.requests()), QStringList{u"POS.Config"_s});
        QCOMPARE(c->tableCount(), tables);
        QVERIFY(c->categories().isEmpty());
        // The row with 7 tables is the one that carries a date. Its date and table count are kept
        // although the start-up failed on the document type.
        if (tables == 7)
            QCOMPARE(*c->accessDate(), QDateTime(QDate(2026, 3, 5), QTime(9, 7, 2)));
    }

    // Several column names are accepted for the count. A zero or negative value passes on to the
    // next name, so "-3" followed by " 4 " gives 4 with the spaces ignored; 1500 is cut to 999,
    // and with no usable value the result is 10.
    void tableCountOfTheConfiguration_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<int>("tables");
        QTest::newRow("zero passed over") << QVariantMap{{u"Mesas"_s, u"0"_s}, {u"POS_Mesas"_s, u"12"_s}} << 12;
        QTest::newRow("limited to 999") << QVariantMap{{u"Numero_Mesas"_s, u"1500"_s}} << 999;
        QTest::newRow("not a number") << QVariantMap{{u"Número_Mesas"_s, u"abc"_s}} << 10;
        QTest::newRow("negative, then a later key")
            << QVariantMap{{u"Mesas"_s, u"-3"_s}, {u"POS.Mesas"_s, u" 4 "_s}} << 4;
        QTest::newRow("no key") << QVariantMap{{u"Tipo_Documento"_s, u"FS"_s}} << 10;
    }

    void tableCountOfTheConfiguration()
    {
        QFETCH(QVariantMap, row);
        QFETCH(int, tables);
        // The test data is a QVariantMap because the column needs a type QtTest can store; the
        // cells are copied into the row type that the start-up reads.
        PosRow posRow;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            posRow.insert(it.key(), it.value().toString());
        QCOMPARE(ClassicWorkspaceStartup::_readNumeroMesas(posRow), tables);
    }

    // Spaces around the date are ignored. A text that is no date and a row without the column both
    // give an empty optional, not an invalid QDateTime.
    void accessDateOfTheConfiguration()
    {
        PosRow row;
        row.insert(u"Data_Acesso"_s, u" 2026-03-05 09:07:02 "_s);
        QCOMPARE(ClassicWorkspaceStartup::_readAccessDate(row),
                 std::optional(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 2))));
        row.insert(u"Data_Acesso"_s, u"ontem"_s);
        QCOMPARE(ClassicWorkspaceStartup::_readAccessDate(row), std::optional<QDateTime>());
        QCOMPARE(ClassicWorkspaceStartup::_readAccessDate(PosRow{}), std::optional<QDateTime>());
    }

    // Terminals are stored as int and cast back in the test. The two table terminals begin on
    // position 0 and read its ticket; the card terminal begins with no position, so there is
    // nothing to read.
    void firstPositionByTerminal_data()
    {
        QTest::addColumn<int>("terminal");
        QTest::addColumn<QString>("mesa");
        QTest::addColumn<bool>("readsTicket");
        QTest::addColumn<QString>("position");
        QTest::newRow("table terminal") << int(PosTerminal::restaurante) << u"0"_s << true << u"00"_s;
        QTest::newRow("single table") << int(PosTerminal::mesaZero) << u"0"_s << true << u"00"_s;
        // No card is active, so the code typed follows the two zeros the box starts with.
        QTest::newRow("command card") << int(PosTerminal::balcao) << QString() << false << u"00"_s;
    }

    void firstPositionByTerminal()
    {
        QFETCH(int, terminal);
        QFETCH(QString, mesa);
        QFETCH(bool, readsTicket);
        QFETCH(QString, position);
        auto workspace = started(PosTerminal(terminal));
        QCOMPARE(workspace->controller()->status(), std::optional<QString>());
        QCOMPARE(workspace->controller()->mesa(), mesa);
        // Checked in both directions: the card terminal must not ask for a ticket at all.
        QCOMPARE(mobActions(_server.requests()).contains(u"POS.Get"_s), readsTicket);
        QCOMPARE(workspace->screen()->position().trimmed(), position);
        QCOMPARE(workspace->controller()->categories().size(), 3);
    }

    // The language is saved before the workspace starts, because the start-up is what takes it
    // over from the configuration.
    void startUpSpeaksTheConfiguredLanguage()
    {
        AppConfig config;
        config.speechLocale = u"en"_s;
        ConfigService service;
        vlRun(service.save(config));
        // A blank configuration reply makes the start-up fail, which gives the test a message to
        // look for.
        _server.setHandler(u"POS.Config"_s,
                           [](const FakeSoapRequest &) { return Reply::raw(200, "text/xml", QByteArray(" ")); });
        auto workspace = started();
        QVERIFY(workspace->controller()->status());
        QCOMPARE(workspace->controller()->_text().ui(u"companyDocumentTypeReadFailed"_s),
                 u"Could not read Empresa.Tipo_Documento."_s);
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(u"en"_s));
        QCOMPARE(workspace->locale().language(), QLocale::English);
    }

    // The start-up's two failures name what the cashier can act on, in the point of sale's own
    // words in every language it speaks: they are its texts, never read as an unusable reply.
    void startUpFailureReadsInEveryLanguage_data()
    {
        // Each language gets two rows: answered is false for a blank reply and true for a proper
        // reply that has no document type. The key names the text expected in that case.
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("key");
        for (const QString &language : vlPosLanguages()) {
            QTest::addRow("%s, no reply", qPrintable(language))
                << language << false << u"companyDocumentTypeReadFailed"_s;
            QTest::addRow("%s, no document type", qPrintable(language))
                << language << true << u"companyDocumentTypeNotConfigured"_s;
        }
    }
    void startUpFailureReadsInEveryLanguage()
    {
        QFETCH(QString, language);
        QFETCH(bool, answered);
        QFETCH(QString, key);
        vlLoadShippedTranslations();
        AppConfig config;
        config.speechLocale = language;
        ConfigService service;
        vlRun(service.save(config));
        // With an answer, the usual configuration reply is kept and just its document type is
        // emptied; without one, the whole reply is replaced by a blank body.
        if (answered)
            _pos->setDocumentType(QString());
        else
            _server.setHandler(u"POS.Config"_s,
                               [](const FakeSoapRequest &) { return Reply::raw(200, "text/xml", QByteArray(" ")); });
        auto workspace = started();
        const QString shown = PosText::fromCode(language).ui(key);
        // Only the part before the hyphen is compared, so "pt" and "pt-PT" count as the same
        // language.
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()).section(u'-', 0, 0),
                 language.section(u'-', 0, 0));
        // A start-up that did not fail yields an empty text here and so does not match.
        QCOMPARE(workspace->controller()->status().value_or(QString()), shown);
    }

    // The warning after an entry the server did not confirm names the way to the refresh by the
    // labels the cashier meets on it, the sales screen's key and the option of its menu, in every
    // language the point of sale speaks.
    void unconfirmedEntryNamesTheRefreshAsShown_data()
    {
        // One row per language, named after its code.
        QTest::addColumn<QString>("language");
        for (const QString &language : vlPosLanguages())
            QTest::newRow(qPrintable(language)) << language;
    }
    void unconfirmedEntryNamesTheRefreshAsShown()
    {
        QFETCH(QString, language);
        vlLoadShippedTranslations();
        AppConfig config;
        config.speechLocale = language;
        ConfigService service;
        vlRun(service.save(config));
        auto workspace = started(PosTerminal::restaurante2);
        ClassicWorkspaceController *c = workspace->controller();
        QCOMPARE(c->status(), std::optional<QString>());
        // Enters one article and waits until it is on the ticket with no change pending, so that
        // the commit which follows is the sole request in doubt.
        workspace->screen()->canvas()->findChild<ClassicArticleButton *>(u"article--0-1-P01"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(c->lines().size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(c->pendingMutations(), 0, 10000);
        // Both answers to the commit are lost (it was taken): the entry may have been registered.
        auto left = std::make_shared<int>(2);
        // Arms the failure from the signal of the arriving request, so it hits the commit and not
        // some other call. The count drops only for a matching commit, as the conditions before it
        // are tested first: two commits lose their answers, a third would get its reply.
        const auto failing =
            connect(&_server, &FakeBackoffice::requestReceived, this, [this, left](const FakeSoapRequest &r) {
                if (r.action() == u"POS.Entry"_s && r.job.value(u"Query"_s) == u"Commit"_s && (*left)-- > 0)
                    _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
            });
        // The server outlives this test, and a failed check returns early. The guard cuts the
        // connection on every way out, so that no later test loses an answer.
        const auto undo = qScopeGuard([failing] { disconnect(failing); });
        part<QAbstractButton>(*workspace, u"key-Fechar"_s)->click();
        // Both conditions are needed: a status alone could appear while the action is still
        // running.
        QTRY_VERIFY_WITH_TIMEOUT(c->status().has_value() && !c->busy(), 10000);

        // Opens the menu just to read the label of its refresh option. The option is found by the
        // same Portuguese object name in every language, while its visible text is translated.
        part<QAbstractButton>(*workspace, u"function-others"_s)->click();
        QPushButton *refresh = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((refresh = workspace->findChild<QPushButton *>(u"option_Atualizar talão"_s)), 3000);
        // The expected path is put together from the labels on display, so a label renamed in one
        // language without the warning following it is noticed.
        const QString way = part<ClassicButton>(*workspace, u"function-others"_s)->label() + u" › "_s + refresh->text();
        // Closes the menu without choosing. A refresh started here could change the status that is
        // checked next.
        qobject_cast<QDialog *>(refresh->parentWidget())->reject();
        QVERIFY2(c->status().value_or(QString()).contains(way), qPrintable(*c->status() + u" | "_s + way));
        // The Portuguese sentence is the key of the translation, so it has to match the source
        // text letter for letter; {p0} is replaced by the path after translating.
        const QString source = u"O servidor não confirmou a entrada: pode ter sido registada. Antes de a repetir, "
                               u"use {p0}: se as linhas desapareceram, a entrada foi registada."_s;
        QCOMPARE(c->status().value_or(QString()),
                 vlTr(source, {.languageCode = std::nullopt, .values = {{u"p0"_s, way}}}));
        QCOMPARE(workspace->lastSnackBar(), *c->status());
    }

    // Eleven families do not fit on one page, so the first two slots turn into paging keys and the
    // families start at slot 2. Page one holds Familia 0 to 7, page two starts at Familia 8. On
    // page one the key for going back already says page 2, as paging wraps round.
    void elevenCategoriesPage()
    {
        _families = 11;
        auto workspace = started();
        QCOMPARE(part<QAbstractButton>(*workspace, u"category-slot-0"_s)->text(), u"< Pag 2"_s);
        QCOMPARE(part<QAbstractButton>(*workspace, u"category-slot-1"_s)->text(), u"Pag 2 >"_s);
        QCOMPARE(part<QAbstractButton>(*workspace, u"category-slot-2"_s)->text(), u"Familia 0"_s);
        part<QAbstractButton>(*workspace, u"category-slot-1"_s)->click();
        // Changing the page also selects its first family, whose first article is P80. value(0)
        // gives an empty article while the list is empty, so polling is harmless.
        QTRY_COMPARE_WITH_TIMEOUT(workspace->controller()->articles().value(0).code, u"P80"_s, 5000);
        QCOMPARE(part<QAbstractButton>(*workspace, u"category-slot-2"_s)->text(), u"Familia 8"_s);
    }

    void tapsReachTheControllerInOrder()
    {
        auto workspace = started();
        auto *tile = workspace->screen()->canvas()->findChild<ClassicArticleButton *>(u"article--0-1-P01"_s);
        QVERIFY(tile);
        // The three clicks run without returning to the event loop, so the badge must count to 3
        // before any reply can have been handled.
        for (int i = 0; i < 3; ++i)
            tile->click();
        QCOMPARE(tile->badgeText(), u"+3"_s);
        QTRY_COMPARE_WITH_TIMEOUT(tile->badgeText(), QString(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(_server.requestsFor(u"POS.Insert"_s).size(), 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(_pos->openTicketOf(u"0"_s).has_value(), 5000);
        // The total is in cents: 3 × 150 = 450. It is awaited before the lines are compared,
        // because the tile and the requests are done earlier than the ticket read back from the
        // server.
        QTRY_COMPARE_WITH_TIMEOUT(workspace->controller()->ticketPanel().total.value_or(0), mpz_class(450), 10000);
        auto *panel = workspace->screen()->canvas()->findChild<ClassicTicketPanel *>();
        // Each tap is a line of its own on the server, shown in tap order.
        QCOMPARE(panel->lineTexts(),
                 (QStringList{u"1. Artigo 0.1  1  1,50"_s, u"2. Artigo 0.1  1  1,50"_s, u"3. Artigo 0.1  1  1,50"_s}));
        QCOMPARE(panel->totalText(), u"4,50"_s);
    }

    // Pressing the comma first gives "0,5", a quantity that is not whole. The refusal happens
    // within the click itself, so the status is compared with no wait.
    void refusedTapShowsInStatusLineAndSnackBar()
    {
        auto workspace = started();
        _server.clearRequests();
        ClassicPosScreen *screen = workspace->screen();
        part<QAbstractButton>(*workspace, u"key-,"_s)->click();
        part<QAbstractButton>(*workspace, u"key-5"_s)->click();
        QCOMPARE(screen->keypad()->value(ClassicField::quantity), u"0,5"_s);
        screen->canvas()->findChild<ClassicArticleButton *>(u"article--0-1-P01"_s)->click();
        const QString text = u"O contrato SOAP atual aceita quantidades inteiras positivas."_s;
        QCOMPARE(workspace->controller()->status(), std::optional<QString>(text));
        QCOMPARE(part<QLabel>(*workspace, u"status-line"_s)->text(), text);
        QCOMPARE(workspace->lastSnackBar(), text);
        QVERIFY(workspace->findChild<QLabel *>(u"snack-bar"_s)->isVisible());
        // The typed quantity stays for the cashier to correct; nothing reached the server.
        QCOMPARE(screen->keypad()->value(ClassicField::quantity), u"0,5"_s);
        // Gives a request sent by mistake time to arrive; checking at once could miss it.
        QTest::qWait(100);
        QVERIFY(_server.requestsFor(u"POS.Insert"_s).isEmpty());
    }

    void closingDuringStartUpIsClean()
    {
        // The configuration is on its way when the workspace goes: nothing of its start-up may run
        // after that (no layout read, no ticket read, no touch of the freed workspace).
        _server.failNext(Reply::withMode(Reply::Mode::Delay, 300));
        // Built by hand because started() would wait until the start-up had ended, and here it has
        // to be interrupted.
        auto workspace = std::make_unique<ClassicWorkspace>(session(), PosTerminal::restaurante);
        workspace->resize(970, 600);
        workspace->show();
        // Waiting for the request to arrive places the destruction inside the 300 ms delay of its
        // reply.
        QTRY_COMPARE_WITH_TIMEOUT(mobActions(_server.requests()), QStringList{u"POS.Config"_s}, 5000);
        workspace.reset();
        // Runs the event loop for twice the delay, so the late reply has its chance to wake
        // anything left over.
        QTest::qWait(600);
        QCOMPARE(mobActions(_server.requests()), QStringList{u"POS.Config"_s});

        // A second workspace must then start as usual, which shows that the abandoned one left
        // nothing behind in the state they share. The delay was used up by the first request.
        _server.clearRequests();
        auto again = started();
        QCOMPARE(mobActions(_server.requests()).mid(0, 3),
                 (QStringList{u"POS.Config"_s, u"POS.XML"_s, u"POS.Catalog"_s}));
        QVERIFY(!again->controller()->status());
    }

    // The ticket on table 5 is opened beforehand with two articles of 1,50, hence the 3,00 € on
    // its button.
    void choosingATableSwitchesTheTicket()
    {
        _pos->openTicket(u"5"_s, {u"P00"_s, u"P01"_s});
        auto workspace = started();
        part<QAbstractButton>(*workspace, u"choose-position"_s)->click();
        ClassicTerminalSelectorScreen *selector = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((selector = workspace->findChild<ClassicTerminalSelectorScreen *>()) != nullptr, 5000);
        // The tables come from the server after the selector has opened, so its buttons are used
        // once loading has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!selector->isLoading(), 10000);
        QVERIFY(selector->tableButton(u"5"_s));
        QCOMPARE(selector->tableButton(u"5"_s)->amountText(), u"3,00 €"_s);
        QTest::mouseClick(selector->tableButton(u"5"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(workspace->controller()->mesa(), u"5"_s, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(workspace->controller()->ticketPanel().lines.size(), 2, 10000);
        QCOMPARE(workspace->screen()->position(), u"05"_s);
    }

    void vatEditRefusesInvalidAndSavesValid()
    {
        _pos->openTicket(u"0"_s, {u"P00"_s});
        // The customer carries the valid number used below, which lets the saved number lead to
        // entity C7 and the name shown.
        _pos->addCustomer(u"C7"_s, u"Ana Lopes"_s, u"501964843"_s, u"ana@example.pt"_s);
        auto workspace = started();
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->controller()->ticketNumber().isEmpty(), 5000);

        // Opens the dialog, types and saves. The checks inside return from the lambda alone: after
        // one fails the test is marked as failed but its next lines still run.
        auto edit = [&](const QString &number) {
            part<QAbstractButton>(*workspace, u"customer-box"_s)->click();
            QDialog *dialog = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((dialog = workspace->findChild<QDialog *>(u"vat-dialog"_s)) != nullptr, 3000);
            QCOMPARE(dialog->windowTitle(), u"Contribuinte"_s);
            dialog->findChild<QLineEdit *>(u"vat-input"_s)->setText(number);
            dialog->findChild<QPushButton *>(u"vat-save"_s)->click();
        };

        // The last digit of a NIF is a check digit. For 12345678 the sum weighted 9 to 2 is 156,
        // which leaves 2 modulo 11, so the digit must be 11 - 2 = 9 and the 0 is wrong. For
        // 50196484 the sum is 184, the rest 8 and the digit 3, as in the valid number.
        edit(u"123456780"_s);
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = openMessageBox()) != nullptr, 3000);
        QCOMPARE(box->windowTitle(), u"NIF"_s);
        QCOMPARE(box->text(), u"NIF inválido."_s);
        box->button(QMessageBox::Ok)->click();
        // Lets the event loop finish with the closed box before checking that nothing was sent.
        QTest::qWait(50);
        QVERIFY(_server.requestsFor(u"Pos.Vat"_s).isEmpty());
        QCOMPARE(workspace->controller()->vatNumber(), QString());

        // The spaces around the number must be gone by the time it reaches the server.
        edit(u" 501964843 "_s);
        QTRY_COMPARE_WITH_TIMEOUT(_server.requestsFor(u"Pos.Vat"_s).size(), 1, 5000);
        const FakeSoapRequest vat = _server.requestsFor(u"Pos.Vat"_s).first();

        QCOMPARE(vat.field(u"VatNumber"_s), u"501964843"_s);
        QCOMPARE(vat.field(u"Entity"_s), u"C7"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->controller()->busy(), 5000);
        QCOMPARE(workspace->controller()->ticketVat(), u"501964843"_s);
        QCOMPARE(workspace->controller()->status(), std::optional<QString>());
        QCOMPARE(part<QAbstractButton>(*workspace, u"customer-box"_s)->text(), u"501964843"_s);
        QCOMPARE(part<QLabel>(*workspace, u"customer-name"_s)->text(), u"Ana Lopes"_s);

        // Cancel changes nothing and sends nothing.
        part<QAbstractButton>(*workspace, u"customer-box"_s)->click();
        QDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = workspace->findChild<QDialog *>(u"vat-dialog"_s)) != nullptr, 3000);
        // The dialog opens again with the number just saved, so cancelling has something to leave
        // unchanged.
        QCOMPARE(dialog->findChild<QLineEdit *>(u"vat-input"_s)->text(), u"501964843"_s);
        dialog->findChild<QPushButton *>(u"vat-cancel"_s)->click();
        QTest::qWait(50);
        QCOMPARE(_server.requestsFor(u"Pos.Vat"_s).size(), 1);
        QCOMPARE(workspace->controller()->vatNumber(), u"501964843"_s);

        // An empty number clears the customer, on the device and on the ticket.
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->findChild<QDialog *>(u"vat-dialog"_s), 3000);
        // The wait before this call matters: edit() finds the dialog by name and could otherwise
        // pick up the cancelled one before it is deleted.
        edit(QString());
        QTRY_COMPARE_WITH_TIMEOUT(_server.requestsFor(u"Pos.Vat"_s).size(), 2, 5000);
        QCOMPARE(_server.requestsFor(u"Pos.Vat"_s).last().field(u"VatNumber"_s), QString());
        QCOMPARE(_server.requestsFor(u"Pos.Vat"_s).last().field(u"Entity"_s), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->controller()->busy(), 5000);
        QCOMPARE(workspace->controller()->vatNumber(), QString());
        QVERIFY(!workspace->controller()->customer());
        QCOMPARE(workspace->controller()->status(), std::optional<QString>());
    }

    // "Quick" closes the table and the closed document stays on screen, the workspace busy,
    // until the page is left; then the table is free.
    void quickShowsTheClosedSale()
    {
        _pos->openTicket(u"5"_s, {u"P00"_s, u"P01"_s});
        auto workspace = started();
        // Run to its end so that both lines of table 5 are loaded before the sale is closed.
        vlRun(workspace->controller()->_changePosition(u"5"_s));
        QCOMPARE(workspace->controller()->lines().size(), 2);
        ClassicKeypad keypad;
        // The action does not finish until the page is left, so it is kept in a variable while the
        // test works on the page; waiting for it here would never return. The keypad is passed by
        // pointer and is declared first, so it outlives the action.
        auto closing = workspace->controller()->_action(u"Quick"_s, &keypad, u"05"_s);
        PosInvoicePreviewScreen *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = workspace->window()->findChild<PosInvoicePreviewScreen *>()) != nullptr,
                                 10000);
        QVERIFY(page->isVisible());
        QVERIFY(workspace->controller()->busy());
        QVERIFY(
            PosDocumentSections::toText(page->paper()->blocks()).contains(u"total-row total | TOTAL EUR | $3,00"_s));
        // Leaving the page is what lets the pending action go on; the vlRun() after it waits for
        // the rest, and only then may busy() be false.
        page->findChild<QToolButton *>(u"back"_s)->click();
        vlRun(std::move(closing));
        QVERIFY(!workspace->controller()->busy());
        QVERIFY(workspace->controller()->ticketNumber().isEmpty());
        // Exactly one commit: showing the document and leaving it must not close the table again.
        QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
    }

    void articleSearchOpensAndCancels()
    {
        auto workspace = started();
        part<QAbstractButton>(*workspace, u"function-products"_s)->click();
        ClassicArticleSearchDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = workspace->findChild<ClassicArticleSearchDialog *>()) != nullptr, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 5000);
        dialog->findChild<QAbstractButton *>(u"article-cancel"_s)->click();
        // Waits until the dialog is no longer a child of the workspace, so it has to be deleted,
        // not merely hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!workspace->findChild<ClassicArticleSearchDialog *>(), 5000);
    }
};

// Creates the QApplication the widgets need and runs the slots. The moc file is included below
// because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestClassicWorkspaceScreen)
#include "tst_classic_workspace_screen.moc"
