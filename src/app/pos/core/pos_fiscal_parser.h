#pragma once

#include "pos_field_map.h"
#include "pos_fiscal_data.h"

#include <QDateTime>
#include <QStringList>
#include <optional>

// Tolerant reader of the fiscal fields of POS replies (close, ticket reads, history):
// every leaf field of the reply and of escaped XML nested up to two levels, looked up by aliases.
class PosFiscalParser
{
public:
    // Throws PosFormatException when the reply itself is not well-formed XML.
    static PosFieldMap parseFields(const QString &reply);
    static PosFiscalData parse(const QString &reply);

    static QString customerVatFromFields(const PosFieldMap &fields);
    static QString customerNameFromFields(const PosFieldMap &fields);

    // Lookups shared with the other POS reply readers.
    static std::optional<QString> _first(const PosFieldMap &fields, const QStringList &aliases);
    static QStringList _valuesFor(const PosFieldMap &fields, const QStringList &aliases);
    static std::optional<QString> _firstFiscalValue(const PosFieldMap &fields, const QStringList &aliases);
    static std::optional<QString> _firstMoney(const PosFieldMap &fields, const QStringList &aliases);
    static bool _isZeroLike(const QString &text);
    static QString _normalize(const QString &name);
    static std::optional<QDateTime> _parseDate(const std::optional<QString> &text);
    static void _storeField(PosFieldMap &fields, const QString &name, const QString &value);
};
