#pragma once

#include "workspace/vl_customer_list_model.h"

#include <QWidget>

class QLabel;
class QListView;
class QPushButton;

// The "Clientes" list: filter chips, "NOVO", four sort headers and one painted row per customer.
class VlCustomerList : public QWidget
{
    Q_OBJECT
public:
    explicit VlCustomerList(VlCustomerListModel *model, QWidget *parent = nullptr);

    VlCustomerListModel *model() const { return _model; }
    QListView *listView() const { return _list; }

Q_SIGNALS:
    // A tapped row and the customer-open generation at the tap.
    void entityTapped(const VlRow &row, int openGeneration);
    void newEntityRequested();

private:
    void refresh();

    VlCustomerListModel *_model;
    QList<QPushButton *> _chips;
    QList<QPushButton *> _headers;
    QListView *_list = nullptr;
    QLabel *_empty = nullptr;
};
