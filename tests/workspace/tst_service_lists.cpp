// The list bodies against the fake back-office over TLS: the customer list loads, searches on
// the server after the debounce and opens a customer; the other modules page, and the
// server's failures reach the list as the loader's rules say.
#include "fake_backoffice.h"
#include "fake_list_data.h"
#include "test_helpers.h"

#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "workspace/ui/vl_customer_list.h"
#include "workspace/ui/vl_filter_panel.h"
#include "workspace/ui/vl_result_table_view.h"
#include "workspace/ui/vl_search_block.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/vl_customer_list_model.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_result_table_model.h"
#include "workspace/vl_service_list_requests.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

// The one session id that the check installed in init() accepts. The fake server refuses a request
// under another id.
const QString kSession = u"5c1d2e3f-0000-4000-8000-0000000000aa"_s;

// Builds the session from a row in memory, so no sign-in request reaches the server and the
// request counts below stay exact. Passing another id gives a session the server will refuse.
VelmoraSession signedIn(const QString &id = kSession)
{
    return VelmoraSession::fromRow({{u"Sessao"_s, id}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, u"PT"_s}},
                                   u"demo"_s);
}

// A failure told inside an ordinary rows reply: one row with Erro "1", its text and its code. A
// broken transport is played by a reply mode instead, such as NotXml200.
FakeSoapReply errorRow(const QString &code, const QString &text)
{
    return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, text}, {u"Codigo_Erro"_s, code}}});
}

// Reads a value of the request's job, where Page, Query and Session travel. Limite and Categoria
// are read through field() instead.
QString pageField(const FakeSoapRequest &request, const QString &name)
{
    return request.job.value(name);
}

} // namespace

// Each test function, and each data row of it, runs between init() and cleanup() with a server and
// a service of its own, so request counts start from zero. A body held in a unique_ptr goes when
// the test function returns, also when a failed QVERIFY returns early, and so before cleanup()
// deletes the service it was given.
class TestServiceLists : public QObject
{
    Q_OBJECT
    FakeBackoffice *server = nullptr;
    VelmoraService *service = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode moves the standard writable folders to test locations, so a run leaves the
        // user's own settings and data alone.
        QStandardPaths::setTestModeEnabled(true);
        // Fixed here so that formats and translated texts do not follow the machine's locale. This
        // runs before the _data functions, one of which localises its expected text.
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    }

    void init()
    {
        VlTimings::reset();
        // 150 ms leaves room to type three letters and look at the pending debounce before it
        // fires, and is still far below the five seconds a QTRY check waits.
        VlTimings::current().searchDebounce = std::chrono::milliseconds(150);
        server = new FakeBackoffice(this);
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        server->trustCaForThisProcess();
        // The check lets only kSession through. The refused session in adapterPagesAndMapsErrors()
        // relies on this and sets no handler of its own.
        FakeListData::install(*server, [](const QString &id) { return id == kSession; });
        service = new VelmoraService(this);
        service->setUri(QUrl(server->serviceUrl()));
    }

    void cleanup()
    {
        // Both objects are children of the fixture, which lives for the whole run, so without
        // these deletes each test would leave a server and a client behind. The client goes before
        // the server it talks to.
        delete service;
        delete server;
        VlTimings::reset();
    }

    void customersListSearchAndOpen()
    {
        std::unique_ptr<VlWorkspaceListBody> body(makeWorkspaceListBody(VlModule::Customers, service, signedIn()));
        body->resize(1200, 800);
        body->show();
        QVERIFY(QTest::qWaitForWindowExposed(body.get()));
        VlCustomerListModel *model = body->customerModel();

        // The initial list: 50 of the server's 300 customers, highest code first; more exist.
        QTRY_COMPARE(model->rowCount(), 50);
        // The rows can be in the model before the loader has finished, so the checks below wait
        // for both.
        QTRY_VERIFY(!body->loader()->loading());
        QCOMPARE(server->requestsFor(u"Entity.Initial.Read"_s).size(), 1);
        QCOMPARE(VlCustomerListModel::codeText(model->rowAt(0)), u"C0300"_s);
        QVERIFY(body->loader()->customerServerSearch());
        QVERIFY(body->customerList()->isVisible());

        // "abc" goes to the server only after the debounce, as Entity.Query.
        QLineEdit *field = body->filterPanel()->searchBlock()->field();
        // The text changes three times ("a", "ab", "abc"). Exactly one Entity.Query carrying "abc"
        // shows that the shorter texts were never sent.
        QTest::keyClicks(field, u"ab"_s);
        QTest::keyClicks(field, u"c"_s);
        QVERIFY(body->loader()->debouncePending());
        QCOMPARE(server->requestsFor(u"Entity.Query"_s).size(), 0);
        QTRY_COMPARE(server->requestsFor(u"Entity.Query"_s).size(), 1);
        const FakeSoapRequest query = server->requestsFor(u"Entity.Query"_s).first();
        QCOMPARE(query.job.value(u"Query"_s), u"abc"_s);
        QCOMPARE(query.job.value(u"Session"_s), kSession);
        QCOMPARE(query.field(u"Limite"_s), u"50"_s);
        QTRY_VERIFY(!body->loader()->loading());
        QVERIFY(model->rowCount() > 0);
        // A search the server ignored would bring a full page of 50 again, so fewer rows, each
        // with "abc" in its Nome, show that the text was applied.
        QVERIFY(model->rowCount() < 50);
        for (const VlRow &row : model->displayRows())
            QVERIFY(vlRowValue(row, u"Nome"_s).contains(u"abc"_s, Qt::CaseInsensitive));
        QVERIFY(!body->loader()->errorText());

        // A tap on a row reads that customer and opens it with the row the server confirmed.
        const VlRow tappedRow = model->rowAt(0);
        // visualRect() answers in the viewport's coordinates, so the click has to go to the
        // viewport and not to the view.
        const QRect first = body->customerList()->listView()->visualRect(model->index(0, 0));
        QTest::mouseClick(body->customerList()->listView()->viewport(), Qt::LeftButton, {}, first.center());
        QTRY_VERIFY(body->openPane());
        const auto reads = server->requestsFor(u"Entity.Read"_s);
        QCOMPARE(reads.size(), 1);
        // The read names the customer by its Entidade, sent as the job's Query.
        QCOMPARE(reads.first().job.value(u"Query"_s), vlRowValue(tappedRow, u"Entidade"_s));
        QTRY_VERIFY(body->openPane()->isVisible());
        QVERIFY(!body->customerList()->isVisible());
        QVERIFY(!body->filterPanel()->isVisible());
        auto *name = body->openPane()->findChild<QWidget *>(u"readonly-Nome"_s);
        QVERIFY(name);
        QCOMPARE(name->findChild<QLineEdit *>()->text(), vlRowValue(tappedRow, u"Nome"_s));

        // Back: the list as it was, nothing reloaded.
        const int sent = int(server->requests().size());
        body->openPane()->findChild<QPushButton *>(u"readonly-back"_s)->click();
        QTRY_VERIFY(!body->openPane());
        QTRY_VERIFY(body->customerList()->isVisible());
        QVERIFY(body->filterPanel()->isVisible());
        QCOMPARE(int(server->requests().size()), sent);
    }

    // Opens that lose their turn or fail: nothing opens, or the error card tells why.
    void customerOpenFailures_data()
    {
        QTest::addColumn<QString>("readReply"); // "none", "other", "session", "late"
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<bool>("sessionEnds");
        // The word "none" has no branch in the handler and falls to its last reply, a row for
        // another customer. The expected text goes through the localiser, so it holds in the
        // configured language.
        QTest::newRow("server confirms nothing")
            << u"none"_s
            << VelmoraErrorText::localize(u"O servidor não confirmou a leitura da entidade."_s,
                                          u"ENTITY_READ_NOT_CONFIRMED"_s)
            << false;
        // An ended session is told by the sessionEnded signal alone, so the expected error text is
        // empty.
        QTest::newRow("session ended") << u"session"_s << QString() << true;
        QTest::newRow("list reloaded before the reply") << u"late"_s << QString() << false;
    }
    void customerOpenFailures()
    {
        QFETCH(QString, readReply);
        QFETCH(QString, errorText);
        QFETCH(bool, sessionEnds);
        // Replaces the Entity.Read handler installed in init(). The lambda copies readReply
        // because it runs later, when the request arrives.
        server->setHandler(u"Entity.Read"_s, [readReply](const FakeSoapRequest &request) {
            if (readReply == u"session"_s)
                return errorRow(u"SESSION_INVALID"_s, u"A sessão terminou."_s);
            if (readReply == u"late"_s) {
                // This reply does confirm the customer asked for, as it echoes the Query as
                // Entidade. Only the reload made in the meantime can then keep the pane closed.
                FakeSoapReply reply = FakeSoapReply::rows({{{u"Entidade"_s, request.job.value(u"Query"_s)}}});
                reply.mode = FakeSoapReply::Mode::Delay;
                reply.delayMs = 300;
                return reply;
            }
            return FakeSoapReply::rows({{{u"Entidade"_s, u"999"_s}, {u"Nome"_s, u"Outro"_s}}});
        });
        std::unique_ptr<VlWorkspaceListBody> body(makeWorkspaceListBody(VlModule::Customers, service, signedIn()));
        // The spy is in place before the body is shown, so a signal sent during the first load is
        // counted too.
        QSignalSpy ended(body.get(), &VlWorkspaceListBody::sessionEnded);
        body->resize(1200, 800);
        body->show();
        QVERIFY(QTest::qWaitForWindowExposed(body.get()));
        QTRY_COMPARE(body->customerModel()->rowCount(), 50);
        body->openRow(body->customerModel()->rowAt(3));
        if (readReply == u"late"_s)
            body->loader()->load(); // the user reloads while the read is on its way
        QTRY_COMPARE(server->requestsFor(u"Entity.Read"_s).size(), 1);
        // That nothing opens can only be checked once the reply has come: 600 ms outlasts the 300
        // ms delay of the late reply, and 100 ms is for the replies sent without one.
        QTest::qWait(readReply == u"late"_s ? 600 : 100);
        QTRY_VERIFY(!body->loader()->loading());
        QVERIFY(!body->openPane());
        QCOMPARE(ended.size(), sessionEnds ? 1 : 0);
        QCOMPARE(body->loader()->errorText().value_or(QString()), errorText);
    }

    void catalogueAndCategoriesOverTheWire()
    {
        std::unique_ptr<VlWorkspaceListBody> body(makeWorkspaceListBody(VlModule::Catalogue, service, signedIn()));
        body->resize(1200, 800);
        body->show();
        QVERIFY(QTest::qWaitForWindowExposed(body.get()));
        // Catálogo asks for 20 rows and never holds more, whatever total the server tells.
        QTRY_COMPARE(body->resultModel()->rowCount(), 20);
        QTRY_VERIFY(!body->loader()->loading());
        QCOMPARE(body->loader()->total(), 20);
        QVERIFY(!body->resultView()->loadMoreButton()->isVisible());
        const FakeSoapRequest catalog = server->requestsFor(u"Catalog.Query"_s).first();
        QCOMPARE(catalog.field(u"Limite"_s), u"20"_s);
        QVERIFY(!catalog.hasField(u"Categoria"_s)); // an empty filter is left out
        // Pages count from 0, so the first request asks for page 0.
        QCOMPARE(pageField(catalog, u"Page"_s), u"0"_s);

        // Another module: the search text is cleared and the category list comes without it.
        body->filterPanel()->searchBlock()->field()->setText(u"Bebidas"_s);
        QTRY_VERIFY(!body->loader()->loading());
        body->setModule(VlModule::Categories);
        QVERIFY(body->filterPanel()->searchBlock()->field()->text().isEmpty());
        QTRY_COMPARE(body->resultModel()->rowCount(), int(FakeListData::categories().size()));
        QTRY_VERIFY(!body->loader()->loading());
        // "Bebidas" was typed for the catalogue. Were it carried over, the category list would
        // come back filtered and the row count above would fall short.
        QCOMPARE(server->requestsFor(u"Category.Query"_s).last().job.value(u"Query"_s), QString());
        QVERIFY(body->resultView()->isVisible());

        // A tap on a category goes to the host's category form.
        QSignalSpy open(body.get(), &VlWorkspaceListBody::recordOpenRequested);
        const QRect cell = body->resultView()->table()->visualRect(body->resultModel()->index(1, 0));
        QTest::mouseClick(body->resultView()->table()->viewport(), Qt::LeftButton, {}, cell.center());
        // No wait here: the signal has to be sent while the click is being handled.
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first().at(0).value<VlRowDetails::Target>(), VlRowDetails::Target::Category);
    }

    void moduleWithoutListShowsItsPlaceholder()
    {
        std::unique_ptr<VlWorkspaceListBody> body(makeWorkspaceListBody(VlModule::Pos, service, signedIn()));
        body->resize(1000, 700);
        body->show();
        QVERIFY(QTest::qWaitForWindowExposed(body.get()));
        QTRY_VERIFY(!body->loader()->loading());
        // The pointer is used again after the switch to Categories, so the placeholder has to be
        // hidden then, not deleted.
        auto *pending = body->findChild<QWidget *>(u"list-module-pending"_s);
        QVERIFY(pending && pending->isVisible());
        QVERIFY(!body->filterPanel()->isVisible());
        // The placeholder costs no request: the body has been shown and its loader is idle, yet
        // the server has seen nothing.
        QVERIFY(server->requests().isEmpty());
        body->setModule(VlModule::Categories);
        QTRY_VERIFY(body->resultView()->isVisible());
        QVERIFY(!pending->isVisible());
    }

    void serverFailuresReachTheList_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("failure"); // "unknown", "session", "other", "malformed"
        QTest::addColumn<bool>("showsError");
        QTest::addColumn<bool>("sessionEnds");
        // An action the server does not know counts neither as an error nor as the end of the
        // session: the list is just empty, without a card.
        QTest::newRow("unknown action: empty list")
            << VlModule::Categories << u"Category.Query"_s << u"unknown"_s << false << false;
        QTest::newRow("session ended") << VlModule::Categories << u"Category.Query"_s << u"session"_s << false << true;
        QTest::newRow("customers: session ended")
            << VlModule::Customers << u"Entity.Initial.Read"_s << u"session"_s << false << true;
        QTest::newRow("server error") << VlModule::Catalogue << u"Catalog.Query"_s << u"other"_s << true << false;
        QTest::newRow("reply not XML") << VlModule::Catalogue << u"Catalog.Query"_s << u"malformed"_s << true << false;
        QTest::newRow("customers: server error")
            << VlModule::Customers << u"Entity.Initial.Read"_s << u"other"_s << true << false;
    }
    void serverFailuresReachTheList()
    {
        QFETCH(int, module);
        QFETCH(QString, action);
        QFETCH(QString, failure);
        QFETCH(bool, showsError);
        QFETCH(bool, sessionEnds);
        // Only the action under test fails. The word "other" has no branch and falls to the last
        // reply, a refusal for lack of permission.
        server->setHandler(action, [failure](const FakeSoapRequest &) {
            if (failure == u"unknown"_s)
                return errorRow(u"ACTION_UNKNOWN"_s, u"Ação desconhecida."_s);
            if (failure == u"session"_s)
                return errorRow(u"SESSION_INVALID"_s, u"A sessão terminou."_s);
            if (failure == u"malformed"_s)
                return FakeSoapReply::withMode(FakeSoapReply::Mode::NotXml200);
            return errorRow(u"Erro_Sem_Permissao"_s, u"Sem permissão para consultar."_s);
        });
        std::unique_ptr<VlWorkspaceListBody> body(makeWorkspaceListBody(module, service, signedIn()));
        QSignalSpy ended(body.get(), &VlWorkspaceListBody::sessionEnded);
        body->resize(1200, 800);
        body->show();
        QVERIFY(QTest::qWaitForWindowExposed(body.get()));
        // Waiting for the request comes first, because loading() can also be false before the load
        // has begun, and the next wait would then pass too early.
        QTRY_COMPARE(server->requestsFor(action).size(), 1);
        QTRY_VERIFY(!body->loader()->loading());
        QCOMPARE(ended.size(), sessionEnds ? 1 : 0);
        QCOMPARE(bool(body->loader()->errorText()), showsError);
        QVERIFY(body->loader()->rows().isEmpty());
        // Looked up in each case, so the card must exist, hidden, even when there is no error to
        // show.
        auto *card = body->findChild<QWidget *>(u"list-error-card"_s);
        QCOMPARE(card->isVisible(), showsError);
        if (showsError) {
            QCOMPARE(body->findChild<QLabel *>(u"list-error-text"_s)->text(), *body->loader()->errorText());
            // "Tentar novamente" loads again, and a server that answers clears the card.
            server->clearHandlers();
            FakeListData::install(*server);
            body->findChild<QPushButton *>(u"list-retry"_s)->click();
            QTRY_VERIFY(!body->loader()->loading());
            QTRY_VERIFY(!body->loader()->errorText());
            QVERIFY(!card->isVisible());
            QVERIFY(!body->loader()->rows().isEmpty());
        }
    }

    // A list switched to another module, then closed (sign-out) while its request is on the
    // wire: the reply released afterwards reaches nothing of it. A second list of the same
    // session, which shares the customer search, still gets its rows.
    void aReplyHeldPastItsListReachesNothing_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("action");
        QTest::newRow("customers, shared search") << VlModule::Customers << u"Entity.Initial.Read"_s;
        QTest::newRow("catalogue") << VlModule::Catalogue << u"Catalog.Query"_s;
        QTest::newRow("categories") << VlModule::Categories << u"Category.Query"_s;
    }
    void aReplyHeldPastItsListReachesNothing()
    {
        QFETCH(int, module);
        QFETCH(QString, action);
        constexpr int held = 300;
        // Only the first request for the action is held, and that is the closing list's, since the
        // second list is made after it has arrived.
        server->failOn(action, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, held));
        // A plain pointer, because this list has to be deleted in the middle of the test.
        auto *closing = makeWorkspaceListBody(module, service, signedIn());
        QTRY_COMPARE(server->requestsFor(action).size(), 1);
        QVERIFY(closing->loader()->loading());
        // Made while the first list still waits, so that for the customers both hang on the shared
        // search when one of them goes.
        std::unique_ptr<VlWorkspaceListBody> staying(makeWorkspaceListBody(module, service, signedIn()));
        // The list gives up its request in two ways, by changing module and then by being
        // destroyed, before the reply is released.
        closing->setModule(VlModule::Pos);
        delete closing;
        // The held reply arrives; the list still open shows its rows.
        QTRY_VERIFY_WITH_TIMEOUT(!staying->loader()->loading(), 5000);
        // The second list may have its rows from a reply of its own before the held one is
        // released. Waiting 300 + 100 = 400 ms lets the held reply come in, so harm done by it
        // would show here.
        QTest::qWait(held + 100);
        QVERIFY(!staying->loader()->errorText());
        QVERIFY(!staying->loader()->rows().isEmpty());
    }

    // The adapter on its own: the page and the service's failures as the loader reads them.
    void adapterPagesAndMapsErrors()
    {
        VlServiceListRequests requests(service, signedIn());
        // Page 1 is the second page, as pages count from 0. vlRun() waits for the answer and hands
        // back the rows or throws the failure.
        const VlRows rows = vlRun(requests.execute(u"Category.Query"_s, QString(), 1, {{u"Pai"_s, u" "_s}}));
        QVERIFY(rows.isEmpty()); // 8 categories: the second page is empty
        const FakeSoapRequest sent = server->requestsFor(u"Category.Query"_s).last();
        QCOMPARE(sent.job.value(u"Page"_s), u"1"_s);
        QVERIFY(!sent.hasField(u"Pai"_s)); // blank values are left out

        // It shares the working service and differs only in its session id, so the failure comes
        // from the server's session check.
        VlServiceListRequests stranger(service, signedIn(u"not-issued"_s));
        try {
            vlRun(stranger.query(u"Entity.Read"_s, u"7"_s, 0));
            QFAIL("no failure");
        } catch (const VlListError &error) {
            QCOMPARE(error.code, u"SESSION_INVALID"_s);
            QCOMPARE(error.text, u"A sessão terminou."_s);
            QVERIFY(error.fromServer);
        }

        // Signed out meanwhile: the client is gone, the loader gets a connection error.
        auto *gone = new VelmoraService;
        VlServiceListRequests orphan(gone, signedIn());
        delete gone;
        try {
            vlRun(orphan.searchEntities(false, u"abc"_s));
            QFAIL("no failure");
        } catch (const VlListError &error) {
            QCOMPARE(error.code, VelmoraException::connection().code());
        }
    }
};

// QTEST_MAIN supplies main() with an application object and runs the private slots as tests,
// pairing each with its _data slot. The moc file is included after it because the Q_OBJECT class
// is declared in this source file and not in a header.
QTEST_MAIN(TestServiceLists)
#include "tst_service_lists.moc"
