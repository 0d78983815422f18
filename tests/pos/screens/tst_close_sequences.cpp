#include "close_sequence_checks.h"
#include "close_sequence_events.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos/core/pos_sale_close.h"
#include "pos/screens/classic_workspace_startup.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QtTest>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = FakeSoapReply;
using CloseTest::CloseHost;
using CloseTest::kUnhandled;
using CloseTest::request;
using CloseTest::ui;

namespace {

using namespace CloseSequences;

// A payment split between card and cash: half by card (rounded down), then the rest in cash with
// 5,00 more handed over (given back as change).
QList<PosInvoicePaymentPart> splitOf(const mpz_class &cents)
{
    const mpz_class card = cents / 2;
    const auto text = [](const mpz_class &c) { return PosInvoiceAmount::formatCents(c).replace(u',', u'.'); };
    return {{u"M"_s, ui(u"multibanco"_s), text(card)}, {u"N"_s, ui(u"cash"_s), text(cents - card + 500)}};
}

} // namespace

// Every run of up to two events (three in the longer runs, in shares) against the close, full and
// partial, with the cashier's next close: after each press, and after a restart's start, the
// server, the screen, the papers and the keychain are held to the close's invariants.
class TestCloseSequences : public CloseSequences::SequenceChecks
{
    Q_OBJECT

    QList<Event> _requestFaults;
    int _readsToLose = 0;
    Press *_press = nullptr;
    bool _faulted = false; // the close request being answered got a fault
    bool _keychainRefuses = false;
    bool _leftPending = false;       // a question was left to wait
    bool _killing = false;           // the program is killed as its first close request goes out
    bool _killed = false;            // ... and was: nothing more of that run reaches the server
    bool _commitAtNextPress = false; // a close in the server's hands is committed as the next press begins
    QMap<QString, QString> _keychainAtKill;

    static ClassicPaymentRequest cashClose() { return request(u"FS"_s, u"10.00"_s); }

    // One unit of the ticket's last line, as the payment page answers a partial close; the rest of
    // the ticket in full with `rest`.
    static std::optional<ClassicPaymentRequest> partialOfLast(ClassicWorkspaceController &controller, bool rest)
    {
        try {
            vlRun(controller._ticket());
        } catch (...) {
            return std::nullopt;
        }
        if (controller.ticketRows().isEmpty())
            return std::nullopt;
        return answerFor(controller.ticketRows(), controller.total().value_or(mpz_class(0)), rest);
    }

    static ClassicPaymentRequest answerFor(const QList<LinhaPos> &lines, const mpz_class &total, bool rest)
    {
        if (rest) {
            ClassicPaymentRequest full = request(u"FS"_s, u"0.00"_s);
            full.amount = PosInvoiceAmount::formatCents(total).replace(u',', u'.');
            return full;
        }
        ClassicPaymentRequest partial = request(u"FS"_s, u"0.00"_s);
        const PosPartialCloseLine chosen = PosPartialCloseLine::fromLinha(lines.last(), 1);
        partial.amount = PosInvoiceAmount::formatCents(chosen.selectedTotalCents()).replace(u',', u'.');
        partial.partialLines = {chosen};
        return partial;
    }

    // The next close paid as the sequence says: by card, or split between cash and card.
    static void payAs(ClassicPaymentRequest &answer, const QList<Event> &sequence)
    {
        const mpz_class cents = PosInvoiceAmount::cents(answer.amount);
        if (sequence.contains(Event::nextByCard)) {
            answer.paymentType = u"M"_s;
            answer.paymentParts = {{u"M"_s, ui(u"multibanco"_s), answer.amount}};
        } else if (sequence.contains(Event::nextSplit) && cents >= 2) {
            answer.paymentParts = splitOf(cents);
            answer.paymentType = u"M"_s;
        }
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
                _platform.secureStorage->lockAfterWrites = 1; // the index is taken, the record is not
                break;
            case Event::keychainAtRelease:
                if (!sequence.contains(Event::keychainAtWrite))
                    _platform.secureStorage->lockAfterWrites = 2; // index and record taken, nothing after
                break;
            case Event::keychainAtRemoval:
                _platform.secureStorage->failRemoveKeyPrefix = QString::fromLatin1(PosCloseAttemptStore::keyPrefix);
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
            case Event::readsEchoComId:
                _pos->setReadsEchoTheirComId(true);
                break;
            case Event::readsNoComId:
                _pos->setReadComId(FakePosBackoffice::ReadComId::none);
                break;
            case Event::readsComIdInDocument:
                _pos->setReadComId(FakePosBackoffice::ReadComId::readOwn);
                break;
            case Event::commitsLate:
                _pos->setCloseCommitDelay(commitDelayMs);
                break;
            case Event::restartInHand:
                _pos->setCloseCommitDelay(_commitAtNextPress ? 600000 : commitDelayMs);
                _killing = true;
                break;
            case Event::cashierWaitsThenTakes:
            case Event::restart:
            case Event::cashierTakes:
            case Event::cashierNotThisSale:
            case Event::nextByCard:
            case Event::nextSplit:
            case Event::nextRest:
                break;
            default:
                _requestFaults.append(e);
                ++closesBefore;
                break;
            }
        }
        _keychainRefuses = sequence.contains(Event::keychainAtWrite) || sequence.contains(Event::keychainAtRelease) ||
                           sequence.contains(Event::keychainAtRemoval);
        connect(&_server, &FakeBackoffice::requestReceived, this, [this](const FakeSoapRequest &r) {
            // Killed: nothing more of that run reaches the server.
            if (_killed) {
                _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
                return;
            }
            const QString action = r.action();
            const bool close = action == u"POS.Close"_s || action == u"POS.PartialClose"_s;
            static const QStringList writes{u"Pos.Vat"_s, u"POS.Payment.Clear"_s, u"POS.Payment.Add"_s};
            if (_press && writes.contains(action))
                _press->writes.append(action);
            if (close) {
                const QString comId = r.job.value(u"ComId"_s);
                const bool fresh = !_ours.contains(comId);
                _ours.insert(comId);
                _faulted = false;
                if (_press) {
                    _press->writes.append(action + u' ' + comId);
                    _press->closeComIds.append(comId);
                }
                if (!_requestFaults.isEmpty()) {
                    const Event e = _requestFaults.takeFirst();
                    _faulted = e != Event::anotherTillSame && e != Event::anotherTillOther;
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
                        // A server recognises its ComIds: a request it took already is answered
                        // as it was first; one it refuses is refused again when repeated.
                        if (_pos->hasAnswered(comId)) {
                            _faulted = false;
                            break;
                        }
                        refused.status = e == Event::refusal500 ? 500 : 200;
                        refused.rowsXml = refusalRows(u"ERRO_TALAO_BLOQUEADO"_s);
                        _server.failNext(refused);
                        _pos->answerRepeatsAs(comId, refused.rowsXml);
                        if (_press && fresh)
                            _press->refusedFirst = true;
                        break;
                    default:
                        break;
                    }
                } else if (_killing) {
                    // Killed as the request went out: the server still takes it (and commits it
                    // late); the reply finds nobody.
                    _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
                }
                if (_killing) {
                    _keychainAtKill = _platform.secureStorage->values;
                    _killing = false;
                    _killed = true;
                }
            } else if (action == u"POS.Get"_s && r.job.value(u"Query"_s) == _ticket && _readsToLose > 0 &&
                       !_ours.isEmpty()) {
                --_readsToLose;
                _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
            }
        });
        // An acceptance that reaches the till: the handler's own answer, not replaced by a fault
        // (a server that commits late answers when it commits).
        for (const QString &action : {u"POS.Close"_s, u"POS.PartialClose"_s})
            _server.setReplyRewrite(action, [this](const FakeSoapRequest &, Reply reply) {
                const bool faulted = _faulted || _killed;
                if (reply.later) {
                    reply.later = [this, faulted, later = reply.later] {
                        const Reply answered = later();
                        if (_press && !faulted && answered.rowsXml.contains(u"<Status>OK</Status>"_s))
                            _press->acceptedReply = true;
                        return answered;
                    };
                } else if (_press && !faulted && reply.mode == Reply::Mode::Normal &&
                           reply.rowsXml.contains(u"<Status>OK</Status>"_s)) {
                    _press->acceptedReply = true;
                }
                return reply;
            });
    }

    // Runs one phase (a press, or a start) and gathers what it did.
    template <typename Run> Press phase(CloseHost &host, ClassicWorkspaceController *controller, Run run)
    {
        Press done;
        _press = &done;
        const int snacksBefore = int(host.snacks.size());
        const int previewsBefore = int(host.previews.size());
        const int choicesBefore = host.choicesOffered;
        run();
        _press = nullptr;
        done.shown = host.snacks.mid(snacksBefore);
        if (controller && controller->status())
            done.shown.append(*controller->status());
        done.papers = host.previews.mid(previewsBefore);
        done.questions = host.choicesOffered - choicesBefore;
        done.asked = host.pendingAsked.mid(choicesBefore);
        for (int i = choicesBefore; i < host.choicesOffered; ++i) {
            const std::optional<QString> given = host.answersGiven.value(i);
            bool offered = false;
            for (const auto &[key, label] : host.offered.at(i))
                offered = offered || (given && key == *given && key != u"wait"_s);
            done.answered = done.answered || offered;
            done.took = done.took || (offered && *given == u"take"_s);
            _leftPending = _leftPending || !offered;
        }
        return done;
    }

    // One run of a sequence: the press it arms, a restart when it says so, then the cashier's next
    // close of the ticket.
    void runOne(const QList<Event> &sequence, bool partial)
    {
        setUpClose(1500ms);
        _pos->install(_server);
        _server.clearFaults();
        PosSaleClose::_forgetRun();
        _ours.clear();
        _requestFaults.clear();
        _readsToLose = 0;
        _leftPending = false;
        _killing = false;
        _killed = false;
        _presses.clear();
        _issuesApart = sequence.contains(Event::issuesApart);
        _ticket = openTableFive(partial);
        const QString where = describe(sequence, partial);
        std::optional<QString> choice;
        if (sequence.contains(Event::cashierTakes))
            choice = u"take"_s;
        else if (sequence.contains(Event::cashierNotThisSale))
            choice = u"notThisSale"_s;
        else if (sequence.contains(Event::cashierWaitsThenTakes))
            choice = u"wait"_s;
        const auto answering = [&](CloseHost &h, bool later) {
            const bool takesLater = sequence.contains(Event::cashierWaitsThenTakes);
            h.pendingChoice = takesLater && later ? std::optional<QString>(u"take"_s) : choice;
            if (takesLater)
                h.laterChoices = {u"take"_s, u"take"_s, u"take"_s};
        };
        auto host = std::make_unique<CloseHost>();
        answering(*host, false);
        auto controller = controllerFor(*host, u"5"_s);
        arm(sequence, partial);

        bool afterPending = false;
        bool killed = false;
        for (int round = 0; round < 2; ++round) {
            if (round == 1 && (sequence.contains(Event::restart) || killed)) {
                controller->dispose();
                controller.reset();
                PosSaleClose::_forgetRun();
                const int recordsBefore = closeRecords();
                host = std::make_unique<CloseHost>();
                answering(*host, true);
                controller = controllerFor(*host, u"5"_s);
                QPointer<ClassicWorkspaceController> pointer(controller.get());
                const QSet<QString> issuedBefore = issuedNow();
                const Press started = phase(*host, controller.get(), [&] {
                    try {
                        vlRun(controller->_run([pointer] { return ClassicWorkspaceStartup::_start(pointer); }), 20000);
                    } catch (const std::exception &e) {
                        fail(where, u"the start did not finish: "_s + QString::fromUtf8(e.what()));
                    }
                });
                check(where + u" (start)"_s, started, partial, false, false, issuedBefore);
                _presses.append(started);
                // Every record left is settled (what became of it noted in it), or before the cashier.
                const int shown = int(started.papers.size()) + started.questions + int(host->snacks.size());
                if (recordsBefore > 0 && closeRecords() - settledRecords() > shown)
                    fail(where + u" (start)"_s, u"%1 records left, %2 of them shown"_s.arg(closeRecords()).arg(shown));
                afterPending = false;
            }
            const bool rest = partial && round == 1 && sequence.contains(Event::nextRest);
            std::optional<ClassicPaymentRequest> answer =
                partial ? partialOfLast(*controller, rest) : std::optional<ClassicPaymentRequest>(cashClose());
            if (!answer)
                break;
            if (round == 1)
                payAs(*answer, sequence);
            host->answers = {*answer};
            // The cashier pays what the payment page shows: a close still in the server's hands may
            // have taken its units off the ticket since the ticket was read above.
            host->onPayment = [h = host.get(), partial, rest, round, &sequence](const ClassicPaymentInputs &in) {
                if (!partial || h->answers.isEmpty() || in.lines.isEmpty())
                    return;
                ClassicPaymentRequest shown = answerFor(in.lines, in.totalCents, rest);
                if (round == 1)
                    payAs(shown, sequence);
                h->answers.first() = shown;
            };
            const QSet<QString> sentBefore = _ours;
            const QSet<QString> issuedBefore = issuedNow();
            if (round == 1 && _commitAtNextPress) {
                _pos->commitClosesInHand();
                _pos->setCloseCommitDelay(commitDelayMs); // the press's own closes, as in any run
            }
            Press done = phase(*host, controller.get(), [&] { press(*controller, u"Fechar"_s); });
            if (_killed) {
                // The program died as its close went out: what it did after is nobody's, and the
                // keychain is as it was then.
                done.killed = killed = true;
                _killed = false;
                _platform.secureStorage->values = _keychainAtKill;
                _presses.append(done);
                continue;
            }
            check(where + (round == 0 ? u" (first press)"_s : u" (next close)"_s), done, partial, !partial || rest,
                  afterPending, issuedBefore);
            _presses.append(done);
            // A part whose units left the ticket never blocks the close of what it still holds: it
            // waits under its own ComId, and the press says so.
            const bool partAside = std::any_of(done.shown.cbegin(), done.shown.cend(), [](const QString &text) {
                return text.startsWith(u"O fecho parcial do talão"_s);
            });
            if (afterPending && !partAside) {
                for (const QString &comId : std::as_const(done.closeComIds))
                    if (!sentBefore.contains(comId))
                        fail(where, u"a new close after a pending one without the cashier's choice"_s);
            }
            if (controller->busy())
                fail(where, u"the workspace stayed busy"_s);
            afterPending = done.questions > 0 && !done.answered;
        }
        // A server that commits late has committed what it still held.
        if (!QTest::qWaitFor([this] { return _pos->closesInHand() == 0; }, 10000))
            fail(where, u"the server never committed a close in its hands"_s);
        _readsToLose = 0;
        checkEnd(where, controller.get());
        // No record is left for a ticket the server holds neither open nor with a document the
        // cashier left to decide (a keychain that refuses keeps what it must).
        // (A table that still lists the ticket keeps an issued close's record until the ticket is
        // met again or the point of sale starts.)
        const std::optional<FakePosTicket> open = _pos->openTicketOf(u"5"_s);
        bool listed = false;
        if (closeRecords() > 0 && controller) {
            try {
                vlRun(controller->_ticket());
                listed = controller->ticketNumber() == _ticket;
            } catch (...) {
            }
        }
        if (closeRecords() > 0 && !open && !listed && !_leftPending && !_keychainRefuses)
            fail(where, u"%1 records left for a ticket the server no longer holds open"_s.arg(closeRecords()));
        if (controller)
            controller->dispose();
        tearDownClose();
    }

    // Runs every sequence of up to `length` events (with `share`, the runs of exactly three events
    // that fall to it) and prints what it ran and what it left out.
    void runSequences(int length, std::optional<QPair<int, int>> share)
    {
        QElapsedTimer clock;
        clock.start();
        int runs = 0;
        int sequences = 0;
        LeftOut left;
        for (bool partial : {false, true}) {
            const QList<QList<Event>> all = runsOf(length, partial, share.has_value(), left, sequences);
            for (int i = 0; i < all.size(); ++i) {
                if (share && i % share->second != share->first)
                    continue;
                runOne(all.at(i), partial);
                ++runs;
            }
        }
        const QString scope =
            share ? u"exactly %1 events, share %2 of %3"_s.arg(length).arg(share->first + 1).arg(share->second)
                  : u"up to %1 events"_s.arg(length);
        std::printf("close sequences of %s: %d sequences (full and partial, each with the cashier's next close), "
                    "%d runs here; left out: %d as the same run as another sequence, %d where a server that issues "
                    "apart would also take a repeated ComId for a new close (a server recognises its own ComIds), "
                    "%d with two answers to one question, %d with two payments for one press, %d with two ways "
                    "of reading a ComId; %d failed, %lld ms\n",
                    qPrintable(scope),
                    sequences + left.apartIgnoring + left.twoAnswers + left.twoPayments + left.twoReadModes, runs,
                    left.sameRun, left.apartIgnoring, left.twoAnswers, left.twoPayments, left.twoReadModes,
                    int(_failures.size()), static_cast<long long>(clock.elapsed()));
        std::fflush(stdout);
        for (const QString &failure : std::as_const(_failures).first(qMin<qsizetype>(_failures.size(), 200)))
            qWarning().noquote() << failure;
        QVERIFY2(_failures.isEmpty(), qPrintable(u"%1 invariant failures"_s.arg(_failures.size())));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void cleanup()
    {
        tearDownClose();
        _failures.clear();
        _commitAtNextPress = false;
    }

    // The program killed with its close in the server's hands, and that close committed only as
    // the cashier's next press begins (as on a busy machine, where the restart outlasts the
    // server's work): its document is the earlier request's, not a second one of this press.
    void aCloseCommittedDuringTheNextPress_data()
    {
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QList<int>>("events");
        const auto row = [](const char *name, bool partial, const QList<Event> &sequence) {
            QList<int> events;
            for (Event e : sequence)
                events.append(int(e));
            QTest::newRow(name) << partial << events;
        };
        row("a part, then the rest", true, {Event::nextRest, Event::restartInHand});
        row("a part, not this sale's, then the rest", true,
            {Event::cashierNotThisSale, Event::nextRest, Event::restartInHand});
        row("a part, then the rest by card", true, {Event::nextByCard, Event::nextRest, Event::restartInHand});
        row("a part, then another part", true, {Event::restartInHand});
        row("a full close", false, {Event::restartInHand});
    }
    void aCloseCommittedDuringTheNextPress()
    {
        QFETCH(bool, partial);
        QFETCH(QList<int>, events);
        QList<Event> sequence;
        for (int e : std::as_const(events))
            sequence.append(Event(e));
        _commitAtNextPress = true;
        runOne(sequence, partial);
        QVERIFY2(_failures.isEmpty(), qPrintable(_failures.join(u'\n')));
    }

    // Every sequence of up to two events; VELMORA_CLOSE_SEQUENCES="3:<k>/<n>" runs instead share k
    // (0 .. n-1) of the runs of exactly three events, one part of the longer run.
    void everySequence()
    {
        const QString setting = qEnvironmentVariable("VELMORA_CLOSE_SEQUENCES");
        if (setting.isEmpty()) {
            runSequences(2, std::nullopt);
            return;
        }
        static const QRegularExpression form(u"^3:(\\d+)/(\\d+)$"_s);
        const QRegularExpressionMatch match = form.match(setting);
        QVERIFY2(match.hasMatch(), qPrintable(setting));
        const int k = match.captured(1).toInt();
        const int n = match.captured(2).toInt();
        QVERIFY2(n > 0 && k < n, qPrintable(setting));
        runSequences(3, QPair<int, int>{k, n});
    }
};

QTEST_MAIN(TestCloseSequences)
#include "tst_close_sequences.moc"
