#include "close_records_fixture.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos_test_fixture.h"
#include "shipped_assets.h"
#include "test_helpers.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;
using Reply = FakeSoapReply;
using CloseTest::cardClose;
using CloseTest::CloseHost;
using CloseTest::kUnhandled;
using CloseTest::partialOf;
using CloseTest::pendingText;
using CloseTest::request;
using CloseTest::ui;

// Every record of a close is the close's own: a part's record never answers the close of the
// rest, a document shown again is the server's record of it (never this press's lines or
// payment), a document found is set beside this sale before the cashier takes it, an accepted
// reply stays final whatever a later read carries, a lost part is found by what the server holds,
// and what this run received for certain outlives a keychain that refuses to keep it.
class TestCloseRecords : public CloseTest::RecordsFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void init() { setUpRecords(); }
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
