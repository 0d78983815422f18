#pragma once

#include "foundation/service/vl_row.h"

#include <QAbstractListModel>
#include <QStringList>

// The "Clientes" list: the rows held, filtered by their document state and sorted by one of
// four keys in natural order. The filter and the sort survive reloads.
class VlCustomerListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class DocumentFilter { All, Open, Debt, Overdue };
    enum Role { RowRole = Qt::UserRole + 1 };

    explicit VlCustomerListModel(QObject *parent = nullptr);

    void setRows(const VlRows &rows);
    const VlRows &displayRows() const { return _display; }
    VlRow rowAt(int index) const { return _display.value(index); }

    DocumentFilter documentFilter() const { return _filter; }
    // Choosing another chip filters the rows held and moves the customer-open generation on.
    void setDocumentFilter(DocumentFilter filter);
    int customerOpenGeneration() const { return _openGeneration; }

    static const QStringList &sortKeys(); // "code", "name", "tax", "address"
    QString sortKey() const { return _sortKey; }
    bool ascending() const { return _ascending; }
    // A tap on a sort header: the current key reverses, another key sorts ascending.
    void tapSortHeader(const QString &key);

    QString _entitySortValue(const VlRow &row) const;
    static QString codeText(const VlRow &row);
    static bool passes(const VlRow &row, DocumentFilter filter);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void stateChanged();

private:
    void rebuild();

    VlRows _rows;
    VlRows _display;
    DocumentFilter _filter = DocumentFilter::All;
    QString _sortKey{QStringLiteral("code")};
    bool _ascending = false;
    int _openGeneration = 0;
};
