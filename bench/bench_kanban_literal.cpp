// Reading a board of 5,000 cards in the server's relaxed notation (single quotes, bare keys,
// trailing commas, split over Payload rows) against QJsonDocument reading the same board as
// strict JSON, in one run. Both build their whole value tree.
#include "fake_kanban_backoffice.h"
#include "kanban/kanban_literal.h"
#include "kanban/kanban_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Times two parsers on one generated board and prints the ratio of their best rounds. A single
// loop puts each card both into the rows that become the relaxed text and into the JSON objects
// that become the strict bytes, so the two inputs stay in step. Both are built before any clock
// starts. Each round then parses one after the other and counts the cards found, and that count
// decides whether the times are printed or the run fails.
constexpr int kCards = 5000;
constexpr int kColumns = 5;
constexpr int kRounds = 7;

// The same board twice: relaxed has one row per piece of text, strict is compact JSON.
struct Board
{
    VelmoraRows relaxed;
    QByteArray strict;
};

Board makeBoard()
{
    QList<FakeKanbanBackoffice::Row> columns;
    QList<QList<FakeKanbanBackoffice::Row>> cards(kColumns);
    QJsonArray strict;
    for (int c = 0; c < kColumns; ++c) {
        const QString id = u"col"_s + QString::number(c);
        // Wraps round, so the last column, col4, points back to col0.
        const QString next = u"col"_s + QString::number((c + 1) % kColumns);
        columns.append({{u"id"_s, id},
                        {u"title"_s, u"Coluna "_s + QString::number(c)},
                        {u"color"_s, u"SteelBlue"_s},
                        {u"max"_s, u"50"_s},
                        {u"dragTo"_s, next}});
        QJsonArray items;
        // Deals the cards out in turn: column 1 gets 1, 6, 11 and so on, which makes 1,000 cards
        // per column.
        for (int i = c; i < kCards; i += kColumns) {
            // The number ending the id has twelve digits, like the last group of a UUID, so ids
            // are unique and equally long. The description carries markup and an entity, so the
            // parsers meet more than plain words.
            const FakeKanbanBackoffice::Row card = {
                {u"id"_s, u"3f0c2a14-61b9-4c3e-9a0e-"_s + QString::number(100000000000 + i)},
                {u"label"_s, u"Cartão n.º "_s + QString::number(i)},
                {u"description"_s, u"Pedido do cliente com <b>notas</b> &amp; anexos, linha "_s + QString::number(i)},
                {u"priority"_s, i % 3 ? u"Medium"_s : u"High"_s},
                {u"progress"_s, QString::number(i % 101)},
                {u"start_date"_s, u"2026-12-01"_s},
                {u"end_date"_s, u"2026-12-24"_s},
                {u"color"_s, u"#FFD700"_s},
                {u"Imagem"_s, u"https://example.com/imagens/u"_s + QString::number(i % 7) + u".png"_s},
                {u"Wait"_s, u"No"_s}};
            cards[c].append(card);
            QJsonObject object;
            // The card's fields are all text; only progress is turned into a JSON number here, the
            // rest stay strings.
            for (const auto &[key, value] : card)
                object.insert(key, key == "progress"_L1 ? QJsonValue(value.toInt()) : QJsonValue(value));
            items.append(object);
        }
        QJsonObject column;
        column.insert(u"id"_s, id);
        column.insert(u"title"_s, QString(u"Coluna "_s + QString::number(c)));
        column.insert(u"color"_s, u"SteelBlue"_s);
        // A number here and an array for dragTo below, where the column's row above holds plain
        // text for both.
        column.insert(u"max"_s, 50);
        column.insert(u"dragTo"_s, QJsonArray{next});
        column.insert(u"item"_s, items);
        strict.append(column);
    }
    Board board;
    // The pieces are appended in the order they were produced, since together they make up one
    // text.
    for (const QString &payload : FakeKanbanBackoffice::relaxedBoard(columns, cards))
        board.relaxed.append(VelmoraRow{{u"Payload"_s, payload}});
    board.strict = QJsonDocument(strict).toJson(QJsonDocument::Compact);
    return board;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const Board board = makeBoard();
    qint64 bestRelaxed = std::numeric_limits<qint64>::max();
    qint64 bestStrict = std::numeric_limits<qint64>::max();
    // Shared by both parsers, so neither result goes unused and one check covers all rounds.
    qsizetype seen = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QList<KanbanBoard> boards = KanbanService::boardsFromRows(board.relaxed);
        // The count is part of the timed span on both sides. The parsed values live until the
        // round ends, so freeing them is in neither time.
        for (const KanbanBoard &b : boards)
            seen += b.cards().size();
        bestRelaxed = std::min(bestRelaxed, timer.nsecsElapsed());

        timer.restart();
        const QJsonDocument document = QJsonDocument::fromJson(board.strict);
        // Converting to variants is timed too, so the strict side also ends with a full tree of
        // values.
        const QVariantList list = document.array().toVariantList();
        for (const QVariant &column : list)
            seen += column.toMap().value(u"item"_s).toList().size();
        bestStrict = std::min(bestStrict, timer.nsecsElapsed());
    }
    // Two parsers, 5,000 cards and 7 rounds must give 70,000; any other sum exits with 1 before a
    // ratio is printed.
    if (seen != qsizetype(2) * kCards * kRounds) {
        std::fprintf(stderr, "bench_kanban_literal: read %lld cards\n", static_cast<long long>(seen));
        return 1;
    }
    std::printf("kanban_literal %.2f ms, qjson %.2f ms (best of %d, %d cards)\n", bestRelaxed / 1e6, bestStrict / 1e6,
                kRounds, kCards);
    // Below 1 the relaxed reader is the faster one; 3 means it took three times as long.
    std::printf("ratio kanban_literal_vs_qjson %.2f target 3\n", double(bestRelaxed) / double(bestStrict));
    return 0;
}
