#pragma once

#include "foundation/formats/vl_lookup_value.h"
#include "foundation/service/vl_row.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>

class VlListLoader;
class VlListRequests;

// The Catálogo module's filters: the active categories, read once per workspace (a read that
// failed or found none is tried again by the next preparation), and the preparation of the
// module's list. The category filter text itself lives in the list loader. No widgets.
class VlCatalogFilter : public QObject
{
    Q_OBJECT
public:
    VlCatalogFilter(std::shared_ptr<VlListRequests> requests, VlListLoader *loader, QObject *parent = nullptr);

    const QList<VlLookupValue> &categories() const { return _categories; }
    bool categoriesLoading() const { return _categoriesLoading; }

    // The active categories of a Category.Query reply, in reply order (duplicates kept).
    static QList<VlLookupValue> readCategories(const VlRows &rows);

    // Reads the categories when none are listed, then, still on Catálogo, drops a filter that
    // names no listed category and loads the first page.
    [[nodiscard]] QCoro::Task<> _prepareCatalog();
    // Category.Query with Limite "50"; a failure leaves the list empty and shows nothing.
    [[nodiscard]] QCoro::Task<> _loadCatalogCategories();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<VlListRequests> _requests;
    QPointer<VlListLoader> _loader;
    QList<VlLookupValue> _categories;
    bool _categoriesLoading = false;
};
