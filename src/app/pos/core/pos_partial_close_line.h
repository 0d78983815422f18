#pragma once

#include "linha_pos.h"

#include <QList>
#include <QString>
#include <gmpxx.h>
#include <optional>

// One ticket line chosen for a partial close, with the quantity chosen. Also holds the shared
// POS money and quantity text rules.
class PosPartialCloseLine
{
public:
    QString numeroLinha;
    QString numeroLinhaDocumento;
    QString referencia;
    QString descricao;
    double selectedQuantity = 0;
    double originalQuantity = 0;
    QString valor;
    QString valorLinhaTotal;
    std::optional<QString> percentagemImposto;
    std::optional<QString> flavours;
    std::optional<QString> lei;

    static PosPartialCloseLine fromLinha(const LinhaPos &line, double selectedQuantity);
    LinhaPos toLinhaPos() const;

    // The chosen part of the line total in whole cents: exact, then rounded once for this line
    // (halves away from zero), as the issued document's line carries it. Every amount of a
    // partial close (the selection, the payment, the request, the invoice) adds these, so that
    // all of them show and send one sum.
    mpz_class selectedTotalCents() const;
    static mpz_class selectedTotalCents(const QList<PosPartialCloseLine> &lines);

    // A money text with "," or "." as decimal mark (thousands separators allowed); 0 when it does
    // not read as a finite number ("inf" and "nan" are words, not amounts).
    static double _parseMoney(const std::optional<QString> &text);
    // Two decimals, decimal comma.
    static QString _formatMoney(double value);
    // Up to three decimals, decimal comma, trailing zeros dropped.
    static QString _formatQuantity(double value);
};
