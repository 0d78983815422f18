#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QStringList kDemoSettings{u"VELMORA_DEMO_USER"_s, u"VELMORA_DEMO_PASSWORD"_s, u"VELMORA_DEMO_COMPANY"_s,
                                u"VELMORA_DEMO_USERNAMES"_s};

QString repositoryRoot()
{
    return QDir(QStringLiteral(VELMORA_TEST_DATA_DIR "/../..")).canonicalPath();
}

// Runs scripts/bootstrap on a build folder with the given CMake arguments; the error output
// when it fails.
QString bootstrap(const QString &buildDir, const QString &cmakeArgs)
{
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
    if (!process.waitForFinished(120000))
        return u"bootstrap did not finish"_s;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromUtf8(process.readAll());
    return {};
}

QHash<QString, QString> cachedDemoSettings(const QString &buildDir)
{
    QHash<QString, QString> values;
    QFile cache(buildDir + u"/CMakeCache.txt"_s);
    if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    static const QRegularExpression entry(u"^(VELMORA_DEMO_[A-Z]+):[A-Z]+=(.*)$"_s);
    while (!cache.atEnd()) {
        const auto match = entry.match(QString::fromUtf8(cache.readLine()).trimmed());
        if (match.hasMatch())
            values.insert(match.captured(1), match.captured(2));
    }
    return values;
}

} // namespace

// The demonstration account a demo or test build configures never stays in the cache that a
// later everyday configure of the same folder builds from.
class TestDemoAccountBuild : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everydayConfigureClearsTheDemonstrationAccount()
    {
        QTemporaryDir build;
        QVERIFY(build.isValid());
        const QString demoArgs = u"-DVELMORA_DEMO_USER=demo -DVELMORA_DEMO_PASSWORD=demo "
                                 u"-DVELMORA_DEMO_COMPANY=DEMO1 -DVELMORA_DEMO_USERNAMES=demo"_s;
        QString failure = bootstrap(build.path(), demoArgs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(cachedDemoSettings(build.path()).value(u"VELMORA_DEMO_USER"_s), u"demo"_s);

        failure = bootstrap(build.path(), {});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const auto values = cachedDemoSettings(build.path());
        for (const QString &name : kDemoSettings) {
            QVERIFY2(values.contains(name), qPrintable(name));
            QVERIFY2(values.value(name).isEmpty(), qPrintable(name + u" kept "_s + values.value(name)));
        }
    }
};

QTEST_GUILESS_MAIN(TestDemoAccountBuild)
#include "tst_demo_account_build.moc"
