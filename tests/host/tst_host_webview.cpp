#include "component_plugins.h"
#include "platform/web_view.h"
#include "test_helpers.h"

#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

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
};

int main(int argc, char *argv[])
{
    // The engine's sandbox refuses to run as root, which only test machines do.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    TestHostWebView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_host_webview.moc"
