// The workspace's tables in the running program against the demo back-office, as a person meets
// them in a 1280x800 window and in a narrow one: a sideways scroll bar only when the columns do
// not fit, and then starting at the left with the headings over their columns; every heading
// whole; a row's buttons in view without scrolling sideways. In a 760 px window the amounts and
// identifiers are the last to go (shown whole and in view, free text giving way first, the
// sideways bar right under the rows); a page ends where its content ends; the top bar keeps the
// company in view after any resize; the document form keeps its command keys in view with one
// vertical scroll bar.
#include "fake_customer_book.h"
#include "fake_document_finder.h"
#include "fake_document_store.h"
#include "fake_kanban_backoffice.h"
#include "fake_list_data.h"
#include "fake_record_data.h"
#include "program_window.h"
#include "system/walk_fit.h"

#include "catalogue/ui/catalog_prices_panel.h"
#include "documents/ui/document_search_panel.h"
#include "entities/ui/entity_cells_painter.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_cell_delegate.h"
#include "foundation/ui/vl_column_fit.h"
#include "foundation/ui/vl_table_fit.h"
#include "kanban/kanban_screen_state.h"
#include "kanban/ui/kanban_screen.h"
#include "shell/ui/company_workspace.h"
#include "workspace/entity_form_dialog_state.h"
#include "workspace/module_table.h"
#include "workspace/ui/entity_form_dialog.h"
#include "workspace/ui/vl_customer_list.h"
#include "workspace/ui/vl_result_table_view.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/ui/vl_workspace_list_state.h"
#include "workspace/ui/workspace_screen.h"
#include "workspace/vl_document_search_filters.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_record_host.h"
#include "workspace/vl_result_table_model.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The customer form's tabs with the most columns: the addresses and the prices.
constexpr int kAddresses = 2;
constexpr int kPrices = 8;

} // namespace

class TestTableFit : public ProgramWindowFixture
{
    Q_OBJECT

    // The walk's faults about the texts of view (its headings and cells), none expected.
    static QStringList faultsOf(const QWidget *view, QWidget *window)
    {
        QStringList found;
        for (const QString &fault : WalkFit::faults(window))
            if (fault.contains(view->objectName()))
                found.append(fault);
        return found;
    }

    // Every heading whole, in the header's own font: each of its words across its column, and
    // its lines (a heading longer than its column takes more) down the header.
    static void headingsWhole(const QTableView *view)
    {
        QHeaderView *header = view->horizontalHeader();
        const QFontMetrics metrics = header->fontMetrics();
        for (int c = 0; c < header->count(); ++c) {
            const QString heading = header->model()->headerData(c, Qt::Horizontal).toString();
            if (heading.isEmpty() || header->isSectionHidden(c))
                continue;
            QVERIFY2(header->sectionSize(c) >= VlColumnFit::headingWidth(view, c), qPrintable(heading));
            const int margins = header->sectionSizeHint(c) - metrics.horizontalAdvance(heading);
            const int lines =
                metrics.boundingRect(QRect(0, 0, header->sectionSize(c) - margins, 10000), Qt::TextWordWrap, heading)
                    .height();
            QVERIFY2(header->height() >= lines, qPrintable(heading));
        }
    }

    // The sideways bar shows only when the columns are wider than the table, and it stands
    // where the table does: at the left, headings over their columns.
    static void barFollowsTheColumns(const QAbstractItemView *view, bool wide)
    {
        QScrollBar *bar = view->horizontalScrollBar();
        QCOMPARE(bar->maximum() > 0, wide);
        QCOMPARE(bar->isVisible(), wide);
        QCOMPARE(bar->value(), 0);
        if (auto *table = qobject_cast<const QTableView *>(view)) {
            QCOMPARE(table->horizontalHeader()->offset(), 0);
            QCOMPARE(table->columnViewportPosition(table->horizontalHeader()->logicalIndexAt(0)), 0);
        }
    }

    // One row per language, by its code ("pt-PT").
    static void languageRows(const QStringList &languages)
    {
        QTest::addColumn<QString>("language");
        for (const QString &language : languages)
            QTest::newRow(qPrintable(language.section(u'-', 0, 0))) << language;
    }

    static int columnsWidth(const QTableView *view)
    {
        int total = 0;
        for (int c = 0; c < view->horizontalHeader()->count(); ++c)
            total += view->columnWidth(c);
        return total;
    }

    // Where the window shows a cell: in the pinned part where it shows the cell's column, else in
    // the table; in the window's coordinates.
    static QRect shownCell(const QTableView *table, int row, int column)
    {
        const VlTableFit *fit = VlTableFit::of(table);
        QTableView *part = fit ? fit->pinnedPart() : nullptr;
        const QTableView *view = part && part->isVisible() && !part->isColumnHidden(column) ? part : table;
        const QRect cell = view->visualRect(view->model()->index(row, column));
        return QRect(view->viewport()->mapTo(table->window(), cell.topLeft()), cell.size());
    }

    // Whether a cell is in view as the table stands, unscrolled: inside its rows' box and, when
    // the table shows it, not under the pinned part.
    static bool cellInView(const QTableView *table, int row, int column)
    {
        const QRect cell = shownCell(table, row, column);
        const QRect rows(table->viewport()->mapTo(table->window(), QPoint()), table->viewport()->size());
        const VlTableFit *fit = VlTableFit::of(table);
        QTableView *part = fit ? fit->pinnedPart() : nullptr;
        if (part && part->isVisible() && part->isColumnHidden(column) &&
            cell.intersects(QRect(part->mapTo(table->window(), QPoint()), part->size())))
            return false;
        return rows.contains(cell);
    }

    // Opens the list's first customer as a tap on its row does, then its tab.
    QTableWidget *openCustomerTab(int tab)
    {
        selectModule(WorkspaceModules::Customers);
        auto *list = body()->customerList()->findChild<QListView *>(u"entity-list"_s);
        if (!QTest::qWaitFor([list] { return list->isVisible() && list->model()->rowCount() > 0; }, 10000))
            return nullptr;
        if (!qobject_cast<_EntityFormDialog *>(body()->openPane())) {
            const QModelIndex first = list->model()->index(0, 0);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
        }
        _EntityFormDialog *form = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    form = qobject_cast<_EntityFormDialog *>(body()->openPane());
                    return form && form->isVisible() && !form->state()->lookupsLoading();
                },
                10000))
            return nullptr;
        auto *button = form->findChild<QPushButton *>(u"entity-tab-%1"_s.arg(tab));
        if (!button)
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        if (!QTest::qWaitFor(
                [&] {
                    QTableWidget *table = form->tabTable();
                    return form->state()->tabRows(tab).has_value() && table && table->isVisible() &&
                           table->rowCount() > 0;
                },
                10000))
            return nullptr;
        settleLayout();
        return form->tabTable();
    }

    // The row's buttons stand inside the table as it shows, unscrolled.
    static void actionsInView(QTableWidget *table)
    {
        const int actions = table->columnCount() - 1;
        QVERIFY2(cellInView(table, 0, actions), qPrintable(QString::number(shownCell(table, 0, actions).right())));
        auto *edit = VlTableFit::of(table)->cellWidget(0, actions)->findChild<QToolButton *>(u"entity-row-edit"_s);
        QVERIFY(edit && edit->isVisible());
        // In the table's rows as the window shows them (the keys stand in its pinned part).
        const QRect button(edit->mapTo(table->window(), QPoint()), edit->size());
        const QRect rows(table->viewport()->mapTo(table->window(), QPoint()), table->viewport()->size());
        QVERIFY(rows.contains(button));
    }

private Q_SLOTS:
    void initTestCase()
    {
        setUpProcess();
        WalkFit::watch();
    }

    // The rule itself: room left over is handed out, a shortfall is taken from what the
    // columns that may give way hold above their least, and below the least widths the
    // columns keep them (the table scrolls).
    void widthsForTheRoom_data()
    {
        QTest::addColumn<QList<int>>("least");
        QTest::addColumn<QList<int>>("wanted");
        QTest::addColumn<int>("room");
        QTest::addColumn<QList<int>>("fixed");
        QTest::addColumn<bool>("spread");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("room left to the last")
            << QList<int>{50, 50} << QList<int>{100, 100} << 300 << QList<int>{} << false << QList<int>{100, 200};
        QTest::newRow("room left shared, the fixed kept") << QList<int>{50, 50, 40} << QList<int>{100, 100, 40} << 341
                                                          << QList<int>{2} << true << QList<int>{150, 151, 40};
        QTest::newRow("exactly the room")
            << QList<int>{50, 50} << QList<int>{100, 100} << 200 << QList<int>{} << false << QList<int>{100, 100};
        QTest::newRow("short: each gives by its share") << QList<int>{50, 50, 40} << QList<int>{150, 100, 40} << 240
                                                        << QList<int>{2} << false << QList<int>{116, 84, 40};
        QTest::newRow("short to the least")
            << QList<int>{50, 50} << QList<int>{150, 100} << 100 << QList<int>{} << false << QList<int>{50, 50};
        QTest::newRow("below the least: the table scrolls") << QList<int>{80, 60, 40} << QList<int>{150, 100, 40} << 120
                                                            << QList<int>{2} << false << QList<int>{80, 60, 40};
        QTest::newRow("wanted under the least")
            << QList<int>{90, 50} << QList<int>{40, 50} << 140 << QList<int>{} << false << QList<int>{90, 50};
    }
    void widthsForTheRoom()
    {
        QFETCH(QList<int>, least);
        QFETCH(QList<int>, wanted);
        QFETCH(int, room);
        QFETCH(QList<int>, fixed);
        QFETCH(bool, spread);
        QFETCH(QList<int>, expected);
        QCOMPARE(VlColumnFit::widths(least, wanted, room, fixed,
                                     spread ? VlColumnFit::Room::Spread : VlColumnFit::Room::ToLast),
                 expected);
    }
    void init()
    {
        setUpProgram();
        // The customers with their sub-records (addresses, prices) as the demo keeps them.
        FakeListData::installCustomerRecords(*_server, FakeListData::CustomerBook(FakeListData::customers()));
        // The documents with their lines and amounts, the article with price rules, the document
        // search and the current accounts.
        FakeListData::RecordBook records;
        QList<FakeListData::Row> articles = FakeListData::articles();
        articles.prepend({{u"Referencia"_s, u"CAFE"_s},
                          {u"Descricao"_s, u"Café"_s},
                          {u"Preco_Venda"_s, u"0,80"_s},
                          {u"Activo"_s, u"1"_s}});
        records.setArticles(articles);
        FakeListData::installRecords(*_server, records);
        FakeListData::installCatalogLookups(*_server);
        FakeDocumentStore(records).install(*_server);
        FakeDocumentFinder().install(*_server);
    }
    void cleanup()
    {
        _view = nullptr;
        delete _window;
        _window = nullptr;
        tearDownProgram();
    }

    void tablesFitTheWindow_data() { languageRows({u"pt-PT"_s, u"es-ES"_s, u"fr-FR"_s}); }
    // At 1280x800 every table's columns fit: no sideways bar, every heading whole, the
    // address's and the price's edit button in view.
    void tablesFitTheWindow()
    {
        QFETCH(QString, language);
        startWindow(language, 1280);

        selectModule(WorkspaceModules::Customers);
        auto *customers = body()->customerList()->findChild<QListView *>(u"entity-list"_s);
        QTRY_VERIFY(customers->isVisible() && customers->model()->rowCount() > 0);
        barFollowsTheColumns(customers, false);
        if (QTest::currentTestFailed())
            return;

        for (const int module : {WorkspaceModules::Catalogue, WorkspaceModules::Categories}) {
            selectModule(module);
            auto *results = body()->findChild<QTableView *>(u"result-table"_s);
            QTRY_VERIFY(results && results->isVisible() && results->model()->rowCount() > 0);
            settleLayout();
            barFollowsTheColumns(results, false);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(columnsWidth(results) <= results->viewport()->width(),
                     qPrintable(u"%1 > %2"_s.arg(columnsWidth(results)).arg(results->viewport()->width())));
            headingsWhole(results);
            if (QTest::currentTestFailed())
                return;
            const QStringList faults = faultsOf(results, _window);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        }

        for (const int tab : {kAddresses, kPrices}) {
            QTableWidget *table = openCustomerTab(tab);
            QVERIFY(table);
            barFollowsTheColumns(table, false);
            if (QTest::currentTestFailed())
                return;
            headingsWhole(table);
            if (QTest::currentTestFailed())
                return;
            actionsInView(table);
            if (QTest::currentTestFailed())
                return;
            const QStringList faults = faultsOf(table, _window);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        }
    }

    void narrowTablesScrollFromTheLeft_data() { languageRows({u"pt-PT"_s, u"es-ES"_s, u"fr-FR"_s}); }
    // In a narrow window the prices' headings take more lines before the table scrolls; where
    // it still does, it scrolls sideways from its left edge, its headings whole, and the edit
    // button stays in view without scrolling.
    void narrowTablesScrollFromTheLeft()
    {
        QFETCH(QString, language);
        startWindow(language, 760);
        QPointer<QTableWidget> table = openCustomerTab(kPrices);
        QVERIFY(table);
        barFollowsTheColumns(table, columnsWidth(table) > table->viewport()->width());
        if (QTest::currentTestFailed())
            return;
        headingsWhole(table);
        if (QTest::currentTestFailed())
            return;
        actionsInView(table);
        if (QTest::currentTestFailed())
            return;

        // The catalogue scrolls too, from its left edge, when its columns are wider than the table.
        selectModule(WorkspaceModules::Catalogue);
        auto *results = body()->findChild<QTableView *>(u"result-table"_s);
        QTRY_VERIFY(results && results->isVisible() && results->model()->rowCount() > 0);
        settleLayout();
        barFollowsTheColumns(results, columnsWidth(results) > results->viewport()->width());
        if (QTest::currentTestFailed())
            return;
        headingsWhole(results);
        if (QTest::currentTestFailed())
            return;

        // Widened, the same table fits again and its buttons go back to the row's end.
        table = openCustomerTab(kPrices);
        QVERIFY(table);
        _window->resize(1280, 800);
        QTRY_COMPARE(table->horizontalScrollBar()->maximum(), 0);
        barFollowsTheColumns(table, false);
        if (QTest::currentTestFailed())
            return;
        const int actions = table->columnCount() - 1;
        QCOMPARE(table->horizontalHeader()->visualIndex(actions), actions);
        actionsInView(table);
        if (QTest::currentTestFailed())
            return;
    }
    void narrowListsKeepAmountsAndIdentifiers_data() { languageRows({u"pt-PT"_s, u"de-DE"_s, u"fr-FR"_s}); }
    // At 760 px the Documento list, the customers and the document search show every amount and
    // identifier whole and in view without scrolling sideways; free text gives way first; an
    // identifier column is as wide as its longest value (or its heading's longest word), not as
    // its set width; where the rest still scrolls, the sideways bar sits right under the rows;
    // and the walk finds nothing cut in any of them.
    void narrowListsKeepAmountsAndIdentifiers()
    {
        QFETCH(QString, language);
        startWindow(language, 760);

        selectModule(WorkspaceModules::Documents);
        VlResultTableView *results = body()->resultView();
        QTableView *table = results->table();
        QTRY_VERIFY(table->isVisible() && table->model()->rowCount() > 1);
        settleLayout();
        const auto &columns = body()->resultView()->model()->columns();
        for (int c = 0; c < columns.size(); ++c) {
            const bool amount = columns.at(c).numeric;
            int widest = 0;
            for (int r = 0; r < table->model()->rowCount(); ++r)
                widest = std::max(widest, VlCellDelegate::neededWidth(
                                              table, table->model()->index(r, c).data().toString(), table->font()));
            if (amount || c == 0) {
                QVERIFY2(table->columnWidth(c) >= widest, qPrintable(columns.at(c).label));
                QVERIFY2(cellInView(table, 0, c), qPrintable(columns.at(c).label));
            }
            // The document's number: its values' width (or its heading's), not the width set.
            if (c == 0)
                QVERIFY2(table->columnWidth(c) <= std::max(widest, VlColumnFit::headingWidth(table, c)) + 1,
                         qPrintable(QString::number(table->columnWidth(c))));
        }
        if (table->horizontalScrollBar()->isVisible()) {
            const int rowsEnd = table->viewport()->mapTo(table, QPoint(0, table->verticalHeader()->length())).y();
            const int barTop = table->horizontalScrollBar()->mapTo(table, QPoint()).y();
            QVERIFY2(std::abs(barTop - rowsEnd) <= 2, qPrintable(u"%1 %2"_s.arg(barTop).arg(rowsEnd)));
        }
        QTableView *pinned = results->pinnedAmounts();
        for (const QWidget *part : {static_cast<QWidget *>(table), static_cast<QWidget *>(pinned)}) {
            const QStringList faults = part ? faultsOf(part, _window) : QStringList();
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        }

        // The customers: every code and VAT number whole.
        selectModule(WorkspaceModules::Customers);
        auto *customers = body()->customerList()->findChild<QListView *>(u"entity-list"_s);
        QTRY_VERIFY(customers->isVisible() && customers->model()->rowCount() > 0);
        settleLayout();
        const QString shown = WalkFit::faults(_window).join(u'\n');
        for (int r = 0; r < customers->model()->rowCount(); ++r) {
            const VlRow row = customers->model()->index(r, 0).data(VlCustomerListModel::RowRole).value<VlRow>();
            for (const QString &identifier : {row.value(u"Contribuinte"_s), VlCustomerListModel::codeText(row)})
                QVERIFY2(identifier.isEmpty() || !shown.contains(identifier), qPrintable(identifier + u"\n"_s + shown));
        }
        // The code's column is as wide as its longest code with its marks, or as its heading:
        // no set width kept for short codes while the names and addresses give way.
        auto *codeHeading = body()->customerList()->findChild<QPushButton *>(u"entity-sort-code"_s);
        QVERIFY(codeHeading);
        int longestCode = 0;
        for (int r = 0; r < customers->model()->rowCount(); ++r) {
            const VlRow row = customers->model()->index(r, 0).data(VlCustomerListModel::RowRole).value<VlRow>();
            const int marks = EntityCellsPainter::statusIconsWidth(row);
            longestCode = std::max(longestCode, (marks ? marks + 6 : 0) + customers->fontMetrics().horizontalAdvance(
                                                                              VlCustomerListModel::codeText(row)));
        }
        // The rows' inset and a pixel of rounding.
        const int codeRoom = std::max(codeHeading->sizeHint().width(), longestCode + 10) + 2;
        QVERIFY2(codeHeading->width() <= codeRoom, qPrintable(u"%1 > %2"_s.arg(codeHeading->width()).arg(codeRoom)));

        // The documents found: their amounts in view beside the state and PDF cells.
        selectModule(WorkspaceModules::DocumentSearch);
        VlDocumentSearchPanel *search = nullptr;
        QTRY_VERIFY((search = workspace()->findChild<VlDocumentSearchPanel *>()) && search->filters()->prepared());
        search->filters()->startDate = u"2023-01-01"_s;
        search->searchButton()->click();
        auto *found = search->resultsTable()->findChild<QTableWidget *>(u"document-search-table"_s);
        QTRY_VERIFY(found->isVisible() && found->rowCount() > 0 && !search->resultsTable()->busy());
        settleLayout();
        // In view, in the table or pinned with the state and PDF cells.
        for (const int amount : {5, 6})
            QVERIFY2(cellInView(found, 0, amount), qPrintable(found->horizontalHeaderItem(amount)->text()));
        QTableView *amounts = VlTableFit::of(found)->pinnedPart();
        for (const QWidget *part : {static_cast<QWidget *>(found), static_cast<QWidget *>(amounts)}) {
            const QStringList faults = part ? faultsOf(part, _window) : QStringList();
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        }
    }

    void pagesEndWhereTheirContentEnds_data() { languageRows({u"pt-PT"_s, u"de-DE"_s, u"fr-FR"_s}); }
    // A page ends where its content ends: the current account before a search at 1280 x 800 and
    // the document search before a search at 760 have nothing to scroll, and the walk finds
    // nothing cut on them; the article's price rules stand in a table as tall as its rows, with
    // NOVO and the paging keys right under it, in view.
    void pagesEndWhereTheirContentEnds()
    {
        QFETCH(QString, language);
        startWindow(language, 1280);
        auto *page = workspace()->findChild<QScrollArea *>(u"workspace-body-scroll"_s);
        // After a list of documents, as a day goes.
        selectModule(WorkspaceModules::Documents);
        QTRY_VERIFY(body()->resultView()->table()->model()->rowCount() > 1);
        selectModule(WorkspaceModules::CurrentAccount);
        QTRY_VERIFY(workspace()->findChild<QWidget *>(u"account-customer"_s));
        settleLayout();
        QCOMPARE(page->verticalScrollBar()->maximum(), 0);
        QStringList faults = faultsOf(page, _window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        _window->resize(760, 800);
        selectModule(WorkspaceModules::DocumentSearch);
        VlDocumentSearchPanel *search = nullptr;
        QTRY_VERIFY((search = workspace()->findChild<VlDocumentSearchPanel *>()) && search->filters()->prepared());
        settleLayout();
        QCOMPARE(page->verticalScrollBar()->maximum(), 0);
        faults = faultsOf(page, _window);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        _window->resize(1280, 800);
        selectModule(WorkspaceModules::Catalogue);
        VlRow coffee;
        coffee.insert(u"Referencia"_s, u"CAFE"_s);
        (void)body()->records()->_openCatalog(coffee);
        QPushButton *pricesTab = nullptr;
        QTRY_VERIFY((pricesTab = workspace()->findChild<QPushButton *>(u"catalog-tab-2"_s)) && pricesTab->isVisible());
        QTest::mouseClick(pricesTab, Qt::LeftButton);
        CatalogPricesPanel *prices = nullptr;
        QTRY_VERIFY((prices = workspace()->findChild<CatalogPricesPanel *>()) && prices->table()->rowCount() == 2);
        settleLayout();
        QTableWidget *rules = prices->table();
        const int rowsHeight = 2 * rules->frameWidth() + rules->horizontalHeader()->height() +
                               rules->verticalHeader()->length() +
                               (rules->horizontalScrollBar()->isVisible() ? rules->horizontalScrollBar()->height() : 0);
        QVERIFY2(rules->height() <= rowsHeight + 2, qPrintable(u"%1 %2"_s.arg(rules->height()).arg(rowsHeight)));
        QPushButton *add = prices->newButton();
        const QRect seen(add->mapTo(page->viewport(), QPoint()), add->size());
        QVERIFY2(page->viewport()->rect().contains(seen), qPrintable(u"%1 %2"_s.arg(seen.y()).arg(seen.bottom())));
        QVERIFY2(seen.top() - rules->mapTo(page->viewport(), QPoint(0, rules->height())).y() < 40,
                 qPrintable(QString::number(seen.top())));
    }

    void theSelectedTabFitsInItsFont_data() { languageRows({u"pt-PT"_s, u"de-DE"_s, u"nl-NL"_s}); }
    // At 760 px the customer record's selected tab (its label bold) shows its whole label in the
    // font it is drawn in ("Stammdaten", not "tammdate"), as every other tab does.
    void theSelectedTabFitsInItsFont()
    {
        QFETCH(QString, language);
        startWindow(language, 760);
        QVERIFY(openCustomerTab(kAddresses));
        auto *form = qobject_cast<_EntityFormDialog *>(body()->openPane());
        for (const QString &name : {u"entity-tab-0"_s, u"entity-tab-2"_s}) {
            QTest::mouseClick(form->findChild<QPushButton *>(name), Qt::LeftButton);
            settleLayout();
            for (QPushButton *tab : form->findChildren<QPushButton *>()) {
                if (!tab->objectName().startsWith(u"entity-tab-"_s) || !tab->isVisible() || tab->toolTip().isEmpty())
                    continue;
                tab->ensurePolished();
                const int drawn = QFontMetrics(tab->font()).horizontalAdvance(tab->text());
                QVERIFY2(drawn <= tab->width() - 12, qPrintable(tab->text() + u' ' + QString::number(drawn) + u' ' +
                                                                QString::number(tab->width())));
                QCOMPARE(tab->text(), tab->toolTip());
            }
        }
    }

    // In German at 1280 x 800, the kanban's ANLEGEN that could not be confirmed becomes
    // "ERSTELLUNG BESTÄTIGEN": the window keeps its size and every key of the page stays in it.
    void aLongerKeyNeverGrowsTheWindow()
    {
        FakeKanbanBackoffice().install(*_server);
        startWindow(u"de-DE"_s, 1280);
        const QSize before = _window->size();
        workspace()->findChild<QAbstractButton *>(u"workspace-shortcut-2"_s)->click();
        QPushButton *create = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((create = _window->findChild<QPushButton *>(u"kanban-create"_s)) &&
                                     create->isVisible() && create->isEnabled(),
                                 10000);
        auto *screen = _window->findChild<KanbanScreen *>();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->state()->loading && !screen->state()->busy, 10000);
        screen->state()->setRefreshMinutes(0);
        _server->failOn(u"Kanban.Create"_s, 1, FakeSoapReply::fault(u"Servidor ocupado"_s));
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->state()->busy && screen->state()->pendingCardId, 10000);
        QTRY_COMPARE(create->text(), u"ERSTELLUNG BESTÄTIGEN"_s);
        settleLayout();
        QCOMPARE(_window->size(), before);
        for (QWidget *key : {static_cast<QWidget *>(create), screen->findChild<QWidget *>(u"kanban-filter"_s)})
            QVERIFY2(_window->rect().contains(QRect(key->mapTo(_window, QPoint()), key->size())),
                     qPrintable(key->objectName()));
        // A picture of the page, when VELMORA_NARROW_PICTURES names a folder.
        if (const QString folder = qEnvironmentVariable("VELMORA_NARROW_PICTURES"); !folder.isEmpty())
            _window->grab().save(folder + u"/de-kanban-confirm-creation-1280.png"_s);
    }

    // The company's name in view after every resize, as at sign-in.
    void theTopBarKeepsTheCompanyInView()
    {
        startWindow(u"pt-PT"_s, 1280);
        auto *company = workspace()->findChild<QWidget *>(u"workspace-company-area"_s);
        auto *strip = workspace()->findChild<QScrollArea *>(u"workspace-shortcut-strip"_s);
        QVERIFY(company && strip);
        for (const int width : {760, 900, 1100, 760, 1280}) {
            _window->resize(width, 800);
            QTRY_VERIFY2(
                strip->viewport()->rect().contains(QRect(company->mapTo(strip->viewport(), QPoint()), company->size())),
                qPrintable(QString::number(width)));
        }
    }

    void narrowDocumentFormShowsItsKeys_data() { languageRows({u"pt-PT"_s, u"de-DE"_s, u"fr-FR"_s}); }
    // A document opened at 760 px, a draft and then a finalised one: its command keys (the
    // finalised one's A4 too) stand in view and the page has one vertical scroll bar, not two.
    void narrowDocumentFormShowsItsKeys()
    {
        QFETCH(QString, language);
        startWindow(language, 760);
        selectModule(WorkspaceModules::Documents);
        // The keys of the drawing now shown (an earlier one may still be on its way out).
        const auto shownKey = [this](const QString &key) -> QPushButton * {
            for (QPushButton *button : workspace()->findChildren<QPushButton *>(key))
                if (button->isVisible())
                    return button;
            return nullptr;
        };
        const auto formsShown = [this] {
            int shown = 0;
            for (const QWidget *form : workspace()->findChildren<QWidget *>(u"document-form"_s))
                shown += form->isVisible() ? 1 : 0;
            return shown;
        };
        const QStringList draftKeys{u"action-back"_s, u"action-save"_s, u"action-close"_s};
        const QList<QPair<QString, QStringList>> documents{{u"1000"_s, draftKeys},
                                                           {u"999"_s, draftKeys + QStringList{u"action-a4"_s}}};
        for (const auto &[number, keys] : documents) {
            VlRow invoice;
            invoice.insert(u"Documento"_s, number);
            (void)body()->records()->_openDocument(invoice);
            // One form on screen, the one opened: the finalised one's A4 tells it from the draft.
            QTRY_VERIFY(formsShown() == 1 && shownKey(keys.last()));
            settleLayout();
            for (const QString &key : keys) {
                QPushButton *button = shownKey(key);
                QVERIFY2(button, qPrintable(number + u' ' + key));
                const QRect place(button->mapTo(_window, QPoint()), button->size());
                QVERIFY2(_window->rect().contains(place),
                         qPrintable(number + u' ' + key + u' ' + QString::number(place.right())));
            }
            int bars = 0;
            for (const QScrollBar *bar : _window->findChildren<QScrollBar *>())
                if (bar->orientation() == Qt::Vertical && bar->isVisible() && bar->parentWidget() &&
                    qobject_cast<QScrollArea *>(bar->parentWidget()->parentWidget()))
                    ++bars;
            QVERIFY2(bars <= 1, qPrintable(number + u' ' + QString::number(bars)));
        }
    }
};

QTEST_MAIN(TestTableFit)
#include "tst_table_fit.moc"
