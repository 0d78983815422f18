// The document search's results table with 5,000 loaded rows, filtered keystroke by keystroke
// while sorted by "Valor Doc." (what the user waits for while typing), against a
// QSortFilterProxyModel over a QStandardItemModel of the same cells, in the same run.
#include "documents/ui/document_search_panel.h"
#include "workspace/document_search.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <algorithm>
#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Times how fast the results table refilters its rows against Qt's own proxy model. One set of
// generated rows feeds the table, and the proxy's source model is filled from the table's cell
// texts, so both sides search the same strings. Both are sorted before the clock starts, then take
// turns at the same keystrokes, and the best round of each is kept. The row counts summed on the
// way are compared at the end.
constexpr int kRows = 5000;
constexpr int kRounds = 5;
// Covers typing, deleting and clearing: going from "pad" to "pada" can only narrow the result,
// going back widens it, and the empty string lets every row through again.
const QStringList kTyped{u"p"_s,  u"pa"_s, u"pad"_s,  u"pada"_s, u"padar"_s, u"pada"_s, u"pad"_s,
                         u"pa"_s, u"p"_s,  QString(), u"2"_s,    u"20"_s,    u"202"_s,  QString()};

// Everything derives from the row index, so each run filters identical data. Row 1, for example,
// is an FR for Mercearia Avenida dated 2026-02-02 with a total of 7919,01.
VelmoraRows makeRows()
{
    const QStringList names{u"Padaria Lusitana, Lda"_s, u"Café Central"_s, u"Mercearia Avenida"_s,
                            u"Restaurante O Forno"_s, u"Pastelaria Doce Lar"_s};
    const QStringList types{u"FT"_s, u"FR"_s, u"NC"_s};
    VelmoraRows rows;
    for (int i = 0; i < kRows; ++i) {
        VelmoraRow row;
        row.insert(u"Documento"_s, QString::number(1000 + i));
        row.insert(u"Descricao"_s, i % 3 == 2 ? u"Nota de crédito"_s : u"Fatura"_s);
        row.insert(u"Tipo_Documento"_s, types.at(i % 3));
        row.insert(u"Serie"_s, u"A"_s);
        row.insert(u"Numero_Documento"_s, QString::number(2026000 + i));
        row.insert(u"Nome_Entidade"_s, names.at((i * 7) % names.size()));
        // Days stop at 28, so the date is valid in every month.
        row.insert(u"Data_Documento"_s,
                   u"2026-%1-%2"_s.arg(1 + i % 12, 2, 10, QChar(u'0')).arg(1 + i % 28, 2, 10, QChar(u'0')));
        row.insert(u"Data_Vencimento"_s, u"2026-12-31"_s);
        // 7919 shares no factor with 10000, so the totals all differ and come out of order: rows
        // 0, 1 and 2 get 0,00, 7919,01 and 5838,02.
        row.insert(u"Valor_Total"_s, u"%1,%2"_s.arg((i * 7919) % 10000).arg(i % 100, 2, 10, QChar(u'0')));
        row.insert(u"Valor_Divida"_s, i % 4 == 0 ? u"0,00"_s : u"12,50"_s);
        rows.append(row);
    }
    return rows;
}

// Maps a column label to its row field for the table. Any label not listed falls through to
// Valor_Divida, so another column needs its own case here.
QString valueOf(const QString &label, const VelmoraRow &row)
{
    if (label == u"Descrição"_s)
        return row.value(u"Descricao"_s);
    if (label == u"Data"_s)
        return row.value(u"Data_Documento"_s);
    if (label == u"Vencimento"_s)
        return row.value(u"Data_Vencimento"_s);
    if (label == u"Valor Doc."_s)
        return row.value(u"Valor_Total"_s);
    return row.value(u"Valor_Divida"_s);
}

// Asking for the filtered rows after each keystroke keeps that work inside the timed span. The
// count adds to shown, which runs on across rounds.
qint64 runTable(DocumentSearchResults &table, int &shown)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &text : kTyped) {
        table.setFilter(text);
        shown += int(table.filtered().size());
    }
    return timer.nsecsElapsed();
}

qint64 runProxy(QSortFilterProxyModel &proxy, int &shown)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &text : kTyped) {
        proxy.setFilterFixedString(text);
        shown += proxy.rowCount();
    }
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const VelmoraRows rows = makeRows();

    DocumentSearchResults table([](int) -> QCoro::Task<bool> { co_return true; }, {}, &valueOf);
    table.setSearch(1);
    table.setData(rows, kRows, false, std::nullopt);
    (void)table._sortBy(5);

    QStandardItemModel model(kRows, 7);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 7; ++c)
            model.setItem(r, c, new QStandardItem(table.cellText(c, rows.at(r))));
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // -1 matches against every column instead of the first alone.
    proxy.setFilterKeyColumn(-1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Keeps the rows in sorted order as a wider filter lets them back in.
    proxy.setDynamicSortFilter(true);
    proxy.sort(5);

    qint64 bestTable = std::numeric_limits<qint64>::max();
    qint64 bestProxy = std::numeric_limits<qint64>::max();
    int shownTable = 0;
    int shownProxy = 0;
    for (int round = 0; round < kRounds; ++round) {
        bestTable = std::min(bestTable, runTable(table, shownTable));
        bestProxy = std::min(bestProxy, runProxy(proxy, shownProxy));
    }
    // A difference is only noted on stderr; the ratio is still printed and the exit code stays 0.
    if (shownTable != shownProxy)
        std::fprintf(stderr, "note: the table kept %d rows, the proxy %d\n", shownTable, shownProxy);
    std::printf("document search results: %.2f ms, proxy model: %.2f ms for %lld keystrokes over %d rows "
                "(best of %d)\n",
                bestTable / 1e6, bestProxy / 1e6, static_cast<long long>(kTyped.size()), kRows, kRounds);
    std::printf("ratio document_search_filter %.3f target 1.5\n", double(bestTable) / double(bestProxy));
    return 0;
}
