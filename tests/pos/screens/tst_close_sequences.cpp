#include "close_fixture.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include <QElapsedTimer>
#include <QSet>
#include <QtTest>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = FakeSoapReply;
using CloseTest::CloseHost;
using CloseTest::kUnhandled;
using CloseTest::request;
using CloseTest::ui;

namespace {

// What can happen around a close, each armed before the cashier's first press and taken, in the
// order of the sequence, by the request or the read it names.
enum class Event {
    requestLost,       // the next close request is lost before the server acts
    replyLostAfterCommit,
    faultBeforeCommit, // a SOAP fault (HTTP 500); nothing committed
    faultAfterCommit,  // the server commits, then answers a SOAP fault
    refusal200,        // a well-formed status-row refusal under 200
    refusal500,        // the same under 500
    readLost,          // the next read of the ticket by its number is lost
    keychainAtWrite,   // the keychain locks before the record's write
    keychainAtRelease, // the keychain locks after the record's write
    anotherTillSame,   // another till closes the ticket first, in cash (as this close pays)
    anotherTillOther,  // another till closes the ticket first, by card
    tableLags,         // the table listing still lists a closed ticket; its own read is current
    issuesApart,       // the server issues the document apart and leaves the ticket open
    notRecognising,    // the server takes a repeated ComId of a full close for a new close
};
constexpr int eventCount = 14;

const char *nameOf(Event e)
{
    static const char *names[] = {"request lost",        "reply lost after commit", "fault before commit",
                                  "fault after commit",  "refusal 200",             "refusal 500",
                                  "read lost",           "keychain at write",       "keychain at release",
                                  "another till (cash)", "another till (card)",     "table lags",
                                  "issues apart",        "does not recognise ComId"};
    return names[int(e)];
}

bool fullOnly(Event e)
{
    return e == Event::tableLags || e == Event::issuesApart || e == Event::notRecognising;
}

bool takesACloseRequest(Event e)
{
    return e <= Event::refusal500;
}

QString refusalRows(const QString &code)
{
    return u"<Resultado><Status>ERRO</Status><Erro>%1</Erro></Resultado>"_s.arg(code);
}

// Every sequence of `length` events for a close (full or partial); a server that issues apart
// (its ticket read lags behind the document) and one whose ticket read is current but that does
// not recognise a repeated ComId are one server each: the two are never drawn together.
QList<QList<Event>> sequencesOf(int length, bool partial, std::optional<int> first, int &excluded)
{
    QList<QList<Event>> out{{}};
    for (int i = 0; i < length; ++i) {
        QList<QList<Event>> next;
        for (const auto &sequence : std::as_const(out)) {
            for (int e = 0; e < eventCount; ++e) {
                if (i == 0 && first && *first != e)
                    continue;
                if (partial && fullOnly(Event(e)))
                    continue;
                next.append(sequence + QList<Event>{Event(e)});
            }
        }
        out = next;
    }
    QList<QList<Event>> kept;
    for (const auto &sequence : std::as_const(out)) {
        if (sequence.contains(Event::issuesApart) && sequence.contains(Event::notRecognising))
            ++excluded;
        else
            kept.append(sequence);
    }
    return kept;
}

QString describe(const QList<Event> &sequence, bool partial)
{
    QStringList names;
    for (Event e : sequence)
        names.append(QString::fromLatin1(nameOf(e)));
    return (partial ? u"partial: "_s : u"full: "_s) + names.join(u", "_s);
}

} // namespace

// Every sequence of up to two events (three in the longer runs) against the close, full and
// partial, first send and the cashier's next close: after each press the server, the screen and
// the keychain are held to the close's invariants, not to texts alone.
class TestCloseSequences : public CloseTest::CloseFixture
{
    Q_OBJECT

    // What one press did, as the invariants read it.
    struct Press
    {
        QStringList shown; // snack bars and the status line
        int previews = 0;
        bool pending = false;       // the way out was offered
        bool refusedFirst = false;  // a first send got a well-formed refusal
        QStringList writes;         // writes sent, in order, with the ComId of a close
        QList<QString> closeComIds; // ComIds of the close requests of this press
    };

    QStringList _failures;
    QSet<QString> _ours; // every ComId this till's closes went under
    QList<Event> _requestFaults;
    int _readsToLose = 0;
    Press *_press = nullptr;
    bool _issuesApart = false;
    QString _ticket;

    static ClassicPaymentRequest cashClose() { return request(u"FS"_s, u"10.00"_s); }

    // One unit of the ticket's last line, as the payment page answers a partial close.
    static std::optional<ClassicPaymentRequest> partialOfLast(ClassicWorkspaceController &controller)
    {
        try {
            vlRun(controller._ticket());
        } catch (...) {
            return std::nullopt;
        }
        if (controller.ticketRows().isEmpty())
            return std::nullopt;
        ClassicPaymentRequest partial = request(u"FS"_s, u"0.00"_s);
        const PosPartialCloseLine chosen = PosPartialCloseLine::fromLinha(controller.ticketRows().last(), 1);
        partial.amount = PosInvoiceAmount::formatCents(chosen.selectedTotalCents()).replace(u',', u'.');
        partial.partialLines = {chosen};
        return partial;
    }

    void arm(const QList<Event> &sequence, bool partial)
    {
        int closesBefore = 0;
        for (Event e : sequence) {
            switch (e) {
            case Event::readLost:
                ++_readsToLose;
                break;
            case Event::keychainAtWrite:
                _platform.secureStorage->lockAfterWrites = 1; // the probe is taken, the record is not
                break;
            case Event::keychainAtRelease:
                _platform.secureStorage->lockAfterWrites = 2; // probe and record taken, nothing after
                break;
            case Event::anotherTillSame:
            case Event::anotherTillOther: {
                const QString type = e == Event::anotherTillSame ? u"N"_s : u"M"_s;
                if (!partial) {
                    _pos->setClosedByAnotherTillBefore(_ticket, type, closesBefore + 1);
                    break;
                }
                auto left = std::make_shared<int>(closesBefore + 1);
                connect(&_server, &FakeBackoffice::requestReceived, this, [this, left, type](const FakeSoapRequest &r) {
                    if (r.action() == u"POS.PartialClose"_s && --*left == 0)
                        _pos->closeTicket(_ticket, u"FS"_s, type);
                });
                break;
            }
            case Event::tableLags:
                _pos->setTableListingLags(true);
                break;
            case Event::issuesApart:
                _pos->setLeftOpenAfterClose(_ticket);
                break;
            case Event::notRecognising:
                _pos->setRepeatedCloseComIdIgnored(true);
                break;
            default:
                _requestFaults.append(e);
                ++closesBefore;
                break;
            }
        }
        connect(&_server, &FakeBackoffice::requestReceived, this, [this](const FakeSoapRequest &r) {
            const QString action = r.action();
            const bool close = action == u"POS.Close"_s || action == u"POS.PartialClose"_s;
            static const QStringList writes{u"Pos.Vat"_s, u"POS.Payment.Clear"_s, u"POS.Payment.Add"_s};
            if (_press && writes.contains(action))
                _press->writes.append(action);
            if (close) {
                const QString comId = r.job.value(u"ComId"_s);
                const bool fresh = !_ours.contains(comId);
                _ours.insert(comId);
                if (_press) {
                    _press->writes.append(action + u' ' + comId);
                    _press->closeComIds.append(comId);
                }
                if (!_requestFaults.isEmpty()) {
                    const Event e = _requestFaults.takeFirst();
                    Reply refused;
                    switch (e) {
                    case Event::requestLost:
                        _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
                        break;
                    case Event::replyLostAfterCommit:
                        _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
                        break;
                    case Event::faultBeforeCommit:
                        _server.failNext(Reply::fault(kUnhandled));
                        break;
                    case Event::faultAfterCommit:
                        _server.failNext(Reply::faultAfterCommit(kUnhandled));
                        break;
                    case Event::refusal200:
                    case Event::refusal500:
                        refused.status = e == Event::refusal500 ? 500 : 200;
                        refused.rowsXml = refusalRows(u"ERRO_TALAO_BLOQUEADO"_s);
                        _server.failNext(refused);
                        if (_press && fresh)
                            _press->refusedFirst = true;
                        break;
                    default:
                        break;
                    }
                }
            } else if (action == u"POS.Get"_s && r.job.value(u"Query"_s) == _ticket && _readsToLose > 0 &&
                       !_ours.isEmpty()) {
                --_readsToLose;
                _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
            }
        });
    }

    QList<FakePosTicket> documents() const
    {
        QList<FakePosTicket> out;
        for (const FakePosTicket &t : _pos->tickets())
            if (t.closed && !t.annulled)
                out.append(t);
        return out;
    }

    void fail(const QString &where, const QString &what) { _failures.append(where + u": "_s + what); }

    // The invariants, after one press.
    int oursNow() const
    {
        int ours = 0;
        for (const FakePosTicket &d : documents())
            ours += _ours.contains(d.closeComId) ? 1 : 0;
        return ours;
    }

    void check(const QString &where, const Press &press, const CloseHost &host, bool partial, bool afterPending,
               int oursBefore)
    {
        const QList<FakePosTicket> docs = documents();
        int ours = 0;
        int others = 0;
        for (const FakePosTicket &d : docs) {
            if (_ours.contains(d.closeComId))
                ++ours;
            else
                ++others;
        }
        // At most one document for the close (a part closed later is a close of its own); none of
        // this till's when another till closed the ticket first.
        if (ours - oursBefore > 1)
            fail(where, u"%1 documents of this till's one close"_s.arg(ours - oursBefore));
        if (!partial && ours > 1)
            fail(where, u"%1 documents of this till for the sale"_s.arg(ours));
        // (A server that issues apart leaves the ticket open for another till after this till's
        // document: only there may both stand.)
        if (!partial && others > 0 && ours > 0 && !_issuesApart)
            fail(where, u"this till's document beside the one of the till that closed first"_s);
        if (!partial && docs.size() > 1 && !_issuesApart)
            fail(where, u"%1 documents for the ticket"_s.arg(docs.size()));
        // No invoice for a document not tied by the reply or the ComId.
        for (int i = host.previews.size() - press.previews; i < host.previews.size(); ++i) {
            const QString number = host.previews.at(i).number.value_or(QString());
            bool tied = false;
            for (const FakePosTicket &d : docs) {
                const bool same = !d.documentNumber.isEmpty() &&
                                  (number == d.documentNumber || number.endsWith(u'/' + d.documentNumber) ||
                                   number.endsWith(u' ' + d.documentNumber));
                tied = tied || (same && _ours.contains(d.closeComId));
            }
            if (!tied)
                fail(where, u"an invoice for a document not this close's: "_s + number);
        }
        // No text says nothing was issued while this close's document exists.
        static const QStringList nothingIssued{u"não emitiu nenhum documento"_s, u"Nada foi emitido"_s,
                                               u"O documento não foi emitido"_s, u"Nada foi enviado"_s};
        if (ours > 0) {
            for (const QString &text : press.shown)
                for (const QString &words : nothingIssued)
                    if (text.contains(words))
                        fail(where, u"\"nothing issued\" while its document exists: "_s + text);
        }
        // A refusal's words are shown when nothing was committed.
        if (press.refusedFirst && ours == 0) {
            const QStringList refusals{ui(u"closeConfirmFailed"_s), ui(u"serverCloseError"_s),
                                       u"O servidor recusou o fecho parcial: ERRO_TALAO_BLOQUEADO. Nada foi emitido."_s};
            bool said = false;
            for (const QString &text : press.shown)
                said = said || refusals.contains(text);
            if (!said)
                fail(where, u"a refusal not shown in its words: "_s + press.shown.join(u" | "_s));
        }
        // Nothing is sent after a pending outcome without the cashier's choice: within the press
        // nothing follows the close; at the next press only the same request may go again.
        if (press.pending && !press.writes.isEmpty() && !press.writes.last().contains(u"Close"_s))
            fail(where, u"a write after the pending outcome: "_s + press.writes.join(u", "_s));
        if (afterPending) {
            for (const QString &write : press.writes)
                if (!write.contains(u"Close "_s))
                    fail(where, u"a write after a pending close without the cashier's choice: "_s + write);
        }
    }

    // One run of a sequence: the press it arms, then the cashier's next close of the ticket.
    void runOne(const QList<Event> &sequence, bool partial)
    {
        setUpClose(1500ms);
        _pos->install(_server);
        _server.clearFaults();
        _ours.clear();
        _requestFaults.clear();
        _readsToLose = 0;
        _issuesApart = sequence.contains(Event::issuesApart);
        _ticket = openTableFive(partial);
        const QString where = describe(sequence, partial);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        arm(sequence, partial);

        bool afterPending = false;
        for (int round = 0; round < 2; ++round) {
            std::optional<ClassicPaymentRequest> answer = partial ? partialOfLast(*controller) : cashClose();
            if (!answer)
                break;
            host.answers = {*answer};
            Press done;
            _press = &done;
            const int snacksBefore = int(host.snacks.size());
            const int previewsBefore = int(host.previews.size());
            const int choicesBefore = host.choicesOffered;
            const QSet<QString> sentBefore = _ours;
            const int oursBefore = oursNow();
            press(*controller, u"Fechar"_s);
            _press = nullptr;
            done.shown = host.snacks.mid(snacksBefore);
            if (controller->status())
                done.shown.append(*controller->status());
            done.previews = int(host.previews.size()) - previewsBefore;
            done.pending = host.choicesOffered > choicesBefore;
            check(where + (round == 0 ? u" (first press)"_s : u" (next close)"_s), done, host, partial,
                  afterPending, oursBefore);
            if (afterPending) {
                for (const QString &comId : std::as_const(done.closeComIds))
                    if (!sentBefore.contains(comId))
                        fail(where, u"a new close after a pending one without the cashier's choice"_s);
            }
            if (controller->busy())
                fail(where, u"the workspace stayed busy"_s);
            afterPending = done.pending;
        }
        tearDownClose();
    }

    // Runs the sequences of a length (optionally only those that begin with one event) and
    // prints their count.
    void runSequences(int length, std::optional<int> first)
    {
        QElapsedTimer clock;
        clock.start();
        int runs = 0;
        int excluded = 0;
        for (bool partial : {false, true}) {
            for (int l = first ? length : 1; l <= length; ++l) {
                const QList<QList<Event>> sequences = sequencesOf(l, partial, first, excluded);
                for (const auto &sequence : sequences) {
                    runOne(sequence, partial);
                    ++runs;
                }
            }
        }
        std::printf("close sequences of up to %d events%s: %d run (full and partial, each with the cashier's "
                    "next close), %d excluded (a server that issues apart never also fails to recognise a "
                    "ComId), %d failed, %lld ms\n",
                    length, first ? qPrintable(u", first event \""_s + QString::fromLatin1(nameOf(Event(*first))) + u'"')
                                  : "",
                    runs, excluded, int(_failures.size()), static_cast<long long>(clock.elapsed()));
        std::fflush(stdout);
        for (const QString &failure : std::as_const(_failures).first(qMin<qsizetype>(_failures.size(), 30)))
            qWarning().noquote() << failure;
        QVERIFY2(_failures.isEmpty(), qPrintable(u"%1 invariant failures"_s.arg(_failures.size())));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void cleanup() { tearDownClose(); }

    // Every sequence of up to two events; VELMORA_CLOSE_SEQUENCES="3:<n>" runs instead the
    // sequences of three events that begin with event n (0 .. 13), one share of the longer run.
    void everySequence()
    {
        const QString setting = qEnvironmentVariable("VELMORA_CLOSE_SEQUENCES");
        if (setting.isEmpty()) {
            runSequences(2, std::nullopt);
            return;
        }
        const QStringList parts = setting.split(u':');
        bool ok = parts.size() == 2;
        const int first = ok ? parts.at(1).toInt(&ok) : 0;
        QVERIFY2(ok && parts.at(0) == u"3"_s && first >= 0 && first < eventCount, qPrintable(setting));
        runSequences(3, first);
    }
};

QTEST_MAIN(TestCloseSequences)
#include "tst_close_sequences.moc"
