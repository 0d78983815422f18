#include "embedded_pos_data.h"

using namespace Qt::StringLiterals;

namespace {
QString firstOf(const VelmoraRow &row, std::initializer_list<QString> keys)
{
    for (const QString &key : keys)
        if (const QString value = row.value(key).trimmed(); !value.isEmpty())
            return value;
    return {};
}
}

GlobalData posDataFromSession(const VelmoraSession &session, const QUrl &serviceAddress)
{
    const VelmoraRow &row = session.row();
    return GlobalData(session.company(), session.sessionId(), session.accessLanguage(), firstOf(row, {u"Pais"_s}),
                      session.user(), firstOf(row, {u"Nivel"_s}), session.companyDescription(),
                      firstOf(row, {u"Caminho"_s}),
                      firstOf(row, {u"Cabecalho"_s, u"Cabeçalho"_s, u"Empresa_Cabecalho"_s}),
                      firstOf(row, {u"POS"_s, u"Pos"_s, u"TPV"_s, u"Tpv"_s}),
                      firstOf(row, {u"Vendedor"_s, u"Vendeddor"_s}), serviceAddress.toString());
}
