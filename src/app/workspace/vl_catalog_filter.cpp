/*
 * Reads the categories offered by the catalogue filter and prepares that module's list.
 * _prepareCatalog() reads categories only while none are held, then checks the loader's filter
 * text against them and starts the load. Both coroutines may resume after this object is gone, so
 * a QPointer is tested before a member is used again.
 */
#include "workspace/vl_catalog_filter.h"

#include "foundation/localisation/vl_translations.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_list_requests.h"

using namespace Qt::StringLiterals;

VlCatalogFilter::VlCatalogFilter(std::shared_ptr<VlListRequests> requests, VlListLoader *loader, QObject *parent)
    : QObject(parent), _requests(std::move(requests)), _loader(loader)
{}

QList<VlLookupValue> VlCatalogFilter::readCategories(const VlRows &rows)
{
    QList<VlLookupValue> out;
    for (const VlRow &row : rows) {
        // A row with neither column, or with a blank flag, counts as active; " Sim " passes once
        // trimmed and lower-cased, while "0" is skipped.
        const QString *flag = row.find(u"Activo"_s);
        if (!flag)
            flag = row.find(u"Active"_s);
        if (flag) {
            const QString v = flag->trimmed().toLower();
            if (!v.isEmpty() && v != u"1"_s && v != u"true"_s && v != u"sim"_s)
                continue;
        }
        // Valor closes both lists of names, so a row carrying only that column can serve as its
        // own description.
        const QString code =
            vlFirstText(row, {u"Categoria"_s, u"Codigo_Categoria"_s, u"Codigo"_s, u"Code"_s, u"Valor"_s});
        if (code.isEmpty())
            continue;
        QString description = vlFirstText(
            row, {u"Descricao"_s, u"Description"_s, u"Nome"_s, u"Name"_s, u"Categoria_Descricao"_s, u"Valor"_s});
        if (description.isEmpty())
            description = vlTr(u"Sem descrição"_s);
        out.append({code, description});
    }
    return out;
}

QCoro::Task<> VlCatalogFilter::_prepareCatalog()
{
    QPointer<VlCatalogFilter> self(this);
    if (_categories.isEmpty()) {
        // The rows of the module shown before must not stand under Catálogo meanwhile.
        if (_loader && !_categoriesLoading)
            _loader->clear();
        auto reading = _loadCatalogCategories();
        co_await std::move(reading);
        if (!self)
            co_return;
    }
    // The module can change while the categories are read; going on would start a load for a
    // module this filter does not prepare.
    if (!_loader || _loader->module() != VlModule::Catalogue)
        co_return;
    const QString filter = _loader->categoryFilterText().trimmed();
    if (!filter.isEmpty()) {
        bool listed = false;
        // Case counts: the filter "a1" is dropped when only "A1" is listed.
        for (const VlLookupValue &category : std::as_const(_categories))
            listed = listed || category.code == filter;
        if (!listed)
            _loader->setCategoryFilterText({});
    }
    // The loader drops what a newer load overtakes and keeps its failures in the list.
    _loader->load();
}

QCoro::Task<> VlCatalogFilter::_loadCatalogCategories()
{
    if (_categoriesLoading)
        co_return;
    QPointer<VlCatalogFilter> self(this);
    // Raised before the request suspends, so a second call made meanwhile returns at the guard
    // above.
    _categoriesLoading = true;
    Q_EMIT changed();
    QList<VlLookupValue> read;
    try {
        VlFields fields;
        fields.insert(u"Limite"_s, u"50"_s);
        auto querying = _requests->execute(u"Category.Query"_s, QString(), 0, std::move(fields));
        read = readCategories(co_await std::move(querying));
    } catch (...) {
        // No categories: the filter offers "Todas" and the refresh button tries again.
        read.clear();
    }
    if (!self)
        co_return;
    _categories = read;
    _categoriesLoading = false;
    Q_EMIT changed();
}
