#include "close_fixture.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/classic_workspace_startup.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = FakeSoapReply;
using CloseTest::CloseHost;
using CloseTest::kUnhandled;
using CloseTest::pendingText;
using CloseTest::request;
using CloseTest::ui;

// Probes of the earlier close (the API before the records were typed): what the findings say.
class TestCloseRecords : public CloseTest::CloseFixture
{
    Q_OBJECT

    ClassicPaymentRequest partialOf(ClassicWorkspaceController &controller, int row)
    {
        vlRun(controller._ticket());
        ClassicPaymentRequest partial = request(u"FS"_s, u"0.00"_s);
        const PosPartialCloseLine chosen = PosPartialCloseLine::fromLinha(controller.ticketRows().at(row), 1);
        partial.amount = PosInvoiceAmount::formatCents(chosen.selectedTotalCents()).replace(u',', u'.');
        partial.partialLines = {chosen};
        return partial;
    }
    static ClassicPaymentRequest cardClose()
    {
        ClassicPaymentRequest card = request(u"FS"_s, u"10.00"_s, u"M"_s);
        card.paymentParts = {{u"M"_s, ui(u"multibanco"_s), u"10.00"_s}};
        return card;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void init()
    {
        setUpClose(1500ms);
        _pos->install(_server);
    }
    void cleanup() { tearDownClose(); }

    // 1. A part accepted whose record stays: the rest's close must go as itself.
    void partRecordNeverAnswersTheRest()
    {
        const QString ticket = openTableFive(true);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {partialOf(*controller, 1)};
        _platform.secureStorage->failRemoveKeyPrefix = QString::fromLatin1(PosCloseAttemptStore::keyPrefix);
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.previews.size(), 1);
        _platform.secureStorage->failRemoveKeyPrefix.clear();
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        press(*controller, u"Fechar"_s);
        QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 1);
        QVERIFY(_pos->ticket(ticket)->closed);
        QCOMPARE(host.previews.size(), 2);
        QCOMPARE(host.previews.at(1).total, u"10,00"_s);
    }

    // 2. A close shown again prints the server's payment.
    void closeShownAgainPrintsTheServersPayment()
    {
        _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        _pos->setTableListingLags(true);
        host.answers = {request(u"FS"_s, u"20.00"_s)};
        press(*controller, u"Fechar"_s);
        host.answers = {cardClose()};
        vlRun(controller->_ticket());
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.previews.size(), 2);
        QVERIFY(host.previews.at(1).payment.has_value());
        QCOMPARE(host.previews.at(1).payment->typeCode, u"N"_s);
        QCOMPARE(host.previews.at(1).payment->paidAmount, u"20,00"_s);
    }

    // 3. Another till's document of 30,00 taken: the paper must be the server's.
    void documentTakenIsTheServersRecord()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::RequestLost));
        auto done = std::make_shared<bool>(false);
        connect(&_server, &FakeBackoffice::requestReceived, this, [this, ticket, done](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Close"_s && !*done) {
                *done = true;
                _pos->addLineFromAnotherTill(ticket, u"MENU"_s);
                _pos->addLineFromAnotherTill(ticket, u"MENU"_s);
                _pos->closeTicket(ticket, u"FS"_s, u"M"_s);
            }
        });
        host.pendingChoice = u"history"_s;
        host.laterChoices = {u"take"_s};
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.previews.size(), 1);
        const PosInvoice &paper = host.previews.first();
        QCOMPARE(paper.total, u"30,00"_s);
        QCOMPARE(paper.items.size(), _pos->ticket(ticket)->lines.size());
        QCOMPARE(paper.payment->typeCode, u"M"_s);
    }

    // 4. A read that echoes its own ComId never undoes an accepted close.
    void readEchoingItsOwnComIdNeverUndoesTheClose()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        _pos->setReadsEchoTheirComId(true);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks, QStringList());
        QCOMPARE(host.previews.size(), 1);
        QVERIFY(!_platform.secureStorage->values.contains(vlRun(PosCloseAttemptStore::_key(session(), ticket))));
    }

    // 5. A program killed after the post, started again: the document shown within the start.
    void killedAfterThePostShowsTheDocumentAtTheStart()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        auto keychain = std::make_shared<QMap<QString, QString>>();
        FakeSecureStorage *secure = _platform.secureStorage;
        connect(&_server, &FakeBackoffice::requestReceived, this, [this, keychain, secure](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Close"_s) {
                *keychain = secure->values;
                _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
            } else if (r.action() == u"POS.Get"_s && !keychain->isEmpty()) {
                _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
            }
        });
        press(*controller, u"Fechar"_s);
        tearDownClose();
        controller.reset();
        secure->values = *keychain;
        CloseHost after;
        auto started = controllerFor(after, u"5"_s);
        vlRun(started->_run([p = QPointer<ClassicWorkspaceController>(started.get())] {
            return ClassicWorkspaceStartup::_start(p);
        }));
        QCOMPARE(after.previews.size() + after.choicesOffered, 1);
        QVERIFY(_pos->ticket(ticket)->closed);
    }

    // 5b. An issued close whose table never lets the ticket go keeps no record for good.
    void issuedCloseLetGoByItsOwnRead()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        _pos->setTableListingLags(true);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.previews.size(), 1);
        QVERIFY(!_platform.secureStorage->values.contains(vlRun(PosCloseAttemptStore::_key(session(), ticket))));
    }

    // 6. With a document found, no question says the ticket was not closed.
    void noQuestionContradictsTheTitle()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::RequestLost));
        auto done = std::make_shared<bool>(false);
        connect(&_server, &FakeBackoffice::requestReceived, this, [this, ticket, done](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Close"_s && !*done) {
                *done = true;
                _pos->closeTicket(ticket, u"FS"_s, u"M"_s);
            }
        });
        host.pendingChoice = u"release"_s;
        host.confirmRelease = false;
        press(*controller, u"Fechar"_s);
        for (const QString &q : std::as_const(host.questions))
            QVERIFY2(!q.contains(u"não foi fechado"_s), qPrintable(q));
    }

    // 6b. A part's reply lost after its commit never blocks the rest's close.
    void lostPartNeverBlocksTheRest()
    {
        const QString ticket = openTableFive(true);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {partialOf(*controller, 1)};
        failNextOf(u"POS.PartialClose"_s, Reply::withMode(Reply::Mode::LoseAfterCommit));
        auto lose = std::make_shared<int>(100);
        connect(&_server, &FakeBackoffice::requestReceived, this, [this, lose, ticket](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Get"_s && r.job.value(u"Query"_s) == ticket && *lose > 0) {
                --*lose;
                _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
            }
        });
        press(*controller, u"Fechar"_s);
        *lose = 0;
        vlRun(controller->_ticket());
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        host.pendingChoice = u"release"_s;
        press(*controller, u"Fechar"_s);
        QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 1);
        QVERIFY(_pos->ticket(ticket)->closed);
        QVERIFY(host.questions.isEmpty());
    }

    // 7. What the run received for certain is not forgotten when the keychain refuses.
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
                    _server.failNext(Reply::xml(
                        u"<Resultado><Status>ERRO</Status><Erro>ERRO_TALAO_BLOQUEADO</Erro></Resultado>"_s));
            });
        } else {
            host.answers = {partialOf(*controller, 1)};
        }
        _platform.secureStorage->lockAfterWrites = 2;
        press(*controller, u"Fechar"_s);
        if (!refusal)
            QCOMPARE(host.previews.size(), 1);
        _platform.secureStorage->lockAfterWrites.reset();
        host.snacks.clear();
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        vlRun(controller->_ticket());
        press(*controller, u"Fechar"_s);
        QVERIFY2(!host.snacks.contains(pendingText), qPrintable(host.snacks.join(u" | "_s)));
    }
};

QTEST_MAIN(TestCloseRecords)
#include "tst_close_records.moc"
