#pragma once

// The events the exhaustive run of the sale close combines, and the distinct runs their
// sequences make (tst_close_sequences).

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace CloseSequences {

using namespace Qt::StringLiterals;

// What can happen around a close. The faults of a close request (and another till's close) are
// taken in the order of the sequence by the close requests they name; lost reads are counted; the
// others set how the server, the keychain and the cashier behave for the whole run.
enum class Event {
    requestLost, // the next close request is lost before the server acts
    replyLostAfterCommit,
    faultBeforeCommit,     // a SOAP fault (HTTP 500); nothing committed
    faultAfterCommit,      // the server commits, then answers a SOAP fault
    refusal200,            // a well-formed status-row refusal under 200
    refusal500,            // the same under 500
    anotherTillSame,       // another till closes the ticket first, in cash (as this close pays)
    anotherTillOther,      // another till closes the ticket first, by card
    readLost,              // the next read of the ticket by its number is lost
    keychainAtWrite,       // the keychain locks after the close's first write (its index)
    keychainAtRelease,     // the keychain locks after the record's write
    keychainAtRemoval,     // the keychain refuses only to remove a record
    tableLags,             // the table listing still lists a closed ticket; its own read is current
    issuesApart,           // the server issues the document apart and leaves the ticket open
    notRecognising,        // the server takes a repeated ComId of a full close for a new close
    restart,               // the program stops after the first press and starts again
    readsEchoComId,        // every read answers with its own request's ComId first
    cashierTakes,          // at a pending question the cashier takes the document found
    cashierNotThisSale,    // ... or says it is not this sale's (or, without one, lets the ticket go)
    nextByCard,            // the next close pays by card
    nextSplit,             // the next close splits its payment between cash and card
    nextRest,              // after a part, the next close is the rest of the ticket in full
    readsNoComId,          // reads carry no ComId anywhere (as the Parts' reads do)
    readsComIdInDocument,  // a read's document row carries the read's own ComId beside Talao
    commitsLate,           // the server commits each close a while after it arrives
    restartInHand,         // the program is killed right after its close goes out, while the server
                           // still works on it, and starts again
    cashierWaitsThenTakes, // at the first question the cashier waits; at a later one, takes
};
inline constexpr int eventCount = 27;
// A server that commits late does so this long after a close arrives: within a close's time limit
// in the runs (1.5 s), past the start that follows a kill.
inline constexpr int commitDelayMs = 400;

inline const char *nameOf(Event e)
{
    static const char *names[] = {"request lost",
                                  "reply lost after commit",
                                  "fault before commit",
                                  "fault after commit",
                                  "refusal 200",
                                  "refusal 500",
                                  "another till (cash)",
                                  "another till (card)",
                                  "read lost",
                                  "keychain at write",
                                  "keychain at release",
                                  "keychain at removal",
                                  "table lags",
                                  "issues apart",
                                  "does not recognise ComId",
                                  "restart",
                                  "reads echo their ComId",
                                  "cashier takes",
                                  "cashier: not this sale's",
                                  "next by card",
                                  "next split",
                                  "next the rest",
                                  "reads carry no ComId",
                                  "reads carry their ComId in the document row",
                                  "commits late",
                                  "killed with its close in the server's hands",
                                  "cashier waits, then takes"};
    return names[int(e)];
}

inline bool fullOnly(Event e)
{
    return e == Event::tableLags || e == Event::issuesApart || e == Event::notRecognising;
}

// Events whose place in the sequence matters: each is taken by the close request it names.
inline bool ordered(Event e)
{
    return e <= Event::anotherTillOther;
}

inline QString refusalRows(const QString &code)
{
    return u"<Resultado><Status>ERRO</Status><Erro>%1</Erro></Resultado>"_s.arg(code);
}

// What sequences are left out, and why.
struct LeftOut
{
    int sameRun = 0;       // the same run as another sequence (the same faults in the same order)
    int apartIgnoring = 0; // a server that issues apart and does not recognise a repeated ComId
    int twoAnswers = 0;    // two answers to one question
    int twoPayments = 0;   // two payments for one press
    int twoReadModes = 0;  // reads that carry no ComId and reads that carry the read's own
};

// A run's events: the ordered ones in their order, the lost reads counted, the rest as a set.
inline QString runKey(const QList<Event> &sequence)
{
    QStringList orderedPart;
    int reads = 0;
    QList<int> flags;
    for (Event e : sequence) {
        if (ordered(e))
            orderedPart.append(QString::number(int(e)));
        else if (e == Event::readLost)
            ++reads;
        else if (!flags.contains(int(e)))
            flags.append(int(e));
    }
    // A keychain that locks at the first write takes nothing more: locking later too changes nothing.
    if (flags.contains(int(Event::keychainAtWrite)))
        flags.removeAll(int(Event::keychainAtRelease));
    // A kill in the server's hands is a restart, and makes the server commit late.
    if (flags.contains(int(Event::restartInHand))) {
        flags.removeAll(int(Event::restart));
        flags.removeAll(int(Event::commitsLate));
    }
    std::sort(flags.begin(), flags.end());
    QStringList flagPart;
    for (int f : flags)
        flagPart.append(QString::number(f));
    return orderedPart.join(u',') + u'|' + QString::number(reads) + u'|' + flagPart.join(u',');
}

// Every run of up to `length` events for a close (full or partial), one sequence per run, in the
// order first met. With `exactly`, only runs that no shorter sequence makes.
inline QList<QList<Event>> runsOf(int length, bool partial, bool exactly, LeftOut &left, int &sequences)
{
    QList<QList<Event>> all{{}};
    QList<QList<Event>> runs;
    QSet<QString> seen;
    for (int l = 1; l <= length; ++l) {
        QList<QList<Event>> next;
        for (const auto &sequence : std::as_const(all)) {
            for (int e = 0; e < eventCount; ++e) {
                const Event event = Event(e);
                if ((partial && fullOnly(event)) || (!partial && event == Event::nextRest))
                    continue;
                next.append(sequence + QList<Event>{event});
            }
        }
        all = next;
        for (const auto &sequence : std::as_const(all)) {
            const QString key = runKey(sequence);
            const bool counted = !exactly || l == length;
            // A server recognises its own ComIds: one that issues apart and takes a repeated ComId
            // for a new close contradicts that, and is not run.
            if (sequence.contains(Event::issuesApart) && sequence.contains(Event::notRecognising)) {
                left.apartIgnoring += counted ? 1 : 0;
                continue;
            }
            const int answers = int(sequence.contains(Event::cashierTakes)) +
                                int(sequence.contains(Event::cashierNotThisSale)) +
                                int(sequence.contains(Event::cashierWaitsThenTakes));
            if (answers > 1) {
                left.twoAnswers += counted ? 1 : 0;
                continue;
            }
            if (sequence.contains(Event::readsNoComId) && sequence.contains(Event::readsComIdInDocument)) {
                left.twoReadModes += counted ? 1 : 0;
                continue;
            }
            if (sequence.contains(Event::nextByCard) && sequence.contains(Event::nextSplit)) {
                left.twoPayments += counted ? 1 : 0;
                continue;
            }
            if (seen.contains(key)) {
                if (counted) {
                    ++sequences;
                    ++left.sameRun;
                }
                continue;
            }
            seen.insert(key);
            if (counted) {
                ++sequences;
                if (!exactly || l == length)
                    runs.append(sequence);
            }
        }
    }
    return runs;
}

inline QString describe(const QList<Event> &sequence, bool partial)
{
    QStringList names;
    for (Event e : sequence)
        names.append(QString::fromLatin1(nameOf(e)));
    return (partial ? u"partial: "_s : u"full: "_s) + names.join(u", "_s);
}

} // namespace CloseSequences
