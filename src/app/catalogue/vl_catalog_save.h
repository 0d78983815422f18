#pragma once

#include "foundation/service/vl_row.h"

#include <QCoroTask>
#include <functional>

// Sends one write of the article or category forms (the workspace's execute, fields in order,
// empty values included) and answers the reply rows.
using VlCatalogWrite = std::function<QCoro::Task<VlRows>(VelmoraFields fields)>;
using VlCategoryWrite = std::function<QCoro::Task<VlRows>(QString action, VelmoraFields fields)>;

// What one article save sends besides its section's fields.
struct VlCatalogSaveRequest
{
    VelmoraFields fields; // the section's own values, without the control keys
    bool create = false;
    QString dataStamp;
    QString extendedCode;
    QString extendedStamp;
    QString reference;
    QString section; // "Base" or "Extended"
    bool extendedAbsent = false;
};

// Saves one section of an article through `write` ("Catalog.Save") and answers the reply row
// that confirms it: Saved "1", the same Referencia and Section and a non-blank stamp of that
// section. A request that cannot be sent safely (no reference, an unknown section, a create
// of the Extended section, an edit without its stamps) fails with INVALID_REQUEST before
// anything is sent; an unconfirmed reply fails with SERVICE_ERROR.
[[nodiscard]] QCoro::Task<VlRow> saveVlCatalog(VlCatalogSaveRequest request, VlCatalogWrite write);

// "Category.Create" for a new category, else "Category.Update", through `write`; succeeds only
// when a reply row has the values' Categoria and Saved "1", else fails with SERVICE_ERROR.
[[nodiscard]] QCoro::Task<> saveVlCategory(VelmoraFields values, bool isNew, VlCategoryWrite write);

// The text of an unconfirmed write: "Não foi possível confirmar a operação. Atualize a lista
// antes de repetir." (Portuguese source).
QString vlNotConfirmedText();
