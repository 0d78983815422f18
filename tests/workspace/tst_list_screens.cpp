/*
 * Runs the list screens as real widgets, with clicks and key presses over demo data: the customer
 * list, the paged result table, the details dialog and the read-only pane. In the tests that load
 * lists, DemoListRequests answers a VlListLoader, whose rows reach the screen through a model; the
 * others hand rows straight to the model, dialog or pane. Replies come a moment later through the
 * event loop, so checks on loaded data retry until they hold. Windows are shown and exposed before
 * they are clicked.
 */
#include "fake_list_data.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "hang_guard.h"
#include "test_helpers.h"
#include "thread_work.h"
#include "workspace/ui/vl_customer_list.h"
#include "workspace/ui/vl_details_dialog.h"
#include "workspace/ui/vl_filter_panel.h"
#include "workspace/ui/vl_read_only_pane.h"
#include "workspace/ui/vl_result_table_view.h"
#include "workspace/ui/vl_search_block.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_result_table_model.h"
#include "workspace/vl_row_details.h"

#include <QCoroTimer>
#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

VlRows toRows(const QList<FakeListData::Row> &rows)
{
    VlRows out;
    for (const auto &row : rows) {
        VlRow r;
        for (const auto &f : row)
            r.insert(f.first, f.second);
        out.append(r);
    }
    return out;
}

// The list requests answered from the demo data the fake back-office serves, with the
// customer cache's rules: 51 initial rows mean searches go to the server once 3 letters are typed.
class DemoListRequests : public VlListRequests
{
public:
    struct Call
    {
        QString action;
        QString text;
        int page = 0;
    };
    // Holds only what would go to the server: searchEntities() adds an entry only when it really
    // searches, so the tests can tell a cached answer from a request.
    QList<Call> calls;

    QCoro::Task<VlRows> query(QString action, QString text, int page) override
    {
        calls.append({action, text, page});
        // Makes the reply arrive through the event loop and not inside the caller's own call, as
        // an answer from a server would.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // Entregue differs from the Pendente in the list row of readOnlyPane(), so that test can
        // tell which source won.
        if (action == u"Delivery.Read"_s)
            co_return VlRows{{{u"Documento"_s, text}, {u"Estado"_s, u"Entregue"_s}, {u"Observacoes"_s, u"Porta 2"_s}}};
        co_return VlRows{};
    }
    QCoro::Task<VlRows> execute(QString action, QString query, int page, VlFields) override
    {
        calls.append({action, query, page});
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // Five a page splits the eight categories into 5 and 3, which gives the table test a
        // second, shorter page.
        if (action == u"Category.Query"_s)
            co_return toRows(FakeListData::page(FakeListData::categories(), page, 5));
        co_return VlRows{};
    }
    QCoro::Task<VlEntitySearchAnswer> searchEntities(bool, QString text) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        // Reversed to put the highest code first; the cut to 50 then keeps the top of that order.
        VlRows byNumber = toRows(FakeListData::customers());
        std::reverse(byNumber.begin(), byNumber.end());
        const QString t = text.trimmed();
        if (t.isEmpty())
            co_return VlEntitySearchAnswer{byNumber.mid(0, 50), true};
        // Only letters and digits count: "a-b" makes two and gets no rows, "a-b1" makes three and
        // is searched for.
        int letters = 0;
        for (QChar c : t)
            letters += c.isLetterOrNumber() ? 1 : 0;
        if (letters < 3)
            co_return VlEntitySearchAnswer{{}, true};
        calls.append({u"Entity.Query"_s, t, 0});
        VlRows found;
        for (const auto &row : std::as_const(byNumber))
            if (vlRowValue(row, u"Nome"_s).contains(t, Qt::CaseInsensitive))
                found.append(row);
        co_return VlEntitySearchAnswer{found.mid(0, 50), true};
    }
    int count(const QString &action) const
    {
        return int(std::count_if(calls.cbegin(), calls.cend(), [&](const Call &c) { return c.action == action; }));
    }
};

} // namespace

class TestListScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        // Short enough to wait for, yet long enough that the check straight after the third key
        // still finds no request.
        VlTimings::current().searchDebounce = std::chrono::milliseconds(60);
    }

    void customersListSearchAndOpen()
    {
        auto requests = std::make_shared<DemoListRequests>();
        VlListLoader loader(requests);
        VlCustomerListModel model;
        // Declared after the loader and model so that it is destroyed first, taking along the
        // panel and list its layout gave it while what they point to still exists.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *panel = new VlPlainFilterPanel(&loader);
        auto *list = new VlCustomerList(&model);
        layout->addWidget(panel);
        layout->addWidget(list);
        QObject::connect(&loader, &VlListLoader::changed, &model, [&] { model.setRows(loader.rows()); });
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        loader.setModule(VlModule::Customers);
        loader.load();
        QTRY_COMPARE(model.rowCount(), 50);
        QVERIFY(panel->searchButton()->isVisible());
        QVERIFY(panel->searchBlock()->hint()->isVisible());                  // more than 50 customers
        QCOMPARE(VlCustomerListModel::codeText(model.rowAt(0)), u"C0300"_s); // code, highest first

        // "ab" is not search-ready: loads at once and asks nothing of the server.
        QLineEdit *field = panel->searchBlock()->field();
        QTest::keyClicks(field, u"ab"_s);
        QCOMPARE(requests->count(u"Entity.Query"_s), 0);
        QTest::keyClicks(field, u"c"_s);
        QCOMPARE(requests->count(u"Entity.Query"_s), 0); // waits for the debounce
        QTRY_COMPARE(requests->count(u"Entity.Query"_s), 1);
        QCOMPARE(requests->calls.last().text, u"abc"_s);
        QTRY_VERIFY(model.rowCount() > 0);
        // Rows alone could be left from before; the end of loading shows that the ones checked
        // below came with this search.
        QTRY_VERIFY(!loader.loading());
        for (const VlRow &row : model.displayRows())
            QVERIFY(vlRowValue(row, u"Nome"_s).contains(u"abc"_s, Qt::CaseInsensitive));

        // A tap on a row opens that customer.
        QSignalSpy tapped(list, &VlCustomerList::entityTapped);
        const QRect first = list->listView()->visualRect(model.index(0, 0));
        QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped.first().at(0).value<VlRow>(), model.rowAt(0));
        QCOMPARE(VlRowDetails::_details(VlModule::Customers), VlRowDetails::Target::Entity);

        // The clear button loads at once, without the debounce.
        const int before = int(requests->calls.size());
        field->actions().last()->trigger();
        QVERIFY(field->text().isEmpty());
        QTRY_COMPARE(model.rowCount(), 50);
        // An empty search is answered from the initial 50 rows, so no request is added.
        QCOMPARE(int(requests->calls.size()), before);
    }

    // The three rows are picked for the order: C10 ranks above C2 because the number in the code
    // counts, not its characters; alfa sorts before Beta regardless of case; and the row with no
    // name stays last in both directions.
    void customerChipsAndSortHeaders()
    {
        VlCustomerListModel model;
        VlCustomerList list(&model);
        model.setRows({{{u"Codigo"_s, u"C2"_s}, {u"Nome"_s, u"Beta"_s}, {u"Documento_Aberto"_s, u"1"_s}},
                       {{u"Codigo"_s, u"C10"_s}, {u"Nome"_s, u""_s}},
                       {{u"Codigo"_s, u"C1"_s}, {u"Nome"_s, u"alfa"_s}}});
        const auto codes = [&] {
            QStringList out;
            for (const VlRow &row : model.displayRows())
                out.append(VlCustomerListModel::codeText(row));
            return out;
        };
        QCOMPARE(codes(), (QStringList{u"C10"_s, u"C2"_s, u"C1"_s}));
        auto *nameHeader = list.findChild<QPushButton *>(u"entity-sort-name"_s);
        QVERIFY(nameHeader);
        nameHeader->click();
        QCOMPARE(codes(), (QStringList{u"C1"_s, u"C2"_s, u"C10"_s})); // no name last
        nameHeader->click();
        QCOMPARE(codes(), (QStringList{u"C2"_s, u"C1"_s, u"C10"_s}));
        list.findChild<QPushButton *>(u"entity-sort-code"_s)->click();
        QCOMPARE(codes(), (QStringList{u"C1"_s, u"C2"_s, u"C10"_s}));

        // Goes up by one with a real change of chip and stays put when the chosen one is clicked
        // again.
        const int generation = model.customerOpenGeneration();
        list.findChild<QPushButton *>(u"entity-filter-1"_s)->click(); // "Abertos"
        QCOMPARE(codes(), QStringList{u"C2"_s});
        QCOMPARE(model.customerOpenGeneration(), generation + 1);
        list.findChild<QPushButton *>(u"entity-filter-1"_s)->click(); // the selected chip does nothing
        QCOMPARE(model.customerOpenGeneration(), generation + 1);
        list.findChild<QPushButton *>(u"entity-filter-3"_s)->click(); // "Vencidos": none
        // The list was never shown, so isVisible() would be false here; isVisibleTo() asks only
        // whether the label would show along with its parent.
        QVERIFY(list.findChild<QLabel *>(u"entity-empty"_s)->isVisibleTo(&list));
    }

    // The cell shows Codigo as it is, even empty, while sorting falls back to Entidade, so the row
    // still has a place by 77.
    void codeCellAndSortValue()
    {
        VlCustomerListModel model;
        const VlRow row{{u"Codigo"_s, u""_s}, {u"Entidade"_s, u"77"_s}};
        QCOMPARE(VlCustomerListModel::codeText(row), QString());
        QCOMPARE(model._entitySortValue(row), u"77"_s);
    }

    // Pages come five at a time from eight categories: the first load offers more, and one click
    // on the button asks for page 1 and brings the last three, after which the button is gone.
    void resultTablePagesAndDetails()
    {
        auto requests = std::make_shared<DemoListRequests>();
        VlListLoader loader(requests);
        VlResultTableModel model;
        VlResultTableView view(&loader, &model);
        view.resize(1100, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        loader.setModule(VlModule::Categories);
        loader.load();
        QTRY_COMPARE(model.rowCount(), 5);
        QVERIFY(view.loadMoreButton()->isVisible());
        QCOMPARE(view.countLine()->text(),
                 vlTr(u"{p0} de {p1} resultados"_s, {std::nullopt, {{u"p0"_s, 5}, {u"p1"_s, 8}}}));
        view.loadMoreButton()->click();
        QTRY_COMPARE(model.rowCount(), 8);
        QTRY_VERIFY(!view.loadMoreButton()->isVisible());
        QCOMPARE(requests->calls.last().page, 1);

        QSignalSpy tapped(&view, &VlResultTableView::rowTapped);
        // The view is no taller than its rows: on its own, as a window, it was made as short as
        // its first page; the row is brought into view as a person scrolls to it.
        view.table()->scrollTo(model.index(2, 0));
        // Taken after scrolling, since the rectangle moves with the scroll position.
        const QRect cell = view.table()->visualRect(model.index(2, 0));
        QTest::mouseClick(view.table()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(vlRowValue(tapped.first().at(0).value<VlRow>(), u"Codigo"_s), u"CAT3"_s);
        QCOMPARE(VlRowDetails::_details(VlModule::Categories), VlRowDetails::Target::Category);
    }

    void detailsDialog()
    {
        // Each field tries one rule: "0" in Iva_Incluido reads Não, Total and the empty Nota are
        // left out, Unidade stays though it holds only blanks, and Preco is formatted while n/d is
        // not.
        const VlRow row{{u"Codigo"_s, u"A1"_s},  {u"Iva_Incluido"_s, u"0"_s}, {u"Total"_s, u"9"_s},
                        {u"Unidade"_s, u"  "_s}, {u"Nota"_s, u""_s},          {u"Preco"_s, u"1234.125"_s},
                        {u"Valor"_s, u"n/d"_s}};
        VlDetailsDialog dialog(row);
        QCOMPARE(dialog.windowTitle(), vlTr(u"Detalhes"_s));
        QCOMPARE(dialog.findChild<QLabel *>(u"details-Iva_Incluido"_s)->text(), vlTr(u"Não"_s));
        QVERIFY(dialog.findChild<QLabel *>(u"details-Unidade"_s)); // blanks are shown
        QVERIFY(!dialog.findChild<QLabel *>(u"details-Total"_s));
        QVERIFY(!dialog.findChild<QLabel *>(u"details-Nota"_s));
        // Money in the interface language's form; a value that is not a number as sent.
        QCOMPARE(dialog.findChild<QLabel *>(u"details-Preco"_s)->text(), u"1\u00a0234,125"_s);
        QCOMPARE(dialog.findChild<QLabel *>(u"details-Valor"_s)->text(), u"n/d"_s);
        QCOMPARE(VlRowDetails::dialogValue(u"Iva_Incluido"_s, u"true"_s), vlTr(u"Sim"_s));
        QCOMPARE(VlRowDetails::dialogTitle({{u"Descricao"_s, u""_s}}), QString());
        QCOMPARE(VlRowDetails::_details(VlModule::Home), VlRowDetails::Target::Dialog);
        dialog.findChild<QPushButton *>(u"details-close"_s)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // A value of megabytes from the server shows at once, as its start and "…".
        const QString words = u"palavra "_s.repeated(256 * 1024) + u"fim"_s;
        // The text is 256 * 1024 times eight characters plus three, 2,097,155 in all. The clock
        // starts before the dialog is built, and grab() draws it at once, so building, layout and
        // painting all count.
        VlThreadWork work;
        VlDetailsDialog hostile({{u"Codigo"_s, u"A1"_s}, {u"Descricao"_s, words}});
        hostile.show();
        (void)hostile.grab();
        QVERIFY2(work.ms() < 1000 * vlSanitizerSlowdown, qPrintable(u"%1 ms"_s.arg(work.ms())));
        const QString shown = hostile.findChild<QLabel *>(u"details-Descricao"_s)->text();
        QVERIFY(shown.size() <= 2 * VlOutsideText::blockLength && shown.endsWith(u'…'));
    }

    void readOnlyPane()
    {
        DemoListRequests requests;
        // Read through the lambda, which lets the opening code compare the current module with the
        // one it was asked for.
        int module = VlModule::Deliveries;
        const VlRow listRow{
            {u"Documento"_s, u"E-5"_s}, {u"Estado"_s, u"Pendente"_s}, {u"Total"_s, u"3"_s}, {u"Observacoes"_s, u" "_s}};
        // The list row gives the number to read, E-5, and the reply is laid over it. vlRun()
        // carries the coroutine to its end, so the result can be checked straight away.
        auto result =
            vlRun(VlRowDetails::_openReadOnly(&requests, VlModule::Deliveries, listRow, [&] { return module; }));
        QVERIFY(result);
        QCOMPARE(requests.calls.last().action, u"Delivery.Read"_s);
        QCOMPARE(requests.calls.last().text, u"E-5"_s);
        QCOMPARE(vlRowValue(result->row, u"Estado"_s), u"Entregue"_s); // the reply wins
        QCOMPARE(result->title, u"Entregas"_s);

        bool back = false;
        VlReadOnlyPane pane(result->title, result->row, [&] { back = true; });
        QVERIFY(pane.findChild<QWidget *>(u"readonly-Observacoes"_s));
        QVERIFY(!pane.findChild<QWidget *>(u"readonly-Total"_s));
        // Wide fields are 680 pixels; narrow ones, such as Estado below, start from 220.
        QCOMPARE(pane.findChild<QWidget *>(u"readonly-Observacoes"_s)->width(), 680);
        pane.findChild<QPushButton *>(u"readonly-back"_s)->click();
        QVERIFY(back);

        // A value wider than a narrow field widens it, up to the wide fields' width; one longer
        // still wraps in a box of its own: every value reads whole, from its start.
        const QString name = u"Maria do Carmo Ferreira da Silva Albuquerque e Sousa"_s;
        // Too long for one line even at the wide width, unlike the name above, so this one has to
        // end up in a wrapping box.
        const QString notes = QString(u"Entregar na porta das traseiras, tocar duas vezes. "_s).repeated(4);
        VlReadOnlyPane wide(result->title, {{u"Nome"_s, name}, {u"Descricao"_s, notes}, {u"Estado"_s, u"Entregue"_s}},
                            {});
        wide.resize(1200, 700);
        wide.show();
        for (QLineEdit *field : wide.findChildren<QLineEdit *>()) {
            // The width left for text once the margins are off. The check holds back 4 pixels
            // more, so text that only just fits counts as cut.
            const int room = field->contentsRect().width() - field->textMargins().left() - field->textMargins().right();
            QVERIFY2(field->fontMetrics().horizontalAdvance(field->text()) < room - 4, qPrintable(field->text()));
        }
        QCOMPARE(wide.findChild<QWidget *>(u"readonly-Estado"_s)->width(), 220);
        QVERIFY(wide.findChild<QWidget *>(u"readonly-Nome"_s)->width() > 220);
        QCOMPARE(wide.findChild<QWidget *>(u"readonly-Descricao"_s)->findChild<QPlainTextEdit *>()->toPlainText(),
                 notes);

        // Values of megabytes from the server: the pane shows at once, each field the value's
        // start and "…".
        const QString words = u"palavra "_s.repeated(256 * 1024) + u"fim"_s;
        VlThreadWork work;
        // One value is 131,072 letters with no place to break a line, the other about two million
        // characters of words, so both kinds of text are tried.
        VlReadOnlyPane hostile(result->title, {{u"Nome"_s, QString(128 * 1024, u'a')}, {u"Observacoes"_s, words}}, {});
        hostile.resize(1200, 700);
        hostile.show();
        (void)hostile.grab();
        QVERIFY2(work.ms() < 1000 * vlSanitizerSlowdown, qPrintable(u"%1 ms"_s.arg(work.ms())));
        // Both widget kinds are checked, since a long value may land in either; the limit includes
        // the "…" at the end.
        for (QLineEdit *field : hostile.findChildren<QLineEdit *>())
            QVERIFY(field->text().size() <= VlOutsideText::fieldLength && field->text().endsWith(u'…'));
        for (QPlainTextEdit *field : hostile.findChildren<QPlainTextEdit *>())
            QVERIFY(field->toPlainText().size() <= VlOutsideText::fieldLength && field->toPlainText().endsWith(u'…'));

        // A balance in the interface language's form; a document number is no amount.
        VlReadOnlyPane money(result->title, {{u"Saldo"_s, u"-1234.1"_s}, {u"Documento"_s, u"1234.1"_s}}, {});
        // The balance is filled up to two decimals and its thousands are split by a no-break
        // space; the same kind of text under Documento stays untouched.
        QCOMPARE(money.findChild<QWidget *>(u"readonly-Saldo"_s)->findChild<QLineEdit *>()->text(),
                 u"-1\u00a0234,10"_s);
        QCOMPARE(money.findChild<QWidget *>(u"readonly-Documento"_s)->findChild<QLineEdit *>()->text(), u"1234.1"_s);

        // A module change before the reply: nothing opens.
        auto dropped = vlRun(VlRowDetails::_openReadOnly(&requests, VlModule::Deliveries, listRow, [] { return 2; }));
        // The lambda reports module 2 in place of Deliveries, so the reply is thrown away.
        QVERIFY(!dropped);
        // With no Documento in the row, the number is taken from Recibo.
        QCOMPARE(VlRowDetails::readNumber({{u"Recibo"_s, u"R-7"_s}}), u"R-7"_s);
    }
};

QTEST_MAIN(TestListScreens)
#include "tst_list_screens.moc"
