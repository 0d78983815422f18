// Result table: append 10,000 rows in pages of 50 and sort by each header, against a plain
// QStandardItemModel built from the same cells and sorted by the same headers, in one run.
#include "workspace/vl_list_modules.h"
#include "workspace/vl_module_table.h"
#include "workspace/vl_result_table_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Times the workspace's result table model against a stock Qt item model on the same rows. The
// rows and context are built once; each run then creates a fresh model, fills it page by page,
// sorts it by every column in turn and returns the elapsed time. The main function alternates the
// two sides and keeps the lowest time of each. A model that ends up with the wrong number of rows
// aborts the program, so no ratio is printed for it.
constexpr int kRows = 10000;
constexpr int kPage = 50;
constexpr int kRounds = 5;

VlRows makeArticles()
{
    static const QStringList words{u"Água"_s, u"café"_s, u"Pão"_s, u"queijo"_s, u"Vinho"_s, u"maçã"_s,
                                   u"arroz"_s, u"Óleo"_s, u"sumo"_s, u"bolacha"_s, u"Chá"_s, u"azeite"_s};
    // The fixed seed gives the same rows on each run, so results from separate runs can be
    // compared.
    QRandomGenerator random(42);
    VlRows rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const QString name = words.at(random.bounded(words.size())) + u' ' + words.at(random.bounded(words.size()))
                              + u' ' + QString::number(random.bounded(500));
        // Prices run from 0,00 to 999,99: a draw of 1234 becomes 12.34 and then 12,34.
        const QString price = QString::number(random.bounded(100000) / 100.0, 'f', 2).replace(u'.', u',');
        // Codes are padded to five digits, so 42 gives ART00042. The draws are independent, so
        // codes can repeat and the sort can meet equal keys.
        rows.append({{u"Referencia"_s, u"ART%1"_s.arg(random.bounded(kRows * 3), 5, 10, QChar(u'0'))},
                     {u"Descricao"_s, name},
                     {u"Categoria"_s, u"C%1"_s.arg(random.bounded(12))},
                     {u"Preco_Venda"_s, price},
                     {u"Activo"_s, random.bounded(2) ? u"1"_s : u"0"_s}});
    }
    return rows;
}

VlTableContext makeContext()
{
    VlTableContext context;
    // Covers C0 to C11, the same twelve codes that makeArticles draws from.
    for (int i = 0; i < 12; ++i)
        context.categories.append({u"C%1"_s.arg(i), u"Categoria %1"_s.arg(i)});
    return context;
}

qint64 runModel(const VlRows &rows, const VlTableContext &context)
{
    QElapsedTimer timer;
    timer.start();
    VlResultTableModel model;
    model.setModule(VlModule::Catalogue);
    model.setContext(context);
    // The first page replaces the model's rows and the other 199 are appended.
    for (int at = 0; at < rows.size(); at += kPage) {
        const VlRows page = rows.mid(at, kPage);
        if (at == 0)
            model.setRows(page);
        else
            model.appendRows(page);
    }
    for (int c = 0; c < model.columnCount(); ++c)
        model.toggleSort(c);
    const qint64 ns = timer.nsecsElapsed();
    // Checked after the time is read, so the test is not part of the measurement.
    if (model.rowCount() != rows.size())
        std::abort();
    return ns;
}

qint64 runPlain(const VlRows &rows, const VlTableContext &context)
{
    const QList<VlTableColumn> columns = VlModuleTable::_moduleColumns(VlModule::Catalogue);
    QElapsedTimer timer;
    timer.start();
    QStandardItemModel model(0, int(columns.size()));
    for (int at = 0; at < rows.size(); at += kPage) {
        // The min call cuts off a short last page, which matters once kRows is not a multiple of
        // kPage.
        for (int r = at; r < std::min<int>(at + kPage, int(rows.size())); ++r) {
            QList<QStandardItem *> items;
            items.reserve(columns.size());
            for (const VlTableColumn &column : columns)
                items.append(new QStandardItem(
                    VlModuleTable::_tableValue(VlModule::Catalogue, rows.at(r), column, context)));
            // The model takes ownership of the items here, so they are freed with it.
            model.appendRow(items);
        }
    }
    for (int c = 0; c < model.columnCount(); ++c)
        model.sort(c, Qt::AscendingOrder);
    const qint64 ns = timer.nsecsElapsed();
    if (model.rowCount() != rows.size())
        std::abort();
    return ns;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before the rows and models exist, so code that uses the default locale works with
    // Portuguese rules on both sides.
    QLocale::setDefault(QLocale(u"pt_PT"_s));
    const VlRows rows = makeArticles();
    const VlTableContext context = makeContext();
    qint64 bestModel = std::numeric_limits<qint64>::max();
    qint64 bestPlain = std::numeric_limits<qint64>::max();
    for (int round = 0; round < kRounds; ++round) {
        bestModel = std::min(bestModel, runModel(rows, context));
        bestPlain = std::min(bestPlain, runPlain(rows, context));
    }
    std::printf("result table model: %.2f ms, plain QStandardItemModel: %.2f ms (best of %d)\n",
                bestModel / 1e6, bestPlain / 1e6, kRounds);
    std::printf("ratio result_table %.3f target 1\n", double(bestModel) / double(bestPlain));
    return 0;
}
