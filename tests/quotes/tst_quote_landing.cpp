/*
 * Drives QuoteScreen through its history landing, the opening of a quote in its page and its
 * consultation, with a fake back-office answering the service and a fake web view recording the
 * scripts the screen evaluates. A test builds a screen with open(), waits for its state to settle,
 * then acts through the state objects or by clicking widgets. Answers are looked up by the exact
 * text of a script, so a test registers them before the action that evaluates it and compares the
 * evaluated list afterwards. Server, service and quote data are made anew for each test, while
 * language, timings and fake components belong to the whole process.
 */
#include "entities/ui/vl_value_list.h"
#include "fake_backoffice.h"
#include "fake_components.h"
#include "fake_quote_backoffice.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "quotes/ui/quote_history_dialog.h"
#include "quotes/ui/quote_history_landing.h"
#include "quotes/ui/quote_screen.h"
#include "test_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Built from the same row at each call, so the screen and a test that calls the service directly
// act for the same company, user and language.
VelmoraSession session()
{
    return VelmoraSession::fromRow({{u"Sessao"_s, u"S-QUOTE-9"_s},
                                    {u"Empresa"_s, u"DEMO1"_s},
                                    {u"Utilizador"_s, u"demo"_s},
                                    {u"Codigo_Lingua"_s, u"PT"_s}},
                                   u"demo"_s);
}

// Has to match the screen's script character for character, because the fake view finds its answer
// by that text. It is true when quoteItems holds something, the page is not read-only and the
// saved fingerprint differs from the current one. The typeof test covers a page that never
// declared quoteItems, where a plain use of the name would throw.
const QString unsavedTest = u"(typeof quoteItems!=='undefined'&&!!quoteItems&&quoteItems.length>0&&"
                            "!window.vlQuoteReadOnly&&window.vlQuoteSavedFingerprint!==vlQuoteFingerprint())"_s;

// Gives "name=value" texts in the order of request.fields, so comparing with a list checks number
// and order as well as values.
QStringList fieldsOf(const FakeSoapRequest &request)
{
    QStringList fields;
    for (const auto &[name, value] : request.fields)
        fields.append(name + u'=' + value);
    return fields;
}

// The answer of a page that opened the quote. The value has to be the boolean true: the number 1
// is refused, as openFailuresReachTheTable shows.
const QVariant opened = QVariantMap{{u"ok"_s, true}};

// A text as a JSON string.
QString jsonString(const QString &text)
{
    // QJsonDocument takes an array or an object at the top, not a bare text, so the text travels
    // in an array of one and the two brackets are cut off again, leaving the quotes and escapes.
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}
} // namespace

// The quote screen's history landing and its read-only consultation, against the fake
// back-office over TLS and a fake web view whose answers the test sets.
class TestQuoteLanding : public QObject
{
    Q_OBJECT
    FakeBackoffice *_server = nullptr;
    // Tests change it after it is installed on the server, and the server's next answers follow
    // the change.
    FakeQuoteBackoffice _quotes;
    VelmoraService *_service = nullptr;
    // Installed once for the whole run, so a test that counts opened addresses clears the list
    // first.
    FakeComponents _fakes{};

    // A screen whose page is made and, when ready, has called Editor_Pronto.
    std::unique_ptr<QuoteScreen> open(bool history, std::optional<QString> documento = std::nullopt, bool ready = true)
    {
        auto screen = std::make_unique<QuoteScreen>(_service, session(), history, documento);
        screen->resize(1200, 760);
        screen->show();
        // The page is not there as soon as start returns. view() casts whatever pointer it finds,
        // so the helper waits up to five seconds for one before anything is called on it.
        screen->start();
        (void)QTest::qWaitFor([&] { return screen->state()->view() != nullptr; }, 5000);
        // Plays the page's side of the bridge. Running the call to its end means the screen has
        // dealt with it before the test goes on; a test that needs to register answers first, or
        // no ready page at all, passes false.
        if (ready)
            vlRun(view(*screen)->call(u"vlQuote"_s, QJsonArray{u"Editor_Pronto"_s, QJsonObject{}}));
        return screen;
    }

    // The cast is unchecked and relies on the fake components installed in initTestCase.
    static FakeWebView *view(QuoteScreen &screen) { return static_cast<FakeWebView *>(screen.state()->view()); }

    // Also an unchecked cast, used here on screens opened with history set to true.
    static QuoteHistoryLanding *landing(QuoteScreen &screen)
    {
        return static_cast<QuoteHistoryLanding *>(screen.historySlot());
    }

    // The landing of client 1 with its table loaded.
    static QuoteHistoryDialog *tableOfClientOne(QuoteScreen &screen)
    {
        // The clients have to be read before one is chosen, and the table has to exist and be idle
        // before its rows mean anything. Either wait running out gives null, which the callers
        // check before using the table.
        if (!QTest::qWaitFor([&] { return screen.state()->historyClients.has_value(); }, 5000))
            return nullptr;
        screen.state()->chooseClient(u"1"_s);
        if (!QTest::qWaitFor([&] { return landing(screen)->table() && !landing(screen)->table()->state()->busy; },
                             5000))
            return nullptr;
        return landing(screen)->table();
    }

    // An unknown number gives an empty row and no failure, so callers must name a document that
    // client 1 has.
    static VelmoraRow rowOf(const QuoteHistoryDialog &table, const QString &documento)
    {
        for (const VelmoraRow &row : table.state()->rows)
            if (row.value(u"Documento") == documento)
                return row;
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points QStandardPaths at separate folders, so a run leaves the user's own
        // settings and caches alone.
        QStandardPaths::setTestModeEnabled(true);
        // The expected texts are Portuguese, so the language is fixed before a screen is built.
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        QFile asset(VlTranslations::assetPath);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        VlTranslations::loadFromJson(asset.readAll());
        // Shorter than the five-second waits in the tests, so a request that gets no answer can
        // fail and show its error before the wait gives up.
        VlTimings::current().serviceRequest = std::chrono::milliseconds(3000);
        _fakes = installFakeComponents();
    }

    void init()
    {
        // Replaces the contents, so clients set by the previous test are gone.
        _quotes = FakeQuoteBackoffice();
        _server = new FakeBackoffice;
        _quotes.install(*_server);
        // The handlers are in place before the server starts, its address is asked for once it is
        // running, and its certificate authority is trusted before the service can make a TLS
        // request.
        QVERIFY(_server->start());
        _server->trustCaForThisProcess();
        _service = new VelmoraService;
        _service->setUri(QUrl(_server->serviceUrl()));
    }

    void cleanup()
    {
        // A failed check returns from a test at once and can leave a dialog open. Deleting until
        // no modal widget is active keeps it from blocking the windows of the next test.
        while (QWidget *modal = QApplication::activeModalWidget())
            delete modal;
        // Put back here and not at the end of pageNeverReady, so the short wait is undone even
        // when that test stops halfway.
        VlTimings::current().quoteEditorReady = std::chrono::milliseconds(30000);
        // The service goes before the server it talks to.
        delete _service;
        delete _server;
    }

    // Only whole client codes above 0 are listed; a client without a name is "Sem descrição".
    void clientsOfTheLanding()
    {
        // Set before the screen opens, as opening reads the clients. Code 0 is not above zero,
        // "abc" and the empty text are not numbers, so 17 is left although it has no Nome.
        _quotes.setClients({{{u"Entidade"_s, u"0"_s}, {u"Nome"_s, u"Zero"_s}},
                            {{u"Entidade"_s, u"abc"_s}, {u"Nome"_s, u"Letras"_s}},
                            {{u"Entidade"_s, u"17"_s}},
                            {{u"Entidade"_s, QString()}, {u"Nome"_s, u"Vazio"_s}}});
        auto screen = open(true);
        QTRY_VERIFY_WITH_TIMEOUT(screen->state()->historyClients.has_value(), 5000);
        QCOMPARE(screen->state()->historyClients->size(), 1);
        QCOMPARE(screen->state()->historyClients->first().value(u"Entidade"), u"17"_s);
        QTRY_VERIFY(landing(*screen)->clientPicker());
        screen->state()->chooseClient(u"17"_s);
        QTRY_COMPARE(landing(*screen)->clientPicker()->shownText(), u"Sem descrição"_s);
        QTRY_VERIFY(landing(*screen)->table());
    }

    // A failed read of the clients shows its text with "Recarregar", which reads them again.
    void clientsFailThenReload()
    {
        // The first read meets the fault and the one started by the click does not, so a single
        // test sees both outcomes.
        _server->failOn(u"Quote.Clients"_s, 1, FakeSoapReply::fault(u"Serviço de orçamentos parado"_s));
        auto screen = open(true);
        QTRY_VERIFY_WITH_TIMEOUT(screen->state()->errorText.has_value(), 5000);
        // A failed read leaves no list at all, which differs from a list that was read and is
        // empty.
        QVERIFY(!screen->state()->historyClients);
        auto *reload = landing(*screen)->findChild<QPushButton *>(u"quote-landing-reload"_s);
        QTRY_VERIFY(reload->isVisible());
        reload->click();
        QTRY_VERIFY_WITH_TIMEOUT(screen->state()->historyClients.has_value(), 5000);
        QVERIFY(!screen->state()->errorText);
    }

    // The table of the chosen client reads its history; "Consultar" reads the quote and opens it
    // in the page with the exact call; the landing gives way to the editor.
    void consultFromTheHistory()
    {
        auto screen = open(true);
        QuoteHistoryDialog *table = tableOfClientOne(*screen);
        QVERIFY(table);
        const auto queries = _server->requestsFor(u"Quote.Query"_s);
        QCOMPARE(fieldsOf(queries.last()), (QStringList{u"Entidade=1"_s, u"Historico=1"_s, u"Tabela=1"_s}));
        QCOMPARE(table->state()->rows.size(), 11);

        // QJsonObject keeps its keys sorted, capitals ahead of small letters, which puts Entidade
        // and Stamp before documento. The json member is itself a text holding JSON, so jsonString
        // escapes it once more. The document is the number 1038 inside data but the text "1038"
        // beside it.
        const QString call =
            u"(()=>{try{vlQuoteOpenHistory({\"copy\":false,\"data\":{\"Entidade\":\"1\",\"Observacoes\":\"Moradia em "
            "Setúbal: sala e quartos\",\"Stamp\":\"S1\",\"documento\":1038,\"entidade\":\"1\",\"json\":"_s +
            jsonString(_quotes.quote(u"1038"_s)->json) +
            u",\"observacoes\":\"Moradia em Setúbal: sala e quartos\",\"ok\":1},\"documento\":\"1038\","
            "\"entidade\":\"1\",\"observacoes\":\"Moradia em Setúbal: sala e quartos\"});return {ok:true};}"
            "catch(e){return {error:e.message};}})()"_s;
        view(*screen)->results.insert(call, opened);
        vlRun(table->state()->choose(rowOf(*table, u"1038"_s), false));
        QCOMPARE(view(*screen)->evaluated.last(), call);
        QVERIFY(!table->state()->error);
        QVERIFY(screen->state()->editorOpened);
        // The landing lets go of its table once the editor is open, so the table pointer must not
        // be used from here on.
        QTRY_VERIFY(!landing(*screen)->table());
        QVERIFY(screen->findChild<QToolButton *>(u"quote-back-to-history"_s)->isVisible());
    }

    // The page's open function throws: its message reaches the table and the landing stays; a
    // page that answers no object is "O servidor não confirmou a operação.".
    void openFailuresReachTheTable_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("thrown") << QVariant(QVariantMap{{u"error"_s, u"Orçamento ilegível"_s}})
                                << u"Orçamento ilegível"_s;
        QTest::newRow("not an object") << QVariant(u"feito"_s) << u"O servidor não confirmou a operação."_s;
        // A loose conversion would take 1 for true; this row keeps the check strict.
        QTest::newRow("ok not true") << QVariant(QVariantMap{{u"ok"_s, 1}})
                                     << u"O servidor não confirmou a operação."_s;
    }

    void openFailuresReachTheTable()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, error);
        auto screen = open(true);
        QuoteHistoryDialog *table = tableOfClientOne(*screen);
        QVERIFY(table);
        const VelmoraRow row = rowOf(*table, u"1002"_s);
        // Reads the quote just as a client of the service would, so the expected script carries
        // the server's own payload without spelling it out. openCall then builds the text under
        // which the answer is filed.
        const QJsonObject data = QuoteService::payloadOf(vlRun(_service->execute(
            session(), u"Quote.Read"_s,
            VelmoraExecuteOptions().withFields(VelmoraFields{{u"Documento"_s, u"1002"_s}}).withEmptyFields())));
        view(*screen)->results.insert(
            _QuoteScreenState::openCall(u"vlQuoteOpenHistory"_s,
                                        QJsonObject{{u"documento"_s, u"1002"_s},
                                                    {u"entidade"_s, u"1"_s},
                                                    {u"observacoes"_s, data.value(u"observacoes"_s)},
                                                    {u"data"_s, data},
                                                    {u"copy"_s, false}}),
            answer);
        vlRun(table->state()->choose(row, false));
        QCOMPARE(table->state()->error.value_or(QString()), error);
        QVERIFY(!screen->state()->editorOpened);
        // The same object must still be there, not a new table for the same client, since the
        // error is shown on it.
        QCOMPARE(landing(*screen)->table(), table);
    }

    // A copy asks for the new quote's client: nothing is preselected when the landing's client
    // is not among the clients, "Copiar para novo" waits for a choice, and "Cancelar" opens nothing.
    void copyAsksForTheClient()
    {
        auto screen = open(true);
        QuoteHistoryDialog *table = tableOfClientOne(*screen);
        QVERIFY(table);
        // Changed after the table has loaded: client 1 is still the landing's choice, but the copy
        // dialog now offers 2 and 3 and finds nothing to preselect.
        _quotes.setClients({{{u"Entidade"_s, u"2"_s}, {u"Nome"_s, u"Maria do Carmo Ferreira"_s}},
                            {{u"Entidade"_s, u"3"_s}, {u"Nome"_s, u"Hotel Miradouro do Sado"_s}}});
        const qsizetype evaluations = view(*screen)->evaluated.size();
        // The task cannot end until the dialog is answered, so it is kept, the dialog is worked
        // meanwhile, and it is run to its end after the click.
        auto copying = table->state()->choose(rowOf(*table, u"1038"_s), true);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QuoteCopyClientDialog *>(QApplication::activeModalWidget()), 5000);
        auto *dialog = qobject_cast<QuoteCopyClientDialog *>(QApplication::activeModalWidget());
        QVERIFY(!dialog->picker()->value());
        QVERIFY(!dialog->copyButton()->isEnabled());
        dialog->findChild<QPushButton *>(u"quote-copy-cancel"_s)->click();
        vlRun(std::move(copying));
        QVERIFY(!table->state()->error);
        // Cancelling is no error and evaluates no script.
        QCOMPARE(view(*screen)->evaluated.size(), evaluations);

        // With a client picked the copy opens for that client.
        copying = table->state()->choose(rowOf(*table, u"1038"_s), true);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QuoteCopyClientDialog *>(QApplication::activeModalWidget()), 5000);
        dialog = qobject_cast<QuoteCopyClientDialog *>(QApplication::activeModalWidget());
        auto choosing = dialog->picker()->choose();
        QTRY_VERIFY(dialog->picker()->openDialog());
        // Counted from 0, so this is the second client, code 3, which the last check looks for in
        // the script.
        dialog->picker()->openDialog()->pick(1);
        vlRun(std::move(choosing));
        QVERIFY(dialog->copyButton()->isEnabled());
        dialog->copyButton()->click();
        vlRun(std::move(copying));
        // The payload stands between copy and documento in the sorted keys, so the start and the
        // identifiers are compared and the payload is left out.
        const QString last = view(*screen)->evaluated.last();
        QVERIFY(last.startsWith(u"(()=>{try{vlQuoteOpenHistory({\"copy\":true,"_s));
        QVERIFY(last.contains(u"\"documento\":\"1038\",\"entidade\":\"3\""_s));
    }

    // "Voltar ao histórico" asks only when the page holds unsaved changes.
    void backToTheHistory_data()
    {
        QTest::addColumn<QVariant>("unsaved");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("leave");
        QTest::newRow("nothing changed") << QVariant(false) << false << true;
        // An invalid QVariant stands for a page that gives no answer. It counts as unchanged, so
        // the screen leaves without asking.
        QTest::newRow("no answer") << QVariant() << false << true;
        QTest::newRow("changed, cancel") << QVariant(true) << true << false;
        QTest::newRow("changed, continue") << QVariant(true) << true << true;
    }

    void backToTheHistory()
    {
        QFETCH(QVariant, unsaved);
        QFETCH(bool, asks);
        QFETCH(bool, leave);
        auto screen = open(true);
        screen->state()->chooseClient(u"1"_s);
        // Set by hand, so the test starts from an open editor without reading a quote or running
        // its open script.
        screen->state()->editorOpened = true;
        // Going back raises the number by one and cancelling leaves it, so the earlier value is
        // kept for the comparison.
        const int generation = screen->state()->landingGeneration;
        view(*screen)->results.insert(unsavedTest, unsaved);
        auto going = screen->state()->_backToHistory();
        if (asks) {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()), 5000);
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QCOMPARE(box->text(), u"Existem alterações por gravar. Continuar sem as guardar?"_s);
            if (leave)
                box->findChild<QPushButton *>(u"quote-leave-continue"_s)->click();
            else
                box->reject();
        }
        vlRun(std::move(going));
        // The page is asked in all four cases, also where no box follows.
        QCOMPARE(view(*screen)->evaluated.last(), unsavedTest);
        QCOMPARE(screen->state()->editorOpened, !leave);
        QCOMPARE(screen->state()->landingGeneration, generation + (leave ? 1 : 0));
        // No client is chosen again, so the table's return shows that the earlier choice of client
        // 1 was kept.
        if (leave)
            QTRY_VERIFY_WITH_TIMEOUT(landing(*screen)->table(), 5000);
    }

    // Consultation: one Quote.Read however often the page says it is ready; a payload without a
    // client hands the page the text null; a refused open shows on the cover with "Recarregar".
    void consultation()
    {
        // Echoes the document as text and leaves out client and remarks: 57 gives ok and
        // documento, nothing else. That is why the expected script has "null" in quotes for the
        // client and an empty text for the remarks.
        _server->setHandler(u"Quote.Read"_s, [](const FakeSoapRequest &request) {
            return FakeSoapReply::rows(
                {{{u"Payload"_s, u"{\"ok\":1,\"documento\":\""_s + request.field(u"Documento"_s) + u"\"}"_s}}});
        });
        // Opened without the ready call, so that the answer can be registered before the page
        // speaks.
        auto screen = open(false, u"57"_s, false);
        const QString call = u"(()=>{try{vlQuoteOpenConsultation({\"copy\":false,\"data\":{\"documento\":\"57\","
                             "\"ok\":1},\"documento\":\"57\",\"entidade\":\"null\",\"observacoes\":\"\"});"
                             "return {ok:true};}catch(e){return {error:e.message};}})()"_s;
        view(*screen)->results.insert(call, QVariantMap{{u"error"_s, u"Página desatualizada"_s}});
        auto *page = view(*screen);
        // Both calls are started before either is awaited, so they overlap; one read and one
        // script must come of the pair.
        auto first = page->call(u"vlQuote"_s, QJsonArray{u"Editor_Pronto"_s, QJsonObject{}});
        auto second = page->call(u"vlQuote"_s, QJsonArray{u"Editor_Pronto"_s, QJsonObject{}});
        vlRun(std::move(first));
        vlRun(std::move(second));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->state()->consultationLoading, 5000);
        QCOMPARE(_server->requestsFor(u"Quote.Read"_s).size(), 1);
        QCOMPARE(page->evaluated, QStringList{call});
        QCOMPARE(screen->state()->errorText.value_or(QString()), u"Página desatualizada"_s);
        // A refused open does not count as loaded, though the read itself succeeded.
        QVERIFY(!screen->state()->consultationLoaded);
        auto *reload = screen->consultationSlot()->findChild<QPushButton *>(u"quote-consultation-reload"_s);
        QTRY_VERIFY(reload->isVisible());

        // "Recarregar" loads the page again; its next ready call opens the quote.
        page->results.insert(call, opened);
        reload->click();
        QCOMPARE(page->reloads, 1);
        // The fake counts the reload and the test plays the page: loading starts, then the ready
        // call comes again. Unlike the repeated call above, this one leads to a second read and a
        // second script.
        page->startLoading();
        vlRun(page->call(u"vlQuote"_s, QJsonArray{u"Editor_Pronto"_s, QJsonObject{}}));
        QTRY_VERIFY_WITH_TIMEOUT(screen->state()->consultationLoaded, 5000);
        QVERIFY(!screen->state()->errorText);
        QCOMPARE(_server->requestsFor(u"Quote.Read"_s).size(), 2);
        QCOMPARE(view(*screen)->evaluated.size(), 2);
    }

    // A history open waits for the page; a page that never gets ready fails in the table.
    void pageNeverReady()
    {
        // Set before the screen opens; cleanup puts the usual 30000 ms back.
        VlTimings::current().quoteEditorReady = std::chrono::milliseconds(200);
        auto screen = open(true, std::nullopt, false);
        QuoteHistoryDialog *table = tableOfClientOne(*screen);
        QVERIFY(table);
        // Returns although nobody calls Editor_Pronto, because the wait for the page gives up
        // after 200 ms. The script must not have been evaluated by then.
        vlRun(table->state()->choose(rowOf(*table, u"1038"_s), false));
        QCOMPARE(table->state()->error.value_or(QString()), u"Não foi possível carregar o editor."_s);
        QVERIFY(view(*screen)->evaluated.isEmpty());
    }

    // A row's cut sheet is the saved-quote action's: the file of the row's client opens, and a
    // row whose file the client lacks shows why in the table.
    void rowActionsAreTheSavedQuoteActions()
    {
        auto screen = open(true);
        QuoteHistoryDialog *table = tableOfClientOne(*screen);
        QVERIFY(table);
        _fakes.urlOpener->opened.clear();
        // The action goes through run, which turns a failure into the table's error; the second
        // half of the test depends on that.
        vlRun(table->state()->run([table, row = rowOf(*table, u"1015"_s)]() -> QCoro::Task<> {
            auto opening = table->state()->actions().openCutSheet(row);
            co_await std::move(opening);
        }));
        QVERIFY(!table->state()->error);
        // The files are asked for by the row's client, 1, and not by the document number.
        QCOMPARE(_server->requestsFor(u"Entity.File.Query"_s).last().job.value(u"Query"_s), u"1"_s);
        QCOMPARE(_fakes.urlOpener->opened.size(), 1);
        QVERIFY(_fakes.urlOpener->opened.first().path().endsWith(u"/ficheiros/corte_1015.pdf"_s));

        // A changed copy: it still belongs to client 1, who has no file named corte_9999.pdf. The
        // count of opened addresses therefore stays at one.
        VelmoraRow missing = rowOf(*table, u"1015"_s);
        missing.insert(u"Corte_Ficheiro"_s, u"corte_9999.pdf"_s);
        vlRun(table->state()->run([table, missing]() -> QCoro::Task<> {
            auto opening = table->state()->actions().openCutSheet(missing);
            co_await std::move(opening);
        }));
        QVERIFY(table->state()->error.has_value());
        QCOMPARE(_fakes.urlOpener->opened.size(), 1);
    }
};

// QTEST_MAIN makes the QApplication the widgets need. The moc file is included because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestQuoteLanding)
#include "tst_quote_landing.moc"
