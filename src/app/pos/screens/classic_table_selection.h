#pragma once

#include "pos/core/pos_row.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <gmpxx.h>

// A table that holds an open ticket of the company's document type.
struct ClassicTableStatus
{
    mpz_class openCents = 0; // exact, in whole cents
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
// The open amount of a ticket row in whole cents, read exactly from the first of "Total",
// "Valor_Total", "Valor_Linha_Total" and "Valor" that is not blank; unreadable: 0.
mpz_class classicOpenCents(const PosRow &row);
