#include "close_fixture.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "pos/core/classic_pos_repository.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos_test_fixture.h"
#include "shipped_assets.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = FakeSoapReply;
using CloseTest::CloseHost;
using CloseTest::pendingText;
using CloseTest::request;
using CloseTest::ui;

// What a write of the sale makes of a reply that is not a plain yes: a ticket is open only when
// its table shows it so, a repeated close's refusal or another request's answer says nothing of
// the close, a refusal is read from the reply's structure, an error status is no answer, and no
// close writes anything while another close of its ticket is pending.
class TestSaleWriteOutcomes : public CloseTest::CloseFixture
{
    Q_OBJECT

    // The next `times` entry commits (not the reads and inserts) misbehave.
    void failNextCommits(Reply reply, int times)
    {
        auto left = std::make_shared<int>(times);
        connect(&_server, &FakeBackoffice::requestReceived, this, [this, reply, left](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Entry"_s && r.job.value(u"Query"_s) == u"Commit"_s && *left > 0) {
                --*left;
                _server.failNext(reply);
            }
        });
    }

    static QString sameComId(const QList<FakeSoapRequest> &sent)
    {
        for (const FakeSoapRequest &r : sent)
            if (r.job.value(u"ComId"_s) != sent.first().job.value(u"ComId"_s))
                return u"another ComId: "_s + r.job.value(u"ComId"_s);
        return {};
    }

    // A partial close of one IMP out of the ticket MENU + IMP on table 5, as the payment page answers it.
    ClassicPaymentRequest partialOfImp(ClassicWorkspaceController &controller)
    {
        vlRun(controller._ticket());
        ClassicPaymentRequest partial = request(u"FS"_s, u"1.50"_s);
        partial.partialLines = {PosPartialCloseLine::fromLinha(controller.ticketRows().at(1), 1)};
        return partial;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void init()
    {
        setUpClose(1500ms);
        _pos->addCustomer(u"41"_s, u"Padaria Lusitana"_s, u"508332214"_s, u"compras@padaria.pt"_s);
        _pos->addProduct({u"OFERTA"_s, u"Oferta da casa"_s, 0, 23, QString()});
        _pos->install(_server);
    }
    void cleanup() { tearDownClose(); }

    // The close's reply is lost after the server issued the document. A just-closed ticket still
    // answers its own rows (its fiscal data placeholders, its state "F"): that is no proof that it
    // is open, and no second close goes. When the table still lists it as open, the one resend is
    // answered "ticket already closed": the first close may have been issued, so the close stays
    // pending with its record, never failed with the record released.
    void readBackProvesOpenOnlyByTheTablesRule_data()
    {
        QTest::addColumn<bool>("tableLags");
        QTest::newRow("closed by its state, fiscal data not final yet") << false;
        QTest::newRow("still listed open on its table, resend refused") << true;
    }
    void readBackProvesOpenOnlyByTheTablesRule()
    {
        QFETCH(bool, tableLags);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        _pos->setClosedMarkedByStateOnly(true);
        _pos->setFiscalIdentityFromRead(3);
        _pos->setRepeatedCloseAnsweredClosed(true);
        if (tableLags)
            _pos->setLeftOpenAfterClose(ticket);
        CloseHost host;
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        auto controller = controllerFor(host, u"5"_s);
        failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::LoseAfterCommit));
        press(*controller, u"Fechar"_s);

        QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
        QCOMPARE(closedDocuments(), 1);
        const auto closes = _server.requestsFor(u"POS.Close"_s);
        if (tableLags) {
            QCOMPARE(closes.size(), 2);
            QCOMPARE(sameComId(closes), QString());
            QCOMPARE(host.snacks, QStringList{pendingText});
            QVERIFY(host.previews.isEmpty());
            QCOMPARE(closeRecords(), 1);
        } else {
            QCOMPARE(closes.size(), 1);
            QVERIFY2(host.snacks.isEmpty(), qPrintable(host.snacks.join(u" | "_s)));
            QCOMPARE(host.previews.size(), 1);
            QVERIFY(host.previews.first().number.has_value());
            QCOMPARE(closeRecords(), 0);
        }
        QVERIFY(!controller->busy());
    }

    // While a close of the ticket is pending (its request and its resend answered by bodies that
    // are no XML, its ticket still open), a second close (by card, with a customer this time)
    // writes nothing of its own: not the customer, not a payment over the first close's cash. The
    // close key sends the first close's very request, and the server issues it as it was paid.
    void secondCloseOfAPendingTicketWritesNothingOfItsOwn()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        ClassicPaymentRequest card = request(u"FS"_s, u"10.00"_s, u"M"_s);
        card.taxId = u"508332214"_s;
        card.customerCode = u"41"_s;
        host.answers = {request(u"FS"_s, u"10.00"_s), card};
        auto controller = controllerFor(host, u"5"_s);
        failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::NotXml200), 2);
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks, QStringList{pendingText});
        QCOMPARE(closeRecords(), 1);
        QCOMPARE(sameComId(_server.requestsFor(u"POS.Close"_s)), QString());
        const QString comId = _server.requestsFor(u"POS.Close"_s).first().job.value(u"ComId"_s);

        host.snacks.clear();
        _server.clearRequests();
        press(*controller, u"Fechar"_s);
        QCOMPARE(writesSent(), QStringList{u"POS.Close"_s});
        QCOMPARE(_server.requestsFor(u"POS.Close"_s).first().job.value(u"ComId"_s), comId);
        const FakePosTicket onServer = *_pos->ticket(ticket);
        QCOMPARE(onServer.payments.size(), 1);
        QCOMPARE(onServer.payments.first().typeCode, u"N"_s);
        QVERIFY(onServer.vatNumber.isEmpty());
        QVERIFY(onServer.closed);
        QCOMPARE(host.asked.size(), 1);
        QCOMPARE(host.choicesOffered, 1);
        QCOMPARE(host.previews.size(), 1);
        QCOMPARE(closeRecords(), 0);
        QVERIFY(!controller->busy());
    }

    // A write of the close refused in its reply's structure (without the words "error" or
    // "fault") stops the close before POS.Close, and the cashier reads the server's own words.
    void refusedWriteStopsTheCloseInTheServersWords_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("article");
        QTest::addColumn<QString>("refused"); // the write answered with the error row (lost without words)
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("shown");
        QTest::newRow("payment part the back-office cannot take")
            << u"pt-PT"_s << u"OFERTA"_s << QString() << QString()
            << u"Não foi possível adicionar o pagamento Dinheiro. Valor invalido"_s;
        QTest::newRow("the same in English")
            << u"en"_s << u"OFERTA"_s << QString() << QString() << u"Could not add payment Cash. Valor invalido"_s;
        QTest::newRow("payment part unanswered, in English")
            << u"en"_s << u"MENU"_s << u"POS.Payment.Add"_s << QString() << u"Could not add payment Cash. no reply"_s;
        QTest::newRow("payments not cleared")
            << u"pt-PT"_s << u"MENU"_s << u"POS.Payment.Clear"_s << u"Talão em uso noutro posto"_s
            << u"Não foi possível limpar os pagamentos do talão. Talão em uso noutro posto"_s;
        QTest::newRow("customer not confirmed")
            << u"pt-PT"_s << u"MENU"_s << u"Pos.Vat"_s << u"Contribuinte desconhecido"_s
            << u"Pos.Vat retornou erro: Contribuinte desconhecido"_s;
        QTest::newRow("customer not confirmed, in German")
            << u"de"_s << u"MENU"_s << u"Pos.Vat"_s << u"Contribuinte inválido"_s
            << u"Pos.Vat meldete einen Fehler: Contribuinte inválido"_s;
    }
    void refusedWriteStopsTheCloseInTheServersWords()
    {
        QFETCH(QString, language);
        QFETCH(QString, article);
        QFETCH(QString, refused);
        QFETCH(QString, words);
        QFETCH(QString, shown);
        // The words come through in any language, never swapped for a generic text.
        QVERIFY(!vlShippedAsset(VlTranslations::assetPath).isEmpty());
        const auto restore = vlShippedCatalogueIn(language);
        const QString ticket = _pos->openTicket(u"5"_s, {article});
        CloseHost host;
        ClassicPaymentRequest paid = request(u"FS"_s, article == u"OFERTA"_s ? u"0.00"_s : u"10.00"_s);
        paid.taxId = u"508332214"_s;
        paid.customerCode = u"41"_s;
        host.answers = {paid};
        auto controller = controllerFor(host, u"5"_s);
        controller->setLocaleCode(language);
        if (!refused.isEmpty())
            failNextOf(refused, words.isEmpty() ? Reply::withMode(Reply::Mode::RequestLost)
                                                : Reply::xml(u"<Resultado><Status>ERRO</Status><Erro>"_s + words +
                                                             u"</Erro></Resultado>"_s));
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks, QStringList{shown});
        QCOMPARE(controller->status().value_or(QString()), shown);
        QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 0);
        QVERIFY(!_pos->ticket(ticket)->closed);
        QVERIFY(host.previews.isEmpty());
    }

    // The close's writes of the payments, against every shape of reply, read by the same status rule
    // as every write: the server's failure stops the close before POS.Close and the cashier reads
    // the server's words (or that it gave none, never a bare flag or markup); the record's own
    // values, a negative flag, a neutral message or a reply without rows let the close go on.
    void paymentWritesFollowTheStatusRule_data()
    {
        WriteShapes::addRows(QStringList{u"POS.Payment.Clear"_s, u"POS.Payment.Add"_s});
    }
    void paymentWritesFollowTheStatusRule()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        const auto restore = vlShippedCatalogueIn(u"pt-PT"_s);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        ClassicPaymentRequest paid = request(u"FS"_s, u"10.00"_s);
        host.answers = {paid};
        auto controller = controllerFor(host, u"5"_s);
        WriteShapes::install(_server, write, kind);
        press(*controller, u"Fechar"_s);
        QVERIFY(!_server.requestsFor(write).isEmpty());
        // The payment writes of the close carry nothing more than a reply without a failure.
        const std::optional<QString> shown = WriteShapes::shown(kind);
        if (!shown) {
            QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 1);
            QVERIFY2(host.snacks.isEmpty(), qPrintable(host.snacks.join(u" | "_s)));
            return;
        }
        QCOMPARE(host.snacks.size(), 1);
        const QString lead = write == "POS.Payment.Clear"_L1
                                 ? u"Não foi possível limpar os pagamentos do talão. "_s
                                 : u"Não foi possível adicionar o pagamento Dinheiro. "_s;
        QCOMPARE(host.snacks.first(), lead + *shown);
        QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 0);
        QVERIFY(!_pos->ticket(ticket)->closed);
    }

    // A gateway's 504 whose page is well-formed XML answers nothing about the close: the ticket is
    // read back and the very same request goes once more, never taken for an accepted close.
    void errorStatusIsNoAnswer_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("close") << u"POS.Close"_s;
        QTest::newRow("partial close") << u"POS.PartialClose"_s;
    }
    void errorStatusIsNoAnswer()
    {
        QFETCH(QString, action);
        const bool partial = action == u"POS.PartialClose"_s;
        openTableFive(partial);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {partial ? partialOfImp(*controller) : request(u"FS"_s, u"10.00"_s)};
        failNextOf(action, Reply::withMode(Reply::Mode::GatewayXml504));
        press(*controller, u"Fechar"_s);

        const auto sent = _server.requestsFor(action);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sameComId(sent), QString());
        QCOMPARE(_pos->commits(action), 1);
        QCOMPARE(closedDocuments(), 1);
        QVERIFY2(host.snacks.isEmpty(), qPrintable(host.snacks.join(u" | "_s)));
        QCOMPARE(host.previews.size(), 1);
        QCOMPARE(closeRecords(), 0);
    }

    // A partial close's record goes only when its outcome is known. A reply under another request's
    // ComId answers that request: the part is read back, and the last documents issued show the one
    // that echoes this close's ComId (shown, the record gone, never sent again). A record that
    // cannot be read is said to the cashier, who may delete it: nothing is sent, and it stays as
    // it was until then.
    void partialCloseRecordGoesOnlyOnARefusal_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("sends");
        QTest::addColumn<int>("issued");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("kept");
        QTest::newRow("reply under another ComId") << u"another"_s << 1 << 1 << QString() << false;
        QTest::newRow("record unreadable") << u"unreadable"_s << 0 << 0 << ui(u"closeRecordUnreadable"_s) << true;
        QTest::newRow("refused by the server")
            << u"refused"_s << 1 << 0 << u"O servidor recusou o fecho parcial: ERRO_LINHA_PARCIAL. Nada foi emitido."_s
            << false;
    }
    void partialCloseRecordGoesOnlyOnARefusal()
    {
        QFETCH(QString, situation);
        QFETCH(int, sends);
        QFETCH(int, issued);
        QFETCH(QString, shown);
        QFETCH(bool, kept);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s, u"IMP"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {partialOfImp(*controller)};
        const QString key = vlRun(PosCloseAttemptStore::_key(session(), ticket));
        if (situation == u"another"_s)
            _pos->setPartialCloseReplyComId(u"OUTRO0000000020260101120000000000001"_s);
        else if (situation == u"unreadable"_s)
            _platform.secureStorage->values.insert(key, u"[1,2]"_s);
        else
            failNextOf(u"POS.PartialClose"_s,
                       Reply::xml(u"<Resultado><Status>ERRO</Status><Error>ERRO_LINHA_PARCIAL</Error></Resultado>"_s));
        press(*controller, u"Fechar"_s);

        QCOMPARE(_server.requestsFor(u"POS.PartialClose"_s).size(), sends);
        QCOMPARE(_pos->commits(u"POS.PartialClose"_s), issued);
        QCOMPARE(host.snacks.value(0), shown);
        QCOMPARE(host.previews.size(), shown.isEmpty() ? 1 : 0);
        QCOMPARE(_platform.secureStorage->values.contains(key), kept);
        if (situation == u"unreadable"_s)
            QCOMPARE(_platform.secureStorage->values.value(key), u"[1,2]"_s);
    }

    // The operator leaves the sale while the entry's commit is out and both its answers are lost:
    // nothing of the controller is read once it is gone (the sanitizer build tells).
    void entryCommitOutlivesTheSale()
    {
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s, u"FS"_s, PosTerminal::restaurante2);
        QVERIFY(sellMenu(*controller));
        failNextCommits(Reply::withMode(Reply::Mode::LoseAfterCommit), 2);
        connect(&_server, &FakeBackoffice::requestReceived, this, [&controller](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Entry"_s && r.job.value(u"Query"_s) == u"Commit"_s)
                controller.reset();
        });
        ClassicKeypad keypad;
        auto finishing = controller->_action(u"Fechar"_s, &keypad, controller->mesa());
        vlRun(std::move(finishing), 20000);
        QVERIFY(!controller);
        QVERIFY(host.snacks.isEmpty());
    }

    // An entry commit whose answer is a gateway's page is sent once more and registered; one that
    // stays unanswered tells the operator that it may have been registered and where to look.
    void entryCommitWithoutAnAnswer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("shown");
        QTest::newRow("gateway page, then taken") << int(Reply::Mode::GatewayXml504) << 1 << QString();
        QTest::newRow("taken, both answers lost")
            << int(Reply::Mode::LoseAfterCommit) << 2
            << u"O servidor não confirmou a entrada: pode ter sido registada. Antes de a repetir, use Outros › "
               u"Atualizar talão: se as linhas desapareceram, a entrada foi registada."_s;
    }
    void entryCommitWithoutAnAnswer()
    {
        QFETCH(int, mode);
        QFETCH(int, times);
        QFETCH(QString, shown);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s, u"FS"_s, PosTerminal::restaurante2);
        QVERIFY(sellMenu(*controller));
        QCOMPARE(controller->lines().size(), 1);
        failNextCommits(Reply::withMode(Reply::Mode(mode)), times);
        press(*controller, u"Fechar"_s);

        const auto commits = [this] {
            QList<FakeSoapRequest> out;
            for (const FakeSoapRequest &r : _server.requestsFor(u"POS.Entry"_s))
                if (r.job.value(u"Query"_s) == u"Commit"_s)
                    out.append(r);
            return out;
        }();
        QCOMPARE(commits.size(), 2);
        QCOMPARE(sameComId(commits), QString());
        // The server holds the entry once.
        QVERIFY(_pos->openTicketOf(u"5"_s).has_value());
        QCOMPARE(_pos->openTicketOf(u"5"_s)->lines.size(), 1);
        QVERIFY(_pos->temporaryLines(u"5"_s).isEmpty());
        if (shown.isEmpty()) {
            QVERIFY2(host.snacks.isEmpty(), qPrintable(host.snacks.join(u" | "_s)));
            QVERIFY(controller->lines().isEmpty());
        } else {
            QCOMPARE(host.snacks, QStringList{shown});
            QCOMPARE(controller->lines().size(), 1);
        }
    }
};

QTEST_MAIN(TestSaleWriteOutcomes)
#include "tst_sale_write_outcomes.moc"
