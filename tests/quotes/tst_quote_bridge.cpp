/*
 * Drives a real quote screen from the page's side: a fake web view calls the screen's handler, the
 * screen talks to a fake back-office, and the tests compare the JSON answer with the requests that
 * reached the server. Server, service and back-office data are made anew around each test, while
 * the fake component factory, the asset folder and the timings are shared by the whole run. A
 * typical test installs a server handler or a one-off fault, opens a screen, waits for its view
 * and then asks for page actions by name. A screen must be gone before cleanup deletes the service
 * it was given, which holds because each test keeps its screen in a local variable.
 */
#include "fake_backoffice.h"
#include "fake_components.h"
#include "fake_quote_backoffice.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "quotes/ui/quote_screen.h"
#include "test_helpers.h"
#include "workspace/screen_factories.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Builds a session that differs from test to test only in its language code. In these tests "PT"
// leads to a page script with locale "pt" and "GB" to one with "en".
VelmoraSession sessionIn(const QString &language)
{
    return VelmoraSession::fromRow({{u"Sessao"_s, u"S-QUOTE-7"_s},
                                    {u"Empresa"_s, u"DEMO1"_s},
                                    {u"Utilizador"_s, u"demo"_s},
                                    {u"Codigo_Lingua"_s, language}},
                                   u"demo"_s);
}

// QJsonDocument takes an object or an array at its root, so the value is wrapped in an array and
// the two brackets are cut off again: true becomes [true], then true. QJsonObject keeps its keys
// sorted, so expected texts must list keys alphabetically, as in {"documento":9,"ok":true}.
QString json(const QJsonValue &value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// One row with a single Payload column, whose text is the JSON that the screen unpacks for save,
// close and read.
FakeSoapReply payloadReply(const QString &text)
{
    return FakeSoapReply::rows({{{u"Payload"_s, text}}});
}
} // namespace

// The quote screen's side of the editor page: its start script, and every page call answered
// through the fake web view against the fake back-office over TLS.
class TestQuoteBridge : public QObject
{
    Q_OBJECT
    FakeBackoffice *_server = nullptr;
    // Replaced by a fresh object before each test, so quotes saved or clients set by one test do
    // not show up in the next.
    FakeQuoteBackoffice _quotes;
    // Made in init() and deleted in cleanup(); the screens receive this raw pointer.
    VelmoraService *_service = nullptr;
    // Installed once for all tests, so its list of created views keeps growing; a test that counts
    // views has to compare with the number before it began.
    FakeComponents _fakes{};
    QTemporaryDir _assets;

    // A screen whose page has been made; its fake view is the factory's last one.
    std::unique_ptr<QuoteScreen> open(std::optional<QString> documento = std::nullopt,
                                      const QString &language = u"PT"_s)
    {
        // Passing a documento puts the screen in consultation of that quote; without one it can
        // save and close quotes.
        auto screen = std::make_unique<QuoteScreen>(_service, sessionIn(language), false, documento);
        // The view may appear only after start() has returned, so events are processed for up to
        // 5000 ms until it is there. ask() and most callers use the view straight away.
        screen->start();
        (void)QTest::qWaitFor([&] { return screen->state()->view() != nullptr; }, 5000);
        return screen;
    }

    // Plays the page: calls the vlQuote handler with [action, params] and blocks until the answer
    // is in. A test that needs something to happen while a call is running must use view->call()
    // itself and keep the future.
    static QJsonValue ask(QuoteScreen &screen, const QString &action, const QJsonObject &params = {})
    {
        // The cast relies on installFakeComponents() having replaced the web view factory in
        // initTestCase().
        auto *view = static_cast<FakeWebView *>(screen.state()->view());
        return vlRun(view->call(u"vlQuote"_s, QJsonArray{action, params}));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends standard paths to Qt's test locations, so a run leaves the user's own settings and
        // data alone.
        QStandardPaths::setTestModeEnabled(true);
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        // Longer than the 400 ms delayed reply in saveTwiceSendsOnce, which therefore still
        // arrives as a good answer.
        VlTimings::current().serviceRequest = std::chrono::milliseconds(2000);
        _fakes = installFakeComponents();
        QVERIFY(_assets.isValid());
        QFile sources(_assets.filePath(u"translation_sources.json"_s));
        QVERIFY(sources.open(QIODevice::WriteOnly));
        // The bytes are UTF-8, \xc3\xb3 for ó and \xc3\xa1 for á. A hex escape swallows every hex
        // digit after it, so a letter from a to f or a digit must not directly follow one; here a
        // backslash and a g end them. The quotes inside the third text check that the script
        // escapes its strings.
        sources.write(QByteArray("[\"Cliente\", \"Estore\", \"Texto \\\"s\xc3\xb3\\\" da p\xc3\xa1gina\"]"));
        sources.close();
        QFile english(_assets.filePath(u"translation_en.json"_s));
        QVERIFY(english.open(QIODevice::WriteOnly));
        // Translates just one of the three sources, which leaves one to the catalogue (Cliente
        // becomes Customer) and one without any translation, which stays as it is. The file is
        // closed, and so written out, when the function ends.
        english.write(QByteArray("{\"Estore\": \"Roller shutter\"}"));
    }

    void init()
    {
        _quotes = FakeQuoteBackoffice();
        _server = new FakeBackoffice;
        // The handlers are in place before the server starts, so no request can meet a server
        // without them. A test may later replace a single one with setHandler().
        _quotes.install(*_server);
        QVERIFY(_server->start());
        // The service connects over TLS, so this server's CA has to be accepted before the first
        // request.
        _server->trustCaForThisProcess();
        _service = new VelmoraService;
        _service->setUri(QUrl(_server->serviceUrl()));
        // Reset here as well, because a failed check in noEditorWithoutScriptOrComponent returns
        // early and would leave the component switched off for the following tests.
        _fakes.webViews->unavailable = false;
    }

    void cleanup()
    {
        // The timings are shared by the whole process and editorReadyWait changes this one.
        // Restoring it here works even when that test stops at a failed check, since cleanup()
        // still runs.
        VlTimings::current().quoteEditorReady = std::chrono::milliseconds(30000);
        // The client goes before the server it is connected to.
        delete _service;
        delete _server;
    }

    // The script, the handler and the folder rule are in place before the page loads; in
    // English the page's own English file wins over the catalogue, for the page and the screen.
    void startScript_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("screenText");
        // In Portuguese the source text is its own translation, so each key maps to itself.
        QTest::newRow("pt") << u"PT"_s
                            << u"window.vlQuoteLocale=\"pt\";window.vlQuoteTranslations={\"Cliente\":\"Cliente\","
                               "\"Estore\":\"Estore\",\"Texto \\\"só\\\" da página\":\"Texto \\\"só\\\" da página\"};"_s
                            << u"Estore"_s;
        // Shows the three outcomes in one script: Cliente from the catalogue, Estore from the
        // page's English file, and the third text unchanged.
        QTest::newRow("en")
            << u"GB"_s
            << u"window.vlQuoteLocale=\"en\";window.vlQuoteTranslations={\"Cliente\":\"Customer\","
               "\"Estore\":\"Roller shutter\",\"Texto \\\"só\\\" da página\":\"Texto \\\"só\\\" da página\"};"_s
            << u"Roller shutter"_s;
    }

    void startScript()
    {
        QFETCH(QString, language);
        QFETCH(QString, script);
        QFETCH(QString, screenText);
        // Built by hand instead of through open(), because assetFolder has to be set before
        // start() reads the translation files.
        QuoteScreen screen(_service, sessionIn(language), false);
        screen.state()->assetFolder = _assets.path() + u'/';
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(screen.state()->view() != nullptr, 5000);
        auto *view = static_cast<FakeWebView *>(screen.state()->view());
        // Comparing whole lists also proves that one script was added and one page loaded, not
        // just that the right one is among them.
        QCOMPARE(view->userScripts, QStringList{script});
        // The page still comes from the compiled-in resources; assetFolder redirects the
        // translation files, not the page.
        QCOMPARE(view->loads, QList<QUrl>{QUrl(u"qrc:/assets/orcamentos/index.html"_s)});
        QCOMPARE(view->keptInFolder, QUrl(u"qrc:/assets/orcamentos/"_s));
        QVERIFY(view->callHandlers.contains(u"vlQuote"_s));
        QCOMPARE(screen.state()->_t(u"Estore"_s), screenText);
        // Having a view is not enough to end loading; that takes the page's report that it
        // finished.
        QVERIFY(screen.state()->loading);
        view->finishLoading(true);
        QVERIFY(!screen.state()->loading);
    }

    // The shipped page's files are read as they are compiled in.
    void shippedAssetsMakeTheScript()
    {
        auto screen = open(std::nullopt, u"GB"_s);
        // value(0) gives an empty string if no script was added, so the checks below fail cleanly
        // instead of reading past the end of the list.
        const QString script = static_cast<FakeWebView *>(screen->state()->view())->userScripts.value(0);
        QVERIFY(script.startsWith(u"window.vlQuoteLocale=\"en\";window.vlQuoteTranslations={"_s));
        QVERIFY(script.contains(u"\"Fechar orçamento\":\"Close quote\""_s));
    }

    // Without its translation files, or without a web view component, there is no page but an
    // error with "Recarregar"; nothing crashes.
    void noEditorWithoutScriptOrComponent()
    {
        // Earlier tests have already added views to this list, so the check below compares with
        // this count rather than with zero.
        const qsizetype before = _fakes.webViews->created.size();
        QuoteScreen missing(_service, sessionIn(u"PT"_s), false);
        missing.state()->assetFolder = _assets.path() + u"/missing/"_s;
        missing.start();
        QTRY_VERIFY_WITH_TIMEOUT(missing.state()->errorText.has_value(), 5000);
        QCOMPARE(*missing.state()->errorText, u"Não foi possível carregar o editor."_s);
        QVERIFY(!missing.state()->startScript);
        QVERIFY(!missing.state()->loading);
        // Without a start script the screen does not even ask the factory for a view.
        QCOMPARE(_fakes.webViews->created.size(), before);

        _fakes.webViews->unavailable = true;
        QuoteScreen noView(_service, sessionIn(u"PT"_s), false);
        noView.start();
        QTRY_VERIFY_WITH_TIMEOUT(noView.state()->errorText.has_value(), 5000);
        QVERIFY(!noView.state()->view());
        // "Recarregar" once the component is there makes the page.
        _fakes.webViews->unavailable = false;
        // With no view yet, reloading makes one; with an existing view it reloads that one, as
        // mainFrameLoadErrorAndReload shows.
        noView.state()->reloadEditor();
        QTRY_VERIFY_WITH_TIMEOUT(noView.state()->view() != nullptr, 5000);
        QVERIFY(!noView.state()->errorText);
    }

    void mainFrameLoadErrorAndReload()
    {
        auto screen = open();
        auto *view = static_cast<FakeWebView *>(screen->state()->view());
        // Reports a failed load of the page, which turns into the same error text as a view that
        // could not be made.
        view->finishLoading(false);
        QCOMPARE(screen->state()->errorText.value_or(QString()), u"Não foi possível carregar o editor."_s);
        screen->state()->reloadEditor();
        // The existing view is reused. The error is cleared and loading set at once, before the
        // new load has any result.
        QCOMPARE(view->reloads, 1);
        QVERIFY(!screen->state()->errorText);
        QVERIFY(screen->state()->loading);
    }

    void listsForThePage()
    {
        // Only clients whose Entidade is a positive whole number reach the page: 7 and 12 stay, in
        // the server's order, while 0, -2, 3.5 and the empty one are dropped.
        _quotes.setClients({{{u"Entidade"_s, u"7"_s}, {u"Nome"_s, u"Vidraria Sul"_s}},
                            {{u"Entidade"_s, u"0"_s}, {u"Nome"_s, u"Zero"_s}},
                            {{u"Entidade"_s, u"-2"_s}, {u"Nome"_s, u"Negativo"_s}},
                            {{u"Entidade"_s, u"3.5"_s}, {u"Nome"_s, u"Fração"_s}},
                            {{u"Entidade"_s, QString()}, {u"Nome"_s, u"Vazio"_s}},
                            {{u"Entidade"_s, u"12"_s}, {u"Nome"_s, u"Caixilharia Norte"_s}}});
        auto screen = open();
        QCOMPARE(
            json(ask(*screen, u"Clientes"_s)),
            u"[{\"entidade\":\"7\",\"nome\":\"Vidraria Sul\"},{\"entidade\":\"12\",\"nome\":\"Caixilharia Norte\"}]"_s);
        // Replies with just two columns, to see what the page gets for the others.
        _server->setHandler(u"Quote.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Documento"_s, u"1038"_s}, {u"Valor_Total"_s, u"10.00"_s}}});
        });
        // Entidade is given as the number 1 and reaches the server as the text "1".
        const QJsonObject row =
            ask(*screen, u"Documentos_Abertos"_s, {{u"Entidade"_s, 1}}).toArray().first().toObject();
        QCOMPARE(row.value(u"documento"_s).toString(), u"1038"_s);
        QCOMPARE(row.value(u"valor"_s).toString(), u"10.00"_s);
        // value() of an absent key is undefined, for which isNull() is false, so this proves that
        // serie is there and set to null. The size of 7 says the same of the row as a whole: a
        // column without a value keeps its key.
        QVERIFY(row.value(u"serie"_s).isNull());
        QCOMPARE(row.size(), 7);
        QCOMPARE(_server->requestsFor(u"Quote.Query"_s).first().field(u"Entidade"_s), u"1"_s);
        const QJsonArray catalog = ask(*screen, u"Catalogo_Precos"_s).toArray();
        QVERIFY(catalog.size() > 5);
        QCOMPARE(catalog.first().toObject().value(u"Grupo"_s).toString(), u"abertura"_s);
        // An unknown action is answered with an error object, not with an exception.
        QCOMPARE(json(ask(*screen, u"Desconhecida"_s)), u"{\"error\":\"Operação de orçamento indisponível.\"}"_s);
    }

    // A save keeps the page's Json and its lines; a second save while one runs is refused
    // without reaching the server.
    void saveTwiceSendsOnce()
    {
        auto screen = open();
        // Set after open(), so that the delay falls on the save. Those 400 ms are the window in
        // which the second save and the close are tried.
        _server->failNext(FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 400));
        // Linhas holds one tab-separated line of eleven fields. The first six and the last go into
        // the XML compared below; branco, fixa, duplo and sem do not.
        const QJsonObject params{
            {u"Entidade"_s, u"2"_s},
            {u"Json"_s, u"{\"items\":[{\"width\":900}]}"_s},
            {u"Linhas"_s, u"JAN-FIXA\tJanela fixa\t1\t900\t900\t97.20\tbranco\tfixa\tduplo\tsem\t0"_s}};
        auto *view = static_cast<FakeWebView *>(screen->state()->view());
        // Not run to its end here: the future is kept so that other calls can be made while the
        // save is under way.
        auto first = view->call(u"vlQuote"_s, QJsonArray{u"Gravar"_s, params});
        // The refusals below depend on the busy flag, so the test waits until the save has set it.
        QTRY_VERIFY_WITH_TIMEOUT(screen->state()->busy, 2000);
        QCOMPARE(json(ask(*screen, u"Gravar"_s, params)), u"{\"error\":\"A gravação já está em curso.\"}"_s);
        // Closing a quote is held back by the same flag as saving, and with the same message.
        QCOMPARE(json(ask(*screen, u"Fechar_Orcamento"_s, {{u"Documento"_s, u"1038"_s}})),
                 u"{\"error\":\"A gravação já está em curso.\"}"_s);
        // Reads go on meanwhile.
        QVERIFY(ask(*screen, u"Clientes"_s).isArray());
        const QJsonObject answer = vlRun(std::move(first)).toObject();
        QCOMPARE(answer.value(u"ok"_s), QJsonValue(true));
        QVERIFY(!screen->state()->busy);
        const auto saves = _server->requestsFor(u"Quote.Save"_s);
        QCOMPARE(saves.size(), 1);
        // The parameters name no Documento, and the save then goes out with 0; the number of the
        // stored quote comes from the answer.
        QCOMPARE(saves.first().field(u"Documento"_s), u"0"_s);
        const auto saved = _quotes.quote(QString::number(answer.value(u"documento"_s).toInteger()));
        QVERIFY(saved);
        QCOMPARE(saved->json, u"{\"items\":[{\"width\":900}]}"_s);
        QCOMPARE(saved->linhasXml,
                 u"<Linhas><Linha><Referencia>JAN-FIXA</Referencia><Descricao>Janela fixa</Descricao>"
                 "<Quantidade>1</Quantidade><Altura>900</Altura><Largura>900</Largura><Preco>97.20</Preco>"
                 "<Caixa>0</Caixa></Linha></Linhas>"_s);
        QCOMPARE(saved->entidade, u"2"_s);
    }

    void saveConfirmation_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("expected");
        // A save counts as confirmed when ok is true or the number 1, and the page then gets a
        // real true. The text "1", 0 and an absent ok all become false, while other fields such as
        // documento and motivo pass through unchanged.
        QTest::newRow("number 1") << u"{\"ok\":1,\"documento\":9}"_s << u"{\"documento\":9,\"ok\":true}"_s;
        QTest::newRow("true") << u"{\"ok\":true}"_s << u"{\"ok\":true}"_s;
        QTest::newRow("text 1") << u"{\"ok\":\"1\"}"_s << u"{\"ok\":false}"_s;
        QTest::newRow("zero") << u"{\"ok\":0,\"motivo\":\"x\"}"_s << u"{\"motivo\":\"x\",\"ok\":false}"_s;
        QTest::newRow("missing") << u"{}"_s << u"{\"ok\":false}"_s;
        // A null text stands for a reply without content, which is an error of its own rather than
        // ok:false.
        QTest::newRow("no payload") << QString() << u"{\"error\":\"O servidor não confirmou a operação.\"}"_s;
    }

    void saveConfirmation()
    {
        QFETCH(QString, payload);
        QFETCH(QString, expected);
        _server->setHandler(u"Quote.Save"_s, [payload](const FakeSoapRequest &) { return payloadReply(payload); });
        auto screen = open();
        QCOMPARE(json(ask(*screen, u"Gravar"_s, {{u"Documento"_s, QJsonValue::Null}})), expected);
        // A null parameter goes out as the text null.
        QCOMPARE(_server->requestsFor(u"Quote.Save"_s).first().field(u"Documento"_s), u"null"_s);
        // The flag is released whatever the server said, including a refusal or an empty reply.
        QVERIFY(!screen->state()->busy);
    }

    void badLineSendsNothing()
    {
        auto screen = open();
        // The line has three fields where a full one has eleven. It is turned down before any
        // request is made, and busy must not stay set on that path.
        QCOMPARE(json(ask(*screen, u"Gravar"_s, {{u"Linhas"_s, u"A\tB\t1"_s}})),
                 u"{\"error\":\"Linha de orçamento inválida.\"}"_s);
        QVERIFY(_server->requestsFor(u"Quote.Save"_s).isEmpty());
        QVERIFY(!screen->state()->busy);
    }

    void closeConfirmedByNumbersOnly_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<bool>("confirmed");
        // Closing is stricter than saving: ok and fechado must both be the number 1, so true is
        // not accepted. The documento in the reply must match the one asked for, 123, but may be a
        // number or text.
        QTest::newRow("numbers") << u"{\"ok\":1,\"fechado\":1,\"documento\":123}"_s << true;
        QTest::newRow("documento as text") << u"{\"ok\":1,\"fechado\":1,\"documento\":\"123\"}"_s << true;
        QTest::newRow("ok true") << u"{\"ok\":true,\"fechado\":1,\"documento\":123}"_s << false;
        QTest::newRow("fechado true") << u"{\"ok\":1,\"fechado\":true,\"documento\":123}"_s << false;
        QTest::newRow("another quote") << u"{\"ok\":1,\"fechado\":1,\"documento\":124}"_s << false;
        QTest::newRow("no documento") << u"{\"ok\":1,\"fechado\":1}"_s << false;
    }

    void closeConfirmedByNumbersOnly()
    {
        QFETCH(QString, payload);
        QFETCH(bool, confirmed);
        _server->setHandler(u"Quote.Close"_s, [payload](const FakeSoapRequest &) { return payloadReply(payload); });
        auto screen = open();
        const QJsonObject answer =
            ask(*screen, u"Fechar_Orcamento"_s, {{u"Documento"_s, 123}, {u"Stamp"_s, u"S9"_s}}).toObject();
        // A confirmed reply reaches the page with its fields; any other is replaced by the error
        // text.
        if (confirmed)
            QCOMPARE(answer.value(u"fechado"_s).toInt(), 1);
        else
            QCOMPARE(answer.value(u"error"_s).toString(), u"O servidor não confirmou a operação."_s);
        const auto closes = _server->requestsFor(u"Quote.Close"_s);
        // The request goes out once in every row, so an unconfirmed close is not sent again.
        QCOMPARE(closes.size(), 1);
        QCOMPARE(closes.first().field(u"Documento"_s), u"123"_s);
        QCOMPARE(closes.first().field(u"Stamp"_s), u"S9"_s);
        QVERIFY(!screen->state()->busy);
    }

    // Consultation of quote 45: reading that quote only, nothing written.
    void consultationRefusesOthers()
    {
        _server->setHandler(u"Quote.Read"_s, [](const FakeSoapRequest &) { return payloadReply(u"{\"ok\":1}"_s); });
        auto screen = open(u"45"_s);
        QCOMPARE(screen->state()->mode(), QuoteScreenMode::Consultation);
        QCOMPARE(screen->state()->title(), u"Apenas consulta"_s);
        // Attached before Editor_Pronto is called, because the signal has already been emitted by
        // the time that call has answered.
        QSignalSpy load(screen->state(), &_QuoteScreenState::consultationLoadRequested);
        QCOMPARE(json(ask(*screen, u"Editor_Pronto"_s)), u"{\"ok\":true}"_s);
        QCOMPARE(load.size(), 1);
        // The ready page gets the consulted quote: one read of quote 45.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->state()->consultationLoading, 5000);
        QCOMPARE(_server->requestsFor(u"Quote.Read"_s).size(), 1);
        // Looks at the first request of any kind, so it also shows that nothing else was sent
        // before the read.
        QCOMPARE(_server->requests().first().field(u"Documento"_s), u"45"_s);
        // Emptied so that the check after the four refusals proves that none of them reached the
        // server.
        _server->clearRequests();
        QCOMPARE(json(ask(*screen, u"Gravar"_s, {{u"Documento"_s, u"45"_s}})), u"{\"error\":\"Apenas consulta\"}"_s);
        QCOMPARE(json(ask(*screen, u"Fechar_Orcamento"_s, {{u"Documento"_s, u"45"_s}})),
                 u"{\"error\":\"Apenas consulta\"}"_s);
        // Reading is allowed by number: 46 is refused here, while the same action with 45 goes
        // through further down.
        QCOMPARE(json(ask(*screen, u"Linhas_Documento"_s, {{u"Documento"_s, u"46"_s}})),
                 u"{\"error\":\"Apenas consulta\"}"_s);
        QCOMPARE(json(ask(*screen, u"Documentos_Abertos"_s, {{u"Entidade"_s, u"1"_s}})),
                 u"{\"error\":\"Apenas consulta\"}"_s);
        QVERIFY(_server->requests().isEmpty());
        QCOMPARE(json(ask(*screen, u"Linhas_Documento"_s, {{u"Documento"_s, u"45"_s}})), u"{\"ok\":1}"_s);
        QCOMPARE(_server->requestsFor(u"Quote.Read"_s).size(), 1);
        QCOMPARE(_server->requests().size(), 1);
        // The refusal shows on the overlay while the quote is not loaded.
        QCOMPARE(screen->state()->errorText.value_or(QString()), u"Apenas consulta"_s);
    }

    void editorReadyWait()
    {
        // Short enough for the wait to run out well within the 3000 ms that vlRun allows below.
        VlTimings::current().quoteEditorReady = std::chrono::milliseconds(200);
        auto screen = open();
        try {
            vlRun(screen->state()->_ensureEditor(), 3000);
            // Reached only if the wait succeeds although the page has not called Editor_Pronto.
            QFAIL("the editor counted as ready without its call");
        } catch (const VelmoraException &e) {
            QCOMPARE(e.text(), u"Não foi possível carregar o editor."_s);
        }
        // Started before the page reports ready, so this covers a waiter that is released by the
        // call. The earlier wait that ran out must not block a new one.
        auto waiting = screen->state()->_ensureEditor();
        QCOMPARE(json(ask(*screen, u"Editor_Pronto"_s)), u"{\"ok\":true}"_s);
        vlRun(std::move(waiting), 3000);
        // Once ready, also after a reload of the page: answered at once, without a wait.
        static_cast<FakeWebView *>(screen->state()->view())->startLoading();
        // Far longer than the test could take, so a wait started by mistake could not end
        // unnoticed.
        VlTimings::current().quoteEditorReady = std::chrono::minutes(10);
        // Checked without processing events in between: the future has to be complete when it is
        // returned.
        const auto ready = screen->state()->_ensureEditor();
        QVERIFY(ready.isReady());
    }

    // Broken replies and an expired session answer the page with an error and free the screen.
    void brokenRepliesClearBusy_data()
    {
        // The mode travels as an int and is cast back to the enum in the test.
        QTest::addColumn<int>("mode");
        QTest::newRow("cut") << int(FakeSoapReply::Mode::CutMidReply);
        QTest::newRow("not XML") << int(FakeSoapReply::Mode::NotXml200);
        QTest::newRow("session expired") << int(FakeSoapReply::Mode::SessionExpired);
    }

    void brokenRepliesClearBusy()
    {
        QFETCH(int, mode);
        auto screen = open();
        // Set once the screen is open, so that the fault hits the save.
        _server->failNext(FakeSoapReply::withMode(FakeSoapReply::Mode(mode)));
        const QJsonObject answer = ask(*screen, u"Gravar"_s, {{u"Entidade"_s, u"1"_s}}).toObject();
        // The answer holds the error and nothing else, so the page cannot take it for a partly
        // successful save.
        QCOMPARE(answer.size(), 1);
        QVERIFY(!answer.value(u"error"_s).toString().isEmpty());
        QVERIFY(!screen->state()->busy);
        QVERIFY(screen->isEnabled());
    }

    // "Histórico de orçamentos" opens the screen in history mode; "Fechar" ends the route.
    void workspaceRouteOpensTheScreen()
    {
        // Registers the quote screen with the shared factories; the clear() at the end removes it
        // again for later tests.
        QuoteScreen::installWorkspaceRoute();
        WorkspaceScreenArgs args;
        args.service = _service;
        args.session = sessionIn(u"PT"_s);
        args.history = true;
        std::unique_ptr<WorkspaceRoute> route(WorkspaceScreenFactories::screen(WorkspaceScreenKind::Quote)(args));
        // The test owns both the route and its view. The screen is declared last and so destroyed
        // first, while the route still exists.
        std::unique_ptr<QuoteScreen> screen(qobject_cast<QuoteScreen *>(route->view()));
        QVERIFY(screen);
        QCOMPARE(screen->state()->mode(), QuoteScreenMode::History);
        QCOMPARE(screen->state()->title(), u"Histórico de orçamentos"_s);
        // The page loads behind the landing.
        QTRY_VERIFY_WITH_TIMEOUT(screen->state()->view() != nullptr, 5000);
        // The screen itself is not shown, so isVisible() would be false in any case. isVisibleTo()
        // asks whether the view would appear if the screen did, which tells that the landing still
        // hides it.
        QVERIFY(!screen->state()->view()->widget()->isVisibleTo(screen.get()));
        QSignalSpy finished(route.get(), &WorkspaceRoute::finished);
        screen->findChild<QPushButton *>(u"quote-close"_s)->click();
        QCOMPARE(finished.size(), 1);
        // An invalid value means the route ended without a result.
        QVERIFY(!finished.first().first().isValid());
        WorkspaceScreenFactories::clear();
    }

    // Closing asks nothing; Escape and "Fechar" are refused while a save runs.
    void leavingRefusedWhileBusy()
    {
        auto screen = open();
        QSignalSpy closed(screen.get(), &QuoteScreen::closed);
        // Set directly in place of a running save, so no server reply or timing is involved.
        screen->state()->busy = true;
        QTest::keyClick(screen.get(), Qt::Key_Escape);
        QCOMPARE(closed.size(), 0);
        screen->state()->busy = false;
        QTest::keyClick(screen.get(), Qt::Key_Escape);
        // Exactly one signal: the key pressed while busy was dropped, not kept for later.
        QCOMPARE(closed.size(), 1);
    }
};

// Makes the application object that the widgets need and runs the slots. The moc include after it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestQuoteBridge)
#include "tst_quote_bridge.moc"
