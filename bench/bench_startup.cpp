// Start-up of Velmora_Desk to its first shown window, against a bare Qt Widgets program showing
// one QMainWindow, in the same run, the way a desktop runs them: under a virtual X server, a
// session bus and an unlocked Secret Service keychain, with a saved connection and remembered
// credentials, so the sign-in screen's real start-up work is inside the figure.
//
// Each program is started, shows its window, closes it as soon as it is exposed and ends; the
// figure is the wall time of the whole run and its peak resident memory. Velmora_Desk also
// writes its start-up steps (VELMORA_STARTUP_TRACE), printed as time since the spawn and the
// resident memory at that step; further runs that stay open show the steps that follow the
// first frame (translations, settings, keychain, the sign-in screen).
//
// Prints: ratio startup_time <value> target 1.3 and ratio startup_rss <value> target 1.4
#include "component_plugins.h"
#include "foundation/connections/connection_config.h"
#include "foundation/connections/login_credentials.h"
#include "settings_preferences_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace Qt::StringLiterals;

namespace {

struct Step
{
    double ms = 0;
    long rssKb = 0;
};

struct Sample
{
    double ms = 0;
    long maxRssKb = 0;
    bool ok = false;
    QList<QPair<QByteArray, Step>> steps; // in the order the program marked them
};

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

Sample runOnce(const QByteArray &program, const std::vector<QByteArray> &arguments, const QString &traceFile = {})
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.constData()));
    for (const QByteArray &a : arguments)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    if (!traceFile.isEmpty()) {
        QFile::remove(traceFile);
        setenv("VELMORA_STARTUP_TRACE", QFile::encodeName(traceFile).constData(), 1);
    } else {
        unsetenv("VELMORA_STARTUP_TRACE");
    }
    const long long start = monotonicNs();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return {};
    Sample s;
    s.ms = double(monotonicNs() - start) / 1e6;
    s.maxRssKb = usage.ru_maxrss;
    s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!traceFile.isEmpty()) {
        QFile f(traceFile);
        if (f.open(QIODevice::ReadOnly)) {
            while (!f.atEnd()) {
                const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
                if (parts.size() == 3)
                    s.steps.append({parts[0], Step{double(parts[1].toLongLong() - start) / 1e6, parts[2].toLong()}});
            }
        }
    }
    return s;
}

template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The medians of each step over the runs, in the order of the first run that marked them.
void printSteps(const char *heading, const std::vector<Sample> &samples)
{
    QList<QByteArray> order;
    QMap<QByteArray, std::vector<double>> ms;
    QMap<QByteArray, std::vector<long>> rss;
    for (const Sample &s : samples)
        for (const auto &[name, step] : s.steps) {
            if (!order.contains(name))
                order.append(name);
            ms[name].push_back(step.ms);
            rss[name].push_back(step.rssKb);
        }
    std::printf("%s\n", heading);
    double previous = 0;
    for (const QByteArray &name : order) {
        const double at = median(ms[name]);
        std::printf("  %-16s %7.1f ms (+%6.1f)  %7ld kB resident\n", name.constData(), at, at - previous,
                    median(rss[name]));
        previous = at;
    }
}

// A saved connection and remembered credentials, as a user who signed in before has them.
bool seedSettings()
{
    QCoreApplication::setOrganizationName(u"Velmora"_s);
    QCoreApplication::setApplicationName(u"Velmora Desk"_s);
    SettingsPreferencesStore preferences;
    LazySecureStorage keychain;
    const ConnectionConfig config({ApiConnection(u"api_1"_s, u"Loja Central"_s, u"backoffice.example.pt"_s)},
                                  u"api_1"_s);
    bool keychainOk = true;
    auto seed = [&]() -> QCoro::Task<> {
        co_await config.save(&preferences);
        try {
            co_await LoginCredentials(&keychain).save(config.active().uriText(), u"maria"_s, u"bench-password"_s);
        } catch (const std::exception &) {
            keychainOk = false;
        }
    };
    QCoro::waitFor(seed());
    return keychainOk;
}

// Runs this program again inside a private session bus with an unlocked keyring.
[[noreturn]] void reexecInSession(int argc, char **argv)
{
    setenv("VELMORA_BENCH_SESSION", "1", 1);
    std::vector<char *> args{const_cast<char *>("dbus-run-session"), const_cast<char *>("--"), const_cast<char *>("sh"),
                             const_cast<char *>("-c"),
                             const_cast<char *>("eval \"$(printf velmora-bench | gnome-keyring-daemon --unlock "
                                                "--components=secrets)\" >/dev/null; exec \"$0\" \"$@\"")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("dbus-run-session", args.data());
    std::perror("dbus-run-session");
    std::exit(2);
}

} // namespace

int main(int argc, char *argv[])
{
    // Without a display, run again under xvfb-run; then inside a session bus with a keyring.
    if (!std::getenv("DISPLAY")) {
        std::vector<char *> args{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"), argv[0]};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return 2;
    }
    const bool canRunSession = !QStandardPaths::findExecutable(u"dbus-run-session"_s).isEmpty() &&
                               !QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s).isEmpty();
    if (qgetenv("VELMORA_BENCH_SESSION") != "1" && canRunSession)
        reexecInSession(argc, argv);

    // Private settings and data so the run leaves nothing behind.
    QTemporaryDir home;
    const QByteArray homePath = QFile::encodeName(home.path());
    for (const char *name : {"config", "data", "cache", "runtime"}) {
        const QByteArray path = QByteArray(homePath).append('/').append(name);
        QDir().mkpath(QFile::decodeName(path));
        const QByteArray variable = "XDG_" + QByteArray(name).toUpper() + (name == "runtime"_ba ? "_DIR" : "_HOME");
        setenv(variable.constData(), path.constData(), 1);
    }
    QFile::setPermissions(home.filePath(u"runtime"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const QString dir = QCoreApplication::applicationDirPath();
    const QByteArray desk = QFile::encodeName(QDir(dir).filePath(u"Velmora_Desk"_s));
    const QByteArray bare = QFile::encodeName(QDir(dir).filePath(u"bare_qt_window"_s));
    const QString trace = home.filePath(u"startup-trace.txt"_s);

    const bool keychain = canRunSession && seedSettings();
    std::printf("setting: %s, a saved connection%s\n",
                canRunSession ? "session bus with an unlocked keyring" : "no session bus (not installed)",
                keychain ? " and remembered credentials" : ", no keychain");

    // Warm the file cache once, then alternate so both see the same machine state.
    runOnce(desk, {"--quit-after-shown-ms", "0"});
    runOnce(bare, {});
    std::vector<double> deskMs, bareMs;
    std::vector<long> deskRss, bareRss;
    std::vector<Sample> deskSamples;
    for (int i = 0; i < runs; ++i) {
        const Sample d = runOnce(desk, {"--quit-after-shown-ms", "0"}, trace);
        const Sample b = runOnce(bare, {});
        if (!d.ok || !b.ok) {
            std::fprintf(stderr, "a program failed (Velmora_Desk %d, bare %d)\n", d.ok, b.ok);
            return 1;
        }
        deskMs.push_back(d.ms);
        bareMs.push_back(b.ms);
        deskRss.push_back(d.maxRssKb);
        bareRss.push_back(b.maxRssKb);
        deskSamples.push_back(d);
    }
    printSteps("Velmora_Desk to its first frame (median time since the spawn):", deskSamples);

    // The steps after the first frame: the window stays open long enough for the sign-in screen.
    std::vector<Sample> later;
    for (int i = 0; i < std::max(3, runs / 3); ++i)
        later.push_back(runOnce(desk, {"--quit-after-shown-ms", "1500"}, trace));
    printSteps("Velmora_Desk until its sign-in screen is filled:", later);

    const double dMs = median(deskMs), bMs = median(bareMs);
    const long dRss = median(deskRss), bRss = median(bareRss);
    std::printf("Velmora_Desk: %.1f ms, %ld kB peak RSS; bare QMainWindow: %.1f ms, %ld kB (median of %d)\n", dMs, dRss,
                bMs, bRss, runs);
    std::printf("ratio startup_time %.2f target 1.3\n", dMs / bMs);
    std::printf("ratio startup_rss %.2f target 1.4\n", double(dRss) / double(bRss));
    return 0;
}
