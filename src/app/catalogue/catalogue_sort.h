#pragma once

#include "foundation/formats/vl_natural_order.h"
#include "foundation/service/vl_row.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

// Ordering of the catalogue result table: numbers by value, text in the natural,
// accent- and case-folded order of the customer results. Empty keys and non-numbers last.
namespace VlResultSort {

// The text order is the customer results' natural order.
using NaturalKey = VlNaturalOrder::Key;
inline QString fold(const QString &text) { return VlNaturalOrder::fold(text); }
inline NaturalKey naturalKey(const QString &text) { return VlNaturalOrder::key(text); }
inline int naturalCompare(const NaturalKey &a, const NaturalKey &b) { return VlNaturalOrder::compare(a, b); }

// The value of a numeric cell: whole number, else decimal with a point; none otherwise.
using Amount = std::variant<qint64, double>;
std::optional<Amount> amount(const QString &text);
int compareAmounts(const Amount &a, const Amount &b);

// Stable order of positions 0..n-1: empty/absent values last in either direction,
// equal values in input order.
inline QList<int> orderByKeys(const QList<NaturalKey> &keys, bool ascending)
{
    return VlNaturalOrder::order(keys, ascending);
}
QList<int> orderByAmounts(const QList<std::optional<Amount>> &amounts, bool ascending);

} // namespace VlResultSort

// Rows of the catalogue result table sorted by one column; the input is not changed.
VlRows sortCatalogResults(const VlRows &rows, bool ascending, bool numeric,
                          const std::function<QString(const VlRow &)> &valueOf);
