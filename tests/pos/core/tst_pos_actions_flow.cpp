/*
 * Drives the POS service calls through a fake HTTP server into a fake back-office that keeps
 * tickets, then checks the outcome in later replies, parsed rows and the fake's own state. The
 * server is started once and shared by all tests, while the back-office behind it is rebuilt
 * before each one, so ticket numbers and commit counts never carry over. Each service call goes
 * through vlRun, which hands its result back before the next step, so the order of statements in a
 * test is the order in which the back-office sees the requests. Several tests also arm a lost
 * reply, to check that work already done on the server is recognised and not done twice.
 */
#include "fake_backoffice.h"
#include "fake_platform.h"
#include "pos_test_fixture.h"
#include "fake_pos_backoffice.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_registry.h"
#include "pos/core/pos_close_uncertain_exception.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_fiscal_parser.h"
#include "pos/core/pos_iva_parser.h"
#include "pos/core/pos_sale_close.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_soap_rows.h"
#include "test_helpers.h"

#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;
using Reply = FakeSoapReply;

namespace {

// Runs the call and turns a thrown PosException into its text. A call that succeeds gives the
// marker "<no error>", so a comparison with an expected message then fails readably. Other
// exception types are not caught here.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const PosException &error) {
        return error.message();
    }
    return u"<no error>"_s;
}

// An absent reply and a reply without rows both come out as an empty list.
QList<PosRow> rowsOf(const std::optional<QString> &reply)
{
    return reply ? readPosSoapRows(*reply) : QList<PosRow>();
}

// The line rows of a ticket reply: reference -> quantity and the sum of the line totals.
struct TicketView
{
    // Keyed by reference, so two lines with the same reference leave only the later quantity here,
    // while the total still counts both.
    QMap<QString, QString> quantities;
    QString total;
};

TicketView viewOf(const std::optional<QString> &reply)
{
    TicketView view;
    // Summed in whole cents, so that adding doubles cannot drift: 1.60 and 2.00 become 160 + 200 =
    // 360, printed as "3.60". With no lines the total is "0.00".
    qint64 cents = 0;
    for (const PosRow &row : rowsOf(reply)) {
        // Rows without a reference are not ticket lines and would add an empty key to the map.
        if (row.value(u"Referencia"_s).isEmpty())
            continue;
        view.quantities.insert(row.value(u"Referencia"_s), row.value(u"Quantidade"_s));
        cents += qRound64(row.value(u"Valor_Linha_Total"_s).toDouble() * 100);
    }
    view.total = QString::number(cents / 100.0, 'f', 2);
    return view;
}

// Keeps the order and any repeats of the reply, so comparing with a one-element list also proves
// that nothing else was returned.
QStringList ticketsOf(const std::optional<QString> &reply)
{
    QStringList tickets;
    for (const PosRow &row : rowsOf(reply))
        tickets.append(row.value(u"Talao"_s));
    return tickets;
}

// The baseline close request. Tests that need a customer, another document type or another series
// change the returned copy before sending it.
PosCloseRequest fullClose(const QString &ticket)
{
    PosCloseRequest r;
    r.amount = u"0"_s;
    r.documentType = u"FS"_s;
    r.paymentType = u"NU"_s;
    r.series = u"2026A"_s;
    r.ticket = ticket;
    return r;
}

} // namespace

// The POS actions against a back-office that keeps its tickets: each action's effect is seen
// in the replies of the next ones.
class TestPosActionsFlow : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};
    std::unique_ptr<FakePosBackoffice> _pos;

    // Built anew on each call because it carries the server's base URL, so it is only useful once
    // initTestCase has started the server.
    GlobalData session() const
    {
        return GlobalData(u"E1"_s, u"5f0c2b1e-7a3d-4c1b-9e2f-0a1b2c3d4e5f"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }
    // Sends one line command for a table: "I" adds, "E" takes units off and "R" empties the
    // ticket. Without a price the back-office uses its own, so CAFE comes out at 0.80 a unit.
    std::optional<QString> insert(const QString &table, const QString &command, const QString &reference, int quantity,
                                  std::optional<QString> price = std::nullopt)
    {
        return vlRun(PosService::insertPOS(session(), command, table, u"00"_s, quantity, reference, u"1.0"_s, price));
    }
    // Closes the ticket and returns the number of the document it became, read from the fake's
    // state and not from the reply. An empty string means there was no reply or its status was not
    // OK, so callers check for that first.
    QString closeAndNumber(const QString &ticket)
    {
        const auto reply = vlRun(PosService::closePOS(session(), fullClose(ticket)));
        if (!reply || !reply->contains(u"<Status>OK</Status>"_s))
            return {};
        return _pos->ticket(ticket)->documentNumber;
    }

private Q_SLOTS:
    // Qt Test runs none of the tests if this fails, so a server that cannot start is reported
    // once, with its error text.
    void initTestCase()
    {
        QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString()));
    }
    // Runs before each test. The shared server is reset first, and only then is the new
    // back-office installed on it.
    void init()
    {
        _platform = PosTestFixture::reset(_server);
        _pos = std::make_unique<FakePosBackoffice>();
        _pos->install(_server);
    }

    void insertsBuildTheTicketThatReadsReturn()
    {
        QVERIFY(!_pos->openTicketOf(u"3"_s));
        // The table is written "03" here and "3" in the next insert, yet both lines must land on
        // the same ticket. The second price uses a decimal comma and has to be understood as 2.00.
        QVERIFY(insert(u"03"_s, u"I"_s, u"CAFE"_s, 2));
        QVERIFY(insert(u"3"_s, u"I"_s, u"PAO01"_s, 1, u"2,00"_s));
        const QString ticket = _pos->openTicketOf(u"3"_s)->number;

        const auto tableRows = rowsOf(vlRun(PosService::getMesaTalao(session(), u"03"_s, false)));
        QCOMPARE(tableRows.size(), 1);
        QCOMPARE(tableRows.first().value(u"Talao"_s), ticket);
        QCOMPARE(tableRows.first().value(u"Mesa"_s), u"3"_s);
        QCOMPARE(tableRows.first().value(u"Tipo_Documento"_s), u"FS"_s);
        QVERIFY(ticketsOf(vlRun(PosService::getMesasAbertas(session()))).contains(ticket));

        const TicketView full = viewOf(vlRun(PosService::getTalaoCompleto(session(), ticket)));
        QCOMPARE(full.quantities, (QMap<QString, QString>{{u"CAFE"_s, u"2"_s}, {u"PAO01"_s, u"1"_s}}));
        // Two CAFE at 0.80 plus one PAO01 at the given 2.00 make 3.60.
        QCOMPARE(full.total, u"3.60"_s);
        const TicketView lines = viewOf(vlRun(PosService::getMesaLinhas(session(), u"3"_s)));
        QCOMPARE(lines.quantities, full.quantities);

        const auto tables = vlRun(PosService::vavAzeTables(session()));
        QVERIFY(tables && tables->contains(u"<Mesa>03</Mesa><Descricao>Mesa 3</Descricao><Aberta>1</Aberta>"_s));

        // A delete takes one unit off; "R" empties the ticket.
        QVERIFY(insert(u"3"_s, u"E"_s, u"CAFE"_s, 1));
        QCOMPARE(viewOf(vlRun(PosService::getTalaoCompleto(session(), ticket))).quantities.value(u"CAFE"_s), u"1"_s);
        QVERIFY(insert(u"3"_s, u"R"_s, QString(), 0));
        QVERIFY(viewOf(vlRun(PosService::getMesaLinhas(session(), u"3"_s))).quantities.isEmpty());
        // Two inserts, one delete and one "R" make four commits; the reads in between do not
        // count.
        QCOMPARE(_pos->commits(u"POS.Insert"_s), 4);
    }

    void typedTextArrivesIntact()
    {
        // Quotes, angle brackets, ampersands and an accented letter would break or alter an XML
        // request if they were not escaped on the way out and decoded on arrival.
        const QString name = u"Ana <\"Zé\"> & 'filhos'"_s;
        const QString reference = u"A&B<1>"_s;
        QVERIFY(insert(u"8"_s, u"I"_s, reference, 1, u"4.00"_s));
        const QString ticket = _pos->openTicketOf(u"8"_s)->number;
        QCOMPARE(_pos->ticket(ticket)->lines.first().reference, reference);

        QVERIFY(vlRun(PosService::posVat(session(), u" 77<"_s, u"8"_s, {}, ticket, u"PT 123&456"_s)));
        // The leading space of the entity code is dropped on the way, while the space inside the
        // VAT number stays.
        QCOMPARE(_pos->ticket(ticket)->entity, u"77<"_s);
        QCOMPARE(_pos->ticket(ticket)->vatNumber, u"PT 123&456"_s);

        PosCloseRequest close = fullClose(ticket);
        close.name = name;
        close.email = u"o'neil&co@example.pt"_s;
        close.contribuinte = u"501234567"_s;
        QVERIFY(vlRun(PosService::closePOS(session(), close)));
        QCOMPARE(_pos->ticket(ticket)->customerName, name);
        QCOMPARE(_pos->ticket(ticket)->email, close.email);
        // And back again: the fiscal read gives the same name.
        const auto fiscal = vlRun(PosService::getTalaoCompleto(session(), ticket, u"2.0"_s));
        QCOMPARE(PosFiscalParser::parse(*fiscal).customerName, name);
    }

    void paymentsAndCloseIssueAFiscalDocument()
    {
        const QString ticket = _pos->openTicket(u"4"_s, {u"CAFE"_s, u"BOL07"_s});
        QVERIFY(vlRun(PosService::clearTalaoPaymentsPOS(session(), ticket)));
        QVERIFY(vlRun(PosService::addTalaoPaymentPOS(session(), {u"NU"_s, u"Numerário"_s, u"5,00"_s}, ticket)));
        // One payment is given with a comma and the other with a point. Together they cover the
        // ticket's 10.10.
        QVERIFY(vlRun(PosService::addTalaoPaymentPOS(session(), {u"MB"_s, u"Multibanco"_s, u"5.10"_s}, ticket)));
        QCOMPARE(_pos->ticket(ticket)->payments.size(), 2);
        // Clearing again starts over, as the close flow does on a retry.
        QVERIFY(vlRun(PosService::clearTalaoPaymentsPOS(session(), ticket)));
        QVERIFY(vlRun(PosService::addTalaoPaymentPOS(session(), {u"NU"_s, u"Numerário"_s, u"10,10"_s}, ticket)));
        QCOMPARE(_pos->ticket(ticket)->payments.size(), 1);

        // Set before the close, so that the two identical fiscal reads further down give different
        // results. Their order matters.
        _pos->setFiscalIdentityFromRead(2);
        const auto closed = vlRun(PosService::closePOS(session(), fullClose(ticket)));
        QVERIFY(closed && closed->contains(u"<Status>OK</Status>"_s));
        QVERIFY(rowsOf(vlRun(PosService::getMesaTalao(session(), u"4"_s, false))).isEmpty());

        // The first fiscal read still has placeholders; the second carries the identity.
        const PosFiscalData early =
            PosFiscalParser::parse(*vlRun(PosService::getTalaoCompleto(session(), ticket, u"2.0"_s)));
        QVERIFY(!early.hasFiscalIdentity());
        const PosFiscalData fiscal =
            PosFiscalParser::parse(*vlRun(PosService::getTalaoCompleto(session(), ticket, u"2.0"_s)));
        QVERIFY(fiscal.hasFiscalIdentity());
        QCOMPARE(fiscal.total.value_or(QString()), u"10,10"_s);
        QCOMPARE(fiscal.series.value_or(QString()), u"2026A"_s);
        QVERIFY(fiscal.qrData->startsWith(u"A:501234567*B:999999990"_s));

        const auto vat = PosIvaParser::parse(*vlRun(PosService::getIvaResumo(session(), ticket)));
        QCOMPARE(vat.size(), 1);
        QCOMPARE(vat.first().taxa, u"23"_s);
        // The 10,10 includes 23 % tax: 10.10 / 1.23 = 8.21 net, which leaves 1.89 of tax.
        QCOMPARE(vat.first().incidencia, u"8,21"_s);
        QCOMPARE(vat.first().valor, u"1,89"_s);

        QCOMPARE(ticketsOf(vlRun(PosService::getHistoricoUltimos50(session()))), QStringList{ticket});
        // A second close of the same ticket is refused by the server.
        const auto again = vlRun(PosService::closePOS(session(), fullClose(ticket)));
        QVERIFY(again && again->contains(u"ERRO_TALAO_FECHADO"_s));
        // The refused second close must not count as a commit.
        QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
    }

    void tablePreviewLeavesACopyOnTheTable()
    {
        const QString ticket = _pos->openTicket(u"9"_s, {u"IMP"_s, u"IMP"_s});
        PosCloseRequest preview = fullClose(ticket);
        preview.documentType = u"VM"_s;
        preview.series = u"A"_s;
        preview.paymentType = u"CC"_s;
        QVERIFY(vlRun(PosService::closePOS(session(), preview)));
        // The table still has one open ticket after the preview, with a new number and the same
        // content: two IMP for 3.00.
        const auto rows = rowsOf(vlRun(PosService::getMesaTalao(session(), u"9"_s, false)));
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first().value(u"Talao"_s) != ticket);
        QCOMPARE(viewOf(vlRun(PosService::getMesaLinhas(session(), u"9"_s))).total, u"3.00"_s);
    }

    void copyRetriedWithTheSameComIdAfterALostReply()
    {
        const QString source = _pos->openTicket(u"5"_s, {u"CAFE"_s, u"PAO01"_s});
        const QString number = closeAndNumber(source);
        QVERIFY(!number.isEmpty());
        const int ticketsBefore = int(_pos->tickets().size());

        // Made once and kept for both attempts. A new ComId on the retry would make it a different
        // request, and the server could not match it to the first copy.
        const QString comId = PosService::newComId(session());
        const PosTicketEdit copy{u"FS"_s, u"2026A"_s, number, 0, 0};
        // Armed just before the call it is meant for, because it applies to the next request.
        _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
        QCOMPARE(
            messageOf([&] { vlRun(PosService::editTicket(session(), u"POS.Copy"_s, comId, u"6"_s, u"0"_s, copy)); }),
            u"Não foi possível confirmar POS.Copy. Atualize o talão antes de repetir."_s);
        QCOMPARE(_pos->commits(u"POS.Copy"_s), 1); // the server made the copy; the reply was lost

        // The same request again: the server recognises the ComId and confirms the first copy.
        const PosFieldMap fields = vlRun(PosService::editTicket(session(), u"POS.Copy"_s, comId, u"6"_s, u"0"_s, copy));
        const QString copied = fields.value(u"Talao"_s);
        QCOMPARE(_pos->commits(u"POS.Copy"_s), 1);
        QCOMPARE(int(_pos->tickets().size()), ticketsBefore + 1);
        QCOMPARE(_pos->openTicketOf(u"6"_s)->number, copied);
        QCOMPARE(viewOf(vlRun(PosService::getTalaoCompleto(session(), copied))).quantities,
                 (QMap<QString, QString>{{u"CAFE"_s, u"1"_s}, {u"PAO01"_s, u"1"_s}}));

        // A copy of a document that does not exist is refused with the server's text.
        const PosTicketEdit missing{u"FS"_s, u"2026A"_s, u"999"_s, 0, 0};
        // Uses a fresh ComId, so the server cannot take this for a repeat of the copy already
        // made.
        QCOMPARE(messageOf([&] {
                     vlRun(PosService::editTicket(session(), u"POS.Copy"_s, PosService::newComId(session()), u"6"_s,
                                                  copied, missing));
                 }),
                 u"ERRO_DOCUMENTO_INEXISTENTE"_s);
    }

    void discountChangesTheTicketTotal()
    {
        const QString ticket = _pos->openTicket(u"2"_s, {u"BOL07"_s, u"CAFE"_s});
        QCOMPARE(viewOf(vlRun(PosService::getTalaoCompleto(session(), ticket))).total, u"10.10"_s);
        // The document fields stay empty because the discount applies to the open ticket. The last
        // two values are the percentage and the amount off, taken in that order: 10.10 less 10 %
        // is 9.09, less 1.00 is 8.09. The other way round would give 8.19.
        const PosFieldMap fields = vlRun(PosService::editTicket(
            session(), u"POS.Discount"_s, PosService::newComId(session()), u"2"_s, ticket, {{}, {}, {}, 10, 1.0}));
        QCOMPARE(fields.value(u"Talao"_s), ticket);
        // 10 % of 10,10 is 1,01; then 1,00 off: 8,09.
        QCOMPARE(viewOf(vlRun(PosService::getTalaoCompleto(session(), ticket))).total, u"8.09"_s);
    }

    void joinMovesTheSourceTickets()
    {
        const QString destination = _pos->openTicket(u"1"_s, {u"CAFE"_s});
        const QString source = _pos->openTicket(u"2"_s, {u"IMP"_s, u"AGUA"_s});
        vlRun(PosService::joinTables(session(), PosService::newComId(session()), destination, {source}));
        QVERIFY(rowsOf(vlRun(PosService::getMesaTalao(session(), u"2"_s, false))).isEmpty());
        // QMap returns its keys sorted, so the expected list is alphabetical and not in order of
        // entry.
        QCOMPARE(viewOf(vlRun(PosService::getMesaLinhas(session(), u"1"_s))).quantities.keys(),
                 (QStringList{u"AGUA"_s, u"CAFE"_s, u"IMP"_s}));
        // The joined ticket is gone: joining it again is refused by the server.
        QCOMPARE(messageOf([&] {
                     vlRun(PosService::joinTables(session(), PosService::newComId(session()), destination, {source}));
                 }),
                 u"ERRO_TALAO_ORIGEM"_s);
    }

    // A part whose reply is lost after its commit is found by the one read that can find it: the
    // last documents issued, one of which echoes its ComId. Nothing goes out again.
    void partialCloseWhoseReplyIsLostIsFoundByItsComId()
    {
        const QString ticket = _pos->openTicket(u"7"_s, {u"CAFE"_s});
        QVERIFY(insert(u"7"_s, u"I"_s, u"PAO01"_s, 3));
        const auto lines = rowsOf(vlRun(PosService::getTalaoCompleto(session(), ticket)));
        QCOMPARE(lines.size(), 2);
        PosPartialCloseRequest request;
        request.amount = u"3,00"_s;
        request.documentType = u"FS"_s;
        request.paymentTypeCode = u"NU"_s;
        request.series = u"2026A"_s;
        request.table = u"7"_s;
        request.ticket = ticket;
        // The second row is PAO01, which was added last. Two of its three units are closed,
        // matching the amount of 3,00 and leaving one on the table.
        request.lines = {PosPartialCloseLine::fromLinha(LinhaPos::fromRow(lines.at(1)), 2)};

        PosCloseKind kind;
        kind.part = request;
        kind.scope = u"classic-partial|1"_s;
        kind.check.partial = true;
        kind.check.place = {ticket, u"7"_s, false};
        // Filled from the request's own lines, so the check and the request describe the same
        // selection.
        for (const PosPartialCloseLine &l : std::as_const(request.lines))
            kind.check.lines.append({l.numeroLinhaDocumento, l.originalQuantity, l.selectedQuantity});
        const PosText text = PosText::fromCode(u"pt"_s);
        _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
        const PosCloseOutcome ack = vlRun(PosSaleClose::send(session(), kind, false, text));
        // The lost reply ends as an outcome and not as an exception: the document is reported as
        // already issued. One commit and one request show that it was found by reading and not by
        // sending again.
        QCOMPARE(ack.kind, PosCloseOutcomeKind::issuedBefore);
        QCOMPARE(_pos->commits(u"POS.PartialClose"_s), 1);
        QCOMPARE(_server.requestsFor(u"POS.PartialClose"_s).size(), 1);

        const TicketView remaining = viewOf(vlRun(PosService::getMesaLinhas(session(), u"7"_s)));
        QCOMPARE(remaining.quantities, (QMap<QString, QString>{{u"CAFE"_s, u"1"_s}, {u"PAO01"_s, u"1"_s}}));
        // The outcome names the ticket of the issued part, which differs from the one still open
        // on the table. This test sets no delay for the fiscal identity, so it is expected at this
        // read.
        const PosFiscalData issued =
            PosFiscalParser::parse(*vlRun(PosService::getTalaoCompleto(session(), ack.issued, u"2.0"_s)));
        QVERIFY(issued.hasFiscalIdentity());
        QCOMPARE(issued.total.value_or(QString()), u"3,00"_s);
    }

    void lookupsReadTheSameBackOffice()
    {
        const auto config = rowsOf(vlRun(PosService::vavAzeConfig(session())));
        QCOMPARE(config.size(), 1);
        QCOMPARE(config.first().value(u"Tipo_Documento"_s), u"FS"_s);

        const auto products = rowsOf(vlRun(PosService::searchProdutos(session(), {}, u"5601234000011"_s)));
        QCOMPARE(products.size(), 1);
        QCOMPARE(products.first().value(u"Referencia"_s), u"CAFE"_s);
        QCOMPARE(products.first().value(u"Preco_Venda"_s), u"0.80"_s);

        // The spaces around the code must not stop the entity from being found.
        const auto entity = vlRun(PosService::readEntityDetail(session(), u" 123 "_s));
        QVERIFY(entity && entity->contains(u"<Nome>Ana Sousa</Nome>"_s));
        const auto byVat = vlRun(PosService::_searchParties(session(), u"123456789"_s));
        QVERIFY(byVat && byVat->contains(u"<Codigo>123</Codigo>"_s));
        const auto addresses = vlRun(PosService::readEntityAddresses(session(), u"123"_s));
        QVERIFY(addresses && addresses->contains(u"<Localidade>Porto</Localidade>"_s));

        // A closed sale with an e-mail becomes a candidate for its VAT number and has a payload.
        const QString ticket = _pos->openTicket(u"3"_s, {u"AGUA"_s});
        PosCloseRequest close = fullClose(ticket);
        // Both the VAT number and the e-mail go in before the close, since the search below looks
        // for closed sales by that number.
        close.contribuinte = u"123456789"_s;
        close.email = u"ana@example.pt"_s;
        QVERIFY(vlRun(PosService::closePOS(session(), close)));
        QCOMPARE(ticketsOf(vlRun(PosService::searchDocumentEmailsByVat(session(), u"123456789"_s))),
                 QStringList{ticket});
        const auto payload = vlRun(PosService::getDocumentEmailPayload(session(), ticket));
        QVERIFY(payload && payload->contains(u"<Codigo_Lingua>PT</Codigo_Lingua>"_s));
        const auto report = vlRun(PosService::vavAzeReport(session(), u"1"_s));
        // The single AGUA sale above is the only one in this test's back-office, so it alone makes
        // up the total of 1,00.
        QVERIFY(report && report->contains(u"<Valor_Total>1,00</Valor_Total>"_s));
    }
};

// Runs the tests with an application object but no GUI, so no display is needed. The moc include
// after it is required because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestPosActionsFlow)
#include "tst_pos_actions_flow.moc"
