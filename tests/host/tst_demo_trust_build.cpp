#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "bootstrap_run.h"

using namespace Qt::StringLiterals;

namespace {

using BootstrapRun::bootstrap;
using BootstrapRun::repositoryRoot;

// What a configured build would compile and link of the program's own sources.
struct Configured
{
    QStringList sourcesReadingTheCa; // program sources (src/) that name the demo CA's variable
    QStringList definingTheTrust;    // program sources compiled with the demo trust defined
    QString webviewLink;             // the web view plugin's link statement
};

Configured configured(const QString &buildDir)
{
    Configured seen;
    QFile commands(buildDir + u"/compile_commands.json"_s);
    if (!commands.open(QIODevice::ReadOnly))
        return seen;
    const QString sources = repositoryRoot() + u"/src/"_s;
    for (const QJsonValue &entry : QJsonDocument::fromJson(commands.readAll()).array()) {
        const QString file = entry[u"file"_s].toString();
        if (!file.startsWith(sources))
            continue;
        QFile source(file);
        if (source.open(QIODevice::ReadOnly) && source.readAll().contains("VELMORA_DEMO_CA"))
            seen.sourcesReadingTheCa << file.mid(sources.size());
        if (entry[u"command"_s].toString().contains(u"-DVELMORA_DEMO_TRUST"_s))
            seen.definingTheTrust << file.mid(sources.size());
    }
    // A file may be compiled for more than one target (the web view's test builds the trust too).
    seen.sourcesReadingTheCa.removeDuplicates();
    seen.definingTheTrust.removeDuplicates();
    QFile ninja(buildDir + u"/build.ninja"_s);
    if (!ninja.open(QIODevice::ReadOnly | QIODevice::Text))
        return seen;
    bool inWebview = false;
    while (!ninja.atEnd()) {
        const QString line = QString::fromUtf8(ninja.readLine());
        if (line.startsWith(u"build "_s))
            inWebview = line.contains(u"bin/velmora-plugins/libvelmora_webview.so:"_s);
        else if (line.trimmed().isEmpty())
            inWebview = false;
        if (inWebview)
            seen.webviewLink += line;
    }
    return seen;
}

} // namespace

// The demo's trust of its own CA is a build option of its own: a build configured without it
// compiles no source of the program that reads VELMORA_DEMO_CA and links no OpenSSL into the web
// view, even in a folder where a demo configure had turned it on.
class TestDemoTrustBuild : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buildWithoutTheOptionNeverReadsTheDemoCa()
    {
        QTemporaryDir build;
        QVERIFY(build.isValid());
        QString failure = bootstrap(build.path(), u"-DVELMORA_DEMO_TRUST=ON"_s);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        Configured demo = configured(build.path());
        // With the option the trust is there, which shows what the check below looks for.
        QCOMPARE(demo.sourcesReadingTheCa, QStringList{u"host/plugins/webview/demo_trust.cpp"_s});
        QVERIFY(demo.definingTheTrust.contains(u"host/plugins/webview/web_engine_view.cpp"_s));
        QVERIFY2(demo.webviewLink.contains(u"libcrypto"_s), qPrintable(demo.webviewLink));

        failure = bootstrap(build.path(), {});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const Configured everyday = configured(build.path());
        QVERIFY2(!everyday.webviewLink.isEmpty(), "the web view plugin is not built");
        QCOMPARE(everyday.sourcesReadingTheCa, QStringList());
        QCOMPARE(everyday.definingTheTrust, QStringList());
        QVERIFY2(!everyday.webviewLink.contains(u"crypto"_s), qPrintable(everyday.webviewLink));
    }
};

QTEST_GUILESS_MAIN(TestDemoTrustBuild)
#include "tst_demo_trust_build.moc"
