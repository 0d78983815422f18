// The quote editor's two writes, a quote's save and its close, against every shape of reply,
// made in the real editor page in the real web view as a person makes them (a client chosen, a
// window added, notes typed, "Gravar"; "Fechar orçamento" on a saved quote): the server's failure,
// wherever it stands, shows the server's words on the page and leaves the quote as typed and
// unsaved (or open); a reply without its payload is no write; the quote echoed back, whatever it
// says, is saved or closed, and the server then holds what was sent.
#include "component_plugins.h"
#include "fake_backoffice.h"
#include "fake_quote_backoffice.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_service.h"
#include "platform/platform_registry.h"
#include "platform/web_view.h"
#include "quotes/ui/quote_screen.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

class TestHostQuoteWrites : public QObject
{
    Q_OBJECT
    QObject _owner;
    FakeBackoffice _server;
    FakeQuoteBackoffice _quotes;
    VelmoraService _service;
    std::unique_ptr<QuoteScreen> _screen;

    QVariant run(const QString &script) { return vlRun(_screen->state()->view()->evaluate(script), 30000); }

    // A text as a script's literal.
    static QString literal(const QString &text)
    {
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    }

    QString status() { return run(u"document.getElementById('status').textContent"_s).toString(); }
    bool statusIsError()
    {
        return run(u"document.getElementById('status').className"_s).toString().contains(u"error"_s);
    }
    bool unsaved() { return run(u"vlQuoteSavedFingerprint !== vlQuoteFingerprint()"_s).toBool(); }
    QString documento() { return run(u"vlQuoteEditor.quote.documento"_s).toString(); }

    // Presses a button of the page that sends `action`, and waits until the page has its answer:
    // idle again, with something to say.
    bool press(const QString &button, const QString &action)
    {
        const qsizetype sent = _server.requestsFor(action).size();
        run(u"document.getElementById('%1').click(); true"_s.arg(button));
        return QTest::qWaitFor([&] { return _server.requestsFor(action).size() > sent; }, 20000) &&
               QTest::qWaitFor([&] { return !_screen->state()->busy && !status().isEmpty(); }, 20000) &&
               QTest::qWaitFor([&] { return !run(u"document.getElementById('save').disabled"_s).toBool(); }, 20000);
    }

    // A new quote for client 4 with one window and the notes typed, as a person fills it.
    void fillNewQuote(const QString &notes)
    {
        run(u"document.getElementById('new-quote').click();"
            "var c = document.getElementById('client'); c.value = '4'; c.dispatchEvent(new Event('change'));"
            "document.getElementById('width').value = '1500'; document.getElementById('height').value = '1100';"
            "document.getElementById('quantity').value = '2'; document.getElementById('add-item').click();"
            "var n = document.getElementById('notes'); n.value = %1; n.dispatchEvent(new Event('input')); true"_s.arg(
                literal(notes)));
        QCOMPARE(run(u"quoteItems.length"_s).toInt(), 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        QFile asset(VlTranslations::assetPath);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        VlTranslations::loadFromJson(asset.readAll());
        _quotes.install(_server);
        QVERIFY(_server.start());
        _server.trustCaForThisProcess();
        _service.setUri(QUrl(_server.serviceUrl()));
        // Through the host's stand-in, as the program does it: loaded on the first view.
        PlatformRegistry::instance().set(QLatin1String(PlatformComponent::WebView), new LazyWebViewFactory(&_owner));
        const auto session = VelmoraSession::fromRow(
            {{u"Sessao"_s, u"S1"_s}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, u"PT"_s}}, u"demo"_s);
        _screen = std::make_unique<QuoteScreen>(&_service, session, false);
        _screen->resize(1280, 800);
        _screen->show();
        _screen->start();
        QVERIFY(QTest::qWaitFor([&] { return _screen->state()->editorReady(); }, 60000) && _screen->state()->view());
        QVERIFY(QTest::qWaitFor([&] { return run(u"document.getElementById('client').options.length"_s).toInt() > 3; },
                                20000));
    }

    void cleanupTestCase()
    {
        _screen.reset();
        PlatformRegistry::instance().clear();
    }

    // Each row starts from the server's own answers: the shape of the last row goes.
    void init()
    {
        _server.clearHandlers();
        _quotes.install(_server);
        _server.clearRequests();
    }

    void aQuoteWriteIsJudgedByItsReply_data() { WriteShapes::addRows(QStringList{u"Quote.Save"_s, u"Quote.Close"_s}); }
    void aQuoteWriteIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        const bool closing = write == "Quote.Close"_L1;
        const QString notes = WriteShapes::typed(2);
        fillNewQuote(notes);
        if (closing) { // a saved quote, then its close
            QVERIFY(press(u"save"_s, u"Quote.Save"_s));
            QCOMPARE(status(), u"Orçamento gravado."_s);
        }
        const qsizetype quotes = _quotes.quotes().size();
        const QString number = documento();
        WriteShapes::install(_server, write, kind);
        QVERIFY(press(closing ? u"close-quote"_s : u"save"_s, write));
        QCOMPARE(_server.requestsFor(write).size(), 1);
        // The quote's writes answer a payload: a reply without one is no write.
        const std::optional<QString> shown = WriteShapes::shown(kind, u"O servidor não confirmou a operação."_s);
        if (!shown) {
            QVERIFY2(!statusIsError(), qPrintable(status()));
            if (closing) {
                QCOMPARE(status(), u"Orçamento fechado."_s);
                QVERIFY(_quotes.quote(number)->closed);
                return;
            }
            QCOMPARE(status(), u"Orçamento gravado."_s);
            QVERIFY(!unsaved());
            QCOMPARE(_quotes.quotes().size(), quotes + 1);
            const FakeQuoteBackoffice::Quote saved = _quotes.quotes().last();
            QCOMPARE(saved.documento, documento());
            QCOMPARE(saved.entidade, u"4"_s);
            QCOMPARE(saved.observacoes, notes);
            QVERIFY(
                saved.linhasXml.contains(u"<Quantidade>2</Quantidade><Altura>1100</Altura><Largura>1500</Largura>"_s));
            return;
        }
        QVERIFY(statusIsError());
        QVERIFY2(status().contains(*shown), qPrintable(status()));
        QCOMPARE(_quotes.quotes().size(), quotes);
        QCOMPARE(run(u"quoteItems.length"_s).toInt(), 1);
        QCOMPARE(run(u"document.getElementById('notes').value"_s).toString(), notes);
        QCOMPARE(documento(), number);
        if (closing)
            QVERIFY(!_quotes.quote(number)->closed);
        else
            QVERIFY(unsaved());
    }
};

int main(int argc, char *argv[])
{
    // The engine's sandbox refuses to run as root, which only test machines do.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    TestHostQuoteWrites test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_host_quote_writes.moc"
