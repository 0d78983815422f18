#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QtGlobal>
#include <chrono>

class FakeBackoffice;

// Breaks one write of a sale on purpose and judges the damage on the fake back-office's state:
// a seed draws the operation, the write, its occurrence and the fault; the runner then acts as
// the cashier (one more try after a failure text) and counts duplicates, lost sales and
// failures that left no text.
class CloseFaultRunner
{
public:
    struct Outcome
    {
        quint32 seed = 0;
        QString operation;
        QString mode;
        QString write;
        int occurrence = 0;
        int duplicates = 0;
        int lost = 0;
        int unreported = 0;
        QStringList problems; // what went wrong, for the failure message
        bool clean() const { return duplicates == 0 && lost == 0 && unreported == 0; }
    };

    struct Totals
    {
        int runs = 0;
        int duplicates = 0;
        int lost = 0;
        int unreported = 0;
        QList<Outcome> failed;
    };

    // The counts of one operation and mode.
    struct Count
    {
        int runs = 0;
        int duplicates = 0;
        int lost = 0;
        int unreported = 0;
    };
    // An operation's counts by mode index.
    using ModeCounts = QMap<int, Count>;

    // The server must be started and trusted; its handlers are replaced on every run.
    explicit CloseFaultRunner(FakeBackoffice &server);

    // The POS requests' time-out in every run: short enough for a black hole to cost little (250 ms
    // by default), long enough that a plain read never runs out on the machine at hand.
    void setRequestTimeout(std::chrono::milliseconds timeout) { _requestTimeout = timeout; }

    static QStringList operations();
    static QStringList modes();

    // One run, fully drawn from the seed (the operation is seed % operations().size()).
    Outcome run(quint32 seed);

    // runsPerOperation runs of every operation from firstSeed on; prints an operation's lines
    // (one per mode) as soon as its runs are done, then the two ratio lines.
    Totals runAll(int runsPerOperation, quint32 firstSeed, QTextStream &out);

    // The seed of an operation's n-th run (from 0): seeds from firstSeed on cycle through the
    // operations, so runAll's seeds are the same however its runs are shared out.
    static quint32 seedOf(int operation, int n, quint32 firstSeed);
    // Runs first .. first + count - 1 of one operation, adding to counts and totals.
    void runOperation(int operation, int first, int count, quint32 firstSeed, ModeCounts &counts, Totals &totals);
    static void add(Totals &totals, const Outcome &outcome);
    static void printOperation(QTextStream &out, int operation, const ModeCounts &counts);
    static void printRatios(QTextStream &out, const Totals &totals);

private:
    FakeBackoffice &_server;
    std::chrono::milliseconds _requestTimeout{250};
};
