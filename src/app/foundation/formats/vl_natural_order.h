#pragma once

#include <QList>
#include <QString>

// The one text order of the lists: case and accents folded, runs of digits compared by value
// ("C2" before "C10"), empty texts last in either direction, ties in input order. The customer
// results and the catalogue's text columns both sort this way.
namespace VlNaturalOrder {

// A text folded for sorting and cut into runs of ASCII digits and other characters; digit runs
// lose their leading zeros. Built once per value so repeated sorts are cheap.
struct Key
{
    struct Part
    {
        QString text;
        bool digits = false;
    };
    QList<Part> parts;
    bool empty() const { return parts.isEmpty(); }
};

// Trimmed, lower-cased, Portuguese and Spanish accents and combining marks dropped, runs of
// white space as one blank.
QString fold(const QString &text);
Key key(const QString &text);
// <0, 0, >0.
int compare(const Key &a, const Key &b);
// Stable order of positions 0..n-1: empty keys last in either direction, equal keys in input order.
QList<int> order(const QList<Key> &keys, bool ascending);

} // namespace VlNaturalOrder
