#pragma once

#include <QJsonObject>
#include <optional>

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// QJsonObject sorts its keys; stored settings keep the order their readers document,
// so objects are written member by member. Values are scalars or already-encoded texts.
class OrderedJson
{
public:
    OrderedJson &add(const QString &key, const QJsonValue &value);
    // Inserts JSON text that is already encoded (a nested array or object).
    OrderedJson &addRaw(const QString &key, const QString &json);
    QString toText() const;

    static QString encodeValue(const QJsonValue &value);
    // The text of a key: none when missing or null, else the value as text.
    static std::optional<QString> text(const QJsonObject &map, const QString &key);

private:
    QList<QPair<QString, QString>> _members;
};
