#pragma once

#include <QList>
#include <QPair>
#include <QString>

// One server row: field name to text, in the order the fields first appeared.
using VlRow = QList<QPair<QString, QString>>;
using VlRows = QList<VlRow>;

// The value of a field, or an empty text when the row does not hold it.
inline QString vlRowValue(const VlRow &row, const QString &key)
{
    for (const auto &field : row)
        if (field.first == key)
            return field.second;
    return {};
}

inline bool vlRowContains(const VlRow &row, const QString &key)
{
    for (const auto &field : row)
        if (field.first == key)
            return true;
    return false;
}

// Sets a field in place, keeping its position; a new field goes last.
inline void vlRowSet(VlRow &row, const QString &key, const QString &value)
{
    for (auto &field : row)
        if (field.first == key) {
            field.second = value;
            return;
        }
    row.append({key, value});
}

// The first value among the keys that, trimmed, is not empty, trimmed; empty when none.
inline QString vlFirstText(const VlRow &row, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QString value = vlRowValue(row, key).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}
