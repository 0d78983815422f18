#pragma once

#include "fake_backoffice.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

// The kanban actions of the back-office as a stateful fake: the "Template" and "User"
// look-ups, boards written in the relaxed notation over several Payload rows, cards whose
// fields cover every editor type, and the writes (Create, Move, Column.Color, Save, Wait)
// with their confirmations, and each user's 21 rights on a card (Permissions and its writes,
// which echo the card, the user and what was sent). Copies share one state.
class FakeKanbanBackoffice
{
public:
    using Row = QList<QPair<QString, QString>>;

    // Seeded with a small agency's "Projetos" board (five columns, with dragTo rules) and an
    // "Assistência" board of three columns.
    FakeKanbanBackoffice();

    // Answers every "Kanban." action on the server. Card pictures are served by it too.
    void install(FakeBackoffice &server) const;

    // The board's columns in order, each as "id:title".
    QStringList columns(const QString &templateCode = QStringLiteral("PROJ")) const;
    // Ids of the cards of a column, in order.
    QStringList cardsIn(const QString &columnId) const;
    int cardCount() const;
    // The cards of every board that stand in a column not marked done (what Query with Open "1"
    // lists), as the dashboard counts them.
    int openCardCount() const;
    // The column that holds a card (empty when unknown).
    QString columnOf(const QString &cardId) const;
    // A card value by its field binding ("label", "progress", "Wait", ...).
    QString value(const QString &cardId, const QString &bind) const;
    void setValue(const QString &cardId, const QString &bind, const QString &value) const;
    QString stamp(const QString &cardId, const QString &bind) const;
    QString columnColor(const QString &columnId) const;

    // The Read reply of a card as rows (Descricao, Stamp, Payload), the stored field set.
    QList<Row> readRows(const QString &cardId) const;
    // Replaces the Lookup rows (Kind, Code, Label).
    void setLookup(QList<Row> rows) const;
    // Writes answer without Confirmado (they are still applied).
    void setConfirmWrites(bool on) const;
    // The Query reply as one strict-JSON Payload row instead of the relaxed, split form.
    void setStrictQuery(bool on) const;

    // A user's right on a card by its reply column ("User.Insert", "Permisson.View").
    QString permission(const QString &cardId, const QString &userId, const QString &column) const;

    // The relaxed-notation payload rows of a board (what Query answers).
    static QStringList relaxedBoard(const QList<Row> &columns, const QList<QList<Row>> &cards);

    struct Data;

private:
    std::shared_ptr<Data> _d;
};
