/*
 * Provides the filter rows shown above the catalogue and category lists. The catalogue panel links
 * three parties: the search block and category list write their criteria to the body's loader,
 * VlCatalogFilter supplies the categories, and the result table's model receives those same
 * categories. Category data flows one way: prepare asks for it, the filter's changed signal
 * reports it, and syncCategories redraws from it. The category panel has only a caption and a
 * button for a new record.
 */
#include "workspace/ui/vl_catalog_filter_panels.h"

#include "entities/ui/vl_value_list.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_flow_layout.h"
#include "foundation/ui/vl_line_icons.h"
#include "workspace/ui/vl_filter_panel.h"
#include "workspace/ui/vl_search_block.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/vl_catalog_filter.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_record_host.h"
#include "workspace/vl_result_table_model.h"
#include "workspace/vl_service_list_requests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The panel's row inside the workspace's panel frame.
QWidget *paperRow(QWidget *panel, VlFlowLayout **row)
{
    // Callers get the flow layout through the out parameter and add their widgets to that, not to
    // the panel's own layout, which holds just the frame.
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    *row = new VlFlowLayout(content, 12);
    outer->addWidget(new VlPaper(content));
    return content;
}

} // namespace

VlCatalogFilterPanel::VlCatalogFilterPanel(VlWorkspaceListBody *body) : VlModuleFilterPanel(body)
{
    setObjectName(u"catalog-filter-panel"_s);
    VlListLoader *loader = body->loader();
    // Works on the body's own loader and requests, so the filter and this panel share one state
    // with the list.
    _filter = new VlCatalogFilter(body->listRequests(), loader, this);

    VlFlowLayout *row = nullptr;
    paperRow(this, &row);
    _search = new VlSearchBlock(loader, vlTrNoop(u"Pesquisar catálogo"_s));
    _search->setFixedWidth(360);
    row->addWidget(_search);

    auto *categoryBox = new QWidget;
    categoryBox->setFixedWidth(300);
    auto *categoryLayout = new QHBoxLayout(categoryBox);
    categoryLayout->setContentsMargins(0, 0, 0, 0);
    categoryLayout->setSpacing(6);
    // Begins with only the "Todas" entry, whose empty code means no category filter. The real
    // categories are added by syncCategories.
    _category = new VlValueList(vlTrNoop(u"Categoria"_s), QString(), {{QString(), vlTr(u"Todas"_s)}},
                                [this](const QString &code) { chooseCategory(code); });
    _category->setObjectName(u"catalog-category-filter"_s);
    categoryLayout->addWidget(_category, 1);
    _refresh = new QToolButton;
    _refresh->setObjectName(u"catalog-category-refresh"_s);
    _refresh->setIcon(vlLineIcon(u"refresh"_s));
    _refresh->setAutoRaise(true);
    _refresh->setFixedSize(36, 36);
    vlRetranslate(_refresh, [this] { _refresh->setToolTip(vlTr(u"Atualizar categorias"_s)); });
    connect(_refresh, &QToolButton::clicked, this, [this] { prepare(); });
    categoryLayout->addWidget(_refresh, 0, Qt::AlignVCenter);
    _busy = new VlBusyRing;
    _busy->setObjectName(u"catalog-category-loading"_s);
    categoryLayout->addWidget(_busy, 0, Qt::AlignVCenter);
    row->addWidget(categoryBox);

    _searchButton = vlButton(vlTrNoop(u"Pesquisar"_s), true);
    _searchButton->setObjectName(u"catalog-search"_s);
    // The loader is the connection's context object, so the connection ends with it and the
    // captured pointer is not used after its destruction.
    connect(_searchButton, &QPushButton::clicked, loader, [loader] { loader->load(); });
    row->addWidget(_searchButton);
    _new = vlButton(vlTrNoop(u"NOVO"_s), true);
    _new->setObjectName(u"catalog-new"_s);
    // Becomes null when the body is destroyed, and the click handler also checks for a missing
    // records host; in either case the click does nothing.
    QPointer<VlWorkspaceListBody> owner(body);
    connect(_new, &QPushButton::clicked, this, [owner] {
        if (owner && owner->records())
            owner->records()->_newCatalog();
    });
    row->addWidget(_new);

    // syncCategories uses the category list, the refresh button and the ring, so it is hooked up
    // only after all three exist. It also runs on a language change because the "Todas" entry is
    // translated text.
    connect(_filter, &VlCatalogFilter::changed, this, &VlCatalogFilterPanel::syncCategories);
    vlRetranslate(this, [this] { syncCategories(); });
}

// Does not wait for the result, which is discarded; the panel is redrawn when the filter emits
// changed.
void VlCatalogFilterPanel::prepare()
{
    (void)_filter->_prepareCatalog();
}

void VlCatalogFilterPanel::refresh()
{
    // A module choice empties the loader's texts: the fields follow.
    QLineEdit *field = _search->field();
    // Writing only on a difference leaves the cursor and selection alone when the text already
    // matches. The blocker keeps the field from announcing this as a text change, as if the user
    // had typed it.
    if (field->text() != body()->loader()->searchText()) {
        const QSignalBlocker block(field);
        field->setText(body()->loader()->searchText());
    }
    _search->refresh();
    syncCategories();
}

void VlCatalogFilterPanel::chooseCategory(const QString &code)
{
    VlListLoader *loader = body()->loader();
    loader->setCategoryFilterText(code);
    // The load below runs at once with the new category, so a delayed one still waiting from the
    // search text is dropped instead of following it.
    loader->cancelDebounce();
    loader->load();
}

void VlCatalogFilterPanel::syncCategories()
{
    const QList<VlLookupValue> &categories = _filter->categories();
    QList<VlValueListItem> items{{QString(), vlTr(u"Todas"_s)}};
    // The loader's filter decides what is shown as selected, but only if the list contains it.
    // With the filter "12" and categories 10 and 12 the list shows 12; with 10 and 11 it shows
    // "Todas", and the loader's filter is left as it is.
    const QString filter = body()->loader()->categoryFilterText().trimmed();
    QString shown;
    for (const VlLookupValue &category : categories) {
        items.append({category.code, category.description});
        if (category.code == filter)
            shown = filter;
    }
    _category->rebuild(shown, items);
    const bool loading = _filter->categoriesLoading();
    // While categories load, the list gets an empty callback, so a choice made then does not start
    // a load. The refresh button and the ring swap places on the same condition, so just one of
    // them is shown.
    _category->setOnChanged(loading ? VlValueList::OnChanged() : [this](const QString &code) { chooseCategory(code); });
    _refresh->setVisible(!loading);
    _busy->setVisible(loading);
    VlResultTableModel *model = body()->resultModel();
    // This method also runs on every refresh and language change, so the model is given a new
    // context only when the categories differ. The context is copied first to keep its other
    // fields.
    if (model->context().categories != categories) {
        VlTableContext context = model->context();
        context.categories = categories;
        model->setContext(context);
    }
}

// Needs no filter object or synchronising: the caption follows the language by itself, and the
// button reaches the records host through the body, with the same guards as in the catalogue
// panel.
VlCategoryFilterPanel::VlCategoryFilterPanel(VlWorkspaceListBody *body) : VlModuleFilterPanel(body)
{
    setObjectName(u"category-filter-panel"_s);
    VlFlowLayout *row = nullptr;
    paperRow(this, &row);
    auto *caption = new QLabel;
    caption->setObjectName(u"category-filter-caption"_s);
    vlRetranslate(caption, [caption] { caption->setText(vlTr(u"Categorias activas da empresa"_s)); });
    caption->setMinimumHeight(36);
    row->addWidget(caption);
    _new = vlButton(vlTrNoop(u"NOVO"_s), true);
    _new->setObjectName(u"category-new"_s);
    QPointer<VlWorkspaceListBody> owner(body);
    connect(_new, &QPushButton::clicked, this, [owner] {
        if (owner && owner->records())
            owner->records()->_newCategory();
    });
    row->addWidget(_new);
}
