#include "close_fixture.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos/core/pos_sale_close.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos_test_fixture.h"
#include "shipped_assets.h"
#include "test_helpers.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = FakeSoapReply;
using CloseTest::CloseHost;
using CloseTest::failureOf;
using CloseTest::kUnhandled;
using CloseTest::pendingText;
using CloseTest::cardClose;
using CloseTest::partialOf;
using CloseTest::request;
using CloseTest::ui;

namespace {

// A well-formed refusal: a status and the server's code, no fault.
QString refusalRows(const QString &code)
{
    return u"<Resultado><Status>ERRO</Status><Erro>%1</Erro></Resultado>"_s.arg(code);
}

} // namespace

Q_DECLARE_METATYPE(PosCloseFacts)

// One decision for every outcome of a close: the reply (accepted, a well-formed refusal, a reply
// that may follow a commit, none) with the read-back (this close's document, another document,
// open, no answer) of a first send or a resend answers issued, refused, pending or not sent. Each
// row is checked against the fake back-office: what the server holds, what the paper and the
// screen show, and what the keychain keeps.
class TestCloseDecision : public CloseTest::CloseFixture
{
    Q_OBJECT

    int readsByNumber() const
    {
        int count = 0;
        for (const FakeSoapRequest &r : _server.requestsFor(u"POS.Get"_s))
            count += r.job.value(u"Version"_s) == u"2.0"_s ? 1 : 0;
        return count;
    }

    static QString comIdOf(const FakeSoapRequest &r) { return r.job.value(u"ComId"_s); }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void init()
    {
        setUpClose(1500ms);
        _pos->install(_server);
    }
    void cleanup() { tearDownClose(); }

    // The decision itself, row by row: every step of a close hands it facts.
    void decisionTable_data()
    {
        using R = PosCloseReplyKind;
        using B = PosCloseReadBack;
        using V = PosCloseVerdict;
        using S = PosCloseStep;
        using M = PosCloseMet;
        using K = PosCloseKnown;
        QTest::addColumn<PosCloseFacts>("facts");
        QTest::addColumn<int>("verdict");
        const auto sent = [](const char *name, R reply, int read, bool resend, V verdict, bool named = true) {
            PosCloseFacts f;
            f.step = S::sent;
            f.reply = reply;
            if (read >= 0)
                f.read = B(read);
            f.resend = resend;
            f.named = named;
            QTest::newRow(name) << f << int(verdict);
        };
        sent("accepted", R::accepted, -1, false, V::issued);
        sent("accepted resend", R::accepted, -1, true, V::issued);
        sent("a part accepted without its document", R::accepted, -1, false, V::pending, false);
        sent("refusal of a first send: final, no read", R::refused, -1, false, V::refused);
        sent("refusal of a first send, whatever a read says", R::refused, int(B::issuedTied), false, V::refused);
        sent("refusal of a resend: read first", R::refused, -1, true, V::readFirst);
        sent("refusal of a resend, this close's document", R::refused, int(B::issuedTied), true, V::issuedBefore);
        sent("refusal of a resend, a document not tied", R::refused, int(B::issuedNotTied), true, V::pending);
        sent("refusal of a resend, open: the very request refused, not done", R::refused, int(B::open), true,
             V::refused);
        sent("refusal of a resend, no answer", R::refused, int(B::unknown), true, V::pending);
        sent("fault: read first", R::mayHaveCommitted, -1, false, V::readFirst);
        sent("fault, this close's document", R::mayHaveCommitted, int(B::issuedTied), false, V::issuedBefore);
        sent("fault, a document not tied", R::mayHaveCommitted, int(B::issuedNotTied), false, V::pending);
        sent("fault, a part gone untied", R::mayHaveCommitted, int(B::partGone), false, V::pending);
        sent("fault, open: the same request again", R::mayHaveCommitted, int(B::open), false, V::sendAgain);
        sent("fault, no answer", R::mayHaveCommitted, int(B::unknown), false, V::pending);
        sent("fault of a resend, open", R::mayHaveCommitted, int(B::open), true, V::pending);
        sent("no reply: read first", R::none, -1, false, V::readFirst);
        sent("no reply, this close's document", R::none, int(B::issuedTied), false, V::issuedBefore);
        sent("no reply, a document not tied", R::none, int(B::issuedNotTied), false, V::pending);
        sent("no reply, open: the same request again", R::none, int(B::open), false, V::sendAgain);
        sent("no reply to the resend, open", R::none, int(B::open), true, V::pending);
        sent("no reply, no answer", R::none, int(B::unknown), false, V::pending);
        sent("no reply to the resend, this close's document", R::none, int(B::issuedTied), true, V::issuedBefore);
        {
            PosCloseFacts f;
            f.step = S::sent;
            f.reply = R::refused;
            f.resend = true;
            f.saysClosed = true;
            f.read = B::open;
            QTest::newRow("refusal of a resend saying the ticket is closed, open: says nothing")
                << f << int(V::pending);
            f = {};
            f.step = S::sent;
            f.reply = R::accepted;
            f.resend = true;
            f.recorded = true;
            QTest::newRow("a record's request accepted: shown as the server holds it") << f << int(V::issuedBefore);
        }

        const auto met = [](const char *name, S step, M record, K known, int read, V verdict) {
            PosCloseFacts f;
            f.step = step;
            f.met = record;
            f.known = known;
            if (read >= 0)
                f.read = B(read);
            QTest::newRow(name) << f << int(verdict);
        };
        met("met: no record", S::met, M::none, K::nothing, -1, V::ready);
        met("met: its own record, unknown", S::met, M::same, K::answered, -1, V::repeat);
        met("met: its own record, issued: the server's record shown", S::met, M::same, K::issued, -1, V::issuedBefore);
        met("met: its own record, refused: released, it goes anew", S::met, M::same, K::refused, -1, V::release);
        met("met: another close's, issued: never answered by its reply", S::met, M::other, K::issued, -1,
            V::issuedBefore);
        met("met: another close's, unknown: read first", S::met, M::other, K::nothing, -1, V::readFirst);
        met("met: another close's, tied by the read", S::met, M::other, K::nothing, int(B::issuedTied),
            V::issuedBefore);
        met("met: another close's, a document not tied", S::met, M::other, K::answered, int(B::issuedNotTied),
            V::pending);
        met("met: another close's, open with its lines: its very request again", S::met, M::other, K::nothing,
            int(B::open), V::sendAgain);
        met("met: another close's, open without its lines", S::met, M::other, K::answered, int(B::changed), V::pending);
        met("met: noted issued, read first", S::met, M::other, K::notedIssued, -1, V::readFirst);
        met("met: issued and shown, shown again", S::met, M::other, K::shown, -1, V::issuedBefore);
        met("met: a record that cannot be trusted", S::met, M::unreadable, K::nothing, -1, V::pending);
        met("write: open, waits for the close", S::write, M::other, K::nothing, int(B::open), V::pending);
        met("write: no record", S::write, M::none, K::nothing, -1, V::ready);
        met("met: a part's, issued: settled, the close goes on", S::met, M::part, K::issued, -1, V::settlePart);
        met("met: a part's, tied by the read", S::met, M::part, K::nothing, int(B::issuedTied), V::settlePart);
        met("met: a part's, its units gone untied: set aside", S::met, M::part, K::answered, int(B::partGone),
            V::stepAside);
        met("met: a part's, its units still there: its very request again", S::met, M::part, K::answered, int(B::open),
            V::sendAgain);
        met("met: a part's, refused", S::met, M::part, K::refused, -1, V::release);
        met("start: issued", S::start, M::other, K::issued, -1, V::issuedBefore);
        met("start: a part issued is shown, not only named", S::start, M::part, K::issued, -1, V::issuedBefore);
        met("start: refused, let go quietly", S::start, M::other, K::refused, -1, V::forget);
        met("start: issued and shown, let go quietly", S::start, M::other, K::shown, -1, V::forget);
        met("start: noted issued, read first", S::start, M::other, K::notedIssued, -1, V::readFirst);
        met("start: a record that cannot be trusted", S::start, M::unreadable, K::nothing, -1, V::pending);
        met("start: read first", S::start, M::other, K::nothing, -1, V::readFirst);
        met("start: tied", S::start, M::other, K::nothing, int(B::issuedTied), V::issuedBefore);
        met("start: a document not tied: the question", S::start, M::other, K::nothing, int(B::issuedNotTied),
            V::pending);
        met("start: open, no answer ever received: said, never released", S::start, M::other, K::nothing, int(B::open),
            V::announce);
        met("start: open after a reply that may follow a commit: said", S::start, M::other, K::answered, int(B::open),
            V::announce);
        met("start: open without its lines: the question", S::start, M::other, K::answered, int(B::changed),
            V::pending);
        met("start: a part gone untied: the question", S::start, M::part, K::answered, int(B::partGone), V::pending);
        met("start: no answer", S::start, M::other, K::nothing, int(B::unknown), V::pending);

        const auto chosen = [](const char *name, PosCloseChoice choice, V verdict) {
            PosCloseFacts f;
            f.step = S::chosen;
            f.choice = choice;
            QTest::newRow(name) << f << int(verdict);
        };
        chosen("chosen: take", PosCloseChoice::take, V::take);
        chosen("chosen: not this sale's", PosCloseChoice::notThisSale, V::notThisSale);
        chosen("chosen: the same request again", PosCloseChoice::sendAgain, V::sendAgain);
        chosen("chosen: release", PosCloseChoice::release, V::release);
        chosen("chosen: wait", PosCloseChoice::wait, V::keep);

        PosCloseFacts confirmed;
        confirmed.step = S::confirmed;
        QTest::newRow("confirmed: the table still lists the ticket") << confirmed << int(V::keep);
        confirmed.letGo = true;
        QTest::newRow("confirmed: the ticket let go") << confirmed << int(V::release);
    }
    void decisionTable()
    {
        QFETCH(PosCloseFacts, facts);
        QFETCH(int, verdict);
        QCOMPARE(int(PosSaleClose::decide(facts)), verdict);
    }

    // The table against the back-office, for a card close of 10,00 on table 5.
    void everyOutcomeOfAClose_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("readsLost");  // reads by number lost after the close
        QTest::addColumn<bool>("issuedApart"); // the server issues the document apart, the ticket left open
        QTest::addColumn<int>("sends");
        QTest::addColumn<int>("documents"); // documents the server holds
        QTest::addColumn<int>("commits");   // of this till's close
        QTest::addColumn<QString>("shown"); // empty: the invoice shown; "found": pending with the document found
        QTest::addColumn<bool>("kept");     // the keychain keeps the close's record
        const QString refusedText = ui(u"closeConfirmFailed"_s);
        const QString serverError = ui(u"serverCloseError"_s);
        const QString elsewhere = ui(u"closeIssuedElsewhere"_s);
        const QString notFinal = u"Documento fechado, mas os dados fiscais definitivos ainda não estão disponíveis. "
                                 u"Consulte o histórico antes de imprimir."_s;
        QTest::newRow("accepted") << u"none"_s << 0 << false << 1 << 1 << 1 << QString() << false;
        QTest::newRow("refused: final at once") << u"refusal"_s << 0 << false << 1 << 0 << 0 << refusedText << false;
        QTest::newRow("refused, a read would be lost")
            << u"refusal"_s << 1000 << false << 1 << 0 << 0 << refusedText << false;
        QTest::newRow("refused under a server error: final at once, the point of sale's words for an unknown code")
            << u"refusal under 500"_s << 0 << false << 1 << 0 << 0 << refusedText << false;
        QTest::newRow("an error row under a server error: final at once")
            << u"error row under 500"_s << 0 << false << 1 << 0 << 0 << serverError << false;
        QTest::newRow("another till closed it first, refused")
            << u"another till"_s << 0 << false << 1 << 1 << 0 << elsewhere << false;
        QTest::newRow("fault after the commit, its document read")
            << u"fault after commit"_s << 0 << false << 1 << 1 << 1 << QString() << false;
        // Issued apart, the ticket reads open: the same request goes again and is answered as it was
        // first; the ticket read under the close holds no document yet, which is said.
        QTest::newRow("fault after the commit, the document issued apart")
            << u"fault after commit"_s << 0 << true << 2 << 1 << 1 << notFinal << true;
        QTest::newRow("fault after the commit, then a lost read")
            << u"fault after commit"_s << 1 << false << 1 << 1 << 1 << pendingText << true;
        QTest::newRow("fault, nothing committed: the same request again")
            << u"fault"_s << 0 << false << 2 << 1 << 1 << QString() << false;
        QTest::newRow("a body that is no XML after the commit, its document read")
            << u"not xml after commit"_s << 0 << false << 1 << 1 << 1 << QString() << false;
        QTest::newRow("no reply after the commit, its document read")
            << u"lost after commit"_s << 0 << false << 1 << 1 << 1 << QString() << false;
        QTest::newRow("no reply after the commit, every read lost")
            << u"lost after commit"_s << 1000 << false << 1 << 1 << 1 << pendingText << true;
        QTest::newRow("no reply, nothing committed: the same request again")
            << u"request lost"_s << 0 << false << 2 << 1 << 1 << QString() << false;
        QTest::newRow("no reply, another till closed it meanwhile: pending, the document found said")
            << u"request lost, another till"_s << 0 << false << 1 << 1 << 0 << u"found"_s << true;
        QTest::newRow("no reply, the resend refused: another till closed it between")
            << u"request lost, another till on the resend"_s << 0 << false << 2 << 1 << 0 << u"found"_s << true;
    }
    void everyOutcomeOfAClose()
    {
        QFETCH(QString, fault);
        QFETCH(int, readsLost);
        QFETCH(bool, issuedApart);
        QFETCH(int, sends);
        QFETCH(int, documents);
        QFETCH(int, commits);
        QFETCH(QString, shown);
        QFETCH(bool, kept);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        host.answers = {cardClose()};
        auto controller = controllerFor(host, u"5"_s);
        if (issuedApart)
            _pos->setLeftOpenAfterClose(ticket);
        Reply underError;
        underError.status = 500;
        if (fault == u"refusal"_s) {
            failNextOf(u"POS.Close"_s, Reply::xml(refusalRows(u"ERRO_TALAO_BLOQUEADO"_s)));
        } else if (fault == u"refusal under 500"_s) {
            underError.rowsXml = refusalRows(u"ERRO_TALAO_BLOQUEADO"_s);
            failNextOf(u"POS.Close"_s, underError);
        } else if (fault == u"error row under 500"_s) {
            underError.rowsXml = u"<Resultado><Status>ERRO</Status><Error>ERRO_LINHA_PARCIAL</Error></Resultado>"_s;
            failNextOf(u"POS.Close"_s, underError);
        } else if (fault == u"not xml after commit"_s) {
            failNextOf(u"POS.Close"_s, Reply::rowsAfterCommit(200, u"<Resultado><Status>OK"_s));
        }
        if (fault == u"another till"_s)
            _pos->setClosedByAnotherTillBefore(ticket, u"N"_s);
        else if (fault == u"fault after commit"_s)
            failNextOf(u"POS.Close"_s, Reply::faultAfterCommit(kUnhandled));
        else if (fault == u"fault"_s)
            failNextOf(u"POS.Close"_s, Reply::fault(kUnhandled));
        else if (fault == u"lost after commit"_s)
            failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::LoseAfterCommit));
        else if (fault.startsWith(u"request lost"_s))
            failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::RequestLost));
        if (fault == u"request lost, another till"_s) {
            onFirstOf(u"POS.Close"_s, [this, ticket] { _pos->closeTicket(ticket, u"FS"_s, u"N"_s); });
        } else if (fault == u"request lost, another till on the resend"_s) {
            // The first request is lost before the server acts on it: the other till closes before the resend.
            _pos->setClosedByAnotherTillBefore(ticket, u"N"_s);
        }
        if (readsLost > 0)
            loseReadsByNumberAfterTheClose(readsLost);
        press(*controller, u"Fechar"_s);

        const auto closes = _server.requestsFor(u"POS.Close"_s);
        QCOMPARE(closes.size(), sends);
        if (sends == 2)
            QCOMPARE(comIdOf(closes.at(1)), comIdOf(closes.at(0)));
        QCOMPARE(closedDocuments(), documents);
        QCOMPARE(_pos->commits(u"POS.Close"_s), commits);
        if (shown == u"found"_s) {
            // Pending, and what the read found is said: the other till's document and its total;
            // never an invoice, never "nothing issued".
            QCOMPARE(host.snacks, QStringList{ui(u"closePendingFound"_s)
                                                  .replace(u"{talao}"_s, ticket)
                                                  .replace(u"{documento}"_s, u"FS 2026A/1"_s)
                                                  .replace(u"{total}"_s, u"10,00"_s)});
            QCOMPARE(host.choicesOffered, 1);
        } else {
            QCOMPARE(host.snacks, shown.isEmpty() ? QStringList() : QStringList{shown});
        }
        QCOMPARE(host.previews.size(), shown.isEmpty() ? 1 : 0);
        QCOMPARE(_platform.secureStorage->values.contains(keyOf(ticket)), kept);
        if (fault == u"refusal"_s)
            QCOMPARE(readsByNumber(), 0); // a well-formed refusal of a first send needs no read
        if (!shown.isEmpty() && commits == 0 && documents == 1) {
            // The document the server holds is the other till's, in cash; the paper shows nothing
            // of it, and the ticket stays on this till's screen.
            const FakePosTicket onServer = *_pos->ticket(ticket);
            QVERIFY(onServer.closed);
            QCOMPARE(onServer.paymentType, u"N"_s);
            QCOMPARE(controller->ticketNumber(), ticket);
        }
        if (shown.isEmpty()) {
            QCOMPARE(host.previews.first().total, u"10,00"_s);
            QVERIFY(host.previews.first().number.has_value());
        }
        QVERIFY(!controller->busy());
    }

    // A close whose request may have reached the server, its ticket still open, is settled by that
    // very request: sent once more under its ComId within the press; unanswered again, it waits
    // (the question offers the same request again, never "not issued"); the next press of the
    // close key, whatever the payment page would answer now, sends that same request again,
    // writes nothing else, and shows the document the server then issues as it holds it.
    void closeThatMayHaveGoneIsSettledByTheSameRequest_data()
    {
        QTest::addColumn<bool>("same");
        QTest::newRow("the same close again") << true;
        QTest::newRow("another close of the ticket") << false;
    }
    void closeThatMayHaveGoneIsSettledByTheSameRequest()
    {
        QFETCH(bool, same);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        host.answers = {cardClose()};
        auto controller = controllerFor(host, u"5"_s);
        failNextOf(u"POS.Close"_s, Reply::fault(kUnhandled), 2);
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks, QStringList{pendingText});
        QCOMPARE(host.choicesOffered, 1);
        QStringList keys;
        for (const auto &[key, label] : host.offered.first())
            keys.append(key);
        QCOMPARE(keys, (QStringList{u"sendAgain"_s, u"history"_s, u"wait"_s}));
        const auto first = _server.requestsFor(u"POS.Close"_s);
        QCOMPARE(first.size(), 2);
        QCOMPARE(comIdOf(first.at(1)), comIdOf(first.at(0)));
        QVERIFY(_platform.secureStorage->values.contains(keyOf(ticket)));
        const QString comId = comIdOf(first.first());

        host.snacks.clear();
        _server.clearRequests();
        host.answers = {same ? cardClose() : request(u"FS"_s, u"10.00"_s)};
        press(*controller, u"Fechar"_s);
        QCOMPARE(writesSent(), QStringList{u"POS.Close"_s});
        QCOMPARE(comIdOf(_server.requestsFor(u"POS.Close"_s).first()), comId);
        QCOMPARE(host.asked.size(), 1); // the payment page of the first press only
        QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
        QCOMPARE(closedDocuments(), 1);
        QCOMPARE(host.previews.size(), 1);
        samePaper(host.previews.first(), *_pos->ticket(ticket));
        QCOMPARE(host.previews.first().payment->typeCode, u"M"_s); // the payment the first press registered
        QCOMPARE(closeRecords(), 0);
        QVERIFY(!controller->busy());
    }

    // A refusal stood while the keychain refused to let the record go and to note it there: this
    // run received it for certain and keeps it. Once unlocked, the next close lets the record go
    // and goes anew, under a new ComId, and is refused in the server's words again; nothing waits.
    void refusalWhileTheKeychainLockedStaysUntilReleased_data()
    {
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("shown");
        QTest::newRow("close") << false << ui(u"closeConfirmFailed"_s);
        QTest::newRow("partial close")
            << true << u"O servidor recusou o fecho parcial: ERRO_LINHA_PARCIAL. Nada foi emitido."_s;
    }
    void refusalWhileTheKeychainLockedStaysUntilReleased()
    {
        QFETCH(bool, partial);
        QFETCH(QString, shown);
        const QString action = closeAction(partial);
        const QString ticket = openTableFive(partial);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        const ClassicPaymentRequest close = partial ? partialOf(*controller, 1) : cardClose();
        host.answers = {close};
        failNextOf(action, Reply::xml(refusalRows(u"ERRO_LINHA_PARCIAL"_s)), 2);
        // The index and the record are written; then the keychain locks.
        _platform.secureStorage->lockAfterWrites = 2;
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks, QStringList{shown});
        QVERIFY(_platform.secureStorage->values.contains(keyOf(ticket)));
        const QString first = comIdOf(_server.requestsFor(action).first());

        _platform.secureStorage->lockAfterWrites.reset();
        host.snacks.clear();
        _server.clearRequests();
        host.answers = {close};
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks, QStringList{shown});
        QCOMPARE(host.choicesOffered, 0);
        QCOMPARE(_server.requestsFor(action).size(), 1);
        QVERIFY(comIdOf(_server.requestsFor(action).first()) != first);
        QCOMPARE(_pos->commits(action), 0);
        QVERIFY(host.previews.isEmpty());
        QCOMPARE(closeRecords(), 0);
        QVERIFY(!controller->busy());
    }

    // What the record remembers lives in the record, under its own ComId. A refusal whose release
    // the keychain refused is noted there: the next close lets it go without a question. A later
    // close (a fault before the commit, its resend unanswered: left to wait; then its very request
    // again, committed, whose reply faults while the table still lists the ticket) is never let go
    // by that note: its document, tied by the ticket's own read, is shown and its record kept while
    // the table lists the ticket; the cashier's next press shows it again from the server's record,
    // sends nothing, and lets the record go.
    void rememberedOutcomeBelongsToItsRecord()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        const QString key = keyOf(ticket);
        host.answers = {cardClose()};
        failNextOf(u"POS.Close"_s, Reply::xml(refusalRows(u"ERRO_TALAO_BLOQUEADO"_s)));
        _platform.secureStorage->failRemoveKeyPrefix = QString::fromLatin1(PosCloseAttemptStore::keyPrefix);
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks, QStringList{ui(u"closeConfirmFailed"_s)});
        QVERIFY(_platform.secureStorage->values.value(key).contains(u"\"outcome\""_s));
        _platform.secureStorage->failRemoveKeyPrefix.clear();

        // The same close: the noted refusal goes, the close goes anew; it faults before its commit,
        // and so does its resend: left to wait.
        host.snacks.clear();
        host.answers = {cardClose()};
        failNextOf(u"POS.Close"_s, Reply::fault(kUnhandled), 2);
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks.value(0), pendingText);
        QCOMPARE(host.choicesOffered, 1);
        QVERIFY(_platform.secureStorage->values.value(key).contains(u"\"answered\""_s));
        const QString comId = comIdOf(_server.requestsFor(u"POS.Close"_s).last());

        // The close key sends that very request: it commits, its reply faults, the table lags
        // behind the ticket's own read.
        host.snacks.clear();
        host.answers = {cardClose()};
        _pos->setTableListingLags(true);
        failNextOf(u"POS.Close"_s, Reply::faultAfterCommit(kUnhandled));
        press(*controller, u"Fechar"_s);
        QCOMPARE(comIdOf(_server.requestsFor(u"POS.Close"_s).last()), comId);
        QCOMPARE(host.snacks, QStringList());
        QCOMPARE(host.previews.size(), 1);
        QVERIFY(_platform.secureStorage->values.contains(key));

        // The cashier's repeat of that very close.
        host.snacks.clear();
        _server.clearRequests();
        host.answers = {cardClose()};
        vlRun(controller->_ticket());
        QCOMPARE(controller->ticketNumber(), ticket); // the table still lists it
        press(*controller, u"Fechar"_s);
        QCOMPARE(writesSent(), QStringList());
        QCOMPARE(host.previews.size(), 2);
        QCOMPARE(closedDocuments(), 1);
        QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
        QCOMPARE(closeRecords(), 0);
        QVERIFY(!controller->busy());
    }

    // An issued close keeps its record while the table still lists its ticket: a reply lost after
    // the commit of a server that issues the document apart (the ticket's own read shows it open,
    // so the same request goes again and is answered again). The accepted reply is final: never
    // shown as pending. The cashier's next close sends nothing and keeps the record while the
    // document is still not read. (An acceptance while the table's listing lags is shown again as
    // the server's record: tst_close_records.)
    void issuedCloseKeepsItsRecordWhileTheTableListsIt()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {cardClose()};
        _pos->setLeftOpenAfterClose(ticket);
        failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::LoseAfterCommit));
        press(*controller, u"Fechar"_s);
        // Issued apart, the ticket read under the close holds no document yet: said, never pending.
        const QStringList said{u"Documento fechado, mas os dados fiscais definitivos ainda não "
                               u"estão disponíveis. Consulte o histórico antes de imprimir."_s};
        QCOMPARE(host.snacks, said);
        QCOMPARE(host.previews.size(), 0);
        QCOMPARE(closedDocuments(), 1);
        QVERIFY(_platform.secureStorage->values.contains(keyOf(ticket)));
        QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 2);

        _server.clearRequests();
        closeAgain(host, *controller, cardClose());
        QCOMPARE(writesSent(), QStringList());
        QCOMPARE(closedDocuments(), 1);
        QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
        QCOMPARE(host.choicesOffered, 0);
        QCOMPARE(host.snacks, said);
        QVERIFY(_platform.secureStorage->values.contains(keyOf(ticket)));
        QVERIFY(!controller->busy());
    }

    // The document a read finds closing the ticket is not called this close's and not called
    // another's: the question shows its own paper beside this sale; the cashier may take it (its
    // paper, as the server holds it, is shown, and the record goes), say it is not this sale's, or
    // wait (nothing sent, the record kept).
    void documentFoundIsTakenOnlyByTheCashier_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::newRow("taken for this sale's") << u"take"_s;
        QTest::newRow("not this sale's") << u"notThisSale"_s;
        QTest::newRow("left as it is") << QString();
    }
    void documentFoundIsTakenOnlyByTheCashier()
    {
        QFETCH(QString, choice);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::RequestLost));
        onFirstOf(u"POS.Close"_s, [this, ticket] { _pos->closeTicket(ticket, u"FS"_s, u"N"_s); });
        if (!choice.isEmpty())
            host.pendingChoice = choice;
        press(*controller, u"Fechar"_s);

        QCOMPARE(host.choicesOffered, 1);
        QVERIFY2(host.choiceTitles.first().contains(u"FS 2026A/1"_s), qPrintable(host.choiceTitles.first()));
        QStringList keys;
        for (const auto &[key, label] : host.offered.first())
            keys.append(key);
        QCOMPARE(keys, (QStringList{u"take"_s, u"notThisSale"_s, u"history"_s, u"wait"_s}));
        const ClassicPendingClose &asked = host.pendingAsked.first();
        QVERIFY(asked.found.has_value());
        QCOMPARE(asked.found->total, u"10,00"_s);
        QCOMPARE(asked.differences, QStringList());
        QCOMPARE(_pos->commits(u"POS.Close"_s), 0);
        QCOMPARE(closedDocuments(), 1);
        for (const QString &said : std::as_const(host.snacks))
            QVERIFY2(!said.contains(u"não emitiu"_s), qPrintable(said));
        if (choice == u"take"_s) {
            QCOMPARE(host.previews.size(), 1);
            QCOMPARE(host.previews.first().total, u"10,00"_s);
            QCOMPARE(closeRecords(), 0);
        } else if (choice == u"notThisSale"_s) {
            QVERIFY(host.previews.isEmpty());
            QCOMPARE(closeRecords(), 0);
            QVERIFY(controller->ticketNumber().isEmpty()); // it left the till as the server holds it
        } else {
            QVERIFY(host.previews.isEmpty());
            QVERIFY(_platform.secureStorage->values.contains(keyOf(ticket)));
        }
        QVERIFY(!controller->busy());
    }

    // A close committed whose reply faults is this close's by its ComId alone, whatever the server
    // records as paid: 20,00 handed over for 10,00 is its invoice, never "this close issued no
    // document".
    void documentTiedByItsComIdWhateverItsPayments()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"20.00"_s)};
        failNextOf(u"POS.Close"_s, Reply::faultAfterCommit(kUnhandled));
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks, QStringList());
        QCOMPARE(host.previews.size(), 1);
        QCOMPARE(closedDocuments(), 1);
        QCOMPARE(_pos->ticket(ticket)->amountPaid, u"20,00"_s);
        QVERIFY(!_platform.secureStorage->values.contains(keyOf(ticket)));
    }

    // A part whose units another till closed meanwhile (as a document with the part's very lines and
    // total) is read a few times, not until the close's time limit, and stays pending: nothing sent
    // again; that document may be the part's, so it is offered to take, never called "not issued".
    void partWhoseUnitsAnotherTillClosedEndsPendingSoon()
    {
        const QString ticket = openTableFive(true);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {partialOf(*controller, 1)};
        failNextOf(u"POS.PartialClose"_s, Reply::withMode(Reply::Mode::RequestLost));
        onFirstOf(u"POS.PartialClose"_s,
                  [this, ticket] { QVERIFY(!_pos->partialCloseFromAnotherTill(ticket, 2, 1).isEmpty()); });
        QElapsedTimer clock;
        clock.start();
        press(*controller, u"Fechar"_s);
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        int reads = 0;
        for (const FakeSoapRequest &r : _server.requestsFor(u"POS.Get"_s))
            reads += r.job.value(u"Query"_s) == ticket && r.job.value(u"Version"_s) == u"2.0"_s ? 1 : 0;
        QVERIFY2(reads <= 6, qPrintable(QString::number(reads)));
        QCOMPARE(_server.requestsFor(u"POS.PartialClose"_s).size(), 1);
        QCOMPARE(_pos->commits(u"POS.PartialClose"_s), 0);
        QVERIFY2(host.snacks.value(0).startsWith(
                     u"Fecho parcial pendente de confirmação: as suas unidades já não estão no talão %1, e o documento "
                     u"FS 2026A/1 de 1,50 tem as linhas e o total deste fecho"_s.arg(ticket)),
                 qPrintable(host.snacks.value(0)));
        QCOMPARE(host.choicesOffered, 1);
        QStringList keys;
        for (const auto &[key, label] : host.offered.first())
            keys.append(key);
        QCOMPARE(keys, (QStringList{u"take"_s, u"notThisSale"_s, u"history"_s, u"wait"_s}));
        QVERIFY(!controller->busy());
    }

    // A part's record left by an earlier run of the program is read once. Its units gone from the
    // ticket (and no document read echoing it), the part waits under its own ComId for the history
    // and never blocks the close of what the ticket still holds; its units still there, the close
    // of the ticket (which holds them) waits for the cashier, whose question never says the ticket
    // was not closed.
    void partRecordLeftByAnEarlierRun_data()
    {
        QTest::addColumn<bool>("partGone");
        QTest::newRow("its part gone from the ticket: the rest closes") << true;
        QTest::newRow("its part still on the ticket: the question") << false;
    }
    void partRecordLeftByAnEarlierRun()
    {
        QFETCH(bool, partGone);
        // The part kept in the record is one IMP (document line 2); gone, the ticket holds only MENU.
        const QString ticket =
            _pos->openTicket(u"5"_s, partGone ? QStringList{u"MENU"_s} : QStringList{u"MENU"_s, u"IMP"_s});
        PosCloseRecord left;
        left.fingerprint = QString(64, u'a');
        left.comId = u"E1EARLIER"_s;
        left.check.partial = true;
        left.check.place = {ticket, u"5"_s, false};
        left.check.lines = {{u"2"_s, 1, 1}};
        const QString record = left.toText();
        _platform.secureStorage->values.insert(keyOf(ticket), record);
        CloseHost host;
        host.answers = {request(u"FS"_s, partGone ? u"10.00"_s : u"11.50"_s)};
        auto controller = controllerFor(host, u"5"_s);
        press(*controller, u"Fechar"_s);

        if (partGone) {
            QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 1);
            QVERIFY(_pos->ticket(ticket)->closed);
            QCOMPARE(host.previews.size(), 1);
            QCOMPARE(host.previews.first().total, u"10,00"_s);
            QVERIFY2(host.snacks.value(0).startsWith(u"O fecho parcial do talão %1 fica por confirmar"_s.arg(ticket)),
                     qPrintable(host.snacks.join(u" | "_s)));
            // Set aside under its own ComId, listed for the start; the ticket's own key is free.
            QVERIFY(!_platform.secureStorage->values.contains(keyOf(ticket)));
            QVERIFY(_platform.secureStorage->values.values().contains(record));
        } else {
            QCOMPARE(writesSent(), QStringList());
            QCOMPARE(host.snacks.value(0), pendingText);
            QCOMPARE(host.choicesOffered, 1);
            QStringList keys;
            for (const auto &[key, label] : host.offered.first()) {
                keys.append(key);
                QVERIFY2(!label.contains(u"não foi fechado"_s), qPrintable(label));
            }
            QCOMPARE(keys, (QStringList{u"release"_s, u"history"_s, u"wait"_s}));
            QCOMPARE(_platform.secureStorage->values.value(keyOf(ticket)), record);
        }
        QVERIFY(!controller->busy());
    }

    // A partial close refused in a well-formed reply is final at once, in the server's words (or a
    // plain sentence) in the interface language; nothing stays pending.
    void partialRefusalInTheServersWords_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pt, an error row")
            << u"pt-PT"_s << refusalRows(u"ERRO_LINHA_PARCIAL"_s)
            << u"O servidor recusou o fecho parcial: ERRO_LINHA_PARCIAL. Nada foi emitido."_s;
        QTest::newRow("en, a status alone")
            << u"en-GB"_s << u"<Resultado><Status>SEM_STOCK</Status></Resultado>"_s
            << u"The server refused the partial close: SEM_STOCK. Nothing was issued."_s;
        QTest::newRow("de, an error row")
            << u"de-DE"_s << refusalRows(u"Linha inexistente"_s)
            << u"Der Server hat den Teilabschluss abgelehnt: Linha inexistente. Es wurde nichts ausgestellt."_s;
    }
    void partialRefusalInTheServersWords()
    {
        QFETCH(QString, language);
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        QVERIFY(!vlShippedAsset(VlTranslations::assetPath).isEmpty());
        const auto restore = vlShippedCatalogueIn(language);
        const QString ticket = openTableFive(true);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        controller->setLocaleCode(language);
        host.answers = {partialOf(*controller, 1)};
        failNextOf(u"POS.PartialClose"_s, Reply::xml(reply));
        loseReadsByNumberAfterTheClose(1000);
        press(*controller, u"Fechar"_s);

        QCOMPARE(_server.requestsFor(u"POS.PartialClose"_s).size(), 1);
        QCOMPARE(_pos->commits(u"POS.PartialClose"_s), 0);
        QCOMPARE(host.snacks, QStringList{shown});
        QVERIFY(host.previews.isEmpty());
        QVERIFY(!_platform.secureStorage->values.contains(keyOf(ticket)));
        QVERIFY(!controller->busy());
    }

    // The same words under a server error are a refusal all the same: final at once, in the
    // server's words, with no read and no second send.
    void partialRefusalUnderAServerErrorIsFinal()
    {
        const QString ticket = openTableFive(true);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {partialOf(*controller, 1)};
        Reply refused;
        refused.status = 500;
        refused.rowsXml = refusalRows(u"ERRO_LINHA_PARCIAL"_s);
        failNextOf(u"POS.PartialClose"_s, refused);
        press(*controller, u"Fechar"_s);

        QCOMPARE(_server.requestsFor(u"POS.PartialClose"_s).size(), 1);
        QCOMPARE(_pos->commits(u"POS.PartialClose"_s), 0);
        QCOMPARE(host.snacks,
                 QStringList{u"O servidor recusou o fecho parcial: ERRO_LINHA_PARCIAL. Nada foi emitido."_s});
        QVERIFY(host.previews.isEmpty());
        QVERIFY(!_platform.secureStorage->values.contains(keyOf(ticket)));
        QVERIFY(!controller->busy());
    }

    // A part whose fiscal data never reads is issued all the same: the cashier reads where to
    // print it, and the sales screen lists the rest as the server holds it, not the unit sold.
    void partWithoutFiscalDataShowsTheRest()
    {
        const QString ticket = openTableFive(true);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {partialOf(*controller, 1)};
        QCOMPARE(controller->lines().size(), 2);
        loseReadsByNumberAfterTheClose(100000);
        press(*controller, u"Fechar"_s);

        QCOMPARE(_pos->commits(u"POS.PartialClose"_s), 1);
        QCOMPARE(host.snacks.size(), 1);
        QVERIFY2(host.snacks.first().startsWith(u"Documento emitido (talão "_s), qPrintable(host.snacks.first()));
        QCOMPARE(controller->ticketNumber(), ticket);
        QCOMPARE(controller->lines().size(), 1);
        QVERIFY(!_platform.secureStorage->values.contains(keyOf(ticket)));
        QVERIFY(!controller->busy());
    }
};

QTEST_MAIN(TestCloseDecision)
#include "tst_close_decision.moc"
