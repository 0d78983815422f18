#pragma once

#include "foundation/runtime/vl_next_turn.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class VlBusyRing;
class VlDebtFilter;
class VlValueList;

// The workspace's filter panel of "Dívida / Recibo", above the debts view: customer, address,
// period, view and currency, in one row that wraps when narrow, and "Pesquisar". Every choice
// reloads the list, which refreshes the debts view.
class VlDebtFilterPanel : public QWidget
{
    Q_OBJECT
public:
    explicit VlDebtFilterPanel(VlDebtFilter *filter, QWidget *parent = nullptr);

    VlDebtFilter *filter() const { return _filter; }
    VlValueList *entityField() const { return _entity; }
    QComboBox *addressField() const { return _address; }
    QToolButton *addressRefresh() const { return _addressRefresh; }
    QLineEdit *startField() const { return _start; }
    QLineEdit *endField() const { return _end; }
    VlValueList *viewField() const { return _view; }
    VlValueList *currencyField() const { return _currency; }
    QPushButton *searchButton() const { return _search; }

protected:
    // The customer list is read when the module shows the panel.
    void showEvent(QShowEvent *event) override;

private:
    void renderSoon();
    void render();
    void pickDate(bool start);

    VlDebtFilter *_filter;
    VlNextTurn _render{[this] { render(); }};
    VlValueList *_entity = nullptr;
    QToolButton *_entityRefresh = nullptr;
    VlBusyRing *_entityBusy = nullptr;
    QComboBox *_address = nullptr;
    QToolButton *_addressRefresh = nullptr;
    VlBusyRing *_addressBusy = nullptr;
    QLineEdit *_start = nullptr;
    QLineEdit *_end = nullptr;
    QToolButton *_startPick = nullptr;
    QToolButton *_endPick = nullptr;
    VlValueList *_view = nullptr;
    VlValueList *_currency = nullptr;
    QPushButton *_search = nullptr;
};
