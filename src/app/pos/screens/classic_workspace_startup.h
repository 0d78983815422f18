#pragma once

#include "pos/core/pos_soap_rows.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <optional>

class ClassicWorkspaceController;

// What the point of sale does when it opens: the interface language of the device settings,
// then, strictly in order, the POS configuration (document type, tables, access date), the
// layout of categories and articles, the close records left open, and the open ticket of the
// first table.
class ClassicWorkspaceStartup
{
public:
    // Applies the settings' interface language to the whole application; the normalised code
    // applied, or nothing when the settings hold none (the language in force stays).
    [[nodiscard]] static QCoro::Task<std::optional<QString>> _syncConfiguredLocale();
    // The start-up task; run it through the controller's runner. Raises PosStateException with
    // the ui texts companyDocumentTypeReadFailed / companyDocumentTypeNotConfigured.
    [[nodiscard]] static QCoro::Task<> _start(QPointer<ClassicWorkspaceController> controller);

    static int _readNumeroMesas(const PosRow &row);
    static std::optional<QDateTime> _readAccessDate(const PosRow &row);
};
