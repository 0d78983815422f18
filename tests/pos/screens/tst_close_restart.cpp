#include "close_records_fixture.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;
using Reply = FakeSoapReply;
using CloseTest::CloseHost;
using CloseTest::partialOf;
using CloseTest::request;
using CloseTest::ui;

// The records a close leaves in the keychain, settled when the point of sale starts again: a
// program killed mid-close (or with its close still in the server's hands) finds its close and
// shows it once, and the records themselves are checked and bounded.
class TestCloseRestart : public CloseTest::RecordsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void init() { setUpRecords(); }
    void cleanup() { tearDownClose(); }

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
};

QTEST_MAIN(TestCloseRestart)
#include "tst_close_restart.moc"
