#pragma once

#include "pos_row.h"

#include <QMap>
#include <QString>

// One ticket line as the server sends it.
struct LinhaPos
{
    QString numeroLinha;            // Numero_Linha
    QString numeroLinhaDocumento;   // Numero_Linha_Documento
    QString referencia;             // Referencia
    QString descricao;              // Descricao
    QString quantidade = QStringLiteral("0");      // Quantidade
    QString valor = QStringLiteral("0");           // Valor
    QString valorLinhaTotal = QStringLiteral("0"); // Valor_Linha_Total
    QString percentagemImposto;     // Percentagem_Imposto
    QString flavours;               // Flavours
    QString lei;                    // Lei

    // A missing field becomes empty; quantity, unit value and line total become "0".
    static LinhaPos fromRow(const PosRow &row);

    friend bool operator==(const LinhaPos &, const LinhaPos &) = default;
};
