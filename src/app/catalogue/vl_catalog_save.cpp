#include "catalogue/vl_catalog_save.h"

#include "foundation/service/velmora_exception.h"

using namespace Qt::StringLiterals;

QString vlNotConfirmedText()
{
    return u"Não foi possível confirmar a operação. Atualize a lista antes de repetir."_s;
}

namespace {

[[noreturn]] void notConfirmed()
{
    throw VelmoraException(vlNotConfirmedText(), QString(VelmoraErrorCode::ServiceError));
}

bool saved(const VlRow &row)
{
    return row.value(u"Saved"_s).trimmed() == u"1"_s;
}

} // namespace

QCoro::Task<VlRow> saveVlCatalog(VlCatalogSaveRequest request, VlCatalogWrite write)
{
    const QString reference = request.reference.trimmed();
    const bool base = request.section == u"Base"_s;
    const bool extended = request.section == u"Extended"_s;
    if (reference.isEmpty() || (!base && !extended) || (request.create && !base))
        throw VelmoraException::invalidRequest();
    // An edit without the stamp read with the article would overwrite changes made since.
    if (!request.create && base && request.dataStamp.trimmed().isEmpty())
        throw VelmoraException::invalidRequest();
    if (extended && !request.extendedAbsent &&
        (request.extendedCode.trimmed().isEmpty() || request.extendedStamp.trimmed().isEmpty()))
        throw VelmoraException::invalidRequest();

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
    const QString stampKey = base ? u"Data"_s : u"Data_Extenso"_s;
    for (const VlRow &row : reply)
        if (saved(row) && row.value(u"Referencia"_s).trimmed() == reference &&
            row.value(u"Section"_s).trimmed() == request.section && !row.value(stampKey).trimmed().isEmpty())
            co_return row;
    notConfirmed();
}

QCoro::Task<> saveVlCategory(VelmoraFields values, bool isNew, VlCategoryWrite write)
{
    const QString category = values.value(u"Categoria"_s).trimmed();
    auto writing = write(isNew ? u"Category.Create"_s : u"Category.Update"_s, values);
    const VlRows reply = co_await std::move(writing);
    for (const VlRow &row : reply)
        if (saved(row) && row.value(u"Categoria"_s).trimmed() == category && !category.isEmpty())
            co_return;
    notConfirmed();
}
