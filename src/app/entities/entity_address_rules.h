#pragma once

#include "foundation/formats/vl_lookup_value.h"
#include "foundation/service/vl_row.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The rules of a customer's address row: the rows its fields stand in, their lengths, which
// fields the server may close, the number checks before a save, and the row that is sent
// (only what changed for an existing address, a position always as a pair). X is the
// latitude, Y the longitude.
namespace EntityAddressRules {

// The eleven display rows, each a list of field names in order.
const QList<QStringList> &rows();
// The most characters a field takes (0: no limit).
int maxLength(const QString &field);
// Fields typed with a decimal keyboard.
bool isNumeric(const QString &field);
// The four fields the server may close.
const QStringList &closableFields();
// Whether the field may change: always, except the four closable ones, which need an entry of
// that code among the capabilities.
bool canEdit(const QString &field, const QList<VlLookupValue> &capabilities);

// A decimal text with either separator; nothing for a blank, unreadable or infinite text.
std::optional<double> readNumber(const QString &text);
// A number in its shortest standard form, a plain decimal with at least one decimal ("12.0",
// "38.5", "0.00005").
QString shortestText(double value);
// A map position with exactly seven decimals and a point.
QString positionText(double value);

// Checks Vendedor_Percentagem, Comissionista_Percentagem, X and Y in that order: a filled one
// must read as a finite number in its range and is rewritten in its shortest form. Answers
// the first field that fails (the fields checked before it keep their rewritten text).
std::optional<QString> normaliseNumbers(VelmoraFields &values);

// The row handed to the save: closed fields removed, X and Y kept only as a filled pair, and
// for an existing address (initial Codigo_Morada filled) only the changed fields besides
// Entidade, Codigo_Morada and Data, a position sent whole when either half changed.
VelmoraFields reduce(const VelmoraFields &values, const VelmoraFields &initial,
                     const QList<VlLookupValue> &capabilities);

} // namespace EntityAddressRules

// The media type of an uploaded file, by the lower-cased text after the name's last point
// (the whole name without one); "application/octet-stream" for any other.
QString vlFileMimeType(const QString &fileName);
