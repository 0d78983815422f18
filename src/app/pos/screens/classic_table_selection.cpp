/*
 * Reads server replies into table numbers and open amounts, and builds a default table list. Both
 * reply readers pass each "Mesa" value through tableKey, so "007" and "7" count as the same table
 * and a value with other characters than digits is dropped. The open-table reader then asks the
 * repository for one open ticket per table and takes its amount from classicOpenCents. Nothing is
 * kept between calls.
 */
#include "classic_table_selection.h"

#include "pos/core/classic_pos_repository.h"
#include "pos/core/invoice/pos_invoice_amount.h"

#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A table number as the selector keys it: all digits, without leading zeros.
std::optional<QString> tableKey(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QChar c : trimmed)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    QString key = trimmed;
    while (key.size() > 1 && key.startsWith(u'0'))
        key.remove(0, 1);
    return key;
}

// Works only on tableKey results: without leading zeros the shorter number is the smaller, so "9"
// sorts before "10", which plain text order would reverse.
bool numericLess(const QString &a, const QString &b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

} // namespace

QStringList classicTableNumbers(const QString &reply)
{
    QStringList tables;
    QSet<QString> seen;
    for (const PosRow &row : ClassicPosRepository::rows(reply)) {
        const auto key = tableKey(row.value(u"Mesa"_s));
        if (!key || *key == u"0"_s || seen.contains(*key))
            continue;
        seen.insert(*key);
        tables << *key;
    }
    std::sort(tables.begin(), tables.end(), numericLess);
    return tables;
}

mpz_class classicOpenCents(const PosRow &row)
{
    for (const QString &name : {u"Total"_s, u"Valor_Total"_s, u"Valor_Linha_Total"_s, u"Valor"_s})
        if (!row.value(name).trimmed().isEmpty())
            return PosInvoiceAmount::cents(row.value(name));
    return 0;
}

QMap<QString, ClassicTableStatus> classicOpenTableStatuses(const QString &reply, const QString &documentType)
{
    const QList<PosRow> rows = ClassicPosRepository::rows(reply);
    QStringList tables;
    for (const PosRow &row : rows) {
        const auto key = tableKey(row.value(u"Mesa"_s));
        if (key && !tables.contains(*key))
            tables << *key;
    }
    QMap<QString, ClassicTableStatus> statuses;
    for (const QString &table : std::as_const(tables)) {
        // A table without a matching ticket gets no entry, so callers must read a missing key as
        // not open.
        const std::optional<PosRow> ticket = ClassicPosRepository::openTicket(rows, table, documentType);
        if (!ticket)
            continue;
        statuses.insert(table, ClassicTableStatus{classicOpenCents(*ticket), true});
    }
    return statuses;
}

QStringList classicDefaultTables(int numberOfTables)
{
    // 0 or less becomes 1 and gives "0", "1".
    const int n = qBound(1, numberOfTables, 999);
    QStringList tables;
    tables.reserve(n + 1);
    for (int i = 0; i <= n; ++i)
        tables << QString::number(i);
    return tables;
}
