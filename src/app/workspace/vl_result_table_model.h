#pragma once

#include "catalogue/catalogue_sort.h"
#include "foundation/service/vl_row.h"
#include "workspace/vl_module_table.h"

#include <QAbstractTableModel>
#include <optional>

// The rows of one list module as a table: one column per entry of the module's column set,
// cell texts computed once per row, and the catalogue's header sort.
class VlResultTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        RowIndexRole = Qt::UserRole + 1, // position of the row in the order held
        SortStateRole,                   // header: 0 unsorted, 1 ascending, 2 descending
        SortKeyRole,                     // header: identity key of the column's sort control
    };

    explicit VlResultTableModel(QObject *parent = nullptr);

    void setModule(int moduleIndex);
    int module() const { return _module; }
    const QList<VlTableColumn> &columns() const { return _columns; }
    void setContext(VlTableContext context);
    const VlTableContext &context() const { return _context; }

    // Replaces the rows held (a first page) or adds a further page after them.
    void setRows(const VlRows &rows);
    void appendRows(const VlRows &rows);
    int heldCount() const { return int(_rows.size()); }
    // The row shown at a display position (after sorting).
    VlRow rowAt(int displayRow) const;

    // Sort state: the label of the sort column (none = order held) and the direction.
    std::optional<QString> sortLabel() const { return _sortLabel; }
    bool sortAscending() const { return _ascending; }
    void setSortState(std::optional<QString> label, bool ascending);
    // A tap on a header: the sort column reverses, another column becomes the sort column, ascending.
    void toggleSort(int column);
    // Whether header taps sort in this module (the catalogue only).
    bool headerSortEnabled() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    void sortStateChanged();

private:
    void computeCells(qsizetype from);
    int sortColumn() const;
    void applySort();
    void ensureSortKeys(int column);

    int _module = -1;
    QList<VlTableColumn> _columns;
    VlTableContext _context;
    VlRows _rows;
    QList<QStringList> _cells;       // per held row, the text of each column
    QList<int> _order;               // display position -> held position; empty = order held
    std::optional<QString> _sortLabel;
    bool _ascending = true;
    // Per column, sort keys of the held rows (filled on demand, extended on append).
    QList<QList<VlResultSort::NaturalKey>> _textKeys;
    QList<QList<std::optional<VlResultSort::Amount>>> _amountKeys;
};
