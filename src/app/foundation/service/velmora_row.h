#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// One server row: field name to text, in the order in which each name first
// appeared. Storing a name again keeps its place and takes the new value.
// Rows are mostly small (tens of fields) and scanned; a wide one gets a hash index of its
// names, so that no reply can make reading a row quadratic.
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
        const qsizetype i = indexOf(name);
        if (i >= 0) {
            _entries[i].second = value;
            return;
        }
        appendNew(name, value);
    }
    // Appends without looking for the name: for readers that know it is new.
    void appendNew(const QString &name, const QString &value)
    {
        _entries.append({name, value});
        if (!_index.isEmpty() && !_index.contains(name))
            _index.insert(name, _entries.size() - 1);
        else if (_entries.size() == IndexFrom)
            reindex();
    }
    bool remove(const QString &name)
    {
        const qsizetype i = indexOf(name);
        if (i < 0)
            return false;
        _entries.removeAt(i);
        _index.clear();
        if (_entries.size() >= IndexFrom)
            reindex();
        return true;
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
    static constexpr qsizetype IndexFrom = 24;

    qsizetype indexOf(QStringView name) const
    {
        if (!_index.isEmpty())
            // A view of the caller's characters: no copy for the lookup.
            return _index.value(QString::fromRawData(name.data(), name.size()), -1);
        for (qsizetype i = 0; i < _entries.size(); ++i)
            if (_entries[i].first == name)
                return i;
        return -1;
    }
    void reindex()
    {
        _index.clear();
        _index.reserve(_entries.size());
        for (qsizetype i = 0; i < _entries.size(); ++i)
            if (!_index.contains(_entries[i].first)) // a repeat (appendNew) answers its first place, as a scan does
                _index.insert(_entries[i].first, i);
    }

    QList<Entry> _entries;
    QHash<QString, qsizetype> _index; // name -> place, once the row is wide
};

using VelmoraRows = QList<VelmoraRow>;

// Fields of a request in the caller's order (same ordering rules as a row).
using VelmoraFields = VelmoraRow;
