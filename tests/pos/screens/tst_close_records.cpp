#include "close_fixture.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos/core/pos_sale_close.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/classic_workspace_startup.h"
#include "pos_test_fixture.h"
#include "shipped_assets.h"
#include "test_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = FakeSoapReply;
using CloseTest::CloseHost;
using CloseTest::kUnhandled;
using CloseTest::pendingText;
using CloseTest::cardClose;
using CloseTest::partialOf;
using CloseTest::request;
using CloseTest::ui;

// Every record of a close is the close's own and is found again: a part's record never answers
// the close of the rest, a document shown again is the server's record of it (never this press's
// lines or payment), a document found is set beside this sale before the cashier takes it, an
// accepted reply stays final whatever a later read carries, a program killed mid-close finds its
// record when the point of sale starts, and what this run received for certain outlives a
// keychain that refuses to keep it.
class TestCloseRecords : public CloseTest::CloseFixture
{
    Q_OBJECT

    // Every read (POS.Get) after the first close request of either kind is lost while `*on` holds.
    std::shared_ptr<bool> loseReadsAfterTheClose()
    {
        auto on = std::make_shared<bool>(false);
        auto closed = std::make_shared<bool>(false);
        connect(&_server, &FakeBackoffice::requestReceived, this, [this, on, closed](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Close"_s || r.action() == u"POS.PartialClose"_s)
                *closed = true;
            else if (*on && *closed && r.action() == u"POS.Get"_s)
                _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
        });
        *on = true;
        return on;
    }

    // A part (one IMP) committed whose reply, and every read after it, are lost: it is left
    // pending with its record.
    void leavePartPending(CloseHost &host, ClassicWorkspaceController &controller)
    {
        host.answers = {partialOf(controller, 1)};
        failNextOf(u"POS.PartialClose"_s, Reply::withMode(Reply::Mode::LoseAfterCommit));
        const std::shared_ptr<bool> losing = loseReadsAfterTheClose();
        press(controller, u"Fechar"_s);
        *losing = false;
    }

    // The program started again: nothing of the earlier run is known, and the point of sale's
    // start settles the records left in the keychain.
    std::unique_ptr<ClassicWorkspaceController> restart(CloseHost &host)
    {
        PosSaleClose::_forgetRun();
        auto controller = controllerFor(host, u"5"_s);
        QPointer<ClassicWorkspaceController> pointer(controller.get());
        vlRun(controller->_run([pointer] { return ClassicWorkspaceStartup::_start(pointer); }), 20000);
        return controller;
    }

    // The document the server holds closing the ticket, or issued for a part of it.
    FakePosTicket documentOf(const QString &ticket) const
    {
        for (const FakePosTicket &t : _pos->tickets())
            if (t.closed && t.number == ticket)
                return t;
        return {};
    }

    // The ticket a part was issued from: the one closed ticket the server holds (the last, if more).
    QString closedPart() const
    {
        QString part;
        for (const FakePosTicket &t : _pos->tickets())
            if (t.closed)
                part = t.number;
        return part;
    }

    // What the cashier reads once the close of the rest settles the part issued before it.
    QString partSettled(const QString &ticket, const QString &part) const
    {
        const FakePosTicket document = documentOf(part);
        return u"O fecho parcial do talão %1 emitiu o documento FS %2/%3."_s.arg(ticket, document.series,
                                                                                 document.documentNumber);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void init()
    {
        setUpClose(1500ms);
        _pos->install(_server);
        PosSaleClose::_forgetRun();
    }
    void cleanup() { tearDownClose(); }

    // A part (one IMP, 1,50) is accepted and shown, but its record stays: the keychain refused its
    // release, or the sales screen went while the part was in flight. Closing the rest (MENU,
    // 10,00 in cash) names the part's document, lets its record go and sends the rest's own close:
    // the rest is issued, and its paper is the rest's.
    void partRecordNeverAnswersTheRest_data()
    {
        QTest::addColumn<bool>("screenGone");
        QTest::newRow("the keychain refused the part's release") << false;
        QTest::newRow("the sales screen went while the part was in flight") << true;
    }
    void partRecordNeverAnswersTheRest()
    {
        QFETCH(bool, screenGone);
        const QString ticket = openTableFive(true);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {partialOf(*controller, 1)};
        if (screenGone) {
            failNextOf(u"POS.PartialClose"_s, Reply::withMode(Reply::Mode::Delay, 300));
            ClassicKeypad keypad;
            auto pressing = controller->_action(u"Fechar"_s, &keypad, controller->mesa());
            QVERIFY(QTest::qWaitFor([this] { return !_server.requestsFor(u"POS.PartialClose"_s).isEmpty(); }, 10000));
            controller.reset();
            QVERIFY(QTest::qWaitFor([this] { return _pos->commits(u"POS.PartialClose"_s) == 1; }, 10000));
            QTest::qWait(600);
            controller = controllerFor(host, u"5"_s);
        } else {
            _platform.secureStorage->failRemoveKeyPrefix = QString::fromLatin1(PosCloseAttemptStore::keyPrefix);
            press(*controller, u"Fechar"_s);
            QCOMPARE(host.previews.size(), 1);
            _platform.secureStorage->failRemoveKeyPrefix.clear();
        }
        QVERIFY(_platform.secureStorage->values.contains(keyOf(ticket)));
        const QString part = closedPart();
        const int shownBefore = int(host.previews.size());

        host.snacks.clear();
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        press(*controller, u"Fechar"_s);
        QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 1);
        const FakePosTicket rest = documentOf(ticket);
        QVERIFY(rest.closed);
        QCOMPARE(rest.lines.size(), 1);
        QCOMPARE(rest.lines.first().reference, u"MENU"_s);
        QCOMPARE(host.previews.size(), shownBefore + 1);
        const PosInvoice &paper = host.previews.last();
        QCOMPARE(paper.total, u"10,00"_s);
        QCOMPARE(paper.items.size(), 1);
        QCOMPARE(paper.items.first().reference, u"MENU"_s);
        QVERIFY(paper.number.value_or(QString()).endsWith(rest.documentNumber));
        QVERIFY(rest.documentNumber != documentOf(part).documentNumber);
        QCOMPARE(host.snacks.value(0), partSettled(ticket, part));
        QCOMPARE(closeRecords(), 0);
        QVERIFY(!controller->busy());
    }

    // Cash 20,00 handed over for 10,00 is issued, but the cashier, reading the table still list the
    // ticket (or after a fault whose read ties the document only on the next press), takes 10,00 by
    // card: nothing is sent, and the paper is the server's record of the document: cash, 20,00 paid.
    void closeShownAgainIsTheServersRecord_data()
    {
        QTest::addColumn<bool>("fault");
        QTest::newRow("accepted while the table lags") << false;
        QTest::newRow("a fault whose read ties it on the next press") << true;
    }
    void closeShownAgainIsTheServersRecord()
    {
        QFETCH(bool, fault);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"20.00"_s)};
        std::shared_ptr<bool> losing;
        _pos->setTableListingLags(true);
        if (fault) {
            failNextOf(u"POS.Close"_s, Reply::faultAfterCommit(kUnhandled));
            losing = loseReadsAfterTheClose();
        }
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.previews.size(), fault ? 0 : 1);
        if (losing)
            *losing = false;
        QVERIFY(_platform.secureStorage->values.contains(keyOf(ticket)));

        _server.clearRequests();
        const int asked = host.choicesOffered;
        closeAgain(host, *controller, cardClose());
        QCOMPARE(writesSent(), QStringList());
        QCOMPARE(host.snacks, QStringList());
        QCOMPARE(host.choicesOffered, asked);
        QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
        QCOMPARE(host.previews.size(), fault ? 1 : 2);
        const PosInvoice &paper = host.previews.last();
        const FakePosTicket document = documentOf(ticket);
        samePaper(paper, document);
        QCOMPARE(paper.payment->typeCode, u"N"_s);
        QCOMPARE(paper.payment->paidAmount, u"20,00"_s);
        QVERIFY(paper.payment->parts.isEmpty());
        QCOMPARE(paper.cashChange().value_or(QString()), u"10,00"_s);
        QCOMPARE(closeRecords(), 0);
        QVERIFY(!controller->busy());
    }

    // Another till added two MENU and closed the ticket by card for 30,00 while this till's close
    // (one MENU, 10,00 in cash) was lost on its way. The question shows that document's own paper
    // beside this sale and says where they differ; taken, its paper is the server's: three lines,
    // 30,00, by card.
    void documentFoundIsSetBesideThisSale()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::RequestLost));
        onFirstOf(u"POS.Close"_s, [this, ticket] {
            _pos->addLineFromAnotherTill(ticket, u"MENU"_s);
            _pos->addLineFromAnotherTill(ticket, u"MENU"_s);
            _pos->closeTicket(ticket, u"FS"_s, u"M"_s);
        });
        host.pendingChoice = u"take"_s;
        press(*controller, u"Fechar"_s);

        QCOMPARE(host.pendingAsked.size(), 1);
        const ClassicPendingClose &asked = host.pendingAsked.first();
        QVERIFY2(asked.title.contains(u"FS 2026A/1"_s) && asked.title.contains(u" 30,00"_s), qPrintable(asked.title));
        QVERIFY(asked.found.has_value());
        QCOMPARE(asked.found->total, u"30,00"_s);
        QCOMPARE(asked.sale.total, u"10,00"_s);
        QCOMPARE(asked.sale.lines.size(), 1);
        QCOMPARE(asked.differences, (QStringList{u"O total difere: 30,00 no documento encontrado, 10,00 nesta venda."_s,
                                                 u"As linhas do documento encontrado não são as desta venda."_s}));
        QCOMPARE(_pos->commits(u"POS.Close"_s), 0);
        QCOMPARE(host.previews.size(), 1);
        samePaper(host.previews.first(), documentOf(ticket));
        QCOMPARE(host.previews.first().payment->typeCode, u"M"_s);
        QVERIFY(controller->ticketNumber().isEmpty());
        QCOMPARE(closeRecords(), 0);
        QVERIFY(!controller->busy());
    }

    // Whatever a read carries as a ComId, an accepted close is final and its paper shown, its
    // record let go: reads that answer with their own request's ComId before the rows, reads whose
    // document row carries the read's own ComId beside Talao (as acknowledgements carry theirs),
    // reads that carry none (as the Parts' reads do). A close whose reply faults after its commit
    // is still tied by its document's own ComId.
    void readEchoingItsOwnComIdNeverUndoesTheClose_data()
    {
        QTest::addColumn<QString>("reads");
        QTest::addColumn<bool>("fault");
        QTest::newRow("accepted, the read's ComId in a row of its own") << u"status"_s << false;
        QTest::newRow("accepted, the read's ComId in the document row") << u"document"_s << false;
        QTest::newRow("accepted, reads carry no ComId") << u"none"_s << false;
        QTest::newRow("a fault after the commit, tied by the read") << u"status"_s << true;
    }
    void readEchoingItsOwnComIdNeverUndoesTheClose()
    {
        QFETCH(QString, reads);
        QFETCH(bool, fault);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        if (reads == u"status"_s)
            _pos->setReadsEchoTheirComId(true);
        else
            _pos->setReadComId(reads == u"document"_s ? FakePosBackoffice::ReadComId::readOwn
                                                      : FakePosBackoffice::ReadComId::none);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        if (fault)
            failNextOf(u"POS.Close"_s, Reply::faultAfterCommit(kUnhandled));
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks, QStringList());
        QCOMPARE(host.choicesOffered, 0);
        QCOMPARE(host.previews.size(), 1);
        samePaper(host.previews.first(), documentOf(ticket));
        QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 1);
        QCOMPARE(closeRecords(), 0);
    }

    // The program is killed once its close was posted (the keychain as it was then, nothing of the
    // run remembered) and started again: the point of sale's start settles the record by one read
    // and shows what it found before the cashier sells again.
    void killedProgramIsFoundAgainAtTheStart_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("committed, its reply lost: the document shown") << u"committed"_s;
        QTest::newRow("another till closed it first: the question") << u"another till"_s;
        QTest::newRow("never reached the server: said, and the close key sends that request") << u"lost"_s;
        QTest::newRow("accepted while the table lags: let go at the start") << u"lags"_s;
    }
    void killedProgramIsFoundAgainAtTheStart()
    {
        QFETCH(QString, situation);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        auto keychain = std::make_shared<QMap<QString, QString>>();
        FakeSecureStorage *secure = _platform.secureStorage;
        connect(&_server, &FakeBackoffice::requestReceived, this,
                [this, keychain, secure, situation, ticket](const FakeSoapRequest &r) {
                    if (r.action() != u"POS.Close"_s || !keychain->isEmpty())
                        return;
                    *keychain = secure->values;
                    if (situation == u"committed"_s)
                        _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
                    else if (situation != u"lags"_s)
                        _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
                    if (situation == u"another till"_s)
                        _pos->closeTicket(ticket, u"FS"_s, u"M"_s);
                });
        if (situation == u"lags"_s)
            _pos->setTableListingLags(true);
        const std::shared_ptr<bool> losing = loseReadsAfterTheClose();
        if (situation == u"lags"_s)
            *losing = false;
        press(*controller, u"Fechar"_s);
        *losing = false;
        tearDownClose();
        controller.reset();
        if (situation != u"lags"_s)
            secure->values = *keychain; // killed right after the post
        QCOMPARE(closeRecords(), 1);

        CloseHost after;
        auto started = restart(after);
        if (situation == u"committed"_s || situation == u"lags"_s) {
            QCOMPARE(after.previews.size(), 1);
            samePaper(after.previews.first(), documentOf(ticket));
            QCOMPARE(closeRecords(), 0);
        } else if (situation == u"another till"_s) {
            QCOMPARE(after.pendingAsked.size(), 1);
            QVERIFY(after.pendingAsked.first().found.has_value());
            QCOMPARE(after.pendingAsked.first().sale.total, u"10,00"_s);
            QVERIFY(after.previews.isEmpty());
            QCOMPARE(closeRecords(), 1); // left to wait
        } else {
            // The ticket reads open: that proves nothing of a request that went out. The cashier
            // reads what the close key does, and nothing is released.
            QCOMPARE(after.snacks,
                     QStringList{u"O fecho do talão %1 foi enviado antes de o programa parar e o servidor "
                                 u"pode ainda estar a tratá-lo. A tecla Fechar envia de novo o mesmo "
                                 u"pedido, e o servidor emite no máximo um documento para ele."_s.arg(ticket)});
            QVERIFY(!_pos->ticket(ticket)->closed);
            QCOMPARE(closeRecords(), 1);
            QCOMPARE(started->ticketNumber(), ticket);
        }
        // Nothing but reads: a start never writes to a ticket.
        QCOMPARE(_pos->commits(u"POS.Close"_s), situation == u"committed"_s || situation == u"lags"_s ? 1 : 0);
        if (situation == u"lost"_s) {
            const QString comId = _server.requestsFor(u"POS.Close"_s).first().job.value(u"ComId"_s);
            after.answers = {request(u"FS"_s, u"10.00"_s, u"M"_s)};
            press(*started, u"Fechar"_s);
            QCOMPARE(_server.requestsFor(u"POS.Close"_s).last().job.value(u"ComId"_s), comId);
            QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
            QCOMPARE(after.previews.size(), 1);
            samePaper(after.previews.first(), documentOf(ticket));
            QCOMPARE(closeRecords(), 0);
        }
        if (closeRecords() == 0)
            QVERIFY(secure->values.isEmpty()); // nor an index of records left open
        QVERIFY(!started->busy());
    }

    // The program is killed while its close is still in the server's hands (the server commits
    // it a while after it arrived). At the start the ticket reads open: that proves nothing, the
    // record stays and the cashier reads that the close key sends the very same request; the
    // close key sends it, the server answers it as the close it is working on, and the document
    // it issued is shown once, as the server holds it: one document, nothing rung twice, never
    // "not done". Committed before the start reads, the start shows it at once.
    void closeInTheServersHandsAtARestart_data()
    {
        QTest::addColumn<bool>("inHand"); // still in the server's hands when the start reads
        QTest::newRow("still in the server's hands at the start") << true;
        QTest::newRow("committed before the start reads") << false;
    }
    void closeInTheServersHandsAtARestart()
    {
        QFETCH(bool, inHand);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        _pos->setCloseCommitDelay(1000);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        // Killed right after the post: the keychain as it was then, and nothing more reaches the
        // server from this run.
        auto keychain = std::make_shared<QMap<QString, QString>>();
        auto killed = std::make_shared<bool>(false);
        FakeSecureStorage *secure = _platform.secureStorage;
        connect(&_server, &FakeBackoffice::requestReceived, this,
                [this, keychain, secure, killed](const FakeSoapRequest &r) {
                    if (*killed) {
                        _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
                    } else if (r.action() == u"POS.Close"_s) {
                        *keychain = secure->values;
                        *killed = true;
                        _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
                    }
                });
        press(*controller, u"Fechar"_s);
        tearDownClose();
        controller.reset();
        secure->values = *keychain;
        QCOMPARE(_pos->commits(u"POS.Close"_s), 0);
        if (!inHand)
            QTRY_COMPARE_WITH_TIMEOUT(_pos->closesInHand(), 0, 10000);

        CloseHost after;
        auto started = restart(after);
        const QStringList notDone{u"não foi feito"_s, u"Não foi emitido"_s, u"não emitiu"_s, u"Nada foi emitido"_s};
        if (inHand) {
            QCOMPARE(
                after.snacks,
                QStringList{ui(u"closeWentOut"_s).replace(u"{talao}"_s, ticket).replace(u"{tecla}"_s, u"Fechar"_s)});
            QVERIFY(after.previews.isEmpty());
            QCOMPARE(closeRecords(), 1);
            QCOMPARE(started->ticketNumber(), ticket);
            after.answers = {request(u"FS"_s, u"10.00"_s, u"M"_s)};
            press(*started, u"Fechar"_s);
            QVERIFY(after.asked.isEmpty()); // the very request, not a new payment
        }
        QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
        QCOMPARE(closedDocuments(), 1);
        QCOMPARE(after.previews.size(), 1);
        samePaper(after.previews.first(), documentOf(ticket));
        QCOMPARE(after.previews.first().payment->typeCode, u"N"_s);
        const QString comId = _server.requestsFor(u"POS.Close"_s).first().job.value(u"ComId"_s);
        for (const FakeSoapRequest &r : _server.requestsFor(u"POS.Close"_s))
            QCOMPARE(r.job.value(u"ComId"_s), comId);
        for (const QString &said : after.snacks)
            for (const QString &words : notDone)
                QVERIFY2(!said.contains(words), qPrintable(said));
        QCOMPARE(closeRecords(), 0);
        QVERIFY(!started->busy());
    }

    // A part in the server's hands at a restart whose ticket another till closed meanwhile: the
    // ticket's document read shows it closed, so the start never says the part's request can go
    // again (its units are no longer open anywhere); the part is left to the cashier as gone.
    void partWhoseTicketClosedWhileInTheServersHands()
    {
        const QString ticket = openTableFive(true);
        _pos->setCloseCommitDelay(1000);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {partialOf(*controller, 1)};
        auto keychain = std::make_shared<QMap<QString, QString>>();
        auto killed = std::make_shared<bool>(false);
        FakeSecureStorage *secure = _platform.secureStorage;
        connect(&_server, &FakeBackoffice::requestReceived, this,
                [this, keychain, secure, killed, ticket](const FakeSoapRequest &r) {
                    if (*killed) {
                        _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
                    } else if (r.action() == u"POS.PartialClose"_s) {
                        *keychain = secure->values;
                        *killed = true;
                        _pos->closeTicket(ticket, u"FS"_s, u"N"_s);
                        _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
                    }
                });
        press(*controller, u"Fechar"_s);
        tearDownClose();
        controller.reset();
        secure->values = *keychain;

        CloseHost after;
        auto started = restart(after);
        const QString wentOut = ui(u"closeWentOut"_s).replace(u"{talao}"_s, ticket).replace(u"{tecla}"_s, u"Fechar"_s);
        QVERIFY2(!after.snacks.contains(wentOut), qPrintable(after.snacks.join(u" | "_s)));
        QCOMPARE(after.choicesOffered, 1);
        QCOMPARE(after.choiceTitles.first(), ui(u"closePendingPartGone"_s).replace(u"{talao}"_s, ticket));
        QCOMPARE(_pos->commits(u"POS.PartialClose"_s), 0);
    }

    // Against reads that carry no ComId, a part committed whose reply was lost is looked for by
    // what the server holds: the ticket's document whose lines and total are the part's is offered
    // to take, and no choice says it was not issued. Taken now, or at the next start after the
    // cashier waited, its paper is the server's record, and the record goes.
    void lostPartIsFoundByWhatTheServerHolds_data()
    {
        QTest::addColumn<bool>("atTheStart");
        QTest::newRow("taken at its question") << false;
        QTest::newRow("waited, taken at the start") << true;
    }
    void lostPartIsFoundByWhatTheServerHolds()
    {
        QFETCH(bool, atTheStart);
        const QString ticket = openTableFive(true);
        _pos->setReadComId(FakePosBackoffice::ReadComId::none);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {partialOf(*controller, 1)};
        host.pendingChoice = atTheStart ? u"wait"_s : u"take"_s;
        failNextOf(u"POS.PartialClose"_s, Reply::withMode(Reply::Mode::LoseAfterCommit));
        press(*controller, u"Fechar"_s);
        const QString part = closedPart();
        QVERIFY(part != ticket);
        QCOMPARE(_server.requestsFor(u"POS.PartialClose"_s).size(), 1);

        CloseHost after;
        std::unique_ptr<ClassicWorkspaceController> started;
        CloseHost &asked = atTheStart ? after : host;
        if (atTheStart) {
            QCOMPARE(closeRecords(), 1);
            tearDownClose();
            controller.reset();
            after.pendingChoice = u"take"_s;
            started = restart(after);
        }
        QCOMPARE(asked.choicesOffered, 1);
        QVERIFY2(asked.choiceTitles.first().contains(documentOf(part).documentNumber),
                 qPrintable(asked.choiceTitles.first()));
        QStringList keys;
        for (const auto &[key, label] : asked.offered.first()) {
            keys.append(key);
            QVERIFY2(!label.contains(u"Não foi emitido"_s), qPrintable(label));
        }
        QCOMPARE(keys, (QStringList{u"take"_s, u"notThisSale"_s, u"history"_s, u"wait"_s}));
        QCOMPARE(asked.previews.size(), 1);
        samePaper(asked.previews.first(), documentOf(part));
        QCOMPARE(_pos->commits(u"POS.PartialClose"_s), 1);
        QCOMPARE(closeRecords(), 0);
    }

    // A keychain that will not remove records: an issued close, shown at its accepted reply, keeps
    // its record noted shown; the starts that follow let it be, and show nothing again.
    void issuedCloseWhoseRecordStaysIsShownOnce()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        _platform.secureStorage->failRemoveKeyPrefix = QString::fromLatin1(PosCloseAttemptStore::keyPrefix);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.previews.size(), 1);
        QCOMPARE(closeRecords(), 1);
        tearDownClose();
        controller.reset();
        for (int start = 0; start < 2; ++start) {
            CloseHost after;
            auto started = restart(after);
            QVERIFY(after.previews.isEmpty());
            QVERIFY2(after.snacks.isEmpty(), qPrintable(after.snacks.join(u" | "_s)));
            QCOMPARE(after.choicesOffered, 0);
        }
        QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 1);
    }

    // A record that does not parse, or whose ticket is not the one its key names (one planted
    // under ticket 106's key naming the morning's ticket 101, noted issued), is trusted for
    // nothing: at the start the cashier reads so, once, and may delete it; no document is opened.
    void untrustedRecordIsSaidAndOfferedForRelease_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("choice");
        QTest::newRow("does not parse, deleted") << u"unparsable"_s << u"release"_s;
        QTest::newRow("another ticket's, deleted") << u"planted"_s << u"release"_s;
        QTest::newRow("another ticket's, left") << u"planted"_s << u"wait"_s;
    }
    void untrustedRecordIsSaidAndOfferedForRelease()
    {
        QFETCH(QString, record);
        QFETCH(QString, choice);
        const QString morning = _pos->openTicket(u"5"_s, {u"MENU"_s});
        QVERIFY(!_pos->closeTicket(morning, u"FS"_s, u"N"_s).isEmpty());
        const QString ticket = _pos->openTicket(u"6"_s, {u"IMP"_s});
        PosCloseRecord planted;
        planted.fingerprint = QString(64, u'a');
        planted.comId = u"E1PLANTED"_s;
        planted.check.place = {morning, u"5"_s, false};
        planted.noted = PosCloseNoted::issued;
        planted.issued = morning;
        const QString text = record == u"planted"_s ? planted.toText() : u"{\"fingerprint\":"_s;
        vlRun(PosCloseAttemptStore::write(session(), keyOf(ticket), text));
        CloseHost after;
        after.pendingChoice = choice;
        auto started = restart(after);
        QVERIFY(after.previews.isEmpty());
        QCOMPARE(after.choicesOffered, 1);
        QCOMPARE(after.choiceTitles.first(), ui(u"closeRecordUnreadable"_s));
        QStringList keys;
        for (const auto &[key, label] : after.offered.first())
            keys.append(key);
        QCOMPARE(keys, (QStringList{u"release"_s, u"history"_s, u"wait"_s}));
        QCOMPARE(closeRecords(), choice == u"release"_s ? 0 : 1);
        if (choice == u"release"_s)
            QVERIFY(_platform.secureStorage->values.isEmpty()); // nor its index
        QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 0);
    }

    // Thousands of keys listed in the index (records long gone, and a few left): the start reads
    // a bounded number of them and rewrites the index once; the next start goes on with the keys
    // the first did not reach.
    void startReadsABoundedNumberOfRecords()
    {
        QStringList listed;
        for (int i = 0; i < 2000; ++i)
            listed.append(QString::fromLatin1(PosCloseAttemptStore::keyPrefix) +
                          QString::number(i).rightJustified(64, u'0'));
        const QString index = [&] {
            QString found;
            vlRun(PosCloseAttemptStore::list(session(), listed.first()));
            for (auto it = _platform.secureStorage->values.cbegin(); it != _platform.secureStorage->values.cend(); ++it)
                if (it.key().startsWith(QLatin1String(PosCloseAttemptStore::indexPrefix)))
                    found = it.key();
            return found;
        }();
        QVERIFY(!index.isEmpty());
        _platform.secureStorage->values.insert(
            index, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(listed)).toJson(QJsonDocument::Compact)));
        _platform.secureStorage->readsTaken = 0;
        _platform.secureStorage->writesTaken = 0;
        CloseHost after;
        auto started = restart(after);
        QVERIFY2(_platform.secureStorage->readsTaken <= 30,
                 qPrintable(QString::number(_platform.secureStorage->readsTaken)));
        QCOMPARE(_platform.secureStorage->writesTaken, 1);
        const QStringList left = vlRun(PosCloseAttemptStore::listed(session()));
        QVERIFY(left.size() < listed.size());
        QVERIFY(left.size() > 1900);
        QCOMPARE(left.first(), listed.at(listed.size() - left.size()));

        _platform.secureStorage->readsTaken = 0;
        CloseHost again;
        auto second = restart(again);
        QVERIFY(vlRun(PosCloseAttemptStore::listed(session())).size() < left.size());
        QVERIFY(_platform.secureStorage->readsTaken <= 30);
    }

    // A question never asks the cashier to confirm what its title contradicts: with a document
    // found, no choice says the ticket was not closed; a part whose reply was lost after its
    // commit never blocks the close of the rest, and its document is named.
    void noQuestionContradictsItsTitle()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::RequestLost));
        onFirstOf(u"POS.Close"_s, [this, ticket] { _pos->closeTicket(ticket, u"FS"_s, u"M"_s); });
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.choicesOffered, 1);
        QVERIFY(host.choiceTitles.first().contains(u"está fechado com o documento"_s));
        for (const auto &[key, label] : host.offered.first()) {
            QVERIFY2(key != u"release"_s, qPrintable(label));
            QVERIFY2(!label.contains(u"não foi fechado"_s) && !label.contains(u"Não foi emitido"_s), qPrintable(label));
        }
    }
    void lostPartNeverBlocksTheRest()
    {
        const QString ticket = openTableFive(true);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        leavePartPending(host, *controller);
        QCOMPARE(host.snacks.value(0), pendingText);
        const QString part = closedPart();

        closeAgain(host, *controller, request(u"FS"_s, u"10.00"_s));
        QCOMPARE(_server.requestsFor(u"POS.PartialClose"_s).size(), 1);
        QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 1);
        QVERIFY(_pos->ticket(ticket)->closed);
        QCOMPARE(host.choicesOffered, 1); // the part's own question, at its press only
        QCOMPARE(host.snacks.value(0), partSettled(ticket, part));
        QCOMPARE(host.previews.size(), 1);
        samePaper(host.previews.last(), documentOf(ticket));
        QCOMPARE(closeRecords(), 0);
    }

    // The same part left pending never blocks a discount of what the ticket still holds: the
    // payment page's discount settles the part (its document named) and goes through.
    void lostPartNeverBlocksADiscountOfTheRest()
    {
        const QString ticket = openTableFive(true);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        leavePartPending(host, *controller);
        QCOMPARE(closeRecords(), 1);

        host.snacks.clear();
        vlRun(controller->_ticket());
        QString said;
        host.onPayment = [&said](const ClassicPaymentInputs &in) {
            said = CloseTest::failureOf(in.onDiscount(mpq_class(10), mpq_class(0)));
        };
        press(*controller, u"Fechar"_s); // the page is left after the discount
        QCOMPARE(said, u"<done>"_s);
        QCOMPARE(_pos->commits(u"POS.Discount"_s), 1);
        QVERIFY2(host.snacks.value(0).startsWith(u"O fecho parcial do talão %1 emitiu o documento"_s.arg(ticket)),
                 qPrintable(host.snacks.join(u" | "_s)));
        QCOMPARE(closeRecords(), 0);
        QVERIFY(!_pos->ticket(ticket)->closed);
    }

    // The keychain refuses what would note what this run received for certain: a part accepted
    // and printed while it locked, a final refusal whose record it would not let go. The next press
    // (the keychain unlocked) knows it: the rest, or the close anew, goes through.
    void runKeepsWhatItReceived_data()
    {
        QTest::addColumn<bool>("refusal");
        QTest::newRow("a part printed while the keychain locked") << false;
        QTest::newRow("a refusal whose record could not be removed") << true;
    }
    void runKeepsWhatItReceived()
    {
        QFETCH(bool, refusal);
        const QString ticket = openTableFive(!refusal);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        QString refusedComId;
        if (refusal) {
            host.answers = {request(u"FS"_s, u"10.00"_s)};
            // A server that answers a repeated ComId as it answered it first: refused again.
            auto refused = std::make_shared<QString>();
            connect(&_server, &FakeBackoffice::requestReceived, this, [this, refused](const FakeSoapRequest &r) {
                if (r.action() != u"POS.Close"_s)
                    return;
                if (refused->isEmpty())
                    *refused = r.job.value(u"ComId"_s);
                if (r.job.value(u"ComId"_s) == *refused)
                    _server.failNext(
                        Reply::xml(u"<Resultado><Status>ERRO</Status><Erro>ERRO_TALAO_BLOQUEADO</Erro></Resultado>"_s));
            });
        } else {
            host.answers = {partialOf(*controller, 1)};
        }
        // The index and the record are written; then the keychain locks.
        _platform.secureStorage->lockAfterWrites = 2;
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.previews.size(), refusal ? 0 : 1);
        QCOMPARE(closeRecords(), 1);
        _platform.secureStorage->lockAfterWrites.reset();

        closeAgain(host, *controller, request(u"FS"_s, u"10.00"_s));
        QVERIFY2(!host.snacks.contains(pendingText), qPrintable(host.snacks.join(u" | "_s)));
        QCOMPARE(host.choicesOffered, 0);
        QVERIFY(_pos->ticket(ticket)->closed);
        QCOMPARE(host.previews.size(), refusal ? 1 : 2);
        samePaper(host.previews.last(), documentOf(ticket));
        const auto closes = _server.requestsFor(u"POS.Close"_s);
        QCOMPARE(closes.size(), refusal ? 2 : 1);
        if (refusal)
            QVERIFY(closes.at(1).job.value(u"ComId"_s) != closes.at(0).job.value(u"ComId"_s));
        QCOMPARE(closeRecords(), 0);
    }

    // What a cashier reads of a close in every language of the point of sale: each text its own
    // (never English or Portugal's words in another language), with its placeholders; the German
    // question says no reply ties the document to this close, not that it ties nothing.
    void closeTextsInEveryLanguage_data()
    {
        QTest::addColumn<QString>("code");
        for (const char *code : {"pt-PT", "pt-BR", "en-GB", "es-ES", "es-419", "fr-FR", "de-DE", "it-IT", "nl-NL",
                                 "ca-ES", "gl-ES", "eu-ES", "ga-IE"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }
    void closeTextsInEveryLanguage()
    {
        QFETCH(QString, code);
        vlLoadShippedTranslations();
        const QStringList keys{u"closePendingFound"_s,      u"closePendingPartGone"_s,
                               u"pendingCloseTitle"_s,      u"pendingFoundDocument"_s,
                               u"pendingThisSale"_s,        u"pendingTotalsDiffer"_s,
                               u"pendingLinesDiffer"_s,     u"pendingTake"_s,
                               u"pendingNotThisSale"_s,     u"pendingWait"_s,
                               u"pendingNotThisSaleDone"_s, u"pendingReleased"_s,
                               u"closeLeftReleased"_s,      u"partCloseSettled"_s,
                               u"partCloseSetAside"_s,      u"ticketClosedByDocument"_s,
                               u"closeWentOut"_s,           u"closePendingChanged"_s,
                               u"closePendingPartFound"_s,  u"closeRecordUnreadable"_s,
                               u"pendingSendAgain"_s,       u"pendingReleaseChanged"_s,
                               u"pendingLetGoPart"_s,       u"pendingDeleteRecord"_s,
                               u"closeInFlight"_s,          u"windowWaitsForClose"_s,
                               u"paymentOverOnlyInCash"_s};
        const PosText text = PosText::fromCode(code);
        const PosText pt = PosText::fromCode(u"pt-PT"_s);
        const PosText en = PosText::fromCode(u"en-GB"_s);
        const PosText es = PosText::fromCode(u"es-ES"_s);
        static const QRegularExpression placeholder(u"\\{[a-z]+\\}"_s);
        for (const QString &key : keys) {
            const QString own = text.ui(key);
            QVERIFY2(!own.isEmpty() && own != key, qPrintable(key));
            QStringList wanted;
            QStringList found;
            auto it = placeholder.globalMatch(pt.ui(key));
            while (it.hasNext())
                wanted.append(it.next().captured());
            it = placeholder.globalMatch(own);
            while (it.hasNext())
                found.append(it.next().captured());
            wanted.sort();
            found.sort();
            QCOMPARE(found, wanted);
            // Spanish writes "Documento encontrado" as Portugal does, and Galician "Esta venda".
            const bool shared = (code.startsWith(u"es"_s) && key == u"pendingFoundDocument"_s) ||
                                (code == u"gl-ES"_s && key == u"pendingThisSale"_s);
            if (!code.startsWith(u"pt"_s) && !shared)
                QVERIFY2(own != pt.ui(key), qPrintable(code + u' ' + key));
            if (!code.startsWith(u"en"_s))
                QVERIFY2(own != en.ui(key), qPrintable(code + u' ' + key));
        }
        if (code == u"es-419"_s)
            QVERIFY(text.ui(u"pendingReleased"_s) != es.ui(u"pendingReleased"_s));
        if (code == u"de-DE"_s) {
            const QString found = text.ui(u"closePendingFound"_s);
            QVERIFY2(found.contains(u"aber keine Antwort des Servers ordnet es diesem Abschluss zu"_s),
                     qPrintable(found));
            QVERIFY2(!found.contains(u"nichts"_s), qPrintable(found));
        }
    }
};

QTEST_MAIN(TestCloseRecords)
#include "tst_close_records.moc"
