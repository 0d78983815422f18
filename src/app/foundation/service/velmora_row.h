#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <iterator>
#include <memory>

// What a reply document keeps once read, shared by the document and by the rows read from it:
// the character data once, each element name once, and the elements as small index records.
struct VelmoraReplyData
{
    struct Element
    {
        int name = -1; // into names
        int parent = -1;
        int firstChild = -1;
        int nextSibling = -1;
        int textBegin = 0; // into text; replies are capped far below 2^31 characters
        int textEnd = 0;
    };

    QString text;
    QStringList names;           // in order of first appearance
    QHash<QStringView, int> ids; // views of the names above
    QList<Element> elements;

    int idOf(QStringView name) const { return ids.value(name, -1); }
    QStringView textOf(int element) const
    {
        const Element &e = elements[element];
        return QStringView(text).mid(e.textBegin, e.textEnd - e.textBegin);
    }
};

// One server row: field name to text, in the order in which each name first
// appeared. Storing a name again keeps its place and takes the new value.
// A row read from a reply only points into the reply's shared data and makes a text when a
// value is read: a large reply costs a few bytes a row. Changing such a row first copies its
// fields. Rows that own their fields are mostly small and scanned; a wide one gets a hash
// index of its names, so that no reply can make reading a row quadratic. A row is read from
// one thread at a time (entries() and find() may copy the fields of a shared row).
class VelmoraRow
{
public:
    using Entry = QPair<QString, QString>;

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = Entry;

        const_iterator() = default;
        Entry operator*() const
        {
            if (_data)
                return {_data->names[_data->elements[_at].name], _data->textOf(int(_at)).toString()};
            return _entries->at(_at);
        }
        const_iterator &operator++()
        {
            if (_data)
                _at = _data->elements[_at].nextSibling;
            else
                _at = _at + 1 < _entries->size() ? _at + 1 : -1;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a._at == b._at; }
        friend bool operator!=(const const_iterator &a, const const_iterator &b) { return a._at != b._at; }

    private:
        friend class VelmoraRow;
        const VelmoraReplyData *_data = nullptr; // a shared row: _at is a field's element
        const QList<Entry> *_entries = nullptr;  // an owned row: _at is a place
        qsizetype _at = -1;
    };

    VelmoraRow() = default;
    VelmoraRow(std::initializer_list<Entry> entries)
    {
        for (const auto &e : entries)
            insert(e.first, e.second);
    }
    // A row of the reply's element `element`, whose child elements are its fields, each name
    // once (readers with repeated names build an owned row with insert()).
    VelmoraRow(std::shared_ptr<const VelmoraReplyData> data, int element, int fields)
        : _data(std::move(data)), _element(element), _size(fields)
    {
        if (_size >= IndexFrom) {
            auto index = std::make_shared<QHash<int, int>>();
            index->reserve(_size);
            for (int c = _data->elements[_element].firstChild; c >= 0; c = _data->elements[c].nextSibling)
                index->insert(_data->elements[c].name, c);
            _fieldIndex = std::move(index);
        }
    }

    void insert(const QString &name, const QString &value)
    {
        detach();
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
        detach();
        _entries.append({name, value});
        if (!_index.isEmpty() && !_index.contains(name))
            _index.insert(name, _entries.size() - 1);
        else if (_entries.size() == IndexFrom)
            reindex();
    }
    bool remove(const QString &name)
    {
        detach();
        const qsizetype i = indexOf(name);
        if (i < 0)
            return false;
        _entries.removeAt(i);
        _index.clear();
        if (_entries.size() >= IndexFrom)
            reindex();
        return true;
    }

    bool contains(QStringView name) const { return shared() ? sharedField(name) >= 0 : indexOf(name) >= 0; }
    QString value(QStringView name, const QString &fallback = {}) const
    {
        if (shared()) {
            const int c = sharedField(name);
            return c < 0 ? fallback : _data->textOf(c).toString();
        }
        const qsizetype i = indexOf(name);
        return i < 0 ? fallback : _entries[i].second;
    }
    const QString *find(QStringView name) const
    {
        if (shared() && sharedField(name) < 0)
            return nullptr;
        own();
        const qsizetype i = indexOf(name);
        return i < 0 ? nullptr : &_entries[i].second;
    }
    QStringList keys() const
    {
        QStringList k;
        k.reserve(size());
        if (shared()) {
            for (int c = _data->elements[_element].firstChild; c >= 0; c = _data->elements[c].nextSibling)
                k.append(_data->names[_data->elements[c].name]);
            return k;
        }
        for (const auto &e : _entries)
            k.append(e.first);
        return k;
    }

    const QList<Entry> &entries() const
    {
        own();
        return _entries;
    }
    qsizetype size() const { return shared() ? _size : _entries.size(); }
    bool isEmpty() const { return size() == 0; }
    void reserve(qsizetype n)
    {
        detach();
        _entries.reserve(n);
    }
    const_iterator begin() const
    {
        const_iterator it;
        if (shared()) {
            it._data = _data.get();
            it._at = _data->elements[_element].firstChild;
        } else {
            it._entries = &_entries;
            it._at = _entries.isEmpty() ? -1 : 0;
        }
        return it;
    }
    const_iterator end() const { return {}; }

    friend bool operator==(const VelmoraRow &a, const VelmoraRow &b)
    {
        if (a.size() != b.size())
            return false;
        if (!a.shared() && !b.shared())
            return a._entries == b._entries;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (a.nameAt(i) != b.nameAt(j) || a.valueAt(i) != b.valueAt(j))
                return false;
        return true;
    }
    friend bool operator!=(const VelmoraRow &a, const VelmoraRow &b) { return !(a == b); }

private:
    static constexpr qsizetype IndexFrom = 24;

    bool shared() const { return _data && !_owned; }
    // The field element of a shared row named name, or -1.
    int sharedField(QStringView name) const
    {
        const int id = _data->idOf(name);
        if (id < 0)
            return -1;
        if (_fieldIndex)
            return _fieldIndex->value(id, -1);
        for (int c = _data->elements[_element].firstChild; c >= 0; c = _data->elements[c].nextSibling)
            if (_data->elements[c].name == id)
                return c;
        return -1;
    }
    QStringView nameAt(const const_iterator &it) const
    {
        return it._data ? QStringView(it._data->names[it._data->elements[it._at].name])
                        : QStringView(it._entries->at(it._at).first);
    }
    QStringView valueAt(const const_iterator &it) const
    {
        return it._data ? it._data->textOf(int(it._at)) : QStringView(it._entries->at(it._at).second);
    }
    // Copies a shared row's fields into the row; the shared data stays, for iterators running.
    void own() const
    {
        if (!shared())
            return;
        _entries.reserve(_size);
        for (int c = _data->elements[_element].firstChild; c >= 0; c = _data->elements[c].nextSibling)
            _entries.append({_data->names[_data->elements[c].name], _data->textOf(c).toString()});
        _owned = true;
        if (_entries.size() >= IndexFrom)
            reindex();
    }
    void detach()
    {
        own();
        _data.reset();
        _fieldIndex.reset();
        _owned = false;
    }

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
    void reindex() const
    {
        _index.clear();
        _index.reserve(_entries.size());
        for (qsizetype i = 0; i < _entries.size(); ++i)
            if (!_index.contains(_entries[i].first)) // a repeat (appendNew) answers its first place, as a scan does
                _index.insert(_entries[i].first, i);
    }

    std::shared_ptr<const VelmoraReplyData> _data;      // a shared row's reply
    std::shared_ptr<const QHash<int, int>> _fieldIndex; // name id -> field element, for a wide shared row
    int _element = -1;
    int _size = 0;
    mutable bool _owned = false;              // a shared row whose fields were copied into _entries
    mutable QList<Entry> _entries;            // an owned row's fields
    mutable QHash<QString, qsizetype> _index; // name -> place, once the row is wide
};

using VelmoraRows = QList<VelmoraRow>;

// Fields of a request in the caller's order (same ordering rules as a row).
using VelmoraFields = VelmoraRow;
