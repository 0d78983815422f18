#pragma once

#include "foundation/service/vl_row.h"
#include "workspace/vl_list_requests.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// Where a tapped row of a module's table goes, and the read-only view of a row.
class VlRowDetails
{
public:
    enum class Target { Document, ReadOnly, Entity, Catalog, Category, Dialog };

    // The opener of a row, by the current module.
    static Target _details(int moduleIndex);

    // The pane and dialog labels of a field (translated); the name itself when the table has none.
    static QString paneLabel(const QString &field);
    static QString dialogLabel(const QString &field);
    // The Portuguese source of a field's label in the pane and in the dialog (none: shown as named).
    static QString paneSource(const QString &field);
    static QString dialogSource(const QString &field);
    // Fields the pane shows: every entry but Total and the blank ones, in row order.
    static VlRow paneFields(const VlRow &row);
    // Fields the dialog shows: every entry but Total and the empty ones (blanks are shown).
    static VlRow dialogFields(const VlRow &row);
    // The pane's text of a value: a money field in the number format of the interface language,
    // else the value as sent.
    static QString paneValue(const QString &field, const QString &value);
    // The dialog's text of a value: "Sim"/"Não" for Iva_Incluido, else as the pane writes it.
    static QString dialogValue(const QString &field, const QString &value);
    // The dialog's title: the row's Descricao when it holds that key, else "Detalhes".
    static QString dialogTitle(const VlRow &row);

    // The number a delivery or debt-receipt row is read with.
    static QString readNumber(const VlRow &row);

    struct ReadOnlyResult
    {
        VlRow row;
        QString title; // Portuguese module title
    };
    // Reads a delivery or debt-receipt row and answers what the pane shows; nothing when the
    // module changed meanwhile (`currentModule` is asked after the read) or the caller is gone.
    [[nodiscard]] static QCoro::Task<std::optional<ReadOnlyResult>>
    _openReadOnly(VlListRequests *requests, int moduleIndex, VlRow row, std::function<int()> currentModule);
};
