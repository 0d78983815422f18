// Start-up of Velmora_Desk to its first shown window, against a bare Qt Widgets
// program showing one QMainWindow, in the same run under a virtual X server.
// Each program is started, shows its window, closes it as soon as it is exposed
// and ends; we take the wall time of the whole run and its peak resident memory.
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {
struct Sample
{
    double ms = 0;
    long maxRssKb = 0;
    bool ok = false;
};

Sample runOnce(const QByteArray &program, const std::vector<QByteArray> &arguments)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.constData()));
    for (const QByteArray &a : arguments)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return {};
    const auto end = std::chrono::steady_clock::now();
    Sample s;
    s.ms = std::chrono::duration<double, std::milli>(end - start).count();
    s.maxRssKb = usage.ru_maxrss;
    s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return s;
}

template<typename T>
T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}

int main(int argc, char *argv[])
{
    // Without a display, run again under xvfb-run.
    if (!std::getenv("DISPLAY")) {
        std::vector<char *> args{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"), argv[0]};
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const QString dir = QCoreApplication::applicationDirPath();
    const QByteArray desk = QDir(dir).filePath(QStringLiteral("Velmora_Desk")).toLocal8Bit();
    const QByteArray bare = QDir(dir).filePath(QStringLiteral("bare_qt_window")).toLocal8Bit();

    // Private settings and data so the run leaves nothing behind.
    const QByteArray home = QDir::temp().filePath(QStringLiteral("velmora-bench-home")).toLocal8Bit();
    QDir().mkpath(QString::fromLocal8Bit(home));
    setenv("XDG_CONFIG_HOME", home.constData(), 1);
    setenv("XDG_DATA_HOME", home.constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    // Warm the file cache once, then alternate so both see the same machine state.
    runOnce(desk, {"--quit-after-shown-ms", "0"});
    runOnce(bare, {});
    std::vector<double> deskMs, bareMs;
    std::vector<long> deskRss, bareRss;
    for (int i = 0; i < runs; ++i) {
        const Sample d = runOnce(desk, {"--quit-after-shown-ms", "0"});
        const Sample b = runOnce(bare, {});
        if (!d.ok || !b.ok) {
            std::fprintf(stderr, "a program failed (Velmora_Desk %d, bare %d)\n", d.ok, b.ok);
            return 1;
        }
        deskMs.push_back(d.ms);
        bareMs.push_back(b.ms);
        deskRss.push_back(d.maxRssKb);
        bareRss.push_back(b.maxRssKb);
    }
    const double dMs = median(deskMs), bMs = median(bareMs);
    const long dRss = median(deskRss), bRss = median(bareRss);
    std::printf("Velmora_Desk: %.1f ms, %ld kB peak RSS; bare QMainWindow: %.1f ms, %ld kB (median of %d)\n", dMs, dRss,
                bMs, bRss, runs);
    std::printf("ratio startup_time %.2f target 1.5\n", dMs / bMs);
    std::printf("ratio startup_rss %.2f target 1.5\n", double(dRss) / double(bRss));
    return 0;
}
