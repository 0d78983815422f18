/*
 * Tests the keychain through LazySecureStorage by starting this same program again as a child
 * process. The outer cases prepare a temporary home and a bus, pass the name of one inner case on
 * the command line, and judge the child by its exit status and printed output. The inner cases do
 * the storing, reading and removing, and skip themselves unless the environment variable set by
 * runInner names them. One pair covers a working Secret Service, the other a bus that cannot be
 * reached.
 */
#include "component_plugins.h"
#include "platform/platform_error.h"
#include "test_helpers.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The keychain runs against a real Secret Service (gnome-keyring) on a private
// session bus. Each case re-runs this program in a child process with the bus it
// needs; the inner_* cases only run there (marked by VELMORA_KEYCHAIN_CASE).
class TestHostKeychain : public QObject
{
    Q_OBJECT

    static bool inside(const char *which) { return qgetenv("VELMORA_KEYCHAIN_CASE") == which; }

    // Runs one inner case of this program; answers its output, fails on a non-zero exit.
    static QByteArray runInner(const QString &program, const QStringList &arguments, const QString &which,
                               const QString &home, const QMap<QString, QString> &extraEnv = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VELMORA_KEYCHAIN_CASE"_s, which);
        // HOME and the XDG folders all point below the caller's temporary folder, so the child's
        // files stay out of the user's own and can be searched afterwards.
        env.insert(u"HOME"_s, home);
        env.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
        env.insert(u"XDG_CACHE_HOME"_s, home + u"/cache"_s);
        env.remove(u"DISPLAY"_s); // no X11 autolaunch of a bus
        // Applied last, so a caller's value replaces an inherited one, as the bus address does in
        // noServiceAnswersAnError.
        for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForStarted(10000))
            return "did not start: " + process.errorString().toUtf8();
        if (!process.waitForFinished(60000)) {
            // The wait after the kill lets the process end before its remaining output is read and
            // the QProcess is destroyed.
            process.kill();
            process.waitForFinished();
            return "timed out\n" + process.readAll();
        }
        QByteArray output = process.readAll();
        // The marker goes in front because callers recognise each kind of failure by how the
        // output starts.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            output.prepend("FAILED EXIT\n");
        return output;
    }

    static bool allFilesFreeOf(const QString &folder, const QByteArray &secret)
    {
        // Hidden entries are included because programs often keep their data under dotted names. A
        // folder that does not exist yields no files and so answers true.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(secret))
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(u"Velmora Desk Keychain Test"_s); }

    void storesReadsAndDeletesWithSecretService()
    {
        const QString dbus = QStandardPaths::findExecutable(u"dbus-run-session"_s);
        const QString keyring = QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s);
        if (dbus.isEmpty() || keyring.isEmpty())
            QSKIP("dbus-run-session or gnome-keyring-daemon is not installed");
        QTemporaryDir home;
        // A fresh keyring unlocked with a throw-away password, then this program's inner case.
        const QString script =
            u"eval \"$(printf velmora-test | gnome-keyring-daemon --unlock --components=secrets)\" >/dev/null; "
            "exec \"$0\" inner_roundTrip"_s;
        // The program path after the script becomes $0 of the shell. The exec then replaces the
        // shell with the test, which inherits the variables the eval set and whose exit status is
        // the one handed back.
        const QByteArray output =
            runInner(dbus, {u"--"_s, u"sh"_s, u"-c"_s, script, QCoreApplication::applicationFilePath()},
                     u"round-trip"_s, home.path());
        QVERIFY2(!output.startsWith("FAILED") && !output.startsWith("timed out") && !output.startsWith("did not"),
                 output.constData());
        // A skipped case also exits with zero, so only the PASS line proves that the inner case
        // really ran.
        QVERIFY2(output.contains("PASS   : TestHostKeychain::inner_roundTrip()"), output.constData());
    }

    void noServiceAnswersAnError()
    {
        QTemporaryDir home;
        const QByteArray output =
            runInner(QCoreApplication::applicationFilePath(), {u"inner_noService"_s}, u"no-service"_s, home.path(),
                     {{u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/bus"_s}});
        QVERIFY2(!output.startsWith("FAILED") && !output.startsWith("timed out") && !output.startsWith("did not"),
                 output.constData());
        QVERIFY2(output.contains("PASS   : TestHostKeychain::inner_noService()"), output.constData());
        // Nothing fell back to a plain file.
        QVERIFY(allFilesFreeOf(home.path(), "s3cr3t-no-service"));
    }

    void inner_roundTrip()
    {
        // In a plain run of all cases this skips before any store is created, so the user's own
        // keyring is not touched.
        if (!inside("round-trip"))
            QSKIP("runs inside storesReadsAndDeletesWithSecretService");
        LazySecureStorage store;
        // The key ends in the 64 hex digits of the address's SHA-256, 81 characters in all,
        // whatever the address's length.
        const QString key =
            u"velmora.login.v1."_s +
            QString::fromLatin1(QCryptographicHash::hash("https://a.example", QCryptographicHash::Sha256).toHex());
        const QString secret = u"{\"user\":\"ana\",\"password\":\"pässwörd\"}"_s;
        // An entry that was never written reads as nullopt, not as an error; the keyring is fresh,
        // so nothing can be left from an earlier run.
        QCOMPARE(vlRun(store.read(key), 20000), std::nullopt);
        vlRun(store.write(key, secret), 20000);
        QCOMPARE(vlRun(store.read(key), 20000), std::optional<QString>(secret));
        vlRun(store.write(key, u"second"_s), 20000); // overwrite keeps one entry
        QCOMPARE(vlRun(store.read(key), 20000), std::optional<QString>(u"second"_s));
        // Another store of the same service sees the entry.
        LazySecureStorage other;
        QCOMPARE(vlRun(other.read(key), 20000), std::optional<QString>(u"second"_s));
        vlRun(store.remove(key), 20000);
        QCOMPARE(vlRun(store.read(key), 20000), std::nullopt);
        vlRun(store.remove(key), 20000); // removing a missing entry is not an error
        // Nothing in clear files.
        QVERIFY(allFilesFreeOf(QDir::homePath() + u"/config"_s, "pässwörd"_ba));
    }

    void inner_noService()
    {
        if (!inside("no-service"))
            QSKIP("runs inside noServiceAnswersAnError");
        LazySecureStorage store;
        int errors = 0;
        // A failed check here leaves only the lambda, before the count rises. A task that finishes
        // without throwing is not counted either, so the final comparison with 3 catches both.
        auto expectError = [&](auto task) {
            try {
                vlRun(std::move(task), 20000);
            } catch (const PlatformError &e) {
                QCOMPARE(e.component(), u"secure_storage"_s);
                QVERIFY(!e.detail().isEmpty());
                ++errors;
            }
        };
        // The value must stay the same text that noServiceAnswersAnError searches the home folder
        // for, or that search would prove nothing.
        expectError(store.write(u"velmora.pin.v1"_s, u"s3cr3t-no-service"_s));
        expectError(store.read(u"velmora.pin.v1"_s));
        expectError(store.remove(u"velmora.pin.v1"_s));
        QCOMPARE(errors, 3);
    }
};

// Needs no display, which suits a child started with DISPLAY removed.
QTEST_GUILESS_MAIN(TestHostKeychain)
#include "tst_host_keychain.moc"
