#include "classic_close_flow.h"

#include "classic_customer_vat.h"
#include "classic_payment_flow.h"
#include "classic_workspace_controller.h"
#include "classic_workspace_host.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "pos/core/customer_document_policy.h"
#include "pos/core/invoice/pos_close_preview.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/invoice/pos_invoice_builder.h"
#include "pos/core/invoice/pos_table_preview_contract.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_fiscal_parser.h"
#include "pos/core/pos_partial_close_contract.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_session_expired_exception.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtDebug>

using namespace Qt::StringLiterals;

namespace {

// Two decimals with a decimal point, as amounts are sent.
QString pointAmount(const std::optional<mpz_class> &cents)
{
    return PosInvoiceAmount::formatCents(cents.value_or(mpz_class(0))).replace(u',', u'.');
}

[[nodiscard]] QCoro::Task<> readTicket(QPointer<ClassicWorkspaceController> controller, std::shared_ptr<bool> read)
{
    if (!controller)
        co_return;
    auto reading = controller->_ticket();
    co_await std::move(reading);
    *read = true;
}

} // namespace

namespace {

[[nodiscard]] QCoro::Task<> confirmCustomerOnTicket(QPointer<ClassicWorkspaceController> controller,
                                                    ClassicCloseValues values)
{
    const GlobalData data = controller->data();
    const QString position = controller->commandCard() ? u"-1"_s : u"00"_s;
    const auto limit = VlTimings::current().posVatConfirm;
    QElapsedTimer clock;
    clock.start();
    auto sending = PosService::posVat(data, values.entityCode, controller->_activeMesa(), position,
                                      controller->ticketNumber(), values.vatNumber, limit);
    const std::optional<QString> reply = co_await std::move(sending);
    if (!controller)
        co_return;
    if (!reply && clock.elapsed() >= limit.count()) {
        throw PosStateException(vlSourceText(u"Pos.Vat sem resposta em {segundos} s: o fecho foi impedido."_s,
                                             {{u"segundos"_s, QString::number(double(limit.count()) / 1000.0)}}));
    }
    // Thrown in Portuguese with the server's words as they came, translated where shown.
    if (!reply || reply->trimmed().isEmpty() || !ClassicCloseFlow::_soapOk(*reply))
        throw PosStateException(vlSourceText(u"Pos.Vat retornou erro: {response}"_s,
                                             {{u"response"_s, ClassicCloseFlow::_serverWords(reply)}}));
    auto reading = controller->_ticket();
    co_await std::move(reading);
    if (!controller)
        co_return;
    ClassicCustomerVat::_requireSelectedTicketIdentity(*controller, values.entityCode, values.vatNumber);
}

// The document an accepted close's reply names, when it names one ("FS 2026A/7").
QString issuedLabelOf(const QString &reply)
{
    try {
        return PosSaleClose::issuedLabel(PosFiscalParser::parse(reply));
    } catch (const std::exception &) {
        return {};
    }
}

// The steps after an accepted close, up to the closed document on screen: its paper shows this
// close's payment parts (the server just accepted them). The accepted reply is final: a table that
// still lists the ticket keeps the close's record, and a read that fails says where the document is.
[[nodiscard]] QCoro::Task<> afterClose(QPointer<ClassicWorkspaceController> controller, ClassicWorkspaceHost *host,
                                       ClassicCloseValues values, QString ticket, QString key, QString issued,
                                       QString issuedLabel, QList<LinhaPos> invoiceLines,
                                       std::optional<mpz_class> subtotal, std::optional<mpz_class> tax,
                                       std::optional<mpz_class> total)
{
    const GlobalData data = controller->data();
    const bool partial = values.partial();
    const bool preview = values.tablePreview;
    if (partial) {
        // The part is named by its acknowledgement: nothing of it is left to repeat.
        auto releasing = PosSaleClose::confirmed(data, key, true);
        co_await std::move(releasing);
        if (!controller)
            co_return;
    }
    auto letGo = std::make_shared<bool>(partial);
    PosCloseConfirmation confirmation = [controller, data, ticket, key, preview, partial, letGo]() -> QCoro::Task<> {
        if (partial)
            co_return;
        auto confirming = ClassicCloseFlow::_confirmarFechoNaMesa(controller, ticket, preview);
        *letGo = co_await std::move(confirming);
        auto releasing = PosSaleClose::confirmed(data, key, *letGo);
        co_await std::move(releasing);
    };
    const PosText text = controller->_text();
    auto preparing = preparePosClosePreview(
        confirmation,
        [data, issued, issuedLabel, text] {
            return ClassicCloseFlow::_buscarDadosFiscaisAposFecho(data, issued, issuedLabel, text);
        },
        [data, issued] { return ClassicCloseFlow::_buscarResumoIvaAposFecho(data, issued); });
    PosClosePreviewData prepared;
    std::optional<QString> unread;
    try {
        prepared = co_await std::move(preparing);
    } catch (const PosSessionExpiredException &) {
        throw;
    } catch (const PosStateException &) {
        unread = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (unread) {
        // Issued all the same: the sales screen shows the ticket as the server holds it, and the
        // cashier reads where the document prints from.
        if (!partial && !preview && controller)
            controller->_clearClosedTicket();
        auto reading = ClassicCloseFlow::_readTicketAfterClose(controller);
        co_await std::move(reading);
        if (controller)
            controller->_fail(*unread);
        co_return;
    }

    QString taxes = pointAmount(tax);
    QString net = pointAmount(subtotal);
    QString totalText = pointAmount(total);
    if (partial) {
        taxes = prepared.fiscal.taxes.value_or(u"0"_s);
        net = prepared.fiscal.netAmount.value_or(u"0"_s);
        mpq_class sum;
        for (const LinhaPos &line : std::as_const(invoiceLines))
            sum += PosInvoiceAmount::read(line.valorLinhaTotal);
        totalText = PosInvoiceAmount::format(sum).replace(u',', u'.');
    }
    PosInvoiceNamedInputs named;
    named.paymentParts = values.paymentParts;
    const PosInvoice invoice = PosInvoiceBuilder::fromPedido(
        values.vatNumber, data, u"0"_s, preview ? u"VM"_s : values.documentType, prepared.fiscal, taxes,
        prepared.ivaRows, invoiceLines, controller ? controller->_activeMesa() : QString(), values.amountText,
        values.paymentType, net, issued, u"0"_s, totalText, named);
    if (!controller)
        co_return;
    if (partial) {
        // Only the view of what remains open: a read that fails leaves it as it was, and the part
        // issued is shown all the same.
        auto reading = ClassicCloseFlow::_readTicketAfterClose(controller);
        co_await std::move(reading);
        if (!controller)
            co_return;
    } else if (!preview) {
        controller->_clearClosedTicket();
    }
    auto showing = host->openInvoicePreview(invoice, data);
    co_await std::move(showing);
    // A table preview whose copy no read showed on the table: issued, and said where to look.
    if (controller && preview && !*letGo)
        host->showSnackBar(vlTr(u"A visualização foi emitida, mas não foi possível confirmar a cópia aberta na mesa. "
                                u"Consulte o histórico antes de repetir."_s));
}

// The close as it will be sent, with the payment parts a full close registers before it.
struct PlannedClose
{
    bool paid = false;
    QList<PosInvoicePaymentPart> parts;
    PosCloseKind kind; // the request, its record's scope and what a read needs of it
};

// What a full close records beyond its body: every payment part (type, method, amount) and the
// amount handed over. Its body carries only the first part's type, so a close repeated with other
// payments would otherwise pass for the pending one and be issued with the payments the first
// attempt registered.
QString paymentsRecorded(const QList<PosInvoicePaymentPart> &parts, const QString &handedOver)
{
    QJsonArray recorded;
    for (const PosInvoicePaymentPart &part : parts)
        recorded.append(QJsonArray{part.typeCode, part.methodLabel, part.amount});
    return QString::fromUtf8(QJsonDocument(QJsonArray{recorded, handedOver}).toJson(QJsonDocument::Compact));
}

// Registered parts make the close's payment type the first part's.
PlannedClose planClose(ClassicCloseValues &values, const PosClosePlace &place, const QString &snapshot,
                       const PosText &text)
{
    const QString &ticket = place.ticket;
    const QString &table = place.table;
    PlannedClose plan;
    const QString type = values.documentType.trimmed().toUpper();
    plan.paid = !values.partial() && type != u"VM"_s && type != u"TL"_s;
    plan.parts = values.paymentParts;
    QString amountSent = values.amountText;
    if (plan.paid) {
        if (plan.parts.isEmpty())
            plan.parts.append(
                {values.paymentType, ClassicCloseFlow::_paymentLabel(values.paymentType, text), values.amountText});
        else
            values.paymentType = plan.parts.first().typeCode;
        amountSent = u"0"_s;
    }
    PosCloseCheck &check = plan.kind.check;
    check.partial = values.partial();
    check.place = place;
    if (values.partial()) {
        for (const PosPartialCloseLine &line : std::as_const(values.partialLines))
            check.lines.append({line.numeroLinhaDocumento, line.originalQuantity, line.selectedQuantity});
        PosPartialCloseRequest &close = plan.kind.part;
        close.amount = amountSent;
        close.documentType = values.documentType;
        close.email = values.email;
        close.lines = values.partialLines;
        close.name = values.customerName;
        close.originalNumber = values.originNumber;
        close.originalDocumentType = values.originType;
        close.paymentTypeCode = values.paymentType;
        close.payments = values.paymentParts;
        close.creditReason = values.reason;
        close.originalSeries = values.originSeries;
        close.series = values.series;
        close.table = table;
        close.contribuinte = values.vatNumber;
        close.ticket = ticket;
        // Its body carries every payment part and the amount handed over already.
        plan.kind.scope = u"classic-partial|"_s + snapshot;
        return plan;
    }
    PosCloseRequest &close = plan.kind.full;
    close.ticket = ticket;
    close.documentType = values.tablePreview ? values.sourceDocumentType : values.documentType;
    close.series = values.tablePreview ? u"A"_s : values.series;
    close.paymentType = values.tablePreview ? u"CC"_s : values.paymentType;
    close.amount = values.tablePreview ? u"0"_s : amountSent;
    close.contribuinte = values.vatNumber;
    close.name = values.customerName;
    close.email = values.email;
    close.originDocumentType = values.originType;
    close.originSeries = values.originSeries;
    close.originNumber = values.originNumber;
    close.reason = values.reason;
    plan.kind.scope = u"classic-close|"_s + snapshot + u'|' + paymentsRecorded(plan.parts, values.amountText);
    return plan;
}

// How a main close ended when its outcome is still to be shown (anything but its accepted reply,
// shown by the close itself), with this sale as the screen showed it.
struct ClassicCloseEnd
{
    PosCloseOutcome outcome;
    PosCloseSale sale;
};

// Marks the ticket's close on its way for the window, which waits for it before it quits.
class CloseInFlight
{
public:
    CloseInFlight(QPointer<ClassicWorkspaceController> controller, const QString &ticket) : _controller(controller)
    {
        if (_controller)
            _controller->_setCloseInFlight(ticket);
    }
    ~CloseInFlight()
    {
        if (_controller)
            _controller->_setCloseInFlight(QString());
    }
    CloseInFlight(const CloseInFlight &) = delete;
    CloseInFlight &operator=(const CloseInFlight &) = delete;

private:
    QPointer<ClassicWorkspaceController> _controller;
};

// A quantity as the sale shows it: whole units without decimals.
QString quantityText(const QString &quantity)
{
    const mpq_class value = PosInvoiceAmount::read(quantity);
    if (value.get_den() == 1)
        return QString::fromStdString(value.get_num().get_str());
    return PosInvoiceAmount::format(value);
}

// This sale as the cashier closes it: the lines issued now and their total.
PosCloseSale saleOf(const QList<LinhaPos> &lines, const std::optional<mpz_class> &total)
{
    PosCloseSale sale;
    mpq_class sum;
    for (const LinhaPos &line : lines) {
        const mpq_class amount = PosInvoiceAmount::read(line.valorLinhaTotal);
        sum += amount;
        sale.lines.append({line.descricao, quantityText(line.quantidade), PosInvoiceAmount::format(amount)});
    }
    sale.total = total ? PosInvoiceAmount::formatCents(*total) : PosInvoiceAmount::format(sum);
    return sale;
}

// The main close, inside the workspace's guarded runner. Answers the outcome the screen shows;
// none when the close ended on its own (issued and shown, or the ticket changed).
[[nodiscard]] QCoro::Task<std::optional<ClassicCloseEnd>> mainClose(QPointer<ClassicWorkspaceController> controller,
                                                                    ClassicWorkspaceHost *host,
                                                                    std::shared_ptr<ClassicCloseRun> run,
                                                                    std::optional<ClassicPaymentRequest> request)
{
    if (!controller)
        co_return std::nullopt;
    auto reading = controller->_ticket();
    co_await std::move(reading);
    if (!controller)
        co_return std::nullopt;
    if (controller->_paymentTicketSnapshot() != run->snapshot) {
        run->changed = true;
        host->showSnackBar(
            vlTr(u"O talão foi alterado noutro posto. As parcelas indicadas foram limpas. Novo total: "_s) +
            PosInvoiceAmount::formatCents(controller->total().value_or(mpz_class(0))) + u'.');
        co_return std::nullopt;
    }
    ClassicCloseValues values = ClassicCloseFlow::_derive(*controller, request);
    ClassicCloseFlow::_applyDocumentRules(values);

    QList<LinhaPos> invoiceLines;
    if (values.partial()) {
        for (const PosPartialCloseLine &line : std::as_const(values.partialLines))
            invoiceLines.append(line.toLinhaPos());
    } else {
        invoiceLines = controller->ticketRows();
    }
    const std::optional<mpz_class> subtotal = controller->subtotal();
    const std::optional<mpz_class> tax = controller->tax();
    const std::optional<mpz_class> total = controller->total();
    const GlobalData data = controller->data();
    const QString ticket = controller->ticketNumber();
    run->ticket = ticket;
    const PosText text = controller->_text();

    ClassicCloseEnd end;
    end.sale = saleOf(invoiceLines, values.partial() ? std::nullopt : total);
    const PosClosePlace place{ticket, controller->_activeMesa(), controller->commandCard()};
    PlannedClose plan = planClose(values, place, run->snapshot, text);
    plan.kind.sale = end.sale;
    // Everything a close needs is ready before its first write: its rules (raised while its body
    // is built), a keychain that can keep its record, and no other close of the ticket pending.
    // A part's record met here is settled first, and this close goes on as itself.
    std::optional<CloseInFlight> inFlight(std::in_place, controller, ticket);
    auto beginning = PosSaleClose::begin(data, plan.kind, text);
    end.outcome = co_await std::move(beginning);
    if (!controller)
        co_return std::nullopt;
    for (const QString &note : std::as_const(end.outcome.notes))
        host->showSnackBar(note);
    end.outcome.notes.clear();
    if (end.outcome.kind == PosCloseOutcomeKind::ready || end.outcome.kind == PosCloseOutcomeKind::repeat) {
        // A repeat went out before with this customer and these payments: only the close goes again.
        const bool repeat = end.outcome.kind == PosCloseOutcomeKind::repeat;
        const bool hasCustomer = controller->customer() && !controller->customer()->code.trimmed().isEmpty();
        if (!repeat && !values.tablePreview && (!values.vatNumber.isEmpty() || hasCustomer)) {
            auto confirming = confirmCustomerOnTicket(controller, values);
            co_await std::move(confirming);
            if (!controller)
                co_return std::nullopt;
        }
        if (!repeat && plan.paid) {
            auto paying = ClassicCloseFlow::_prepareTicketPayments(data, plan.parts, ticket);
            co_await std::move(paying);
            if (!controller)
                co_return std::nullopt;
        }
        auto sending = PosSaleClose::send(data, plan.kind, repeat, text);
        end.outcome = co_await std::move(sending);
    }
    inFlight.reset();
    if (!controller)
        co_return std::nullopt;
    if (end.outcome.kind != PosCloseOutcomeKind::issued)
        co_return end;
    const QString issuedLabel = issuedLabelOf(end.outcome.reply);
    auto finishing = afterClose(controller, host, values, ticket, end.outcome.key, end.outcome.issued, issuedLabel,
                                invoiceLines, subtotal, tax, total);
    co_await std::move(finishing);
    co_return std::nullopt;
}

// Before the payment page: what a record of the ticket left by a close whose answer is unknown
// comes to once its very request has gone again (ready when there is none).
[[nodiscard]] QCoro::Task<> settleBefore(QPointer<ClassicWorkspaceController> controller,
                                         std::shared_ptr<PosCloseOutcome> outcome)
{
    if (!controller)
        co_return;
    const QString ticket = controller->ticketNumber();
    const CloseInFlight inFlight(controller, ticket);
    auto settling = PosSaleClose::beforeClose(controller->data(), ticket, controller->_text());
    *outcome = co_await std::move(settling);
}

[[nodiscard]] QCoro::Task<> runMainClose(QPointer<ClassicWorkspaceController> controller, ClassicWorkspaceHost *host,
                                         std::shared_ptr<ClassicCloseRun> run,
                                         std::optional<ClassicPaymentRequest> request,
                                         std::shared_ptr<std::optional<ClassicCloseEnd>> ended)
{
    auto closing = mainClose(controller, host, run, request);
    *ended = co_await std::move(closing);
}

} // namespace

ClassicPaymentInputs ClassicCloseFlow::paymentInputs(QPointer<ClassicWorkspaceController> controller,
                                                     ClassicWorkspaceHost *host, const QString &positionText,
                                                     std::shared_ptr<ClassicCloseRun> run)
{
    ClassicPaymentInputs in = ClassicPaymentFlow::inputsFor(*controller, positionText);
    in.onDiscount = [controller, run](mpq_class percent, mpq_class amount) {
        return _discount(controller, run, std::move(percent), std::move(amount));
    };
    if (!controller->mesaZero() && !controller->commandCard())
        in.onJoinTables = [controller, run](QStringList tickets) {
            return _joinTables(controller, run, std::move(tickets));
        };
    in.onSelectPartial = [host](QString position, QList<LinhaPos> lines) {
        return host->selectPartial(std::move(position), std::move(lines));
    };
    return in;
}

ClassicCloseValues ClassicCloseFlow::_derive(const ClassicWorkspaceController &controller,
                                             const std::optional<ClassicPaymentRequest> &request)
{
    ClassicCloseValues v;
    const std::optional<PosEntitySearchResult> &customer = controller.customer();
    const QString customerCode = customer ? customer->code.trimmed() : QString();
    if (request) {
        v.documentType = request->documentType;
        v.series = request->series.trimmed().isEmpty() ? u"A"_s : request->series.trimmed();
        v.vatNumber = request->taxId.trimmed().isEmpty() ? controller.vatNumber() : request->taxId.trimmed();
        v.entityCode = request->customerCode.trimmed().isEmpty() ? customerCode : request->customerCode.trimmed();
        v.amountText = request->amount;
        v.customerName =
            request->customerName.trimmed().isEmpty() && customer ? customer->name : request->customerName.trimmed();
        v.email = request->customerEmail;
        v.originType = request->originType;
        v.originSeries = request->originSeries;
        v.originNumber = request->originNumber;
        v.reason = request->reason;
        v.paymentType = request->paymentType;
        v.paymentParts = request->paymentParts;
        v.partialLines = request->partialLines;
    } else {
        v.documentType = controller.companyDocumentType();
        v.series = u"A"_s;
        v.vatNumber = controller.vatNumber();
        v.entityCode = customerCode;
        v.amountText = pointAmount(controller.total());
        v.customerName = customer ? customer->name : QString();
        v.paymentType = u"N"_s;
    }
    v.tablePreview = v.documentType.trimmed().toUpper() == u"VM"_s;
    if (v.tablePreview)
        v.sourceDocumentType = PosTablePreviewContract::sourceDocumentType(controller.companyDocumentType());
    return v;
}

void ClassicCloseFlow::_applyDocumentRules(const ClassicCloseValues &values)
{
    if (!CustomerDocumentPolicy::canIssue(values.documentType, values.vatNumber))
        throw PosStateException(u"O documento requer contribuinte válido."_s);
    if (CustomerDocumentPolicy::requiresCustomer(values.documentType) &&
        !CustomerDocumentPolicy::hasCustomer(values.entityCode)) {
        const QString type = values.documentType.trimmed().toUpper();
        throw PosStateException(type == u"DB"_s || type == u"NC"_s ? u"Nota de crédito requer cliente associado."_s
                                                                   : u"Fatura/Recibo requer cliente associado."_s);
    }
    if (values.tablePreview && values.partial())
        throw PosStateException(u"A visualização de mesa requer o talão completo."_s);
}

QCoro::Task<> ClassicCloseFlow::_close(QPointer<ClassicWorkspaceController> controller, ClassicWorkspaceHost *host,
                                       QString positionText, bool quick)
{
    if (!controller || !host)
        co_return;
    for (;;) {
        auto draining = controller->_drainServerQueueForClose();
        const bool drained = co_await std::move(draining);
        if (!drained || !controller)
            co_return;
        if (controller->entryOnly()) {
            if (!quick) {
                auto finishing = controller->_finishEntry();
                co_await std::move(finishing);
            }
            co_return;
        }
        const auto read = std::make_shared<bool>(false);
        auto running = controller->_run([controller, read] { return readTicket(controller, read); });
        co_await std::move(running);
        if (!controller || !*read)
            co_return;
        const PosText text = controller->_text();
        if (controller->ticketNumber().isEmpty() || controller->lines().isEmpty() || !controller->total()) {
            auto notice = controller->_notice(text.ui(u"document"_s), text.ui(u"selectTicketWithItems"_s));
            co_await std::move(notice);
            co_return;
        }
        // A close of this ticket left with its answer unknown is settled first, by its very
        // request while the ticket still holds its lines: the close key sends it, never a new one.
        auto before = std::make_shared<PosCloseOutcome>();
        auto settling = controller->_run([controller, before] { return settleBefore(controller, before); });
        co_await std::move(settling);
        if (!controller)
            co_return;
        for (const QString &note : std::as_const(before->notes))
            host->showSnackBar(note);
        before->notes.clear();
        if (before->kind != PosCloseOutcomeKind::ready) {
            auto showing = controller->_run(
                [controller, host, before] { return ClassicCloseFlow::_showOutcome(controller, host, *before); });
            co_await std::move(showing);
            co_return;
        }
        auto run = std::make_shared<ClassicCloseRun>();
        run->snapshot = controller->_paymentTicketSnapshot();
        run->fallbackFailure = text.ui(u"closeConfirmFailed"_s);
        run->ticket = controller->ticketNumber();
        std::optional<ClassicPaymentRequest> request;
        if (!quick) {
            auto asking = host->payment(paymentInputs(controller, host, positionText, run));
            request = co_await std::move(asking);
            if (!controller || !request)
                co_return;
        }
        auto ended = std::make_shared<std::optional<ClassicCloseEnd>>();
        auto closing = controller->_run(
            [controller, host, run, request, ended] { return runMainClose(controller, host, run, request, ended); });
        co_await std::move(closing);
        if (!controller)
            co_return;
        if (*ended) {
            const ClassicCloseEnd end = **ended;
            auto showing = controller->_run([controller, host, end] {
                return ClassicCloseFlow::_showOutcome(controller, host, end.outcome, end.sale);
            });
            co_await std::move(showing);
            co_return;
        }
        if (!run->changed || controller->ticketNumber().isEmpty() || controller->lines().isEmpty())
            co_return;
        quick = false; // a changed ticket is always paid again on the payment page
    }
}
