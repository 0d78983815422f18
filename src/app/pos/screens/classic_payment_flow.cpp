/*
 * Copies the open ticket's state out of the workspace controller into the inputs of the payment
 * page. Ticket, customer, company and user values are read once, so the page works on a snapshot.
 * The customer search is passed along as a callback that the page can run later.
 */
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

// The ticket total as the controller keeps it, in whole cents.
mpz_class totalCents(const ClassicWorkspaceController &controller)
{
    // A controller without a total counts as zero cents.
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
    // The lambda captures copies of the data and the country, not the controller, so it can still
    // run after this call has returned.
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
    // Kept apart from the texts above, which are empty without a customer but may also be empty
    // with one.
    in.hasCustomer = customer.has_value();
    in.hidePosition = controller.mesaZero();
    in.user = data.user();
    in.companyCountry = country;
    return in;
}
