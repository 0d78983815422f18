/*
 * Declares the current-account page: a panel with the filters and a separate table widget for the
 * movements. The panel keeps a pointer to the grid and to each filter widget, and hands them out
 * through const getters that return non-const pointers, so a caller can change the widgets it is
 * given. Each of the two classes has its own `render()`: the grid's is public, so other classes
 * can call it, while the panel's is private.
 */
#pragma once

#include "workspace/ui/vl_module_panel.h"

class DocumentSearchCompanyHeader;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class VlAccountFilters;
class VlBusyRing;
class VlTableFit;
class VlValueList;

// `_accountGrid`: the current account's movements in one table: the dates, the description, the
// debit, credit and running "Subtotal", and "Estado / imprimir" with each row's print key.
class VlAccountGrid : public QWidget
{
    Q_OBJECT
public:
    VlAccountGrid(VlListLoader *loader, std::function<WorkspacePrinter *()> printer, QWidget *parent = nullptr);

    QTableWidget *table() const { return _table; }
    QLabel *countLine() const { return _count; }
    void render();

private:
    // Unlike the widget pointers below, this one has no initialiser, so the constructor must set
    // it before use.
    VlListLoader *_loader;
    std::function<WorkspacePrinter *()> _printer;
    QLabel *_count = nullptr;
    QTableWidget *_table = nullptr;
    VlTableFit *_fit = nullptr;
    VelmoraRows _shown;
    // An unset optional stays distinct from a key that is an empty string.
    std::optional<QString> _shownKey;
};

// `_accountFilterPanel`: the company header, the period and currency, the customer with
// "Pesquisar" and "Imprimir", and the customer's address.
class VlAccountPanel : public VlModulePanel
{
    Q_OBJECT
public:
    explicit VlAccountPanel(const VlModulePanelContext &context, QWidget *parent = nullptr);

    VlAccountFilters *filters() const { return _filters; }
    void selected() override;
    QWidget *results() const override;

    QLineEdit *startField() const { return _start; }
    QLineEdit *endField() const { return _end; }
    QComboBox *currencyField() const { return _currency; }
    VlValueList *customerField() const { return _customer; }
    QComboBox *addressField() const { return _address; }
    QPushButton *searchButton() const { return _search; }
    QPushButton *printButton() const { return _print; }
    VlAccountGrid *grid() const { return _grid; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void arrange();
    // `field` is a reference to a pointer, so one helper can fill either date member and still
    // return the surrounding widget.
    QWidget *dateField(QLineEdit *&field, const QString &label, bool start);

    VlModulePanelContext _context;
    VlAccountFilters *_filters;
    // A plain QBoxLayout can change its direction after construction, which a fixed row or column
    // class is not meant for.
    QBoxLayout *_blocks = nullptr;
    QBoxLayout *_customerRow = nullptr;
    DocumentSearchCompanyHeader *_header = nullptr;
    QLineEdit *_start = nullptr;
    QLineEdit *_end = nullptr;
    QComboBox *_currency = nullptr;
    VlBusyRing *_currencyBusy = nullptr;
    VlValueList *_customer = nullptr;
    QToolButton *_customerRefresh = nullptr;
    VlBusyRing *_customerBusy = nullptr;
    QPushButton *_search = nullptr;
    QPushButton *_print = nullptr;
    QComboBox *_address = nullptr;
    VlBusyRing *_addressBusy = nullptr;
    VlAccountGrid *_grid = nullptr;
};
