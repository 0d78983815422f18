#pragma once

#include <QDir>
#include <QProcess>
#include <QString>

// The checkout these tests were built from, and a run of its scripts/bootstrap on a build
// folder of the test's own: what a build setting does is read from a real configure.
namespace BootstrapRun {

inline QString repositoryRoot()
{
    return QDir(QStringLiteral(VELMORA_TEST_DATA_DIR "/../..")).canonicalPath();
}

// Configures buildDir with the given CMake arguments (none: an everyday configure); the error
// output when it fails, else nothing.
inline QString bootstrap(const QString &buildDir, const QString &cmakeArgs, int waitMs = 150000)
{
    using namespace Qt::StringLiterals;
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VELMORA_BUILD_DIR"_s, buildDir);
    if (cmakeArgs.isEmpty())
        env.remove(u"VELMORA_CMAKE_ARGS"_s);
    else
        env.insert(u"VELMORA_CMAKE_ARGS"_s, cmakeArgs);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(repositoryRoot() + u"/scripts/bootstrap"_s, {});
    if (!process.waitForFinished(waitMs))
        return u"bootstrap did not finish"_s;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromUtf8(process.readAll());
    return {};
}

} // namespace BootstrapRun
