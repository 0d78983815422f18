// The close flow's server steps: reply tests and texts, payment registration, the discount and
// join actions of the payment page, and the reads after an accepted close.

#include "classic_close_flow.h"

#include "classic_workspace_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "pos/core/classic_pos_repository.h"
#include "pos/core/pos_close_reply.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_fiscal_parser.h"
#include "pos/core/pos_iva_parser.h"
#include "pos/core/pos_sale_close.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_session_expired_exception.h"

#include <QCoroTimer>

using namespace Qt::StringLiterals;

namespace {

// The ticket after a change made from the payment page, when it is still the same ticket.
ClassicTicketUpdate updateAfter(ClassicWorkspaceController &controller, ClassicCloseRun &run,
                                const QString &ticketBefore, const QString &failure)
{
    if (controller.ticketNumber() != ticketBefore || !controller.total())
        throw PosStateException(failure);
    run.snapshot = controller._paymentTicketSnapshot();
    return ClassicTicketUpdate{*controller.total(), controller.ticketRows()};
}

// The payment page's writes reach the ticket itself: on a ticket whose close is pending (or one
// joined into it) they would change a document the server may have issued. A record met here is
// settled as a close meets it (a part's settled or set aside lets the write go); nothing is
// written otherwise, nor when the keychain cannot say.
[[nodiscard]] QCoro::Task<> requireNoPendingClose(GlobalData data, QStringList tickets, PosText text,
                                                  ClassicWorkspaceHost *host)
{
    for (const QString &ticket : std::as_const(tickets)) {
        auto meeting = PosSaleClose::beforeWrite(data, ticket, text);
        const PosCloseOutcome outcome = co_await std::move(meeting);
        if (host)
            for (const QString &note : outcome.notes)
                host->showSnackBar(note);
        if (outcome.kind == PosCloseOutcomeKind::ready)
            continue;
        // What stops the write, in the cashier's words (a close pending, a ticket closed, the keychain).
        throw PosStateException(VlShownText(outcome.text));
    }
}

} // namespace

bool ClassicCloseFlow::_soapOk(const QString &reply)
{
    return PosCloseReply::accepts(reply);
}

QString ClassicCloseFlow::_paymentLabel(const QString &paymentType, const PosText &text)
{
    const QString type = paymentType.trimmed().toUpper();
    if (type == u"N"_s)
        return text.ui(u"cash"_s);
    if (type == u"M"_s)
        return text.ui(u"multibanco"_s);
    if (type == u"V"_s)
        return text.ui(u"visa"_s);
    if (type == u"C"_s)
        return text.ui(u"cheque"_s);
    return type.isEmpty() ? text.ui(u"payment"_s) : type;
}

QCoro::Task<> ClassicCloseFlow::_prepareTicketPayments(GlobalData data, QList<PosInvoicePaymentPart> parts,
                                                       QString ticket)
{
    if (parts.isEmpty())
        co_return;
    // The whole run always goes again from the clear: a lone add is never resent.
    auto clearing = PosService::clearTalaoPaymentsPOS(data, ticket);
    const std::optional<QString> cleared = co_await std::move(clearing);
    // Thrown in Portuguese with the server's words as they came, translated where shown.
    if (!cleared || !_soapOk(*cleared))
        throw PosStateException(vlSourceText(u"Não foi possível limpar os pagamentos do talão. {response}"_s,
                                             {{u"response"_s, _serverWords(cleared)}}));
    for (const PosInvoicePaymentPart &part : std::as_const(parts)) {
        auto adding = PosService::addTalaoPaymentPOS(data, part, ticket);
        const std::optional<QString> added = co_await std::move(adding);
        // A refused part stops the close before it is sent: no document without its payment.
        if (!added || !_soapOk(*added))
            throw PosStateException(
                vlSourceText(u"Não foi possível adicionar o pagamento {payment}. {response}"_s,
                             {{u"payment"_s, part.methodLabel}, {u"response"_s, _serverWords(added)}}));
    }
}

QCoro::Task<ClassicTicketUpdate> ClassicCloseFlow::_discount(QPointer<ClassicWorkspaceController> controller,
                                                             std::shared_ptr<ClassicCloseRun> run, mpq_class percent,
                                                             mpq_class amount)
{
    if (!controller)
        throw PosStateException(vlTrNoop(u"O talão mudou durante o desconto."_s));
    const GlobalData data = controller->data();
    const QString ticket = controller->ticketNumber();
    auto checking = requireNoPendingClose(data, {ticket}, controller->_text(), controller->host());
    co_await std::move(checking);
    if (!controller)
        throw PosStateException(vlTrNoop(u"O talão mudou durante o desconto."_s));
    PosTicketEdit edit;
    edit.percent = percent;
    edit.discountAmount = amount;
    auto sending = PosService::editTicket(data, u"POS.Discount"_s, PosService::newComId(data),
                                          controller->_activeMesa(), ticket, edit);
    co_await std::move(sending);
    if (!controller)
        throw PosStateException(vlTrNoop(u"O talão mudou durante o desconto."_s));
    auto reading = controller->_ticket();
    co_await std::move(reading);
    if (!controller)
        throw PosStateException(vlTrNoop(u"O talão mudou durante o desconto."_s));
    co_return updateAfter(*controller, *run, ticket, vlTrNoop(u"O talão mudou durante o desconto."_s));
}

QCoro::Task<ClassicTicketUpdate> ClassicCloseFlow::_joinTables(QPointer<ClassicWorkspaceController> controller,
                                                               std::shared_ptr<ClassicCloseRun> run,
                                                               QStringList tickets)
{
    if (!controller)
        throw PosStateException(u"POS.JoinTables: ticket changed"_s);
    const GlobalData data = controller->data();
    const QString ticket = controller->ticketNumber();
    auto checking = requireNoPendingClose(data, QStringList{ticket} + tickets, controller->_text(), controller->host());
    co_await std::move(checking);
    if (!controller)
        throw PosStateException(u"POS.JoinTables: ticket changed"_s);
    auto joining = PosService::joinTables(data, PosService::newComId(data), ticket, tickets);
    co_await std::move(joining);
    if (!controller)
        throw PosStateException(u"POS.JoinTables: ticket changed"_s);
    auto reading = controller->_ticket();
    co_await std::move(reading);
    if (!controller)
        throw PosStateException(u"POS.JoinTables: ticket changed"_s);
    co_return updateAfter(*controller, *run, ticket, u"POS.JoinTables: ticket changed"_s);
}

QString ClassicCloseFlow::_serverWords(const std::optional<QString> &reply)
{
    if (!reply || reply->trimmed().isEmpty())
        return vlTr(u"sem resposta"_s);
    return ClassicPosRepository::refusalWords(*reply);
}

QCoro::Task<bool> ClassicCloseFlow::_readTicketAfterClose(QPointer<ClassicWorkspaceController> controller)
{
    if (!controller)
        co_return false;
    try {
        auto reading = controller->_ticket();
        co_await std::move(reading);
    } catch (const PosSessionExpiredException &) {
        throw;
    } catch (const PosException &) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ClassicCloseFlow::_confirmarFechoNaMesa(QPointer<ClassicWorkspaceController> controller,
                                                          QString ticket, bool tablePreview)
{
    const VlTimings timings = VlTimings::current();
    bool confirmed = false;
    for (int attempt = 0; attempt < timings.closeTableTries && !confirmed; ++attempt) {
        if (attempt > 0)
            co_await QCoro::sleepFor(timings.closeTableRetry);
        if (!controller)
            co_return false;
        // A read that fails confirms nothing and is read again.
        auto reading = _readTicketAfterClose(controller);
        const bool read = co_await std::move(reading);
        if (!controller)
            co_return false;
        confirmed = read && !(controller->ticketNumber() == ticket && !controller->lines().isEmpty());
    }
    // A table preview leaves its copy open on the table.
    if (confirmed && tablePreview)
        confirmed = !controller->ticketNumber().isEmpty() && !controller->lines().isEmpty();
    co_return confirmed;
}

QCoro::Task<PosFiscalData> ClassicCloseFlow::_buscarDadosFiscaisAposFecho(GlobalData data, QString issued,
                                                                          QString issuedLabel, PosText text)
{
    auto reading = PosSaleClose::readDocument(data, issued);
    const std::optional<QString> reply = co_await std::move(reading);
    if (!reply)
        throw PosStateException(VlShownText(PosSaleClose::unreadText(issued, issuedLabel, text)));
    co_return PosFiscalParser::parse(*reply);
}

QCoro::Task<QList<PosIvaSummary>> ClassicCloseFlow::_buscarResumoIvaAposFecho(GlobalData data, QString issued)
{
    auto reading = PosService::getIvaResumo(data, issued);
    const std::optional<QString> reply = co_await std::move(reading);
    if (!reply || reply->trimmed().isEmpty())
        co_return QList<PosIvaSummary>{};
    QList<PosIvaSummary> rows;
    try {
        rows = PosIvaParser::parse(*reply);
    } catch (const std::exception &) {
        // An unreadable summary is no summary, as a missing one: the document stands issued.
    }
    co_return rows;
}
