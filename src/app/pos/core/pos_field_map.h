#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// Field name to text, kept in the order in which each name was first stored.
class PosFieldMap
{
public:
    void set(const QString &name, const QString &value);
    bool contains(const QString &name) const { return _index.contains(name); }
    QString value(const QString &name) const;
    const QList<QPair<QString, QString>> &entries() const { return _entries; }
    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }

private:
    QList<QPair<QString, QString>> _entries;
    QHash<QString, qsizetype> _index;
};
