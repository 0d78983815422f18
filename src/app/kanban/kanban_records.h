#pragma once

#include "kanban/kanban_literal.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

// The text form of a kanban value: text unchanged, whole numbers in decimal, other numbers in
// their shortest form with ".0" when whole, booleans "true"/"false", null and absent values the
// fallback. Lists and objects have no text form (the fallback).
QString kanbanTextForm(const QVariant &value, const QString &fallback = {});

// The plain text of a server value: tags removed, then &nbsp; &amp; &lt; &gt; decoded in that
// order, trimmed. Encoded markup survives as text.
QString kanbanText(const QVariant &value);

// One card of a board column. Properties are read from data each time.
class KanbanCard
{
public:
    KanbanCard() = default;
    KanbanCard(KanbanObject values, QString column) : data(std::move(values)), columnId(std::move(column)) {}

    QString id() const { return kanbanTextForm(data.value(u"id")); }
    QString text(QStringView key) const { return kanbanText(data.value(key)); }
    QString label() const;
    double progress() const;
    bool locked() const;
    bool canceled() const;
    // The raw text of the picture address (key Imagem), not cleaned.
    QString image() const { return kanbanTextForm(data.value(u"Imagem")); }

    KanbanObject data;
    QString columnId;
};

// One column of a board.
class KanbanBoard
{
public:
    KanbanBoard() = default;
    explicit KanbanBoard(KanbanObject values) : data(std::move(values)) {}

    QString id() const { return kanbanTextForm(data.value(u"id")); }
    QString title() const { return kanbanText(data.value(u"title")); }
    QString color() const { return kanbanTextForm(data.value(u"color"), QStringLiteral("Navy")); }
    QString capacity() const { return kanbanTextForm(data.value(u"max")); }
    // A present item that is not a list counts as absent.
    QList<KanbanCard> cards() const;
    QStringList destinations() const;

    KanbanObject data;
};

// One code-and-label choice of a "lov" field.
struct KanbanOption
{
    QString code;
    QString label;
    friend bool operator==(const KanbanOption &, const KanbanOption &) = default;
};

// One editable field of a card (a row of Kanban.Read).
class KanbanField
{
public:
    KanbanField() = default;
    KanbanField(KanbanObject values, QString fieldStamp) : data(std::move(values)), stamp(std::move(fieldStamp)) {}

    QString id() const { return kanbanTextForm(data.value(u"bind")); }
    QString label() const { return kanbanTextForm(data.value(u"label")); }
    QString type() const { return kanbanTextForm(data.value(u"type"), QStringLiteral("text")).toLower(); }
    QList<KanbanOption> options() const;
    bool readOnly() const;
    bool required() const { return kanbanTextForm(data.value(u"required")).toLower() == QLatin1StringView("true"); }
    bool object() const { return kanbanTextForm(data.value(u"object")).toLower() == QLatin1StringView("true"); }
    bool editable() const { return !readOnly() && !object(); }
    bool numeric() const;
    QString value() const { return kanbanTextForm(data.value(u"value")); }

    KanbanObject data;
    QString stamp;
};

// The colour of a board or card colour text, teal (#1B7485) when it names none.
QColor kanbanColor(const QString &text);
