/*
 * Runs the project's configure step twice in one temporary folder, first with demonstration
 * settings and then without, and reads CMakeCache.txt after each run to see what stayed behind.
 * The second run has to reuse the folder, since only then is there an earlier cache to clear.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "bootstrap_run.h"

using namespace Qt::StringLiterals;

namespace {

using BootstrapRun::bootstrap;
using BootstrapRun::repositoryRoot;

const QStringList kDemoSettings{u"VELMORA_DEMO_USER"_s, u"VELMORA_DEMO_PASSWORD"_s, u"VELMORA_DEMO_COMPANY"_s,
                                u"VELMORA_DEMO_USERNAMES"_s};

// Reads lines such as VELMORA_DEMO_USER:STRING=demo into name and value. A cache that cannot be
// opened gives an empty table, which the contains() check in the test turns into a failure.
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
        // Proves that the settings did reach the cache, so that the second run has something to
        // clear.
        QCOMPARE(cachedDemoSettings(build.path()).value(u"VELMORA_DEMO_USER"_s), u"demo"_s);

        failure = bootstrap(build.path(), {});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const auto values = cachedDemoSettings(build.path());
        for (const QString &name : kDemoSettings) {
            // Checked before the value, because QHash also returns an empty text for a name it
            // does not hold.
            QVERIFY2(values.contains(name), qPrintable(name));
            QVERIFY2(values.value(name).isEmpty(), qPrintable(name + u" kept "_s + values.value(name)));
        }
    }
};

QTEST_GUILESS_MAIN(TestDemoAccountBuild)
#include "tst_demo_account_build.moc"
