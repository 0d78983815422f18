/*
 * Declares a filter panel that keeps its context and a filters object and hands out its controls
 * through plain accessors. The control pointers start as null and the accessors return them
 * unchecked, so a caller has to allow for null until the control has been created.
 */
#pragma once

#include "workspace/ui/vl_module_panel.h"

class QPushButton;
class QToolButton;
class VlBusyRing;
class VlDocumentFilters;
class VlSearchBlock;
class VlValueList;

// The "Documento" filter panel: the plain search, the customer with open documents (refresh,
// "Pesquisar outro cliente", "Limpar cliente"), the document type (refresh) and "NOVO".
class VlDocumentFilterPanel : public VlModulePanel
{
    Q_OBJECT
public:
    explicit VlDocumentFilterPanel(const VlModulePanelContext &context, QWidget *parent = nullptr);

    VlDocumentFilters *filters() const { return _filters; }
    void selected() override;

    VlSearchBlock *searchBlock() const { return _search; }
    VlValueList *customerField() const { return _customer; }
    QToolButton *customerRefresh() const { return _customerRefresh; }
    QPushButton *clearButton() const { return _clear; }
    VlValueList *typeField() const { return _type; }
    QPushButton *newButton() const { return _new; }

private:
    void render();

    VlModulePanelContext _context;
    // Has no default, unlike the controls below: the constructor must set it before filters() or
    // anything else reads it.
    VlDocumentFilters *_filters;
    VlSearchBlock *_search = nullptr;
    VlValueList *_customer = nullptr;
    QToolButton *_customerRefresh = nullptr;
    VlBusyRing *_customerBusy = nullptr;
    QPushButton *_pick = nullptr;
    QPushButton *_clear = nullptr;
    VlValueList *_type = nullptr;
    QToolButton *_typeRefresh = nullptr;
    VlBusyRing *_typeBusy = nullptr;
    QPushButton *_new = nullptr;
};
