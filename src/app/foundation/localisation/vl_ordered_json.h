#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// Strict reader for the translation catalogue's shape, an object of objects of strings,
// keeping the order of the file (QJsonObject sorts its keys, and template matching
// depends on the order in which the templates are written). Throws VlAssetError.
//
// It reads the UTF-8 bytes in place, in two steps: an index checks the whole file and finds
// where each language's object lies, and a language's texts are decoded only when asked for,
// so a program holds the languages it shows rather than all of them.
namespace VlOrderedJson {
using Entries = QList<std::pair<QString, QString>>;

// One language's object: its code and its bytes, from '{' to '}' inclusive.
struct Span
{
    QString code;
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Every language of the file, in file order (a repeated code appears twice). The whole file is
// checked, so a later readEntries of one of its spans cannot fail.
QList<Span> index(const QByteArray &json);
// The texts of one language's object, in file order.
Entries readEntries(const QByteArray &json, const Span &span);

// Where one text of a language's object lies: the opening quotes of its key and of its value.
struct Place
{
    qsizetype key = 0;
    qsizetype value = 0;
};
// Every text of one language's object, in file order, without decoding any.
QList<Place> readPlaces(const QByteArray &json, const Span &span);
// The text whose opening quote is at the position (a key or a value of a checked span).
QString textAt(const QByteArray &json, qsizetype at);
// The raw bytes between the quotes of the text at the position, when it holds no escape (they
// are then its UTF-8 as they stand); nothing otherwise.
std::optional<QByteArrayView> plainTextAt(const QByteArray &json, qsizetype at);

// The index of the catalogue the library carries, made and checked when the library was built,
// with the size of the file it was made from.
struct ShippedIndex
{
    qsizetype size = 0;
    QList<Span> spans;
};
ShippedIndex shippedIndex();
} // namespace VlOrderedJson
