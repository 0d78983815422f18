// The network library is opened by the first request, not before; without it a request fails
// with a clear text in the interface language. One process per run: the library, once open,
// stays open, so the missing-library cases come first.
#include "fake_backoffice.h"
#include "test_helpers.h"

#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/network/vl_network.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "pos/core/pos_errors.h"
#include "pos/output/pos_network_printer.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace {

const QString SessionId = u"0a1b2c3d-0000-4000-8000-00000000abcd"_s;

// Asks the dynamic loader itself instead of relying on what VlNetwork reports. RTLD_NOLOAD loads
// nothing and returns a handle only if the library is already in the process. That handle adds a
// reference, which dlclose() gives back.
bool libraryMapped()
{
    void *handle = dlopen(QFile::encodeName(VlNetwork::libraryPath()).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

class TestNetworkLibrary : public QObject
{
    Q_OBJECT
    FakeBackoffice *server = nullptr;
    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The shipped catalogue is needed because the tests expect the real German wording.
        vlRun(VlTranslations::load());
        VlTimings::reset();
        server = new FakeBackoffice(this);
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        server->trustCaForThisProcess();
        server->setHandler(u"Access"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Sessao"_s, SessionId}, {u"Empresa"_s, u"E"_s}}}, u"Session"_s);
        });
    }

    void cleanupTestCase() { PosLocaleController::followDevice(); }

    // The two rows cover a path with no file and a file that exists but cannot be loaded as a
    // library.
    void missingLibraryFailsClearly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no file") << u"absent.so"_s << QByteArray();
        QTest::newRow("not a library") << u"garbage.so"_s << QByteArray("not an ELF file");
    }

    void missingLibraryFailsClearly()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        const QString path = dir.filePath(file);
        // Empty content means that no file is created at all.
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // Kept to check at the end that clearing the override brings back the normal path.
        const QString shipped = VlNetwork::libraryPath();
        VlNetwork::setLibraryPathForTesting(path);
        PosLocaleController::useConfiguredCode(u"de"_s);
        const QString german = u"Die Netzwerkkomponente der Anwendung konnte nicht geladen werden. "
                               "Installieren Sie die Anwendung neu."_s;

        // The sign-in: the service's own error, telling what is wrong in the interface language.
        VelmoraService service;
        service.setUri(QUrl(server->serviceUrl()));
        try {
            vlRun(service.loginSessions(u"ana"_s, u"secret"_s));
            QFAIL("the sign-in went through without the network library");
        } catch (const VelmoraException &e) {
            QCOMPARE(e.code(), QString(VelmoraErrorCode::Connection));
            QCOMPARE(e.message(), german);
        }
        // The failure came before anything was sent, although the server was running.
        QCOMPARE(server->requests().size(), 0);

        // The network printer: the point of sale's own error.
        try {
            // Nothing needs to listen on this address: the missing library is reported before a
            // connection is tried.
            vlRun(PosNetworkPrinter::write(u"127.0.0.1:9"_s, "x"));
            QFAIL("a print went out without the network library");
        } catch (const PosException &e) {
            // The printer's exception carries the source text, which is translated when shown,
            // whereas the service's exception above already holds the German one.
            QCOMPARE(e.message(), VlNetworkUnavailable::text());
            QCOMPARE(vlTr(e.message()), german);
        }
        QVERIFY(!VlNetwork::isLoaded());
        // The next test needs the real library, so the override must be gone by then.
        VlNetwork::setLibraryPathForTesting(QString());
        QCOMPARE(VlNetwork::libraryPath(), shipped);
        PosLocaleController::followDevice();
    }

    // Relies on running after the missing-library cases, whose failed attempts must not leave the
    // library marked as loaded. The checks before and after the sign-in show that the request
    // itself opens it.
    void firstRequestOpensLibrary()
    {
        // Making the client, as the sign-in screen does, opens nothing yet.
        VelmoraService service;
        service.setUri(QUrl(server->serviceUrl()));
        QVERIFY(!VlNetwork::isLoaded());
        // This would fail if the test program or one of its libraries were linked directly against
        // the network library, as it would then be mapped from the start.
        QVERIFY(!libraryMapped());

        const QList<VelmoraSession> sessions = vlRun(service.loginSessions(u"ana"_s, u"secret"_s));
        QCOMPARE(sessions.size(), 1);
        QVERIFY(VlNetwork::isLoaded());
        QVERIFY(libraryMapped());
    }
};

QTEST_MAIN(TestNetworkLibrary)
#include "tst_network_library.moc"
