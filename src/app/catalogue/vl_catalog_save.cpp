/*
 * Works out which article fields changed, sends one section of an article or one category through
 * a write function passed in, and accepts the result on the evidence of a reply row. A caller
 * filters its values with catalogSectionChanges, which relies on catalogSameValue, and hands them
 * to saveVlCatalog with the stamps read earlier. Refused requests and unconfirmed replies end in
 * the same exception, while an exception from the write itself passes through unchanged.
 */
#include "catalogue/vl_catalog_save.h"

#include "catalogue/catalog_validation.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"

#include <QSet>

using namespace Qt::StringLiterals;

QString vlNotConfirmedText()
{
    return VelmoraException::notConfirmed().text();
}

void vlThrowNotConfirmed()
{
    throw VelmoraException(vlNotConfirmedText(), QString(VelmoraErrorCode::ServiceError));
}

namespace {

bool saved(const VlRow &row)
{
    return row.value(u"Saved"_s).trimmed() == u"1"_s;
}

} // namespace

const QStringList &catalogExtendedKeys()
{
    return catalogExtensionKeys();
}

namespace {

bool extendedKey(const QString &key)
{
    // Built once, on first use, so the key list must be complete by then.
    static const QSet<QString> keys(catalogExtendedKeys().cbegin(), catalogExtendedKeys().cend());
    return keys.contains(key);
}

bool numericAware(const QString &key)
{
    return catalogValidatedNumericKeys().contains(key) || key == u"Preco_Venda"_s || key == u"Retencao_Fonte"_s ||
           key == u"Ordem"_s;
}

} // namespace

bool catalogSameValue(const QString &key, const QString &value, const std::optional<QString> &saved)
{
    // Equal text settles it before the empty checks: "" against a saved "" is the same, but ""
    // against "0" differs.
    if (saved && *saved == value)
        return true;
    if (!saved || saved->isEmpty() || value.isEmpty() || !numericAware(key))
        return false;
    // Both texts must parse as numbers; if either does not, the differing text counts as a change.
    const auto before = catalogNumber(*saved);
    const auto now = catalogNumber(value);
    return before && now && *before == *now;
}

VelmoraFields catalogSectionChanges(const VelmoraFields &values, const VelmoraFields &saved, const QString &section,
                                    bool create)
{
    const bool extended = section == u"Extended"_s;
    VelmoraFields changes;
    for (const auto &[key, value] : values) {
        if (key == u"Referencia"_s || key == u"Extenso"_s || extendedKey(key) != extended)
            continue;
        const QString *last = saved.find(key);
        // An edit sends a cleared field as an empty value, so "x" changed to "" goes out; a create
        // leaves empties out. A key missing from `saved` is sent even when empty.
        const bool send =
            create ? !value.isEmpty() : !catalogSameValue(key, value, last ? std::optional(*last) : std::nullopt);
        if (send)
            changes.insert(key, value);
    }
    return changes;
}

QCoro::Task<VlRow> saveVlCatalog(VlCatalogSaveRequest request, VlCatalogWrite write)
{
    const QString reference = request.reference.trimmed();
    const bool base = request.section == u"Base"_s;
    const bool extended = request.section == u"Extended"_s;
    if (reference.isEmpty() || (!base && !extended) || (request.create && !base))
        vlThrowNotConfirmed();
    // An edit without the stamps read with the article would overwrite changes made since.
    if (!request.create && base && request.dataStamp.trimmed().isEmpty())
        vlThrowNotConfirmed();
    if (extended && (request.extendedAbsent || request.extendedCode.trimmed().isEmpty() ||
                     request.extendedStamp.trimmed().isEmpty()))
        vlThrowNotConfirmed();
    // One field of the other section refuses the whole save, so nothing is partly written.
    for (const auto &entry : request.fields)
        if (extendedKey(entry.first) != extended)
            vlThrowNotConfirmed();

    VelmoraFields fields = request.fields;
    fields.insert(u"Referencia"_s, reference);
    fields.insert(u"Section"_s, request.section);
    fields.insert(u"Create"_s, request.create ? u"1"_s : u"0"_s);
    fields.insert(u"Data"_s, request.dataStamp);
    fields.insert(u"Data_Extenso"_s, request.extendedStamp);
    if (extended)
        fields.insert(u"Extenso_Codigo"_s, request.extendedCode);
    fields.insert(u"Extenso"_s, request.extendedAbsent ? u"0"_s : u"1"_s);

    auto writing = write(std::move(fields));
    const VlRows reply = co_await std::move(writing);
    // The stamp checked in the reply is the one of the section just saved.
    const QString stampKey = base ? u"Data"_s : u"Data_Extenso"_s;
    for (const VlRow &row : reply)
        if (saved(row) && row.value(u"Referencia"_s).trimmed() == reference &&
            row.value(u"Section"_s).trimmed() == request.section && !row.value(stampKey).trimmed().isEmpty())
            co_return row;
    vlThrowNotConfirmed();
}

QCoro::Task<> saveVlCategory(VelmoraFields values, bool isNew, VlCategoryWrite write)
{
    // Compared trimmed on both sides; a blank Categoria never counts as confirmed.
    const QString category = values.value(u"Categoria"_s).trimmed();
    auto writing = write(isNew ? u"Category.Create"_s : u"Category.Update"_s, values);
    const VlRows reply = co_await std::move(writing);
    for (const VlRow &row : reply)
        if (saved(row) && row.value(u"Categoria"_s).trimmed() == category && !category.isEmpty())
            co_return;
    vlThrowNotConfirmed();
}
