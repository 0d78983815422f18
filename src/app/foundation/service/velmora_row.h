#pragma once

#include <QList>
#include <QPair>
#include <QString>

// One server row: field name to text, in the order in which each name first
// appeared. Storing a name again keeps its place and takes the new value.
// Rows are small (tens of fields), so lookups are linear scans.
class VelmoraRow
{
public:
    using Entry = QPair<QString, QString>;

    VelmoraRow() = default;
    VelmoraRow(std::initializer_list<Entry> entries)
    {
        for (const auto &e : entries)
            insert(e.first, e.second);
    }

    void insert(const QString &name, const QString &value)
    {
        for (auto &e : _entries)
            if (e.first == name) {
                e.second = value;
                return;
            }
        _entries.append({name, value});
    }
    // Appends without looking for the name: for readers that know it is new.
    void appendNew(const QString &name, const QString &value) { _entries.append({name, value}); }
    bool remove(const QString &name)
    {
        for (qsizetype i = 0; i < _entries.size(); ++i)
            if (_entries[i].first == name) {
                _entries.removeAt(i);
                return true;
            }
        return false;
    }

    bool contains(QStringView name) const { return indexOf(name) >= 0; }
    QString value(QStringView name, const QString &fallback = {}) const
    {
        const qsizetype i = indexOf(name);
        return i < 0 ? fallback : _entries[i].second;
    }
    const QString *find(QStringView name) const
    {
        const qsizetype i = indexOf(name);
        return i < 0 ? nullptr : &_entries[i].second;
    }
    QStringList keys() const
    {
        QStringList k;
        k.reserve(_entries.size());
        for (const auto &e : _entries)
            k.append(e.first);
        return k;
    }

    const QList<Entry> &entries() const { return _entries; }
    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    void reserve(qsizetype n) { _entries.reserve(n); }
    QList<Entry>::const_iterator begin() const { return _entries.cbegin(); }
    QList<Entry>::const_iterator end() const { return _entries.cend(); }

    friend bool operator==(const VelmoraRow &a, const VelmoraRow &b) { return a._entries == b._entries; }
    friend bool operator!=(const VelmoraRow &a, const VelmoraRow &b) { return !(a == b); }

private:
    qsizetype indexOf(QStringView name) const
    {
        for (qsizetype i = 0; i < _entries.size(); ++i)
            if (_entries[i].first == name)
                return i;
        return -1;
    }

    QList<Entry> _entries;
};

using VelmoraRows = QList<VelmoraRow>;

// Fields of a request in the caller's order (same ordering rules as a row).
using VelmoraFields = VelmoraRow;
