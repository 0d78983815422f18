/*
 * Chooses the text to search for a sent customer and decides whether a listed row is that
 * customer. Sent and listed fields go through the same lists of alternative field names.
 */
#include "foundation/service/vl_read_back.h"

#include "foundation/formats/vl_natural_order.h"
#include "foundation/service/entity_search.h"

using namespace Qt::StringLiterals;

namespace {

// The order of the keys is their priority; a blank value gives way to the next key.
QString firstOf(const VelmoraRow &row, std::initializer_list<QStringView> keys)
{
    for (QStringView key : keys)
        if (const QString value = row.value(key).trimmed(); !value.isEmpty())
            return value;
    return {};
}

QString folded(const QString &text)
{
    return VlNaturalOrder::fold(text.simplified());
}

QString sentName(const VelmoraFields &sent)
{
    return firstOf(sent, {u"Nome", u"Name", u"Descricao"});
}

QString sentTaxNumber(const VelmoraFields &sent)
{
    return firstOf(sent, {u"Contribuinte", u"NIF", u"VatNumber"});
}

} // namespace

QString VlReadBack::customerSearchText(const VelmoraFields &sent)
{
    for (const QString &text : {sentTaxNumber(sent), sentName(sent)})
        if (entitySearchReady(text))
            return text;
    return {};
}

bool VlReadBack::sameCustomer(const VelmoraRow &listed, const VelmoraFields &sent)
{
    const QString name = sentName(sent);
    // Without a sent name nothing matches, even if the tax numbers agree.
    if (name.isEmpty() || folded(firstOf(listed, {u"Nome", u"Name", u"Descricao"})) != folded(name))
        return false;
    const QString tax = sentTaxNumber(sent);
    // A sent tax number also rejects a listed row that has none.
    return tax.isEmpty() || folded(firstOf(listed, {u"Contribuinte", u"NIF", u"VatNumber"})) == folded(tax);
}
