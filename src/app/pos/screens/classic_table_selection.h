#pragma once

#include "pos/core/pos_row.h"

#include <QMap>
#include <QString>
#include <QStringList>

// A table that holds an open ticket of the company's document type.
struct ClassicTableStatus
{
    double openAmount = 0;
    bool open = true;

    friend bool operator==(const ClassicTableStatus &, const ClassicTableStatus &) = default;
};

// Table numbers of a POS.Tables reply: positive whole numbers without leading zeros,
// without repeats, in numeric order.
QStringList classicTableNumbers(const QString &reply);
// Open tables of a POS.Get reply (every open ticket), by table number without leading zeros.
QMap<QString, ClassicTableStatus> classicOpenTableStatuses(const QString &reply, const QString &documentType);
// "0" to the number of tables (limited to 1..999).
QStringList classicDefaultTables(int numberOfTables);
// The open amount of a ticket row: "Total", "Valor_Total", "Valor_Linha_Total" or "Valor".
double classicOpenAmount(const PosRow &row);
