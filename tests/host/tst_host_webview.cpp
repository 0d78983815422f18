#include "component_plugins.h"
#ifdef VELMORA_DEMO_TRUST
#include "webview/demo_trust.h"
#endif
#include "documents/ui/document_preview_dialog.h"
#include "entities/entity_map_utils.h"
#include "fake_backoffice.h"
#include "fake_quote_backoffice.h"
#include "foundation/connections/login_controller.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/service/velmora_service.h"
#include "foundation/ui/vl_theme.h"
#include "platform/platform_registry.h"
#include "platform/web_view.h"
#include "quotes/ui/quote_screen.h"
#include "shipped_assets.h"
#include "test_helpers.h"

#include <QCoroTimer>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Certificates made for one test by openssl: two unrelated CAs, and server certificates the
// first one issued for this machine's loopback address and for another host.
struct LoopbackPki
{
    QTemporaryDir dir;
    QString error;

    bool run(const QStringList &args)
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"openssl"_s, args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            error = u"openssl "_s + args.join(u' ') + u": "_s + QString::fromLocal8Bit(p.readAll());
            return false;
        }
        return true;
    }
    bool ca(const QString &name)
    {
        static int serial = 0;
        return run({u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                    u"-nodes"_s, u"-keyout"_s, name + u".key"_s, u"-out"_s, name + u".pem"_s, u"-days"_s, u"30"_s,
                    u"-subj"_s, u"/CN=Velmora Report CA %1 %2"_s.arg(name).arg(++serial), u"-addext"_s,
                    u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s, u"keyUsage=critical,keyCertSign,cRLSign"_s});
    }
    // A server certificate issued by the demo CA: its alternative names (none: empty), the key
    // ("ec" or "rsa:BITS"), the signature's digest, the subject's common name and its extended
    // key usage (none: empty).
    bool server(const QString &name, const QString &altNames, const QString &key = u"ec"_s,
                const QString &digest = u"-sha256"_s, const QString &commonName = u"report"_s,
                const QString &usage = u"serverAuth"_s)
    {
        QFile ext(dir.filePath(name + u".ext"_s));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write("basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n");
        if (!usage.isEmpty())
            ext.write("extendedKeyUsage=" + usage.toLatin1() + "\n");
        if (!altNames.isEmpty())
            ext.write("subjectAltName=" + altNames.toLatin1() + "\n");
        ext.close();
        QStringList request{u"req"_s, u"-newkey"_s, key};
        if (key == u"ec"_s)
            request << u"-pkeyopt"_s << u"ec_paramgen_curve:prime256v1"_s;
        request << u"-nodes"_s << u"-keyout"_s << name + u".key"_s << u"-out"_s << name + u".csr"_s << u"-subj"_s
                << u"/CN="_s + commonName;
        return run(request) &&
               run({u"x509"_s, u"-req"_s, u"-in"_s, name + u".csr"_s, u"-CA"_s, u"demo.pem"_s, u"-CAkey"_s,
                    u"demo.key"_s, u"-set_serial"_s, QString::number(QDateTime::currentMSecsSinceEpoch()), u"-days"_s,
                    u"30"_s, digest, u"-extfile"_s, name + u".ext"_s, u"-out"_s, name + u".pem"_s});
    }
    bool make()
    {
        return dir.isValid() && ca(u"demo"_s) && ca(u"other"_s) && server(u"loopback"_s, u"IP:127.0.0.1"_s) &&
               server(u"elsewhere"_s, u"DNS:report.velmora.example"_s);
    }
    QString path(const QString &name) const { return dir.filePath(name + u".pem"_s); }
    QSslConfiguration serving(const QString &name) const
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        QFile key(dir.filePath(name + u".key"_s));
        if (key.open(QIODevice::ReadOnly))
            conf.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        conf.setLocalCertificateChain(QSslCertificate::fromPath(path(name)));
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        return conf;
    }
};

// A report server on the loopback address over TLS: answers every GET with a small PDF and
// counts them.
class ReportServer : public QObject
{
public:
    int gets = 0;
    // How long each answer is held back, as a busy report server does.
    int holdMs = 0;

    bool start(const QSslConfiguration &conf)
    {
        _server.setSslConfiguration(conf);
        connect(&_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (auto *socket = qobject_cast<QSslSocket *>(_server.nextPendingConnection()))
                serve(socket);
        });
        return _server.listen(QHostAddress::LocalHost, 0);
    }
    QUrl url() const
    {
        return QUrl(u"https://127.0.0.1:%1/relatorios/documento.aspx?Documento=7101"_s.arg(_server.serverPort()));
    }

private:
    void serve(QSslSocket *socket)
    {
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            if (!request->contains("\r\n\r\n"))
                return;
            if (request->startsWith("GET "))
                ++gets;
            request->clear();
            static const QByteArray pdf = [] {
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                QPdfWriter writer(&buffer);
                QPainter painter(&writer);
                painter.drawText(QPointF(300, 600), u"Fatura FT A/2026/118"_s);
                painter.end();
                return bytes;
            }();
            QTimer::singleShot(holdMs, socket, [socket] {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: " +
                              QByteArray::number(pdf.size()) + "\r\nConnection: close\r\n\r\n" + pdf);
                socket->disconnectFromHost();
            });
        });
    }

    QSslServer _server;
};

} // namespace

// The web view plugin for real: a page reaches named handlers through
// window.velmora.postMessage, and scripts are evaluated in the page.
class TestHostWebView : public QObject
{
    Q_OBJECT
    QObject _owner;
    WebViewFactory *_factory = nullptr;

    static bool waitFor(const std::function<bool()> &done, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QTest::qWait(20);
        return done();
    }

    // The quote editor on the fake back-office's quotes, for a session of `language`: the server,
    // the service and the screen, held for one test.
    struct QuoteEditor
    {
        FakeBackoffice server;
        FakeQuoteBackoffice quotes;
        VelmoraService service;
        std::unique_ptr<QuoteScreen> screen;
        WebView *view() const { return screen->state()->view(); }
    };
    // Opens the editor in editor mode and waits until its page reports ready; false when it does
    // not.
    bool openQuoteEditor(QuoteEditor &editor, const QString &language)
    {
        editor.quotes.install(editor.server);
        if (!editor.server.start())
            return false;
        editor.server.trustCaForThisProcess();
        editor.service.setUri(QUrl(editor.server.serviceUrl()));
        PlatformRegistry::instance().set(QLatin1String(PlatformComponent::WebView), _factory);
        const auto session = VelmoraSession::fromRow(
            {{u"Sessao"_s, u"S1"_s}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, language}}, u"demo"_s);
        editor.screen = std::make_unique<QuoteScreen>(&editor.service, session, false);
        editor.screen->resize(1280, 800);
        editor.screen->show();
        editor.screen->start();
        return waitFor([&] { return editor.screen->state()->editorReady(); }, 60000) && editor.view();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Through the host's stand-in, as the program does it: loaded on the first view.
        _factory = new LazyWebViewFactory(&_owner);
        QVERIFY(_factory);
    }

    void pageReachesRegisteredHandlersOnly()
    {
        QWidget parent;
        WebView *view = _factory->create(&parent);
        QVERIFY(view && view->widget());
        QCOMPARE(view->widget()->parentWidget(), &parent);

        QList<QJsonValue> echoes;
        bool ready = false;
        view->addScriptHandler(u"echo"_s, [&](QJsonValue v) { echoes.append(v); });
        view->addScriptHandler(u"ready"_s, [&](QJsonValue) { ready = true; });
        view->addScriptHandler(u"throws"_s, [](QJsonValue) { throw std::runtime_error("handler failed"); });
        view->addUserScript(u"window.fromUserScript = 41;"_s);
        QSignalSpy loaded(view, &WebView::loadFinished);
        // Messages sent while the page is still starting are delivered in order.
        view->setHtml(u"<html><body><script>"
                      "velmora.postMessage('throws', 1);"
                      "velmora.postMessage('unknown', 'ignored');"
                      "velmora.postMessage('echo', {a: 1, b: ['x', null]});"
                      "velmora.postMessage('echo', 'text');"
                      "velmora.postMessage('echo', window.fromUserScript + 1);"
                      "velmora.postMessage('ready');"
                      "</script></body></html>"_s,
                      QUrl(u"https://localhost/"_s));
        QVERIFY(waitFor([&] { return ready; }, 60000));
        QVERIFY(loaded.count() >= 1 || loaded.wait(20000));
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(echoes.size(), 3);
        QCOMPARE(echoes[0].toObject().value(u"a"_s).toInt(), 1);
        QCOMPARE(echoes[0].toObject().value(u"b"_s).toArray().at(1), QJsonValue(QJsonValue::Null));
        QCOMPARE(echoes[1].toString(), u"text"_s);
        QCOMPARE(echoes[2].toInt(), 42);

        QCOMPARE(vlRun(view->evaluate(u"6 * 7"_s), 30000).toInt(), 42);
        QCOMPARE(vlRun(view->evaluate(u"document.title = 'Q'; document.title"_s), 30000).toString(), u"Q"_s);
    }

    // The picker's view: its own user agent, set before anything else; the bridge, user scripts
    // and handlers still work on the page that carries it, and other views keep the default.
    void userAgentIsTheViewsOwn()
    {
        QWidget parent;
        WebView *view = _factory->create(&parent);
        WebView *other = _factory->create(&parent);
        QVERIFY(view && other);
        const QString agent = u"Nuvexa-Velmora-Pardeno/1.0 (+https://www.velmora.example; suporte@velmora.example)"_s;
        view->setUserAgent(agent);
        view->addUserScript(u"window.fromUserScript = 1;"_s);
        QJsonValue seen;
        view->addScriptHandler(u"agent"_s, [&](QJsonValue v) { seen = v; });
        view->setHtml(u"<html><body><script>velmora.postMessage('agent', "
                      "{ua: navigator.userAgent, script: window.fromUserScript});</script></body></html>"_s,
                      QUrl(u"https://www.velmora.example/mapa/"_s));
        QVERIFY(waitFor([&] { return seen.isObject(); }, 60000));
        QCOMPARE(seen.toObject().value(u"ua"_s).toString(), agent);
        QCOMPARE(seen.toObject().value(u"script"_s).toInt(), 1);
        other->setHtml(u"<html><body></body></html>"_s, QUrl(u"https://localhost/"_s));
        QVERIFY(waitFor([&] { return vlRun(other->evaluate(u"navigator.userAgent"_s), 30000).toString() != agent; },
                        30000));
    }

    // window.velmora.callHandler: overlapping calls resolve as their handlers finish, a
    // failing handler rejects, and an answer meant for a page that reloaded meanwhile is dropped.
    void handlerCallsOverlapAndDieWithTheirPage()
    {
        QWidget parent;
        WebView *view = _factory->create(&parent);
        const auto after = [](int ms, QJsonValue value) -> QCoro::Task<QJsonValue> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
            co_return value;
        };
        view->addCallHandler(u"echo"_s, [after](QJsonArray args) {
            return after(args.at(0).toInt(), QJsonObject{{u"got"_s, args}});
        });
        view->addCallHandler(u"fails"_s, [](QJsonArray) -> QCoro::Task<QJsonValue> {
            throw std::runtime_error("refused");
            co_return QJsonValue();
        });
        QStringList seen;
        view->addScriptHandler(u"seen"_s, [&](QJsonValue v) { seen.append(v.toString()); });
        QSignalSpy loaded(view, &WebView::loadFinished);
        view->setHtml(u"<html><body><script>"
                      "velmora.callHandler('echo', 400, 'slow').then(a => velmora.postMessage('seen', a.got[1]));"
                      "velmora.callHandler('echo', 10, 'fast', {k: [1, null]}).then(a => "
                      "  velmora.postMessage('seen', a.got[1] + JSON.stringify(a.got[2])));"
                      "velmora.callHandler('fails').catch(e => velmora.postMessage('seen', 'rejected ' + e.message));"
                      "velmora.callHandler('nobody').catch(e => velmora.postMessage('seen', 'no handler'));"
                      "</script></body></html>"_s,
                      QUrl(u"https://localhost/"_s));
        QVERIFY(waitFor([&] { return seen.size() == 4; }, 60000));
        QCOMPARE(seen.last(), u"slow"_s);
        QVERIFY(seen.contains(u"fast{\"k\":[1,null]}"_s));
        QVERIFY(seen.contains(u"rejected refused"_s));
        QVERIFY(seen.contains(u"no handler"_s));

        // The first page's call (id 1) is still running when the page is replaced; the new
        // page's own call 1 must get its own answer, not the old one.
        seen.clear();
        loaded.clear();
        view->setHtml(u"<html><body><script>velmora.callHandler('echo', 600, 'old')"
                      ".then(a => velmora.postMessage('seen', a.got[1]));</script></body></html>"_s,
                      QUrl(u"https://localhost/"_s));
        QVERIFY(loaded.wait(20000));
        QTest::qWait(100);
        view->setHtml(u"<html><body><script>velmora.callHandler('echo', 1200, 'new')"
                      ".then(a => velmora.postMessage('seen', a.got[1]));</script></body></html>"_s,
                      QUrl(u"https://localhost/"_s));
        QVERIFY(waitFor([&] { return !seen.isEmpty(); }, 30000));
        QTest::qWait(300);
        QCOMPARE(seen, QStringList{u"new"_s});
    }

    // The quote editor for real: its page reports ready, saves a scripted window on the fake
    // back-office, and stays inside its folder.
    void quoteEditorPage()
    {
        QuoteEditor editor;
        QVERIFY(openQuoteEditor(editor, u"PT"_s));
        FakeBackoffice &server = editor.server;
        const FakeQuoteBackoffice &quotes = editor.quotes;
        WebView *view = editor.view();
        QTcpServer outside;
        QVERIFY(outside.listen(QHostAddress::LocalHost));
        int outsideConnections = 0;
        connect(&outside, &QTcpServer::newConnection, &outside, [&] {
            ++outsideConnections;
            delete outside.nextPendingConnection();
        });
        QVERIFY(waitFor([&] { return !server.requestsFor(u"Quote.Catalog"_s).isEmpty(); }, 10000));
        QTest::qWait(300);

        vlRun(view->evaluate(u"document.getElementById('width').value = '1500';"
                             "document.getElementById('height').value = '1100';"
                             "document.getElementById('quantity').value = '2';"
                             "document.getElementById('opening').value = 'oscilobatente';"
                             "document.getElementById('add-item').click();"
                             "vlQuoteEditor.setClient('4'); vlQuoteEditor.save(); true"_s),
              30000);
        QVERIFY(waitFor([&] { return quotes.quotes().size() == 4; }, 20000));
        const FakeQuoteBackoffice::Quote saved = quotes.quotes().last();
        QCOMPARE(saved.entidade, u"4"_s);
        QCOMPARE(saved.linhasXml.count(u"<Linha>"_s), 1);
        QVERIFY2(saved.linhasXml.contains(u"<Quantidade>2</Quantidade><Altura>1100</Altura><Largura>1500</Largura>"_s),
                 qPrintable(saved.linhasXml));
        const QJsonArray items = QJsonDocument::fromJson(saved.json.toUtf8()).object().value(u"items"_s).toArray();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().toObject().value(u"width"_s).toInt(), 1500);
        QVERIFY(waitFor(
            [&] {
                return vlRun(view->evaluate(u"vlQuoteSavedFingerprint === vlQuoteFingerprint()"_s), 30000).toBool();
            },
            10000));

        // Links to web and file addresses go nowhere; a picture at another server is never fetched.
        const QString page = u"qrc:/assets/orcamentos/index.html"_s;
        const QString web = u"https://127.0.0.1:%1/x"_s.arg(outside.serverPort());
        for (const QString &target : {web, u"file:///etc/hostname"_s}) {
            vlRun(
                view->evaluate(
                    u"var a = document.createElement('a'); a.href = %1; document.body.appendChild(a); a.click(); true"_s
                        .arg(u"'"_s + target + u"'"_s)),
                30000);
            QTest::qWait(500);
            QCOMPARE(vlRun(view->evaluate(u"location.href"_s), 30000).toString(), page);
        }
        vlRun(view->evaluate(u"var i = document.createElement('img'); i.src = '%1.png'; document.body.appendChild(i);"
                             "fetch('http://127.0.0.1:%2/f').catch(() => 0); true"_s.arg(web)
                                 .arg(outside.serverPort())),
              30000);
        QTest::qWait(800);
        QCOMPARE(outsideConnections, 0);
        QCOMPARE(vlRun(view->evaluate(u"location.href"_s), 30000).toString(), page);
    }

    // The editor shows its amounts in the number format of its language, the session's: the
    // total of an empty quote and of an opened one, and a line's amount. What it sends keeps a
    // point.
    void quoteEditorAmountsInTheSessionsLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("open");
        QTest::newRow("Italian") << u"IT"_s << u"0,00"_s << u"1.130,76"_s << u"1.130,76"_s << u"3.857,28"_s;
        QTest::newRow("German") << u"DE"_s << u"0,00"_s << u"1.130,76"_s << u"1.130,76"_s << u"3.857,28"_s;
        QTest::newRow("English") << u"GB"_s << u"0.00"_s << u"1,130.76"_s << u"1,130.76"_s << u"3,857.28"_s;
        QTest::newRow("Portuguese") << u"PT"_s << u"0,00"_s << u"1\u00A0130,76"_s << u"1\u00A0130,76"_s
                                    << u"3\u00A0857,28"_s;
    }
    void quoteEditorAmountsInTheSessionsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, empty);
        QFETCH(QString, total);
        QFETCH(QString, line);
        QFETCH(QString, open);
        QuoteEditor editor;
        QVERIFY(openQuoteEditor(editor, language));
        WebView *view = editor.view();
        const auto text = [view](const QString &script) { return vlRun(view->evaluate(script), 30000).toString(); };
        QCOMPARE(text(u"document.getElementById('total').textContent"_s), empty);
        // The open quotes of client 3 list their totals (with VAT) as the server sends them, in the same form.
        QVERIFY(
            waitFor([&] { return text(u"document.getElementById('client').options.length"_s).toInt() > 3; }, 10000));
        vlRun(view->evaluate(u"var c = document.getElementById('client'); c.value = '3';"
                             "c.dispatchEvent(new Event('change')); true"_s),
              30000);
        const QString listed = u"document.getElementById('open-quotes').options[1] ?"
                               " document.getElementById('open-quotes').options[1].textContent : ''"_s;
        QVERIFY(waitFor([&] { return !text(listed).isEmpty(); }, 10000));
        QCOMPARE(text(listed), u"1040 · 2026-12-10 · "_s + open);

        // A saved quote of two windows at 565.38 each.
        vlRun(view->evaluate(u"vlQuoteOpenHistory({documento: '1036', entidade: '4', observacoes: '', copy: false,"
                             " data: {json: JSON.stringify({items: [{width: 1400, height: 1200, quantity: 2,"
                             " openingType: 'batente', glassMode: 'duplo', color: 'branco', shutter: 'sem',"
                             " description: 'Janela', unitPrice: '565.38'}]})}}); true"_s),
              30000);
        QCOMPARE(text(u"document.getElementById('total').textContent"_s), total);
        QCOMPARE(text(u"document.querySelector('#items .amount').textContent"_s), line);

        // A window added on the page keeps its unit price with a point, as the server reads it.
        vlRun(view->evaluate(u"document.getElementById('width').value = '1500';"
                             "document.getElementById('height').value = '1100';"
                             "document.getElementById('quantity').value = '1';"
                             "document.getElementById('add-item').click(); true"_s),
              30000);
        QVERIFY(QRegularExpression(u"^\\d+\\.\\d\\d$"_s)
                    .match(text(u"quoteItems[quoteItems.length - 1].unitPrice"_s))
                    .hasMatch());
        QVERIFY(text(u"vlQuoteEditor.linesText()"_s).contains(u"\t565.38\t"_s));
    }

    // The editor says its total is without VAT (the quote's PDF adds the VAT), and its buttons stay
    // where they were seen while windows are added, drawn in another shape and removed, a quote is
    // opened and saved, and messages come and go: a tap lands on the button it was aimed at.
    // VELMORA_WEBVIEW_PICTURES=DIR keeps a picture of the editor with a saved quote there.
    void quoteEditorLabelsItsTotalAndKeepsItsButtonsStill_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("totalLabel");
        QTest::newRow("Portuguese") << u"PT"_s << u"Valor sem IVA"_s;
        QTest::newRow("English") << u"GB"_s << u"Amount before VAT"_s;
        QTest::newRow("Italian") << u"IT"_s << u"Importo senza IVA"_s;
    }
    void quoteEditorLabelsItsTotalAndKeepsItsButtonsStill()
    {
        QFETCH(QString, language);
        QFETCH(QString, totalLabel);
        QuoteEditor editor;
        QVERIFY(openQuoteEditor(editor, language));
        WebView *view = editor.view();
        const auto run = [view](const QString &script) { return vlRun(view->evaluate(script), 30000); };
        QVERIFY(waitFor([&] { return run(u"document.getElementById('client').options.length"_s).toInt() > 3; }, 10000));
        QCOMPARE(run(u"document.querySelector('.total span').textContent"_s).toString(), totalLabel);

        // Where each button stands, and whether a tap at its middle reaches it.
        const QString place =
            u"JSON.stringify(['save', 'close-quote', 'pdf', 'email', 'add-item', 'new-quote'].map(function (id) {"
            " var b = document.getElementById(id), r = b.getBoundingClientRect();"
            " var hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
            " return [id, Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height),"
            " hit === b, r.bottom <= window.innerHeight]; }))"_s;
        // The page is read once its view has taken the screen's current layout: the page's own
        // scripts can answer before the view's new size has reached the page.
        const auto settled = [&] {
            if (QLayout *layout = editor.screen->layout())
                layout->activate();
            const QWidget *shown = view->widget();
            return run(u"window.innerWidth + 'x' + window.innerHeight"_s).toString() ==
                   u"%1x%2"_s.arg(shown->width()).arg(shown->height());
        };
        QVERIFY(waitFor(settled, 10000));
        const QString first = run(place).toString();
        QVERIFY2(!first.contains(u"false"_s), qPrintable(first));
        const auto still = [&](const QString &step) {
            QVERIFY2(waitFor(settled, 10000), qPrintable(step + u": the view never took its size"_s));
            const QString now = run(place).toString();
            QVERIFY2(now == first, qPrintable(step + u": "_s + now + u" was "_s + first));
        };
        const auto addWindow = [&](int width, int height) {
            run(u"document.getElementById('width').value = '%1'; document.getElementById('height').value = '%2';"
                " document.getElementById('height').dispatchEvent(new Event('input'));"
                " document.getElementById('add-item').click(); true"_s.arg(width)
                    .arg(height));
        };
        const auto statusText = [&] { return run(u"document.getElementById('status').textContent"_s).toString(); };

        // A client's open quote, opened from the list.
        run(u"var c = document.getElementById('client'); c.value = '3'; c.dispatchEvent(new Event('change')); true"_s);
        QVERIFY(waitFor([&] { return run(u"document.getElementById('open-quotes').options.length"_s).toInt() > 1; },
                        10000));
        run(u"var o = document.getElementById('open-quotes'); o.value = o.options[1].value;"
            " o.dispatchEvent(new Event('change')); true"_s);
        QVERIFY(waitFor([&] { return run(u"quoteItems.length"_s).toInt() > 0 && statusText().isEmpty(); }, 10000));
        still(u"quote opened"_s);
        const int opened = run(u"quoteItems.length"_s).toInt();

        // A tall window added: the drawing changes shape, the list grows.
        addWindow(900, 1300);
        QCOMPARE(run(u"quoteItems.length"_s).toInt(), opened + 1);
        still(u"window added"_s);
        // Saved, with the server's answer held back a moment: the buttons stay still while the
        // screen shows it is busy, and after.
        editor.server.failOn(u"Quote.Save"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 3000));
        run(u"document.getElementById('save').click(); true"_s);
        QVERIFY(waitFor([&] { return editor.screen->state()->busy; }, 10000));
        still(u"saving"_s);
        QVERIFY(editor.screen->state()->busy);
        QVERIFY(waitFor([&] { return !statusText().isEmpty() && !statusText().contains(u"…"_s); }, 10000));
        QVERIFY(waitFor([&] { return !run(u"document.getElementById('save').disabled"_s).toBool(); }, 10000));
        QVERIFY(!editor.screen->state()->busy);
        still(u"saved"_s);
        if (const QString pictures = qEnvironmentVariable("VELMORA_WEBVIEW_PICTURES"); !pictures.isEmpty()) {
            // As the program shows it: in its theme, with no field in focus.
            editor.screen->setStyleSheet(VlTheme::styleSheet());
            run(u"document.activeElement && document.activeElement.blur(); true"_s);
            QTest::qWait(500);
            QDir().mkpath(pictures);
            QVERIFY(editor.screen->grab().save(pictures + u"/quote-editor-"_s + language.toLower() + u".png"_s));
        }

        // More windows than the list shows at once, a wide one last.
        for (int i = 0; i < 6; ++i)
            addWindow(1200 + 100 * i, 1000);
        addWindow(3000, 600);
        still(u"eight windows"_s);
        QVERIFY(run(u"var l = document.getElementById('items'); l.scrollHeight > l.clientHeight"_s).toBool());

        // A message in red, then windows removed until the list is empty.
        addWindow(100, 100);
        QVERIFY(!statusText().isEmpty());
        still(u"refused measures"_s);
        while (run(u"quoteItems.length"_s).toInt() > 0)
            run(u"document.querySelector('#items .item button').click(); true"_s);
        still(u"every window removed"_s);
        run(u"document.getElementById('new-quote').click(); true"_s);
        still(u"new quote"_s);
    }

    // Without its start script the quote screen makes no web view: an error and "Recarregar".
    void quoteEditorWithoutStartScript()
    {
        PlatformRegistry::instance().set(QLatin1String(PlatformComponent::WebView), _factory);
        VelmoraService service;
        const auto session = VelmoraSession::fromRow(
            {{u"Sessao"_s, u"S1"_s}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, u"PT"_s}}, u"demo"_s);
        QuoteScreen screen(&service, session, false);
        screen.state()->assetFolder = u":/assets/missing/"_s;
        screen.start();
        QVERIFY(waitFor([&] { return screen.state()->errorText.has_value(); }, 10000));
        QTest::qWait(200);
        QVERIFY(!screen.state()->view());
        for (QWidget *child : screen.findChildren<QWidget *>())
            QVERIFY(!child->inherits("QWebEngineView"));
        QVERIFY(screen.findChild<QWidget *>(u"quote-reload"_s));
    }

    // The document preview on a report server over TLS. The web engine trusts what the demo
    // hands it (its CA, in a demonstration build), for a chain that this CA issued for the
    // address's host only; whatever it refuses, the page area says so in the user's language.
    void documentPreviewTrustsOnlyTheDemoCa_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("served");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("said");
#ifdef VELMORA_DEMO_TRUST
        const bool demo = true;
#else
        const bool demo = false;
#endif
        const QString untrusted = u"O documento não pode ser mostrado: o certificado do servidor não é de confiança."_s;
        QTest::newRow("issued by the demo CA")
            << u"demo"_s << u"loopback"_s << u"pt-PT"_s << demo << (demo ? QString() : untrusted);
        QTest::newRow("no demo CA given") << QString() << u"loopback"_s << u"pt-PT"_s << false << untrusted;
        QTest::newRow("another CA given")
            << u"other"_s << u"loopback"_s << u"it-IT"_s << false
            << u"Impossibile mostrare il documento: il certificato del server non è attendibile."_s;
        QTest::newRow("the demo CA's certificate for another host")
            << u"demo"_s << u"elsewhere"_s << u"en-GB"_s << false
            << u"The document cannot be shown: the server's certificate is not trusted."_s;
        QTest::newRow("a server certificate given as the CA")
            << u"loopback"_s << u"loopback"_s << u"pt-PT"_s << false << untrusted;
    }

    void documentPreviewTrustsOnlyTheDemoCa()
    {
        QFETCH(QString, given);
        QFETCH(QString, served);
        QFETCH(QString, language);
        QFETCH(bool, shown);
        QFETCH(QString, said);
        LoopbackPki pki;
        QVERIFY2(pki.make(), qPrintable(pki.error));
        ReportServer server;
        QVERIFY(server.start(pki.serving(served)));
        if (given.isEmpty())
            qunsetenv("VELMORA_DEMO_CA");
        else
            qputenv("VELMORA_DEMO_CA", QFile::encodeName(pki.path(given)));
        const auto unset = qScopeGuard([] { qunsetenv("VELMORA_DEMO_CA"); });
        const auto catalogue = vlShippedCatalogueIn(language);
        PlatformRegistry::instance().set(QLatin1String(PlatformComponent::WebView), _factory);

        DocumentPreviewDialog dialog(server.url(), {}, {});
        dialog.resize(1280, 800);
        dialog.show();
        auto *refusal = dialog.findChild<QLabel *>(u"document-preview-refused"_s);
        QVERIFY(refusal);
        if (shown) {
            QVERIFY2(waitFor([&] { return server.gets > 0; }, 60000), "the report was never asked for");
            QTest::qWait(500);
            QVERIFY(!refusal->isVisible());
            QCOMPARE(dialog.refusalText(), QString());
        } else {
            QVERIFY2(waitFor([&] { return refusal->isVisible(); }, 60000), "the refusal is not shown");
            QCOMPARE(refusal->text(), said);
            QCOMPARE(server.gets, 0);
        }
    }

#ifdef VELMORA_DEMO_TRUST
    // The report preview over the real engine: while the report server takes its time, a sign
    // says that the report is coming, and it goes once the report's page has loaded.
    void documentPreviewShowsItIsLoading()
    {
        LoopbackPki pki;
        QVERIFY2(pki.make(), qPrintable(pki.error));
        ReportServer server;
        server.holdMs = 1500;
        QVERIFY(server.start(pki.serving(u"loopback"_s)));
        qputenv("VELMORA_DEMO_CA", QFile::encodeName(pki.path(u"demo"_s)));
        const auto unset = qScopeGuard([] { qunsetenv("VELMORA_DEMO_CA"); });
        PlatformRegistry::instance().set(QLatin1String(PlatformComponent::WebView), _factory);
        DocumentPreviewDialog dialog(server.url(), {}, {});
        dialog.resize(1280, 800);
        dialog.show();
        auto *sign = dialog.findChild<QWidget *>(u"document-preview-loading"_s);
        QVERIFY(sign && sign->isVisible());
        QVERIFY2(waitFor([&] { return server.gets > 0; }, 60000), "the report was never asked for");
        // Asked for, not yet answered: the sign still stands.
        QVERIFY(sign->isVisible());
        QVERIFY2(waitFor([&] { return !sign->isVisible(); }, 60000), "the sign stayed after the report came");
        QCOMPARE(dialog.refusalText(), QString());
    }

    // The demo trust takes a certificate of the demo CA only where the web engine would take it
    // from a CA it knew, and no further than the demo needs: the exact host or address from the
    // alternative names alone (no wildcard), a SHA-256 signature, a key of 112 bits at least and
    // a key usage that names server authentication.
    void demoTrustIsNoLooserThanTheEngine_data()
    {
        QTest::addColumn<QString>("altNames");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("commonName");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("usage"); // extended key usage; empty: none
        QTest::addColumn<bool>("trusted");
        const QString name = u"report.velmora.example"_s;
        const QString server = u"serverAuth"_s;
        QTest::newRow("the host's name") << u"DNS:"_s + name << u"ec"_s << u"-sha256"_s << u"report"_s << name << server
                                         << true;
        QTest::newRow("the loopback address")
            << u"IP:127.0.0.1"_s << u"ec"_s << u"-sha256"_s << u"report"_s << u"127.0.0.1"_s << server << true;
        QTest::newRow("an RSA-2048 key") << u"DNS:"_s + name << u"rsa:2048"_s << u"-sha256"_s << u"report"_s << name
                                         << server << true;
        QTest::newRow("server and client authentication")
            << u"DNS:"_s + name << u"ec"_s << u"-sha256"_s << u"report"_s << name << u"serverAuth,clientAuth"_s << true;
        // Only the demo server's exact host: no wildcard, least of all one over a public suffix.
        QTest::newRow("a whole-label wildcard")
            << u"DNS:*.velmora.example"_s << u"ec"_s << u"-sha256"_s << u"report"_s << name << server << false;
        QTest::newRow("a wildcard over a public suffix (co.uk)")
            << u"DNS:*.co.uk"_s << u"ec"_s << u"-sha256"_s << u"report"_s << u"evil.co.uk"_s << server << false;
        QTest::newRow("a wildcard over a public suffix (com.pt)")
            << u"DNS:*.com.pt"_s << u"ec"_s << u"-sha256"_s << u"report"_s << u"loja.com.pt"_s << server << false;
        QTest::newRow("no alternative name, the host as common name")
            << QString() << u"ec"_s << u"-sha256"_s << u"localhost"_s << u"localhost"_s << server << false;
        QTest::newRow("a partial wildcard")
            << u"DNS:r*.velmora.example"_s << u"ec"_s << u"-sha256"_s << u"report"_s << name << server << false;
        QTest::newRow("a SHA-1 signature")
            << u"DNS:"_s + name << u"ec"_s << u"-sha1"_s << u"report"_s << name << server << false;
        QTest::newRow("an RSA-1024 key") << u"DNS:"_s + name << u"rsa:1024"_s << u"-sha256"_s << u"report"_s << name
                                         << server << false;
        // A leaf whose key usage names server authentication only: not Server Gated Crypto alone
        // (which OpenSSL's server purpose counts), not a client's, not none.
        QTest::newRow("Netscape Server Gated Crypto only")
            << u"DNS:"_s + name << u"ec"_s << u"-sha256"_s << u"report"_s << name << u"nsSGC"_s << false;
        QTest::newRow("Microsoft Server Gated Crypto only")
            << u"DNS:"_s + name << u"ec"_s << u"-sha256"_s << u"report"_s << name << u"msSGC"_s << false;
        QTest::newRow("client authentication only")
            << u"DNS:"_s + name << u"ec"_s << u"-sha256"_s << u"report"_s << name << u"clientAuth"_s << false;
        QTest::newRow("no extended key usage")
            << u"DNS:"_s + name << u"ec"_s << u"-sha256"_s << u"report"_s << name << QString() << false;
    }

    void demoTrustIsNoLooserThanTheEngine()
    {
        QFETCH(QString, altNames);
        QFETCH(QString, key);
        QFETCH(QString, digest);
        QFETCH(QString, commonName);
        QFETCH(QString, host);
        QFETCH(QString, usage);
        QFETCH(bool, trusted);
        LoopbackPki pki;
        QVERIFY2(pki.dir.isValid() && pki.ca(u"demo"_s), qPrintable(pki.error));
        QVERIFY2(pki.server(u"served"_s, altNames, key, digest, commonName, usage), qPrintable(pki.error));
        const QList<QSslCertificate> chain = QSslCertificate::fromPath(pki.path(u"served"_s));
        QCOMPARE(chain.size(), 1);
        qputenv("VELMORA_DEMO_CA", QFile::encodeName(pki.path(u"demo"_s)));
        const auto unset = qScopeGuard([] { qunsetenv("VELMORA_DEMO_CA"); });
        const QList<QSslCertificate> anchors = DemoTrust::anchors();
        QCOMPARE(anchors.size(), 1);
        QCOMPARE(DemoTrust::verifies(chain, host, anchors), trusted);
    }
#endif

    // A page that does not load is reported as such, and a certificate refusal of a page too.
    void failedLoadIsReported()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        QWidget parent;
        WebView *view = _factory->create(&parent);
        QSignalSpy refused(view, &WebView::refused);
        view->load(QUrl(u"https://127.0.0.1:%1/relatorio"_s.arg(port)));
        QVERIFY(refused.count() >= 1 || refused.wait(60000));
        QCOMPARE(refused.first().at(0).value<WebView::Refusal>(), WebView::Refusal::Page);
    }

    // A view that only shows a document runs none of its page's scripts.
    void documentOnlyPageRunsNoScript()
    {
        QWidget parent;
        WebView *view = _factory->create(&parent);
        view->setDocumentOnly(true);
        bool ran = false;
        view->addScriptHandler(u"ran"_s, [&](QJsonValue) { ran = true; });
        QSignalSpy loaded(view, &WebView::loadFinished);
        view->setHtml(u"<html><body><script>velmora.postMessage('ran');</script>"
                      "<img src=x onerror=\"velmora.postMessage('ran')\"></body></html>"_s,
                      QUrl());
        QVERIFY(loaded.count() >= 1 || loaded.wait(30000));
        QTest::qWait(500);
        QVERIFY(!ran);
    }

    // The customer map's page in the real engine: an address holding quotes, "&" and markup
    // stays inside the one frame's source and adds nothing to the page.
    void mapPageKeepsTheAddressInItsFrame()
    {
        QWidget parent;
        WebView *view = _factory->create(&parent);
        view->keepOnHost(EntityMapSettings::current().host);
        const QString address = u"Rua \"A\" & <b onmouseover='x()'>B</b>, 1100-048 Lisboa"_s;
        QSignalSpy loaded(view, &WebView::loadFinished);
        view->setHtml(entityMapHtml(address), QUrl());
        QVERIFY(loaded.count() >= 1 || loaded.wait(30000));
        const QString seen =
            vlRun(view->evaluate(u"var f = document.querySelectorAll('iframe');"
                                 "[document.body.children.length, f.length, f[0].title, f[0].getAttribute('src')]"
                                 ".join('|')"_s),
                  30000)
                .toString();
        QCOMPARE(seen, u"1|1|Morada da entidade|"_s + entityGoogleMapsUri(address).toString(QUrl::FullyEncoded));
    }
};

int main(int argc, char *argv[])
{
    // The engine's sandbox refuses to run as root, which only test machines do.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    TestHostWebView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_host_webview.moc"
