/*
 * Runs seeded close faults against one fake back office, which must have started before the runner
 * uses it. The environment picks the path: a valid seed replays that single run and ends the test,
 * otherwise a batch runs and its totals are checked.
 */
#include "close_fault_runner.h"
#include "fake_backoffice.h"
#include "pos_test_fixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Every write of a sale broken on purpose, from seeds: no sale closed twice, none lost, every
// failure said. A failing run prints its seed; VELMORA_FAULT_SEED replays that one run.
class TestCloseFaults : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }

    void everyWriteBrokenOnce()
    {
        CloseFaultRunner runner(_server);
        QTextStream out(stdout);
        bool replay = false;
        // An unset or non-numeric value leaves replay false and falls through to the batch; 0
        // parses, so it is replayed as a seed.
        const quint32 seed = qEnvironmentVariable("VELMORA_FAULT_SEED").toUInt(&replay);
        if (replay) {
            const CloseFaultRunner::Outcome o = runner.run(seed);
            out << u"faults seed %1: %2 %3 on %4 #%5: %6"_s.arg(seed)
                       .arg(o.operation, o.mode, o.write)
                       .arg(o.occurrence)
                       .arg(o.problems.isEmpty() ? u"clean"_s : o.problems.join(u"; "_s))
                << Qt::endl;
            QVERIFY(o.clean());
            return;
        }
        bool counted = false;
        const int runs = qEnvironmentVariable("VELMORA_FAULT_RUNS").toInt(&counted);
        // Unset, non-numeric, zero or negative counts give 50 runs: "-3" parses but fails runs >
        // 0.
        const CloseFaultRunner::Totals totals = runner.runAll(counted && runs > 0 ? runs : 50, 1, out);
        // Printed before the checks, because a failing QCOMPARE returns at once and the seeds
        // would never be shown.
        for (const CloseFaultRunner::Outcome &o : totals.failed)
            out << u"faults failed seed %1 (VELMORA_FAULT_SEED=%1): %2 %3 on %4 #%5: %6"_s.arg(o.seed)
                       .arg(o.operation, o.mode, o.write)
                       .arg(o.occurrence)
                       .arg(o.problems.join(u"; "_s))
                << Qt::endl;
        QCOMPARE(totals.duplicates, 0);
        QCOMPARE(totals.lost, 0);
        QCOMPARE(totals.unreported, 0);
    }
};

QTEST_MAIN(TestCloseFaults)
#include "tst_close_faults.moc"
