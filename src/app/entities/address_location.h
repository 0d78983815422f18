#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>
#include <utility>

// The page of the address position picker: Leaflet 1.9.4 (each file checked by its published
// integrity digest) over OpenStreetMap tiles, one draggable marker, and every placement the
// user makes posted to the handler "addressPosition". A position is shown only when both
// numbers are finite and in range; otherwise the whole world, without a marker.
QString addressLocationHtml(std::optional<double> latitude, std::optional<double> longitude);

// A value as the page's script holds it: JSON, each "<" written as \u003c so that no text can
// close the script element.
QString addressScriptValue(const QJsonValue &value);

// The position a message of the page carries: a map whose lat and lon are finite numbers of
// at most 90 and 180 in magnitude; nothing for any other value. kind and token are not read.
std::optional<std::pair<double, double>> addressPositionOf(const QJsonValue &message);
