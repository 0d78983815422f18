#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>

// The first of the named fields of a server row whose value is not blank, trimmed; empty when
// none is. Servers name one value differently from version to version, so readers try a list.
// Works for VelmoraRow and for the POS readers' QMap rows.
template <typename Row> QString firstFilledField(const Row &row, std::initializer_list<QStringView> names)
{
    for (const QStringView name : names) {
        const QString value = row.value(name.toString()).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}
