/*
 * Checks what PosService sends for point-of-sale actions and how it judges the replies, against a
 * fake backoffice server. Data rows hold an action as a Call, a function from session data to a
 * coroutine, so that one test body can run actions with different result types. One group compares
 * the request text, one expects a refusal before anything is sent, and the reply tests feed in
 * answers and compare the resulting message. Server and platform are shared by the class and reset
 * before each data row, which the request counts depend on.
 */
#include "fake_backoffice.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_registry.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_fiscal_parser.h"
#include "pos/core/pos_iva_parser.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_soap_rows.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include <QStandardPaths>
#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;
using Reply = FakeSoapReply;
using Call = std::function<QCoro::Task<void>(GlobalData)>;

// QTest columns need the type declared to the metatype system. The macro has to stand at global
// scope, hence its place before the unnamed namespace.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(FakeSoapReply)

namespace {

// Runs an action and drops its answer; errors pass to the caller.
template <typename T> Call ignoring(std::function<QCoro::Task<T>(GlobalData)> action)
{
    // The coroutine reads action from the closure, not from its own frame, so the Call must stay
    // alive until the task has finished. The test bodies keep it in a local variable while vlRun
    // works. The session data is a parameter and is safely held in the frame.
    return [action](GlobalData data) -> QCoro::Task<void> { co_await action(std::move(data)); };
}

// Names the result type once for actions that return reply text. The compiler cannot deduce T from
// a lambda, which is why other rows write ignoring with an explicit type.
Call reply(std::function<QCoro::Task<std::optional<QString>>(GlobalData)> action)
{
    return ignoring<std::optional<QString>>(std::move(action));
}

// Turns the outcome of a call into text that a data row can state. An exception that is not a
// PosException passes through and fails the test.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const PosException &error) {
        return error.message();
    }
    // A marker instead of an empty string, so that an error with an empty message cannot pass for
    // success.
    return u"<no error>"_s;
}

// Tests compare bytes, so the XML declaration, the order of the namespaces and the spacing are
// part of the expectation.
const QString indentedHead = u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                             "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                             "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"_s;
// Used by the copy, discount and join rows, whose requests carry no XML declaration and just one
// namespace on the envelope.
const QString compactHead = u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"_s;

// Builds the complete request text around one action. The inner part goes in as it is, so rows
// must write it already escaped. The Session element is the escaped form of the default id in
// session() and must change together with it.
QString expectedBody(bool compact, const QString &comId, const QString &inner)
{
    return (compact ? compactHead : indentedHead) +
           u"<soap:Body><Mob xmlns=\"http://velmora.example/backoffice/\"><Session>S&amp;1&lt;x&gt;</Session>"
           "<job><xml ComId=\""_s +
           comId + u"\">"_s + inner + u"</xml></job></Mob></soap:Body></soap:Envelope>"_s;
}

// A close request that passes the local checks: an FT with a tax number that is not generic. Rows
// change a few fields to provoke one refusal. Name and email contain characters that XML has to
// escape, and the phone stays unset.
PosCloseRequest closeRequest()
{
    PosCloseRequest r;
    r.amount = u"0"_s;
    r.contribuinte = u"501234567"_s;
    r.documentType = u"FT"_s;
    r.email = u"ana&co@example.pt"_s;
    r.name = u"Ana <\"Zé\"> & filhos"_s;
    r.paymentType = u"N"_s;
    r.series = u"A"_s;
    r.ticket = u"120"_s;
    return r;
}

} // namespace

class TestPosActions : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};

    // The default id contains an ampersand and angle brackets, so each golden request also tests
    // the escaping of the session.
    GlobalData session(const QString &sessionId = u"S&1<x>"_s) const
    {
        return GlobalData(u"E1"_s, sessionId, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s, u"Loja"_s, {}, {}, u"1"_s, {},
                          _server.baseUrl());
    }
    int sent() const { return int(_server.requests().size()); }

private Q_SLOTS:
    // The server starts once for the class, so its address stays the same from row to row.
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    // QTest calls this before each data row too, so handlers and recorded requests of one row do
    // not reach the next.
    void init() { _platform = PosTestFixture::reset(_server); }

    void goldenEnvelopes_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("inner");
        using S = PosService;
        QTest::newRow("open tickets") << reply([](GlobalData d) { return S::getMesasAbertas(d); }) << false
                                      << u"<Action>POS.Get</Action><Version>0.1</Version><Query>%</Query>"_s;
        QTest::newRow("history") << reply([](GlobalData d) { return S::getHistoricoUltimos50(d); }) << false
                                 << u"<Action>POS.Get</Action><Version>0.2</Version><Query>%</Query>"_s;
        // The table text is trimmed, loses its leading zero and is sent with a minus sign: " 05 "
        // becomes -5. A ticket number, as in getTalaoCompleto, goes out without a sign.
        QTest::newRow("table ticket") << reply([](GlobalData d) { return S::getMesaTalao(d, u" 05 "_s, false); })
                                      << false << u"<Action>POS.Get</Action><Version>0.1</Version><Query>-5</Query>"_s;
        // The command card flag changes just the version, from 0.1 to 0.3; the number is still
        // negated.
        QTest::newRow("command card ticket")
            << reply([](GlobalData d) { return S::getMesaTalao(d, u"7"_s, true); }) << false
            << u"<Action>POS.Get</Action><Version>0.3</Version><Query>-7</Query>"_s;
        // The ticket text is passed on with its spaces, unlike the table numbers above.
        QTest::newRow("ticket, untrimmed")
            << reply([](GlobalData d) { return S::getTalaoCompleto(d, u" 12 "_s); }) << false
            << u"<Action>POS.Get</Action><Version>1.0</Version><Query> 12 </Query>"_s;
        QTest::newRow("ticket with fiscal fields")
            << reply([](GlobalData d) { return S::getTalaoCompleto(d, u"12"_s, u"2.0"_s); }) << false
            << u"<Action>POS.Get</Action><Version>2.0</Version><Query>12</Query>"_s;
        // Here the table has an element of its own, without the minus sign, and Query stays empty.
        QTest::newRow("lines") << reply([](GlobalData d) { return S::getMesaLinhas(d, u"007"_s); }) << false
                               << u"<Action>POS.Lines</Action><Version>1.0</Version><Query></Query>"
                                  "<Table>7</Table>"_s;
        QTest::newRow("tables") << reply([](GlobalData d) { return S::vavAzeTables(d); }) << false
                                << u"<Action>POS.Tables</Action><Version>1.0</Version><Query>%</Query>"_s;
        QTest::newRow("config") << reply([](GlobalData d) { return S::vavAzeConfig(d); }) << false
                                << u"<Action>POS.Config</Action><Version>1.0</Version><Query></Query>"_s;
        // A blank customer is sent as entity 0. The search text is trimmed before it is escaped,
        // and the é stays a plain character.
        QTest::newRow("products, no customer")
            << reply([](GlobalData d) { return S::searchProdutos(d, u"  "_s, u" caf<é & \"x\" "_s); }) << false
            << u"<Action>POS.ReadProduct</Action><Version>2.0</Version><Query>caf&lt;é &amp; &quot;x&quot;</Query>"
               "<Entity>0</Entity><Reference></Reference>"_s;
        // Shows the defaults: a blank position becomes 00, and a price and discount that are not
        // given become 0. Command and reference are trimmed, and table 05 becomes 5.
        QTest::newRow("insert, defaults")
            << reply([](GlobalData d) { return S::insertPOS(d, u" I "_s, u"05"_s, u" "_s, 2, u" REF&1 "_s, u"1.0"_s); })
            << false
            << u"<Action>POS.Insert</Action><Version>1.0</Version><Query></Query><Command>I</Command>"
               "<Reference>REF&amp;1</Reference><Quantity>2</Quantity><Price>0</Price><Discount>0</Discount>"
               "<Table>5</Table><Position>00</Position>"_s;
        // A given position of -1 is kept, and the price stays text, so 1.50 does not lose its last
        // zero.
        QTest::newRow("insert, command card with price")
            << reply([](GlobalData d) {
                   return S::insertPOS(d, u"E"_s, u"12"_s, u" -1 "_s, 1, u"CAFE"_s, u"2.0"_s, u" 1.50 "_s, u"10"_s);
               })
            << false
            << u"<Action>POS.Insert</Action><Version>2.0</Version><Query></Query><Command>E</Command>"
               "<Reference>CAFE</Reference><Quantity>1</Quantity><Price>1.50</Price><Discount>10</Discount>"
               "<Table>12</Table><Position>-1</Position>"_s;
        // The arguments are not in the order of the elements: the first is the entity (123), the
        // fourth the ticket (120), which goes into Query. A null position becomes 00, as in
        // insertPOS.
        QTest::newRow("vat") << reply([](GlobalData d) {
            return S::posVat(d, u" 123 "_s, u"3"_s, QString(), u" 120 "_s, u" PT<999> "_s);
        }) << false
                             << u"<Action>Pos.Vat</Action><Version>2.0</Version><Query>120</Query><Table>3</Table>"
                                "<Position>00</Position><VatNumber>PT&lt;999&gt;</VatNumber><Entity>123</Entity>"_s;
        // The ticket is sent twice, in Query and in Talao. The amount goes out as entered, with
        // its decimal comma.
        QTest::newRow("payment add")
            << reply([](GlobalData d) {
                   return S::addTalaoPaymentPOS(d, {u"NU"_s, u"Numerário & troco"_s, u"5,00"_s}, u"120"_s);
               })
            << false
            << u"<Action>POS.Payment.Add</Action><Version>1.0</Version><Query>120</Query><Talao>120</Talao>"
               "<Payment_Type>NU</Payment_Type><Amount>5,00</Amount><Method>Numerário &amp; troco</Method>"_s;
        // The ticket text is escaped in both places where it appears.
        QTest::newRow("payment clear")
            << reply([](GlobalData d) { return S::clearTalaoPaymentsPOS(d, u"1<2"_s); }) << false
            << u"<Action>POS.Payment.Clear</Action><Version>1.0</Version><Query>1&lt;2</Query>"
               "<Talao>1&lt;2</Talao>"_s;
        // The spaces around the ticket are kept here, although posVat trims the same value.
        QTest::newRow("vat summary") << reply([](GlobalData d) { return S::getIvaResumo(d, u" 120 "_s); }) << false
                                     << u"<Action>Pos.IVA</Action><Version>1.0</Version><Query> 120 </Query>"_s;
        // The apostrophe has to be escaped as well. QString::toHtmlEscaped leaves it alone, so
        // that function by itself would not meet this row.
        QTest::newRow("report") << reply([](GlobalData d) { return S::vavAzeReport(d, u"X'1"_s); }) << false
                                << u"<Action>Pos.Report</Action><Version>1.0</Version><Query>X&apos;1</Query>"_s;
        QTest::newRow("entity") << reply([](GlobalData d) { return S::readEntityDetail(d, u" 123 "_s); }) << false
                                << u"<Action>ReadEntity</Action><Version>1.0</Version><Query>123</Query>"_s;
        QTest::newRow("entity search") << reply([](GlobalData d) {
            return S::_searchParties(d, u" Ana \"Zé\" "_s);
        }) << false << u"<Action>ReadEntity</Action><Version>2.0</Version><Query>Ana &quot;Zé&quot;</Query>"_s;
        QTest::newRow("addresses") << reply([](GlobalData d) { return S::readEntityAddresses(d, u" 123 "_s); }) << false
                                   << u"<Action>ReadAddress</Action><Version>2.0</Version><Query></Query>"
                                      "<Entity>123</Entity>"_s;
        QTest::newRow("email candidates")
            << reply([](GlobalData d) { return S::searchDocumentEmailsByVat(d, u" 123456789 "_s); }) << false
            << u"<Action>POS.Email.Candidates</Action><Version>1.0</Version><Query>123456789</Query>"
               "<VatNumber>123456789</VatNumber>"_s;
        // A blank language falls back to the PT of the session, and document 007 is sent as 7.
        QTest::newRow("email payload, session language")
            << reply([](GlobalData d) { return S::getDocumentEmailPayload(d, u" 007 "_s, u" "_s); }) << false
            << u"<Action>ReadDocumentEmailPayload</Action><Version>1.0</Version><Query>7</Query>"
               "<Document>7</Document><Codigo_Lingua>PT</Codigo_Lingua>"_s;
        QTest::newRow("email payload, given language")
            << reply([](GlobalData d) { return S::getDocumentEmailPayload(d, u"12"_s, u" en "_s); }) << false
            << u"<Action>ReadDocumentEmailPayload</Action><Version>1.0</Version><Query>12</Query>"
               "<Document>12</Document><Codigo_Lingua>en</Codigo_Lingua>"_s;
        // The unset phone still produces an empty element. An FT carries none of the four origin
        // elements that the credit note below adds.
        QTest::newRow("close")
            << reply([](GlobalData d) { return S::closePOS(d, closeRequest()); }) << false
            << u"<Action>POS.Close</Action><Version>1.0</Version><Query>120</Query><Doc_Type>FT</Doc_Type>"
               "<Serie>A</Serie><Payment_Type>N</Payment_Type><Amount>0</Amount>"
               "<Contribuinte>501234567</Contribuinte><Nome>Ana &lt;&quot;Zé&quot;&gt; &amp; filhos</Nome>"
               "<Telefone></Telefone><Email>ana&amp;co@example.pt</Email>"_s;
        // The document type goes out as written, nc, although it was recognised as a credit note,
        // while the origin type is trimmed and put in upper case: " vb " becomes VB.
        QTest::newRow("credit note close")
            << reply([](GlobalData d) {
                   PosCloseRequest r = closeRequest();
                   r.documentType = u"nc"_s;
                   r.originDocumentType = u" vb "_s;
                   r.originSeries = u"2026A"_s;
                   r.originNumber = u"12"_s;
                   r.reason = u"Devolução <parcial>"_s;
                   return S::closePOS(d, r);
               })
            << false
            << u"<Action>POS.Close</Action><Version>1.0</Version><Query>120</Query><Doc_Type>nc</Doc_Type>"
               "<Serie>A</Serie><Payment_Type>N</Payment_Type><Amount>0</Amount>"
               "<Contribuinte>501234567</Contribuinte><Nome>Ana &lt;&quot;Zé&quot;&gt; &amp; filhos</Nome>"
               "<Telefone></Telefone><Email>ana&amp;co@example.pt</Email><Original_Doc_Type>VB</Original_Doc_Type>"
               "<Serial>2026A</Serial><Number>12</Number><Raison>Devolução &lt;parcial&gt;</Raison>"_s;
        // Ticket 0 asks for a new ticket. Discount and amount are written even when zero, with
        // five and two decimals.
        QTest::newRow("copy into a new ticket") << ignoring<PosFieldMap>([](GlobalData d) {
            return S::editTicket(d, u"POS.Copy"_s, u"C-1"_s, u"05"_s, u"0"_s, {u"FS"_s, u"A&B"_s, u"12"_s, 0, 0});
        }) << true
                                                << u"<Action>POS.Copy</Action><Version>1.0</Version><Query>0</"
                                                   u"Query><Table>5</Table>"
                                                   "<Doc_Type>FS</Doc_Type><Serie>A&amp;B</Serie><Number>12</"
                                                   "Number><Discount>0.00000</Discount>"
                                                   "<Amount>0.00</Amount>"_s;
        // The default document fields give empty elements. 12.5 is padded to 12.50000, and 3.456
        // is rounded to 3.46.
        QTest::newRow("discount")
            << ignoring<PosFieldMap>([](GlobalData d) {
                   return S::editTicket(d, u"POS.Discount"_s, u"C-1"_s, u"3"_s, u"120"_s, {{}, {}, {}, 12.5, 3.456});
               })
            << true
            << u"<Action>POS.Discount</Action><Version>1.0</Version><Query>120</Query><Table>3</Table>"
               "<Doc_Type></Doc_Type><Serie></Serie><Number></Number><Discount>12.50000</Discount>"
               "<Amount>3.46</Amount>"_s;
        // Exact halves round away from zero; a double would hold 2.005 as 2.00499...
        QTest::newRow("discount of exact halves")
            << ignoring<PosFieldMap>([](GlobalData d) {
                   // 1/200000 is 0.000005 and becomes 0.00001 at five decimals; 401/200 is 2.005
                   // and becomes 2.01 at two. Fractions keep both halves exact until they are
                   // rounded.
                   return S::editTicket(d, u"POS.Discount"_s, u"C-1"_s, u"3"_s, u"120"_s,
                                        {{}, {}, {}, mpq_class(1, 200000), mpq_class(401, 200)});
               })
            << true
            << u"<Action>POS.Discount</Action><Version>1.0</Version><Query>120</Query><Table>3</Table>"
               "<Doc_Type></Doc_Type><Serie></Serie><Number></Number><Discount>0.00001</Discount>"
               "<Amount>2.01</Amount>"_s;
        QTest::newRow("join tables")
            << ignoring<bool>([](GlobalData d) -> QCoro::Task<bool> {
                   // The list lives in the coroutine frame and so lasts until the awaited join is
                   // done. In a plain lambda that just returned the task, it would be destroyed
                   // first.
                   const QStringList sources{u"8"_s, u"9"_s};
                   co_await S::joinTables(d, u"C-1"_s, u"7"_s, sources);
                   co_return true;
               })
            << true
            << u"<Action>POS.JoinTables</Action><Version>1.0</Version><DestinationTicket>7</DestinationTicket>"
               "<SourceTickets>8,9</SourceTickets>"_s;
    }
    void goldenEnvelopes()
    {
        QFETCH(Call, call);
        QFETCH(bool, compact);
        QFETCH(QString, inner);
        // Registered under the operation name, so the same answer serves the different actions of
        // the rows.
        _server.setHandler(u"Mob"_s, [](const FakeSoapRequest &) { return Reply::xml(u"<Status>OK</Status>"_s); });
        // Copy, discount and join refuse this canned reply; only the request counts here.
        messageOf([&] { vlRun(call(session())); });
        const auto requests = _server.requests();
        QCOMPARE(requests.size(), 1);
        const FakeSoapRequest &request = requests.first();
        // Most actions make their own ComId, which the row cannot know. It is taken from the
        // request and placed in the expected text; the test itself asks just that it is not empty.
        const QString comId = request.job.value(u"ComId"_s);
        QVERIFY(!comId.isEmpty());
        // Compares the raw body and not parsed fields, so a change in escaping, element order or
        // white space fails here.
        QCOMPARE(QString::fromUtf8(request.rawBody), expectedBody(compact, comId, inner));
        // The header value is expected without quotation marks around it.
        QCOMPARE(request.headers.value("soapaction"), QByteArray("http://velmora.example/backoffice/Mob"));
    }

    void refusedBeforeAnyTraffic_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("message");
        using S = PosService;
        // One message covers the different faults of a table number: too large, negative, decimal,
        // empty or not a number.
        const QString badTable = u"Mesa/comanda inválida. Use um número entre 0 e 999999."_s;
        // FT needs a real tax number, and 999999990 is a generic one, so the close is refused
        // locally.
        QTest::newRow("close FT for the generic consumer") << reply([](GlobalData d) {
            PosCloseRequest r = closeRequest();
            r.contribuinte = u"999999990"_s;
            return S::closePOS(d, r);
        }) << u"TAX_ID_REQUIRED"_s;
        // The type is recognised despite its spaces and lower case. closeRequest sets no origin
        // fields, so the reference is missing.
        QTest::newRow("credit note without origin") << reply([](GlobalData d) {
            PosCloseRequest r = closeRequest();
            r.documentType = u" nc "_s;
            return S::closePOS(d, r);
        }) << u"CREDIT_NOTE_REFERENCE_REQUIRED"_s;
        // The origin is complete and a reason is given, so the origin type FT alone causes the
        // refusal. DB follows the same rule as NC.
        QTest::newRow("credit note from an invoice") << reply([](GlobalData d) {
            PosCloseRequest r = closeRequest();
            r.documentType = u"DB"_s;
            r.originDocumentType = u"FT"_s;
            r.originSeries = u"A"_s;
            r.originNumber = u"1"_s;
            r.reason = u"x"_s;
            return S::closePOS(d, r);
        }) << u"CREDIT_NOTE_REFERENCE_REQUIRED"_s;
        // A reason made of spaces counts as missing, even with the origin filled in.
        QTest::newRow("credit note without reason") << reply([](GlobalData d) {
            PosCloseRequest r = closeRequest();
            r.documentType = u"NC"_s;
            r.originDocumentType = u"RC"_s;
            r.originSeries = u"A"_s;
            r.originNumber = u"1"_s;
            r.reason = u"  "_s;
            return S::closePOS(d, r);
        }) << u"CREDIT_NOTE_REFERENCE_REQUIRED"_s;
        // One more than the largest number allowed.
        QTest::newRow("insert, table too big")
            << reply([](GlobalData d) { return S::insertPOS(d, u"I"_s, u"1000000"_s, {}, 1, u"A"_s, u"1.0"_s); })
            << badTable;
        // The minus sign belongs to the request format and is added by the service, so input that
        // already has one is refused.
        QTest::newRow("table ticket, negative")
            << reply([](GlobalData d) { return S::getMesaTalao(d, u"-1"_s, false); }) << badTable;
        QTest::newRow("lines, decimal table")
            << reply([](GlobalData d) { return S::getMesaLinhas(d, u"1.5"_s); }) << badTable;
        QTest::newRow("vat, empty table")
            << reply([](GlobalData d) { return S::posVat(d, u"1"_s, u""_s, {}, u"1"_s, {}); }) << badTable;
        QTest::newRow("copy, bad table") << ignoring<PosFieldMap>([](GlobalData d) {
            return S::editTicket(d, u"POS.Copy"_s, u"C"_s, u"mesa 1"_s, u"0"_s);
        }) << badTable;
        // Table and ticket are valid here, so the refusal comes from the action name, which the
        // message repeats.
        QTest::newRow("unknown edit action") << ignoring<PosFieldMap>([](GlobalData d) {
            return S::editTicket(d, u"POS.Delete"_s, u"C"_s, u"1"_s, u"12"_s);
        }) << u"Invalid argument (action): POS.Delete"_s;
        // Ticket 7 is both destination and source; a ticket cannot be joined into itself.
        QTest::newRow("join into a source") << ignoring<bool>([](GlobalData d) -> QCoro::Task<bool> {
            const QStringList sources{u"7"_s, u"8"_s};
            co_await S::joinTables(d, u"C"_s, u"7"_s, sources);
            co_return true;
        }) << u"Invalid tickets"_s;
        QTest::newRow("join without sources") << ignoring<bool>([](GlobalData d) -> QCoro::Task<bool> {
            const QStringList sources{};
            co_await S::joinTables(d, u"C"_s, u"7"_s, sources);
            co_return true;
        }) << u"Invalid tickets"_s;
        QTest::newRow("join a non-number") << ignoring<bool>([](GlobalData d) -> QCoro::Task<bool> {
            const QStringList sources{u"8a"_s};
            co_await S::joinTables(d, u"C"_s, u"7"_s, sources);
            co_return true;
        }) << u"Invalid tickets"_s;
        // A printed document number is not accepted in place of the numeric id.
        QTest::newRow("email payload, no internal id")
            << reply([](GlobalData d) { return S::getDocumentEmailPayload(d, u"FS A/12"_s); })
            << u"O envio por email exige o ID interno numérico do talão."_s;
        // Leading zeros are dropped, as with 007 above, which leaves 0 here, and 0 is no ticket
        // id.
        QTest::newRow("email payload, zero")
            << reply([](GlobalData d) { return S::getDocumentEmailPayload(d, u"000"_s); })
            << u"O envio por email exige o ID interno numérico do talão."_s;
    }
    void refusedBeforeAnyTraffic()
    {
        QFETCH(Call, call);
        QFETCH(QString, message);
        // The server is ready to answer OK, so a call that slipped past the local checks would be
        // counted and would not fail for want of a reply.
        _server.setHandler(u"Mob"_s, [](const FakeSoapRequest &) { return Reply::xml(u"<Status>OK</Status>"_s); });
        QCOMPARE(messageOf([&] { vlRun(call(session())); }), message);
        QCOMPARE(sent(), 0);
    }

    void editReplyContract_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<FakeSoapReply>("answer"); // "{ComId}" stands for the ComId sent
        QTest::addColumn<QString>("message");      // "<no error>" when the reply confirms
        const QString copyUnconfirmed = u"Não foi possível confirmar POS.Copy. Atualize o talão antes de repetir."_s;
        const QString discountUnconfirmed =
            u"Não foi possível confirmar POS.Discount. Atualize o talão antes de repetir."_s;
        // Builds a reply from the three fields that confirm an edit, so that a row can spoil one
        // of them and leave the other two right.
        auto row = [](const QString &status, const QString &comId, const QString &talao) {
            return Reply::xml(u"<R><Status>"_s + status + u"</Status><ComId>"_s + comId + u"</ComId><Talao>"_s + talao +
                              u"</Talao></R>"_s);
        };
        // For ticket 0 the caller cannot know the new number in advance, so a positive number such
        // as 130 confirms the copy.
        QTest::newRow("copy into a new ticket")
            << u"POS.Copy"_s << u"0"_s << row(u"OK"_s, u"{ComId}"_s, u"130"_s) << u"<no error>"_s;
        // A 0 in the reply only repeats the request and names no new ticket, so the copy stays
        // unconfirmed.
        QTest::newRow("copy into a new ticket, ticket 0 back")
            << u"POS.Copy"_s << u"0"_s << row(u"OK"_s, u"{ComId}"_s, u"0"_s) << copyUnconfirmed;
        QTest::newRow("copy into a new ticket, no number")
            << u"POS.Copy"_s << u"0"_s << row(u"OK"_s, u"{ComId}"_s, u"13a"_s) << copyUnconfirmed;
        QTest::newRow("copy into ticket 12")
            << u"POS.Copy"_s << u"12"_s << row(u"OK"_s, u"{ComId}"_s, u"12"_s) << u"<no error>"_s;
        // When the ticket already exists, the reply must name the same one: 13 does not confirm an
        // edit of 12.
        QTest::newRow("copy into ticket 12, other ticket back")
            << u"POS.Copy"_s << u"12"_s << row(u"OK"_s, u"{ComId}"_s, u"13"_s) << copyUnconfirmed;
        // The status is compared with its case; only OK in capitals confirms.
        QTest::newRow("discount, status in lower case")
            << u"POS.Discount"_s << u"12"_s << row(u"ok"_s, u"{ComId}"_s, u"12"_s) << discountUnconfirmed;
        // The reply looks right but belongs to another request, and the ComId is what reveals it.
        QTest::newRow("discount, another ComId")
            << u"POS.Discount"_s << u"12"_s << row(u"OK"_s, u"C-0"_s, u"12"_s) << discountUnconfirmed;
        // Some replies carry their XML as escaped text, which has to be unescaped before the
        // fields are read. The placeholder contains nothing that escaping changes, so it can still
        // be replaced.
        QTest::newRow("discount, escaped reply")
            << u"POS.Discount"_s << u"12"_s
            << Reply::xml(u"<R><Status>OK</Status><ComId>{ComId}</ComId><Talao>12</Talao></R>"_s.toHtmlEscaped())
            << u"<no error>"_s;
        // An error text from the server is shown as it stands and takes the place of the general
        // message about a missing confirmation.
        QTest::newRow("server error text")
            << u"POS.Discount"_s << u"12"_s
            << Reply::xml(u"<R><Status>ERRO</Status><Error>Desconto acima do limite</Error></R>"_s)
            << u"Desconto acima do limite"_s;
        QTest::newRow("soap fault") << u"POS.Copy"_s << u"12"_s << Reply::fault(u"Talão fechado"_s)
                                    << u"Talão fechado"_s;
        // The reply is lost after the server has taken the request, so the edit may have been
        // made. The message therefore tells the user to refresh the ticket before repeating it.
        QTest::newRow("no reply") << u"POS.Copy"_s << u"12"_s << Reply::withMode(Reply::Mode::LoseAfterCommit)
                                  << copyUnconfirmed;
        // The text begins like a success but breaks off, so it must not count as a confirmation
        // despite HTTP status 200.
        QTest::newRow("not xml") << u"POS.Discount"_s << u"12"_s
                                 << Reply::raw(200, "text/xml", "<Status>OK</Status><ComId>") << discountUnconfirmed;
    }
    void editReplyContract()
    {
        QFETCH(QString, action);
        QFETCH(QString, ticket);
        QFETCH(FakeSoapReply, answer);
        QFETCH(QString, message);
        _server.setHandler(action, [answer](const FakeSoapRequest &request) {
            // Works on a copy, because the captured answer is const inside this lambda and keeps
            // its placeholder.
            FakeSoapReply r = answer;
            r.rowsXml.replace(u"{ComId}"_s, request.job.value(u"ComId"_s));
            return r;
        });
        // Losing a reply is a failure of the connection, so it is set on the server for the next
        // request and not left to the handler alone.
        if (answer.mode == Reply::Mode::LoseAfterCommit)
            _server.failNext(answer);
        PosFieldMap fields;
        // The caller makes the ComId and passes it in, so it can be compared with the one that
        // comes back.
        const QString comId = PosService::newComId(session());
        QCOMPARE(
            messageOf([&] {
                fields = vlRun(PosService::editTicket(session(), action, comId, u"3"_s, ticket, {{}, {}, {}, 5, 0}));
            }),
            message);
        // Exactly one request, also when the reply was lost: a silent second attempt could apply a
        // copy or discount twice.
        QCOMPARE(sent(), 1);
        // fields is assigned only when editTicket returns without an exception, so it is checked
        // just for the confirmed rows.
        if (message == u"<no error>"_s)
            QCOMPARE(fields.value(u"ComId"_s), comId);
    }

    void joinReplyContract_data()
    {
        QTest::addColumn<FakeSoapReply>("answer");
        QTest::addColumn<QString>("message");
        const QString unconfirmed = u"POS.JoinTables: no confirmation"_s;
        // Join confirms differently from the edits: an element named OK that holds Ok, together
        // with the destination ticket.
        QTest::newRow("confirmed") << Reply::xml(u"<R><OK>Ok</OK><Talao_Destino>7</Talao_Destino></R>"_s)
                                   << u"<no error>"_s;
        // The case matters here in the opposite way: the capitals that confirm a copy do not
        // confirm a join.
        QTest::newRow("OK in capitals") << Reply::xml(u"<R><OK>OK</OK><Talao_Destino>7</Talao_Destino></R>"_s)
                                        << unconfirmed;
        // The reply must name the destination asked for, which is 7 in the call below.
        QTest::newRow("other destination")
            << Reply::xml(u"<R><OK>Ok</OK><Talao_Destino>8</Talao_Destino></R>"_s) << unconfirmed;
        QTest::newRow("error text") << Reply::xml(u"<R><Error>Talão de origem fechado</Error></R>"_s)
                                    << u"Talão de origem fechado"_s;
        // An empty body with status 200 is no confirmation, since the join may or may not have
        // happened.
        QTest::newRow("blank reply") << Reply::raw(200, "text/xml", "") << unconfirmed;
    }
    void joinReplyContract()
    {
        QFETCH(FakeSoapReply, answer);
        QFETCH(QString, message);
        _server.setHandler(u"POS.JoinTables"_s, [answer](const FakeSoapRequest &) { return answer; });
        QCOMPARE(
            messageOf([&] {
                // The temporary ComId and ticket list last until the end of the full expression,
                // and so for as long as vlRun is working on the task.
                vlRun(PosService::joinTables(session(), PosService::newComId(session()), u"7"_s, {u"8"_s, u"9"_s}));
            }),
            message);
        // An unconfirmed join is not sent again either.
        QCOMPARE(sent(), 1);
    }

    void sessionAddressFallsBackToConfigured()
    {
        // An unusable session address: the configured server is used instead.
        _server.setHandler(u"Mob"_s, [](const FakeSoapRequest &) { return Reply::xml(u"<R/>"_s); });
        // The configured address has host and port but no scheme, and points to the fake server.
        _platform.preferences->values.insert(u"app_config"_s, u"{\"server\":\"127.0.0.1:%1\"}"_s.arg(_server.port()));
        const GlobalData data(u"E1"_s, u"S"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s, u"Loja"_s, {}, {}, u"1"_s, {},
                              u"ftp://elsewhere/"_s);
        // The ftp address in the session cannot carry the call, so getting an answer shows that
        // the configured address was used; the count below shows that the request reached this
        // server.
        QVERIFY(vlRun(PosService::vavAzeTables(data)).has_value());
        QCOMPARE(sent(), 1);
    }

    void formatMesa_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Refused input and its message share the expected column with the valid results.
        const QString refused = u"Mesa/comanda inválida. Use um número entre 0 e 999999."_s;
        QTest::newRow("zero") << u"0"_s << u"0"_s;
        QTest::newRow("largest") << u"999999"_s << u"999999"_s;
        // Spaces and leading zeros are removed, so the same table has one written form in the
        // requests.
        QTest::newRow("leading zeros, spaces") << u" 007 "_s << u"7"_s;
        QTest::newRow("too big") << u"1000000"_s << refused;
        QTest::newRow("negative") << u"-1"_s << refused;
        QTest::newRow("decimal") << u"1.5"_s << refused;
        QTest::newRow("empty") << u""_s << refused;
        // U+0665 is a digit five to Unicode, but only the characters 0 to 9 are accepted.
        QTest::newRow("arabic-indic digits") << u"\u0665"_s << refused;
    }
    void formatMesa()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QString result;
        // result stays empty when _formatMesa throws, so the comparison below uses the message in
        // that case.
        const QString error = messageOf([&] { result = PosService::_formatMesa(text); });
        QCOMPARE(error == u"<no error>"_s ? result : error, expected);
    }
};

QTEST_GUILESS_MAIN(TestPosActions)
#include "tst_pos_actions.moc"
