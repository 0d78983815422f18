#pragma once

#include "foundation/service/velmora_row.h"

#include <QStringList>

// The list code works on the service client's rows: field name to text, in order.
using VlRow = VelmoraRow;
using VlRows = VelmoraRows;

// The value of a field, or an empty text when the row does not hold it.
inline QString vlRowValue(const VlRow &row, const QString &key)
{
    return row.value(key);
}

inline bool vlRowContains(const VlRow &row, const QString &key)
{
    return row.contains(key);
}

// Sets a field in place, keeping its position; a new field goes last.
inline void vlRowSet(VlRow &row, const QString &key, const QString &value)
{
    row.insert(key, value);
}

// The first value among the keys that, trimmed, is not empty, trimmed; empty when none.
inline QString vlFirstText(const VlRow &row, const QStringList &keys)
{
    for (const QString &key : keys) {
        if (const QString *value = row.find(key)) {
            const QString trimmed = value->trimmed();
            if (!trimmed.isEmpty())
                return trimmed;
        }
    }
    return {};
}
