#pragma once

#include "fake_list_data.h"

#include <QDate>

namespace FakeListData {

// The stock movements of an article as the server lists them for Catalog.CurrentAccount.Query,
// made up the same way every time from its reference: sales to the demo customers and purchases
// from two suppliers every few days from 2024 to 2027 ("conta"; "todos" adds the warehouse
// transfers and stock adjustments; "aberto" only the movements of open documents), the stock at
// each month's end ("final_mes") and the stock counts ("dravik"), between two dates inclusive.
QList<Row> stockMovements(const Row &article, const QString &kind, const QDate &from, const QDate &to);

} // namespace FakeListData
