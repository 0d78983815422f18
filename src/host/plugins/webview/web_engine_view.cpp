#include "web_engine_view.h"

#include "host_component_plugin.h"
#include "platform/platform_registry.h"
#include "platform/url_opener.h"
#include "signal_gate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {
// Defines window.velmora.postMessage before the page's own scripts run; calls made
// before the channel is up are queued and delivered in order.
const auto bridgeScript = R"JS(
(function () {
  if (window.velmora) return;
  var queue = [], bridge = null;
  window.velmora = {
    postMessage: function (name, value) {
      var text = JSON.stringify(value === undefined ? null : value);
      if (bridge) bridge.postMessage(String(name), text); else queue.push([String(name), text]);
    }
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.velmora;
    queue.forEach(function (m) { bridge.postMessage(m[0], m[1]); });
    queue = [];
  });
})();
)JS"_L1;

QString webChannelSource()
{
    QFile file(u":/qtwebchannel/qwebchannel.js"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Whether a navigation stays inside the view: the page's own HTML (setHtml loads it as data:),
// the blank page, or https on the allowed host.
bool staysInside(const QUrl &url, const QString &host)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"data"_s || url.toString() == u"about:blank"_s)
        return true;
    return scheme == u"https"_s && url.host().compare(host, Qt::CaseInsensitive) == 0;
}

void openOutside(const QUrl &url)
{
    // Only web addresses leave for the system; anything else (file:, custom schemes) is dropped.
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https"_s && scheme != u"http"_s)
        return;
    if (UrlOpener *opener = PlatformRegistry::urlOpener())
        (void)opener->open(url);
}

// A page that may be held on one host. A tap on a link that leaves it goes to the URL opener;
// other leaving navigations (redirects, scripts) are only blocked, so that no page can open
// the system browser by itself.
class HostBoundPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    QString host;           // empty: unrestricted
    bool catchOnly = false; // stands in for a new window: hands its first navigation out

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (catchOnly) {
            openOutside(url);
            deleteLater();
            return false;
        }
        if (host.isEmpty() || staysInside(url, host))
            return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        if (type == NavigationTypeLinkClicked)
            openOutside(url);
        return false;
    }
    QWebEnginePage *createWindow(WebWindowType type) override
    {
        if (host.isEmpty())
            return QWebEnginePage::createWindow(type);
        auto *catcher = new HostBoundPage(profile(), this);
        catcher->catchOnly = true;
        return catcher;
    }
};

QWebEngineScript documentScript(const QString &name, const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);   // embedded third-party frames get no bridge
    return script;
}
}

void ScriptBridge::postMessage(const QString &name, const QString &json)
{
    const auto handler = handlers.value(name);
    if (!handler)
        return;   // the page may only reach handlers the application registered
    const QJsonDocument doc = QJsonDocument::fromJson(u"["_s.toUtf8() + json.toUtf8() + "]");
    const QJsonValue value = doc.isArray() && !doc.array().isEmpty() ? doc.array().first() : QJsonValue();
    // A failing handler must not take the page's event loop down; it owns its error reporting.
    try {
        handler(value);
    } catch (...) {
    }
}

WebEngineView::WebEngineView(QWidget *parent) : WebView(nullptr)
{
    _view = new QWebEngineView(parent);
    _view->setPage(new HostBoundPage(_view));
    // Lives as long as its widget.
    setParent(_view);
    _bridge = new ScriptBridge(this);
    _channel = new QWebChannel(this);
    _channel->registerObject(u"velmora"_s, _bridge);
    _view->page()->setWebChannel(_channel, QWebEngineScript::MainWorld);
    auto *scripts = &_view->page()->scripts();
    scripts->insert(documentScript(u"velmora-webchannel"_s, webChannelSource()));
    scripts->insert(documentScript(u"velmora-bridge"_s, bridgeScript));
    connect(_view, &QWebEngineView::loadFinished, this, &WebView::loadFinished);
}

QWidget *WebEngineView::widget() { return _view; }

void WebEngineView::load(QUrl url) { _view->load(url); }

void WebEngineView::setHtml(QString html, QUrl baseUrl) { _view->setHtml(html, baseUrl); }

void WebEngineView::addUserScript(QString source)
{
    _view->page()->scripts().insert(documentScript(u"velmora-user-%1"_s.arg(++_scriptCount), source));
}

void WebEngineView::addScriptHandler(QString name, std::function<void(QJsonValue)> handler)
{
    _bridge->handlers.insert(name, std::move(handler));
}

QCoro::Task<QVariant> WebEngineView::evaluate(QString script)
{
    if (!_view)
        co_return QVariant();
    auto gate = std::make_shared<QVariant>();
    QPointer<SignalGate> waiter = new SignalGate;
    // A view closed meanwhile ends the wait with no value.
    connect(_view, &QObject::destroyed, waiter, [waiter] { waiter->open(0); });
    _view->page()->runJavaScript(script, [gate, waiter](const QVariant &result) {
        *gate = result;
        if (waiter)
            waiter->open(1);
    });
    co_await waiter->wait();
    waiter->deleteLater();
    co_return *gate;
}

void WebEngineView::setDocumentOnly(bool documentOnly)
{
    QWebEngineSettings *settings = _view->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, !documentOnly);
    // The engine's PDF viewer is a plugin: both switches are needed for a PDF inside a frame.
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, documentOnly);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, documentOnly);
}

void WebEngineView::keepOnHost(QString host)
{
    if (auto *page = dynamic_cast<HostBoundPage *>(_view ? _view->page() : nullptr))
        page->host = host.trimmed().isEmpty() ? u"-"_s : host.trimmed();
}

WebView *WebEngineViewFactory::create(QWidget *parent) { return new WebEngineView(parent); }

class WebViewPlugin : public QObject, public HostComponentPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HostComponentPlugin_iid)
    Q_INTERFACES(HostComponentPlugin)
public:
    QObject *createComponent(QObject *parent) override { return new WebEngineViewFactory(parent); }
};

#include "web_engine_view.moc"
