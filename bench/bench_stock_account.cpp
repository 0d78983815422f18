// The stock panel of an article sorting and paging 10,000 movements (what the user waits for
// after a tap on a heading of a long "Todos" reply): the first tap on a numeric and on a text
// heading of a fresh reply, the tap that reverses each, and three pages turned, against
// std::stable_sort of the same keys, read beforehand, in the same run. The panel reads a
// column's keys once per reply and sorts positions, so it should stay close to the bare sort.
#include "catalogue/catalog_account_panel_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;
using Panel = CatalogCurrentAccountPanelState;

namespace {

constexpr int kRows = 10000;
constexpr int kRounds = 7;
const QStringList kColumns{u"Saida"_s, u"Nome"_s};

VlRows makeRows()
{
    const QStringList names{u"Padaria Lusitana, Lda"_s,   u"Café Central"_s,
                            u"Mercearia Avenida"_s,       u"Restaurante O Forno"_s,
                            u"Distribuidora Norte, SA"_s, u"Consumidor final"_s};
    QRandomGenerator random(41);
    VlRows rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const int units = random.bounded(5000);
        // Quantities as the server writes them, a few as a person would.
        const QString out = i % 17 == 0 ? u"%1,%2"_s.arg(units / 10).arg(units % 10)
                                        : u"%1.%2"_s.arg(units / 1000).arg(units % 1000, 3, 10, QChar(u'0'));
        const QDate day = QDate(2024, 1, 1).addDays(random.bounded(1400));
        rows.append(
            {{u"Empresa"_s, u"DEMO1"_s},
             {u"Entidade"_s, u"C%1"_s.arg(random.bounded(400), 4, 10, QChar(u'0'))},
             {u"Nome"_s, names.at(random.bounded(names.size())) + u' ' + QString::number(i % 97)},
             {u"Descricao"_s, u"Café em grão 1 kg"_s},
             {u"Data_Documento"_s, day.toString(u"yyyy-MM-dd"_s) + u"T00:00:00"_s},
             {u"Entrada"_s, u"0.000"_s},
             {u"Saida"_s, out},
             {u"Tipo_Documento"_s, u"FT"_s},
             {u"Preco_Linha"_s, u"%1.%2"_s.arg(random.bounded(40)).arg(random.bounded(100), 2, 10, QChar(u'0'))},
             {u"Estado"_s, u"F"_s}});
    }
    return rows;
}

// One page turned through: what the table then reads.
qsizetype touchPage(const Panel &panel)
{
    qsizetype seen = 0;
    for (const VlRow &row : panel.pageRows())
        seen += row.value(u"Saida"_s).size();
    return seen;
}

qint64 runPanel(Panel &panel, qsizetype &checksum, std::vector<int> &firstOrder)
{
    // A fresh reply (answered at once): no key read yet.
    (void)panel._search();
    if (panel.rows().size() != kRows)
        std::abort();
    QElapsedTimer timer;
    timer.start();
    for (const QString &column : kColumns) {
        panel.sortBy(column);
        checksum += touchPage(panel);
        if (column == kColumns.first())
            firstOrder = panel.pageIndices();
        panel.sortBy(column);
        checksum += touchPage(panel);
        for (int page = 1; page <= 3; ++page) {
            panel.setPage(page);
            checksum += touchPage(panel);
        }
    }
    return timer.nsecsElapsed();
}

template <typename Key> qint64 sortKeys(const std::vector<Key> &keys, std::vector<Key> &sorted)
{
    QElapsedTimer timer;
    timer.start();
    sorted = keys;
    std::stable_sort(sorted.begin(), sorted.end());
    std::vector<Key> reversed = keys;
    std::stable_sort(reversed.begin(), reversed.end(), [](const Key &a, const Key &b) { return b < a; });
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const VlRows rows = makeRows();
    Panel panel([rows](QString, QString, VelmoraFields) -> QCoro::Task<VlRows> { co_return rows; });
    panel.open(u"CAFE"_s);
    panel.setPageSize(50);

    std::vector<mpq_class> numbers;
    std::vector<QString> texts;
    for (const VlRow &row : rows) {
        numbers.push_back(Panel::_number(row.value(u"Saida"_s)).value_or(mpq_class(0)));
        texts.push_back(row.value(u"Nome"_s));
    }

    qint64 bestPanel = std::numeric_limits<qint64>::max();
    qint64 bestSort = std::numeric_limits<qint64>::max();
    qsizetype checksum = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<int> firstOrder;
        bestPanel = std::min(bestPanel, runPanel(panel, checksum, firstOrder));
        std::vector<mpq_class> sortedNumbers;
        std::vector<QString> sortedTexts;
        bestSort = std::min(bestSort, sortKeys(numbers, sortedNumbers) + sortKeys(texts, sortedTexts));
        // Both must agree on the order of the first page.
        for (size_t i = 0; i < firstOrder.size(); ++i)
            if (numbers[size_t(firstOrder[i])] != sortedNumbers[i])
                std::abort();
    }
    std::printf("stock panel: %.2f ms, std::stable_sort of the keys: %.2f ms for %d movements, two columns "
                "(best of %d, checksum %lld)\n",
                bestPanel / 1e6, bestSort / 1e6, kRows, kRounds, static_cast<long long>(checksum));
    std::printf("ratio stock_account_sort %.3f target 2\n", double(bestPanel) / double(bestSort));
    return 0;
}
