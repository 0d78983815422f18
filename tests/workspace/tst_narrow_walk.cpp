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
#include "system/walk_driver.h"

#include "documents/debt_receipt_view_state.h"
#include "documents/ui/account_panel.h"
#include "documents/ui/debt_receipt_view.h"
#include "documents/ui/document_form_dialog.h"
#include "documents/ui/document_search_panel.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_service.h"
#include "foundation/ui/vl_cell_delegate.h"
#include "foundation/ui/vl_column_fit.h"
#include "foundation/ui/vl_table_fit.h"
#include "workspace/entity_form_dialog_state.h"
#include "workspace/module_table.h"
#include "workspace/ui/entity_form_dialog.h"
#include "workspace/ui/vl_customer_list.h"
#include "workspace/vl_account_filters.h"
#include "workspace/vl_document_search_filters.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_record_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestNarrowWalk : public ProgramWindowFixture
{
    Q_OBJECT

    QStringList _faults;
    QSize _size;
    QSet<QString> _met; // the tables the walk met, by name
    QTemporaryDir _demoWork;
    std::unique_ptr<WalkProgram::DemoServer> _demo;

    void fault(const QString &where, const QString &what) { _faults.append(where + u": "_s + what); }

    // Fails with every fault the walk met, each on a line of its own.
    void report() const
    {
        for (const QString &fault : _faults)
            qWarning().noquote() << "narrow:" << fault;
        QVERIFY2(_faults.isEmpty(), qPrintable(u"%1 faults (listed above)"_s.arg(_faults.size())));
    }

    // The walk through the demo's screens taps, chooses and waits as a user does (the walks'
    // driver); where it looks, this walk looks at every table shown.
    class Driver : public WalkProgram::WalkDriver
    {
    public:
        explicit Driver(TestNarrowWalk &walk) : WalkDriver(demoUser), _walk(walk) {}
        void add(const QString &where, const QString &what) override { _walk.fault(where, what); }
        void look(const QString &where) override
        {
            settle();
            _walk.walkScreen(where);
        }
        QAbstractButton *button(const QString &objectName) override
        {
            return qobject_cast<QAbstractButton *>(widget(objectName));
        }

    protected:
        QString tabTitle(QAbstractButton *tab, const QString &, const QString &number) override
        {
            return tab->text().isEmpty() ? number : tab->text();
        }
        QString tabTitle(QTabBar *bar, int index) override { return bar->tabText(index); }

    private:
        TestNarrowWalk &_walk;
    };

    // Every table shown now, in the window and in the dialogs over it (its pinned parts are
    // looked at with it).
    static QList<QTableView *> tablesShown()
    {
        QList<QTableView *> out;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                for (QTableView *view : top->findChildren<QTableView *>())
                    if (view->isVisible() && !view->objectName().endsWith(u"-pinned"_s) && view->model() &&
                        view->model()->rowCount() > 0)
                        out.append(view);
        return out;
    }

    // The dialogs shown over the window.
    static QList<QWidget *> dialogsShown()
    {
        QList<QWidget *> out;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && qobject_cast<QDialog *>(top))
                out.append(top);
        return out;
    }

    // A place in a widget, in the coordinates of the window or dialog it stands in.
    static QRect placeOf(const QWidget *widget, const QRect &rect)
    {
        return {widget->mapTo(widget->window(), rect.topLeft()), rect.size()};
    }

    // Where a cell is shown, in its window's coordinates: in the pinned part where that part
    // shows the cell's column, else in the table.
    static QRect shownCell(const QTableView *table, int row, int column)
    {
        const VlTableFit *fit = VlTableFit::of(table);
        QTableView *part = fit ? fit->pinnedPart() : nullptr;
        const QTableView *view = part && part->isVisible() && !part->isColumnHidden(column) ? part : table;
        return placeOf(view->viewport(), view->visualRect(view->model()->index(row, column)));
    }

    // Whether a place of a table reaches past the sides of a page that holds the table and
    // scrolls sideways (the part of it the page shows).
    static bool cutSideways(const QTableView *table, const QRect &place)
    {
        for (QWidget *up = table->parentWidget(); up; up = up->parentWidget())
            if (auto *area = qobject_cast<QAbstractScrollArea *>(up)) {
                const QRect shown = placeOf(area->viewport(), area->viewport()->rect());
                if (place.left() < shown.left() || place.right() > shown.right())
                    return true;
            }
        return false;
    }

    // What the table shows of a row's cells, by column: the layout compared after a resize.
    static QStringList layoutOf(const QTableView *table)
    {
        QStringList out;
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            const QRect cell = shownCell(table, 0, c);
            out.append(u"%1:%2+%3"_s.arg(c).arg(cell.x()).arg(cell.width()));
        }
        return out;
    }

    // Whether a heading is shown whole: as wide as its longest word, and where its section is
    // narrower than its one line, drawn on lines of its own within the header's height.
    static std::optional<QString> headingCut(const QTableView *table, int column)
    {
        const QHeaderView *header = table->horizontalHeader();
        const QAbstractItemModel *model = table->model();
        const QString text = model->headerData(column, Qt::Horizontal).toString();
        const int section = header->sectionSize(column);
        if (section < VlColumnFit::headingWidth(table, column))
            return u"narrower than a word"_s;
        const int line = VlColumnFit::headingLineWidth(table, column);
        if (section >= line)
            return std::nullopt;
        const QVariant own = model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
        const int alignment = own.isValid() ? own.toInt() : int(header->defaultAlignment());
        if (!(alignment & Qt::TextWordWrap))
            return u"on one line, narrower than it"_s;
        const QVariant font = model->headerData(column, Qt::Horizontal, Qt::FontRole);
        const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : header->font());
        // Where the header's style draws the heading's words.
        QStyleOptionHeader option;
        option.initFrom(header);
        option.rect = QRect(0, 0, section, header->height());
        option.section = column;
        option.text = text;
        option.orientation = Qt::Horizontal;
        const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        const int needed = metrics.boundingRect(QRect(0, 0, label.width(), 100000), Qt::TextWordWrap, text).height();
        if (needed > label.height())
            return u"%1 px of lines in %2 px"_s.arg(needed).arg(label.height());
        return std::nullopt;
    }

    // An identifier or an amount of the first rows that its column shows cut: a cell's text
    // wider than its column, or a label of a cell's widget that ends in "…".
    static std::optional<QString> valueCut(const QTableView *table, int column)
    {
        const VlTableFit *fit = VlTableFit::of(table);
        for (int r = 0; r < std::min(6, table->model()->rowCount()); ++r) {
            const QModelIndex index = table->model()->index(r, column);
            if (const QWidget *widget = fit->cellWidget(r, column)) {
                for (const QLabel *label : widget->findChildren<QLabel *>())
                    if (label->isVisible() && label->text().endsWith(u'…'))
                        return label->text();
                continue;
            }
            const QString text = index.data().toString();
            const QVariant own = index.data(Qt::FontRole);
            const QFont font = own.isValid() ? own.value<QFont>() : table->font();
            if (!text.isEmpty() && VlCellDelegate::neededWidth(table, text, font) > table->columnWidth(column))
                return text;
        }
        return std::nullopt;
    }

    // The rules every table meets, as the window stands (its sideways scroll at the start).
    void lookAtTables(const QString &where)
    {
        settleLayout();
        if (_window->size() != _size)
            fault(where, u"the window's size became %1 x %2"_s.arg(_window->width()).arg(_window->height()));
        lookAtDocumentForm(where);
        for (QTableView *table : tablesShown()) {
            const QString at = where + u" "_s + table->objectName();
            _met.insert(table->objectName());
            const VlTableFit *fit = VlTableFit::of(table);
            if (!fit) {
                fault(at, u"the table does not go through the fit"_s);
                continue;
            }
            const QRect rows = placeOf(table->viewport(), table->viewport()->rect());
            QTableView *part = fit->pinnedPart();
            const bool partShown = part && part->isVisible();
            const QRect partPlace = partShown ? placeOf(part, part->rect()) : QRect();
            QHeaderView *header = table->horizontalHeader();
            for (int c = 0; c < table->model()->columnCount(); ++c) {
                const QString heading = table->model()->headerData(c, Qt::Horizontal).toString();
                const QString column = heading.isEmpty() ? QString::number(c) : heading;
                if (const auto cut = headingCut(table, c))
                    fault(at, u"the heading \"%1\" is cut (%2)"_s.arg(heading, *cut));
                const VlColumnKind kind = fit->kind(c);
                if (kind != VlColumnKind::Key && kind != VlColumnKind::Amount)
                    continue;
                const QRect cell = shownCell(table, 0, c);
                const bool inPart = partShown && !part->isColumnHidden(c);
                if (!rows.contains(cell) || (!inPart && partShown && cell.intersects(partPlace)) ||
                    cutSideways(table, cell))
                    fault(at, u"\"%1\" is not in view (%2..%3)"_s.arg(column).arg(cell.left()).arg(cell.right()));
                if (const auto cut = valueCut(table, c))
                    fault(at, u"\"%1\" shows %2 cut"_s.arg(column, *cut));
            }
            if (!partShown)
                continue;
            // The pinned part level with the table: its header beside the header, each row
            // beside its row.
            QHeaderView *partHeader = part->horizontalHeader();
            if (placeOf(partHeader, {}).y() != placeOf(header, {}).y() || partHeader->height() != header->height())
                fault(at, u"the pinned part's header is not level with the table's"_s);
            for (int r = 0; r < std::min(6, table->model()->rowCount()); ++r)
                if (placeOf(part->viewport(), QRect(0, part->rowViewportPosition(r), 1, 1)).y() !=
                        placeOf(table->viewport(), QRect(0, table->rowViewportPosition(r), 1, 1)).y() ||
                    part->rowHeight(r) != table->rowHeight(r))
                    fault(at, u"the pinned part's row %1 is not level with the table's"_s.arg(r + 1));
        }
    }

    // A document's card reads without scrolling sideways; on its main view, the header's values,
    // the line creator and the lines lie inside the part of the form the window shows.
    void lookAtDocumentForm(const QString &where)
    {
        VlDocumentFormDialog *form = shownDocumentForm();
        if (!form)
            return;
        auto *scroll = form->findChild<QScrollArea *>();
        if (const int sideways = scroll->horizontalScrollBar()->maximum(); sideways > 0)
            fault(where, u"the document's card scrolls %1 px sideways"_s.arg(sideways));
        if (form->state()->tabKey() != 0)
            return;
        const QRect shown = placeOf(scroll->viewport(), scroll->viewport()->rect());
        const QStringList names{u"customer-name"_s,      u"lookup-Morada"_s,    u"input-Referencia"_s,
                                u"discounts"_s,          u"lookup-Tipo"_s,      u"lookup-Serie"_s,
                                u"input-LinhaProduto"_s, u"input-LinhaPreco"_s, u"lookup-LinhaIVA"_s,
                                u"line-create"_s,        u"total-Total"_s,      u"lines-table"_s};
        for (const QString &name : names) {
            QWidget *widget = form->findChild<QWidget *>(name);
            if (!widget || !widget->isVisible()) {
                fault(where, name + u" is not shown"_s);
                continue;
            }
            const QRect place = placeOf(widget, widget->rect());
            if (place.left() < shown.left() || place.right() > shown.right())
                fault(where, u"%1 is cut at the form's edge (%2..%3 of %4..%5)"_s.arg(name)
                                 .arg(place.left())
                                 .arg(place.right())
                                 .arg(shown.left())
                                 .arg(shown.right()));
        }
    }

    // Types into a field shown now, once its screen has settled, as a user does.
    static bool type(Driver &user, const QString &field, const QString &text, const QString &where)
    {
        user.settle();
        QWidget *shown = user.widget(field);
        if (!shown) {
            user.add(where, u"no field "_s + field);
            return false;
        }
        shown->setFocus();
        QTest::keyClicks(shown, text);
        return true;
    }

    VlDocumentFormDialog *shownDocumentForm() const
    {
        for (VlDocumentFormDialog *form : _window->findChildren<VlDocumentFormDialog *>())
            if (form->isVisible())
                return form;
        return nullptr;
    }

    // A picture of the window with the dialogs over it, when VELMORA_NARROW_PICTURES names a folder.
    void picture(const QString &where) const
    {
        const QString folder = qEnvironmentVariable("VELMORA_NARROW_PICTURES");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        // The page scrolled to its table, as a user scrolls to it.
        if (auto *page = workspace() ? workspace()->findChild<QScrollArea *>(u"workspace-body-scroll"_s) : nullptr;
            page && !tablesShown().isEmpty() && page->isAncestorOf(tablesShown().first()))
            page->ensureWidgetVisible(tablesShown().first(), 0, 200);
        QString name = where;
        name.replace(u' ', u'-');
        WalkProgram::screenShot(_window).save(
            u"%1/%2-%3-%4.png"_s.arg(folder, VlTranslations::code(), name).arg(_window->width()));
    }

    // The screen as it stands at 760 px, then widened to 1280 and narrowed again: the same. A
    // dialog shown over it is widened and narrowed with it, back to its own width.
    void walkScreen(const QString &where)
    {
        lookAtTables(where);
        picture(where);
        QHash<QTableView *, QStringList> before;
        for (QTableView *table : tablesShown())
            before.insert(table, layoutOf(table));
        QHash<QWidget *, int> dialogWidths;
        for (QWidget *dialog : dialogsShown())
            dialogWidths.insert(dialog, dialog->width());
        _window->resize(1280, 800);
        _size = _window->size();
        for (QWidget *dialog : dialogWidths.keys())
            dialog->resize(1280, dialog->height());
        lookAtTables(where + u" at 1280 px"_s);
        picture(where);
        _window->resize(760, 800);
        _size = _window->size();
        for (auto it = dialogWidths.cbegin(); it != dialogWidths.cend(); ++it)
            it.key()->resize(it.value(), it.key()->height());
        lookAtTables(where + u" narrowed again"_s);
        picture(where + u" again"_s);
        for (QTableView *table : tablesShown())
            if (before.contains(table) && before.value(table) != layoutOf(table))
                fault(where, table->objectName() + u" is laid out otherwise after widening and narrowing: "_s +
                                 before.value(table).join(u' ') + u" / "_s + layoutOf(table).join(u' '));
    }

private Q_SLOTS:
    void initTestCase() { setUpProcess(); }
    void cleanupTestCase() { _demo.reset(); }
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

        // A document with its lines (two VAT rates, a discount): the lines keep their numbers,
        // references and amounts in view, the header its values.
        selectModule(WorkspaceModules::Documents);
        VlRow invoice;
        invoice.insert(u"Documento"_s, u"1000"_s);
        (void)body()->records()->_openDocument(invoice);
        VlDocumentFormDialog *document = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((document = shownDocumentForm()) && document->state()->lines().size() == 4 &&
                                     document->state()->companyHeader() && !document->state()->busy() &&
                                     !document->state()->value(u"Nome"_s).isEmpty(),
                                 10000);
        walkScreen(u"document"_s);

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

        report();
        // The walk met the tables of these screens with their rows.
        for (const QString &name : {u"result-table"_s, u"entity-tab-table"_s, u"account-grid-table"_s, u"debt-grid"_s,
                                    u"document-search-table"_s, u"lines-table"_s})
            QVERIFY2(_met.contains(name), qPrintable(QStringList(_met.values()).join(u", "_s)));
    }

    // The screens of the demo back-office that show tables beyond the workspace's lists, as a
    // user reaches them: an article's stock account, a document's panels, a kanban card, a
    // client's quotes, the assistant's figures and the till's customer form.
    void demoWalk_data() { walk_data(); }
    void demoWalk()
    {
        QFETCH(QString, language);
        _faults.clear();
        _met.clear();
        // One demo back-office for both languages: the program reads its assistant's address
        // once a process.
        QVERIFY(_demoWork.isValid());
        const QString settingsFile = _demoWork.filePath(u"settings.ini"_s);
        if (!_demo) {
            _demo = std::make_unique<WalkProgram::DemoServer>();
            QString error;
            QVERIFY2(_demo->start(_demoWork.path(), settingsFile, {}, &error), qPrintable(error));
        }
        WalkProgram::setSettingsLanguage(settingsFile, language);
        _platform.preferences->values.insert(
            u"app_config"_s, QSettings(settingsFile, QSettings::IniFormat).value(u"app_config"_s).toString());
        openWindow(760);
        _size = _window->size();
        Driver user(*this);

        // An article, tab by tab: its prices and its stock account.
        selectModule(WorkspaceModules::Catalogue);
        user.openModuleRecord(WorkspaceModules::Catalogue, u"article"_s);

        // A document with its lines (two VAT rates, a discount), then its complementary data,
        // panel by panel.
        selectModule(WorkspaceModules::Documents);
        const QString document = u"document"_s;
        VlRow invoice;
        invoice.insert(u"Documento"_s, u"1000"_s);
        (void)body()->records()->_openDocument(invoice);
        if (user.waitShown(u"document-form"_s, document)) {
            user.look(document);
            user.walkTabs(u"top-tab-"_s, document, [&user](const QString &at) {
                if (user.widget(u"complement-tabs"_s))
                    user.walkTabs(u"complement-tab-"_s, at);
            });
            user.closeBy(u"action-back"_s, u"document-form"_s, document);
        }

        // A kanban card, tab by tab.
        const QString kanban = u"kanban card"_s;
        if (user.tap(u"workspace-shortcut-2"_s, kanban) && user.waitShown(u"kanban-screen"_s, kanban)) {
            user.settle();
            if (user.tap(u"kanban-open"_s, kanban) && user.waitShown(u"kanban-card-dialog"_s, kanban)) {
                if (auto *tabs = user.widget(u"kanban-card-dialog"_s)->findChild<QTabBar *>())
                    user.walkTabBar(tabs, kanban);
                user.closeBy(u"kanban-card-close"_s, u"kanban-card-dialog"_s, kanban);
            }
            user.closeRoute(workspace(), kanban);
        }

        // A client's quotes.
        const QString quotes = u"quote history"_s;
        workspace()->state()->_select(WorkspaceModules::QuoteHistory);
        if (user.choose(u"quote-landing-client"_s, quotes, u"Maria do Carmo"_s))
            user.lookWhenShown(u"quote-history-table"_s, quotes);
        user.closeRoute(workspace(), quotes);

        // An answer of the assistant with a chart, its figures shown.
        const QString assistant = u"assistant"_s;
        if (user.tap(u"workspace-ai"_s, assistant) && user.waitShown(u"ai-input"_s, assistant)) {
            if (type(user, u"ai-input"_s, u"Vendas por mes em 2026"_s, assistant) &&
                user.tap(u"ai-send"_s, assistant) && user.waitShown(u"ai-chart-data"_s, assistant) &&
                user.tap(u"ai-chart-data"_s, assistant))
                user.lookWhenShown(u"ai-chart-table"_s, assistant);
            user.closeRoute(workspace(), assistant);
        }

        // The till's customer form, tab by tab.
        const QString till = u"till customer"_s;
        if (user.tap(u"workspace-pos"_s, till) && user.waitShown(u"classic-pos-screen"_s, till)) {
            user.settle();
            if (user.tap(u"function-entities"_s, till) && user.waitShown(u"entity-search-field"_s, till) &&
                type(user, u"entity-search-field"_s, u"Mercearia"_s, till) && user.waitShown(u"entity-edit"_s, till) &&
                user.tap(u"entity-edit"_s, till) && user.waitShown(u"entity-form-back"_s, till))
                user.walkTabs(u"entity-tab-"_s, till);
        }

        report();
        // The walk met the tables of these screens with their rows.
        for (const QString &name : {u"catalog-account-table"_s, u"lines-table"_s, u"imports-table"_s, u"kanban-table"_s,
                                    u"quote-history-table"_s, u"ai-chart-table"_s, u"entity-tab-table"_s})
            QVERIFY2(_met.contains(name),
                     qPrintable(name + u" not met: "_s + QStringList(_met.values()).join(u", "_s)));
    }
};

QTEST_MAIN(TestNarrowWalk)
#include "tst_narrow_walk.moc"
