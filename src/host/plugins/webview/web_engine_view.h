#pragma once

#include "platform/web_view.h"

#include <QHash>
#include <QPointer>

class QWebEngineView;
class QWebChannel;
class QWebEnginePage;

// Receives window.velmora.postMessage(name, value) calls of the page over QWebChannel.
class ScriptBridge : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    QHash<QString, std::function<void(QJsonValue)>> handlers;

public Q_SLOTS:
    // value arrives as JSON text so that any script value (also null or a number) crosses intact.
    void postMessage(const QString &name, const QString &json);
    // A callHandler of the page: id names the promise to settle, json the arguments' array.
    void callHandler(const QString &name, int id, const QString &json);

Q_SIGNALS:
    void called(const QString &name, int id, const QString &json);
};

// One QWebEngineView with user scripts, named script handlers and script evaluation.
class WebEngineView : public WebView
{
    Q_OBJECT
public:
    explicit WebEngineView(QWidget *parent);

    QWidget *widget() override;
    void load(QUrl url) override;
    void setHtml(QString html, QUrl baseUrl) override;
    void addUserScript(QString source) override;
    void addScriptHandler(QString name, std::function<void(QJsonValue)> handler) override;
    QCoro::Task<QVariant> evaluate(QString script) override;
    void setDocumentOnly(bool documentOnly) override;
    void keepOnHost(QString host) override;
    void addCallHandler(QString name, CallHandler handler) override;
    void reload() override;
    void keepInFolder(QUrl folder) override;
    void setUserAgent(QString userAgent) override;

private:
    void _answerCall(const QString &name, int id, const QString &json);
    // Reports what the page's engine refused (certificates, failed loads) as refused().
    void _watch(QWebEnginePage *page);

    QHash<QString, CallHandler> _callHandlers;
    quint64 _generation = 0;
    QPointer<QWebEngineView> _view;
    QWebChannel *_channel = nullptr;
    ScriptBridge *_bridge = nullptr;
    int _scriptCount = 0;
};

class WebEngineViewFactory : public WebViewFactory
{
    Q_OBJECT
public:
    using WebViewFactory::WebViewFactory;
    WebView *create(QWidget *parent) override;
};
