/*
 * Puts a tax number and its customer on the current ticket and checks that the ticket took them.
 * The number is validated locally, matched to a customer found by search, completed with a missing
 * e-mail, and set on the controller. With a table active, the save posts what the controller then
 * holds, reads the ticket again and throws when customer or number differ. The controller can be
 * destroyed during a wait, so its QPointer is tested again before any further use.
 */
#include "classic_customer_vat.h"

#include "classic_workspace_controller.h"
#include "entities/entity_tax_id_service.h"
#include "entities/pos_vl_entity_service.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/service/row_fields.h"
#include "pos/core/classic_pos_repository.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_service.h"

using namespace Qt::StringLiterals;

namespace {

// Shared by the search and the detail read, so both accept the same column spellings.
QString emailOf(const VelmoraRow &row)
{
    return firstFilledField(
        row, {u"Email"_s, u"E_mail"_s, u"E-mail"_s, u"Mail"_s, u"Correio_Electronico"_s, u"Correio_Eletronico"_s});
}

} // namespace

// Searches by the normalised number and answers the first named row whose own number normalises to
// the same value. The search is awaited outside the try, so its exceptions reach the caller, while
// a failure in reading the rows counts as nobody found.
QCoro::Task<std::optional<PosEntitySearchResult>>
ClassicCustomerVat::_findEntityByVat(GlobalData data, QString country, QString vatNumber)
{
    const QString wanted = EntityTaxIdService::normalize(country, vatNumber);
    auto searching = PosService::_searchParties(data, wanted);
    const std::optional<QString> reply = co_await std::move(searching);
    if (!reply || reply->trimmed().isEmpty())
        co_return std::nullopt;
    try {
        for (const VelmoraRow &row : PosVlEntityService::entitySearchRows(*reply)) {
            const PosEntitySearchResult customer{
                firstFilledField(row, {u"Entidade"_s, u"Entity"_s, u"Codigo"_s, u"Code"_s}),
                firstFilledField(row, {u"Nome"_s, u"Name"_s, u"Descricao"_s, u"Description"_s}),
                firstFilledField(row, {u"Contribuinte"_s, u"VatNumber"_s, u"NIF"_s, u"Nif"_s}), emailOf(row)};
            if (!customer.name.isEmpty() && EntityTaxIdService::normalize(country, customer.taxId) == wanted)
                co_return customer;
        }
    } catch (const std::exception &) {
        // An unreadable reply finds nobody.
    }
    co_return std::nullopt;
}

// Fills in the e-mail from the customer's detail, taking the first row that has one. Without a
// code there is nothing to read by, and the customer comes back unchanged.
QCoro::Task<PosEntitySearchResult> ClassicCustomerVat::_loadEntityEmail(GlobalData data,
                                                                       PosEntitySearchResult customer)
{
    if (customer.code.trimmed().isEmpty())
        co_return customer;
    try {
        auto reading = PosVlEntityService::readEntityDetail(data, customer.code);
        const std::optional<QString> reply = co_await std::move(reading);
        if (!reply)
            co_return customer;
        const QString lower = reply->toLower();
        if (lower.contains(u"<fault"_s) || lower.contains(u"exception"_s))
            co_return customer;
        for (const VelmoraRow &row : PosVlEntityService::entitySearchRows(*reply)) {
            const QString email = emailOf(row);
            if (!email.isEmpty()) {
                customer.email = email;
                co_return customer;
            }
        }
    } catch (...) {
        // The e-mail is a convenience: any failure keeps the customer as it was.
    }
    co_return customer;
}

// Compares the ticket as last read with what was sent. An empty code or number is not compared, so
// a customer without a code is confirmed by the number alone.
void ClassicCustomerVat::_requireSelectedTicketIdentity(const ClassicWorkspaceController &controller,
                                                        const QString &code, const QString &vatNumber)
{
    if (!code.isEmpty() && controller.ticketEntity().trimmed().compare(code, Qt::CaseInsensitive) != 0)
        throw PosStateException(u"O servidor não confirmou o cliente no talão; o fecho foi impedido."_s);
    const QString country = controller._companyCountry();
    if (!vatNumber.isEmpty()
        && EntityTaxIdService::normalize(country, controller.ticketVat())
               != EntityTaxIdService::normalize(country, vatNumber))
        throw PosStateException(u"O servidor não confirmou o NIF no talão; o fecho foi impedido."_s);
}

QCoro::Task<> ClassicCustomerVat::_saveVat(QPointer<ClassicWorkspaceController> controller)
{
    if (!controller || controller->ticketNumber().isEmpty())
        co_return;
    // Taken before the first wait, so the check at the end compares the ticket with the values
    // actually posted, even if the controller's selection changes meanwhile.
    const QString code = controller->customer() ? controller->customer()->code.trimmed() : QString();
    const QString vat = controller->vatNumber().trimmed();
    const GlobalData data = controller->data();
    const QString table = controller->_activeMesa();
    const QString position = controller->commandCard() ? u"-1"_s : u"00"_s;
    const QString ticket = controller->ticketNumber();
    auto sending = PosService::posVat(data, code, table, position, ticket, vat);
    const std::optional<QString> reply = co_await std::move(sending);
    if (!controller)
        co_return;
    ClassicPosRepository::requireNoFault(reply);
    // The identity check reads the controller's ticket fields, which must be refreshed after the
    // post or it would judge the earlier state.
    auto reading = controller->_ticket();
    co_await std::move(reading);
    if (!controller)
        co_return;
    _requireSelectedTicketIdentity(*controller, code, vat);
}

QCoro::Task<> ClassicCustomerVat::_applyCustomerVat(QPointer<ClassicWorkspaceController> controller,
                                                    QString vatNumber, std::optional<PosEntitySearchResult> customer)
{
    if (!controller)
        co_return;
    const QString number = vatNumber.trimmed();
    const QString country = controller->_companyCountry();
    if (!number.isEmpty() && EntityTaxIdService::locallyValid(country, number) == false) {
        const PosText text = controller->_text();
        auto notice = controller->_notice(text.ui(u"taxId"_s), text.ui(u"taxIdInvalid"_s));
        co_await std::move(notice);
        co_return;
    }
    const GlobalData data = controller->data();
    // A customer handed in by the caller is kept and not searched for again.
    if (!number.isEmpty() && !customer) {
        auto finding = _findEntityByVat(data, country, number);
        customer = co_await std::move(finding);
        if (!controller)
            co_return;
    }
    if (customer && customer->email.trimmed().isEmpty()) {
        auto loading = _loadEntityEmail(data, *customer);
        customer = co_await std::move(loading);
        if (!controller)
            co_return;
    }
    // A valid number that matches nobody still gets a named customer, with an empty code. With
    // neither number nor customer, the controller receives none.
    if (!customer && !number.isEmpty())
        customer = PosEntitySearchResult{QString(), u"Consumidor final"_s, QString(), QString()};
    // Must come before the save, which takes the customer and number from the controller. Without
    // an active table they stay there and nothing is posted.
    controller->setCustomerVat(number, customer);
    if (controller->_activeMesa().isEmpty())
        co_return;
    const ClassicWorkspaceController::Action save = [controller] { return _saveVat(controller); };
    auto running = controller->_run(save);
    co_await std::move(running);
}
