// What the cashier sees of a close issued before, of a pending close, and of the close records
// left when the point of sale starts: the server's own record of a document, and the question of
// a close whose outcome the server never said.

#include "classic_close_flow.h"

#include "classic_workspace_controller.h"
#include "classic_workspace_host.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_close_uncertain_exception.h"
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

QString ClassicCloseFlow::_pendingText(const PosCloseOutcome &outcome, const PosText &text)
{
    const PosCloseSeen &seen = outcome.seen;
    if (seen.kind == PosCloseReadBack::issuedNotTied && !seen.document.isEmpty())
        return text.ui(u"closePendingFound"_s,
                       {{u"talao"_s, outcome.ticket},
                        {u"documento"_s, seen.document},
                        {u"total"_s, seen.total ? money(mpq_class(*seen.total) / 100, text) : u"?"_s}});
    if (seen.kind == PosCloseReadBack::partGone)
        return text.ui(u"closePendingPartGone"_s, {{u"talao"_s, outcome.ticket}});
    return vlTr(PosCloseUncertainException().message());
}

QCoro::Task<> ClassicCloseFlow::_showIssuedBefore(QPointer<ClassicWorkspaceController> controller,
                                                  ClassicWorkspaceHost *host, PosCloseOutcome outcome,
                                                  bool tableDecides)
{
    if (!controller)
        co_return;
    const GlobalData data = controller->data();
    auto loading = PosSaleClose::paperOf(data, outcome.issued, outcome.seen.document);
    PosInvoice paper;
    std::exception_ptr unread;
    try {
        paper = co_await std::move(loading);
    } catch (const PosStateException &) {
        unread = std::current_exception();
    }
    if (unread) {
        // Issued all the same: the text says where it prints from. A part's record has nothing
        // left to repeat; a full close's stays until its document reads.
        if (outcome.partial) {
            auto releasing = PosSaleClose::confirmed(data, outcome.key, true);
            co_await std::move(releasing);
        }
        std::rethrow_exception(unread);
    }
    if (tableDecides && !outcome.partial) {
        // Found in this very close: its record stays while the table still lists the ticket, so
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
    auto showing = host->openInvoicePreview(paper, data);
    co_await std::move(showing);
}

QCoro::Task<> ClassicCloseFlow::_askPending(QPointer<ClassicWorkspaceController> controller, ClassicWorkspaceHost *host,
                                            PosCloseOutcome outcome, PosCloseSale sale)
{
    if (!controller || !host)
        co_return;
    const GlobalData data = controller->data();
    const PosText text = controller->_text();
    controller->_fail(_pendingText(outcome, text));
    ClassicPendingClose question;
    question.title = _pendingText(outcome, text);
    question.sale = outcome.sale.lines.isEmpty() ? sale : outcome.sale;
    const PosCloseSeen &seen = outcome.seen;
    if (seen.kind == PosCloseReadBack::issuedNotTied && !seen.documentTicket.isEmpty()) {
        // The document's own paper, as the server holds it: what the cashier compares.
        try {
            auto loading = PosSaleClose::paperOf(data, seen.documentTicket, seen.document);
            question.found = co_await std::move(loading);
        } catch (const PosSessionExpiredException &) {
            throw;
        } catch (const PosException &) {
        }
        if (!controller)
            co_return;
    }
    const QString document = seen.document.isEmpty() ? outcome.ticket : seen.document;
    question.foundLabel = document;
    if (question.found) {
        question.differences = differences(*question.found, question.sale, text);
        question.options.append({u"take"_s, text.ui(u"pendingTake"_s, {{u"documento"_s, document}})});
        question.options.append({u"notThisSale"_s, text.ui(u"pendingNotThisSale"_s)});
    } else if (seen.kind != PosCloseReadBack::issuedNotTied) {
        question.options.append({u"release"_s, text.ui(u"pendingRelease"_s)});
    }
    question.sale = shownIn(question.sale, text);
    // A look at the sales history, not a choice: the question is left as it is (nothing sent).
    question.options.append({u"history"_s, vlTr(u"Ver o histórico de vendas"_s)});
    question.options.append({u"wait"_s, text.ui(u"pendingWait"_s)});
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
    if (std::none_of(question.options.cbegin(), question.options.cend(),
                     [&](const QPair<QString, QString> &option) { return option.first == *chosen; }))
        co_return;
    // A keychain that refuses the release changes nothing: the record stays, and the cashier
    // reads why in the interface language.
    auto releasing = PosSaleClose::release(data, outcome.key);
    if (!co_await std::move(releasing)) {
        if (controller)
            controller->_fail(text.ui(u"pendingCloseReleaseFailed"_s));
        co_return;
    }
    if (!controller)
        co_return;
    if (*chosen == u"take"_s) {
        auto reading = showTicketAsHeld(controller, outcome.ticket, outcome.partial);
        co_await std::move(reading);
        if (!controller)
            co_return;
        auto showing = host->openInvoicePreview(*question.found, data);
        co_await std::move(showing);
        co_return;
    }
    if (*chosen == u"notThisSale"_s) {
        // The ticket leaves this till as the server holds it (closed by that document).
        auto reading = showTicketAsHeld(controller, outcome.ticket, outcome.partial);
        co_await std::move(reading);
        if (controller)
            host->showSnackBar(
                text.ui(u"pendingNotThisSaleDone"_s, {{u"documento"_s, document}, {u"talao"_s, outcome.ticket}}));
        co_return;
    }
    host->showSnackBar(text.ui(u"pendingReleased"_s, {{u"talao"_s, outcome.ticket}}));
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
            if (outcome.kind == PosCloseOutcomeKind::issuedBefore) {
                auto showing = _showIssuedBefore(controller, host, outcome, false);
                co_await std::move(showing);
            } else if (outcome.kind == PosCloseOutcomeKind::released) {
                host->showSnackBar(outcome.text);
            } else if (outcome.kind == PosCloseOutcomeKind::pending) {
                auto asking = _askPending(controller, host, outcome, outcome.sale);
                co_await std::move(asking);
            }
        } catch (const PosSessionExpiredException &) {
            throw;
        } catch (const PosException &) {
            // One record's paper that cannot be read stops neither the others nor the start.
            if (controller)
                controller->_fail(VelmoraErrorText::forDisplay(std::current_exception()));
        }
    }
}
