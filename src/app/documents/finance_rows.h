#pragma once

#include "foundation/service/velmora_row.h"

#include <QString>

// Whether a finance row (document, receipt, debt, current-account line, fiscal record) can be
// printed and under which identifier.
namespace FinanceRows {
// "1" or "true", trimmed and in any case.
bool flag(const QString &value);
} // namespace FinanceRows

// Origem, trimmed and lower-cased, is "talao".
bool financeRecordIsTicket(const VelmoraRow &row);
// The trimmed Talao of a ticket row, else the trimmed Documento.
QString financePrintId(const VelmoraRow &row);
// "Talao:<id>" for a ticket row, else the id: which row's print is running.
QString financePrintKey(const VelmoraRow &row);
// The print id is a whole number above 0 (of any size) and Sistema is not a true flag.
bool financeDocumentCanPrint(const VelmoraRow &row);

// Copies of the rows, each with Subtotal: the running Valor_Debito minus Valor_Credito in exact
// ten-thousandths ("1234.5000"). One unreadable amount fails the whole list with
// "Valor monetário inválido na conta corrente" (VlFormatException).
VelmoraRows currentAccountRows(const VelmoraRows &rows);
