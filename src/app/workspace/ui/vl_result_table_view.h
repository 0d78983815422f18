#pragma once

#include "foundation/service/vl_row.h"
#include "workspace/vl_module_table.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class VlListLoader;
class VlResultTableModel;

// The result area of a list module: count line, the table (one model, no widget per cell)
// and "Carregar mais" while the server holds more rows.
class VlResultTableView : public QWidget
{
    Q_OBJECT
public:
    // The model may be shared with the workspace state so its sort survives the view.
    VlResultTableView(VlListLoader *loader, VlResultTableModel *model, QWidget *parent = nullptr);

    VlResultTableModel *model() const { return _model; }
    QTableView *table() const { return _table; }
    // The amounts' part, shown at the table's right edge while the other columns scroll sideways.
    QTableView *pinnedAmounts() const { return _pinned; }
    QLabel *countLine() const { return _count; }
    QPushButton *loadMoreButton() const { return _more; }

Q_SIGNALS:
    // A data row was tapped (the row as shown, after sorting).
    void rowTapped(const VlRow &row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncRows();
    // Measures the columns' least and wanted widths when the rows change; layOutColumns sets
    // them (and the rows' and the header's heights) for the table's width.
    void fitColumns();
    void layOutColumns();
    // No taller than its rows (see the definition).
    void keepToRows();
    void refresh();

    VlListLoader *_loader;
    VlResultTableModel *_model;
    QLabel *_count = nullptr;
    QTableView *_table = nullptr;
    QTableView *_pinned = nullptr;
    QHBoxLayout *_parts = nullptr;
    QPushButton *_more = nullptr;
    // The columns' least and wanted widths, measured when the rows change.
    QList<int> _least;
    QList<int> _wanted;
    // The columns that keep their width (amounts, codes, dates), and whether the columns are
    // wider than the table.
    QList<int> _fixed;
    // Each column's width with its every value on one line.
    QList<int> _oneLine;
    bool _sideways = false;
    int _passes = 0; // layouts of the columns under way, one inside the other
    int _oneLineRow = 0;
};
