#include "close_fixture.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "foundation/localisation/pos_text.h"
#include "platform/platform_registry.h"
#include "pos/core/pos_close_reply.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_sale_close.h"
#include "pos/core/pos_service.h"
#include "pos/screens/classic_close_flow.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos_test_fixture.h"
#include "shipped_assets.h"
#include "test_helpers.h"

#include <QRegularExpression>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = FakeSoapReply;
using CloseTest::CloseHost;
using CloseTest::pendingText;
using CloseTest::request;
using CloseTest::ui;

namespace {

// What the console received while a test ran.
QStringList &console()
{
    static QStringList lines;
    return lines;
}

void keepConsole(QtMsgType, const QMessageLogContext &, const QString &message)
{
    console().append(message);
}

} // namespace

// How a close whose outcome is not plain is settled: by reading the server, never by a second
// close sent on a guess; an issued part is never dropped; a refusal is only what says so; and
// nothing is written for a close that could not be recorded.
class TestCloseSettlement : public CloseTest::CloseFixture
{
    Q_OBJECT

    // Reads of a ticket by number (POS.Get 2.0) that reach the server after the first POS.Close:
    // the first `lost` of them are lost on the way back.
    void loseReadBacks(int lost)
    {
        auto closeSeen = std::make_shared<bool>(false);
        auto left = std::make_shared<int>(lost);
        connect(&_server, &FakeBackoffice::requestReceived, this, [this, closeSeen, left](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Close"_s)
                *closeSeen = true;
            else if (*closeSeen && r.action() == u"POS.Get"_s && r.job.value(u"Version"_s) == u"2.0"_s && *left > 0) {
                --*left;
                _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
            }
        });
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void init()
    {
        setUpClose(1500ms);
        _pos->install(_server);
    }
    void cleanup() { tearDownClose(); }

    // The close reply is lost after the server issued the document, and so are the first
    // read-backs: the ticket is read again, never closed a second time.
    void lostCloseAndLostReadBackSendOneClose_data()
    {
        QTest::addColumn<int>("lostReads");
        QTest::addColumn<bool>("issued");
        QTest::newRow("first read-back lost") << 1 << true;
        QTest::newRow("two read-backs lost") << 2 << true;
        QTest::newRow("every read-back lost") << 1000 << false;
    }
    void lostCloseAndLostReadBackSendOneClose()
    {
        QFETCH(int, lostReads);
        QFETCH(bool, issued);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        auto controller = controllerFor(host, u"5"_s);
        failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::LoseAfterCommit));
        loseReadBacks(lostReads);
        press(*controller, u"Fechar"_s);

        QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 1);
        QCOMPARE(closedDocuments(), 1);
        QVERIFY(_pos->ticket(ticket)->closed);
        if (issued) {
            QCOMPARE(host.previews.size(), 1);
            QVERIFY2(host.snacks.isEmpty(), qPrintable(host.snacks.join(u" | "_s)));
            QCOMPARE(closeRecords(), 0);
        } else {
            // Pending, not failed: the record stays and the way out is offered.
            QVERIFY(host.previews.isEmpty());
            QCOMPARE(host.snacks, QStringList{pendingText});
            QCOMPARE(closeRecords(), 1);
        }
        QVERIFY(!controller->busy());
    }

    // A partial close acknowledged (Status OK, this ComId) with a field missing was issued: the
    // part is read back by number and shown, or, when the reply does not say which document it
    // is, the close stays pending with its record. Never an error and a dropped record.
    void acknowledgedPartialWithAFieldMissing_data()
    {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no remaining ticket") << u"Talao_Restante"_s << true;
        QTest::newRow("no issued ticket") << u"Talao_Emitido"_s << false;
    }
    void acknowledgedPartialWithAFieldMissing()
    {
        QFETCH(QString, dropped);
        QFETCH(bool, shown);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s, u"IMP"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        vlRun(controller->_ticket());
        ClassicPaymentRequest partial = request(u"FS"_s, u"1.50"_s);
        partial.partialLines = {PosPartialCloseLine::fromLinha(controller->ticketRows().at(1), 1)};
        host.answers = {partial};
        _server.setReplyRewrite(u"POS.PartialClose"_s, [dropped](const FakeSoapRequest &, Reply reply) {
            reply.rowsXml.remove(QRegularExpression(u"<"_s + dropped + u">[^<]*</"_s + dropped + u">"_s));
            return reply;
        });
        press(*controller, u"Fechar"_s);

        QCOMPARE(_pos->commits(u"POS.PartialClose"_s), 1);
        QCOMPARE(closedDocuments(), 1);
        if (shown) {
            QVERIFY2(host.snacks.isEmpty(), qPrintable(host.snacks.join(u" | "_s)));
            QCOMPARE(host.previews.size(), 1);
            QCOMPARE(host.previews.first().total, u"1,50"_s);
            QVERIFY(host.previews.first().number.has_value());
            QCOMPARE(controller->ticketNumber(), ticket);
            QCOMPARE(controller->lines().size(), 1);
            QCOMPARE(closeRecords(), 0);
        } else {
            QVERIFY(host.previews.isEmpty());
            QCOMPARE(host.snacks, QStringList{pendingText});
            QCOMPARE(closeRecords(), 1);
        }
    }

    // A refusal is read from the reply's structure: words inside values are values.
    void refusalIsReadFromTheStructure_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("refused");
        const QString accepted = u"<Resultado><Status>OK</Status><Talao>12</Talao><Nome>%1</Nome></Resultado>"_s;
        QTest::newRow("customer Exception, Lda") << accepted.arg(u"Exception, Lda"_s) << false;
        QTest::newRow("customer Erro_Zero Fault Error") << accepted.arg(u"Erro_Zero Fault Error"_s) << false;
        QTest::newRow("escaped accepted with the words")
            << u"<MobResult>&lt;Status&gt;OK&lt;/Status&gt;&lt;Obs&gt;no error, no fault&lt;/Obs&gt;</MobResult>"_s
            << false;
        QTest::newRow("error row")
            << u"<Resultado><Status>ERRO</Status><Error>ERRO_TALAO_SERIE_NULA</Error></Resultado>"_s << true;
        QTest::newRow("error without status") << u"<Resultado><Erro>Sem série</Erro></Resultado>"_s << true;
        QTest::newRow("status alone") << u"<Resultado><Status>ERRO_TALAO_FECHADO</Status></Resultado>"_s << true;
        QTest::newRow("escaped status")
            << u"<MobResult>&lt;Resultado&gt;&lt;Status&gt;NOK&lt;/Status&gt;&lt;/Resultado&gt;</MobResult>"_s << true;
        QTest::newRow("fault") << u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                                  u"<soap:Fault><faultcode>soap:Server</faultcode><faultstring>x</faultstring>"
                                  u"</soap:Fault></soap:Body></soap:Envelope>"_s
                               << true;
    }
    void refusalIsReadFromTheStructure()
    {
        QFETCH(QString, reply);
        QFETCH(bool, refused);
        QCOMPARE(PosCloseReply::refuses(reply), refused);
    }

    // Escaped documents are read as deep as the reply's rows are: a refusal there refuses, and a
    // reply nested deeper is unreadable (settled by reading), never taken as accepted. The close's
    // accepted replies, as the server words them, carry no escaped document at all.
    void nestingIsABoundOnTheRead_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("readable");
        const auto envelope = [](const QString &result) -> QString {
            return u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                   u"xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><MobResponse><MobResult>"_s +
                   result + u"</MobResult></MobResponse></soap:Body></soap:Envelope>"_s;
        };
        const auto escapedIn = [&](QString document, int levels) -> QString {
            for (int level = 0; level < levels; ++level)
                document = u"<MobResult>"_s + Reply::escape(document) + u"</MobResult>"_s;
            return envelope(document);
        };
        const QString exception =
            u"<Resultado><Exception>System.Exception: Stock insuficiente para o artigo.</Exception></Resultado>"_s;
        const QString accepted = u"<Resultado><Status>OK</Status><Talao>101</Talao></Resultado>"_s;
        QTest::newRow("the accepted close") << envelope(accepted) << false << true;
        QTest::newRow("the accepted part")
            << envelope(u"<Resultado><Status>OK</Status><ComId>0a1b2c3d4e5f20261217222731851502007</ComId>"
                        u"<Talao_Emitido>102</Talao_Emitido><Talao_Restante>101</Talao_Restante></Resultado>"_s)
            << false << true;
        QTest::newRow("an exception escaped six deep") << escapedIn(exception, 6) << true << true;
        QTest::newRow("an exception escaped eight deep") << escapedIn(exception, 8) << true << true;
        QTest::newRow("an acceptance escaped eight deep") << escapedIn(accepted, 8) << false << true;
        QTest::newRow("an exception escaped nine deep") << escapedIn(exception, 9) << false << false;
        QTest::newRow("an acceptance escaped nine deep") << escapedIn(accepted, 9) << false << false;
    }
    void nestingIsABoundOnTheRead()
    {
        QFETCH(QString, reply);
        QFETCH(bool, refused);
        QFETCH(bool, readable);
        QCOMPARE(PosCloseReply::refuses(reply), refused);
        QCOMPARE(PosCloseReply::readable(reply), readable);
        QCOMPARE(PosCloseReply::accepts(reply), readable && !refused);
        // What the close makes of it: a reply too deep to read may have been committed, and is read back.
        const PosCloseReplyKind kind = !readable ? PosCloseReplyKind::mayHaveCommitted
                                       : refused ? PosCloseReplyKind::refused
                                                 : PosCloseReplyKind::accepted;
        QCOMPARE(PosSaleClose::classify(false, reply, u"C1"_s, 200, false), kind);
        if (refused)
            QCOMPARE(PosCloseReply::refusal(reply).value_or(QString()), u"Stock insuficiente para o artigo."_s);
    }

    // An accepted close that echoes a customer named with such a word is kept as accepted.
    void closeForCustomerExceptionLdaIsAccepted()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        ClassicPaymentRequest paid = request(u"FS"_s, u"10.00"_s);
        paid.customerName = u"Exception, Lda"_s;
        host.answers = {paid};
        auto controller = controllerFor(host, u"5"_s);
        _server.setReplyRewrite(u"POS.Close"_s, [](const FakeSoapRequest &r, Reply reply) {
            reply.rowsXml.replace(u"</Resultado>"_s,
                                  u"<Nome>"_s + Reply::escape(r.field(u"Nome"_s)) + u"</Nome></Resultado>"_s);
            return reply;
        });
        press(*controller, u"Fechar"_s);
        QCOMPARE(_server.requestsFor(u"POS.Close"_s).value(0).field(u"Nome"_s), u"Exception, Lda"_s);
        QVERIFY2(host.snacks.isEmpty(), qPrintable(host.snacks.join(u" | "_s)));
        QCOMPARE(host.previews.size(), 1);
        QVERIFY(_pos->ticket(ticket)->closed);
        QCOMPARE(closeRecords(), 0);
    }

    // Without a keychain to keep the close's record in, nothing is written: no customer, no
    // payment, no close; the cashier reads what is missing, in the point of sale's own words in
    // every language it speaks.
    void noKeychainWritesNothing_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("language");
        for (const QString &language : vlPosLanguages()) {
            QTest::addRow("no keychain registered, %s", qPrintable(language))
                << false << false << u"closeRecordUnavailable"_s << language;
            QTest::addRow("keychain not reachable, %s", qPrintable(language))
                << true << false << u"closeRecordUnavailable"_s << language;
            // It reads (no record is pending) but refuses to write: a record could not be kept.
            QTest::addRow("keychain refuses writes, %s", qPrintable(language))
                << true << true << u"closeRecordNotWritable"_s << language;
        }
    }
    void noKeychainWritesNothing()
    {
        QFETCH(bool, registered);
        QFETCH(bool, readable);
        QFETCH(QString, key);
        QFETCH(QString, language);
        const auto restore = vlShippedTextsIn(language);
        const QString shown = PosText::fromCode(language).ui(key);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        _pos->addCustomer(u"41"_s, u"Padaria Lusitana"_s, u"508332214"_s, u"compras@padaria.pt"_s);
        CloseHost host;
        ClassicPaymentRequest paid = request(u"FS"_s, u"10.00"_s, u"M"_s);
        paid.taxId = u"508332214"_s;
        paid.customerCode = u"41"_s;
        host.answers = {paid};
        auto controller = controllerFor(host, u"5"_s);
        controller->setLocaleCode(language);
        if (registered) {
            _platform.secureStorage->failReads = !readable;
            _platform.secureStorage->failWrites = true;
        } else {
            PlatformRegistry::instance().set(QString::fromLatin1(PlatformComponent::SecureStorage), nullptr);
        }
        _server.clearRequests();
        press(*controller, u"Fechar"_s);
        QCOMPARE(writesSent(), QStringList());
        QCOMPARE(host.snacks, QStringList{shown});
        QVERIFY(!_pos->ticket(ticket)->closed);
        QVERIFY(_pos->ticket(ticket)->payments.isEmpty());
        QVERIFY(!controller->busy());
    }

    // The console gets a short excerpt of a refused close's reply, without control characters; the
    // cashier reads the point of sale's words for it.
    void refusedReplyGoesToTheConsoleShortAndClean()
    {
        // Line breaks and an 8-bit terminal escape (CSI) are legal in a reply; none reaches the console.
        const QString refusal = u"<Resultado><Status>ERRO</Status><Error>ERRO_QUALQUER\r\n\t"_s + QChar(0x9b) +
                                u"2J"_s + QString(20000, u'x') + u"</Error></Resultado>"_s;
        _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        auto controller = controllerFor(host, u"5"_s);
        failNextOf(u"POS.Close"_s, Reply::xml(refusal));
        console().clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepConsole);
        press(*controller, u"Fechar"_s);
        qInstallMessageHandler(previous);
        QCOMPARE(host.snacks, QStringList{ui(u"serverCloseError"_s)});
        QStringList lines;
        for (const QString &line : std::as_const(console()))
            if (line.startsWith(u"Classic POS.Close erro: "_s))
                lines.append(line);
        QCOMPARE(lines.size(), 1);
        const QString line = lines.first();
        QVERIFY2(line.startsWith(u"Classic POS.Close erro: <"_s) && line.contains(u"ERRO_QUALQUER"_s),
                 qPrintable(line));
        QVERIFY2(line.size() < 700, qPrintable(QString::number(line.size())));
        for (const QChar c : line)
            QVERIFY2(c.category() != QChar::Other_Control, qPrintable(QString::number(c.unicode(), 16)));
    }
};

QTEST_MAIN(TestCloseSettlement)
#include "tst_close_settlement.moc"
