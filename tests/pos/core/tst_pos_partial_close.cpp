/*
 * Exercises the partial close of a POS ticket at three levels: the request envelope and
 * acknowledgement parser, the arithmetic of a chosen part of a line, and the whole send against a
 * fake backoffice. Tests that send go through close(), which wraps a request in a PosCloseKind and
 * waits for PosSaleClose::send, or start the send themselves. The fake server keeps its
 * acknowledgements by ComId, so a resent request can be told from a second close. The pending
 * record lives in the fake platform's secure storage, which the tests read and write directly.
 * init() must run first, since it installs that platform and the server's handler.
 */
#include "fake_backoffice.h"
#include "fake_platform.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_registry.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos/core/pos_close_uncertain_exception.h"
#include "pos/core/pos_partial_close_contract.h"
#include "pos/core/pos_sale_close.h"
#include "pos/core/pos_service.h"
#include "test_helpers.h"

#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;
using Reply = FakeSoapReply;

namespace {

// The ticket line is fixed at 4 units for 10,00, so a quantity of 2 means half of it, worth 5,00.
// The "<" in the reference is there for the escaping check in envelopeContent.
PosPartialCloseLine line(const QString &number, double quantity)
{
    LinhaPos ticketLine;
    ticketLine.numeroLinha = number;
    ticketLine.numeroLinhaDocumento = u"D"_s + number;
    ticketLine.referencia = u"REF<"_s + number;
    ticketLine.quantidade = u"4"_s;
    ticketLine.valorLinhaTotal = u"10,00"_s;
    return PosPartialCloseLine::fromLinha(ticketLine, quantity);
}

// A request that passes validation, from which tests change one thing at a time. The amount stays
// 5,00 whatever the quantity, so request(1) differs from request() only in its line. Payments are
// left unset, which makes the builder fall back to the payment type code and the amount.
PosPartialCloseRequest request(double quantity = 2)
{
    PosPartialCloseRequest r;
    r.amount = u"5,00"_s;
    r.documentType = u"FS"_s;
    r.lines = {line(u"1"_s, quantity)};
    r.name = u"Ana <\"Zé\" & filhos>"_s;
    r.paymentTypeCode = u"NU"_s;
    r.series = u"A"_s;
    r.table = u"007"_s;
    r.ticket = u"120"_s;
    return r;
}

// Catches PosException only; another kind of exception goes on to the caller. The "<no error>"
// marker lets a data row expect success in the same column as the error messages.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const PosException &error) {
        return error.message();
    }
    return u"<no error>"_s;
}

// Values go in unescaped, so pass plain text only. An empty issued or remaining ticket gives an
// empty element, not an absent one; the ackContract rows use this.
QString ack(const QString &status, const QString &comId, const QString &issued = u"121"_s,
            const QString &remaining = u"120"_s)
{
    return u"<Fecho><Status>"_s + status + u"</Status><ComId>"_s + comId + u"</ComId><Talao_Emitido>"_s + issued +
           u"</Talao_Emitido><Talao_Restante>"_s + remaining + u"</Talao_Restante></Fecho>"_s;
}

} // namespace

// Qt Test runs each private slot as a test and takes the rows for a slot from the slot of the same
// name ending in _data. The server lives for the whole run, while the platform, counters and
// handler are set anew in init().
class TestPosPartialClose : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};
    // Counts closes carried out, not requests received: the handler raises it only for a ComId it
    // has not met.
    int _closes = 0;
    QMap<QString, QString> _acks; // ComId -> acknowledgement: the server recognises a repeated request

    // Only the session id varies, so two results stand for the same user signing in again. The
    // pending record has to be found under both.
    GlobalData session(const QString &sessionId)
    {
        return GlobalData(u"E1"_s, sessionId, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s, u"Loja"_s, {}, {}, u"1"_s, {},
                          _server.baseUrl());
    }
    // The scope travels beside the request and helps to tell closes apart: the same lines under
    // another scope count as a different close. The check part repeats the ticket, the table and
    // both quantities of each line.
    static PosCloseKind kindOf(const PosPartialCloseRequest &r, const QString &scope)
    {
        PosCloseKind kind;
        kind.part = r;
        kind.scope = scope;
        kind.check.partial = true;
        kind.check.place = {r.ticket, r.table, false};
        for (const PosPartialCloseLine &l : r.lines)
            kind.check.lines.append({l.numeroLinhaDocumento, l.originalQuantity, l.selectedQuantity});
        return kind;
    }
    // The partial close through the close's one component; `repeat`: its own record was met.
    PosCloseOutcome close(const GlobalData &data, const PosPartialCloseRequest &r,
                          const QString &scope = u"classic-partial|snap"_s, bool repeat = false)
    {
        // vlRun waits for the coroutine and hands back its result. An exception thrown in it comes
        // out here, which messageOf depends on in refusedBeforeAnyTraffic.
        return vlRun(PosSaleClose::send(data, kindOf(r, scope), repeat, PosText::fromCode(u"pt"_s)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Points Qt's standard paths at test locations, so that a run leaves the user's own files
        // alone. It has to be set before code asks for such a path.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _server.trustCaForThisProcess();
    }
    // Runs before each test, and before each data row as well. The order matters: the registry is
    // cleared before the fake is installed, or the fake would go too, and the timings are reset
    // before the retry is shortened to 10 ms, or the reset would undo it.
    void init()
    {
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        VlTimings::reset();
        VlTimings::current().closeFiscalRetry = std::chrono::milliseconds(10);
        _server.clearRequests();
        _closes = 0;
        _acks.clear();
        // The acknowledgement is stored before it is returned, so a request whose reply was lost
        // gets the same one when it comes again. The counter rises first, so the first close
        // issues ticket 200 + 1 = 201 and the next new one 202.
        _server.setHandler(u"POS.PartialClose"_s, [this](const FakeSoapRequest &req) {
            const QString comId = req.job.value(u"ComId"_s);
            if (!_acks.contains(comId)) {
                ++_closes;
                _acks.insert(comId, ack(u"OK"_s, comId, QString::number(200 + _closes)));
            }
            return Reply::xml(_acks.value(comId));
        });
    }

    // The case number selects the change that envelopeRules makes to a valid request.
    void envelopeRules_data()
    {
        QTest::addColumn<int>("caseId");
        QTest::addColumn<QString>("message");
        QTest::newRow("no lines") << 0 << u"POS.PartialClose exige pelo menos uma linha."_s;
        QTest::newRow("zero quantity") << 1
                                       << u"Cada linha parcial exige Numero_Linha, Numero_Linha_Documento e "
                                          "quantidade positiva."_s;
        QTest::newRow("blank line number") << 2
                                           << u"Cada linha parcial exige Numero_Linha, Numero_Linha_Documento e "
                                              "quantidade positiva."_s;
        // Refused for the type of the original document: case 5 fills the same fields and passes
        // with rc in place of FT.
        QTest::newRow("credit note from FT") << 3 << u"CREDIT_NOTE_REFERENCE_REQUIRED"_s;
        QTest::newRow("credit note without reason") << 4 << u"CREDIT_NOTE_REFERENCE_REQUIRED"_s;
        QTest::newRow("credit note complete") << 5 << u"<no error>"_s;
    }
    void envelopeRules()
    {
        QFETCH(int, caseId);
        QFETCH(QString, message);
        PosPartialCloseRequest r = request();
        switch (caseId) {
        case 0: r.lines.clear(); break;
        // Building a line with quantity 0 must not throw, as this happens outside messageOf; the
        // refusal comes from the envelope builder.
        case 1: r.lines = {line(u"1"_s, 0)}; break;
        // Blanks rather than an empty string, so the builder has to trim before it checks.
        case 2: r.lines.first().numeroLinha = u"  "_s; break;
        // The type is written in lower case with blanks around it. Without trimming and case
        // folding it would pass for an ordinary document and escape the credit note rule.
        case 3: r.documentType = u" nc "_s; r.originalDocumentType = u"FT"_s; r.originalSeries = u"A"_s;
                r.originalNumber = u"1"_s; r.creditReason = u"x"_s; break;
        // The reference is filled in but creditReason stays empty. DB falls under the same rule as
        // NC.
        case 4: r.documentType = u"DB"_s; r.originalDocumentType = u"vb"_s; r.originalSeries = u"A"_s;
                r.originalNumber = u"1"_s; break;
        case 5: r.documentType = u"nc"_s; r.originalDocumentType = u" rc "_s; r.originalSeries = u"A"_s;
                r.originalNumber = u"1"_s; r.creditReason = u"devolução"_s; break;
        }
        QCOMPARE(messageOf([&] { PosPartialCloseContract::buildSoapEnvelope(r, u"C"_s, u"S"_s); }), message);
    }

    void envelopeContent()
    {
        PosPartialCloseRequest r = request(1.5);
        r.payments = {{u"NU"_s, u"Numerário"_s, u"1,50"_s}, {u"MB"_s, u"Multibanco"_s, u"3.50"_s}};
        // The ComId goes into an attribute, so its quote must become an entity or it would end the
        // attribute early. The session goes into element text, where the ampersand is what must be
        // escaped.
        const QString body = PosPartialCloseContract::buildSoapEnvelope(r, u"C\"1"_s, u"S&1"_s);
        QVERIFY(body.startsWith(u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<soap:Envelope"_s));
        QVERIFY(body.contains(u"<Session>S&amp;1</Session>"_s));
        QVERIFY(body.contains(u"<xml ComId=\"C&quot;1\">"_s));
        QVERIFY(body.contains(u"<Nome>Ana &lt;&quot;Zé&quot; &amp; filhos&gt;</Nome>"_s));
        QVERIFY(body.contains(u"<Reference>REF&lt;1</Reference>"_s));
        // Quantities are written with a point and three decimals: 1.5 becomes 1.500.
        QVERIFY(body.contains(u"<Quantity>1.500</Quantity>"_s));
        // Payment amounts are rewritten with a point and two decimals, so 1,50 becomes 1.50,
        // unlike the close amount below.
        QVERIFY(body.contains(u"<Amount>1.50</Amount>"_s));
        QVERIFY(body.contains(u"<Amount>5,00</Amount>"_s)); // the close amount goes as given
        QVERIFY(!body.contains(u"Original_Doc_Type"_s));
        // Payments given as empty: one part with the payment type code and the amount.
        const QString single = PosPartialCloseContract::buildSoapEnvelope(request(), u"C"_s, u"S"_s);
        // The match takes in line breaks and indentation, so a change to the envelope's layout
        // fails here even if the XML means the same.
        QVERIFY(single.contains(u"<Pagamento>\n              <Payment_Type>NU</Payment_Type>\n"
                                "              <Amount>5.00</Amount>"_s));
    }

    // Each reply is parsed as the answer to ComId C1. Except for the two accepted ones, a row
    // breaks one condition and names the message for it.
    void ackContract_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted, status in lower case") << ack(u"ok"_s, u"C1"_s) << u"<no error>"_s;
        QTest::newRow("empty") << u"  "_s << u"POS.PartialClose sem resposta."_s;
        QTest::newRow("not xml") << u"<a>"_s << u"Resposta POS.PartialClose inválida."_s;
        QTest::newRow("status error") << ack(u"ERRO"_s, u"C1"_s) << u"POS.PartialClose retornou ERRO."_s;
        QTest::newRow("no status") << u"<a><ComId>C1</ComId></a>"_s << u"POS.PartialClose sem Status=OK."_s;
        // The status is compared without regard to case, but the ComId is not: c1 does not answer
        // C1.
        QTest::newRow("comid case") << ack(u"OK"_s, u"c1"_s)
                                    << u"ComId da resposta POS.PartialClose não corresponde ao pedido."_s;
        QTest::newRow("no issued") << ack(u"OK"_s, u"C1"_s, u""_s)
                                   << u"Resposta POS.PartialClose sem Talao_Emitido."_s;
        QTest::newRow("no remaining") << ack(u"OK"_s, u"C1"_s, u"9"_s, u""_s)
                                      << u"Resposta POS.PartialClose sem Talao_Restante."_s;
        // The adjacent literals join before toHtmlEscaped is applied, so the inner document is
        // escaped while the outer R stays markup. The row also covers other spellings of the
        // element names.
        QTest::newRow("escaped and CommandId") << u"<R>"_s + u"<a><STATUS>OK</STATUS><CommandId>C1</CommandId>"
                                                             "<NovoTalao>9</NovoTalao><TalaoRestante>8</TalaoRestante>"
                                                             "</a>"_s.toHtmlEscaped() +
                                                      u"</R>"_s
                                               << u"<no error>"_s;
    }
    void ackContract()
    {
        QFETCH(QString, reply);
        QFETCH(QString, message);
        QCOMPARE(messageOf([&] { PosPartialCloseContract::parseAck(reply, u"C1"_s); }), message);
    }

    void chosenPartBecomesTicketLine()
    {
        // The share is 10,00 × 2 / 4 = 5,00, and the quantity becomes the chosen one.
        const LinhaPos half = line(u"1"_s, 2).toLinhaPos();
        QCOMPARE(half.quantidade, u"2"_s);
        QCOMPARE(half.valorLinhaTotal, u"5,00"_s);
        // With an original quantity of 0 there is no share to work out, so the total is kept whole
        // and only reformatted, from 10 to 10,00.
        LinhaPos zero;
        zero.numeroLinha = u"1"_s;
        zero.quantidade = u"0"_s;
        zero.valorLinhaTotal = u"10"_s;
        QCOMPARE(PosPartialCloseLine::fromLinha(zero, 1).toLinhaPos().valorLinhaTotal, u"10,00"_s);
    }

    void chosenPartTotalIsExact_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<double>("chosen");
        QTest::addColumn<QString>("expected");
        // Each half cent below lies just under the half in binary floating point.
        QTest::newRow("half of 1,15") << u"1,15"_s << u"2"_s << 1.0 << u"0,58"_s;
        // -1,15 / 2 is -0,575 and goes to -0,58: halves round away from zero, so a credit mirrors
        // its sale.
        QTest::newRow("half of a credit") << u"-1,15"_s << u"2"_s << 1.0 << u"-0,58"_s;
        QTest::newRow("half of 2,01") << u"2,01"_s << u"2"_s << 1.0 << u"1,01"_s;
        QTest::newRow("half of 0,15") << u"0,15"_s << u"2"_s << 1.0 << u"0,08"_s;
        QTest::newRow("whole line, three decimals") << u"1,005"_s << u"1"_s << 1.0 << u"1,01"_s;
        // The point is a thousands separator here. 1000,05 × 0,15 / 0,3 = 500,025, which rounds to
        // 500,03.
        QTest::newRow("tenths of a kilo") << u"1.000,05"_s << u"0,3"_s << 0.15 << u"500,03"_s;
        QTest::newRow("a third") << u"1,00"_s << u"3"_s << 1.0 << u"0,33"_s;
    }
    void chosenPartTotalIsExact()
    {
        QFETCH(QString, total);
        QFETCH(QString, quantity);
        QFETCH(double, chosen);
        QFETCH(QString, expected);
        LinhaPos ticketLine;
        ticketLine.numeroLinha = u"1"_s;
        ticketLine.quantidade = quantity;
        ticketLine.valorLinhaTotal = total;
        QCOMPARE(PosPartialCloseLine::fromLinha(ticketLine, chosen).toLinhaPos().valorLinhaTotal, expected);
    }

    // A reply lost after the server closed: the close stays pending under its record; another
    // close of the ticket sends nothing; the same close, after a new sign-in, goes again with the
    // stored ComId and the new session; once accepted the stored reply is answered without
    // posting; the release lets a new close of the ticket go as a new request.
    void lostReplyNewSignInSameClose()
    {
        const GlobalData first = session(u"11111111-aaaa-bbbb-cccc-000000000001"_s);
        _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
        QCOMPARE(close(first, request()).kind, PosCloseOutcomeKind::pending);
        QCOMPARE(_closes, 1); // the server did the work; the client saw nothing
        const auto sent = _server.requestsFor(u"POS.PartialClose"_s);
        // One call sends one request here: send() reports pending and leaves the repeat to a later
        // call.
        QCOMPARE(sent.size(), 1);
        const QString comId = sent.first().job.value(u"ComId"_s);
        // Its record, beside the index of the records left open.
        QCOMPARE(
            _platform.secureStorage->values.keys().filter(QRegularExpression(u"^pos\\.close\\.pending\\."_s)).size(),
            1);

        // A different close of the same ticket while the first is unconfirmed is refused, unsent.
        QCOMPARE(close(first, request(1)).kind, PosCloseOutcomeKind::pending);
        // The request is identical to the pending one; the other scope alone makes it a different
        // close.
        QCOMPARE(close(first, request(), u"classic-partial|other"_s).kind, PosCloseOutcomeKind::pending);
        QCOMPARE(_server.requestsFor(u"POS.PartialClose"_s).size(), 1);

        const GlobalData second = session(u"22222222-aaaa-bbbb-cccc-000000000002"_s);
        const PosCloseOutcome accepted = close(second, request(), u"classic-partial|snap"_s, true);
        QCOMPARE(accepted.kind, PosCloseOutcomeKind::issued);
        // Ticket 201 comes from the stored acknowledgement of the first request. A second close
        // would have issued 202.
        QCOMPARE(accepted.issued, u"201"_s);

        QCOMPARE(_closes, 1);
        const auto resent = _server.requestsFor(u"POS.PartialClose"_s);
        QCOMPARE(resent.size(), 2);
        QCOMPARE(resent.last().job.value(u"ComId"_s), comId);
        QCOMPARE(resent.last().job.value(u"Session"_s), second.sessionId());
        QCOMPARE(resent.last().fields, sent.first().fields);

        const PosCloseOutcome again = close(second, request(), u"classic-partial|snap"_s, true);
        QCOMPARE(again.reply, accepted.reply);
        QCOMPARE(again.kind, PosCloseOutcomeKind::issuedBefore);
        QCOMPARE(_server.requestsFor(u"POS.PartialClose"_s).size(), 2);

        // The key is built from the second session although the record was written under the
        // first, so it must not depend on the session id.
        vlRun(PosSaleClose::confirmed(second, PosCloseAttemptStore::keyOf(second, u"120"_s), true));
        QVERIFY(_platform.secureStorage->values.isEmpty());
        QCOMPARE(close(second, request(1)).kind, PosCloseOutcomeKind::issued);
        QCOMPARE(_closes, 2);
    }

    void refusedBeforeAnyTraffic()
    {
        // Each case starts from a fresh valid request, so one fault cannot hide another. These
        // checks throw instead of returning an outcome, and they come before a record is written.
        PosPartialCloseRequest r = request();
        r.documentType = u"FT"_s;
        r.contribuinte = u"PT 999 999 990"_s;
        QCOMPARE(messageOf([&] { close(session(u"s"_s), r); }), u"TAX_ID_REQUIRED"_s);
        r = request();
        r.table = u"1000000"_s;
        QCOMPARE(messageOf([&] { close(session(u"s"_s), r); }),
                 u"Mesa/comanda inválida. Use um número entre 0 e 999999."_s);
        r = request();
        r.lines.clear();
        QCOMPARE(messageOf([&] { close(session(u"s"_s), r); }), u"POS.PartialClose exige pelo menos uma linha."_s);
        QCOMPARE(_server.requests().size(), 0);
        QVERIFY(_platform.secureStorage->values.isEmpty());
    }

    // A record that does not read stops the send: nothing goes out, the record stays as it is.
    void unreadableRecordStopsTheSend()
    {
        const GlobalData data = session(u"s"_s);
        // The prefix has 18 characters and 64 more follow it. The test needs the real key to plant
        // a record where send() will look.
        const QString key = vlRun(PosCloseAttemptStore::_key(data, u"120"_s));
        QVERIFY(key.startsWith(u"pos.close.pending."_s) && key.size() == 18 + 64);
        _platform.secureStorage->values.insert(key, u"[1,2]"_s);
        // The answer is pending, since an unreadable record may stand for a close that the server
        // did carry out.
        QCOMPARE(close(data, request()).kind, PosCloseOutcomeKind::pending);
        QCOMPARE(_platform.secureStorage->values.value(key), u"[1,2]"_s);
        QCOMPARE(_server.requests().size(), 0);
    }

    // A well-formed refusal of this close committed nothing: final, in the server's words, and the
    // record goes, so that the next close of the ticket is a new request.
    void refusedReplyReleasesTheRecord()
    {
        // Replaces the handler from init(), which sets its own again before the next test.
        _server.setHandler(u"POS.PartialClose"_s, [](const FakeSoapRequest &req) {
            return Reply::xml(ack(u"ERRO"_s, req.job.value(u"ComId"_s)));
        });
        const GlobalData data = session(u"s"_s);
        const PosCloseOutcome refused = close(data, request());
        QCOMPARE(refused.kind, PosCloseOutcomeKind::refused);
        // A bare "ERRO" is no words of the server's.
        QCOMPARE(refused.text, u"O servidor recusou o fecho parcial. Nada foi emitido."_s);
        QVERIFY(_platform.secureStorage->values.isEmpty());
        QCOMPARE(close(data, request()).kind, PosCloseOutcomeKind::refused);
        const auto sent = _server.requestsFor(u"POS.PartialClose"_s);
        QCOMPARE(sent.size(), 2);
        // Had the record survived the first refusal, the second request would have carried its
        // ComId again.
        QVERIFY(sent.at(0).job.value(u"ComId"_s) != sent.at(1).job.value(u"ComId"_s));
    }

    void secondSendWhileInFlightIsRefused()
    {
        // Holds the first reply back for 300 ms, so that the second send starts while the first is
        // still open.
        _server.failNext(Reply::withMode(Reply::Mode::Delay, 300));
        const GlobalData data = session(u"s"_s);
        const PosCloseKind kind = kindOf(request(), u"x"_s);
        // The lambda captures by reference and its coroutine uses those captures after suspending,
        // so the lambda, data and kind must all outlive it. Waiting with vlRun in this scope
        // ensures that.
        auto both = [&]() -> QCoro::Task<QStringList> {
            // A QCoro task starts running when it is created, so both sends are under way before
            // the first co_await. Awaiting a before creating b would run them one after the other
            // and miss the case.
            auto a = PosSaleClose::send(data, kind, false, PosText::fromCode(u"pt"_s));
            auto b = PosSaleClose::send(data, kind, false, PosText::fromCode(u"pt"_s));
            const PosCloseOutcome first = co_await std::move(a);
            const PosCloseOutcome second = co_await std::move(b);
            const auto name = [](const PosCloseOutcome &o) {
                switch (o.kind) {
                case PosCloseOutcomeKind::issued:
                    return u"issued"_s;
                case PosCloseOutcomeKind::pending:
                    return u"pending"_s;
                default:
                    return u"other: %1"_s.arg(int(o.kind));
                }
            };
            co_return QStringList{name(first), name(second)};
        };
        // The second send goes nowhere and says the first is under way: pending, never refused.
        QCOMPARE(vlRun(both()), (QStringList{u"issued"_s, u"pending"_s}));
        QCOMPARE(_closes, 1);
    }

    void newComIdForm()
    {
        const GlobalData data = session(u"11111111-aaaa-bbbb-cccc-1234567890ab"_s);
        const QString a = PosService::newComId(data);
        const QString b = PosService::newComId(data);
        // Twelve characters from the end of the session id and 23 digits make 35, the longest
        // length allowed below.
        QVERIFY(QRegularExpression(u"^1234567890ab\\d{23}$"_s).match(a).hasMatch());
        QVERIFY(a.size() <= 35);
        // The last three digits count up and wrap: 999 followed by 000 gives (0 - 999 + 1000) %
        // 1000 = 1.
        QCOMPARE((b.right(3).toInt() - a.right(3).toInt() + 1000) % 1000, 1);
        QVERIFY(PosService::newComId(session(u"--"_s)).startsWith(u"0"_s));
    }
};

// Supplies a main with an event loop but no GUI. The .moc include after it is needed because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestPosPartialClose)
#include "tst_pos_partial_close.moc"
