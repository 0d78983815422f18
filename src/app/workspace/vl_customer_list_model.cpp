/*
 * Keeps the customer rows as received and derives from them the filtered, sorted list that views
 * see. New rows, another filter and a header tap each end in rebuild(), which starts again from
 * the full set, so widening the filter needs no new request.
 */
#include "workspace/vl_customer_list_model.h"

#include "entities/entity_list_cells.h"
#include "foundation/service/entity_search.h"

using namespace Qt::StringLiterals;

VlCustomerListModel::VlCustomerListModel(QObject *parent) : QAbstractListModel(parent) {}

const QStringList &VlCustomerListModel::sortKeys()
{
    static const QStringList keys{u"code"_s, u"name"_s, u"tax"_s, u"address"_s};
    return keys;
}

void VlCustomerListModel::setRows(const VlRows &rows)
{
    _rows = rows;
    rebuild();
}

void VlCustomerListModel::setDocumentFilter(DocumentFilter filter)
{
    if (filter == _filter)
        return;
    _filter = filter;
    // Moves only when the filter really changes: going from All to Debt and choosing Debt again
    // raises it once.
    ++_openGeneration;
    rebuild();
}

void VlCustomerListModel::tapSortHeader(const QString &key)
{
    // The list starts on "code" descending, so a first tap on "code" gives ascending; "name" then
    // sorts by name ascending, and "name" again descending.
    if (key == _sortKey) {
        _ascending = !_ascending;
    } else {
        _sortKey = key;
        _ascending = true;
    }
    rebuild();
}

namespace {

EntityDocumentFilter entityFilter(VlCustomerListModel::DocumentFilter filter)
{
    switch (filter) {
    case VlCustomerListModel::DocumentFilter::Open: return EntityDocumentFilter::open;
    case VlCustomerListModel::DocumentFilter::Debt: return EntityDocumentFilter::debt;
    case VlCustomerListModel::DocumentFilter::Overdue: return EntityDocumentFilter::overdue;
    case VlCustomerListModel::DocumentFilter::All: break;
    }
    return EntityDocumentFilter::all;
}

} // namespace

bool VlCustomerListModel::passes(const VlRow &row, DocumentFilter filter)
{
    // Runs the filter that rebuild() uses on a list of one, so the document rules stay in one
    // place.
    return !entityRowsForDocumentFilter({row}, entityFilter(filter)).isEmpty();
}

QString VlCustomerListModel::codeText(const VlRow &row)
{
    if (vlRowContains(row, u"Codigo"_s))
        return vlRowValue(row, u"Codigo"_s);
    return vlRowValue(row, u"Entidade"_s);
}

QString VlCustomerListModel::_entitySortValue(const VlRow &row) const
{
    if (_sortKey == u"code"_s)
        return vlFirstText(row, {u"Codigo"_s, u"Entidade"_s});
    if (_sortKey == u"name"_s)
        return vlFirstText(row, {u"Descricao"_s, u"Nome"_s});
    if (_sortKey == u"tax"_s)
        return vlFirstText(row, {u"Contribuinte"_s});
    if (_sortKey == u"address"_s) {
        QStringList parts{EntityIdentity::address(row), EntityIdentity::locality(row)};
        // Without this, a row with a locality alone would sort by a leading space.
        parts.removeAll(QString());
        return parts.join(u' ');
    }
    return {};
}

void VlCustomerListModel::rebuild()
{
    // The list must be replaced between the two reset calls, where views drop their old indexes;
    // stateChanged() follows so that its listeners read the new rows.
    beginResetModel();
    _display = sortEntityResults(entityRowsForDocumentFilter(_rows, entityFilter(_filter)), _ascending,
                                 [this](const VlRow &row) { return _entitySortValue(row); });
    endResetModel();
    Q_EMIT stateChanged();
}

int VlCustomerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_display.size());
}

QVariant VlCustomerListModel::data(const QModelIndex &index, int role) const
{
    // An index kept from a longer list may point past the end, such as row 5 after a filter leaves
    // three rows.
    if (!index.isValid() || index.row() >= _display.size())
        return {};
    const VlRow &row = _display.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return EntityIdentity::name(row);
    case RowRole: return QVariant::fromValue(row);
    default: return {};
    }
}
