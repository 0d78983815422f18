// A walk at 760 px through every screen of the workspace that shows a table, against the demo
// back-office in the real window: each table it meets (found as the window shows it, not from a
// list of names) goes through the program's one fit, shows its identifiers and amounts in view
// without scrolling sideways, its pinned part level with its rows and its header, and every
// heading's words whole; widened to 1280 px and narrowed again it shows the same; and no step of
// the walk changes the window's size.
#include "fake_customer_book.h"
#include "fake_debt_receipt.h"
#include "fake_document_finder.h"
#include "fake_document_store.h"
#include "fake_list_data.h"
#include "fake_record_data.h"
#include "program_window.h"

#include "documents/debt_receipt_view_state.h"
#include "documents/ui/account_panel.h"
#include "documents/ui/debt_receipt_view.h"
#include "documents/ui/document_search_panel.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_service.h"
#include "foundation/ui/vl_column_fit.h"
#include "foundation/ui/vl_table_fit.h"
#include "workspace/entity_form_dialog_state.h"
#include "workspace/module_table.h"
#include "workspace/ui/entity_form_dialog.h"
#include "workspace/ui/vl_customer_list.h"
#include "workspace/vl_account_filters.h"
#include "workspace/vl_document_search_filters.h"
#include "workspace/vl_list_loader.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestNarrowWalk : public ProgramWindowFixture
{
    Q_OBJECT

    QStringList _faults;
    QSize _size;
    QSet<QString> _met; // the tables the walk met, by name

    void fault(const QString &where, const QString &what) { _faults.append(where + u": "_s + what); }

    // Every table the window shows now (its pinned parts are looked at with it).
    QList<QTableView *> tablesShown() const
    {
        QList<QTableView *> out;
        for (QTableView *view : _window->findChildren<QTableView *>())
            if (view->isVisible() && !view->objectName().endsWith(u"-pinned"_s) && view->model() &&
                view->model()->rowCount() > 0)
                out.append(view);
        return out;
    }

    // Where the window shows a cell, in its coordinates: in the pinned part where that part shows
    // the cell's column, else in the table.
    QRect shownCell(const QTableView *table, int row, int column) const
    {
        const VlTableFit *fit = VlTableFit::of(table);
        QTableView *part = fit ? fit->pinnedPart() : nullptr;
        const QTableView *view = part && part->isVisible() && !part->isColumnHidden(column) ? part : table;
        const QRect cell = view->visualRect(view->model()->index(row, column));
        return {view->viewport()->mapTo(_window, cell.topLeft()), cell.size()};
    }

    // What the table shows of a row's cells, by column: the layout compared after a resize.
    QStringList layoutOf(const QTableView *table) const
    {
        QStringList out;
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            const QRect cell = shownCell(table, 0, c);
            out.append(u"%1:%2+%3"_s.arg(c).arg(cell.x()).arg(cell.width()));
        }
        return out;
    }

    // The rules every table meets, as the window stands (its sideways scroll at the start).
    void lookAtTables(const QString &where)
    {
        settleLayout();
        if (_window->size() != _size)
            fault(where, u"the window's size became %1 x %2"_s.arg(_window->width()).arg(_window->height()));
        for (QTableView *table : tablesShown()) {
            const QString at = where + u" "_s + table->objectName();
            _met.insert(table->objectName());
            const VlTableFit *fit = VlTableFit::of(table);
            if (!fit) {
                fault(at, u"the table does not go through the fit"_s);
                continue;
            }
            const QRect rows(table->viewport()->mapTo(_window, QPoint()), table->viewport()->size());
            QTableView *part = fit->pinnedPart();
            const bool partShown = part && part->isVisible();
            const QRect partPlace = partShown ? QRect(part->mapTo(_window, QPoint()), part->size()) : QRect();
            QHeaderView *header = table->horizontalHeader();
            for (int c = 0; c < table->model()->columnCount(); ++c) {
                const QString heading = table->model()->headerData(c, Qt::Horizontal).toString();
                const QString column = heading.isEmpty() ? QString::number(c) : heading;
                if (header->sectionSize(c) < VlColumnFit::headingWidth(table, c))
                    fault(at, u"the heading \"%1\" is cut"_s.arg(heading));
                const VlColumnKind kind = fit->kind(c);
                if (kind != VlColumnKind::Key && kind != VlColumnKind::Amount)
                    continue;
                const QRect cell = shownCell(table, 0, c);
                const bool inPart = partShown && !part->isColumnHidden(c);
                if (!rows.contains(cell) || (!inPart && partShown && cell.intersects(partPlace)))
                    fault(at, u"\"%1\" is not in view (%2..%3)"_s.arg(column).arg(cell.left()).arg(cell.right()));
            }
            if (!partShown)
                continue;
            // The pinned part level with the table: its header beside the header, each row
            // beside its row.
            QHeaderView *partHeader = part->horizontalHeader();
            if (partHeader->mapTo(_window, QPoint()).y() != header->mapTo(_window, QPoint()).y() ||
                partHeader->height() != header->height())
                fault(at, u"the pinned part's header is not level with the table's"_s);
            for (int r = 0; r < std::min(6, table->model()->rowCount()); ++r)
                if (part->viewport()->mapTo(_window, QPoint(0, part->rowViewportPosition(r))).y() !=
                        table->viewport()->mapTo(_window, QPoint(0, table->rowViewportPosition(r))).y() ||
                    part->rowHeight(r) != table->rowHeight(r))
                    fault(at, u"the pinned part's row %1 is not level with the table's"_s.arg(r + 1));
        }
    }

    // A picture of the window, when VELMORA_NARROW_PICTURES names a folder.
    void picture(const QString &where) const
    {
        const QString folder = qEnvironmentVariable("VELMORA_NARROW_PICTURES");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        // The page scrolled to its table, as a user scrolls to it.
        if (auto *page = workspace()->findChild<QScrollArea *>(u"workspace-body-scroll"_s);
            page && !tablesShown().isEmpty())
            page->ensureWidgetVisible(tablesShown().first(), 0, 200);
        QString name = where;
        name.replace(u' ', u'-');
        _window->grab().save(u"%1/%2-%3-%4.png"_s.arg(folder, VlTranslations::code(), name).arg(_window->width()));
    }

    // The screen as it stands at 760 px, then widened to 1280 and narrowed again: the same.
    void walkScreen(const QString &where)
    {
        lookAtTables(where);
        picture(where);
        QHash<QTableView *, QStringList> before;
        for (QTableView *table : tablesShown())
            before.insert(table, layoutOf(table));
        _window->resize(1280, 800);
        _size = _window->size();
        lookAtTables(where + u" at 1280 px"_s);
        picture(where);
        _window->resize(760, 800);
        _size = _window->size();
        lookAtTables(where + u" narrowed again"_s);
        for (QTableView *table : tablesShown())
            if (before.contains(table) && before.value(table) != layoutOf(table))
                fault(where, table->objectName() + u" is laid out otherwise after widening and narrowing: "_s +
                                 before.value(table).join(u' ') + u" / "_s + layoutOf(table).join(u' '));
    }

private Q_SLOTS:
    void initTestCase() { setUpProcess(); }
    void init()
    {
        setUpProgram();
        FakeListData::installCustomerRecords(*_server, FakeListData::CustomerBook(FakeListData::customers()));
        FakeListData::RecordBook records;
        FakeListData::installRecords(*_server, records);
        FakeListData::installCatalogLookups(*_server);
        FakeDocumentStore(records).install(*_server);
        FakeDocumentFinder().install(*_server);
        FakeDebtReceipt().install(*_server);
    }
    void cleanup()
    {
        _view = nullptr; // the window's
        delete _window;
        _window = nullptr;
        tearDownProgram();
    }

    void walk_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &language : {u"de-DE"_s, u"nl-NL"_s})
            QTest::newRow(qPrintable(language.left(2))) << language;
    }
    void walk()
    {
        QFETCH(QString, language);
        _faults.clear();
        _met.clear();
        startWindow(language, 760);
        _size = _window->size();

        for (const int module : {WorkspaceModules::Documents, WorkspaceModules::Catalogue, WorkspaceModules::Categories,
                                 WorkspaceModules::Fiscal}) {
            selectModule(module);
            walkScreen(u"module %1"_s.arg(module));
        }

        // A customer's record, tab by tab.
        selectModule(WorkspaceModules::Customers);
        auto *list = body()->customerList()->findChild<QListView *>(u"entity-list"_s);
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible() && list->model()->rowCount() > 0, 10000);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        _EntityFormDialog *form = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (form = qobject_cast<_EntityFormDialog *>(body()->openPane())) && !form->state()->lookupsLoading(), 10000);
        for (const int tab : _EntityFormDialogState::tabBar()) {
            auto *button = form->findChild<QPushButton *>(u"entity-tab-%1"_s.arg(tab));
            if (!button || !button->isEnabled())
                continue;
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!form->state()->tabLoading(), 10000);
            walkScreen(u"customer tab %1"_s.arg(tab));
        }

        // The current account of the first customer.
        selectModule(WorkspaceModules::CurrentAccount);
        VlAccountPanel *account = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((account = _window->findChild<VlAccountPanel *>()) &&
                                     !account->filters()->customers().isEmpty() &&
                                     !account->filters()->customersLoading(),
                                 10000);
        // The customer whose movements the demo's books hold, all its addresses.
        _server->setHandler(u"Entity.Address.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Codigo_Morada"_s, u"M1"_s}, {u"Morada1"_s, u"Rua da Sé 12"_s}}});
        });
        (void)account->filters()->_changeAccountEntity(u"C0300"_s);
        QTRY_COMPARE_WITH_TIMEOUT(account->filters()->address(), u"%"_s, 10000);
        account->filters()->setStartDate(u"2020-01-01"_s);
        QTRY_VERIFY_WITH_TIMEOUT(account->searchButton()->isEnabled(), 10000);
        QTest::mouseClick(account->searchButton(), Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(account->grid()->table()->rowCount() > 0,
                                  qPrintable(body()->loader()->errorText().value_or(u"no rows"_s) + u" "_s +
                                             account->filters()->startDate() + u" "_s +
                                             account->currencyField()->currentText()),
                                  10000);
        walkScreen(u"current account"_s);

        // The debts of the first customer that has any.
        workspace()->state()->_select(WorkspaceModules::DebtReceipt);
        DebtReceiptView *debts = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((debts = _window->findChild<DebtReceiptView *>()) && !debts->state()->loading(),
                                 10000);
        for (const VelmoraRow &customer : debts->state()->entityRows()) {
            (void)debts->state()->chooseEntity(customer.value(u"Entidade"_s));
            QTRY_VERIFY_WITH_TIMEOUT(!debts->state()->loading(), 10000);
            (void)debts->state()->search();
            QTRY_VERIFY_WITH_TIMEOUT(!debts->state()->loading(), 10000);
            if (!debts->state()->selection().rows().isEmpty())
                break;
        }
        walkScreen(u"debts"_s);

        // The documents found.
        selectModule(WorkspaceModules::DocumentSearch);
        VlDocumentSearchPanel *search = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (search = _window->findChild<VlDocumentSearchPanel *>()) && search->filters()->prepared(), 10000);
        search->filters()->startDate = u"2023-01-01"_s;
        search->searchButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!search->resultsTable()->busy() && !search->resultsTable()->shownRows().isEmpty(),
                                 10000);
        walkScreen(u"document search"_s);

        QVERIFY2(_faults.isEmpty(), qPrintable(_faults.join(u'\n')));
        // The walk met the tables of these screens with their rows.
        for (const QString &name : {u"result-table"_s, u"entity-tab-table"_s, u"account-grid-table"_s, u"debt-grid"_s,
                                    u"document-search-table"_s})
            QVERIFY2(_met.contains(name), qPrintable(QStringList(_met.values()).join(u", "_s)));
    }
};

QTEST_MAIN(TestNarrowWalk)
#include "tst_narrow_walk.moc"
