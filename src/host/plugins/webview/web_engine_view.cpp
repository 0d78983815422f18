#include "web_engine_view.h"

#include "host_component_plugin.h"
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
