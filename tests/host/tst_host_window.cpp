/*
 * Runs the desktop host against its platform components and the plugins behind them, checking what
 * gets registered, how the window comes up and how failures are reported. MainWindow is built
 * either with a RecordingProvider, whose list the test then inspects, or without one, in which
 * case the components are looked up in PlatformRegistry. Asynchronous calls are driven to their
 * result through vlRun, and component errors arrive as PlatformError exceptions that carry a kind
 * and a component name. The registry and HostStartup are process-wide state: cleanup() empties the
 * former after each test, while the first-frame test walks the latter through its states in a
 * fixed order.
 */
#include "component_plugins.h"
#include "main_window.h"
#include "platform/application_information.h"
#include "platform/file_dialogs.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/preferences_store.h"
#include "platform/secure_storage.h"
#include "platform/url_opener.h"
#include "shell/ui/velmora_application_view.h"
#include "test_helpers.h"

#include <QtTest>

#include <qrencode.h>

using namespace Qt::StringLiterals;

namespace {
// Records which component arrives under which name, in order; owns what it receives.
class RecordingProvider : public ComponentRegistrarProvider
{
public:
    struct Registration
    {
        QString name;
        QObject *component;
    };
    // Kept in arrival order, since the tests read it by index as well as by name.
    QList<Registration> registrations;

    // Tests declare the provider before the window, so the window is destroyed first and its
    // components are still alive while that happens. Deleting them here means nothing else may
    // delete them once they are registered.
    ~RecordingProvider() override
    {
        qDeleteAll(_registrars);
        for (const auto &r : registrations)
            delete r.component;
    }

    // The provider keeps ownership of the returned registrar, so callers must not delete it. Each
    // call makes a new one, even for a name seen before; a component registered twice would
    // therefore show up as two entries instead of replacing the first.
    ComponentRegistrar *registrarFor(const QString &componentName) override
    {
        auto *registrar = new Registrar(this, componentName);
        _registrars.append(registrar);
        return registrar;
    }

private:
    // Carries the name from registrarFor() to the moment a component arrives. The raw owner
    // pointer stays valid because the owner is also what deletes the registrar.
    class Registrar : public ComponentRegistrar
    {
    public:
        Registrar(RecordingProvider *owner, QString name) : _owner(owner), _name(std::move(name)) {}
        void registerComponent(QObject *component) override { _owner->registrations.append({_name, component}); }

    private:
        RecordingProvider *_owner;
        QString _name;
    };
    QList<Registrar *> _registrars;
};

// A null object gives false, so one check covers both a missing component and one of the wrong
// kind. qobject_cast relies on Qt's meta-object data instead of C++ RTTI, which lets it work on
// objects created inside plugins.
template <typename T> bool isA(QObject *o)
{
    return qobject_cast<T *>(o) != nullptr;
}

// Draws text as a QR code for the scanner to read back; returns a null image if encoding fails.
// The bytes are encoded as they stand, so UTF-8 survives, but the text ends at its first zero
// byte.
QImage qrImage(const QByteArray &text)
{
    // Version 0 lets the library pick the smallest symbol that fits the text at this error
    // correction level.
    QRcode *code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    const int scale = 8, margin = 4;
    // The margin is counted in modules, not pixels, and is added on both sides. "CMD-000042" fits
    // a symbol 21 modules wide, giving (21 + 2 * 4) * 8 = 232 pixels per side.
    const int size = (code->width + 2 * margin) * scale;
    QImage image(size, size, QImage::Format_Grayscale8);
    // A new QImage holds uninitialised memory, and the loops below write only the dark modules, so
    // the light modules and the margin depend on this fill.
    image.fill(255);
    // The library stores one byte per module, row by row; only the lowest bit is the colour, the
    // others describe the module's role. Module (0, 0) covers pixels 32 to 39 in both directions.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        image.setPixel((x + margin) * scale + dx, (y + margin) * scale + dy, qRgb(0, 0, 0));
    QRcode_free(code);
    return image;
}
} // namespace

// Qt Test calls the private slots in declaration order and repeats a test for each row of its
// matching _data slot. A failed check returns from the slot it is in, so later lines may rely on
// earlier checks.
class TestHostWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Must come before any window is built: test mode moves the standard paths away from the
        // user's real data. The two names below become part of the application data path that a
        // later test compares.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(u"VelmoraTest"_s);
        QCoreApplication::setApplicationName(u"Velmora Desk Host Test"_s);
    }

    // Runs after every test and every data row, so components registered by one window are not
    // found by the next test.
    void cleanup() { PlatformRegistry::instance().clear(); }

    void registersTheTenComponentsInOrder()
    {
        RecordingProvider provider;
        MainWindow window(&provider, QRect(40, 60, 1024, 640));
        QStringList names;
        for (const auto &r : provider.registrations)
            names << r.name;
        const QStringList expected{u"file_dialogs"_s,      u"web_view"_s,        u"secure_storage"_s,
                                   u"text_to_speech"_s,    u"barcode_scanner"_s, u"application_information"_s,
                                   u"bluetooth_printer"_s, u"pdf_printing"_s,    u"preferences"_s,
                                   u"url_opener"_s};
        QCOMPARE(names, expected);
        QVERIFY(!names.contains(QLatin1String(PlatformComponent::Permissions)));

        // Each name carries a component of its own kind.
        const auto &r = provider.registrations;
        // The indexes are in range because the comparison of names above has already established
        // ten entries in this order.
        QVERIFY(isA<FileDialogs>(r[0].component));
        QVERIFY(isA<WebViewFactory>(r[1].component));
        QVERIFY(isA<SecureStorage>(r[2].component));
        QVERIFY(isA<SpeechEngine>(r[3].component));
        QVERIFY(isA<BarcodeScanner>(r[4].component));
        QVERIFY(isA<ApplicationInformation>(r[5].component));
        QVERIFY(isA<BluetoothPrinterLink>(r[6].component));
        QVERIFY(isA<PdfPrinting>(r[7].component));
        QVERIFY(isA<PreferencesStore>(r[8].component));
        QVERIFY(isA<UrlOpener>(r[9].component));

        // The application was started after registration.
        QVERIFY(window.applicationView()->started());
        QVERIFY(window.applicationView()->content() != nullptr);
    }

    void windowFrameSurvivesInstallingTheView_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::newRow("landscape") << QRect(40, 60, 1024, 640);
        // Smaller than the placeholder content would like: still kept.
        QTest::newRow("small") << QRect(10, 20, 320, 200);
    }

    // Installing a central widget can make a window adopt the size its content asks for, so the
    // geometry is checked right after construction and the size again once shown. The position is
    // not compared on screen, since a window manager may move the window.
    void windowFrameSurvivesInstallingTheView()
    {
        QFETCH(QRect, frame);
        RecordingProvider provider;
        MainWindow window(&provider, frame);
        QCOMPARE(window.geometry(), frame);
        QCOMPARE(window.centralWidget(), window.applicationView());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), frame.size());
        QCOMPARE(window.windowTitle(), u"Velmora Desk"_s);
    }

    void defaultWindowIsLandscapeAndFillsTheRegistry()
    {
        MainWindow window;
        QCOMPARE(window.size(), QSize(1280, 800));
        QVERIFY(PlatformRegistry::fileDialogs());
        QVERIFY(PlatformRegistry::webViewFactory());
        QVERIFY(PlatformRegistry::secureStorage());
        QVERIFY(PlatformRegistry::speech());
        QVERIFY(PlatformRegistry::barcodeScanner());
        QVERIFY(PlatformRegistry::applicationInformation());
        QVERIFY(PlatformRegistry::bluetoothPrinter());
        QVERIFY(PlatformRegistry::pdfPrinting());
        QVERIFY(PlatformRegistry::preferences());
        QVERIFY(PlatformRegistry::urlOpener());
        // No permission component: callers get nothing and report their own missing-component text.
        QVERIFY(PlatformRegistry::permissions() == nullptr);
    }

    void applicationInformationComesFromTheBuild()
    {
        MainWindow window;
        ApplicationInformation *info = PlatformRegistry::applicationInformation();
        // The version macros must expand to string literals, as QStringLiteral accepts nothing
        // else.
        QCOMPARE(info->version(), QStringLiteral(VELMORA_VERSION));
        QCOMPARE(info->buildNumber(), QStringLiteral(VELMORA_BUILD_NUMBER));
        QVERIFY(!info->version().isEmpty() && !info->buildNumber().isEmpty());
        QCOMPARE(info->appName(), QCoreApplication::applicationName());
        QCOMPARE(info->applicationSupportDirectory(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    }

    void urlOpenerRefusesLocalFilesAndScripts_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("file") << QUrl(u"file:///etc/passwd"_s);
        QTest::newRow("javascript") << QUrl(u"javascript:alert(1)"_s);
        QTest::newRow("invalid") << QUrl();
    }

    void urlOpenerRefusesLocalFilesAndScripts()
    {
        MainWindow window;
        QFETCH(QUrl, url);
        // Refusal is an ordinary false result here, not an exception as with printing or Bluetooth
        // writes.
        QCOMPARE(vlRun(PlatformRegistry::urlOpener()->open(url)), false);
    }

    void pluginsLoadOnFirstUse_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::newRow("webview") << u"webview"_s;
        QTest::newRow("speech") << u"speech"_s;
        QTest::newRow("bluetooth") << u"bluetooth"_s;
        QTest::newRow("scanner") << u"scanner"_s;
        QTest::newRow("pdf") << u"pdf"_s;
        QTest::newRow("keychain") << u"keychain"_s;
    }

    void pluginsLoadOnFirstUse()
    {
        QFETCH(QString, plugin);
        QObject owner;
        QObject *component = loadPluginComponent(plugin, plugin, &owner);
        QVERIFY(component);
        // The component becomes a child of the owner passed in, so it is deleted when the owner
        // goes out of scope.
        QCOMPARE(component->parent(), &owner);
        // The last branch stands for "pdf". A new data row needs a branch of its own, or it will
        // be checked against PdfPrinting.
        const bool rightKind = plugin == "webview"_L1     ? isA<WebViewFactory>(component)
                               : plugin == "speech"_L1    ? isA<SpeechEngine>(component)
                               : plugin == "bluetooth"_L1 ? isA<BluetoothPrinterLink>(component)
                               : plugin == "scanner"_L1   ? isA<BarcodeScanner>(component)
                               : plugin == "keychain"_L1  ? isA<SecureStorage>(component)
                                                          : isA<PdfPrinting>(component);
        QVERIFY(rightKind);
    }

    // Waiting for the end of speech: the sample is either heard to its end or its failure is
    // raised (here, without a sound device, the engine fails after the call returned); it is
    // never reported as played at once.
    void speechWaitsForItsEndOrRaisesItsError()
    {
        QObject owner;
        auto *engine = qobject_cast<SpeechEngine *>(loadPluginComponent(u"speech"_s, u"text_to_speech"_s, &owner));
        QVERIFY(engine);
        vlRun(engine->setAwaitSpeakCompletion(true), 5000);
        QElapsedTimer clock;
        clock.start();
        bool failed = false;
        try {
            vlRun(engine->setVolume(1.0), 5000);
            vlRun(engine->speak(u"This is a voice sample of the point of sale."_s), 30000);
        } catch (const PlatformError &e) {
            // A machine without an engine skips the test; any other error counts as a valid
            // outcome, provided it explains itself in its detail text.
            if (e.kind() == PlatformError::Kind::Unavailable)
                QSKIP("no speech engine on this machine");
            failed = true;
            QVERIFY(!e.detail().isEmpty());
        }
        // Without an error, returning within 300 ms would mean speak() did not wait, as the
        // sentence takes longer than that to say.
        QVERIFY2(failed || clock.elapsed() > 300, "the sample was reported as played at once");
    }

    // Loads held for the first frame wait for it, and never for more than a second: a window
    // that is not shown holds them a second, once each, and the frame arriving later resumes
    // nothing twice.
    void heldLoadsFollowTheFirstFrame()
    {
        QElapsedTimer clock;
        clock.start();
        vlRun(HostStartup::afterFirstFrame(), 5000); // nothing held: at once
        QVERIFY(clock.elapsed() < 500);

        // From here until firstFrameShown() the waiters below are held. The steps depend on this
        // order, because HostStartup keeps its state between them.
        HostStartup::holdUntilFirstFrame();
        int late = 0;
        clock.restart();
        // The counters reach the coroutines as parameters, kept in their frames: a capturing
        // lambda called at once is gone, captures and all, before the coroutine resumes.
        const auto countWhenShown = [](int &count) -> QCoro::Task<> {
            co_await HostStartup::afterFirstFrame();
            ++count;
        };
        auto first = countWhenShown(late);
        auto second = countWhenShown(late);
        // Nothing has announced a frame yet, so both waiters can only be released by the
        // one-second limit. The lower bound of 900 ms leaves room for a timer that fires a little
        // early.
        QTRY_COMPARE_WITH_TIMEOUT(late, 2, 3000);
        QVERIFY(clock.elapsed() >= 900);
        // The limit releasing earlier waiters does not count as a frame: a new waiter is still
        // held after 50 ms. It must then resume within 500 ms of the frame, at about 550 ms in
        // total, well before its own second is up, so the frame is what released it.
        bool resumed = false;
        auto waiting = [](bool &done) -> QCoro::Task<> {
            co_await HostStartup::afterFirstFrame();
            done = true;
        }(resumed);
        QTest::qWait(50);
        QVERIFY(!resumed);
        HostStartup::firstFrameShown();
        QTRY_VERIFY_WITH_TIMEOUT(resumed, 500);
        // Gives a wrong second resumption time to happen before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(late, 2);
        clock.restart();
        vlRun(HostStartup::afterFirstFrame(), 5000); // shown: at once
        QVERIFY(clock.elapsed() < 500);
    }

    void missingPluginIsAnError()
    {
        QObject owner;
        try {
            // The loader throws directly, without a coroutine, and the error names the component
            // asked for, not the plugin that could not be found.
            loadPluginComponent(u"nonexistent"_s, u"web_view"_s, &owner);
            QFAIL("no error");
        } catch (const PlatformError &e) {
            QCOMPARE(e.kind(), PlatformError::Kind::Unavailable);
            QCOMPARE(e.component(), u"web_view"_s);
        }
    }

    void scannerDecodesCodes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("digits") << QByteArray("5601234567890");
        QTest::newRow("command card") << QByteArray("CMD-000042");
        QTest::newRow("utf8") << QByteArray("Café ação");
    }

    void scannerDecodesCodes()
    {
        QFETCH(QByteArray, text);
        // Loads the library directly because the test calls decode on the plugin's root object, by
        // name through the meta-object system. invokeMethod returns false if no method matches
        // that signature, hence the QVERIFY around it.
        QPluginLoader loader(pluginDirectory() + u"/libvelmora_scanner.so"_s);
        QObject *root = loader.instance();
        QVERIFY2(root, qPrintable(loader.errorString()));
        QString decoded;
        QVERIFY(
            QMetaObject::invokeMethod(root, "decode", Q_RETURN_ARG(QString, decoded), Q_ARG(QImage, qrImage(text))));
        QCOMPARE(decoded, QString::fromUtf8(text));

        // The variable still holds the text decoded above, so finding it empty shows that a
        // picture without a code really yields an empty result.
        QImage blank(200, 200, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(QMetaObject::invokeMethod(root, "decode", Q_RETURN_ARG(QString, decoded), Q_ARG(QImage, blank)));
        QVERIFY(decoded.isEmpty());
    }

    // Without Bluetooth hardware the link reports an error instead of crashing or hanging.
    void bluetoothWithoutAdapterIsAnError()
    {
        MainWindow window;
        BluetoothPrinterLink *link = PlatformRegistry::bluetoothPrinter();
        // State queries answer false without an adapter, whereas write and connectTo below raise
        // an error under the component's registered name.
        QCOMPARE(vlRun(link->isConnected()), false);
        // Without an adapter Bluetooth counts as switched off.
        QCOMPARE(vlRun(link->isEnabled()), false);
        try {
            vlRun(link->write("\x1b@"));
            QFAIL("write without a connection succeeded");
        } catch (const PlatformError &e) {
            QCOMPARE(e.component(), u"bluetooth_printer"_s);
        }
        try {
            vlRun(link->connectTo(u"00:11:22:33:44:55"_s), 20000);
            QFAIL("connected without an adapter");
        } catch (const PlatformError &e) {
            QCOMPARE(e.component(), u"bluetooth_printer"_s);
        }
    }

    void pdfPrintingRefusesWhatIsNotAPdf()
    {
        MainWindow window;
        try {
            vlRun(PlatformRegistry::pdfPrinting()->preview("not a pdf", u"x"_s));
            QFAIL("accepted bytes that are not a PDF");
        } catch (const PlatformError &e) {
            // Failed, as opposed to the Unavailable raised for a missing plugin, marks the input
            // as the reason for the refusal.
            QCOMPARE(e.kind(), PlatformError::Kind::Failed);
        }
    }
};

// Supplies main() and creates the application object before any slot runs, which widgets require.
// The moc include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestHostWindow)
#include "tst_host_window.moc"
