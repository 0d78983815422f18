/*
 * Turns a list row into the full record used to open it, throwing instead of answering an empty or
 * different one.
 */
#include "workspace/vl_entity_open.h"

#include "foundation/formats/vl_field_labels.h"

using namespace Qt::StringLiterals;

QString vlEntityOpenCode(const VlRow &row)
{
    return vlFirstText(row, {u"Entidade"_s, u"Codigo"_s});
}

QCoro::Task<VlRow> vlReadEntityForOpen(VlListRequests *requests, VlRow row)
{
    const QString code = vlEntityOpenCode(row);
    // Worked out first because both error texts depend on it.
    const VlParty party = vlPartyOfType(vlFirstText(row, {u"Tipo_Entidade"_s, u"Type"_s}));
    if (code.isEmpty())
        throw VlListError{vlPartySource(VlPartyMessage::NotOpened, party), u"ENTITY_READ_NOT_CONFIRMED"_s, false};
    const VlRows reply = co_await requests->query(u"Entity.Read"_s, code, 0);
    for (const VlRow &candidate : reply)
        if (vlEntityOpenCode(candidate) == code)
            co_return candidate;
    throw VlListError{vlPartySource(VlPartyMessage::ReadNotConfirmed, party), u"ENTITY_READ_NOT_CONFIRMED"_s, false};
}
