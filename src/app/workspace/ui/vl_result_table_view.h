#pragma once

#include "foundation/service/vl_row.h"
#include "workspace/vl_module_table.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;
class VlListLoader;
class VlTableFit;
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
    QTableView *pinnedAmounts() const;
    QLabel *countLine() const { return _count; }
    QPushButton *loadMoreButton() const { return _more; }

Q_SIGNALS:
    // A data row was tapped (the row as shown, after sorting).
    void rowTapped(const VlRow &row);

private:
    void syncRows();
    // Tells the table's fit what each column holds, and has it measured again.
    void fitColumns();
    // No taller than its rows (see the definition).
    void keepToRows();
    void refresh();

    VlListLoader *_loader;
    VlResultTableModel *_model;
    QLabel *_count = nullptr;
    QTableView *_table = nullptr;
    VlTableFit *_fit = nullptr;
    QPushButton *_more = nullptr;
};
