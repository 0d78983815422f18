#pragma once

#include "entities/pos_entity_search_result.h"
#include "pos/core/global_data.h"

#include <QCoroTask>
#include <QPointer>
#include <optional>

class ClassicWorkspaceController;

// The customer and VAT number of the open ticket: a typed number is checked, its customer
// looked up, and both written to the ticket with Pos.Vat; the ticket read back must carry them.
class ClassicCustomerVat
{
public:
    // Applies a VAT number (with the customer already chosen, when there is one).
    [[nodiscard]] static QCoro::Task<> _applyCustomerVat(QPointer<ClassicWorkspaceController> controller,
                                                         QString vatNumber,
                                                         std::optional<PosEntitySearchResult> customer = {});
    // Writes the chosen customer and number on the open ticket; run inside the runner.
    [[nodiscard]] static QCoro::Task<> _saveVat(QPointer<ClassicWorkspaceController> controller);
    // The customer whose tax id is the number (normalised for the country), or none.
    [[nodiscard]] static QCoro::Task<std::optional<PosEntitySearchResult>>
    _findEntityByVat(GlobalData data, QString country, QString vatNumber);
    // The customer with its e-mail read from its record, or unchanged.
    [[nodiscard]] static QCoro::Task<PosEntitySearchResult> _loadEntityEmail(GlobalData data,
                                                                           PosEntitySearchResult customer);
    // Raises PosStateException unless the ticket read back carries the code and the number.
    static void _requireSelectedTicketIdentity(const ClassicWorkspaceController &controller, const QString &code,
                                               const QString &vatNumber);
};
