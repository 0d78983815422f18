#pragma once

#include "pos/core/linha_pos.h"

#include <QList>
#include <QString>
#include <gmpxx.h>

// One display line of the ticket panel: a main line with its sub-lines folded into details.
struct LinhaUI
{
    QString reference;
    QString description;
    QString quantity;
    QString total;
    QString details;
    mpz_class totalCents; // the shown total, exact

    friend bool operator==(const LinhaUI &, const LinhaUI &) = default;
};

// Line-number order; lines no rule separates keep their input order.
QList<LinhaPos> ordenarLinhasPorNumero(const QList<LinhaPos> &lines);
// Display lines of lines already sorted by ordenarLinhasPorNumero.
QList<LinhaUI> agruparLinhas(const QList<LinhaPos> &lines);

namespace TicketLineText {
QString _cleanDetail(const QString &text);
QString _linhaFlavorText(const LinhaPos &line);
QString _formatQtd(double quantity);
QString _formatMoney(double amount);
}
