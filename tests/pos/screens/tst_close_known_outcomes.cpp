#include "close_fixture.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos_test_fixture.h"
#include "shipped_assets.h"
#include "test_helpers.h"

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

PosInvoicePaymentPart part(const QString &type, const QString &label, const QString &amount)
{
    return PosInvoicePaymentPart{type, label, amount};
}

} // namespace

// What the cashier, the server's record and the paper say once the outcome of a close is known
// only by reading: a pending close is repeated only with its own payments, a refusal is read
// back before it is final, an issued document is never shown as a failure, the keychain's
// second write is no reason to fail a close, and nothing is written to a ticket whose close is
// pending.
class TestCloseKnownOutcomes : public CloseTest::CloseFixture
{
    Q_OBJECT

    // A close of the ticket on table 5 (MENU, 10,00 in cash) answered with a body that is no XML,
    // and so is its resend: cash 10,00 is registered and its record is pending.
    void leaveCashCloseOfTenPending(CloseHost &host, ClassicWorkspaceController &controller)
    {
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::NotXml200), 2);
        press(controller, u"Fechar"_s);
        QCOMPARE(host.snacks, QStringList{pendingText});
        QCOMPARE(closeRecords(), 1);
        host.snacks.clear();
        _server.clearRequests();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void init()
    {
        setUpClose(1500ms);
        _pos->install(_server);
    }
    void cleanup() { tearDownClose(); }

    // A close left pending with cash 10,00 goes again only as itself: whatever the payment page
    // would answer now (another split, more handed over, the same payment as one part), the close
    // key sends that very request and nothing else; the server issues the document with the
    // payment the first press registered, and the paper is the server's record of it.
    void pendingCloseGoesAgainOnlyWithItsOwnPayments_data()
    {
        QTest::addColumn<QString>("again");
        QTest::newRow("cash 5,00 + card 5,00") << u"split"_s;
        QTest::newRow("cash 20,00 handed over") << u"handed 20"_s;
        QTest::newRow("cash 10,00 given as its one part") << u"one part"_s;
    }
    void pendingCloseGoesAgainOnlyWithItsOwnPayments()
    {
        QFETCH(QString, again);
        ClassicPaymentRequest second = request(u"FS"_s, again == u"handed 20"_s ? u"20.00"_s : u"10.00"_s);
        if (again == u"split"_s)
            second.paymentParts = {part(u"N"_s, ui(u"cash"_s), u"5.00"_s),
                                   part(u"M"_s, ui(u"multibanco"_s), u"5.00"_s)};
        else if (again == u"one part"_s)
            second.paymentParts = {part(u"N"_s, ui(u"cash"_s), u"10.00"_s)};
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        leaveCashCloseOfTenPending(host, *controller);

        host.answers = {second};
        press(*controller, u"Fechar"_s);
        const FakePosTicket onServer = *_pos->ticket(ticket);
        QCOMPARE(onServer.payments.size(), 1);
        QCOMPARE(onServer.payments.first().typeCode, u"N"_s);
        QCOMPARE(onServer.payments.first().amount, u"10.00"_s);
        QCOMPARE(writesSent(), QStringList{u"POS.Close"_s});
        QVERIFY(onServer.closed);
        QCOMPARE(host.asked.size(), 1); // no payment page for a request that went before
        QCOMPARE(host.previews.size(), 1);
        samePaper(host.previews.first(), onServer);
        QVERIFY2(host.snacks.isEmpty(), qPrintable(host.snacks.join(u" | "_s)));
        QCOMPARE(closeRecords(), 0);
        QVERIFY(!controller->busy());
    }

    // A first close answered with a fault (which may come after the server's commit) is read back
    // once. The server that committed and then failed (an unhandled error after the commit) issued
    // the document: it is shown. A ticket still open on its table proves nothing of a close that
    // may have committed: the very same request goes once more, and the server's answer decides
    // (here it issues the document). A read without an answer leaves the close pending with its
    // record. A part closes as a ticket of its own: the last documents issued show the one that
    // echoes its ComId.
    void everyRefusalOfACloseIsReadBack_data()
    {
        QTest::addColumn<bool>("partial");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<bool>("readLost");
        QTest::addColumn<int>("sends");
        QTest::addColumn<QString>("shown"); // empty: the document shown
        QTest::addColumn<bool>("kept");
        QTest::newRow("close committed, then a fault") << false << true << false << 1 << QString() << false;
        QTest::newRow("close refused by a fault: the same request again")
            << false << false << false << 2 << QString() << false;
        QTest::newRow("close committed, then a fault, the read lost")
            << false << true << true << 1 << pendingText << true;
        QTest::newRow("partial committed, then a fault") << true << true << false << 1 << QString() << false;
        QTest::newRow("partial refused by a fault: the same request again")
            << true << false << false << 2 << QString() << false;
    }
    void everyRefusalOfACloseIsReadBack()
    {
        QFETCH(bool, partial);
        QFETCH(bool, committed);
        QFETCH(bool, readLost);
        QFETCH(int, sends);
        QFETCH(QString, shown);
        QFETCH(bool, kept);
        const QString action = closeAction(partial);
        const QString ticket = openTableFive(partial);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {tableFiveClose(*controller, partial)};
        failNextOf(action, committed ? Reply::faultAfterCommit(kUnhandled) : Reply::fault(kUnhandled));
        if (readLost)
            loseReadsByNumberAfterTheClose(1);
        press(*controller, u"Fechar"_s);

        QCOMPARE(_server.requestsFor(action).size(), sends);
        QCOMPARE(_pos->commits(action), committed || sends == 2 ? 1 : 0);
        QCOMPARE(host.snacks, shown.isEmpty() ? QStringList() : QStringList{shown});
        QCOMPARE(host.previews.size(), shown.isEmpty() ? 1 : 0);
        QCOMPARE(_platform.secureStorage->values.contains(keyOf(ticket)), kept);
        QVERIFY(!controller->busy());
    }

    // A refusal that stands (the ticket read back open on its table) is said in the cashier's
    // language exactly as the point of sale words it: the text is already translated, and the
    // error-text rules made for Portuguese sources would take its "servidor" or "documento" for
    // an unreadable reply and show a generic one.
    void standingRefusalIsShownInTheCashiersWords_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("reply"); // the rows of POS.Close's answer
        QTest::addColumn<QString>("shown");
        const QString numbering = u"<Resultado><Status>ERRO</Status><Erro>ERRO_TALAO_SERIE_NULA</Erro></Resultado>"_s;
        const QString other = u"<Resultado><Status>ERRO</Status><Erro>ERRO_TALAO_BLOQUEADO</Erro></Resultado>"_s;
        // A fault may come after the server's commit: it leaves the close pending, never refused.
        const QString error = u"<Resultado><Status>ERRO</Status><Error>Internal error</Error></Resultado>"_s;
        QTest::newRow("es, an error") << u"es-ES"_s << error << u"Error del servidor al cerrar el documento."_s;
        QTest::newRow("es, no series") << u"es-ES"_s << numbering
                                       << u"Serie/numeración de este documento no configurada en el servidor."_s;
        QTest::newRow("es-419, another refusal")
            << u"es-419"_s << other << u"No se pudo confirmar el cierre del documento."_s;
        QTest::newRow("gl, an error") << u"gl-ES"_s << error << u"Erro do servidor ao pechar o documento."_s;
        QTest::newRow("ca, another refusal")
            << u"ca-ES"_s << other << u"No s'ha pogut confirmar el tancament del document."_s;
        QTest::newRow("fr, no series") << u"fr-FR"_s << numbering
                                       << u"Série/numérotation de ce document non configurée sur le serveur."_s;
        QTest::newRow("de, an error") << u"de-DE"_s << error << u"Serverfehler beim Abschließen des Dokuments."_s;
        QTest::newRow("en, another refusal") << u"en-GB"_s << other << u"Could not confirm the document close."_s;
    }
    void standingRefusalIsShownInTheCashiersWords()
    {
        QFETCH(QString, language);
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        QVERIFY(!vlShippedAsset(VlTranslations::assetPath).isEmpty());
        const auto restore = vlShippedCatalogueIn(language);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        controller->setLocaleCode(language);
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        failNextOf(u"POS.Close"_s, Reply::xml(reply));
        press(*controller, u"Fechar"_s);

        QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 1);
        QCOMPARE(_pos->commits(u"POS.Close"_s), 0);
        QCOMPARE(host.snacks, QStringList{shown});
        QCOMPARE(controller->status().value_or(QString()), shown);
        QVERIFY(host.previews.isEmpty());
        QVERIFY(!_pos->ticket(ticket)->closed);
        QVERIFY(!_platform.secureStorage->values.contains(keyOf(ticket)));
        QVERIFY(!controller->busy());
    }

    // Once the server has issued the document, an unreadable answer to a read after it (a
    // gateway's HTML page, a 200 that is not XML) is read again like a missing one, or passed over
    // where it only refreshes the view; a document whose fiscal data still cannot be read is said
    // to be issued, with its number and where to print it, in the interface language: never the
    // XML parser's words.
    void issuedDocumentIsNeverShownAsAFailure_data()
    {
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("read"); // the read that misbehaves: "fiscal", "vat" or "table"
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("numberGiven"); // the close's own reply names the document
        QTest::addColumn<QString>("shown");    // empty: the document shown
        const int html = int(Reply::Mode::Html502);
        const int notXml = int(Reply::Mode::NotXml200);
        const QString pt = u"pt-PT"_s;
        QTest::newRow("first fiscal read a gateway's HTML page")
            << false << u"fiscal"_s << pt << html << 1 << false << QString();
        QTest::newRow("first fiscal read a 200 that is not XML")
            << false << u"fiscal"_s << pt << notXml << 1 << false << QString();
        QTest::newRow("VAT summary a gateway's HTML page")
            << false << u"vat"_s << pt << html << 1 << false << QString();
        QTest::newRow("first table read a gateway's HTML page")
            << false << u"table"_s << pt << html << 1 << false << QString();
        QTest::newRow("table never readable") << false << u"table"_s << pt << html << 1000 << false << QString();
        QTest::newRow("partial, the rest's read a gateway's HTML page")
            << true << u"table"_s << pt << html << 1000 << false << QString();
        QTest::newRow("partial, never readable")
            << true << u"fiscal"_s << pt << html << 1000 << false
            << u"Documento emitido (talão %1), mas não foi possível ler os seus dados fiscais. Imprima-o a partir do "
               u"histórico de vendas."_s;
        QTest::newRow("never readable")
            << false << u"fiscal"_s << pt << html << 1000 << false
            << u"Documento emitido (talão %1), mas não foi possível ler os seus dados fiscais. Imprima-o a partir do "
               u"histórico de vendas."_s;
        QTest::newRow("never readable, in English")
            << false << u"fiscal"_s << u"en"_s << notXml << 1000 << false
            << u"Document issued (ticket %1), but its fiscal data could not be read. Print it from the sales history."_s;
        QTest::newRow("never readable, numbered by the close's reply")
            << false << u"fiscal"_s << pt << html << 1000 << true
            << u"Documento FS 2026A/77 emitido, mas não foi possível ler os seus dados fiscais. Imprima-o a partir "
               u"do histórico de vendas."_s;
        QTest::newRow("never readable, numbered, in English")
            << false << u"fiscal"_s << u"en"_s << html << 1000 << true
            << u"Document FS 2026A/77 issued, but its fiscal data could not be read. Print it from the sales "
               u"history."_s;
    }
    void issuedDocumentIsNeverShownAsAFailure()
    {
        QFETCH(bool, partial);
        QFETCH(QString, read);
        QFETCH(QString, language);
        QFETCH(int, mode);
        QFETCH(int, times);
        QFETCH(bool, numberGiven);
        QFETCH(QString, shown);
        QVERIFY(!vlShippedAsset(VlTranslations::assetPath).isEmpty());
        const auto restore = vlShippedCatalogueIn(language);
        const QString action = closeAction(partial);
        const QString ticket = openTableFive(partial);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        controller->setLocaleCode(language);
        host.answers = {tableFiveClose(*controller, partial)};
        if (numberGiven)
            _server.setReplyRewrite(u"POS.Close"_s, [](const FakeSoapRequest &, Reply reply) {
                reply.rowsXml.replace(u"</Resultado>"_s, u"<Tipo_Documento>FS</Tipo_Documento><Serie>2026A</Serie>"
                                                         u"<Numero_Documento>77</Numero_Documento></Resultado>"_s);
                return reply;
            });
        if (read == u"vat"_s)
            failNextOf(u"Pos.IVA"_s, Reply::withMode(Reply::Mode(mode)), times);
        else
            failReadsAfterTheClose(read == u"fiscal"_s ? u"2.0"_s : u"0.1"_s, Reply::withMode(Reply::Mode(mode)),
                                   times);
        press(*controller, u"Fechar"_s);

        QCOMPARE(_pos->commits(action), 1);
        QCOMPARE(closedDocuments(), 1);
        if (shown.isEmpty()) {
            QVERIFY2(host.snacks.isEmpty(), qPrintable(host.snacks.join(u" | "_s)));
            QCOMPARE(host.previews.size(), 1);
            QVERIFY(host.previews.first().number.has_value());
        } else {
            // The ticket named is the one issued: a part closes as a ticket of its own.
            QString issued;
            for (const FakePosTicket &t : _pos->tickets())
                if (t.closed)
                    issued = t.number;
            QCOMPARE(host.snacks, QStringList{shown.contains(u"%1"_s) ? shown.arg(issued) : shown});
            QVERIFY(host.previews.isEmpty());
        }
        QVERIFY(!controller->busy());
        // Issued: no record is left to hold the ticket's next close once the table no longer
        // lists the ticket; a table never read keeps it (a close of the ticket shows the document).
        const bool unlisted = partial || read != u"table"_s || times == 1;
        QCOMPARE(_platform.secureStorage->values.contains(keyOf(ticket)), !unlisted);
    }

    // The keychain locked between the two writes of one close (the pending record, then the
    // accepted reply kept for a replay): the close goes on from the reply in hand, no platform
    // text reaches the cashier, and the record left behind is settled by a later read.
    void keychainLockedAfterTheRecordNeverFailsTheClose_data()
    {
        QTest::addColumn<bool>("partial");
        QTest::newRow("close") << false;
        QTest::newRow("partial close") << true;
    }
    void keychainLockedAfterTheRecordNeverFailsTheClose()
    {
        QFETCH(bool, partial);
        const QString action = closeAction(partial);
        const QString ticket = openTableFive(partial);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {tableFiveClose(*controller, partial)};
        // The check before the close writes once, the pending record is the second write.
        _platform.secureStorage->lockAfterWrites = 2;
        press(*controller, u"Fechar"_s);

        QCOMPARE(_server.requestsFor(action).size(), 1);
        QCOMPARE(_pos->commits(action), 1);
        QVERIFY2(host.snacks.isEmpty(), qPrintable(host.snacks.join(u" | "_s)));
        QCOMPARE(host.previews.size(), 1);
        QVERIFY(host.previews.first().number.has_value());
        QCOMPARE(_platform.secureStorage->values.contains(keyOf(ticket)), true);
        QVERIFY(!controller->busy());
    }

    // The keychain locks (or stops reading) after the check before the close, while the customer
    // and the payments are written: the record cannot be kept, so the close is not sent. The
    // cashier reads, in the interface language, that no document was issued, why, and what to do;
    // the ticket stays on screen with nothing released, and once the keychain is unlocked the same
    // close goes through (its payments written again from a clean slate).
    void keychainLockedBeforeTheCloseIsSentIssuesNothing_data()
    {
        QTest::addColumn<bool>("partial");
        QTest::addColumn<bool>("reads"); // the keychain stops reading; otherwise it stops taking writes
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown");
        const QString pt = u"Não foi possível fechar: o cofre de chaves do sistema deixou de aceitar o registo do "
                           u"fecho. O documento não foi emitido. Desbloqueie o cofre de chaves e feche de novo."_s;
        const QString en = u"Could not close: the system keychain stopped accepting the record of the close. The "
                           u"document was not issued. Unlock the keychain and close again."_s;
        QTest::newRow("close, keychain locked") << false << false << u"pt-PT"_s << pt;
        QTest::newRow("close, keychain locked, in English") << false << false << u"en-GB"_s << en;
        QTest::newRow("close, keychain unreadable") << false << true << u"pt-PT"_s << pt;
        QTest::newRow("partial close, keychain locked, in English") << true << false << u"en-GB"_s << en;
        QTest::newRow("partial close, keychain unreadable") << true << true << u"pt-PT"_s << pt;
    }
    void keychainLockedBeforeTheCloseIsSentIssuesNothing()
    {
        QFETCH(bool, partial);
        QFETCH(bool, reads);
        QFETCH(QString, language);
        QFETCH(QString, shown);
        QVERIFY(!vlShippedAsset(VlTranslations::assetPath).isEmpty());
        const auto restore = vlShippedCatalogueIn(language);
        const QString action = closeAction(partial);
        const QString ticket = openTableFive(partial);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        controller->setLocaleCode(language);
        // With a customer, whose confirmation is the close's first write.
        ClassicPaymentRequest close = tableFiveClose(*controller, partial);
        close.taxId = u"123456789"_s;
        close.customerCode = u"123"_s;
        host.answers = {close};
        FakeSecureStorage &keychain = *_platform.secureStorage;
        // The keychain's writes taken when it locks: none but the probe of the check before the close.
        auto locked = std::make_shared<std::optional<int>>();
        onFirstOf(u"Pos.Vat"_s, [&keychain, locked, reads] {
            *locked = keychain.writesTaken;
            if (reads)
                keychain.failReads = true;
            else
                keychain.lockAfterWrites = 1;
        });
        press(*controller, u"Fechar"_s);

        QCOMPARE(*locked, std::optional<int>(1));
        QCOMPARE(host.snacks, QStringList{shown});
        QCOMPARE(controller->status().value_or(QString()), shown);
        QCOMPARE(_server.requestsFor(action).size(), 0);
        const QStringList written = partial ? QStringList{u"Pos.Vat"_s}
                                            : QStringList{u"Pos.Vat"_s, u"POS.Payment.Clear"_s, u"POS.Payment.Add"_s};
        QCOMPARE(writesSent(), written);
        QVERIFY(!_pos->ticket(ticket)->closed);
        QVERIFY(host.previews.isEmpty());
        QCOMPARE(closeRecords(), 0);
        QCOMPARE(controller->ticketNumber(), ticket);
        QVERIFY(!controller->lines().isEmpty());
        QVERIFY(!controller->busy());

        // Unlocked, the same close goes through.
        keychain.lockAfterWrites.reset();
        keychain.failReads = false;
        host.snacks.clear();
        _server.clearRequests();
        host.answers = {close};
        press(*controller, u"Fechar"_s);
        QVERIFY2(host.snacks.isEmpty(), qPrintable(host.snacks.join(u" | "_s)));
        QCOMPARE(_server.requestsFor(action).size(), 1);
        QCOMPARE(_pos->commits(action), 1);
        QCOMPARE(host.previews.size(), 1);
        QCOMPARE(closeRecords(), 0);
        if (!partial) {
            const FakePosTicket onServer = *_pos->ticket(ticket);
            QVERIFY(onServer.closed);
            QCOMPARE(onServer.payments.size(), 1);
            QCOMPARE(onServer.payments.first().amount, u"10.00"_s);
        }
        QVERIFY(!controller->busy());
    }

    // A resend repeats a close that went out before: a keychain that cannot read its record then
    // says nothing of that close, which stays pending with its record. Unlocked, the same close
    // goes once more under its ComId, and nothing else is written.
    void keychainFailingAtAResendLeavesTheClosePending()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        FakeSecureStorage &keychain = *_platform.secureStorage;
        failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::RequestLost));
        connect(&_server, &FakeBackoffice::requestReceived, this, [&keychain](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Close"_s)
                keychain.failReads = true;
        });
        press(*controller, u"Fechar"_s);

        QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 1);
        QCOMPARE(_pos->commits(u"POS.Close"_s), 0);
        QCOMPARE(host.snacks, QStringList{pendingText});
        QVERIFY(keychain.values.contains(keyOf(ticket)));
        QVERIFY(!controller->busy());

        keychain.failReads = false;
        disconnect(&_server, &FakeBackoffice::requestReceived, this, nullptr);
        host.snacks.clear();
        const QString comId = _server.requestsFor(u"POS.Close"_s).first().job.value(u"ComId"_s);
        _server.clearRequests();
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        press(*controller, u"Fechar"_s);
        QCOMPARE(writesSent(), QStringList{u"POS.Close"_s});
        QCOMPARE(_server.requestsFor(u"POS.Close"_s).first().job.value(u"ComId"_s), comId);
        QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
        QVERIFY2(host.snacks.isEmpty(), qPrintable(host.snacks.join(u" | "_s)));
        QCOMPARE(host.previews.size(), 1);
        QCOMPARE(closeRecords(), 0);
    }

    // The cashier confirms the release of a pending close and the keychain refuses to let its
    // record go: the point of sale says so in the interface language, and nothing changes (the
    // record stays, nothing is written to the ticket).
    void releaseRefusedByTheKeychainKeepsTheRecord_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pt")
            << u"pt-PT"_s
            << u"Não foi possível libertar o fecho pendente: o cofre de chaves do sistema não aceitou a "
               u"alteração. Desbloqueie o cofre de chaves e tente de novo."_s;
        QTest::newRow("en") << u"en-GB"_s
                            << u"Could not release the pending close: the system keychain did not accept the change. "
                               u"Unlock the keychain and try again."_s;
    }
    void releaseRefusedByTheKeychainKeepsTheRecord()
    {
        QFETCH(QString, language);
        QFETCH(QString, shown);
        QVERIFY(!vlShippedAsset(VlTranslations::assetPath).isEmpty());
        const auto restore = vlShippedCatalogueIn(language);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        const QString record = u"{\"fingerprint\":\"%1\",\"comId\":\"E1PENDING\"}"_s.arg(QString(64, u'a'));
        _platform.secureStorage->values.insert(keyOf(ticket), record);
        _platform.secureStorage->failWrites = true;
        CloseHost host;
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        host.pendingChoice = u"release"_s;
        host.confirmRelease = true;
        auto controller = controllerFor(host, u"5"_s);
        controller->setLocaleCode(language);
        press(*controller, u"Fechar"_s);

        QCOMPARE(host.snacks.size(), 2); // the close left pending, then the release refused
        QCOMPARE(host.snacks.last(), shown);
        QCOMPARE(controller->status().value_or(QString()), shown);
        QCOMPARE(_platform.secureStorage->values.value(keyOf(ticket)), record);
        QCOMPARE(closeRecords(), 1);
        QCOMPARE(writesSent(), QStringList());
        QVERIFY(!_pos->ticket(ticket)->closed);
        QCOMPARE(host.historyOpened, 0);
        QVERIFY(!controller->busy());
    }

    // An entry commit answered for this request (its ComId and table) but naming another
    // operation did not commit the entry: the operator reads that it is not registered yet, and
    // the lines stay as they were. Said of the resend after a lost first send, it says nothing of
    // that first send: the entry may have been registered.
    void entryCommitAnsweredAsAnotherOperation_data()
    {
        QTest::addColumn<bool>("firstLost");
        QTest::addColumn<QString>("shown");
        QTest::newRow("answered as a read") << false << u"A entrada ainda não foi registada."_s;
        QTest::newRow("the resend answered as a read")
            << true
            << u"O servidor não confirmou a entrada: pode ter sido registada. Antes de a repetir, use Outros › "
               u"Atualizar talão: se as linhas desapareceram, a entrada foi registada."_s;
    }
    void entryCommitAnsweredAsAnotherOperation()
    {
        QFETCH(bool, firstLost);
        QFETCH(QString, shown);
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s, u"FS"_s, PosTerminal::restaurante2);
        QVERIFY(sellMenu(*controller));
        _pos->setEntryCommitsTakenAsReads(1);
        if (firstLost) {
            auto left = std::make_shared<int>(1);
            connect(&_server, &FakeBackoffice::requestReceived, this, [this, left](const FakeSoapRequest &r) {
                if (r.action() == u"POS.Entry"_s && r.job.value(u"Query"_s) == u"Commit"_s && *left > 0) {
                    --*left;
                    _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
                }
            });
        }
        press(*controller, u"Fechar"_s);

        int commits = 0;
        for (const FakeSoapRequest &r : _server.requestsFor(u"POS.Entry"_s))
            commits += r.job.value(u"Query"_s) == u"Commit"_s ? 1 : 0;
        QCOMPARE(commits, firstLost ? 2 : 1);
        QCOMPARE(host.snacks, QStringList{shown});
        QCOMPARE(controller->lines().size(), 1);
        QCOMPARE(_pos->temporaryLines(u"5"_s).size(), 1);
        QVERIFY(!_pos->openTicketOf(u"5"_s).has_value());
    }

    // The payment page's discount and table join are writes: on a ticket whose close is pending
    // (the one paid, or one joined into it) they would reach a document the server may have
    // issued. They ask the same standing first and write nothing; a keychain that cannot be read
    // cannot tell, and writes nothing either.
    void paymentPageWritesNothingToAPendingTicket_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("pending"); // "paid", "joined" or "unreadable"
        QTest::addColumn<QString>("shown");
        QTest::newRow("discount on the pending ticket") << u"POS.Discount"_s << u"paid"_s << pendingText;
        QTest::newRow("join into the pending ticket") << u"POS.JoinTables"_s << u"paid"_s << pendingText;
        QTest::newRow("join of a pending ticket") << u"POS.JoinTables"_s << u"joined"_s << pendingText;
        QTest::newRow("discount, keychain unreadable")
            << u"POS.Discount"_s << u"unreadable"_s << ui(u"closeRecordUnavailable"_s);
    }
    void paymentPageWritesNothingToAPendingTicket()
    {
        QFETCH(QString, write);
        QFETCH(QString, pending);
        QFETCH(QString, shown);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        const QString other = _pos->openTicket(u"3"_s, {u"IMP"_s});
        // The close of that ticket went out from another till's page meanwhile (its record written
        // while the page is open): its answer is unknown, its ticket reads open.
        const QString pendingTicket = pending == u"paid"_s ? ticket : other;
        PosCloseRecord record;
        record.fingerprint = QString(64, u'a');
        record.comId = u"E1PENDING"_s;
        record.check.place = {pendingTicket, pending == u"paid"_s ? u"5"_s : u"3"_s, false};
        CloseHost host;
        QString failure;
        host.onPayment = [&](const ClassicPaymentInputs &in) {
            if (pending == u"unreadable"_s)
                _platform.secureStorage->failReads = true;
            else
                _platform.secureStorage->values.insert(keyOf(pendingTicket), record.toText());
            failure = write == u"POS.Discount"_s ? failureOf(in.onDiscount(mpq_class(10), mpq_class(0)))
                                                 : failureOf(in.onJoinTables({other}));
        };
        auto controller = controllerFor(host, u"5"_s);
        press(*controller, u"Fechar"_s);

        QCOMPARE(host.asked.size(), 1);
        QCOMPARE(failure, shown);
        QCOMPARE(_server.requestsFor(write).size(), 0);
        QCOMPARE(_pos->commits(write), 0);
        QCOMPARE(_pos->ticket(ticket)->totalCents(), qint64(1000));
        QVERIFY(!_pos->ticket(other)->annulled);
        QVERIFY(!controller->busy());
    }
};

QTEST_MAIN(TestCloseKnownOutcomes)
#include "tst_close_known_outcomes.moc"
