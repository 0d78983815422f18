#pragma once

#include "foundation/service/vl_format_exception.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <utility>

// An object of a kanban reply: keys keep the order in which they first appeared, and a
// repeated key replaces the value in its first place. Large objects get a hash index so that
// no reply can make reading one quadratic.
class KanbanObject
{
public:
    using Entry = std::pair<QString, QVariant>;

    void insert(const QString &key, const QVariant &value);
    QVariant value(QStringView key) const;
    bool contains(QStringView key) const { return indexOf(key) >= 0; }
    const QList<Entry> &entries() const { return _entries; }
    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }

    friend bool operator==(const KanbanObject &a, const KanbanObject &b) { return a._entries == b._entries; }

private:
    static constexpr qsizetype IndexFrom = 16;
    qsizetype indexOf(QStringView key) const;

    QList<Entry> _entries;
    QHash<QString, qsizetype> _index;
};
Q_DECLARE_METATYPE(KanbanObject)

// A kanban text that breaks the relaxed notation: the message, the whole text and where
// reading stopped.
class KanbanFormatError : public VlFormatException
{
public:
    KanbanFormatError(const QString &message, QString source, qsizetype offset)
        : VlFormatException(message), _source(std::move(source)), _offset(offset)
    {}
    const QString &source() const { return _source; }
    qsizetype offset() const { return _offset; }

private:
    QString _source;
    qsizetype _offset;
};

// The reader of the board's relaxed notation: JSON with single-quoted strings, bare keys and
// trailing commas. Objects become KanbanObject, lists QVariantList, strings QString, whole
// numbers qint64 (double when out of range), other numbers double, true/false bool, null an
// invalid QVariant of type nullptr_t. Nesting is limited before it descends, so no text can
// exhaust the stack; every failure is a KanbanFormatError.
class KanbanLiteral
{
public:
    static constexpr int MaxDepth = 40;

    explicit KanbanLiteral(QString text);

    // Reads one value from the whole text.
    static QVariant parse(const QString &text);

    qsizetype position() const { return _position; }
    int depth() const { return _depth; }

private:
    QVariant readAll();
    QVariant readValue();
    QVariant readObject();
    QVariant readList();
    QString readString();
    QString readKey();
    QVariant readWordOrNumber();
    void skipWhitespace();
    [[noreturn]] void fail() const;
    bool atEnd() const { return _position >= _text.size(); }
    char16_t peek() const { return _text.at(_position).unicode(); }

    QString _text;
    qsizetype _position = 0;
    int _depth = 0;
};
