#include "classic_payment_flow.h"

#include "classic_customer_vat.h"
#include "classic_payment_model.h"
#include "classic_workspace_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "pos/core/invoice/pos_invoice_amount.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

[[nodiscard]] QCoro::Task<> readTicket(QPointer<ClassicWorkspaceController> controller, std::shared_ptr<bool> read)
{
    if (!controller)
        co_return;
    auto reading = controller->_ticket();
    co_await std::move(reading);
    *read = true;
}

// The ticket total as the controller keeps it, in whole cents.
mpz_class totalCents(const ClassicWorkspaceController &controller)
{
    return controller.total().value_or(mpz_class(0));
}

} // namespace

ClassicPaymentInputs ClassicPaymentFlow::inputsFor(const ClassicWorkspaceController &controller,
                                                   const QString &positionText)
{
    ClassicPaymentInputs in;
    in.data = controller.data();
    const GlobalData data = controller.data();
    const QString country = controller._companyCountry();
    in.onFindEntityByVat = [data, country](QString number) {
        return ClassicCustomerVat::_findEntityByVat(data, country, std::move(number));
    };
    in.ticket = controller.ticketNumber();
    in.totalCents = totalCents(controller);
    in.lines = controller.ticketRows();
    in.position = positionText;
    in.positionLabel = controller.commandCard() ? u"Comanda"_s : u"Posição"_s;
    in.defaultSeller = data.seller();
    in.defaultDocumentType = controller.companyDocumentType();
    in.taxId = controller.vatNumber();
    const std::optional<PosEntitySearchResult> &customer = controller.customer();
    in.customerName = customer ? customer->name : QString();
    in.customerEmail = customer ? customer->email : QString();
    in.customerCode = customer ? customer->code : QString();
    in.hasCustomer = customer.has_value();
    in.hidePosition = controller.mesaZero();
    in.user = data.user();
    in.companyCountry = country;
    return in;
}

QCoro::Task<> ClassicPaymentFlow::_close(QPointer<ClassicWorkspaceController> controller, ClassicWorkspaceHost *host,
                                         QString positionText, bool quick)
{
    if (!controller || !host)
        co_return;
    auto draining = controller->_drainServerQueueForClose();
    const bool drained = co_await std::move(draining);
    if (!drained || !controller)
        co_return;
    const PosText text = controller->_text();
    if (controller->entryOnly()) {
        if (!quick) {
            auto finishing = controller->_finishEntry();
            co_await std::move(finishing);
        }
        co_return;
    }
    if (quick) {
        // The quick close comes with the sale close.
        auto notice = controller->_notice(u"Quick"_s, text.ui(u"originalButtonPending"_s));
        co_await std::move(notice);
        co_return;
    }
    const auto read = std::make_shared<bool>(false);
    auto running = controller->_run([controller, read] { return readTicket(controller, read); });
    co_await std::move(running);
    if (!controller || !*read)
        co_return;
    if (controller->ticketNumber().isEmpty() || controller->lines().isEmpty() || !controller->total()) {
        auto notice = controller->_notice(text.ui(u"document"_s), text.ui(u"selectTicketWithItems"_s));
        co_await std::move(notice);
        co_return;
    }
    auto asking = host->payment(inputsFor(*controller, positionText));
    const std::optional<ClassicPaymentRequest> request = co_await std::move(asking);
    if (!controller || !request)
        co_return;
    const QString amount = ClassicPaymentModel::money(ClassicPaymentModel::parseMoney(request->amount));
    VlTrOptions options;
    options.values.append({u"documento"_s, QVariant(request->documentType + u' ' + request->series)});
    options.values.append({u"valor"_s, QVariant(amount)});
    host->showSnackBar(
        vlTr(u"Pagamento indicado: {documento} {valor} €. O fecho do talão ainda não está ligado."_s, options));
}
