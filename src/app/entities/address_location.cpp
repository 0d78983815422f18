/*
 * Builds the map page on which a user picks the position of an address, and reads back the message
 * that page posts. addressLocationHtml drops an unusable pair, turns the token and coordinates
 * into script literals through addressScriptValue, and fills them into the page template. In the
 * page, a click or a finished drag posts lat and lon, and addressPositionOf holds such a message
 * to the same limits before it gives a pair. Nothing is kept between calls.
 */
#include "entities/address_location.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A missing number becomes the literal null, which the page's script tests for before it places a
// marker.
QString coordinate(std::optional<double> value)
{
    return value ? addressScriptValue(QJsonValue(*value)) : u"null"_s;
}

// %1, %2 and %3 take the token, latitude and longitude; the percent signs in the CSS survive
// because no digit follows them. The script also treats 0, 0 as no position and then opens at zoom
// 2 without a marker. Placing the initial marker posts nothing.
const auto kPage = R"HTML(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<link rel="stylesheet" href="https://unpkg.com/leaflet@1.9.4/dist/leaflet.css" integrity="sha256-p4NxAoJBhIIN+hmNHrzRCf9tD/miZyoHS5obTRR9BMY=" crossorigin="anonymous">
<script src="https://unpkg.com/leaflet@1.9.4/dist/leaflet.js" integrity="sha256-20nQCchB9co0qIjJZRGuk2/Z9VM+kNiyxNV1lvTlZBo=" crossorigin="anonymous"></script>
<style>
html, body { margin: 0; padding: 0; height: 100%; font: 14px sans-serif; }
#map { height: 100%; }
</style>
</head>
<body>
<div id="map"></div>
<script>
const token = %1;
const latitude = %2;
const longitude = %3;
(function () {
  if (typeof L === "undefined") return;
  const hasPosition = latitude !== null && longitude !== null && !(latitude === 0 && longitude === 0);
  const map = L.map("map").setView(hasPosition ? [latitude, longitude] : [20, 0], hasPosition ? 16 : 2);
  L.tileLayer("https://tile.openstreetmap.org/{z}/{x}/{y}.png", {
    maxZoom: 19,
    attribution: '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors'
  }).addTo(map);
  let marker = null;
  function report() {
    const at = marker.getLatLng();
    const message = { kind: "vl-address-position", token: token, lat: at.lat, lon: at.lng };
    if (window.velmora && window.velmora.postMessage) {
      window.velmora.postMessage("addressPosition", message);
    } else if (window.parent && window.parent !== window) {
      window.parent.postMessage(message, "*");
    }
  }
  function place(at) {
    if (marker) {
      marker.setLatLng(at);
    } else {
      marker = L.marker(at, { draggable: true }).addTo(map);
      marker.on("dragend", report);
    }
  }
  if (hasPosition) place([latitude, longitude]);
  map.on("click", function (event) { place(event.latlng); report(); });
})();
</script>
</body>
</html>
)HTML"_L1;

} // namespace

QString addressScriptValue(const QJsonValue &value)
{
    // QJsonDocument holds an array or an object at its top, so the value travels in a one-element
    // array whose brackets are then cut off: ["native"] becomes "native".
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2);
    json.replace(u"<"_s, u"\\u003c"_s);
    return json;
}

QString addressLocationHtml(std::optional<double> latitude, std::optional<double> longitude)
{
    const bool valid = latitude && longitude && std::isfinite(*latitude) && std::isfinite(*longitude) &&
                       std::abs(*latitude) <= 90 && std::abs(*longitude) <= 180;
    // One bad number clears both, so the page never gets half a position: 95 and 10 become null
    // and null.
    if (!valid) {
        latitude.reset();
        longitude.reset();
    }
    // The three-argument arg fills all markers in one pass, so text already filled in is not
    // searched for markers again.
    return QString(kPage).arg(addressScriptValue(u"native"_s), coordinate(latitude), coordinate(longitude));
}

std::optional<std::pair<double, double>> addressPositionOf(const QJsonValue &message)
{
    if (!message.isObject())
        return std::nullopt;
    const QJsonObject object = message.toObject();
    const QJsonValue lat = object.value(u"lat"_s);
    const QJsonValue lon = object.value(u"lon"_s);
    if (!lat.isDouble() || !lon.isDouble())
        return std::nullopt;
    const double latitude = lat.toDouble();
    const double longitude = lon.toDouble();
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 180)
        return std::nullopt;
    return std::pair{latitude, longitude};
}
