#pragma once

#include "foundation/service/vl_row.h"

#include <QCoroTask>
#include <QStringList>
#include <functional>
#include <optional>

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
// section. A save that could overwrite unseen changes (no reference, an unknown section, a
// create of the Extended section, an edit without its stamps, an Extended save of a service,
// a field of the other section) is refused before anything is sent, like an unconfirmed reply:
// SERVICE_ERROR with vlNotConfirmedText().
[[nodiscard]] QCoro::Task<VlRow> saveVlCatalog(VlCatalogSaveRequest request, VlCatalogWrite write);

// The keys of an article's Extended section (the 38 text fields, then Mono and Estoque);
// every other key belongs to the Base section.
const QStringList &catalogExtendedKeys();

// A value that need not be sent: the same text as last saved, or, for a numeric key, the same
// number (1,50 and 1.5). An absent last value or an empty text on either side differs.
bool catalogSameValue(const QString &key, const QString &value, const std::optional<QString> &saved);

// The fields of one section ("Base" or "Extended") to send, in the values' order: with
// `create` every non-empty value, else every value that differs from the last saved one.
// Referencia and Extenso never go.
VelmoraFields catalogSectionChanges(const VelmoraFields &values, const VelmoraFields &saved, const QString &section,
                                    bool create = false);

// "Category.Create" for a new category, else "Category.Update", through `write`; succeeds only
// when a reply row has the values' Categoria and Saved "1", else fails with SERVICE_ERROR.
[[nodiscard]] QCoro::Task<> saveVlCategory(VelmoraFields values, bool isNew, VlCategoryWrite write);

// The text of an unconfirmed write: "Não foi possível confirmar a operação. Atualize a lista
// antes de repetir." (Portuguese source).
QString vlNotConfirmedText();
// Throws that text as a SERVICE_ERROR.
[[noreturn]] void vlThrowNotConfirmed();
