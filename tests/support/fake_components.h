#pragma once

#include "platform/application_information.h"
#include "platform/barcode_scanner.h"
#include "platform/bluetooth_printer_link.h"
#include "platform/file_dialogs.h"
#include "platform/pdf_printing.h"
#include "platform/speech_engine.h"
#include "platform/url_opener.h"
#include "platform/web_view.h"

#include <QElapsedTimer>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QQueue>
#include <QUrl>
#include <QVariant>

// Recording, scriptable fakes of the native components other than preferences and
// secure storage (see fake_platform.h). Each `fail` switch makes the next calls
// throw PlatformError (Kind::Failed); `unavailable` makes them throw Kind::Unavailable.

class FakeUrlOpener : public UrlOpener
{
    Q_OBJECT
public:
    QList<QUrl> opened;
    bool answer = true;
    bool fail = false;
    QCoro::Task<bool> open(QUrl url) override;
};

class FakePdfPrinting : public PdfPrinting
{
    Q_OBJECT
public:
    struct Call
    {
        QString kind;   // "print", "share" or "preview"
        QByteArray pdf;
        QString name;   // job name, file name or title
    };
    QList<Call> calls;
    bool answer = true;   // false: the user cancelled
    bool fail = false;
    QCoro::Task<bool> print(QByteArray pdf, QString jobName) override;
    QCoro::Task<bool> share(QByteArray pdf, QString fileName) override;
    QCoro::Task<bool> preview(QByteArray pdf, QString title) override;
    // Pages counted from the file's page objects; each page a blank picture of A4 proportions.
    QCoro::Task<int> pageCount(QByteArray pdf) override;
    QCoro::Task<QImage> renderPage(QByteArray pdf, int page, int width) override;
    QList<int> renderedPages;

private:
    QCoro::Task<bool> record(QString kind, QByteArray pdf, QString name);
};

class FakeBluetoothPrinterLink : public BluetoothPrinterLink
{
    Q_OBJECT
public:
    QList<BluetoothDevice> devices;   // answered by pairedDevices()
    QStringList connects;             // addresses passed to connectTo
    QList<QByteArray> writes;         // every write while connected
    QString connectedAddress;         // empty when not connected
    int disconnects = 0;
    bool enabled = true;              // answered by isEnabled()
    bool unavailable = false;         // no adapter: every call throws Unavailable
    bool missing = false;             // no component: every call throws MissingComponent
    // Every call in order ("isEnabled", "disconnect", "pairedDevices", "connect <address>",
    // "isConnected", "write") with the milliseconds since the fake was made.
    QStringList calls;
    QList<qint64> callTimes;
    bool failConnect = false;
    bool failWrite = false;
    bool failList = false;

    QByteArray written() const;       // all writes joined
    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<QList<BluetoothDevice>> pairedDevices() override;
    QCoro::Task<> connectTo(QString address) override;
    QCoro::Task<> write(QByteArray bytes) override;
    QCoro::Task<bool> isConnected() override;
    QCoro::Task<> disconnectFrom() override;

private:
    void checkAvailable() const;
    void record(const QString &call);
    QElapsedTimer _clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};

class FakeFileDialogs : public FileDialogs
{
    Q_OBJECT
public:
    // Answered in turn by openFile; an empty queue (or a nullopt entry) is a cancel. An entry
    // over the asked largest size (its size, or its bytes' count) comes back without bytes.
    QQueue<std::optional<PickedFile>> filesToOpen;
    QList<QStringList> openRequests;   // extension filters asked for
    QList<qint64> openLimits;          // largest sizes asked for (-1: none)
    struct Saved
    {
        QString name;
        QByteArray bytes;
        QString title;
    };
    QList<Saved> saved;
    QString saveFolder = QStringLiteral("/tmp/velmora-saved"); // the path answered is this plus the name
    bool cancelSave = false;
    bool fail = false;
    QCoro::Task<std::optional<PickedFile>> openFile(QStringList extensions, qint64 maxBytes = -1) override;
    QCoro::Task<std::optional<QString>> saveBytes(QString title, QString suggestedName, QByteArray bytes) override;
};

class FakeSpeech : public SpeechEngine
{
    Q_OBJECT
public:
    QList<SpeechVoice> availableVoices{{QStringLiteral("Fake pt"), QStringLiteral("pt-PT")},
                                       {QStringLiteral("Fake en"), QStringLiteral("en-GB")}};
    QStringList spoken;
    QString locale;
    QString voice;
    int stops = 0;
    bool unavailable = false;
    bool fail = false;
    QCoro::Task<QList<SpeechVoice>> voices() override;
    QCoro::Task<> setVoice(QString locale, QString voiceName) override;
    QCoro::Task<> speak(QString text) override;
    void stop() override;
};

class FakeScanner : public BarcodeScanner
{
    Q_OBJECT
public:
    // Answered in turn; an empty queue (or a nullopt entry) means the user closed the scanner.
    QQueue<std::optional<QString>> codes;
    int scans = 0;
    bool unavailable = false;
    QCoro::Task<std::optional<QString>> scan(QWidget *parent) override;
};

// A web view without an engine: records loads, scripts and evaluations; tests
// deliver page messages with `post` and script results through `results`.
class FakeWebView : public WebView
{
    Q_OBJECT
public:
    explicit FakeWebView(QWidget *parent);
    QWidget *widget() override;
    void load(QUrl url) override;
    void setHtml(QString html, QUrl baseUrl) override;
    void addUserScript(QString source) override;
    void addScriptHandler(QString name, std::function<void(QJsonValue)> handler) override;
    QCoro::Task<QVariant> evaluate(QString script) override;
    void setDocumentOnly(bool on) override { documentOnly = on; }
    void keepOnHost(QString host) override { keptOnHost = host; }
    void addCallHandler(QString name, CallHandler handler) override { callHandlers.insert(name, std::move(handler)); }
    void reload() override;
    void keepInFolder(QUrl folder) override { keptInFolder = folder; }
    void setUserAgent(QString agent) override { userAgent = agent; }

    // What the page's window.velmora.callHandler(name, ...args) resolves with; throws when no
    // handler of that name exists or the handler fails (the page's promise is rejected).
    QCoro::Task<QJsonValue> call(QString name, QJsonArray args);
    // A page load begins (as the real view does on load and reload).
    void startLoading() { Q_EMIT loadStarted(); }

    // Calls the handler the page would reach with window.velmora.postMessage(name, value).
    // Answers false when no handler of that name exists.
    bool post(const QString &name, const QJsonValue &value);
    void finishLoading(bool ok = true) { Q_EMIT loadFinished(ok); }

    QList<QUrl> loads;
    QStringList htmls;
    QList<QUrl> baseUrls; // beside htmls
    QStringList userScripts;
    QStringList evaluated;
    QMap<QString, QVariant> results;   // script text -> value answered by evaluate()
    QMap<QString, std::function<void(QJsonValue)>> handlers;
    bool documentOnly = false;
    QString keptOnHost;
    QMap<QString, CallHandler> callHandlers;
    QUrl keptInFolder;
    QString userAgent;
    int reloads = 0;

private:
    QPointer<QWidget> _widget;
};

class FakeWebViewFactory : public WebViewFactory
{
    Q_OBJECT
public:
    QList<QPointer<FakeWebView>> created;
    bool unavailable = false;
    WebView *create(QWidget *parent) override;
    FakeWebView *last() const { return created.isEmpty() ? nullptr : created.last().data(); }
};

class FakeApplicationInformation : public ApplicationInformation
{
    Q_OBJECT
public:
    QString name = QStringLiteral("Velmora Desk");
    QString versionText = QStringLiteral("1.0.0");
    QString build = QStringLiteral("1");
    QString supportDirectory;   // set by the test (e.g. a QTemporaryDir)
    QString appName() const override { return name; }
    QString version() const override { return versionText; }
    QString buildNumber() const override { return build; }
    QString applicationSupportDirectory() const override { return supportDirectory; }
};

// The fakes registered in the platform registry (which owns them).
struct FakeComponents
{
    FakeUrlOpener *urlOpener;
    FakePdfPrinting *pdfPrinting;
    FakeBluetoothPrinterLink *bluetoothPrinter;
    FakeFileDialogs *fileDialogs;
    FakeSpeech *speech;
    FakeScanner *scanner;
    FakeWebViewFactory *webViews;
    FakeApplicationInformation *applicationInformation;
};

// Registers a fresh fake of every component above (not preferences, secure storage
// or permissions; use FakePlatform::install() for the first two).
FakeComponents installFakeComponents();
