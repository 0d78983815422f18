#pragma once

#include "workspace/ui/vl_module_filter_panel.h"

class QPushButton;
class QToolButton;
class VlBusyRing;
class VlCatalogFilter;
class VlSearchBlock;
class VlValueList;

// The Catálogo filter panel: "Pesquisar catálogo", the "Categoria" list ("Todas" and the
// active categories, with "Atualizar categorias"), "Pesquisar" and "NOVO" (a new article in
// the chosen category). Its categories also name the categories of the result table.
class VlCatalogFilterPanel : public VlModuleFilterPanel
{
    Q_OBJECT
public:
    explicit VlCatalogFilterPanel(VlWorkspaceListBody *body);

    void prepare() override;
    void refresh() override;

    VlCatalogFilter *filter() const { return _filter; }
    VlSearchBlock *searchBlock() const { return _search; }
    VlValueList *categoryField() const { return _category; }
    QToolButton *refreshButton() const { return _refresh; }
    QPushButton *searchButton() const { return _searchButton; }
    QPushButton *newButton() const { return _new; }

private:
    void chooseCategory(const QString &code);
    void syncCategories();

    VlCatalogFilter *_filter = nullptr;
    VlSearchBlock *_search = nullptr;
    VlValueList *_category = nullptr;
    QToolButton *_refresh = nullptr;
    VlBusyRing *_busy = nullptr;
    QPushButton *_searchButton = nullptr;
    QPushButton *_new = nullptr;
};

// The Categorias filter panel: "Categorias activas da empresa" and "NOVO" (a new category).
class VlCategoryFilterPanel : public VlModuleFilterPanel
{
    Q_OBJECT
public:
    explicit VlCategoryFilterPanel(VlWorkspaceListBody *body);
    QPushButton *newButton() const { return _new; }

private:
    QPushButton *_new = nullptr;
};
