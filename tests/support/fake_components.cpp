/*
 * Fakes the native platform components in memory, so tests can script their answers and inspect
 * what was asked of them. Calls consult the switches a test has set, throw a PlatformError when
 * told to, and otherwise note their arguments in public lists and answer from preset fields or
 * queues. The asynchronous ones are coroutines, so an error reaches the caller when it awaits the
 * task. installFakeComponents puts one fake per component into the PlatformRegistry singleton and
 * returns pointers to the same objects; web views come later, from the registered factory.
 */
#include "fake_components.h"

#include "platform/platform_error.h"
#include "platform/platform_registry.h"

#include <QRegularExpression>
#include <QWidget>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
[[noreturn]] void failed(const char *component, const QString &detail = u"fake failure"_s)
{
    throw PlatformError(PlatformError::Kind::Failed, QLatin1String(component), detail);
}

[[noreturn]] void unavailable(const char *component)
{
    throw PlatformError(PlatformError::Kind::Unavailable, QLatin1String(component), u"fake unavailable"_s);
}
}

QCoro::Task<bool> FakeUrlOpener::open(QUrl url)
{
    if (fail)
        failed(PlatformComponent::UrlOpener);
    opened.append(url);
    co_return answer;
}

// Does the work of print, share and preview, which hand back its task unchanged; `kind` is what
// tells their entries in `calls` apart.
QCoro::Task<bool> FakePdfPrinting::record(QString kind, QByteArray pdf, QString name)
{
    if (fail)
        failed(PlatformComponent::PdfPrinting);
    calls.append({kind, pdf, name});
    co_return answer;
}

QCoro::Task<bool> FakePdfPrinting::print(QByteArray pdf, QString jobName) { return record(u"print"_s, pdf, jobName); }
QCoro::Task<bool> FakePdfPrinting::share(QByteArray pdf, QString fileName) { return record(u"share"_s, pdf, fileName); }
QCoro::Task<bool> FakePdfPrinting::preview(QByteArray pdf, QString title) { return record(u"preview"_s, pdf, title); }

QCoro::Task<int> FakePdfPrinting::pageCount(QByteArray pdf)
{
    if (fail)
        failed(PlatformComponent::PdfPrinting);
    // The lookahead skips the page tree nodes: a file with one "/Type /Pages" and two "/Type
    // /Page" counts 2. Latin-1 turns each byte into one character, so binary parts of the file
    // survive the conversion.
    static const QRegularExpression page(u"/Type\\s*/Page(?!s)"_s);
    int pages = 0;
    for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next())
        ++pages;
    co_return pages;
}

QCoro::Task<QImage> FakePdfPrinting::renderPage(QByteArray, int page, int width)
{
    if (fail)
        failed(PlatformComponent::PdfPrinting);
    renderedPages.append(page);
    // The height is cut to a whole number: a width of 100 gives 141.
    QImage image(width, int(width * 841.89 / 595.28), QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white);
    co_return image;
}

void FakeBluetoothPrinterLink::checkAvailable() const
{
    // `missing` wins when both switches are set.
    if (missing)
        throw PlatformError(PlatformError::Kind::MissingComponent, QLatin1String(PlatformComponent::BluetoothPrinter));
    // The `::` is needed because the member flag `unavailable` hides the function of that name.
    if (unavailable)
        ::unavailable(PlatformComponent::BluetoothPrinter);
}

// Runs before checkAvailable in the calls below, so refused calls are logged too. Both lists grow
// together: callTimes[i] belongs to calls[i].
void FakeBluetoothPrinterLink::record(const QString &call)
{
    calls.append(call);
    callTimes.append(_clock.elapsed());
}

QByteArray FakeBluetoothPrinterLink::written() const
{
    QByteArray all;
    for (const QByteArray &w : writes)
        all += w;
    return all;
}

QCoro::Task<bool> FakeBluetoothPrinterLink::isEnabled()
{
    record(u"isEnabled"_s);
    checkAvailable();
    co_return enabled;
}

QCoro::Task<QList<BluetoothDevice>> FakeBluetoothPrinterLink::pairedDevices()
{
    record(u"pairedDevices"_s);
    checkAvailable();
    if (failList)
        failed(PlatformComponent::BluetoothPrinter);
    // A copy: QCoro moves from what co_return names, and the list must stay for the next call.
    co_return QList<BluetoothDevice>(devices);
}

QCoro::Task<> FakeBluetoothPrinterLink::connectTo(QString address)
{
    record(u"connect "_s + address);
    checkAvailable();
    // An attempt that fails by failConnect is still listed here, while connectedAddress keeps its
    // earlier value.
    connects.append(address);
    if (failConnect)
        failed(PlatformComponent::BluetoothPrinter, u"connect failed"_s);
    connectedAddress = address;
    co_return;
}

QCoro::Task<> FakeBluetoothPrinterLink::write(QByteArray bytes)
{
    record(u"write"_s);
    checkAvailable();
    // Tested before failWrite, so an unconnected write reports the missing connection even with
    // that switch set. Neither failure adds to `writes`.
    if (connectedAddress.isEmpty())
        failed(PlatformComponent::BluetoothPrinter, u"printer not connected"_s);
    if (failWrite)
        failed(PlatformComponent::BluetoothPrinter, u"write failed"_s);
    writes.append(bytes);
    co_return;
}

QCoro::Task<bool> FakeBluetoothPrinterLink::isConnected()
{
    record(u"isConnected"_s);
    checkAvailable();
    co_return !connectedAddress.isEmpty();
}

QCoro::Task<> FakeBluetoothPrinterLink::disconnectFrom()
{
    record(u"disconnect"_s);
    checkAvailable();
    ++disconnects;
    connectedAddress.clear();
    co_return;
}

QCoro::Task<std::optional<PickedFile>> FakeFileDialogs::openFile(QStringList extensions, qint64 maxBytes)
{
    if (fail)
        failed(PlatformComponent::FileDialogs);
    openRequests.append(extensions);
    openLimits.append(maxBytes);
    if (filesToOpen.isEmpty())
        co_return std::nullopt;
    std::optional<PickedFile> picked = filesToOpen.dequeue();
    // Keeps the name and size but drops the bytes, so the caller can still tell what was too
    // large.
    if (picked && picked->oversized(maxBytes))
        picked = PickedFile{picked->name, {}, picked->byteSize()};
    co_return picked;
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::saveBytes(QString title, QString suggestedName, QByteArray bytes)
{
    if (fail)
        failed(PlatformComponent::FileDialogs);
    if (cancelSave)
        co_return std::nullopt;
    saved.append({suggestedName, bytes, title});
    // Only the path is made up; no file is written, and the bytes are kept in `saved`.
    co_return saveFolder + u'/' + suggestedName;
}

QCoro::Task<QList<SpeechVoice>> FakeSpeech::voices()
{
    // `fail` has no effect here; it concerns setVoice and speak.
    if (unavailable)
        ::unavailable(PlatformComponent::TextToSpeech);
    co_return QList<SpeechVoice>(availableVoices);
}

QCoro::Task<> FakeSpeech::setVoice(QString newLocale, QString voiceName)
{
    if (unavailable)
        ::unavailable(PlatformComponent::TextToSpeech);
    if (fail)
        failed(PlatformComponent::TextToSpeech);
    locale = newLocale;
    voice = voiceName;
    co_return;
}

QCoro::Task<> FakeSpeech::speak(QString text)
{
    if (unavailable)
        ::unavailable(PlatformComponent::TextToSpeech);
    if (fail)
        failed(PlatformComponent::TextToSpeech);
    spoken.append(text);
    co_return;
}

void FakeSpeech::stop() { ++stops; }

QCoro::Task<std::optional<QString>> FakeScanner::scan(QWidget *)
{
    ++scans;
    if (unavailable)
        ::unavailable(PlatformComponent::BarcodeScanner);
    if (codes.isEmpty())
        co_return std::nullopt;
    co_return codes.dequeue();
}

// Ownership runs from `parent` to the new widget to this view, so the base gets no parent until
// the widget exists.
FakeWebView::FakeWebView(QWidget *parent) : WebView(nullptr)
{
    _widget = new QWidget(parent);
    setParent(_widget);   // lives as long as its widget, like the real one
}

QWidget *FakeWebView::widget() { return _widget; }
void FakeWebView::load(QUrl url) { loads.append(url); }
void FakeWebView::setHtml(QString html, QUrl baseUrl)
{
    htmls.append(html);
    baseUrls.append(baseUrl);
}
void FakeWebView::addUserScript(QString source) { userScripts.append(source); }

void FakeWebView::addScriptHandler(QString name, std::function<void(QJsonValue)> handler)
{
    handlers.insert(name, std::move(handler));
}

QCoro::Task<QVariant> FakeWebView::evaluate(QString script)
{
    evaluated.append(script);
    // Looks the script up by its exact text; one without an entry in `results` answers an invalid
    // QVariant.
    co_return results.value(script);
}

bool FakeWebView::post(const QString &name, const QJsonValue &value)
{
    // A copy, so the handler may replace its own entry in `handlers` while it runs.
    const auto handler = handlers.value(name);
    if (!handler)
        return false;
    handler(value);
    return true;
}

void FakeWebView::reload()
{
    ++reloads;
    startLoading();
}

QCoro::Task<QJsonValue> FakeWebView::call(QString name, QJsonArray args)
{
    // Held in the coroutine's frame until the awaited task ends, so the closure stays alive even
    // if its entry in callHandlers is replaced.
    const CallHandler handler = callHandlers.value(name);
    if (!handler)
        throw std::runtime_error("no call handler of that name");
    auto task = handler(std::move(args));
    co_return co_await std::move(task);
}

WebView *FakeWebViewFactory::create(QWidget *parent)
{
    if (unavailable)
        ::unavailable(PlatformComponent::WebView);
    auto *view = new FakeWebView(parent);
    created.append(view);
    return view;
}

FakeComponents installFakeComponents()
{
    // The pointers fill FakeComponents by position, so they must follow the order of its fields.
    // The registry owns the objects; callers must not delete them.
    FakeComponents fakes{new FakeUrlOpener,   new FakePdfPrinting, new FakeBluetoothPrinterLink, new FakeFileDialogs,
                         new FakeSpeech,      new FakeScanner,     new FakeWebViewFactory,       new FakeApplicationInformation};
    auto &registry = PlatformRegistry::instance();
    registry.set(QLatin1String(PlatformComponent::UrlOpener), fakes.urlOpener);
    registry.set(QLatin1String(PlatformComponent::PdfPrinting), fakes.pdfPrinting);
    registry.set(QLatin1String(PlatformComponent::BluetoothPrinter), fakes.bluetoothPrinter);
    registry.set(QLatin1String(PlatformComponent::FileDialogs), fakes.fileDialogs);
    registry.set(QLatin1String(PlatformComponent::TextToSpeech), fakes.speech);
    registry.set(QLatin1String(PlatformComponent::BarcodeScanner), fakes.scanner);
    registry.set(QLatin1String(PlatformComponent::WebView), fakes.webViews);
    registry.set(QLatin1String(PlatformComponent::ApplicationInformation), fakes.applicationInformation);
    return fakes;
}
