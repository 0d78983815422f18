/*
 * Runs the built program and an installed copy of it on a virtual X screen, and checks what it
 * paints, which libraries it maps and that it ends with 0. One outer case starts this same
 * executable again under xvfb-run, and the inner case there starts the program and grabs the
 * screen; its verdict comes back as exit code and output text. The installed copy is started under
 * xvfb-run directly, after its libraries were looked up with ldd.
 */
#include <QtTest>

using namespace Qt::StringLiterals;

// Starts the real program on a virtual X server. The outer cases re-run this test
// under xvfb-run; the inner_* cases only run there (marked by VELMORA_SMOKE_CASE).
class TestHostSmoke : public QObject
{
    Q_OBJECT

    static bool inside() { return qgetenv("VELMORA_SMOKE_CASE") == "1"; }

    // Builds on the system environment so that what xvfb-run sets, such as DISPLAY, reaches the
    // program, and moves the home and XDG folders below `home` to keep the user's own settings out
    // of the run.
    static QProcessEnvironment programEnvironment(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home);
        env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
        env.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
        env.insert(u"XDG_CACHE_HOME"_s, home + u"/cache"_s);
        // An inherited platform such as offscreen would keep the window off the X screen that is
        // grabbed.
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.remove(u"LD_LIBRARY_PATH"_s); // the program must find its libraries by itself
        return env;
    }

    // Runs `program arguments` under a fresh virtual X server with a black root window.
    static void runUnderXvfb(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
                             QByteArray *output, int *exitCode)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // -a takes a free display number, so runs side by side do not collide. The screen is
        // larger than the 1280 x 800 window, so black stays around it and its edges can be
        // measured.
        process.start(u"xvfb-run"_s,
                      QStringList{u"-a"_s, u"-s"_s, u"-screen 0 1600x1000x24 -br -nolisten tcp"_s, program} +
                          arguments);
        // A failure here returns from this helper alone and leaves *exitCode as it was; callers
        // start it at -1, so their own check for 0 fails too.
        QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
        // Longer than the inner case's waits of 10, 20 and 20 seconds together, so those can fail
        // first with their own message.
        if (!process.waitForFinished(90000)) {
            process.kill();
            process.waitForFinished();
            QFAIL("timed out");
        }
        *output = process.readAll();
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The bounding box of every pixel that is not the black root window.
    static QRect paintedArea(const QImage &screen)
    {
        // Starts inside out, so the first painted pixel sets all four edges; if none is found,
        // right stays -1 and the result is an empty QRect.
        int left = screen.width(), top = screen.height(), right = -1, bottom = -1;
        for (int y = 0; y < screen.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
            for (int x = 0; x < screen.width(); ++x) {
                // The mask drops the alpha byte: opaque black, 0xff000000, becomes 0 and counts as
                // unpainted.
                if ((line[x] & 0xffffff) != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        // Both corners belong to the rectangle: left 160 and right 1439 give a width of 1280.
        return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    }

private Q_SLOTS:
    void showsItsWindowAndExitsWhenClosed()
    {
        if (QStandardPaths::findExecutable(u"xvfb-run"_s).isEmpty())
            QSKIP("xvfb-run is not installed");
        QTemporaryDir home;
        QProcessEnvironment env = programEnvironment(home.path());
        // Without this mark the inner case skips itself.
        env.insert(u"VELMORA_SMOKE_CASE"_s, u"1"_s);
        QByteArray output;
        int exitCode = -1;
        runUnderXvfb(QCoreApplication::applicationFilePath(), {u"inner_showsWindow"_s}, env, &output, &exitCode);
        QVERIFY2(exitCode == 0, output.constData());
        // A skipped case also ends with exit code 0, so only the PASS line proves that the inner
        // case ran.
        QVERIFY2(output.contains("PASS   : TestHostSmoke::inner_showsWindow()"), output.constData());
    }

    void installedTreeRuns()
    {
        if (QStandardPaths::findExecutable(u"xvfb-run"_s).isEmpty())
            QSKIP("xvfb-run is not installed");
        const QString cmake = QStandardPaths::findExecutable(u"cmake"_s);
        if (cmake.isEmpty())
            QSKIP("cmake is not installed");
        QTemporaryDir prefix;
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(cmake, {u"--install"_s, QStringLiteral(VELMORA_BINARY_DIR), u"--prefix"_s, prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());

        const QString program = prefix.filePath(u"bin/Velmora_Desk"_s);
        QVERIFY(QFileInfo(program).isExecutable());
        QVERIFY(QFileInfo::exists(prefix.filePath(u"bin/velmora-plugins/libvelmora_webview.so"_s)));

        // Every plugin resolves its libraries (App included) from the installed tree.
        if (const QString ldd = QStandardPaths::findExecutable(u"ldd"_s); !ldd.isEmpty()) {
            const QStringList plugins = QDir(prefix.filePath(u"bin/velmora-plugins"_s)).entryList({u"*.so"_s});
            // An exact count: adding or dropping a plugin means changing it. It also keeps the
            // loop below from passing over an empty folder.
            QCOMPARE(plugins.size(), 6);
            // Paths are relative to the plugin folder, so the last entry leads back up to
            // bin/Velmora_Desk.
            for (const QString &file : plugins + QStringList{u"../Velmora_Desk"_s}) {
                QProcess p;
                p.setProcessEnvironment(programEnvironment(prefix.path()));
                p.start(ldd, {prefix.filePath(u"bin/velmora-plugins/"_s + file)});
                QVERIFY(p.waitForFinished(30000));
                const QByteArray libs = p.readAllStandardOutput();
                QVERIFY2(!libs.contains("not found"), libs.constData());
                // Being found is not enough: a libApp picked up from the build folder would hide a
                // broken install, so its path must begin with the prefix.
                QVERIFY2(libs.contains(QByteArray("libApp.so.1 => " + prefix.path().toUtf8() + "/")), libs.constData());
            }
        }

        QTemporaryDir home;
        QByteArray output;
        int exitCode = -1;
        // No picture is taken in this run, so a short delay will do; the exit code is the whole
        // check.
        runUnderXvfb(program, {u"--quit-after-shown-ms"_s, u"300"_s}, programEnvironment(home.path()), &output,
                     &exitCode);
        QVERIFY2(exitCode == 0, output.constData());
    }

    void inner_showsWindow()
    {
        // QtTest runs every private slot, so a plain run of this executable gets here too, without
        // the virtual screen.
        if (!inside())
            QSKIP("runs inside showsItsWindowAndExitsWhenClosed");
        QTemporaryDir home;
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home.path()));
        // Forwarded output ends up in what runUnderXvfb collects, and so in the outer case's
        // failure message.
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        // The window has to stay up long enough to be grabbed and for the process's memory map to
        // be read afterwards.
        program.start(QCoreApplication::applicationDirPath() + u"/Velmora_Desk"_s,
                      {u"--quit-after-shown-ms"_s, u"2500"_s});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

        // Grab the screen until the window shows: a landscape 1280 x 800 window.
        QRect painted;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && program.state() == QProcess::Running) {
            // Window 0 stands for the whole screen. The conversion gives the 32-bit pixels that
            // paintedArea reads through its cast.
            const QImage screen =
                QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            painted = paintedArea(screen);
            if (painted.size() == QSize(1280, 800))
                break;
            QTest::qWait(100);
        }
        // Checked again because the loop also ends on timeout or when the program exits early.
        QCOMPARE(painted.size(), QSize(1280, 800));

        // The sign-in screen needs neither the mail library, nor the network library (Qt Network
        // and its Kerberos, proxy and resolver libraries), nor the heavy Qt modules: they load
        // on first use only.
        QFile maps(u"/proc/%1/maps"_s.arg(program.processId()));
        // The map exists only while the process lives, so it is read before waiting for the end.
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        // Matched as parts of names, so "libQt6WebEngine" also catches libQt6WebEngineCore.
        for (const char *library :
             {"libcurl", "libQt6WebEngine", "libQt6Multimedia", "libQt6Bluetooth", "libQt6TextToSpeech", "libpoppler",
              "libvelmora_network", "libQt6Network", "libQCoro6Network", "libkrb5", "libgssapi_krb5", "libproxy"})
            QVERIFY2(!mapped.contains(library), library);

        // The program closes its window after the diagnostic delay and must then end by itself with 0.
        QVERIFY(program.waitForFinished(20000));
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

// Grabbing the screen needs a GUI application, so the outer run needs a usable Qt platform as
// well.
QTEST_MAIN(TestHostSmoke)
#include "tst_host_smoke.moc"
