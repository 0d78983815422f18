// The close flow's server steps: reply tests and texts, payment registration, the discount and
// join actions of the payment page, and the reads after an accepted close.

#include "classic_close_flow.h"

#include "classic_workspace_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "pos/core/pos_sale_close.h"
#include "pos/core/pos_close_reply.h"
#include "pos/core/pos_close_uncertain_exception.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_fiscal_parser.h"
#include "pos/core/pos_iva_parser.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_session_expired_exception.h"

#include <QCoroTimer>

using namespace Qt::StringLiterals;

namespace {

QString lower(const QString &reply)
{
    return reply.toLower();
}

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
// joined into it) they would change a document the server may have issued. Nothing is written
// then, nor when the keychain cannot say.
[[nodiscard]] QCoro::Task<> requireNoPendingClose(GlobalData data, QStringList tickets, PosText text)
{
    for (const QString &ticket : std::as_const(tickets)) {
        // A record met here is settled by one read first: only a pending close stops the write.
        auto asking = PosSaleClose::ticketStanding(data, ticket);
        const PosCloseRecordStanding standing = co_await std::move(asking);
        if (standing == PosCloseRecordStanding::unavailable)
            throw PosStateException(VlShownText(text.ui(u"closeRecordUnavailable"_s)));
        if (standing != PosCloseRecordStanding::free)
            throw PosCloseUncertainException();
    }
}

} // namespace

bool ClassicCloseFlow::_soapOk(const QString &reply)
{
    return PosCloseReply::accepts(reply);
}

bool ClassicCloseFlow::_temErroFecho(const QString &reply)
{
    return PosService::closeReplyHasError(reply);
}

QString ClassicCloseFlow::_mensagemErroFecho(const QString &reply, const PosText &text)
{
    return PosSaleClose::fullRefusalText(reply, text);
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
    auto checking = requireNoPendingClose(data, {ticket}, controller->_text());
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
    auto checking = requireNoPendingClose(data, QStringList{ticket} + tickets, controller->_text());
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
    return PosCloseReply::refusal(*reply).value_or(*reply);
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
                                                          QString ticket, bool tablePreview, bool lenient)
{
    const VlTimings timings = VlTimings::current();
    bool confirmed = false;
    bool anyRead = false;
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
        anyRead = anyRead || read;
        confirmed = read && !(controller->ticketNumber() == ticket && !controller->lines().isEmpty());
    }
    // No read answered: nothing contradicts the accepted close, which issued the document; but
    // nothing shows the table without it either.
    if (!anyRead || lenient)
        co_return confirmed;
    if (!confirmed)
        throw PosStateException(u"Fecho pendente de confirmação. Consulte o histórico."_s);
    if (tablePreview && (controller->ticketNumber().isEmpty() || controller->lines().isEmpty()))
        throw PosStateException(u"A visualização foi emitida, mas não foi possível confirmar a cópia aberta na mesa. "
                                u"Consulte o histórico antes de repetir."_s);
    co_return true;
}

QString ClassicCloseFlow::_issuedLabel(const PosFiscalData &fiscal)
{
    return PosSaleClose::issuedLabel(fiscal);
}

QCoro::Task<PosFiscalData> ClassicCloseFlow::_buscarDadosFiscaisAposFecho(GlobalData data, QString issued,
                                                                          QString issuedLabel)
{
    const VlTimings timings = VlTimings::current();
    std::optional<PosFiscalData> candidate;
    bool read = false;
    for (int attempt = 0; attempt < timings.closeFiscalTries; ++attempt) {
        if (attempt > 0)
            co_await QCoro::sleepFor(timings.closeFiscalRetry);
        auto reading = PosService::getTalaoCompleto(data, issued, u"2.0"_s);
        const std::optional<QString> reply = co_await std::move(reading);
        if (!reply || reply->trimmed().isEmpty())
            continue;
        PosFiscalData fiscal;
        try {
            fiscal = PosFiscalParser::parse(*reply);
        } catch (const std::exception &) {
            // A gateway's page or a text that is not XML answers nothing, like a missing reply.
            continue;
        }
        read = true;
        if (fiscal.hasFiscalIdentity())
            co_return fiscal;
        if (!fiscal.fields.isEmpty())
            candidate = std::move(fiscal);
    }
    // The document was issued: what the cashier reads says so, and where to print it.
    if (!read && issuedLabel.trimmed().isEmpty())
        throw PosStateException(vlSourceText(u"Documento emitido (talão {talao}), mas não foi possível ler os seus "
                                             u"dados fiscais. Imprima-o a partir do histórico de vendas."_s,
                                             {{u"talao"_s, issued}}));
    if (!read)
        throw PosStateException(vlSourceText(u"Documento {documento} emitido, mas não foi possível ler os seus dados "
                                             u"fiscais. Imprima-o a partir do histórico de vendas."_s,
                                             {{u"documento"_s, issuedLabel.trimmed()}}));
    co_return candidate.value_or(PosFiscalData{});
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
