#pragma once

#include <QString>
#include <array>
#include <utility>

// Name table of one enumeration of the device settings: the names stored in JSON,
// in declaration order, and the value taken when a stored name matches none.
template <typename E> struct SettingsEnumTraits;

template <typename E> QString settingsEnumName(E value)
{
    for (const auto &[v, n] : SettingsEnumTraits<E>::names) {
        if (v == value)
            return QLatin1String(n);
    }
    return QLatin1String(SettingsEnumTraits<E>::names.front().second);
}

// Exact, case-sensitive match; anything else gives the enumeration's fallback.
template <typename E> E settingsEnumFromName(const QString &name)
{
    for (const auto &[v, n] : SettingsEnumTraits<E>::names) {
        if (name == QLatin1String(n))
            return v;
    }
    return SettingsEnumTraits<E>::fallback;
}

// "PrinterType.bluetooth": the printable form used in diagnostics.
template <typename E> QString settingsEnumPrintable(E value)
{
    return QLatin1String(SettingsEnumTraits<E>::typeName) + QLatin1Char('.') + settingsEnumName(value);
}
