#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>

// The text of every row read from one reply: its characters once, each field name once.
struct PosRowStore
{
    QString text;
    QStringList names;
};

// One row of a POS reply: field name to text, in name order (as a map keeps them), one value
// per name. A row read from a reply points into the reply's shared store (a name and a range
// of its text per field) and makes a text only when a value is read: a large reply costs a few
// bytes a field. A row built or changed by code owns its fields in a map; changing a shared row
// first copies its fields.
class PosRow
{
public:
    struct Field
    {
        int name = -1; // into the store's names
        int begin = 0; // into the store's text
        int size = 0;
    };

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QString;

        // What it-> points at: the value, made for the expression.
        struct Arrow
        {
            QString value;
            const QString *operator->() const { return &value; }
        };

        const_iterator() = default;
        QString key() const { return _row->_store ? _row->_store->names[_row->_fields[_at].name] : _owned.key(); }
        QString value() const { return _row->_store ? _row->fieldText(_at).toString() : _owned.value(); }
        QString operator*() const { return value(); }
        Arrow operator->() const { return {value()}; }
        const_iterator &operator++()
        {
            if (_row->_store)
                ++_at;
            else
                ++_owned;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b)
        {
            return a._at == b._at && a._owned == b._owned;
        }
        friend bool operator!=(const const_iterator &a, const const_iterator &b) { return !(a == b); }

    private:
        friend class PosRow;
        const PosRow *_row = nullptr;
        qsizetype _at = 0;                             // a shared row's field
        QMap<QString, QString>::const_iterator _owned; // an owned row's entry
    };
    using iterator = const_iterator;

    PosRow() = default;
    PosRow(std::initializer_list<std::pair<QString, QString>> entries)
    {
        for (const auto &[name, value] : entries)
            _map.insert(name, value);
    }
    // A row of the store's fields in any order; a name given twice keeps its last value.
    PosRow(std::shared_ptr<const PosRowStore> store, QList<Field> fields)
        : _store(std::move(store)), _fields(std::move(fields))
    {
        const QStringList &names = _store->names;
        std::stable_sort(_fields.begin(), _fields.end(),
                         [&](const Field &a, const Field &b) { return names[a.name] < names[b.name]; });
        // Of equal names (next to each other now, in reading order) the last one stays.
        qsizetype kept = 0;
        for (qsizetype i = 0; i < _fields.size(); ++i) {
            if (i + 1 < _fields.size() && _fields[i + 1].name == _fields[i].name)
                continue;
            _fields[kept++] = _fields[i];
        }
        _fields.resize(kept);
        _fields.squeeze();
    }

    qsizetype size() const { return _store ? _fields.size() : _map.size(); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }

    bool contains(QStringView name) const
    {
        return _store ? fieldOf(name) >= 0 : _map.contains(QString::fromRawData(name.data(), name.size()));
    }
    QString value(QStringView name, const QString &fallback = {}) const
    {
        if (!_store)
            return _map.value(QString::fromRawData(name.data(), name.size()), fallback);
        const qsizetype i = fieldOf(name);
        return i < 0 ? fallback : fieldText(i).toString();
    }
    const_iterator constFind(QStringView name) const
    {
        const_iterator it = end();
        if (_store) {
            const qsizetype i = fieldOf(name);
            it._at = i < 0 ? _fields.size() : i;
        } else {
            it._owned = _map.constFind(QString::fromRawData(name.data(), name.size()));
        }
        return it;
    }
    const_iterator find(QStringView name) const { return constFind(name); }

    QStringList keys() const
    {
        if (!_store)
            return _map.keys();
        QStringList out;
        out.reserve(_fields.size());
        for (const Field &f : _fields)
            out.append(_store->names[f.name]);
        return out;
    }
    QStringList values() const
    {
        if (!_store)
            return _map.values();
        QStringList out;
        out.reserve(_fields.size());
        for (qsizetype i = 0; i < _fields.size(); ++i)
            out.append(fieldText(i).toString());
        return out;
    }

    void insert(const QString &name, const QString &value)
    {
        detach();
        _map.insert(name, value);
    }
    qsizetype remove(const QString &name)
    {
        detach();
        return _map.remove(name);
    }
    void clear() { *this = PosRow(); }

    const_iterator begin() const
    {
        const_iterator it;
        it._row = this;
        it._owned = _map.cbegin();
        return it;
    }
    const_iterator end() const
    {
        const_iterator it;
        it._row = this;
        it._at = _store ? _fields.size() : 0;
        it._owned = _map.cend();
        return it;
    }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    friend bool operator==(const PosRow &a, const PosRow &b)
    {
        if (a.size() != b.size())
            return false;
        if (!a._store && !b._store)
            return a._map == b._map;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (a.keyView(i) != b.keyView(j) || a.valueView(i) != b.valueView(j))
                return false;
        return true;
    }
    friend bool operator!=(const PosRow &a, const PosRow &b) { return !(a == b); }

private:
    QStringView fieldText(qsizetype i) const
    {
        const Field &f = _fields[i];
        return QStringView(_store->text).mid(f.begin, f.size);
    }
    QStringView keyView(const const_iterator &it) const
    {
        return _store ? QStringView(_store->names[_fields[it._at].name]) : QStringView(it._owned.key());
    }
    QStringView valueView(const const_iterator &it) const
    {
        return _store ? fieldText(it._at) : QStringView(it._owned.value());
    }
    // The place of a shared row's field, or -1: fields are in name order.
    qsizetype fieldOf(QStringView name) const
    {
        const QStringList &names = _store->names;
        const auto at = std::lower_bound(_fields.cbegin(), _fields.cend(), name,
                                         [&](const Field &f, QStringView n) { return QStringView(names[f.name]) < n; });
        return at != _fields.cend() && names[at->name] == name ? at - _fields.cbegin() : -1;
    }
    void detach()
    {
        if (!_store)
            return;
        QMap<QString, QString> map;
        for (qsizetype i = 0; i < _fields.size(); ++i)
            map.insert(_store->names[_fields[i].name], fieldText(i).toString());
        _store.reset();
        _fields = {};
        _map = std::move(map);
    }

    std::shared_ptr<const PosRowStore> _store; // a shared row's reply
    QList<Field> _fields;                      // a shared row's fields, in name order
    QMap<QString, QString> _map;               // an owned row's fields
};

// Nothing in a row points at the row itself: lists of rows grow by moving bytes.
Q_DECLARE_TYPEINFO(PosRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(PosRow)
