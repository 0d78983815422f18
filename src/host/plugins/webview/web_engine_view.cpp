#include "web_engine_view.h"

#ifdef VELMORA_DEMO_TRUST
#include "demo_trust.h"
#endif
#include "host_component_plugin.h"
#include "platform/platform_registry.h"
#include "platform/url_opener.h"
#include "signal_gate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {
// Defines window.velmora.postMessage before the page's own scripts run; calls made
// before the channel is up are queued and delivered in order.
const auto bridgeScript = R"JS(
(function () {
  if (window.velmora) return;
  var queue = [], bridge = null, calls = {}, nextCall = 1;
  function send(f) { if (bridge) f(); else queue.push(f); }
  window.velmora = {
    postMessage: function (name, value) {
      var text = JSON.stringify(value === undefined ? null : value);
      send(function () { bridge.postMessage(String(name), text); });
    },
    callHandler: function (name) {
      var text = JSON.stringify(Array.prototype.slice.call(arguments, 1));
      return new Promise(function (resolve, reject) {
        var id = nextCall++;
        calls[id] = [resolve, reject];
        send(function () { bridge.callHandler(String(name), id, text); });
      });
    },
    _settle: function (id, ok, value) {
      var call = calls[id];
      if (!call) return;
      delete calls[id];
      if (ok) call[0](value); else call[1](new Error(String(value)));
    }
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.velmora;
    queue.forEach(function (f) { f(); });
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
    // Only secure web addresses leave for the system; anything else (http:, file:, custom
    // schemes) is dropped.
    if (url.scheme().toLower() != u"https"_s)
        return;
    if (UrlOpener *opener = PlatformRegistry::urlOpener())
        (void)opener->open(url);
}

// Whether url lies in the resource folder (a "qrc:/..." path ending in "/").
bool insideFolder(const QUrl &url, const QString &folder)
{
    if (url.scheme().toLower() != u"qrc"_s || !url.host().isEmpty())
        return false;
    return QDir::cleanPath(url.path()).startsWith(folder);
}

// Refuses every request of a page kept in a folder that leaves it (images, scripts, fetches).
class FolderInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    FolderInterceptor(QString folder, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent), _folder(std::move(folder))
    {}
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!insideFolder(info.requestUrl(), _folder))
            info.block(true);
    }

private:
    const QString _folder;
};

// A page that may be held on one host. A tap on a link that leaves it goes to the URL opener;
// other leaving navigations (redirects, scripts) are only blocked, so that no page can open
// the system browser by itself.
class HostBoundPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    QString host;           // empty: unrestricted
    QString folder;         // set: only the main frame, only inside this resource folder
    bool catchOnly = false; // stands in for a new window: hands its first navigation out

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!folder.isEmpty())
            return isMainFrame && insideFolder(url, folder);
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
        if (!folder.isEmpty())
            return nullptr;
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
    script.setRunsOnSubFrames(false); // embedded third-party frames get no bridge
    return script;
}
} // namespace

void ScriptBridge::postMessage(const QString &name, const QString &json)
{
    const auto handler = handlers.value(name);
    if (!handler)
        return; // the page may only reach handlers the application registered
    const QJsonDocument doc = QJsonDocument::fromJson(u"["_s.toUtf8() + json.toUtf8() + "]");
    const QJsonValue value = doc.isArray() && !doc.array().isEmpty() ? doc.array().first() : QJsonValue();
    // A failing handler must not take the page's event loop down; it owns its error reporting.
    try {
        handler(value);
    } catch (...) {
    }
}

void ScriptBridge::callHandler(const QString &name, int id, const QString &json)
{
    Q_EMIT called(name, id, json);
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
    connect(_view, &QWebEngineView::loadStarted, this, [this] {
        // Calls still running belong to the page that is going away.
        ++_generation;
        Q_EMIT loadStarted();
    });
    connect(_bridge, &ScriptBridge::called, this, &WebEngineView::_answerCall);
    _watch(_view->page());
}

void WebEngineView::_watch(QWebEnginePage *page)
{
    connect(page, &QWebEnginePage::certificateError, this, [this](QWebEngineCertificateError error) {
#ifdef VELMORA_DEMO_TRUST
        // Only the demonstration's own CA is added, and only for what the engine found no issuer
        // for; any other fault of a certificate stays the engine's refusal.
        if (error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid && error.isOverridable() &&
            DemoTrust::verifies(error.certificateChain(), error.url().host(), DemoTrust::anchors())) {
            error.acceptCertificate();
            return;
        }
#endif
        error.rejectCertificate();
        Q_EMIT refused(Refusal::Certificate, error.url());
    });
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        // A load given up for another one (net::ERR_ABORTED) is no refusal.
        constexpr int aborted = -3;
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() != aborted)
            Q_EMIT refused(Refusal::Page, info.url());
    });
}

void WebEngineView::addCallHandler(QString name, CallHandler handler)
{
    _callHandlers.insert(name, std::move(handler));
}

void WebEngineView::reload()
{
    if (_view)
        _view->reload();
}

void WebEngineView::keepInFolder(QUrl folder)
{
    auto *page = dynamic_cast<HostBoundPage *>(_view ? _view->page() : nullptr);
    if (!page)
        return;
    QString path = QDir::cleanPath(folder.path());
    if (!path.endsWith(u'/'))
        path += u'/';
    page->folder = path;
    page->setUrlRequestInterceptor(new FolderInterceptor(path, page));
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
}

void WebEngineView::setUserAgent(QString userAgent)
{
    auto *old = dynamic_cast<HostBoundPage *>(_view ? _view->page() : nullptr);
    if (!old || userAgent.trimmed().isEmpty())
        return;
    // The agent belongs to a profile: one private profile per agent, kept for the process so
    // that it outlives every page using it; the other views keep the default profile.
    static QHash<QString, QWebEngineProfile *> profiles;
    QWebEngineProfile *&profile = profiles[userAgent];
    if (!profile) {
        profile = new QWebEngineProfile(QCoreApplication::instance());
        profile->setHttpUserAgent(userAgent);
    }
    auto *page = new HostBoundPage(profile, _view);
    page->host = old->host;
    page->setWebChannel(_channel, QWebEngineScript::MainWorld);
    for (const QWebEngineScript &script : old->scripts().toList())
        page->scripts().insert(script);
    _view->setPage(page);
    _watch(page);
    old->deleteLater();
}

void WebEngineView::_answerCall(const QString &name, int id, const QString &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    CallHandler found = _callHandlers.value(name);
    [](QPointer<WebEngineView> self, CallHandler handler, QJsonArray args, int callId,
       quint64 generation) -> QCoro::Task<> {
        QJsonValue answer;
        bool ok = false;
        if (!handler) {
            answer = u"No handler named this."_s;
        } else {
            try {
                auto task = handler(std::move(args));
                answer = co_await std::move(task);
                ok = true;
            } catch (const std::exception &error) {
                answer = QString::fromUtf8(error.what());
            } catch (...) {
                answer = u"The handler failed."_s;
            }
        }
        if (!self || !self->_view || self->_generation != generation)
            co_return;
        // The answer goes in as JSON written by Qt, never as text joined by hand.
        const QString value = QString::fromUtf8(QJsonDocument(QJsonArray{answer}).toJson(QJsonDocument::Compact));
        self->_view->page()->runJavaScript(u"window.velmora&&window.velmora._settle(%1,%2,%3[0]);"_s.arg(callId).arg(
                                               ok ? u"true"_s : u"false"_s, value),
                                           QWebEngineScript::MainWorld);
    }(this, std::move(found), doc.array(), id, _generation);
}

QWidget *WebEngineView::widget()
{
    return _view;
}

void WebEngineView::load(QUrl url)
{
    _view->load(url);
}

void WebEngineView::setHtml(QString html, QUrl baseUrl)
{
    _view->setHtml(html, baseUrl);
}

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

WebView *WebEngineViewFactory::create(QWidget *parent)
{
    return new WebEngineView(parent);
}

class WebViewPlugin : public QObject, public HostComponentPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HostComponentPlugin_iid)
    Q_INTERFACES(HostComponentPlugin)
public:
    QObject *createComponent(QObject *parent) override { return new WebEngineViewFactory(parent); }
};

#include "web_engine_view.moc"
