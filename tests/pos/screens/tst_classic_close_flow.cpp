/*
 * Runs the classic sale close from the pressed key to the previewed document, against a fake
 * back-office that keeps tickets, commits and received requests. A close test opens a ticket on
 * `_pos`, loads a CloseHost with the cashier's payment answers, builds a controller for that table
 * and presses a key; it then compares what the server received, what the host was shown and what
 * the controller still holds. Failing replies have to be armed before the press that meets them.
 * PagesHost swaps the canned answers for the real payment and partial-close pages, to follow one
 * amount from selection to paper. The selection rules and the partial-close page are also driven
 * directly, with hand-made lines.
 */
#include "close_fixture.h"
#include "pos/core/pos_sale_close.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "fake_receipt_printer.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/settings/config_service.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos/core/pos_service.h"
#include "pos/output/pos_document_sections.h"
#include "pos/output/pos_invoice_portugal_text_formatter.h"
#include "pos/output/ui/pos_invoice_preview_screen.h"
#include "pos/screens/classic_close_flow.h"
#include "pos/screens/classic_payment_model.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/pos_partial_close_selection.h"
#include "pos/screens/ui/pos_partial_close_screen.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using Reply = FakeSoapReply;
using CloseTest::CloseHost;
using CloseTest::pendingText;
using CloseTest::request;
using CloseTest::ui;

namespace {

// Builds a ticket row by hand, with numbers as text using a decimal comma ("2,5"). The line total
// is given apart from quantity and unit, so a row may carry a unit of "0" and a total of
// "1.234,50". A null `number` makes a row that has no line number of its own.
LinhaPos line(const QString &number, const QString &reference, const QString &quantity, const QString &unit,
              const QString &total, const QString &details = QString())
{
    LinhaPos l;
    l.numeroLinha = number;
    l.referencia = reference;
    l.descricao = reference;
    l.quantidade = quantity;
    l.valor = unit;
    l.valorLinhaTotal = total;
    l.flavours = details;
    return l;
}

// The close with the cashier's pages run for real: the payment page's rules and the partial-close
// page. On the payment page the cashier gives `discount` (an amount) when set, then chooses one
// unit of every line on the partial-close page, and finishes with the amount offered.
class PagesHost : public CloseTest::CloseHost
{
public:
    // Typed as the cashier would, with a decimal comma; left empty, the discount step is skipped
    // and the page goes straight to the partial choice.
    QString discount;
    QString selectionShown; // the chosen amount as the partial-close page shows it
    QString paymentShown;   // the amount the payment page then offers

    // Plays the cashier on a real ClassicPaymentModel. The page's own selectPartial leads back to
    // this host's selectPartial below, which fills `selectionShown` before `paymentShown` is read.
    // The result comes through the `finished` signal, so it stays empty when the page does not
    // finish, and the caller then gets no payment.
    QCoro::Task<std::optional<ClassicPaymentRequest>> payment(ClassicPaymentInputs inputs) override
    {
        // Recorded before the inputs are moved into the page; after the move this copy could no
        // longer be taken.
        asked.append(inputs);
        std::optional<ClassicPaymentRequest> answer;
        ClassicPaymentModel page(std::move(inputs));
        // Connected before start() so that nothing the page emits is missed. `answer` is declared
        // ahead of `page` and so outlives it, which the capture by reference needs.
        QObject::connect(&page, &ClassicPaymentModel::finished,
                         [&answer](const ClassicPaymentRequest &request) { answer = request; });
        QObject::connect(&page, &ClassicPaymentModel::message, [this](const QString &text) { snacks.append(text); });
        page.start();
        // Waits up to 8 seconds for the series to be loaded and answers false on a timeout, in
        // which case the step that depends on it is skipped. It is asked again before finishing,
        // so a load that the steps between may have started is waited for too.
        const auto settled = [&page] { return QTest::qWaitFor([&page] { return !page.loadingSeries(); }, 8000); };
        // The discount goes first, so that the lines offered on the partial-close page already
        // carry it: two lines of 1,20 with 0,10 off are offered as 1,15 each.
        if (settled() && !discount.isEmpty()) {
            page.setDiscountValue(discount);
            vlRun(page.applyDiscount());
        }
        vlRun(page.selectPartial());
        // Read between the choice and finish(), while the page offers the amount of the chosen
        // part.
        paymentShown = page.amountText();
        if (settled())
            vlRun(page.finish());
        page.close();
        co_return answer;
    }

    // Chooses through the real widgets: one click on each card's plus button, then Continue. A
    // disabled button ignores click(), so if the choice is not allowed (for example every line
    // chosen whole) no signal comes and the answer stays empty. Lines of quantity 2 leave one unit
    // of each open, which lets the choice go on.
    QCoro::Task<std::optional<QList<PosPartialCloseLine>>> selectPartial(QString position,
                                                                         QList<LinhaPos> lines) override
    {
        PosPartialCloseScreen page(position, lines);
        std::optional<QList<PosPartialCloseLine>> chosen;
        QObject::connect(&page, &PosPartialCloseScreen::finished,
                         [&chosen](std::optional<QList<PosPartialCloseLine>> answer) { chosen = std::move(answer); });
        for (_LineSelectorCard *card : page.cards())
            card->plus()->click();
        // The label is read before Continue is clicked, while the page still stands with its
        // choice.
        selectionShown = page.findChild<QLabel *>(u"partial-selected"_s)->text();
        page.continueButton()->click();
        co_return chosen;
    }
};

} // namespace

// The sale close against the stateful fake back-office over TLS: what is sent, in which order,
// how a lost reply is settled, and what the workspace and the cashier are left with.
class TestClassicCloseFlow : public CloseTest::CloseFixture
{
    Q_OBJECT

    // The Mob actions received, with the fields a test names ("POS.Close:Amount,Payment_Type").
    QStringList actions(const QStringList &skip = {u"POS.Get"_s, u"POS.Lines"_s}) const
    {
        // Requests stay in the order received, so comparing the list checks the order as well as
        // the content. The ticket reads are skipped by default, which keeps a comparison
        // independent of how many of them the flow makes; Pos.Vat and Pos.IVA are not skipped and
        // must be listed by the test.
        QStringList out;
        for (const FakeSoapRequest &r : _server.requests()) {
            if (r.action().isEmpty() || skip.contains(r.action()))
                continue;
            QString text = r.action();
            // Gives for example "POS.Payment.Add V 6.00 Visa": type, amount and method, in that
            // order.
            if (r.action() == u"POS.Payment.Add"_s)
                text += u' ' + r.field(u"Payment_Type"_s) + u' ' + r.field(u"Amount"_s) + u' ' + r.field(u"Method"_s);
            // Gives for example "POS.Close FS A C 0": document type, series, payment type and
            // amount.
            if (r.action() == u"POS.Close"_s)
                text += u' ' + r.field(u"Doc_Type"_s) + u' ' + r.field(u"Serie"_s) + u' ' + r.field(u"Payment_Type"_s) +
                        u' ' + r.field(u"Amount"_s);
            out.append(text);
        }
        return out;
    }

private Q_SLOTS:
    // One server serves every test in the class; if it cannot start, its error text is reported
    // here rather than as failures further on.
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void init()
    {
        // Set up anew for each test. Customer 41 with number 508332214 is the one the tests with a
        // tax number rely on, and `_pos` is then installed on the shared server.
        setUpClose(std::chrono::milliseconds(5000));
        _pos->addCustomer(u"41"_s, u"Padaria Lusitana"_s, u"508332214"_s, u"compras@padaria.pt"_s);
        _pos->install(_server);
    }
    void cleanup() { tearDownClose(); }

    // --- the full close
    void twoPartCloseSendsTheRunThenClosesAtZero()
    {
        // MENU costs 10.00, paid here as 4.00 and 6.00. The earlier payments are cleared, each
        // part is added in the order given, and the close itself then carries amount 0, because
        // the money is already on the ticket. Its payment type is the request's own, C.
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        ClassicPaymentRequest paid = request(u"FS"_s, u"10.00"_s, u"C"_s);
        paid.paymentParts = {{u"C"_s, u"Cheque"_s, u"4.00"_s}, {u"V"_s, u"Visa"_s, u"6.00"_s}};
        host.answers = {paid};
        auto controller = controllerFor(host, u"5"_s);
        ClassicWorkspaceController *c = controller.get();
        // The document is shown while the controller is still busy; the check after the press
        // confirms that it does not stay so.
        host.onPreview = [c] { QVERIFY(c->busy()); };
        // Drops the requests made by building the controller, so that the list below holds just
        // those of the close.
        _server.clearRequests();
        press(*controller, u"Fechar"_s);

        QCOMPARE(actions(), (QStringList{u"POS.Payment.Clear"_s, u"POS.Payment.Add C 4.00 Cheque"_s,
                                         u"POS.Payment.Add V 6.00 Visa"_s, u"POS.Close FS A C 0"_s, u"Pos.IVA"_s}));
        // actions() leaves out POS.Get, so the read of the fiscal document is looked for apart: a
        // read with Version 2.0 asking for this very ticket.
        bool fiscalRead = false;
        for (const FakeSoapRequest &r : _server.requestsFor(u"POS.Get"_s))
            fiscalRead = fiscalRead || (r.job.value(u"Version"_s) == u"2.0"_s && r.job.value(u"Query"_s) == ticket);
        QVERIFY(fiscalRead);
        QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
        QCOMPARE(host.previews.size(), 1);
        QCOMPARE(host.previews.first().total, u"10,00"_s);
        QVERIFY(host.previews.first().number.has_value());
        // After a full close nothing of the sale is left on the controller, neither ticket, lines
        // nor customer, and no close record remains that a later press could take up again.
        QVERIFY(controller->ticketNumber().isEmpty());
        QVERIFY(controller->lines().isEmpty());
        QVERIFY(!controller->customer());
        QVERIFY(!controller->busy());
        QCOMPARE(closeRecords(), 0);
    }

    // Quick asks the cashier nothing: the payment page stays unopened and the whole total, 10.00 +
    // 1.50 = 11.50, goes as a single payment of type N before the close.
    void quickClosesTheWholeTotalInCash()
    {
        _pos->openTicket(u"6"_s, {u"MENU"_s, u"IMP"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"6"_s);
        _server.clearRequests();
        press(*controller, u"Quick"_s);
        QVERIFY(host.asked.isEmpty());
        QCOMPARE(actions(), (QStringList{u"POS.Payment.Clear"_s, u"POS.Payment.Add N 11.50 Dinheiro"_s,
                                         u"POS.Close FS A N 0"_s, u"Pos.IVA"_s}));
        QCOMPARE(host.previews.size(), 1);
    }

    void ticketChangedElsewhereShowsThePaymentAgain_data()
    {
        // The two keys need the change at different moments. Fechar opens the payment page, so the
        // ticket can change while that page is up; Quick opens none at first, so the change has to
        // fall between two reads.
        QTest::addColumn<QString>("key");
        QTest::newRow("Fechar") << u"Fechar"_s;
        QTest::newRow("Quick") << u"Quick"_s;
    }
    void ticketChangedElsewhereShowsThePaymentAgain()
    {
        QFETCH(QString, key);
        const QString ticket = _pos->openTicket(u"7"_s, {u"MENU"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"7"_s);
        ClassicWorkspaceController *c = controller.get();
        bool changed = false;
        // Changes the ticket once. The payment callback runs again for the second page, and
        // without the flag that run would add another IMP, moving the total from 11,50 to 13,00
        // and asking for the payment yet again.
        const auto change = [this, ticket, &changed] {
            if (!changed) {
                changed = true;
                _pos->addLineFromAnotherTill(ticket, u"IMP"_s);
            }
        };
        if (key == u"Quick"_s) {
            // Between the first read and the close's own read: when the close's runner starts.
            auto busyRuns = std::make_shared<int>(0);
            auto wasBusy = std::make_shared<bool>(false);
            // Counts the times the controller turns from idle to busy, not the signals, since
            // `changed` may come several times within one busy run. The first run leaves the
            // ticket alone and the second makes the change. The counters are shared pointers
            // because the connection is used by the press below, after this block and its locals
            // are gone.
            connect(c, &ClassicWorkspaceController::changed, this, [c, change, busyRuns, wasBusy] {
                if (c->busy() && !*wasBusy && ++*busyRuns == 2)
                    change();
                *wasBusy = c->busy();
            });
            // Quick meets the payment page just once, after the change, so one answer with the new
            // total is enough.
            host.answers = {request(u"FS"_s, u"11.50"_s)};
        } else {
            host.onPayment = [change](const ClassicPaymentInputs &) { change(); };
            // The first answer pays the 10.00 the page was opened with and is overtaken by the
            // change; the second pays the 11.50 of the page shown again.
            host.answers = {request(u"FS"_s, u"10.00"_s), request(u"FS"_s, u"11.50"_s)};
        }
        press(*controller, key);
        QCOMPARE(host.snacks.value(0), u"O talão foi alterado noutro posto. As parcelas indicadas foram limpas. "
                                       u"Novo total: 11,50."_s);
        const int pages = key == u"Quick"_s ? 1 : 2;
        QCOMPARE(host.asked.size(), pages);
        // The last page must work from the new ticket: 1000 cents for MENU and 150 for the added
        // IMP.
        QCOMPARE(host.asked.last().totalCents, mpz_class(1150));
        QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
        QCOMPARE(host.previews.size(), 1);
        QCOMPARE(_pos->ticket(ticket)->amountPaid, u"11,50"_s);
    }

    // The server gives the same lines in reverse order while the payment page is open. The
    // comparison that detects a changed ticket must not depend on row order, or the cashier would
    // be asked again for the same 12.30 (10.00 + 1.50 + 0.80).
    void reorderedLinesAreNoChange()
    {
        _pos->openTicket(u"8"_s, {u"MENU"_s, u"IMP"_s, u"CAFE"_s});
        CloseHost host;
        host.onPayment = [this](const ClassicPaymentInputs &) { _pos->setLinesReversed(true); };
        host.answers = {request(u"FS"_s, u"12.30"_s)};
        auto controller = controllerFor(host, u"8"_s);
        press(*controller, u"Fechar"_s);
        QVERIFY(host.snacks.isEmpty());
        QCOMPARE(host.asked.size(), 1);
        QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
    }

    // A VM answer on a VB table is sent as a close of type VB with payment type CC, with no
    // payment cleared or added before it. The ticket ends up closed as VM, the shown document has
    // no payment, and the controller moves on to the copy. Although a tax number is given, no
    // Pos.Vat is expected among the requests.
    void tablePreviewClosesAsItsSourceTypeAndKeepsTheCopy()
    {
        _pos->setDocumentType(u"VB"_s);
        const QString ticket = _pos->openTicket(u"9"_s, {u"MENU"_s, u"IMP"_s});
        CloseHost host;
        ClassicPaymentRequest preview = request(u"VM"_s, u"11.50"_s);
        preview.taxId = u"508332214"_s;
        host.answers = {preview};
        auto controller = controllerFor(host, u"9"_s, u"VB"_s);
        _server.clearRequests();
        press(*controller, u"Fechar"_s);
        QVERIFY2(host.snacks.isEmpty(), qPrintable(host.snacks.join(u'|')));
        QCOMPARE(actions(), (QStringList{u"POS.Close VB A CC 0"_s, u"Pos.IVA"_s}));
        QCOMPARE(host.previews.size(), 1);
        QCOMPARE(host.previews.first().documentType, u"VM"_s);
        QVERIFY(!host.previews.first().payment);
        QCOMPARE(_pos->ticket(ticket)->closedDocumentType, u"VM"_s);
        // The copy stays open on the table and is shown.
        QVERIFY(!controller->ticketNumber().isEmpty());
        // The copy has the same two lines but a number of its own; keeping the old number would
        // leave the controller on a closed ticket.
        QVERIFY(controller->ticketNumber() != ticket);
        QCOMPARE(controller->lines().size(), 2);
    }

    // The preview was issued (its reply is final) and its paper shown; that no read showed its copy
    // on the table is said after it.
    void tablePreviewWithoutTheCopyIsSaid()
    {
        _pos->setDocumentType(u"VB"_s);
        _pos->openTicket(u"9"_s, {u"MENU"_s});
        CloseHost host;
        host.answers = {request(u"VM"_s, u"10.00"_s)};
        auto controller = controllerFor(host, u"9"_s, u"VB"_s);
        // After the close the table reads answer no ticket, as a server that lost the copy.
        auto closed = std::make_shared<bool>(false);
        // The failure is armed as each read arrives, so it meets that same read however many the
        // flow makes. Reads with Version 2.0 are let through: they fetch the issued document,
        // which must still be shown.
        connect(&_server, &FakeBackoffice::requestReceived, this, [this, closed](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Close"_s)
                *closed = true;
            else if (*closed && (r.action() == u"POS.Lines"_s ||
                                 (r.action() == u"POS.Get"_s && r.job.value(u"Version"_s) != u"2.0"_s)))
                _server.failNext(Reply::xml(QString()));
        });
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks.value(0), u"A visualização foi emitida, mas não foi possível confirmar a cópia aberta na "
                                       u"mesa. Consulte o histórico antes de repetir."_s);
        QCOMPARE(host.previews.size(), 1);
    }

    void customerRulesStopBeforeAnythingIsSent_data()
    {
        // Entities 0 and 99999990 do not count as an associated customer, even beside a valid
        // number. The NC row with entity 41 passes that rule and is stopped by its number,
        // 999999990. FT lacks both and gets the message about the number, so it is not held to the
        // customer rule that stops RC.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("message");
        QTest::newRow("NC entity 0") << u"NC"_s << u"508332214"_s << u"0"_s
                                     << u"Nota de crédito requer cliente associado."_s;
        QTest::newRow("DB final consumer")
            << u"DB"_s << u"508332214"_s << u"99999990"_s << u"Nota de crédito requer cliente associado."_s;
        QTest::newRow("RC") << u"RC"_s << u"508332214"_s << QString() << u"Fatura/Recibo requer cliente associado."_s;
        QTest::newRow("NC no real number")
            << u"NC"_s << u"999999990"_s << u"41"_s << u"O documento requer contribuinte válido."_s;
        QTest::newRow("FT no number") << u"FT"_s << QString() << QString()
                                      << u"O documento requer contribuinte válido."_s;
    }
    void customerRulesStopBeforeAnythingIsSent()
    {
        QFETCH(QString, type);
        QFETCH(QString, vat);
        QFETCH(QString, entity);
        QFETCH(QString, message);
        _pos->openTicket(u"4"_s, {u"MENU"_s});
        CloseHost host;
        ClassicPaymentRequest r = request(type, u"10.00"_s);
        r.taxId = vat;
        r.customerCode = entity;
        host.answers = {r};
        auto controller = controllerFor(host, u"4"_s);
        // Cleared after the controller has read the ticket, so the empty list expected below
        // speaks for the press alone.
        _server.clearRequests();
        press(*controller, u"Fechar"_s);
        // The refusal is said once as a snack and kept as the controller's status, and the ticket
        // stays on screen to be paid again.
        QCOMPARE(host.snacks, QStringList{message});
        QCOMPARE(controller->status().value_or(QString()), message);
        QCOMPARE(actions(), QStringList());
        QVERIFY(!controller->ticketNumber().isEmpty());
    }

    // The number and entity are written to the ticket by Pos.Vat before the payments are touched.
    // With the order turned round, a refused customer would be found out when the earlier payments
    // were already cleared.
    void customerIsConfirmedOnTheTicketBeforePaying()
    {
        const QString ticket = _pos->openTicket(u"3"_s, {u"MENU"_s});
        CloseHost host;
        ClassicPaymentRequest r = request(u"FT"_s, u"10.00"_s, u"M"_s);
        r.taxId = u"508332214"_s;
        r.customerCode = u"41"_s;
        host.answers = {r};
        auto controller = controllerFor(host, u"3"_s);
        _server.clearRequests();
        press(*controller, u"Fechar"_s);
        QCOMPARE(actions(), (QStringList{u"Pos.Vat"_s, u"POS.Payment.Clear"_s, u"POS.Payment.Add M 10.00 Multibanco"_s,
                                         u"POS.Close FT A M 0"_s, u"Pos.IVA"_s}));
        const FakeSoapRequest vat = _server.requestsFor(u"Pos.Vat"_s).first();
        QCOMPARE(vat.field(u"Entity"_s), u"41"_s);
        QCOMPARE(vat.field(u"VatNumber"_s), u"508332214"_s);
        QCOMPARE(_pos->ticket(ticket)->vatNumber, u"508332214"_s);
        QCOMPARE(host.previews.size(), 1);
    }

    // The server answers, but with a status of NOK. The close must end there: neither the payment
    // clearing nor the close itself may have been committed, so the ticket keeps the payments it
    // had.
    void posVatRefusedStopsTheClose()
    {
        _pos->openTicket(u"3"_s, {u"MENU"_s});
        CloseHost host;
        ClassicPaymentRequest r = request(u"FS"_s, u"10.00"_s);
        r.taxId = u"508332214"_s;
        host.answers = {r};
        auto controller = controllerFor(host, u"3"_s);
        failNextOf(u"Pos.Vat"_s, Reply::xml(u"<Resultado><Status>NOK</Status></Resultado>"_s));
        press(*controller, u"Fechar"_s);
        QVERIFY(host.snacks.value(0).startsWith(u"Pos.Vat retornou erro: "_s));
        QCOMPARE(_pos->commits(u"POS.Close"_s), 0);
        QCOMPARE(_pos->commits(u"POS.Payment.Clear"_s), 0);
    }

    void posVatLaterThanItsLimitStopsTheClose()
    {
        _pos->openTicket(u"3"_s, {u"MENU"_s});
        // The limit of 300 ms is well below the 1500 ms the reply is held back, so the wait runs
        // out first. The message builds its "0.3 s" from this limit, so changing one means
        // changing the other.
        VlTimings::current().posVatConfirm = std::chrono::milliseconds(300);
        CloseHost host;
        ClassicPaymentRequest r = request(u"FS"_s, u"10.00"_s);
        r.taxId = u"508332214"_s;
        host.answers = {r};
        auto controller = controllerFor(host, u"3"_s);
        failNextOf(u"Pos.Vat"_s, Reply::withMode(Reply::Mode::Delay, 1500));
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks.value(0), u"Pos.Vat sem resposta em 0.3 s: o fecho foi impedido."_s);
        QCOMPARE(_pos->commits(u"POS.Payment.Clear"_s), 0);
        QCOMPARE(_pos->commits(u"POS.Close"_s), 0);
    }

    // --- replies
    void closeRefusalsGiveTheirTexts_data()
    {
        // Two refusal codes have texts of their own; a code the flow does not know, as in the last
        // row, falls back to the general close error.
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("numbering") << u"ERRO_TALAO_SERIE_NULA"_s << ui(u"serverCloseNumberingError"_s);
        QTest::newRow("tax id") << u"ERRO_TALAO_CONTRIBUINTE_OBRIGATORIO"_s
                                << ui(u"taxId"_s) + u": "_s + ui(u"required"_s);
        QTest::newRow("other code") << u"ERRO_QUALQUER"_s << ui(u"serverCloseError"_s);
    }
    void closeRefusalsGiveTheirTexts()
    {
        QFETCH(QString, error);
        QFETCH(QString, message);
        _pos->openTicket(u"2"_s, {u"MENU"_s});
        CloseHost host;
        // One answer for the press that is refused and one for the press after it.
        host.answers = {request(u"FS"_s, u"10.00"_s), request(u"FS"_s, u"10.00"_s)};
        auto controller = controllerFor(host, u"2"_s);
        failNextOf(u"POS.Close"_s,
                   Reply::xml(u"<Resultado><Status>ERRO</Status><Error>"_s + error + u"</Error></Resultado>"_s));
        // The flow also logs the refusal, and the test fails if that warning does not come. The
        // dot has to match line breaks as well, because the logged text may span several lines
        // before the code.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Classic POS.Close erro: .*"_s + error,
                                                              QRegularExpression::DotMatchesEverythingOption));
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks.value(0), message);
        QVERIFY(host.previews.isEmpty());
        QVERIFY(!controller->ticketNumber().isEmpty());
        // The refusal released the record: the same close may go again, as a new request.
        QCOMPARE(closeRecords(), 0);
        // The failure was armed for a single close, so this one reaches the server's normal
        // handling and commits.
        press(*controller, u"Fechar"_s);
        QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
        QCOMPARE(host.previews.size(), 1);
    }

    // A reply to a payment or to the customer's confirmation is read by its structure, as the
    // close's own reply is: a text that is not a reply takes nothing, words inside values are values.
    void soapOkReadsTheReply_data()
    {
        // The rows set words against structure. "booking" contains "ok" and the customer's name
        // contains "Error", yet neither decides anything; what counts is the reply element and the
        // status inside it.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("ok");
        QTest::newRow("a bare word is no reply") << u"OK"_s << false;
        QTest::newRow("nok") << u"NOK"_s << false;
        QTest::newRow("inside a word") << u"booking"_s << false;
        // A reply element without any status is taken as accepted; it takes a stated error or a
        // fault to refuse it.
        QTest::newRow("mob response") << u"<MobResponse>x</MobResponse>"_s << true;
        // The inner result may come as escaped text within the outer element, so it has to be
        // unescaped before its status can be read. The escaped ERRO row below checks the same path
        // for a refusal.
        QTest::newRow("escaped status OK") << u"<MobResult>&lt;Status&gt;OK&lt;/Status&gt;</MobResult>"_s << true;
        QTest::newRow("fault") << u"<soap:Fault>OK</soap:Fault>"_s << false;
        QTest::newRow("error row without the words")
            << u"<MobResponse><Resultado><Status>ERRO</Status><Erro>Valor invalido</Erro></Resultado></MobResponse>"_s
            << false;
        QTest::newRow("escaped status ERRO")
            << u"<MobResult>&lt;Resultado&gt;&lt;Status&gt;ERRO&lt;/Status&gt;&lt;/Resultado&gt;</MobResult>"_s
            << false;
        QTest::newRow("a customer named Error, Lda")
            << u"<MobResponse><Resultado><Status>OK</Status><Nome>Error, Lda</Nome></Resultado></MobResponse>"_s
            << true;
    }
    void soapOkReadsTheReply()
    {
        QFETCH(QString, reply);
        QFETCH(bool, ok);
        QCOMPARE(ClassicCloseFlow::_soapOk(reply), ok);
    }

    // --- lost replies
    void closeLostAfterCommitIsReadBack()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        auto controller = controllerFor(host, u"5"_s);
        // The server carries out the close and then drops the reply, so the flow cannot tell it
        // from a request that never arrived. It has to read the ticket, find it closed and go on
        // to the document; a second POS.Close in the list would mean it had resent without
        // looking.
        failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::LoseAfterCommit));
        press(*controller, u"Fechar"_s);
        QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 1);
        QCOMPARE(closedDocuments(), 1);
        QVERIFY(_pos->ticket(ticket)->closed);
        QCOMPARE(host.previews.size(), 1);
        QVERIFY(host.snacks.isEmpty());
        QCOMPARE(closeRecords(), 0);
    }

    // A close that got no answer (a gateway's page), or one that may follow a commit (a body that
    // is no XML), whose ticket still reads open with its lines, goes again as the very same
    // request: the server issues at most one document for it.
    void closeWhoseTicketReadsOpenIsResentAsTheSameRequest_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("resent");
        QTest::newRow("not XML") << int(Reply::Mode::NotXml200) << true;
        QTest::newRow("gateway page") << int(Reply::Mode::Html502) << true;
    }
    void closeWhoseTicketReadsOpenIsResentAsTheSameRequest()
    {
        QFETCH(int, mode);
        QFETCH(bool, resent);
        _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        auto controller = controllerFor(host, u"5"_s);
        // Armed for one close, so the first send fails and the automatic resend gets a normal
        // answer.
        failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode(mode)));
        press(*controller, u"Fechar"_s);
        const auto closes = _server.requestsFor(u"POS.Close"_s);
        QCOMPARE(closes.size(), resent ? 2 : 1);
        if (resent) {
            // Both the ComId and the whole body have to be equal. A new ComId would make the
            // resend a different close to the server, which could then issue a second document.
            QCOMPARE(closes.at(1).job.value(u"ComId"_s), closes.at(0).job.value(u"ComId"_s));
            QCOMPARE(closes.at(1).rawBody, closes.at(0).rawBody);
        }
        QCOMPARE(closedDocuments(), resent ? 1 : 0);
        QCOMPARE(host.previews.size(), resent ? 1 : 0);
        QCOMPARE(host.snacks, resent ? QStringList() : QStringList{pendingText});
    }

    // A close whose reply may follow a commit, its resend unanswered too, stays pending: the
    // question it asks offers the very same request again (never "not issued"); left, nothing is
    // sent; the next press of the close key, whatever close it would make, sends that request; the
    // cashier's own choice of it does the same.
    void bothLostLeavesTheRecordToItsOwnRequest_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("the close key") << false;
        QTest::newRow("the question's choice") << true;
    }
    void bothLostLeavesTheRecordToItsOwnRequest()
    {
        QFETCH(bool, chosen);
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        // The second answer pays with M and is there as a trap: if the next press made a new
        // close, it would be used, and the document would show M instead of N.
        host.answers = {request(u"FS"_s, u"10.00"_s), request(u"FS"_s, u"10.00"_s, u"M"_s)};
        if (chosen)
            host.pendingChoice = u"sendAgain"_s;
        auto controller = controllerFor(host, u"5"_s);
        // Armed for two closes, the first send and its automatic resend. The third send, whoever
        // starts it, gets a normal answer.
        failNextOf(u"POS.Close"_s, Reply::withMode(Reply::Mode::NotXml200), 2);
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks.value(0), pendingText);
        QCOMPARE(host.choicesOffered, 1);
        // While the outcome is unknown, no choice may drop the record or state that nothing was
        // issued, since the server may have committed the close.
        for (const auto &[key, label] : host.offered.first()) {
            QVERIFY2(key != u"release"_s, qPrintable(label));
            QVERIFY2(!label.contains(u"Não foi emitido"_s), qPrintable(label));
        }
        const QString comId = _server.requestsFor(u"POS.Close"_s).first().job.value(u"ComId"_s);
        // With the question left unanswered, two sends have been made and the record waits for the
        // next press. With "sendAgain" chosen, the third send has already gone within the first
        // press, so both rows meet at three below.
        if (!chosen) {
            QCOMPARE(_server.requestsFor(u"POS.Close"_s).size(), 2);
            QCOMPARE(closeRecords(), 1);
            QCOMPARE(closedDocuments(), 0);
            press(*controller, u"Fechar"_s);
        }
        const auto closes = _server.requestsFor(u"POS.Close"_s);
        QCOMPARE(closes.size(), 3);
        QCOMPARE(closes.last().job.value(u"ComId"_s), comId);
        QVERIFY(_pos->ticket(ticket)->closed);
        QCOMPARE(closedDocuments(), 1);
        QCOMPARE(host.previews.size(), 1);
        QCOMPARE(host.previews.first().payment->typeCode, u"N"_s); // the first press's payment
        // The payment page was opened for the first press alone; the second went straight to the
        // waiting request.
        QCOMPARE(host.asked.size(), 1);
        QCOMPARE(closeRecords(), 0);
    }

    // A part's reply lost after the commit: the part closes as a ticket of its own, which the last
    // documents issued show echoing its ComId. It is shown as the server holds it, never sent again.
    void partialCloseLostAfterCommitIsFoundByItsComId()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s, u"IMP"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        // Reads the ticket first, because the partial request is built from its second row, IMP at
        // 1.50.
        vlRun(controller->_ticket());
        ClassicPaymentRequest partial = request(u"FS"_s, u"1.50"_s);
        const LinhaPos imp = controller->ticketRows().at(1);
        partial.partialLines = {PosPartialCloseLine::fromLinha(imp, 1)};
        host.answers = {partial};
        failNextOf(u"POS.PartialClose"_s, Reply::withMode(Reply::Mode::LoseAfterCommit));
        press(*controller, u"Fechar"_s);
        QCOMPARE(_server.requestsFor(u"POS.PartialClose"_s).size(), 1);
        QCOMPARE(_pos->commits(u"POS.PartialClose"_s), 1);
        QCOMPARE(closedDocuments(), 1);
        QCOMPARE(host.snacks, QStringList());
        QCOMPARE(host.previews.size(), 1);
        QCOMPARE(host.previews.first().total, u"1,50"_s);
        QCOMPARE(host.previews.first().items.size(), 1);
        // The controller stays on the original ticket with MENU alone on it; the part went out
        // under a ticket of its own.
        QCOMPARE(controller->ticketNumber(), ticket);
        QCOMPARE(controller->lines().size(), 1);
        QCOMPARE(closeRecords(), 0);
    }

    // The part is committed, but its reply and the reads after it are lost, so a pending record
    // stays behind. The same close is then built by hand and sent under a new session, to show
    // that the session is no part of what identifies a close.
    void partialCloseAfterANewSignInIsTheSameClose()
    {
        _pos->openTicket(u"5"_s, {u"MENU"_s, u"IMP"_s});
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s);
        vlRun(controller->_ticket());
        ClassicPaymentRequest partial = request(u"FS"_s, u"1.50"_s);
        partial.partialLines = {PosPartialCloseLine::fromLinha(controller->ticketRows().at(1), 1)};
        host.answers = {partial};
        failNextOf(u"POS.PartialClose"_s, Reply::withMode(Reply::Mode::LoseAfterCommit));
        // Every read lost meanwhile: nothing shows what became of the part.
        auto reading = std::make_shared<bool>(false);
        // Once the partial close has arrived, each POS.Get is lost too, so the flow cannot look
        // the part up and has to leave the close pending. The flag is lowered after the press, or
        // the reads of the second send would be lost as well.
        connect(&_server, &FakeBackoffice::requestReceived, this, [this, reading](const FakeSoapRequest &r) {
            if (r.action() == u"POS.PartialClose"_s)
                *reading = true;
            else if (*reading && r.action() == u"POS.Get"_s)
                _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
        });
        press(*controller, u"Fechar"_s);
        *reading = false;
        QCOMPARE(host.snacks.value(0), pendingText);
        QCOMPARE(_pos->commits(u"POS.PartialClose"_s), 1);
        QCOMPARE(closeRecords(), 1);

        // Signed in again (a new session), the very same close is recognised: its first answer
        // comes back and no second part is issued.
        _sessionId = u"7a1d2c3e-0000-4c1b-9e2f-0a1b2c3d4e5f"_s;
        // Has to repeat what the payment page's request held (amount, type, series, table, ticket
        // and lines). A difference here could make it another close, which would go out under a
        // ComId of its own.
        PosPartialCloseRequest again;
        again.amount = u"1.50"_s;
        again.documentType = u"FS"_s;
        again.lines = partial.partialLines;
        again.paymentTypeCode = u"N"_s;
        again.series = u"A"_s;
        again.table = u"5"_s;
        again.ticket = controller->ticketNumber();
        PosCloseKind kind;
        kind.part = again;
        // The scope ties the close to the ticket as the controller read it, through its snapshot,
        // so it must be taken before that ticket is read again.
        kind.scope = u"classic-partial|"_s + controller->_paymentTicketSnapshot();
        kind.check.partial = true;
        kind.check.place = {again.ticket, u"5"_s, false};
        // For each line: its number, the quantity it had and the quantity chosen, here 1 of 1 for
        // IMP.
        for (const PosPartialCloseLine &l : std::as_const(again.lines))
            kind.check.lines.append({l.numeroLinhaDocumento, l.originalQuantity, l.selectedQuantity});
        const PosCloseOutcome outcome = vlRun(PosSaleClose::send(session(), kind, true, PosText::fromCode(u"pt"_s)));
        QCOMPARE(outcome.kind, PosCloseOutcomeKind::issued);
        QVERIFY(!outcome.issued.isEmpty());
        // Two sends but one commit: the same ComId under the new session lets the server answer
        // the repeat with the part it had already issued.
        const auto sends = _server.requestsFor(u"POS.PartialClose"_s);
        QCOMPARE(sends.size(), 2);
        QCOMPARE(sends.at(1).job.value(u"ComId"_s), sends.at(0).job.value(u"ComId"_s));
        QCOMPARE(sends.at(1).job.value(u"Session"_s), _sessionId);
        QCOMPARE(_pos->commits(u"POS.PartialClose"_s), 1);
        QCOMPARE(closedDocuments(), 1);
    }

    // --- after the close
    void ticketLeftOpenAfterItsClose()
    {
        const QString ticket = _pos->openTicket(u"5"_s, {u"MENU"_s});
        _pos->setLeftOpenAfterClose(ticket);
        CloseHost host;
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        auto controller = controllerFor(host, u"5"_s);
        press(*controller, u"Fechar"_s);
        // Accepted: never shown as pending; its document read under the ticket is not there yet.
        QCOMPARE(host.snacks.value(0), u"Documento fechado, mas os dados fiscais definitivos ainda não estão "
                                       u"disponíveis. Consulte o histórico antes de imprimir."_s);
        QVERIFY(host.previews.isEmpty());
        QVERIFY(!controller->busy());
    }

    // The fiscal identity would come with the hundredth read, far beyond what the flow waits for.
    // It stops after six reads, says that the document is closed but its data is not final, and
    // shows no paper that might be printed without that data.
    void fiscalDataNeverFinal()
    {
        _pos->openTicket(u"5"_s, {u"MENU"_s});
        _pos->setFiscalIdentityFromRead(100);
        CloseHost host;
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        auto controller = controllerFor(host, u"5"_s);
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks.value(0), u"Documento fechado, mas os dados fiscais definitivos ainda não estão "
                                       u"disponíveis. Consulte o histórico antes de imprimir."_s);
        // Counts the Version 2.0 reads, which ask for the issued document; the ordinary ticket
        // reads use the same action and must not be counted.
        int fiscalReads = 0;
        for (const FakeSoapRequest &r : _server.requestsFor(u"POS.Get"_s))
            fiscalReads += r.job.value(u"Version"_s) == u"2.0"_s ? 1 : 0;
        QCOMPARE(fiscalReads, 6);
        QVERIFY(host.previews.isEmpty());
    }

    // The closed document's page prints it on the receipt printer; a failure is said in the page.
    void closedSalePagePrints()
    {
        _pos->openTicket(u"5"_s, {u"MENU"_s});
        CloseHost host;
        host.answers = {request(u"FS"_s, u"10.00"_s)};
        auto controller = controllerFor(host, u"5"_s);
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.previews.size(), 1);

        // The printer's address goes into the settings before either page is made, since the page
        // finds its printer there.
        FakeReceiptPrinter printer;
        QVERIFY(printer.start());
        AppConfig config;
        config.printerType = PrinterType::ip;
        config.printerPaperSize = PrinterPaperSize::mm80;
        config.printerIp = printer.address();
        vlRun(ConfigService(_platform.preferences).save(config));
        VlTimings::current().networkPrint = std::chrono::milliseconds(2000);

        // The closed document's preview prints it and closes with true; a refused print
        // leaves it open with the failure.
        PosInvoicePreviewScreen failing(host.previews.first(), session());
        // The first page meets a refusing printer and has to end idle with a message. The mode is
        // switched before the second page prints, so the one recorded job is that page's.
        printer.setMode(FakeReceiptPrinter::Mode::refuse);
        failing.findChild<QToolButton *>(u"print"_s)->click();
        QVERIFY(QTest::qWaitFor([&failing] { return !failing.lastSnackBar().isEmpty(); }, 8000));
        QVERIFY(!failing.printing());

        printer.setMode(FakeReceiptPrinter::Mode::record);
        PosInvoicePreviewScreen page(host.previews.first(), session());
        QSignalSpy finished(&page, &PosInvoicePreviewScreen::finished);
        page.findChild<QToolButton *>(u"print"_s)->click();
        QVERIFY(printer.waitForJobs(1));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<std::optional<bool>>(), std::optional<bool>(true));
        // The recorded job is turned back into text, so the sale's total is looked for on the
        // paper itself and not just in the document handed to the page.
        QVERIFY(FakeReceiptPrinter::renderText(printer.jobs().first()).contains(u"10,00"_s));
    }

    // --- the payment page's actions
    void discountAndJoinFromThePaymentPage()
    {
        const QString ticket = _pos->openTicket(u"1"_s, {u"MENU"_s});
        const QString five = _pos->openTicket(u"5"_s, {u"IMP"_s});
        const QString three = _pos->openTicket(u"3"_s, {u"CAFE"_s});
        CloseHost host;
        std::optional<ClassicTicketUpdate> discounted;
        std::optional<ClassicTicketUpdate> joined;
        // Captures by reference, which holds because the callback runs within the press below,
        // while these locals are alive.
        host.onPayment = [&](const ClassicPaymentInputs &in) {
            discounted = vlRun(in.onDiscount(mpq_class(10), mpq_class(0)));
            joined = vlRun(in.onJoinTables({five, three}));
        };
        host.answers = {request(u"FS"_s, u"11.30"_s)};
        auto controller = controllerFor(host, u"1"_s);
        press(*controller, u"Fechar"_s);
        const FakeSoapRequest discount = _server.requestsFor(u"POS.Discount"_s).first();
        // The percentage goes out with five decimals and the amount with two; the one not used is
        // still sent, as 0.00.
        QCOMPARE(discount.field(u"Discount"_s), u"10.00000"_s);
        QCOMPARE(discount.field(u"Amount"_s), u"0.00"_s);
        QVERIFY(discounted);
        QCOMPARE(discounted->totalCents, mpz_class(900));
        const FakeSoapRequest join = _server.requestsFor(u"POS.JoinTables"_s).first();
        // The source tickets are joined by a comma in the order the cashier gave them, and the
        // open ticket is the one that receives their lines.
        QCOMPARE(join.field(u"SourceTickets"_s), five + u',' + three);
        QCOMPARE(join.field(u"DestinationTicket"_s), ticket);
        QVERIFY(joined);
        QCOMPARE(joined->totalCents, mpz_class(900 + 150 + 80));
        // The new snapshot is the one compared: no "changed" snack, the close goes on.
        QVERIFY(host.snacks.isEmpty());
        QCOMPARE(_pos->commits(u"POS.Close"_s), 1);
    }

    // With no ticket opened for the table on a varejo terminal, neither key may reach the payment
    // page or send a close.
    void entryOnlyFecharFinishesTheEntry()
    {
        CloseHost host;
        auto controller = controllerFor(host, u"5"_s, u"FS"_s, PosTerminal::varejo);
        press(*controller, u"Quick"_s);
        press(*controller, u"Fechar"_s);
        QVERIFY(host.asked.isEmpty());
        QCOMPARE(_pos->commits(u"POS.Close"_s), 0);
    }

    // --- the partial-close page
    void partialSelectionRules()
    {
        // One line of quantity 1: choosing it chooses everything.
        PosPartialCloseSelection single({line(u"1"_s, u"A"_s, u"1"_s, u"2,00"_s, u"2,00"_s)});
        single._change(0, 1);
        // A partial close has to leave something open; taking the whole ticket is a full close, so
        // Continue is refused.
        QVERIFY(!single.canContinue());

        // 2.5 goes 1, 2, 2.5 up and 1.5, 0.5, 0 down; minus at 0 keeps 0.
        PosPartialCloseSelection steps(
            {line(u"1"_s, u"A"_s, u"2,5"_s, u"1,00"_s, u"2,50"_s), line(u"2"_s, u"B"_s, u"1"_s, u"1,00"_s, u"1,00"_s)});
        // Steps are whole units held between 0 and the line's quantity, which is why the way down
        // does not retrace the way up: 2.5 was reached by cutting 3 short, and going down
        // subtracts 1 from it. The halves are exact as doubles, so the lists can be compared
        // directly.
        QList<double> up;
        for (int i = 0; i < 4; ++i) {
            steps._change(0, 1);
            up.append(steps.chosen(0));
        }
        QCOMPARE(up, (QList<double>{1, 2, 2.5, 2.5}));
        QList<double> down;
        for (int i = 0; i < 4; ++i) {
            steps._change(0, -1);
            down.append(steps.chosen(0));
        }
        QCOMPARE(down, (QList<double>{1.5, 0.5, 0, 0}));

        // 3 × 9,00 with 2 chosen gives 6,00; the rest stays open.
        PosPartialCloseSelection amounts({line(u"1"_s, u"A"_s, u"3"_s, u"3,00"_s, u"9,00"_s),
                                          line(u"2"_s, u"B"_s, u"0"_s, u"1,00"_s, u"0,00"_s),
                                          line(u"3"_s, u"C"_s, u"1"_s, u"0"_s, u"1.234,50"_s)});
        // The line with quantity 0 has nothing to choose and drops out, leaving A and C.
        QCOMPARE(amounts.eligible().size(), 2);
        // A quantity that does not read is 0: such a line is not offered.
        PosPartialCloseSelection words({line(u"1"_s, u"A"_s, u"inf"_s, u"1,00"_s, u"1,00"_s),
                                        line(u"2"_s, u"B"_s, u"nan"_s, u"1,00"_s, u"1,00"_s)});
        // Common number parsers accept "inf" and "nan" as values, and such a quantity would pass a
        // plain check for being above 0.
        QVERIFY(words.eligible().isEmpty());
        amounts._change(0, 1);
        amounts._change(0, 1);
        // The amount comes from the line total: 9,00 × 2 / 3 = 6,00. What stays open is 3,00 of A
        // plus 1234,50 of C, read with its thousands point; C's unit of 0 has no part in it.
        QCOMPARE(PosPartialCloseSelection::_fmt(amounts.selectedAmount()), u"6,00 €"_s);
        QCOMPARE(PosPartialCloseSelection::_fmt(amounts.openAmount()), u"1237,50 €"_s);
        // Counts lines, not units: two units of A are one line.
        QCOMPARE(amounts.lineCount(), 1);
        QVERIFY(amounts.canContinue());

        // Equal lines without numbers are chosen apart.
        PosPartialCloseSelection equal({line(QString(), u"IMP"_s, u"1"_s, u"1,50"_s, u"1,50"_s),
                                        line(QString(), u"IMP"_s, u"1"_s, u"1,50"_s, u"1,50"_s)});
        // Both rows have the same reference, price and quantity and no number, so the choice must
        // be kept by position. Keyed by content, choosing one would choose both and leave nothing
        // open.
        equal._change(1, 1);
        QCOMPARE(equal.chosen(0), 0.0);
        QCOMPARE(equal.chosen(1), 1.0);
        QCOMPARE(equal._selectedLines().size(), 1);
        QVERIFY(equal.canContinue());

        // Whole quantities are shown without decimals, others with three and a decimal comma.
        QCOMPARE(PosPartialCloseSelection::_qty(2), u"2"_s);
        QCOMPARE(PosPartialCloseSelection::_qty(1.5), u"1,500"_s);
    }

    // Half of a line total of 1,15 is 0,575: each chosen line is rounded to the cent once, as the
    // issued document's line carries it, and every page, the request and the papers add those.
    void onePartialAmountFromSelectionToPaper()
    {
        // Two products at 60 cents, two units of each, make lines of 1,20 and a ticket of 2,40.
        // After 0,10 off and 1,16 closed, 1,14 must stay open.
        _pos->addProduct({u"AGUA33"_s, u"Água 33cl"_s, 60, 23, QString()});
        _pos->addProduct({u"PAO"_s, u"Pão"_s, 60, 6, QString()});
        _pos->setDocumentSeries(u"FS"_s, {u"A"_s});
        for (const QString &reference : {u"AGUA33"_s, u"PAO"_s})
            QVERIFY(vlRun(PosService::insertPOS(session(), u"I"_s, u"5"_s, u"00"_s, 2, reference, u"1.0"_s)));
        PagesHost host;
        host.discount = u"0,10"_s; // 0,05 off each line: two lines of 1,15
        auto controller = controllerFor(host, u"5"_s);
        press(*controller, u"Fechar"_s);
        QCOMPARE(host.snacks, QStringList());

        // Each chosen half, 0,575, becomes 0,58, and the two add up to 1,16. Adding first and
        // rounding afterwards would give 1,15, which is why that text must not appear on either
        // paper.
        QCOMPARE(host.selectionShown, u"1,16 €"_s);
        QCOMPARE(host.paymentShown, u"1,16"_s);
        const auto sends = _server.requestsFor(u"POS.PartialClose"_s);
        QCOMPARE(sends.size(), 1);
        QCOMPARE(sends.first().field(u"Amount"_s), u"1.16"_s);
        // The payment inside the request has an amount of its own, next to the close's Amount
        // field; the two must agree to the cent.
        QVERIFY2(sends.first().rawBody.contains("<Pagamento><Payment_Type>N</Payment_Type><Amount>1.16</Amount>"),
                 sends.first().rawBody.constData());

        QCOMPARE(host.previews.size(), 1);
        const PosInvoice &invoice = host.previews.first();
        QCOMPARE(invoice.total, u"1,16"_s);
        QVERIFY(invoice.payment);
        QCOMPARE(invoice.payment->paidAmount, u"1,16"_s);
        const QString paper =
            PosDocumentSections::toText(PosDocumentSections::build(invoice, PosDocumentLanguage::none));
        const QString receipt = PosInvoicePortugalTextFormatter::format(invoice, PosDocumentLanguage::none).join(u'\n');
        // The same invoice is turned into text in two ways, the sections of the paper and the
        // receipt's lines, and both have to show the amount that was closed.
        for (const QString &text : {paper, receipt}) {
            QVERIFY2(text.contains(u"1,16"_s), qPrintable(text));
            QVERIFY2(!text.contains(u"1,15"_s), qPrintable(text));
        }
        // The server issued the same amount, and what stays open is the rest.
        QCOMPARE(controller->total(), std::optional<mpz_class>(240 - 10 - 116));
    }

    // Continue follows the choice: disabled while nothing is chosen, enabled after a plus. The
    // card's `chosen` property goes back to false when a minus returns the line to 0. The answer
    // then holds just the chosen line with one of its two units.
    void partialScreenAnswersTheChosenLines()
    {
        PosPartialCloseScreen page(u"05"_s, {line(u"1"_s, u"A"_s, u"2"_s, u"3,00"_s, u"6,00"_s, u"sem gelo"_s),
                                             line(u"2"_s, u"B"_s, u"1"_s, u"1,00"_s, u"1,00"_s)});
        QSignalSpy answered(&page, &PosPartialCloseScreen::finished);
        QVERIFY(!page.continueButton()->isEnabled());
        page.cards().at(0)->plus()->click();
        QVERIFY(page.cards().at(0)->property("chosen").toBool());
        QVERIFY(page.continueButton()->isEnabled());
        page.cards().at(0)->minus()->click();
        QVERIFY(!page.cards().at(0)->property("chosen").toBool());
        page.cards().at(0)->plus()->click();
        page.continueButton()->click();
        QCOMPARE(answered.size(), 1);
        // The signal carries an optional list. Checking that it has a value before its size tells
        // a choice apart from a page that was left without one.
        const auto lines = answered.first().first().value<std::optional<QList<PosPartialCloseLine>>>();
        QVERIFY(lines && lines->size() == 1);
        QCOMPARE(lines->first().selectedQuantity, 1.0);
        QCOMPARE(lines->first().referencia, u"A"_s);
    }
};

// Provides the program's entry point and the application object that the widgets in these tests
// need. The moc include after it belongs to the class with Q_OBJECT, since that class is defined
// in this source and not in a header.
QTEST_MAIN(TestClassicCloseFlow)
#include "tst_classic_close_flow.moc"
