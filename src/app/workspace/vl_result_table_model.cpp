/*
 * Presents one module's rows as a table whose display order can differ from the order in which the
 * rows arrived. Rows and their ready-made cell texts are stored in arrival order, and sorting only
 * builds a list of positions over them; an empty list means both orders are the same. New rows or
 * a new context go through the same sequence: cell texts first, then sort keys, then the order,
 * since text keys are made from the cells. Keys are built per column when a sort first needs them
 * and kept until the rows, context or module change.
 */
#include "workspace/vl_result_table_model.h"

#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "workspace/vl_list_modules.h"

using namespace Qt::StringLiterals;

VlResultTableModel::VlResultTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// Gives each column an empty key list, so that the key caches can be indexed by column. The chosen
// sort label is kept and applies again once a module that sorts has a column with that label.
void VlResultTableModel::setModule(int moduleIndex)
{
    beginResetModel();
    _module = moduleIndex;
    _columns = VlModuleTable::_moduleColumns(moduleIndex);
    _rows.clear();
    _cells.clear();
    _order.clear();
    _textKeys = QList<QList<VlResultSort::NaturalKey>>(_columns.size());
    _amountKeys = QList<QList<std::optional<VlResultSort::Amount>>>(_columns.size());
    endResetModel();
}

// The rows stay, but cell texts and amount keys are both derived with the context, so everything
// computed from the old one is dropped before sorting again.
void VlResultTableModel::setContext(VlTableContext context)
{
    beginResetModel();
    _context = std::move(context);
    _cells.clear();
    computeCells(0);
    for (auto &keys : _textKeys)
        keys.clear();
    for (auto &keys : _amountKeys)
        keys.clear();
    applySort();
    endResetModel();
}

// Appends only, so the cells must hold exactly `from` entries on entry; otherwise cells and rows
// would no longer share positions.
void VlResultTableModel::computeCells(qsizetype from)
{
    _cells.reserve(_rows.size());
    for (qsizetype i = from; i < _rows.size(); ++i) {
        QStringList cells;
        cells.reserve(_columns.size());
        // A cell shows one line of the server's text, held to a line's bounds: a value of
        // megabytes would hold the table at each paint, sort and fit of its columns.
        for (const VlTableColumn &column : std::as_const(_columns))
            cells.append(vlOutsideLine(VlModuleTable::_tableValue(_module, _rows.at(i), column, _context),
                                       VlOutsideText::cellCharacters));
        _cells.append(std::move(cells));
    }
}

void VlResultTableModel::setRows(const VlRows &rows)
{
    beginResetModel();
    _rows = rows;
    _cells.clear();
    for (auto &keys : _textKeys)
        keys.clear();
    for (auto &keys : _amountKeys)
        keys.clear();
    computeCells(0);
    applySort();
    endResetModel();
}

void VlResultTableModel::appendRows(const VlRows &rows)
{
    if (rows.isEmpty())
        return;
    // Under a sort the new rows can land anywhere, which one contiguous insert can't describe, so
    // the model resets. Unsorted, 20 rows added to 50 are announced as rows 50 to 69.
    const bool sorted = sortColumn() >= 0;
    const int first = int(_rows.size());
    if (sorted)
        beginResetModel();
    else
        beginInsertRows({}, first, first + int(rows.size()) - 1);
    _rows.append(rows);
    computeCells(first);
    if (sorted) {
        applySort();
        endResetModel();
    } else {
        endInsertRows();
    }
}

VlRow VlResultTableModel::rowAt(int displayRow) const
{
    if (displayRow < 0 || displayRow >= _rows.size())
        return {};
    // Takes a display row: with an order of 2, 0, 1, display row 0 gives the stored row 2.
    return _rows.at(_order.isEmpty() ? displayRow : _order.at(displayRow));
}

// The sort is remembered by label, not by position; -1 means arrival order. If two columns share a
// label, the first one sorts.
int VlResultTableModel::sortColumn() const
{
    // The sort state lives as long as the workspace, but only the catalogue applies it.
    if (!_sortLabel || !headerSortEnabled())
        return -1;
    for (int i = 0; i < _columns.size(); ++i)
        if (_columns.at(i).label == *_sortLabel)
            return i;
    return -1;
}

void VlResultTableModel::ensureSortKeys(int column)
{
    const VlTableColumn &c = _columns.at(column);
    if (c.numeric) {
        auto &keys = _amountKeys[column];
        keys.reserve(_rows.size());
        // Continues where the cached keys end: with 50 keys and 70 rows, only the last 20 are
        // computed. Amounts are read from the row's sort text, not from the shortened cell.
        for (qsizetype i = keys.size(); i < _rows.size(); ++i)
            keys.append(VlResultSort::amount(VlModuleTable::_sortText(_module, _rows.at(i), c, _context)));
    } else {
        auto &keys = _textKeys[column];
        keys.reserve(_rows.size());
        for (qsizetype i = keys.size(); i < _rows.size(); ++i)
            keys.append(VlResultSort::naturalKey(_cells.at(i).at(column)));
    }
}

void VlResultTableModel::applySort()
{
    const int column = sortColumn();
    if (column < 0) {
        _order.clear();
        return;
    }
    ensureSortKeys(column);
    _order = _columns.at(column).numeric ? VlResultSort::orderByAmounts(_amountKeys.at(column), _ascending)
                                         : VlResultSort::orderByKeys(_textKeys.at(column), _ascending);
}

void VlResultTableModel::setSortState(std::optional<QString> label, bool ascending)
{
    if (_sortLabel == label && _ascending == ascending)
        return;
    Q_EMIT layoutAboutToBeChanged();
    _sortLabel = std::move(label);
    _ascending = ascending;
    applySort();
    Q_EMIT layoutChanged();
    // Both the column that loses the sort and the one that gains it change their header state, so
    // the whole range is announced. The lower bound of 0 avoids a last section of -1 when there
    // are no columns.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, int(_columns.size()) - 1));
    Q_EMIT sortStateChanged();
}

void VlResultTableModel::toggleSort(int column)
{
    if (column < 0 || column >= _columns.size())
        return;
    const QString label = _columns.at(column).label;
    // A second toggle of the same column reverses the direction; another column starts ascending.
    if (_sortLabel == label)
        setSortState(label, !_ascending);
    else
        setSortState(label, true);
}

void VlResultTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= _columns.size())
        return;
    setSortState(_columns.at(column).label, order == Qt::AscendingOrder);
}

bool VlResultTableModel::headerSortEnabled() const
{
    return _module == VlModule::Catalogue;
}

int VlResultTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so any valid parent reports zero.
    return parent.isValid() ? 0 : int(_rows.size());
}

int VlResultTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_columns.size());
}

QVariant VlResultTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.size() || index.column() >= _columns.size())
        return {};
    const int held = _order.isEmpty() ? index.row() : _order.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return _cells.at(held).at(index.column());
    case Qt::ToolTipRole:
        // The tooltip reads further than the cell, within a tooltip's own bounds.
        return vlPlainToolTip(
            VlModuleTable::_tableValue(_module, _rows.at(held), _columns.at(index.column()), _context));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (_columns.at(index.column()).numeric ? Qt::AlignRight : Qt::AlignLeft));
    case RowIndexRole:
        // Gives the position in arrival order, so it must not be passed to rowAt, which would map
        // it through the order a second time.
        return held;
    default:
        return {};
    }
}

QVariant VlResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= _columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const VlTableColumn &column = _columns.at(section);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return VlModuleTable::headerText(_module, column);
    case Qt::TextAlignmentRole:
        // A heading longer than its column goes on to another line rather than being cut.
        return QVariant::fromValue(Qt::AlignVCenter | Qt::TextWordWrap |
                                   (column.numeric ? Qt::AlignRight : Qt::AlignLeft));
    case SortStateRole:
        // 0 means this column isn't the chosen one, 1 ascending, 2 descending. With no label
        // chosen, every column differs and gives 0.
        if (_sortLabel != column.label)
            return 0;
        return _ascending ? 1 : 2;
    case SortKeyRole:
        return QString(u"catalog-sort-"_s + column.keys.value(0));
    case vlLabelSourceRole:
        return VlModuleTable::headerSource(_module, column);
    default:
        return {};
    }
}
