#pragma once

#include "workspace/vl_customer_list_model.h"

#include <QWidget>

class QLabel;
class QListView;
class QPushButton;
class QStyledItemDelegate;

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    // The rows' and the headings' columns for the rows and the list's width.
    void fitColumns();

    VlCustomerListModel *_model;
    QList<QPushButton *> _chips;
    QList<QPushButton *> _headers;
    QListView *_list = nullptr;
    QStyledItemDelegate *_delegate = nullptr;
    QLabel *_empty = nullptr;
};
