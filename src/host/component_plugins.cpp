#include "component_plugins.h"

#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "plugins/host_component_plugin.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QTimer>

// Qt's setter of the application-wide shared GL context (exported by Qt Gui).
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

using namespace Qt::StringLiterals;

QString pluginDirectory()
{
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(VELMORA_PLUGIN_DIR_RELATIVE);
}

QObject *loadPluginComponent(const QString &pluginName, const QString &componentName, QObject *parent)
{
    // Only the fixed plugin file in the program's own folder is ever loaded.
    QPluginLoader loader(pluginDirectory() + u"/libvelmora_"_s + pluginName + u".so"_s);
    QObject *root = loader.instance();
    auto *plugin = qobject_cast<HostComponentPlugin *>(root);
    if (!plugin)
        throw PlatformError(PlatformError::Kind::Unavailable, componentName,
                            root ? u"plugin "_s + pluginName + u" has the wrong interface"_s : loader.errorString());
    QObject *component = plugin->createComponent(parent);
    if (!component)
        throw PlatformError(PlatformError::Kind::Unavailable, componentName,
                            u"plugin "_s + pluginName + u" made no component"_s);
    return component;
}

namespace {
template <typename T> T *ensure(QPointer<T> &cache, const char *pluginName, const char *componentName, QObject *owner)
{
    if (!cache) {
        const QString name = QLatin1String(componentName);
        QObject *object = loadPluginComponent(QLatin1String(pluginName), name, owner);
        cache = qobject_cast<T *>(object);
        if (!cache) {
            delete object;
            throw PlatformError(PlatformError::Kind::Unavailable, name, u"plugin made a component of the wrong kind"_s);
        }
    }
    return cache.data();
}
} // namespace

namespace {
// The web engine needs an application-wide shared GL context before it loads.
// Qt would make one at start (Qt::AA_ShareOpenGLContexts), which loads the GL
// driver into every run; we make it only when the first web view is wanted.
void prepareWebEngineContext()
{
    if (qt_gl_global_share_context() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}
} // namespace

WebView *LazyWebViewFactory::create(QWidget *parent)
{
    if (!_real)
        prepareWebEngineContext();
    return ensure(_real, "webview", PlatformComponent::WebView, this)->create(parent);
}

SpeechEngine *LazySpeechEngine::real()
{
    return ensure(_real, "speech", PlatformComponent::TextToSpeech, this);
}

QCoro::Task<QList<SpeechVoice>> LazySpeechEngine::voices()
{
    co_return co_await real()->voices();
}
QCoro::Task<> LazySpeechEngine::setVoice(QString locale, QString voiceName)
{
    co_await real()->setVoice(locale, voiceName);
}
QCoro::Task<> LazySpeechEngine::speak(QString text)
{
    co_await real()->speak(text);
}

void LazySpeechEngine::stop()
{
    // Nothing can be speaking before the engine was loaded.
    if (_real)
        _real->stop();
}

QCoro::Task<std::optional<QString>> LazyBarcodeScanner::scan(QWidget *parent)
{
    co_return co_await ensure(_real, "scanner", PlatformComponent::BarcodeScanner, this)->scan(parent);
}

BluetoothPrinterLink *LazyBluetoothPrinterLink::real()
{
    try {
        return ensure(_real, "bluetooth", PlatformComponent::BluetoothPrinter, this);
    } catch (const PlatformError &error) {
        // A plugin that does not load means the installation lacks the component.
        throw PlatformError(PlatformError::Kind::MissingComponent, error.component(), error.detail());
    }
}

QCoro::Task<bool> LazyBluetoothPrinterLink::isEnabled()
{
    co_return co_await real()->isEnabled();
}

QCoro::Task<QList<BluetoothDevice>> LazyBluetoothPrinterLink::pairedDevices()
{
    co_return co_await real()->pairedDevices();
}
QCoro::Task<> LazyBluetoothPrinterLink::connectTo(QString address)
{
    co_await real()->connectTo(address);
}
QCoro::Task<> LazyBluetoothPrinterLink::write(QByteArray bytes)
{
    co_await real()->write(bytes);
}

QCoro::Task<bool> LazyBluetoothPrinterLink::isConnected()
{
    if (!_real)
        co_return false;
    co_return co_await _real->isConnected();
}

QCoro::Task<> LazyBluetoothPrinterLink::disconnectFrom()
{
    if (_real)
        co_await _real->disconnectFrom();
}

PdfPrinting *LazyPdfPrinting::real()
{
    return ensure(_real, "pdf", PlatformComponent::PdfPrinting, this);
}

QCoro::Task<bool> LazyPdfPrinting::print(QByteArray pdf, QString jobName)
{
    co_return co_await real()->print(pdf, jobName);
}
QCoro::Task<bool> LazyPdfPrinting::share(QByteArray pdf, QString fileName)
{
    co_return co_await real()->share(pdf, fileName);
}
QCoro::Task<bool> LazyPdfPrinting::preview(QByteArray pdf, QString title)
{
    co_return co_await real()->preview(pdf, title);
}
QCoro::Task<int> LazyPdfPrinting::pageCount(QByteArray pdf)
{
    co_return co_await real()->pageCount(pdf);
}
QCoro::Task<QImage> LazyPdfPrinting::renderPage(QByteArray pdf, int page, int width)
{
    co_return co_await real()->renderPage(pdf, page, width);
}

namespace {
// Lives as long as the program, so a waiter never outlives the object it waits on.
class FirstFrameGate : public QObject
{
    Q_OBJECT
public:
    bool held = false;
    bool shown = false;
    void release()
    {
        shown = true;
        Q_EMIT released();
    }
Q_SIGNALS:
    void released();
};

FirstFrameGate &gate()
{
    static FirstFrameGate instance;
    return instance;
}

// One waiter's wait: ends once, at the first frame or after a second, whichever comes first.
// A single signal resumes the waiter: a signal with a time-out of its own could be queued for
// the frame just as the time-out resumed and ended the waiter, and then run on a freed one.
class FirstFrameWait : public QObject
{
    Q_OBJECT
public:
    FirstFrameWait() : QObject(&gate())
    {
        _limit.setSingleShot(true);
        connect(&_limit, &QTimer::timeout, this, &FirstFrameWait::finish);
        connect(&gate(), &FirstFrameGate::released, this, &FirstFrameWait::finish);
        _limit.start(std::chrono::seconds(1));
    }
    void finish()
    {
        if (_finished)
            return;
        _finished = true;
        _limit.stop();
        Q_EMIT finished();
    }
Q_SIGNALS:
    void finished();

private:
    QTimer _limit;
    bool _finished = false;
};
} // namespace

void HostStartup::holdUntilFirstFrame()
{
    gate().held = true;
}

void HostStartup::firstFrameShown()
{
    if (gate().shown)
        return;
    // A real timer, not a posted call: the paint the expose causes goes out first.
    QTimer::singleShot(std::chrono::milliseconds(1), &gate(), [] { gate().release(); });
}

QCoro::Task<> HostStartup::afterFirstFrame()
{
    if (!gate().held || gate().shown)
        co_return;
    QPointer<FirstFrameWait> wait = new FirstFrameWait;
    co_await qCoro(wait.data(), &FirstFrameWait::finished);
    if (wait)
        wait->deleteLater();
}

QCoro::Task<SecureStorage *> LazySecureStorage::real()
{
    if (!_real) {
        QPointer<LazySecureStorage> self(this);
        co_await HostStartup::afterFirstFrame();
        if (!self)
            throw PlatformError(PlatformError::Kind::Unavailable, QLatin1String(PlatformComponent::SecureStorage),
                                u"closed"_s);
    }
    co_return ensure(_real, "keychain", PlatformComponent::SecureStorage, this);
}

QCoro::Task<std::optional<QString>> LazySecureStorage::read(QString key)
{
    SecureStorage *storage = co_await real();
    co_return co_await storage->read(key);
}

QCoro::Task<> LazySecureStorage::write(QString key, QString value)
{
    SecureStorage *storage = co_await real();
    co_await storage->write(key, value);
}

QCoro::Task<> LazySecureStorage::remove(QString key)
{
    SecureStorage *storage = co_await real();
    co_await storage->remove(key);
}

#include "component_plugins.moc"
