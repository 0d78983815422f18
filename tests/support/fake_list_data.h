#pragma once

#include <QList>
#include <QPair>
#include <QString>

class FakeBackoffice;

// Demo rows of the list modules, and the handlers that answer them from the fake back-office
// as the server would: pages of 50 with the full count in the first row's Total.
namespace FakeListData {

using Row = QList<QPair<QString, QString>>;

inline constexpr int kPageSize = 50;

// 300 customers, entity numbers 1..300 (codes C0001..C0300).
QList<Row> customers();
// 200 articles spread over the categories.
QList<Row> articles();
// 8 categories.
QList<Row> categories();

// One page of rows, the first carrying Total = all rows.
QList<Row> page(const QList<Row> &rows, int page, int pageSize = kPageSize);

// Installs handlers for Entity.Initial.Read, Entity.Query, Entity.Read, Catalog.Query,
// Category.Query and Delivery.Query.
void install(FakeBackoffice &server);

} // namespace FakeListData
