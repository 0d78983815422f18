/*
 * Declares the screen widget that shows a DebtReceiptViewState: grid, tiles, filter fields and
 * receipt actions all hang off the one state object that state() hands out. The widget pointers
 * start null, whereas the service, session, print action and state have no default here and depend
 * on the constructor. Beside the widgets it keeps a record of what is on screen, apart from the
 * state itself.
 */
#pragma once

#include "documents/debt_receipt_view_state.h"

#include <QPointer>
#include <QWidget>

class DocumentSearchCompanyHeader;
class QBoxLayout;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolButton;
class VlTableFit;
class VlValueList;

// The workspace's "Dívida / Recibo" module: a customer's open items between two dates, their
// totals, the amount to settle on each, and the receipt issued for the ticked ones.
class DebtReceiptView : public QWidget
{
    Q_OBJECT
public:
    DebtReceiptView(VelmoraService *service, VelmoraSession session, DebtReceiptViewState::RowAction printRow,
                    QWidget *parent = nullptr);
    ~DebtReceiptView() override;

    // The const covers only the pointer: a caller holding a const view can still change the state
    // through it.
    DebtReceiptViewState *state() const { return _state; }

private:
    void scheduleRender();
    void render();
    void renderGrid();
    void renderTiles();
    void pickDate(bool start);
    void openClass(int index);
    // The request is taken by value, so a coroutine body keeps its own copy while suspended.
    // Dropping the returned task draws a compiler warning, since the bool result would be lost
    // with it.
    [[nodiscard]] QCoro::Task<bool> openReceipt(DebtReceiptRequest request);
    void resizeEvent(QResizeEvent *event) override;

    VelmoraService *_service;
    VelmoraSession _session;
    DebtReceiptViewState::RowAction _printRow;
    DebtReceiptViewState *_state;
    bool _renderQueued = false;
    QBoxLayout *_blocks = nullptr;
    DocumentSearchCompanyHeader *_header = nullptr;
    QLineEdit *_start = nullptr;
    QLineEdit *_end = nullptr;
    QToolButton *_startPick = nullptr;
    QToolButton *_endPick = nullptr;
    QComboBox *_viewMode = nullptr;
    QComboBox *_currency = nullptr;
    VlValueList *_customer = nullptr;
    QPushButton *_search = nullptr;
    QPushButton *_print = nullptr;
    QComboBox *_address = nullptr;
    QLineEdit *_distribute = nullptr;
    QPushButton *_allocate = nullptr;
    QLabel *_total = nullptr;
    QPushButton *_process = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_error = nullptr;
    QGridLayout *_tileGrid = nullptr;
    QList<QLabel *> _tileValues;
    QList<QWidget *> _tiles;
    QTableWidget *_grid = nullptr;
    VlTableFit *_fit = nullptr;
    VelmoraRows _shownRows;
    QString _shownView;
    int _shownSearch = -1;
    int _tileColumns = 0;
};
