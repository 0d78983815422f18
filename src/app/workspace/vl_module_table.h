#pragma once

#include "foundation/formats/vl_lookup_value.h"
#include "foundation/service/vl_row.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One column of a result table.
struct VlTableColumn
{
    QString label;          // Portuguese source text, translated when shown
    QStringList keys;       // row keys tried in order; the first names the column's sort key
    std::optional<int> width;
    int flex = 1;
    bool numeric = false;

    // Logical pixels: the fixed width, else flex x 180.
    int cellWidth() const { return width.value_or(flex * 180); }
};

// What the cell values read besides the row: the catalogue's category list and the
// document-search status rule (which belongs to the document search).
struct VlTableContext
{
    QList<VlLookupValue> categories;
    std::function<QString(const VlRow &)> documentSearchStatus;
};

// Column sets and cell values of the workspace's result tables.
class VlModuleTable
{
public:
    // The column set of a module; empty for modules without the result table.
    static QList<VlTableColumn> _moduleColumns(int moduleIndex);
    // The text shown for a row in a column of a module.
    static QString _tableValue(int moduleIndex, const VlRow &row, const VlTableColumn &column,
                               const VlTableContext &context = {});
    // The text a column sorts by: for a numeric column the number as the server wrote it (the
    // shown text is in the interface language's form), else the shown text.
    static QString _sortText(int moduleIndex, const VlRow &row, const VlTableColumn &column,
                             const VlTableContext &context = {});
    static QString _catalogCategoryDescription(const VlRow &row, const QList<VlLookupValue> &categories);
    // Header text of a column: the translation of its source (headerSource).
    static QString headerText(int moduleIndex, const VlTableColumn &column);
    // The Portuguese source a column's heading shows (a document's amounts have their own).
    static QString headerSource(int moduleIndex, const VlTableColumn &column);
};
