#include "workspace/vl_entity_open.h"

using namespace Qt::StringLiterals;

QString vlEntityOpenCode(const VlRow &row)
{
    return vlFirstText(row, {u"Entidade"_s, u"Codigo"_s});
}

QCoro::Task<VlRow> vlReadEntityForOpen(VlListRequests *requests, VlRow row)
{
    const QString code = vlEntityOpenCode(row);
    if (code.isEmpty())
        throw VlListError{u"Não foi possível abrir a ficha da entidade."_s, u"ENTITY_READ_NOT_CONFIRMED"_s, false};
    const VlRows reply = co_await requests->query(u"Entity.Read"_s, code, 0);
    for (const VlRow &candidate : reply)
        if (vlEntityOpenCode(candidate) == code)
            co_return candidate;
    throw VlListError{u"O servidor não confirmou a leitura da entidade."_s, u"ENTITY_READ_NOT_CONFIRMED"_s, false};
}
