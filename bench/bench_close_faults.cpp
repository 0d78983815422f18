// Long mode of the sale fault injection: at least 1,000 runs per operation against the fake
// back-office, every write of a sale broken from seeds. Never run by the tests.
//   bench_close_faults [runs per operation] [first seed]
#include "close_fault_runner.h"
#include "fake_backoffice.h"
#include "pos_test_fixture.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The refused closes log their replies; only the counts go to the output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtFatalMsg)
            QTextStream(stderr) << text << Qt::endl;
    });
    const QStringList args = app.arguments();
    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 1000;
    const quint32 seed = args.size() > 2 ? args.at(2).toUInt() : 1;
    FakeBackoffice server;
    QTextStream out(stdout);
    if (!PosTestFixture::start(server)) {
        out << "fake back-office: " << server.errorString() << Qt::endl;
        return 2;
    }
    const CloseFaultRunner::Totals totals = CloseFaultRunner(server).runAll(runs, seed, out);
    for (const CloseFaultRunner::Outcome &o : totals.failed)
        out << "faults failed seed " << o.seed << ": " << o.operation << ' ' << o.mode << " on " << o.write << " #"
            << o.occurrence << ": " << o.problems.join(u"; ") << Qt::endl;
    return totals.failed.isEmpty() ? 0 : 1;
}
