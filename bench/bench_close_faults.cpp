// Long mode of the sale fault injection: at least 1,000 runs per operation against the fake
// back-office, every write of a sale broken from seeds. Never run by the tests.
//   bench_close_faults [runs per operation] [first seed] [jobs]
// Runs mostly wait out shortened time-outs, so they are shared out to worker processes (jobs,
// default 12, or VELMORA_FAULT_JOBS), each with its own fake back-office and a slice of one
// operation's seeds; an operation's lines are printed as soon as all its slices are done. The
// seeds and the counting are those of one process running everything in turn; the POS time-outs
// are 1.5 s (VELMORA_FAULT_TIMEOUT_MS) rather than the test's 250 ms, since on a loaded machine
// plain reads ran out and were counted as damage.
#include "close_fault_runner.h"
#include "fake_backoffice.h"
#include "pos_test_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTextStream>
#include <deque>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kWorker = u"--worker"_s;

void quietLog()
{
    // The refused closes log their replies; only the counts go to the output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtFatalMsg)
            QTextStream(stderr) << text << Qt::endl;
    });
}

QString failureLine(const CloseFaultRunner::Outcome &o)
{
    return u"faults failed seed %1: %2 %3 on %4 #%5: %6"_s.arg(o.seed)
        .arg(o.operation, o.mode, o.write)
        .arg(o.occurrence)
        .arg(o.problems.join(u"; "_s));
}

// --worker operation first count seed timeout: one slice of one operation. Prints a "count" line per
// mode and a "faults failed" line per failed run, for the parent to gather.
int worker(const QStringList &args, QTextStream &out)
{
    const int operation = args.value(2).toInt();
    const int first = args.value(3).toInt();
    const int count = args.value(4).toInt();
    const quint32 seed = args.value(5).toUInt();
    FakeBackoffice server;
    if (!PosTestFixture::start(server)) {
        out << "fake back-office: " << server.errorString() << Qt::endl;
        return 2;
    }
    CloseFaultRunner::ModeCounts counts;
    CloseFaultRunner::Totals totals;
    CloseFaultRunner runner(server);
    if (const int timeoutMs = args.value(6).toInt(); timeoutMs > 0)
        runner.setRequestTimeout(std::chrono::milliseconds(timeoutMs));
    runner.runOperation(operation, first, count, seed, counts, totals);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out << u"count %1 %2 %3 %4 %5"_s.arg(it.key())
                   .arg(it->runs)
                   .arg(it->duplicates)
                   .arg(it->lost)
                   .arg(it->unreported)
            << '\n';
    for (const CloseFaultRunner::Outcome &o : std::as_const(totals.failed))
        out << failureLine(o).replace(u'\n', u' ') << '\n';
    out.flush();
    return 0;
}

struct Slice
{
    int operation = 0;
    int first = 0;
    int count = 0;
};

struct Operation
{
    int slicesLeft = 0;
    CloseFaultRunner::ModeCounts counts;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quietLog();
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.value(1) == kWorker)
        return worker(args, out);

    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 1000;
    const quint32 seed = args.size() > 2 ? args.at(2).toUInt() : 1;
    bool jobsGiven = false;
    int jobs =
        args.size() > 3 ? args.at(3).toInt(&jobsGiven) : qEnvironmentVariable("VELMORA_FAULT_JOBS").toInt(&jobsGiven);
    if (!jobsGiven || jobs < 1)
        jobs = 12;

    // Workers share the machine with each other (and with whatever else runs): the time-outs
    // get room enough that a plain read never runs out, or the counts would measure the load.
    bool timeoutGiven = false;
    int timeoutMs = qEnvironmentVariable("VELMORA_FAULT_TIMEOUT_MS").toInt(&timeoutGiven);
    if (!timeoutGiven || timeoutMs < 1)
        timeoutMs = 1500;

    // Slices of at most 50 runs keep every worker busy until near the end.
    const int ops = int(CloseFaultRunner::operations().size());
    const int sliceSize = 50;
    std::deque<Slice> queue;
    QList<Operation> operations(ops);
    for (int op = 0; op < ops; ++op)
        for (int first = 0; first < runs; first += sliceSize) {
            queue.push_back({op, first, std::min(sliceSize, runs - first)});
            ++operations[op].slicesLeft;
        }

    CloseFaultRunner::Totals totals;
    QStringList failures;
    int running = 0;
    bool brokenWorker = false;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();

    std::function<void()> startNext = [&] {
        while (running < jobs && !queue.empty()) {
            const Slice slice = queue.front();
            queue.pop_front();
            auto *process = new QProcess(&app);
            process->setProcessChannelMode(QProcess::SeparateChannels);
            ++running;
            QObject::connect(
                process, &QProcess::finished, &app, [&, process, slice](int exitCode, QProcess::ExitStatus status) {
                    --running;
                    Operation &op = operations[slice.operation];
                    const QString name = CloseFaultRunner::operations().at(slice.operation);
                    int counted = 0;
                    for (const QString &line : QString::fromUtf8(process->readAllStandardOutput()).split(u'\n')) {
                        if (line.startsWith(u"count "_s)) {
                            const QStringList f = line.split(u' ');
                            CloseFaultRunner::Count &c = op.counts[f.value(1).toInt()];
                            c.runs += f.value(2).toInt();
                            c.duplicates += f.value(3).toInt();
                            c.lost += f.value(4).toInt();
                            c.unreported += f.value(5).toInt();
                            counted += f.value(2).toInt();
                            totals.runs += f.value(2).toInt();
                            totals.duplicates += f.value(3).toInt();
                            totals.lost += f.value(4).toInt();
                            totals.unreported += f.value(5).toInt();
                        } else if (line.startsWith(u"faults failed"_s)) {
                            failures.append(line);
                        }
                    }
                    if (status != QProcess::NormalExit || exitCode != 0 || counted != slice.count) {
                        // A slice that did not report all its runs counts nothing: say so, fail.
                        brokenWorker = true;
                        failures.append(
                            u"faults %1 worker for runs %2..%3 ended with code %4 after %5 runs: %6"_s.arg(name)
                                .arg(slice.first)
                                .arg(slice.first + slice.count - 1)
                                .arg(status == QProcess::NormalExit ? exitCode : -1)
                                .arg(counted)
                                .arg(QString::fromUtf8(process->readAllStandardError()).simplified()));
                    }
                    process->deleteLater();
                    if (--op.slicesLeft == 0) {
                        CloseFaultRunner::printOperation(out, slice.operation, op.counts);
                        QTextStream(stderr)
                            << "faults " << name << " done after " << clock.elapsed() / 1000 << " s" << Qt::endl;
                    }
                    startNext();
                    if (running == 0 && queue.empty())
                        loop.quit();
                });
            // A worker that cannot start ends like one that crashed.
            QObject::connect(process, &QProcess::errorOccurred, &app, [process](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart)
                    Q_EMIT process->finished(-1, QProcess::CrashExit);
            });
            process->start(QCoreApplication::applicationFilePath(),
                           {kWorker, QString::number(slice.operation), QString::number(slice.first),
                            QString::number(slice.count), QString::number(seed), QString::number(timeoutMs)});
        }
    };
    startNext();
    if (running > 0)
        loop.exec();

    CloseFaultRunner::printRatios(out, totals);
    for (const QString &line : std::as_const(failures))
        out << line << '\n';
    out.flush();
    return failures.isEmpty() && !brokenWorker ? 0 : 1;
}
