/*
 * Tests how loadPosHistoryInvoice rebuilds a full invoice from one history row: it reads the
 * ticket, then the VAT summary, and combines both with the row. Most cases talk to a fake
 * backoffice that is reset before each of them and loaded with documents 345, 346 and 347; its
 * request log shows what was sent and in which order. One case replaces both reads with callables
 * that return replies from files. Failure cases check the exception and that no VAT request
 * follows a failed ticket read.
 */
#include "fake_backoffice.h"
#include "fake_platform.h"
#include "fake_pos_documents.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_registry.h"
#include "pos/core/invoice/pos_history_invoice.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_session_expired_exception.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using Reply = FakeSoapReply;

// Lets addColumn and QFETCH carry this type. The macro has to stand at global scope, ahead of the
// test data that uses it.
Q_DECLARE_METATYPE(PosInvoicePayment)

class TestPosHistoryInvoice : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};

    // Built anew on each call, so it picks up the service URL after initTestCase has started the
    // server. The session S-77 is the one the request checks look for.
    GlobalData session() const
    {
        return GlobalData(u"PC01"_s, u"S-77"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s, u"Padaria Central"_s, u""_s, u""_s,
                          u"1"_s, u""_s, _server.serviceUrl());
    }

    // Builds a history row in which only the id varies. The amounts agree with each other (10,00
    // net and 2,30 tax make 12,30), and the raw part holds no payment fields, so a case about
    // payments has to insert them.
    static PosHistoryDocument entry(const QString &id)
    {
        PosHistoryDocument document;
        document.documentId = id;
        document.documentType = u"VB"_s;
        document.series = u"2026A"_s;
        document.documentNumber = u"12"_s;
        document.documentDate = u"2026-12-14"_s;
        document.total = u"12,30"_s;
        document.customerName = u"Consumidor final"_s;
        document.customerVat = u"999999990"_s;
        document.table = u"4"_s;
        document.raw = {{u"Talao"_s, id},
                        {u"Valor_Total"_s, u"12,30"_s},
                        {u"Valor_Liquido"_s, u"10,00"_s},
                        {u"Valor_Impostos"_s, u"2,30"_s}};
        return document;
    }

    // Runs the load to its end; exceptions from the coroutine come out here, so cases put their
    // try block around this call.
    PosInvoice load(const PosHistoryDocument &document) { return vlRun(loadPosHistoryInvoice(session(), document)); }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }

    // Runs before each case and before each data row, so handlers, planned failures and logged
    // requests start fresh.
    void init()
    {
        _platform = PosTestFixture::reset(_server);
        FakePosDocuments documents;
        documents.add(FakePosDocuments::simplifiedInvoice(u"345"_s));
        // Document 346 has its VAT rows inside the ticket reply and gets a blank answer to the
        // separate VAT request, which forces the fallback.
        FakePosDocument fallback = FakePosDocuments::simplifiedInvoice(u"346"_s);
        fallback.vatRowsInTicket = true;
        fallback.blankVatReply = true;
        documents.add(fallback);
        documents.add(FakePosDocuments::withoutFiscalIdentity(u"347"_s));
        documents.install(_server);
    }

    void rebuildsAClosedDocument()
    {
        // The spaces around the id must be gone from both requests: each Query below is exactly
        // "345".
        const PosInvoice invoice = load(entry(u" 345 "_s));

        const auto requests = _server.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).action(), u"POS.Get"_s);
        QCOMPARE(requests.at(0).job.value(u"Version"_s), u"2.0"_s);
        QCOMPARE(requests.at(0).job.value(u"Query"_s), u"345"_s);
        QCOMPARE(requests.at(0).job.value(u"Session"_s), u"S-77"_s);
        // The ComId begins with the session without its hyphen, S-77 becoming S77.
        QVERIFY(requests.at(0).job.value(u"ComId"_s).startsWith(u"S77"_s));
        QCOMPARE(requests.at(1).action(), u"Pos.IVA"_s);
        QCOMPARE(requests.at(1).job.value(u"Version"_s), u"1.0"_s);
        QCOMPARE(requests.at(1).job.value(u"Query"_s), u"345"_s);
        // Both requests belong to one session and one document, yet each needs a ComId of its own.
        QVERIFY(requests.at(0).job.value(u"ComId"_s) != requests.at(1).job.value(u"ComId"_s));

        QCOMPARE(invoice.title, u"FATURA SIMPLIFICADA"_s);
        QCOMPARE(invoice.documentType, u"VB"_s);
        QCOMPARE(invoice.number, std::optional<QString>(u"12"_s));
        // The unique id starts with FS although the document type above stays VB, so it is not
        // simply put together from the fields of the history row.
        QCOMPARE(invoice.uniqueId, u"FS 2026A/12"_s);
        QCOMPARE(invoice.internalId, std::optional<QString>(u"345"_s));
        QCOMPARE(invoice.table, std::optional<QString>(u"4"_s));
        // The history row holds only the day, so the time of day has to come from the server's
        // reply.
        QCOMPARE(invoice.date, QDateTime(QDate(2026, 12, 14), QTime(10, 32, 5)));
        QCOMPARE(invoice.atcud, std::optional<QString>(u"JFX7K2P4-12"_s));
        QVERIFY(invoice.qrData && invoice.qrData->startsWith(u"A:501234567*B:999999990*"_s));
        QCOMPARE(invoice.certificationText, u"Processado por programa certificado n.º 9027/AT"_s);
        QCOMPARE(invoice.atSubmissionText, u"Enviado para a AT às 2026-12-14 10:32:05."_s);

        QCOMPARE(invoice.company.name, u"Padaria Central, Lda"_s);
        QCOMPARE(invoice.company.nif, u"501234567"_s);
        QCOMPARE(invoice.company.address, u"Rua da Sé 12, 4000-123 Porto"_s);
        QCOMPARE(invoice.company.displayHeaderLines(),
                 (QStringList{u"Padaria Central, Lda"_s, u"Rua da Sé 12, 4000-123 Porto"_s, u"NIF: 501234567"_s}));
        // The generic consumer keeps the generic VAT number.
        QCOMPARE(invoice.customer, (PosInvoiceCustomer{u"Consumidor final"_s, u"999999990"_s}));

        // Line amounts include VAT: 2 times 1,50 is 3,00, and with 9,30 that makes the total of
        // 12,30.
        QCOMPARE(invoice.items,
                 (QList<PosInvoiceItem>{
                     {u"PAO01"_s, u"Pao de forma"_s, u"2"_s, u"1,50"_s, u"23"_s, u"3,00"_s, u""_s, u""_s},
                     {u"BOL07"_s, u"Bolo de laranja"_s, u"1"_s, u"9,30"_s, u"23"_s, u"9,30"_s, u""_s, u""_s}}));
        // 23 percent of 10,00 is 2,30. The rate is written "23,00" here but "23" on the item
        // lines.
        QCOMPARE(invoice.taxRows, (QList<PosInvoiceTaxSummary>{{u"23,00"_s, u""_s, u"10,00"_s, u"2,30"_s}}));
        QCOMPARE(invoice.netSubtotal, u"10,00"_s);
        QCOMPARE(invoice.grossSubtotal, u"10,00"_s);
        QCOMPARE(invoice.taxes, u"2,30"_s);
        QCOMPARE(invoice.total, u"12,30"_s);
        QVERIFY(invoice.payment);
        // The row from entry() says nothing about payment, so the 20,00 in cash comes from the
        // ticket reply.
        QCOMPARE(*invoice.payment,
                 (PosInvoicePayment{u"N"_s, u"Dinheiro"_s, u"20,00"_s, u"Totalmente pago"_s, {}, false}));
        // Change is what was handed over less the total: 20,00 - 12,30 = 7,70.
        QCOMPARE(invoice.cashChange(), std::optional<QString>(u"7,70"_s));
    }

    // The reprint says only what the history row holds (one type and what was handed over):
    // more than the total under a card is a split sale's record, shown without a method for the
    // whole and with the excess given back; a card never gives change.
    void recordedPayment_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<PosInvoicePayment>("payment");
        QTest::addColumn<QString>("change"); // empty: none
        // The excess is 15,00 - 12,30 = 2,70. The card's code and name are left empty and the last
        // field is true, which sets this row apart from a plain card payment.
        QTest::newRow("split between a card and cash, recorded under the card")
            << u"M"_s << u"15,00"_s << PosInvoicePayment{{}, {}, u"15,00"_s, u"Totalmente pago"_s, {}, true}
            << u"2,70"_s;
        QTest::newRow("a card, paid exactly")
            << u"M"_s << u"12,30"_s
            << PosInvoicePayment{u"M"_s, u"Cartao debito"_s, u"12,30"_s, u"Totalmente pago"_s, {}, false} << QString();
        // 10,00 is less than the total of 12,30, so the payment is partial and there is no change.
        QTest::newRow("a credit card, partly paid")
            << u"V"_s << u"10,00"_s
            << PosInvoicePayment{u"V"_s, u"Cartao credito"_s, u"10,00"_s, u"Pagamento parcial"_s, {}, false}
            << QString();
        // The same 15,00 as in the split sale, but under cash: the method stays, the last field is
        // false and the change is again 2,70.
        QTest::newRow("cash beyond the total")
            << u"N"_s << u"15,00"_s
            << PosInvoicePayment{u"N"_s, u"Dinheiro"_s, u"15,00"_s, u"Totalmente pago"_s, {}, false} << u"2,70"_s;
    }
    void recordedPayment()
    {
        QFETCH(QString, type);
        QFETCH(QString, paid);
        QFETCH(PosInvoicePayment, payment);
        QFETCH(QString, change);
        PosHistoryDocument document = entry(u"345"_s);
        // The ticket of document 345 records 20,00 in cash. The expected values differ from that,
        // so these fields of the history row must take precedence over the ticket.
        document.raw.insert(u"Tipo_Pagamento"_s, type);
        document.raw.insert(u"Valor_Pago"_s, paid);
        const PosInvoice invoice = load(document);
        QVERIFY(invoice.payment);
        QCOMPARE(*invoice.payment, payment);
        // Turns the empty text of the table into "no value", since the invoice reports missing
        // change as an empty optional and not as an empty string.
        QCOMPARE(invoice.cashChange(), change.isEmpty() ? std::nullopt : std::optional<QString>(change));
    }

    void blankVatReplyFallsBackToTheTicketReply()
    {
        const PosInvoice invoice = load(entry(u"346"_s));
        // The separate VAT request is still made, once; the ticket's rows are used only after its
        // blank reply.
        QCOMPARE(_server.requestsFor(u"Pos.IVA"_s).size(), 1);
        // Only the VAT summary row: the ticket lines of the same reply are not VAT rows.
        QCOMPARE(invoice.taxRows, (QList<PosInvoiceTaxSummary>{{u"23,00"_s, u""_s, u"10,00"_s, u"2,30"_s}}));
        QCOMPARE(invoice.items.size(), 2);
    }

    void replyWithoutFiscalIdentity()
    {
        const PosInvoice invoice = load(entry(u"347"_s));
        // The history row does have number 12 and series 2026A, but they are not used to fill the
        // gap. A number or unique id made up from the row would look like a fiscal identity that
        // the reply did not give.
        QCOMPARE(invoice.number, std::nullopt);
        QCOMPARE(invoice.qrData, std::nullopt);
        // The ATCUD of 0 is passed on as it is and not turned into a missing value.
        QCOMPARE(invoice.atcud, std::optional<QString>(u"0"_s));
        QCOMPARE(invoice.uniqueId, QString());
        QCOMPARE(invoice.internalId, std::optional<QString>(u"347"_s));
        QCOMPARE(invoice.total, u"12,30"_s);
        QCOMPARE(invoice.items.size(), 2);
    }

    void missingDocumentIdSendsNothing()
    {
        try {
            // An id of blanks is empty once trimmed, and the load must stop there, before any
            // request goes out.
            load(entry(u"  "_s));
            QFAIL("an entry without document id must be refused");
        } catch (const PosFormatException &e) {
            QCOMPARE(e.message(), u"O servidor não devolveu o documento."_s);
        }
        QCOMPARE(_server.requests().size(), 0);
    }

    void failedTicketRead_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // empty: the reader's format error
        QTest::newRow("500 with an empty body")
            << int(Reply::Mode::Normal) << 500 << u"Sem resposta ao buscar o talao 345"_s;
        // The status matters only for the row in Normal mode; the other two rows take their
        // behaviour from the mode alone.
        QTest::newRow("connection cut") << int(Reply::Mode::CutMidReply) << 200
                                        << u"Sem resposta ao buscar o talao 345"_s;
        QTest::newRow("not XML") << int(Reply::Mode::NotXml200) << 200 << u""_s;
    }

    void failedTicketRead()
    {
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(QString, message);
        // The normal mode needs a handler of its own to send the chosen status with a blank body.
        // The other modes fail the next request, which is the ticket read because that one is sent
        // first.
        if (Reply::Mode(mode) == Reply::Mode::Normal)
            _server.setHandler(
                u"POS.Get"_s, [=](const FakeSoapRequest &) { return Reply::raw(status, "text/xml", QByteArray(" ")); });
        else
            _server.failNext(Reply::withMode(Reply::Mode(mode)));
        try {
            load(entry(u"345"_s));
            QFAIL("a failed ticket read must fail the history invoice");
        } catch (const PosFormatException &e) {
            // A format error is right only for the row without a message, and its text is not
            // compared.
            QVERIFY2(message.isEmpty(), qPrintable(e.message()));
        } catch (const PosException &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(_server.requestsFor(u"Pos.IVA"_s).size(), 0);
    }

    // A credit note as the server writes it: the result as escaped XML text.
    void escapedRepliesOfACreditNote()
    {
        const auto readFile = [](const QString &name) {
            // A file that cannot be opened gives an empty string, which the check after both reads
            // reports before any parsing is tried.
            QFile file(QStringLiteral(VELMORA_TEST_DATA_DIR "/invoice/") + name);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        const QString ticketReply = readFile(u"pos_get_credit_note_escaped.xml"_s);
        const QString vatReply = readFile(u"pos_iva_credit_note_escaped.xml"_s);
        QVERIFY(!ticketReply.isEmpty() && !vatReply.isEmpty());
        QStringList asked;
        PosHistoryInvoiceReads reads;
        // The id is taken by value, so it lives in the coroutine frame. The log and the replies
        // are captured by reference and must outlive the load, which they do because vlRun
        // finishes within this function.
        reads.fullTicket = [&](QString id) -> QCoro::Task<std::optional<QString>> {
            asked << u"POS.Get "_s + id;
            co_return ticketReply;
        };
        reads.vatSummary = [&](QString id) -> QCoro::Task<std::optional<QString>> {
            asked << u"Pos.IVA "_s + id;
            co_return vatReply;
        };
        PosHistoryDocument document;
        document.documentId = u"881"_s;
        document.documentType = u"NC"_s;
        document.total = u"6,15"_s;
        // With the reads passed in, both replies come from the callables instead of the fake
        // server.
        const PosInvoice invoice = vlRun(loadPosHistoryInvoice(session(), document, reads));

        QCOMPARE(asked, (QStringList{u"POS.Get 881"_s, u"Pos.IVA 881"_s}));
        QCOMPARE(invoice.title, u"DEVOLUCAO BALCAO"_s);
        QCOMPARE(invoice.number, std::optional<QString>(u"4"_s));
        // The document above has neither series nor number, so 2026B and 4 can only come from the
        // reply.
        QCOMPARE(invoice.uniqueId, u"NC 2026B/4"_s);
        QCOMPARE(invoice.creditReference, u"FS 2026A/12"_s);
        QCOMPARE(invoice.creditReason, u"Artigo danificado"_s);
        QCOMPARE(invoice.customer, (PosInvoiceCustomer{u"Marta Reis"_s, u"509876543"_s}));
        // Half a unit at 12,30 gives 6,15. The tax row agrees: 23 percent of 5,00 is 1,15, and
        // together they make 6,15 again.
        QCOMPARE(invoice.items, (QList<PosInvoiceItem>{{u"BOL07"_s, u"Bolo de laranja"_s, u"0,5"_s, u"12,30"_s, u"23"_s,
                                                        u"6,15"_s, u""_s, u""_s}}));
        QCOMPARE(invoice.taxRows, (QList<PosInvoiceTaxSummary>{{u"23,00"_s, u""_s, u"5,00"_s, u"1,15"_s}}));
        QCOMPARE(invoice.netSubtotal, u"5,00"_s);
        QCOMPARE(invoice.taxes, u"1,15"_s);
        QCOMPARE(invoice.total, u"6,15"_s);
        QCOMPARE(invoice.payment, std::nullopt);
    }

    void expiredSession()
    {
        // The expiry arrives as a SOAP fault. It must surface as its own exception type, so
        // callers can tell it from other failed reads.
        _server.setHandler(u"POS.Get"_s, [](const FakeSoapRequest &) {
            return Reply::fault(u"POS_SESSION_EXPIRED: sessão expirada"_s);
        });
        QVERIFY_THROWS_EXCEPTION(PosSessionExpiredException, load(entry(u"345"_s)));
        QCOMPARE(_server.requestsFor(u"Pos.IVA"_s).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPosHistoryInvoice)
#include "tst_pos_history_invoice.moc"
