/*
 * Maps a signed-in session and its row onto the positional arguments of the point of sale's
 * GlobalData.
 */
#include "embedded_pos_data.h"

#include "foundation/service/row_fields.h"

using namespace Qt::StringLiterals;

GlobalData posDataFromSession(const VelmoraSession &session, const QUrl &serviceAddress)
{
    const VelmoraRow &row = session.row();
    // The order must follow the GlobalData constructor. Where several keys are listed, they are
    // alternative spellings of one field, "Vendeddor" included.
    return GlobalData(session.company(), session.sessionId(), session.accessLanguage(),
                      firstFilledField(row, {u"Pais"_s}), session.user(), firstFilledField(row, {u"Nivel"_s}),
                      session.companyDescription(), firstFilledField(row, {u"Caminho"_s}),
                      firstFilledField(row, {u"Cabecalho"_s, u"Cabeçalho"_s, u"Empresa_Cabecalho"_s}),
                      firstFilledField(row, {u"POS"_s, u"Pos"_s, u"TPV"_s, u"Tpv"_s}),
                      firstFilledField(row, {u"Vendedor"_s, u"Vendeddor"_s}), serviceAddress.toString());
}
