// What the cashier sees of what the close answered beyond this press's accepted reply: the server's
// own record of a document issued before, the question of a close whose outcome the server never
// said, and the texts. The close decides; this only shows, and hands the cashier's choice back.

#include "classic_close_flow.h"

#include "classic_workspace_controller.h"
#include "classic_workspace_host.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_session_expired_exception.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// "2 × Menu do dia" of a paper's line and of a sale's, compared without regard to order.
QStringList linesOf(const PosInvoice &paper)
{
    QStringList lines;
    for (const PosInvoiceItem &item : paper.items) {
        const mpq_class quantity = PosInvoiceAmount::read(item.quantity);
        lines.append(QString::fromStdString(quantity.get_str()) + u'|' + item.description.trimmed() + u'|' +
                     PosInvoiceAmount::format(PosInvoiceAmount::read(item.total)));
    }
    lines.sort();
    return lines;
}

QStringList linesOf(const PosCloseSale &sale)
{
    QStringList lines;
    for (const PosCloseSale::Line &line : sale.lines) {
        const mpq_class quantity = PosInvoiceAmount::read(line.quantity);
        lines.append(QString::fromStdString(quantity.get_str()) + u'|' + line.description.trimmed() + u'|' +
                     PosInvoiceAmount::format(PosInvoiceAmount::read(line.total)));
    }
    lines.sort();
    return lines;
}

// An amount in the number format of the point of sale's language.
QString money(const mpq_class &amount, const PosText &text)
{
    return vlFormatDecimal(amount, 2, text.translationCode());
}

// This sale's amounts, as the record keeps them, in the cashier's number format.
PosCloseSale shownIn(PosCloseSale sale, const PosText &text)
{
    for (PosCloseSale::Line &line : sale.lines)
        line.total = money(PosInvoiceAmount::read(line.total), text);
    sale.total = money(PosInvoiceAmount::read(sale.total), text);
    return sale;
}

// Where the document found differs from this sale, in the cashier's words.
QStringList differences(const PosInvoice &paper, const PosCloseSale &sale, const PosText &text)
{
    QStringList said;
    if (PosInvoiceAmount::read(paper.total) != PosInvoiceAmount::read(sale.total))
        said.append(text.ui(u"pendingTotalsDiffer"_s,
                            {{u"documento"_s, money(PosInvoiceAmount::read(paper.total), text)},
                             {u"venda"_s, money(PosInvoiceAmount::read(sale.total), text)}}));
    if (linesOf(paper) != linesOf(sale))
        said.append(text.ui(u"pendingLinesDiffer"_s));
    return said;
}

// The keys the question's options carry, and back.
const QList<QPair<PosCloseChoice, QString>> &choiceKeys()
{
    static const QList<QPair<PosCloseChoice, QString>> keys{{PosCloseChoice::take, u"take"_s},
                                                            {PosCloseChoice::notThisSale, u"notThisSale"_s},
                                                            {PosCloseChoice::sendAgain, u"sendAgain"_s},
                                                            {PosCloseChoice::release, u"release"_s},
                                                            {PosCloseChoice::wait, u"wait"_s}};
    return keys;
}

QString keyOf(PosCloseChoice choice)
{
    for (const auto &[c, key] : choiceKeys())
        if (c == choice)
            return key;
    return u"wait"_s;
}

// After the record went: the workspace shows the ticket as the server holds it.
[[nodiscard]] QCoro::Task<> showTicketAsHeld(QPointer<ClassicWorkspaceController> controller, QString ticket,
                                             bool partial)
{
    if (!controller)
        co_return;
    if (!partial && controller->ticketNumber() == ticket)
        controller->_clearClosedTicket();
    auto reading = ClassicCloseFlow::_readTicketAfterClose(controller);
    co_await std::move(reading);
}

} // namespace

QCoro::Task<> ClassicCloseFlow::_showOutcome(QPointer<ClassicWorkspaceController> controller,
                                             ClassicWorkspaceHost *host, PosCloseOutcome outcome, PosCloseSale sale)
{
    if (!controller || !host)
        co_return;
    for (const QString &note : std::as_const(outcome.notes))
        host->showSnackBar(note);
    switch (outcome.kind) {
    case PosCloseOutcomeKind::issuedBefore:
    case PosCloseOutcomeKind::issued: {
        auto showing = _showIssuedBefore(controller, host, outcome);
        co_await std::move(showing);
        break;
    }
    case PosCloseOutcomeKind::pending: {
        // Nothing to choose (the close under way, the keychain): only said.
        if (outcome.choices.isEmpty()) {
            controller->_fail(outcome.text);
            break;
        }
        auto asking = _askPending(controller, host, outcome, sale);
        co_await std::move(asking);
        break;
    }
    case PosCloseOutcomeKind::released: {
        // The ticket leaves this till as the server holds it.
        auto reading = showTicketAsHeld(controller, outcome.ticket, outcome.partial);
        co_await std::move(reading);
        if (controller && !outcome.text.isEmpty())
            host->showSnackBar(outcome.text);
        break;
    }
    case PosCloseOutcomeKind::refused:
    case PosCloseOutcomeKind::notSent:
    case PosCloseOutcomeKind::announced:
        // Already in the cashier's language.
        if (!outcome.text.isEmpty())
            controller->_fail(outcome.text);
        break;
    case PosCloseOutcomeKind::ready:
    case PosCloseOutcomeKind::repeat:
    case PosCloseOutcomeKind::nothing:
        break;
    }
}

QCoro::Task<> ClassicCloseFlow::_showIssuedBefore(QPointer<ClassicWorkspaceController> controller,
                                                  ClassicWorkspaceHost *host, PosCloseOutcome outcome)
{
    if (!controller)
        co_return;
    const GlobalData data = controller->data();
    if (!outcome.paper) {
        // Issued all the same: the text says where it prints from. A part's record has nothing
        // left to repeat; a full close's stays until its document reads.
        if (outcome.partial) {
            auto releasing = PosSaleClose::confirmed(data, outcome.key, true);
            co_await std::move(releasing);
        }
        if (controller)
            controller->_fail(outcome.text);
        co_return;
    }
    if (outcome.sentNow && !outcome.partial) {
        // Found by this very press: its record stays while the table still lists the ticket, so
        // that a close of it meanwhile shows the document again and sends nothing.
        auto confirming = _confirmarFechoNaMesa(controller, outcome.ticket, false);
        const bool letGo = co_await std::move(confirming);
        auto releasing = PosSaleClose::confirmed(data, outcome.key, letGo);
        co_await std::move(releasing);
        if (controller && controller->ticketNumber() == outcome.ticket)
            controller->_clearClosedTicket();
    } else {
        // Met again: the document read under its ticket (a part's own, or the ticket's) lets the
        // record go, whatever the table lists.
        auto releasing = PosSaleClose::confirmed(data, outcome.key, true);
        co_await std::move(releasing);
        auto reading = showTicketAsHeld(controller, outcome.ticket, outcome.partial);
        co_await std::move(reading);
    }
    if (!controller)
        co_return;
    auto showing = host->openInvoicePreview(*outcome.paper, data);
    co_await std::move(showing);
}

QCoro::Task<> ClassicCloseFlow::_askPending(QPointer<ClassicWorkspaceController> controller, ClassicWorkspaceHost *host,
                                            PosCloseOutcome outcome, PosCloseSale sale)
{
    if (!controller || !host)
        co_return;
    const GlobalData data = controller->data();
    const PosText text = controller->_text();
    controller->_fail(outcome.text);
    ClassicPendingClose question;
    question.title = outcome.text;
    question.comId = outcome.comId;
    question.sale = outcome.sale.lines.isEmpty() ? sale : outcome.sale;
    question.found = outcome.found;
    question.foundLabel = outcome.seen.document.isEmpty() ? outcome.ticket : outcome.seen.document;
    if (question.found)
        question.differences = differences(*question.found, question.sale, text);
    question.sale = shownIn(question.sale, text);
    for (const auto &[choice, label] : std::as_const(outcome.choices)) {
        // A look at the sales history, not a choice: the question is left as it is (nothing sent).
        if (choice == PosCloseChoice::wait)
            question.options.append({u"history"_s, vlTr(u"Ver o histórico de vendas"_s)});
        question.options.append({keyOf(choice), label});
    }
    auto asking = host->pendingClose(question);
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!controller || !chosen || *chosen == u"wait"_s)
        co_return;
    if (*chosen == u"history"_s) {
        auto opening = host->openHistory(data);
        co_await std::move(opening);
        co_return;
    }
    // Only a choice the question offered does anything.
    const auto offered = std::find_if(outcome.choices.cbegin(), outcome.choices.cend(),
                                      [&](const auto &choice) { return keyOf(choice.first) == *chosen; });
    if (offered == outcome.choices.cend())
        co_return;
    controller->_setCloseInFlight(outcome.ticket);
    PosCloseOutcome answered;
    try {
        auto choosing = PosSaleClose::choose(data, outcome, offered->first, text);
        answered = co_await std::move(choosing);
    } catch (...) {
        if (controller)
            controller->_setCloseInFlight(QString());
        throw;
    }
    if (!controller)
        co_return;
    controller->_setCloseInFlight(QString());
    // What the choice answered is shown; a question it leaves is said, not asked again at once.
    if (answered.kind == PosCloseOutcomeKind::pending) {
        controller->_fail(answered.text);
        co_return;
    }
    auto showing = _showOutcome(controller, host, answered, question.sale);
    co_await std::move(showing);
}

QCoro::Task<> ClassicCloseFlow::_settleLeft(QPointer<ClassicWorkspaceController> controller)
{
    if (!controller || !controller->host())
        co_return;
    ClassicWorkspaceHost *host = controller->host();
    const PosText text = controller->_text();
    auto settling = PosSaleClose::settleLeft(controller->data(), text);
    const QList<PosCloseOutcome> found = co_await std::move(settling);
    for (const PosCloseOutcome &outcome : found) {
        if (!controller)
            co_return;
        try {
            auto showing = _showOutcome(controller, host, outcome, outcome.sale);
            co_await std::move(showing);
        } catch (const PosSessionExpiredException &) {
            throw;
        } catch (const PosException &) {
            // One record that cannot be shown stops neither the others nor the start.
            if (controller)
                controller->_fail(VelmoraErrorText::forDisplay(std::current_exception()));
        }
    }
}
