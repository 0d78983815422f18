/*
 * Copies a server row into a ticket line column by column, keeping numbers as text without parsing
 * them.
 */
#include "linha_pos.h"

using namespace Qt::StringLiterals;

LinhaPos LinhaPos::fromRow(const PosRow &row)
{
    // An empty value is treated like a missing one: a Quantidade sent as "" is stored as "0", so
    // these three fields are never empty.
    auto orZero = [&row](const QString &key) {
        const QString value = row.value(key);
        return value.isEmpty() ? u"0"_s : value;
    };
    LinhaPos line;
    line.numeroLinha = row.value(u"Numero_Linha"_s);
    line.numeroLinhaDocumento = row.value(u"Numero_Linha_Documento"_s);
    line.referencia = row.value(u"Referencia"_s);
    line.descricao = row.value(u"Descricao"_s);
    line.quantidade = orZero(u"Quantidade"_s);
    line.valor = orZero(u"Valor"_s);
    line.valorLinhaTotal = orZero(u"Valor_Linha_Total"_s);
    line.percentagemImposto = row.value(u"Percentagem_Imposto"_s);
    line.flavours = row.value(u"Flavours"_s);
    line.lei = row.value(u"Lei"_s);
    return line;
}
