/*
 * Writes JSON objects in the order their members were added and reads loosely typed values as
 * text. Values are encoded when added, so toText only joins them; a key added twice appears twice.
 */
#include "ordered_json.h"

using namespace Qt::StringLiterals;

#include <QJsonArray>
#include <QJsonDocument>

OrderedJson &OrderedJson::add(const QString &key, const QJsonValue &value)
{
    _members.append({key, encodeValue(value)});
    return *this;
}

OrderedJson &OrderedJson::addRaw(const QString &key, const QString &json)
{
    _members.append({key, json});
    return *this;
}

QString OrderedJson::toText() const
{
    QString text = QStringLiteral("{");
    for (qsizetype i = 0; i < _members.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += encodeValue(_members[i].first) + QLatin1Char(':') + _members[i].second;
    }
    return text + QLatin1Char('}');
}

QString OrderedJson::encodeValue(const QJsonValue &value)
{
    // A one-element array is the smallest document Qt encodes; strip its brackets.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For 9600 the array is "[9600]", six bytes, and the middle four are the value.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

std::optional<QString> OrderedJson::text(const QJsonObject &map, const QString &key)
{
    const QJsonValue v = map.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? u"true"_s : u"false"_s;
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers are printed as integers because QString::number on a double keeps six
        // significant digits: 1234567 would become "1.23457e+06".
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
        return QString::number(d);
    }
    // Arrays and objects come back as their compact JSON text.
    return OrderedJson::encodeValue(v);
}
