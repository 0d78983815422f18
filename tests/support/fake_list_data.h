#pragma once

#include "fake_backoffice.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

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

// Whether a request's session is one the server issued; an unknown one is answered with the
// server's SESSION_INVALID error row.
using SessionCheck = std::function<bool(const QString &sessionId)>;

// Field value of a row (empty when absent).
QString field(const Row &row, const QString &key);

// Sets the handler of an action behind the session check: an unknown session gets the
// server's SESSION_INVALID error row.
void setCheckedHandler(FakeBackoffice &server, const QString &action, SessionCheck sessionValid,
                       FakeSoapHandler answer);

// Installs handlers for Entity.Initial.Read, Entity.Query, Entity.Read, Catalog.Query and
// Category.Query. Without a session check every session is accepted.
void install(FakeBackoffice &server, SessionCheck sessionValid = {});

} // namespace FakeListData
