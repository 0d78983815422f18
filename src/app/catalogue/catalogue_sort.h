#pragma once

#include "workspace/vl_row.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

// Ordering of the catalogue result table: numbers by value, text in the natural,
// accent- and case-folded order of the customer results. Empty keys and non-numbers last.
namespace VlResultSort {

// A text folded for sorting and cut into runs of ASCII digits and other characters;
// digit runs lose their leading zeros. Built once per cell so repeated sorts are cheap.
struct NaturalKey
{
    struct Part
    {
        QString text;
        bool digits = false;
    };
    QList<Part> parts;
    bool empty() const { return parts.isEmpty(); }
};

QString fold(const QString &text);
NaturalKey naturalKey(const QString &text);
// <0, 0, >0 as in the customer list's natural comparison.
int naturalCompare(const NaturalKey &a, const NaturalKey &b);

// The value of a numeric cell: whole number, else decimal with a point; none otherwise.
using Amount = std::variant<qint64, double>;
std::optional<Amount> amount(const QString &text);
int compareAmounts(const Amount &a, const Amount &b);

// Stable order of positions 0..n-1: empty/absent values last in either direction,
// equal values in input order.
QList<int> orderByKeys(const QList<NaturalKey> &keys, bool ascending);
QList<int> orderByAmounts(const QList<std::optional<Amount>> &amounts, bool ascending);

} // namespace VlResultSort

// Rows of the catalogue result table sorted by one column; the input is not changed.
VlRows sortCatalogResults(const VlRows &rows, bool ascending, bool numeric,
                          const std::function<QString(const VlRow &)> &valueOf);
