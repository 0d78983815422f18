#pragma once

#include "foundation/service/velmora_service.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <csignal>
#include <unistd.h>

// What the walks through the running program share: waiting on the window, the widgets it
// shows, the demo server in its own process, and the walk itself in a child process with settings
// and a keychain of its own.
namespace WalkProgram {

// Waits, processing events, until done() or the limit.
template <typename Done> bool waitFor(Done done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Every visible widget of the program: the window and whatever dialogs stand over it.
inline QList<QWidget *> visibleWidgets()
{
    QList<QWidget *> out;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        out.append(top);
        for (QWidget *w : top->findChildren<QWidget *>())
            if (w->isVisible())
                out.append(w);
    }
    return out;
}

// The window with whatever dialogs stand over it, where they stand.
inline QPixmap screenShot(QWidget *window)
{
    QPixmap shot = window->grab();
    QPainter painter(&shot);
    const QPoint origin = window->mapToGlobal(QPoint());
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && qobject_cast<QDialog *>(top))
            painter.drawPixmap(top->mapToGlobal(QPoint()) - origin, top->grab());
    return shot;
}

// The screen of a tablet held in landscape (1280 x 800) for the offscreen platform, whose own
// screen is 800 px wide and would push every dialog inside it; made before the application and
// removed when it goes. Nothing changes on another platform.
class TabletScreen
{
public:
    TabletScreen()
    {
        using namespace Qt::StringLiterals;
        if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
            return;
        _file = QDir::temp().filePath(u"velmora-tablet-screen-%1.json"_s.arg(QCoreApplication::applicationPid()));
        QFile screen(_file);
        if (screen.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            screen.write(R"({"screens": [{"name": "tablet", "x": 0, "y": 0, "width": 1280, "height": 800,)"
                         R"( "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})") > 0) {
            screen.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(_file));
        }
    }
    ~TabletScreen()
    {
        if (!_file.isEmpty())
            QFile::remove(_file);
    }
    TabletScreen(const TabletScreen &) = delete;
    TabletScreen &operator=(const TabletScreen &) = delete;

private:
    QString _file;
};

// The settings the demo server wrote (its "app_config" record), made to speak the configured
// language code given (the demo's speak Portuguese).
inline void setSettingsLanguage(const QString &settingsFile, const QString &configured)
{
    using namespace Qt::StringLiterals;
    QSettings settings(settingsFile, QSettings::IniFormat);
    QJsonObject config = QJsonDocument::fromJson(settings.value(u"app_config"_s).toString().toUtf8()).object();
    config.insert(u"speechLocale"_s, configured);
    settings.setValue(u"app_config"_s, QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)));
}

// The demo server, started as scripts/run --demo starts it, with the arguments given besides.
class DemoServer
{
public:
    bool start(const QString &work, const QString &settingsFile, const QStringList &more, QString *error)
    {
        using namespace Qt::StringLiterals;
        const QString program = QCoreApplication::applicationDirPath() + u"/fake-backoffice"_s;
        _ca = work + u"/demo-ca.pem"_s;
        _process.setProgram(program);
        _process.setArguments(QStringList{u"--port"_s, u"0"_s, u"--ca-out"_s, _ca, u"--app-config-out"_s, settingsFile,
                                          u"--printer-jobs"_s, work + u"/receipts"_s} +
                              more);
        _process.start();
        if (!_process.waitForStarted(10000)) {
            *error = u"the demo server did not start: "_s + _process.errorString();
            return false;
        }
        QByteArray out;
        const bool listening = waitFor(
            [&] {
                out += _process.readAllStandardOutput();
                return out.contains("listening ") || _process.state() == QProcess::NotRunning;
            },
            30000);
        if (!listening || !out.contains("listening ")) {
            *error = u"the demo server is not listening: "_s + QString::fromUtf8(_process.readAllStandardError());
            return false;
        }
        // The demonstration button signs in at the default address: here, as scripts/run --demo
        // sets it, the demo server's.
        const QString service = lineAfter(out, "listening ");
        VelmoraConfig::setApi(QUrl(service));
        // Its assistant, as scripts/run --demo names it.
        qputenv("VELMORA_AI_ENDPOINT", lineAfter(out, "assistant ").toUtf8());
        qputenv("VELMORA_AI_RATING_ENDPOINT", service.toUtf8());
        // The program verifies TLS as in production; it is only told to trust the demo's CA.
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificates(QSslCertificate::fromPath(_ca));
        QSslConfiguration::setDefaultConfiguration(conf);
        return true;
    }

    // "fake-backoffice: unknown action X" lines of its error output so far.
    QStringList unknownActions()
    {
        using namespace Qt::StringLiterals;
        _errors += QString::fromUtf8(_process.readAllStandardError());
        QStringList out;
        for (const QString &line : _errors.split(u'\n'))
            if (line.startsWith(u"fake-backoffice: unknown action "_s))
                out.append(line.mid(32).trimmed());
        out.removeDuplicates();
        return out;
    }

    ~DemoServer()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.terminate();
            if (!_process.waitForFinished(5000))
                _process.kill();
            _process.waitForFinished(5000);
        }
    }

private:
    static QString lineAfter(const QByteArray &out, const char *prefix)
    {
        const qsizetype at = out.indexOf(prefix);
        if (at < 0)
            return {};
        const QByteArray rest = out.mid(at + qstrlen(prefix));
        return QString::fromUtf8(rest.left(rest.indexOf('\n')).trimmed());
    }

    QProcess _process;
    QString _ca;
    QString _errors;
};

// Runs this program's test function `inner` in a child process, the environment variable
// `variable` naming its case, with a home folder of its own, in the locale given, offscreen, on a
// private session bus with a fresh keyring unlocked (when the machine has them); answers its
// output, which begins "FAILED EXIT", "timed out" or "did not start" when it did not pass.
inline QByteArray runChild(const char *variable, const QString &value, const QString &inner, const QString &home,
                           const QString &locale, int timeoutMs)
{
    using namespace Qt::StringLiterals;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), value);
    env.insert(u"HOME"_s, home);
    env.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    env.insert(u"XDG_CACHE_HOME"_s, home + u"/cache"_s);
    env.insert(u"LC_ALL"_s, locale);
    env.insert(u"LANG"_s, locale);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.remove(u"DISPLAY"_s); // no X11 autolaunch of a bus
    QString program = QCoreApplication::applicationFilePath();
    QStringList arguments{inner};
    const QString dbus = QStandardPaths::findExecutable(u"dbus-run-session"_s);
    const QString keyring = QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s);
    if (!dbus.isEmpty() && !keyring.isEmpty()) {
        // A fresh keyring unlocked with a throw-away password, as on a desktop.
        const QString script =
            u"eval \"$(printf velmora-walk | gnome-keyring-daemon --unlock --components=secrets)\" >/dev/null; "
            "exec \"$0\" "_s +
            inner;
        arguments = {u"--"_s, u"sh"_s, u"-c"_s, script, program};
        program = dbus;
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own, so that a child that runs out of time goes with everything it started
    // (its demo back-office, its mail sink, its bus) instead of leaving them running.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return "did not start: " + process.errorString().toUtf8();
    if (!process.waitForFinished(timeoutMs)) {
        if (const qint64 pid = process.processId(); pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished();
        return "timed out\n" + process.readAll();
    }
    QByteArray output = process.readAll();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        output.prepend("FAILED EXIT\n");
    return output;
}

} // namespace WalkProgram
