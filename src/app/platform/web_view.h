#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <functional>

class QWidget;

// One embedded web view: user scripts, named script handlers and script evaluation.
// Pages post to a handler with window.velmora.postMessage(name, value), and call one with
// window.velmora.callHandler(name, ...args), which answers a promise of the handler's answer.
class WebView : public QObject
{
    Q_OBJECT
public:
    // Answers a page's callHandler(name, ...args); args is the list of the call's arguments.
    using CallHandler = std::function<QCoro::Task<QJsonValue>(QJsonArray args)>;

    using QObject::QObject;
    virtual QWidget *widget() = 0;
    virtual void load(QUrl url) = 0;
    virtual void setHtml(QString html, QUrl baseUrl) = 0;
    // Script injected into every page at document creation.
    virtual void addUserScript(QString source) = 0;
    virtual void addScriptHandler(QString name, std::function<void(QJsonValue)> handler) = 0;
    virtual QCoro::Task<QVariant> evaluate(QString script) = 0;
    // A view that only shows a document (a report in a frame) runs no script of its pages and
    // shows PDF files with the engine's own viewer. Scripts are on by default.
    virtual void setDocumentOnly(bool documentOnly) = 0;
    // Keeps the view on one https host: a navigation of the page or of a frame inside it, or a
    // new window, to any other place does not load here and goes to the system's URL opener
    // instead (the page's own HTML set with setHtml still loads).
    virtual void keepOnHost(QString host) = 0;
    // Calls of the page may overlap and are answered in the order their handlers finish; a
    // handler that throws rejects the page's promise. An answer for a page that has started
    // loading again meanwhile is dropped.
    virtual void addCallHandler(QString name, CallHandler handler) = 0;
    virtual void reload() = 0;
    // Keeps the view inside one folder of the application's resources ("qrc:/assets/x/"): the
    // main frame navigates only there, sub-frames and new windows navigate nowhere, no
    // resource is loaded from elsewhere, and local content reaches neither remote nor file
    // addresses.
    virtual void keepInFolder(QUrl folder) = 0;
    // The user agent the view's requests carry (tile servers ask for one that names the
    // application); call before the first load. Empty keeps the engine's own.
    virtual void setUserAgent(QString userAgent) = 0;

    // What the engine would not show: a server certificate it does not trust (for the page or
    // for a frame inside it), or a page that failed to load.
    enum class Refusal { Certificate, Page };
    Q_ENUM(Refusal)

Q_SIGNALS:
    void loadStarted();
    void loadFinished(bool ok);
    void refused(WebView::Refusal refusal, QUrl url);
};

// Creates web views; the host loads the web engine only on the first call.
class WebViewFactory : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The view lives as long as its widget. Throws PlatformError when no web engine can be loaded.
    virtual WebView *create(QWidget *parent) = 0;
};
