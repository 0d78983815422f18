#pragma once

#include <QList>
#include <QString>
#include <utility>

// Strict reader for the translation catalogue's shape, an object of objects of strings,
// keeping the order of the file (QJsonObject sorts its keys, and template matching
// depends on the order in which the templates are written). Throws VlAssetError.
namespace VlOrderedJson {
using Entries = QList<std::pair<QString, QString>>;
using Catalogs = QList<std::pair<QString, Entries>>;
Catalogs readCatalogs(const QByteArray &json);
} // namespace VlOrderedJson
