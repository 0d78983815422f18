/*
 * Sorts result rows by a text that the caller's valueOf draws from each row, read either as an
 * amount or as a natural key. Keys are computed once per row, a list of row indexes is sorted by
 * them, and the rows are then copied in that order.
 */
#include "catalogue/catalogue_sort.h"

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace VlResultSort {

std::optional<Amount> amount(const QString &text)
{
    QString t = text.trimmed();
    // A text with both marks, such as "1.234,5", ends up with two points, fails to convert and is
    // no amount.
    t.replace(u',', u'.');
    t = t.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Whole numbers are kept as integers, since a double cannot hold all of them exactly above
    // 2^53.
    const qint64 whole = t.toLongLong(&ok);
    if (ok)
        return Amount{whole};
    // Only plain decimal notation counts; words such as "inf" or "nan" are no amount.
    for (QChar c : t)
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return std::nullopt;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return Amount{value};
}

int compareAmounts(const Amount &a, const Amount &b)
{
    // Two integers are compared without conversion: 9007199254740993 and 9007199254740992 would be
    // equal as doubles.
    if (std::holds_alternative<qint64>(a) && std::holds_alternative<qint64>(b)) {
        const qint64 x = std::get<qint64>(a), y = std::get<qint64>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const auto asDouble = [](const Amount &v) {
        return std::holds_alternative<qint64>(v) ? double(std::get<qint64>(v)) : std::get<double>(v);
    };
    const double x = asDouble(a), y = asDouble(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QList<int> orderByAmounts(const QList<std::optional<Amount>> &amounts, bool ascending)
{
    QList<int> order(amounts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const auto &a = amounts.at(x);
        const auto &b = amounts.at(y);
        // Rows without an amount go last in both directions, as this test ignores ascending.
        if (a.has_value() != b.has_value())
            return a.has_value();
        if (!a)
            return false;
        const int c = compareAmounts(*a, *b);
        // Descending flips the comparison instead of reversing the list, so equal amounts keep
        // their incoming order either way.
        return ascending ? c < 0 : c > 0;
    });
    return order;
}

} // namespace VlResultSort

VlRows sortCatalogResults(const VlRows &rows, bool ascending, bool numeric,
                          const std::function<QString(const VlRow &)> &valueOf)
{
    QList<int> order;
    if (numeric) {
        QList<std::optional<VlResultSort::Amount>> amounts;
        amounts.reserve(rows.size());
        for (const VlRow &row : rows)
            amounts.append(VlResultSort::amount(valueOf(row)));
        order = VlResultSort::orderByAmounts(amounts, ascending);
    } else {
        QList<VlResultSort::NaturalKey> keys;
        keys.reserve(rows.size());
        for (const VlRow &row : rows)
            keys.append(VlResultSort::naturalKey(valueOf(row)));
        order = VlResultSort::orderByKeys(keys, ascending);
    }
    VlRows sorted;
    sorted.reserve(rows.size());
    for (int i : order)
        sorted.append(rows.at(i));
    return sorted;
}
