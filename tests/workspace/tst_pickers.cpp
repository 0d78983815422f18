// The pickers of the record forms, offscreen: the value-list field and its dialog, the
// search-and-pick dialog and the touch calendar.
#include "test_helpers.h"

#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_search_fold.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/ui/vl_date_dialog.h"
#include "workspace/ui/vl_document_search_dialog.h"

#include <QCoroTimer>
#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

// Order, spelling and count matter to the tests below: España is second, "Brasil " ends in a
// blank, the last item has a label but no value, and the folded text of all six contains an "a",
// so that filter hides none.
QList<VlValueListItem> countries()
{
    return {{u"PT"_s, u"Portugal"_s},        {u"ES"_s, u"España"_s},  {u"JO"_s, u"João Ninguém"_s},
            {u"CO"_s, u"Coração de Leão"_s}, {u"BR"_s, u"Brasil "_s}, {std::nullopt, u"Sem país"_s}};
}

// A search the test answers by hand: each call waits until release(query) or fail(query).
struct ManualSearch
{
    // Both results sit behind shared pointers, so the copy in the list and the copy in the waiting
    // coroutine see the same state, even after the list grows and moves its elements.
    struct Call
    {
        QString query;
        std::shared_ptr<std::optional<VlRows>> rows = std::make_shared<std::optional<VlRows>>();
        std::shared_ptr<int> failure = std::make_shared<int>(0); // 1: VelmoraException, 2: other
    };
    // Shared with the callbacks, which may still run when this object is gone.
    std::shared_ptr<QList<Call>> calls = std::make_shared<QList<Call>>();

    // Returns a search that records its query and then waits. QCoro tasks start at once, so the
    // call is in the list before the caller gets its task, and tests can count calls right after a
    // search is sent.
    std::function<QCoro::Task<VlRows>(QString)> callback()
    {
        auto list = calls;
        return [list](QString query) -> QCoro::Task<VlRows> {
            Call call{query};
            // The captured list is used only before the first co_await. Captures live in the
            // closure and not in the coroutine frame, so the rest of the body uses locals alone
            // and can resume after the closure is destroyed.
            list->append(call);
            QTimer tick;
            // Polls every 10 ms, so an answer takes effect only once the event loop runs; tests
            // must wait after answer() or fail(). An empty VlRows still ends the wait, because the
            // optional then holds a value.
            while (!*call.rows && *call.failure == 0) {
                // Started before each wait, since awaiting a timer that isn't running would not
                // suspend, and the loop would spin without returning to the event loop.
                tick.start(10);
                co_await tick;
            }
            if (*call.failure == 1)
                throw VelmoraException(u"Sem permissão."_s, u"Erro_Sem_Permissao"_s, true);
            if (*call.failure == 2)
                throw std::runtime_error("lost");
            // The first star follows the shared pointer, the second the optional, which is filled
            // here because the loop ended without a failure.
            co_return **call.rows;
        };
    }
    // The index is the order in which searches were sent, from 0, and that call must already have
    // been made. at() gives a const Call, but what its pointer leads to can still be written.
    void answer(int index, VlRows rows) { *calls->at(index).rows = std::move(rows); }
    // Pass 1 or 2: 0 leaves the search waiting, and any other number ends the wait with no rows to
    // return.
    void fail(int index, int how) { *calls->at(index).failure = how; }
};

// Numbering starts at 1, so the row at index 2 has the code "C3" and the name "Cliente 3". Each
// name contains "Cliente", so a query of that word keeps all the rows.
VlRows rowsOf(int count, const QString &prefix = u"C"_s)
{
    VlRows rows;
    for (int i = 1; i <= count; ++i)
        rows.append({{u"Codigo"_s, prefix + QString::number(i)}, {u"Nome"_s, u"Cliente %1"_s.arg(i)}});
    return rows;
}

// Only the callback is taken from the search, and it shares the call list, so calls made through
// copies of these options still show up in the test's ManualSearch.
VlDocumentSearchOptions options(ManualSearch &search, int minimum = 3, bool confirm = false)
{
    VlDocumentSearchOptions o;
    o.title = u"Escolher entidade do novo documento"_s;
    o.label = u"Nome, código ou contribuinte"_s;
    o.minimumCharacters = minimum;
    o.requireConfirmation = confirm;
    o.search = search.callback();
    o.columns = {PosVlColumn{u"Nome"_s, {u"Nome"_s}}, PosVlColumn{u"Código"_s, {u"Codigo"_s, u"Entidade"_s}}};
    return o;
}

} // namespace

// Qt Test runs the private slots: initTestCase() once at the start, init() before each test and
// again before each of its data rows. A slot ending in _data fills the table for the slot of the
// same name, which fetches its columns by the names given there.
class TestPickers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode keeps settings and files out of the user's real folders. The language is set
    // before any widget is built, because the tests compare Portuguese texts such as "Sem
    // resultados".
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    }
    // A field keeps its frame whatever a screen names it (forms name theirs lookup-…), enabled or not.
    void fieldKeepsItsFrameUnderAnyName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("as built") << QString() << true;
        QTest::newRow("named by a form") << u"lookup-LinhaIVA"_s << true;
        QTest::newRow("named by a form, disabled") << u"lookup-LinhaIVA"_s << false;
    }
    // Draws the field into an image and samples two pixels, so it checks what is painted rather
    // than which style sheet is set.
    void fieldKeepsItsFrameUnderAnyName()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        QWidget page;
        // A rule on the page also reaches its children, so the field's own style has to win over
        // this white background.
        page.setStyleSheet(u"background: #FFFFFF;"_s);
        // A field without a change handler is read-only, and drawn disabled.
        VlValueList::OnChanged onChanged;
        if (enabled)
            onChanged = [](const QString &) {};
        auto *field = new VlValueList(u"IVA"_s, u"PT"_s, countries(), onChanged, &page);
        // The "as built" row has an empty name and leaves whatever object name the constructor
        // gave.
        if (!name.isEmpty())
            field->setObjectName(name);
        field->setGeometry(10, 10, 240, 56);
        page.resize(260, 80);
        const QImage shot = page.grab().toImage();
        // The field starts at (10, 10) and is 56 high, so this is its first pixel column, halfway
        // down. The sums assume one image pixel per widget unit.
        const QColor edge = shot.pixelColor(10, 10 + 28);
        // Centred across the 240 width and 50 down of 56: near the bottom but still inside the
        // frame.
        const QColor inside = shot.pixelColor(10 + 120, 10 + 50);
        // Each channel may differ by up to 23 from #9CA3AF. Red may be 133 to 179, so the white
        // page (255) showing through where the frame should be fails the check.
        QVERIFY2(qAbs(edge.red() - 0x9C) < 24 && qAbs(edge.green() - 0xA3) < 24 && qAbs(edge.blue() - 0xAF) < 24,
                 qPrintable(u"the field's left edge is "_s + edge.name()));
        QCOMPARE(inside.name(), enabled ? u"#ffffff"_s : u"#f3f4f6"_s);
    }
    // The reset drops timings left by the test before. The 60 ms debounce keeps the tests quick,
    // and the waits that prove no search was sent must last longer than it.
    void init()
    {
        VlTimings::reset();
        VlTimings::current().pickerDebounce = std::chrono::milliseconds(60);
    }

    // ---------------------------------------------------------------- fold and value list

    void fold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("accents of the table") << u"ÁàÂãÄéÈêËíÌîÏóÒôÕöúÙûÜç"_s << u"aaaaaeeeeiiiiooooouuuuc"_s;
        QTest::newRow("ñ stays ñ") << u"España"_s << u"españa"_s;
        QTest::newRow("other letters untouched") << u"Øre ÿ"_s << u"øre ÿ"_s;
    }
    // Folding lowers the case and strips only the accents in its table. A general Unicode
    // decomposition would fail here, as it would turn "ñ" into "n" and "ÿ" into "y".
    void fold()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(vlSearchFold(text), folded);
    }

    void valueListDialogFilters_data()
    {
        // True in every row: the test body uses filterField() without a check, and a dialog built
        // with false has none.
        QTest::addColumn<bool>("searchable");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("visible");
        const QStringList all{u"Portugal"_s,        u"España"_s,  u"João Ninguém"_s,
                              u"Coração de Leão"_s, u"Brasil "_s, u"Sem país"_s};
        QTest::newRow("empty filter: every item") << true << QString() << all;
        QTest::newRow("joao finds João") << true << u"joao"_s << QStringList{u"João Ninguém"_s};
        QTest::newRow("accented filter finds plain and accented")
            << true << u"LEÃO"_s << QStringList{u"Coração de Leão"_s};
        // Since "ñ" survives folding on both sides, "ñ" finds "españa" while "espan" does not.
        QTest::newRow("ñ matches only ñ") << true << u"ñ"_s << QStringList{u"España"_s};
        QTest::newRow("n does not match ñ") << true << u"espan"_s << QStringList{};
        QTest::newRow("trailing blank is kept") << true << u"brasil "_s << QStringList{u"Brasil "_s};
        QTest::newRow("trailing blank needs one") << true << u"portugal "_s << QStringList{};
    }
    void valueListDialogFilters()
    {
        QFETCH(bool, searchable);
        QFETCH(QString, filter);
        QFETCH(QStringList, visible);
        VlValueListDialog dialog(u"País"_s, countries(), searchable);
        // Shown first because isVisible() is false for any child of a hidden window, which would
        // make the check on the empty-list label meaningless.
        dialog.show();
        // Typed as one text: the test keyboard knows no accented keys.
        dialog.filterField()->setText(filter);
        // Read straight after the text is set, with no wait: this filter works on the items at
        // hand and has no debounce.
        QCOMPARE(dialog.visibleLabels(), visible);
        auto *empty = dialog.findChild<QLabel *>(u"value-list-empty"_s);
        QCOMPARE(empty->isVisible(), visible.isEmpty());
        QCOMPARE(empty->text(), u"Sem resultados"_s);
        QCOMPARE(dialog.filterField()->placeholderText(), u"Filtrar lista"_s);
    }

    void valueListWithoutFilterField()
    {
        VlValueListDialog dialog(u"País"_s, countries(), false);
        QVERIFY(!dialog.filterField());
        QCOMPARE(dialog.visibleLabels().size(), 6);
        // Measured on the widget two levels above the item list, without showing the dialog, so
        // the size has to be in place once the dialog is built.
        QCOMPARE(dialog.findChild<QWidget *>(u"value-list-items"_s)->parentWidget()->parentWidget()->size(),
                 QSize(520, 380));
    }

    void valueListChoosing()
    {
        QStringList reported;
        // The handler writes to the list by reference, so the list is declared before the field
        // and outlives it.
        VlValueList field(u"País"_s, u"PT"_s, countries(), [&](const QString &v) { reported.append(v); });
        QSignalSpy changed(&field, &VlValueList::fieldChanged);
        field.resize(300, 60);
        field.show();
        QCOMPARE(field.shownText(), u"Portugal"_s);

        // A tap opens the dialog titled with the label; picking an item reports it.
        QTest::mouseClick(&field, Qt::LeftButton);
        QTRY_VERIFY(field.openDialog());
        QCOMPARE(field.openDialog()->windowTitle(), u"País"_s);
        field.openDialog()->filterField()->setText(u"coracao"_s);
        // The index counts the items the filter leaves, not the full list: "coracao" leaves one,
        // so 0 is "CO", which stands at index 3 in countries().
        field.openDialog()->pick(0);
        QTRY_COMPARE(reported, QStringList{u"CO"_s});
        QCOMPARE(field.value(), std::optional<QString>(u"CO"_s));
        QCOMPARE(changed.size(), 1);

        // Picking the item already shown reports it again; an item without a value changes
        // nothing; "Fechar" changes nothing.
        QTRY_VERIFY(!field.openDialog());
        QTest::mouseClick(&field, Qt::LeftButton);
        QTRY_VERIFY(field.openDialog());
        field.openDialog()->setFilterText(u"cora"_s);
        field.openDialog()->pick(0);
        QTRY_COMPARE(reported.size(), 2);
        QTRY_VERIFY(!field.openDialog());
        QTest::mouseClick(&field, Qt::LeftButton);
        QTRY_VERIFY(field.openDialog());
        field.openDialog()->setFilterText(u"sem"_s);
        // "sem" leaves only "Sem país", which has no value. The dialog closes, and the checks at
        // the end show that neither this pick nor the close button added to the two reports.
        field.openDialog()->pick(0);
        QTRY_VERIFY(!field.openDialog());
        QTest::mouseClick(&field, Qt::LeftButton);
        QTRY_VERIFY(field.openDialog());
        field.openDialog()->findChild<QPushButton *>(u"value-list-close"_s)->click();
        QTRY_VERIFY(!field.openDialog());
        QCOMPARE(reported.size(), 2);
        QCOMPARE(field.value(), std::optional<QString>(u"CO"_s));
    }

    // Enter in the filter takes the highlighted item, or the only one the filter leaves ("Merc"
    // in a customer picker); with several and none highlighted it takes nothing and the list
    // stays open, until the arrows highlight one.
    void enterTakesTheHighlightedOrOnlyMatch_data()
    {
        QTest::addColumn<QString>("value"); // the field's value as the list opens
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("downs");     // arrow-down presses after typing
        QTest::addColumn<QString>("taken"); // empty: nothing taken, the list still open
        QTest::newRow("the only match") << QString() << u"corac"_s << 0 << u"CO"_s;
        // All six items contain "a", so the filter alone decides nothing; Enter takes España only
        // because the opening value highlighted it.
        QTest::newRow("the field's value, highlighted") << u"ES"_s << u"a"_s << 0 << u"ES"_s;
        QTest::newRow("several, none highlighted") << QString() << u"a"_s << 0 << QString();
        // With nothing highlighted, the first press goes to Portugal at row 0 and the second to
        // España at row 1.
        QTest::newRow("the arrow's choice") << QString() << u"a"_s << 2 << u"ES"_s;
    }
    void enterTakesTheHighlightedOrOnlyMatch()
    {
        QFETCH(QString, value);
        QFETCH(QString, typed);
        QFETCH(int, downs);
        QFETCH(QString, taken);
        QStringList reported;
        VlValueList field(u"Cliente"_s, value.isEmpty() ? std::nullopt : std::optional<QString>(value), countries(),
                          [&](const QString &v) { reported.append(v); });
        field.show();
        QTest::mouseClick(&field, Qt::LeftButton);
        QTRY_VERIFY(field.openDialog() && field.openDialog()->isVisible());
        QLineEdit *filter = field.openDialog()->filterField();
        // Keys are sent only once the filter has the focus, as they would arrive when a user types
        // right after opening the list.
        QTRY_VERIFY(filter->hasFocus());
        QTest::keyClicks(filter, typed);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(filter, Qt::Key_Down);
        QTest::keyClick(filter, Qt::Key_Return);
        if (taken.isEmpty()) {
            // That nothing happens can't be polled for, so the test gives a wrong pick 50 ms to
            // show itself. It then closes the list by hand, so the field isn't destroyed with its
            // dialog open.
            QTest::qWait(50);
            QVERIFY(field.openDialog() && field.openDialog()->isVisible());
            QVERIFY(reported.isEmpty());
            field.openDialog()->findChild<QPushButton *>(u"value-list-close"_s)->click();
            QTRY_VERIFY(!field.openDialog());
            return;
        }
        QTRY_COMPARE(reported, QStringList{taken});
        QTRY_VERIFY(!field.openDialog());
        QCOMPARE(field.value(), std::optional<QString>(taken));
    }

    // The open list marks the field's value as the choice, and only that one; filtering keeps the
    // mark on it while it is listed. A field without a value marks nothing.
    void openListMarksTheChosenItem_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("searchable");
        QTest::addColumn<QString>("marked");
        QTest::newRow("last but one, a plain list") << u"BR"_s << false << u"Brasil "_s;
        QTest::newRow("second, a searchable list") << u"ES"_s << true << u"España"_s;
        QTest::newRow("no value") << QString() << false << QString();
    }
    void openListMarksTheChosenItem()
    {
        QFETCH(QString, value);
        QFETCH(bool, searchable);
        QFETCH(QString, marked);
        VlValueList field(u"País"_s, value.isEmpty() ? std::nullopt : std::optional<QString>(value), countries(),
                          [](const QString &) {});
        field.setSearchable(searchable);
        field.show();
        QTest::mouseClick(&field, Qt::LeftButton);
        QTRY_VERIFY(field.openDialog());
        QListView *view = field.openDialog()->listView();
        QTRY_VERIFY(view->isVisible());
        // Reads the selection anew at each call. It holds the view's plain pointer, so it may be
        // used only while the dialog is open.
        const auto markedLabels = [view] {
            QStringList labels;
            for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
                labels.append(index.data().toString());
            return labels;
        };
        QCOMPARE(markedLabels(), marked.isEmpty() ? QStringList() : QStringList{marked});
        // Qt keeps the current index apart from the selection, so both are checked. Without a
        // value the index is invalid and its text is empty, which equals the empty expected label.
        QCOMPARE(view->currentIndex().data().toString(), marked);
        if (searchable) {
            // "a" keeps España listed, so its mark must stay; "bra" leaves only "Brasil ", and the
            // mark must not pass to that item.
            field.openDialog()->setFilterText(u"a"_s);
            QCOMPARE(markedLabels(), QStringList{marked});
            field.openDialog()->setFilterText(u"bra"_s);
            QCOMPARE(markedLabels(), QStringList());
        }
        field.openDialog()->findChild<QPushButton *>(u"value-list-close"_s)->click();
        QTRY_VERIFY(!field.openDialog());
    }

    void valueListWithoutOnChangedIgnoresTaps()
    {
        VlValueList field(u""_s, u"ES"_s, countries(), {});
        field.resize(300, 60);
        field.show();
        QVERIFY(!field.isEnabled());
        QCOMPARE(field.shownText(), u"España"_s); // its value still shows
        QTest::mouseClick(&field, Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(!field.openDialog());
        // Calls choose() directly, past the mouse handling that a disabled widget already blocks,
        // so choose() itself must refuse when there is no handler.
        vlRun(field.choose());
        QVERIFY(!field.openDialog());
    }

    void valueListUnlabelledTitleAndRebuilds()
    {
        QString last;
        VlValueList field(QString(), u"PT"_s, countries(), [&](const QString &v) { last = v; });
        field.show();
        QTest::mouseClick(&field, Qt::LeftButton);
        QTRY_VERIFY(field.openDialog());
        QCOMPARE(field.openDialog()->windowTitle(), u"Escolher valor"_s);
        field.openDialog()->setFilterText(u"bras"_s);
        field.openDialog()->pick(0);
        QTRY_COMPARE(last, u"BR"_s);

        // The same initial value keeps the choice; a changed one replaces it.
        field.rebuild(u"PT"_s, countries());
        // The new initial value is compared with the previous initial value, not with the current
        // choice. The field began with PT and BR was picked; a comparison with BR would see a
        // change and put PT back.
        QCOMPARE(field.value(), std::optional<QString>(u"BR"_s));
        field.rebuild(u"ES"_s, countries());
        QCOMPARE(field.value(), std::optional<QString>(u"ES"_s));

        // A value no item carries shows nothing until the items bring it.
        field.rebuild(u"XX"_s, countries());
        QVERIFY(field.shownText().isEmpty());
        // The initial value is the same "XX" as before, yet the label appears, so the items are
        // taken over even when the value is kept.
        field.rebuild(u"XX"_s, countries() << VlValueListItem{u"XX"_s, u"Xanadu"_s});
        QCOMPARE(field.shownText(), u"Xanadu"_s);

        // The validator returns the error text, or nullopt when the value is accepted. An empty
        // value is not equal to "XX", so it would pass.
        field.setValidator([](const std::optional<QString> &v) -> std::optional<QString> {
            return v == u"XX"_s ? std::optional<QString>(u"País inválido."_s) : std::nullopt;
        });
        QVERIFY(!field.validate());
        QCOMPARE(field.errorText(), u"País inválido."_s);
    }

    // ---------------------------------------------------------------- search-and-pick dialog

    void minimumZeroSearchesAtOnce()
    {
        ManualSearch search;
        VlDocumentSearchDialog dialog(options(search, 0));
        // Counted before the event loop has run, so the constructor itself must send the search.
        QCOMPARE(search.calls->size(), 1); // no debounce on opening
        QCOMPARE(search.calls->at(0).query, QString());
        QVERIFY(dialog.busy());
        QVERIFY(!dialog.searchButton()->isEnabled());
        search.answer(0, rowsOf(3));
        QTRY_VERIFY(!dialog.busy());
        QCOMPARE(dialog.rows().size(), 3);
        // Emptying the field searches again.
        dialog.queryField()->setText(u"x"_s);
        QTRY_COMPARE(search.calls->size(), 2);
        // Cleared only after the search for "x" was sent. Within the 60 ms debounce the two edits
        // would merge into one search, and the count would stay at 2.
        dialog.queryField()->clear();
        QTRY_COMPARE(search.calls->size(), 3);
    }

    void percentIsNeverSearched_data()
    {
        QTest::addColumn<bool>("forNewDocument");
        QTest::addColumn<QString>("hint");
        QTest::newRow("minimum hint") << false << u"Digite pelo menos 3 caracteres."_s;
        QTest::newRow("entity hint") << true << VelmoraErrorText::entitySearchHint();
    }
    void percentIsNeverSearched()
    {
        QFETCH(bool, forNewDocument);
        QFETCH(QString, hint);
        ManualSearch search;
        // With a minimum of 0 the length rule can't be what stops "%", so the new-document row
        // shows that the text itself is refused.
        VlDocumentSearchOptions o = options(search, forNewDocument ? 0 : 3);
        o.forNewDocument = forNewDocument;
        o.initialQuery = u"%"_s;
        VlDocumentSearchDialog dialog(o);
        dialog.searchButton()->click();
        QTest::keyClick(dialog.queryField(), Qt::Key_Return);
        // Outlasts the 60 ms debounce, so a search delayed by the opening query, the button or
        // Return would have been sent by now.
        QTest::qWait(150);
        QVERIFY(search.calls->isEmpty());
        QCOMPARE(dialog.messageText(), hint);
    }

    void initialRowsShowFiftyUnfiltered()
    {
        ManualSearch search;
        VlDocumentSearchOptions o = options(search);
        o.initialQuery = u"ab"_s; // not searchable: nothing sent
        o.initialRows = rowsOf(60);
        VlDocumentSearchDialog dialog(o);
        // Sixty rows are cut to 50. None of them contains "ab", so a filter by the opening query
        // would not explain the result.
        QCOMPARE(dialog.rows().size(), 50);
        QCOMPARE(dialog.listWidget()->count(), 50);
        QVERIFY(search.calls->isEmpty());
        QCOMPARE(dialog.selectedIndex(), -1);
    }

    // An article's price and stock in the interface language's form; its reference as sent.
    void articlePriceAndStockInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("detail");
        // The price 1234.5 gets two decimals and a group separator, a no-break space in
        // Portuguese. The stock 12.500 loses its trailing zeros, and "n/d" is no number and stays
        // as it is.
        QTest::newRow("pt") << u"pt-PT"_s << u"Café moído · 1\u00a0234,50 · 12,5 · n/d"_s;
        QTest::newRow("en") << u"en-GB"_s << u"Café moído · 1,234.50 · 12.5 · n/d"_s;
    }
    void articlePriceAndStockInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, detail);
        PosLocaleController::useConfiguredCode(language);
        // A failed QCOMPARE returns from the test at once, so the language is put back by a scope
        // guard; otherwise the tests that follow would run in English.
        const auto restore = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"pt-PT"_s); });
        ManualSearch search;
        VlDocumentSearchOptions o = options(search);
        o.columns = {PosVlColumn{u"Referência"_s, {u"Referencia"_s}}, PosVlColumn{u"Descrição"_s, {u"Descricao"_s}},
                     PosVlColumn{u"Preço"_s, {u"Preco"_s}}, PosVlColumn{u"Existência"_s, {u"Existencia"_s}},
                     PosVlColumn{u"Unidade"_s, {u"Unidade"_s}}};
        // The reference looks like a number on purpose: it must stay "1000.5" in both languages,
        // so the format depends on the column and not on the content.
        o.initialRows = {{{u"Referencia"_s, u"1000.5"_s},
                          {u"Descricao"_s, u"Café moído"_s},
                          {u"Preco"_s, u"1234.5"_s},
                          {u"Existencia"_s, u"12.500"_s},
                          {u"Unidade"_s, u"n/d"_s}}};
        VlDocumentSearchDialog dialog(o);
        QCOMPARE(dialog.listWidget()->count(), 1);
        QWidget *entry = dialog.listWidget()->itemWidget(dialog.listWidget()->item(0));
        QStringList texts;
        for (const QLabel *label : entry->findChildren<QLabel *>())
            texts.append(label->text());
        // The first column has a label of its own, and the others are joined in column order on
        // the second. findChildren() follows the order of the children, so this also fixes which
        // label comes first.
        QCOMPARE(texts, (QStringList{u"1000.5"_s, detail}));
    }

    void answersApplyOnlyForTheFieldText()
    {
        ManualSearch search;
        VlDocumentSearchDialog dialog(options(search));
        dialog.show();
        QTest::keyClicks(dialog.queryField(), u"joa"_s);
        QTRY_COMPARE(search.calls->size(), 1);
        // Typed after the first search was sent and left open, so two are now under way: call 0
        // for "joa" and call 1 for "joao".
        QTest::keyClicks(dialog.queryField(), u"o"_s);
        QTRY_COMPARE(search.calls->size(), 2);
        // The answer for the text no longer in the field changes nothing, even arriving last.
        search.answer(
            1, {{{u"Codigo"_s, u"J1"_s}, {u"Nome"_s, u"João"_s}}, {{u"Codigo"_s, u"X"_s}, {u"Nome"_s, u"Outro"_s}}});
        // Call 0 is still waiting here, so the busy state must follow the newest search alone.
        QTRY_VERIFY(!dialog.busy());
        search.answer(0, rowsOf(5));
        // Gives the late answer several 10 ms ticks to arrive. Had it been applied, five rows
        // would show instead of one.
        QTest::qWait(80);
        // Folded local filter: "joao" keeps only the row holding "João".
        QCOMPARE(dialog.rows().size(), 1);
        QCOMPARE(dialog.rows().first().value(u"Codigo"_s), u"J1"_s);
        // A row that holds no match: the whole answer shows.
        dialog.queryField()->setText(u"zzz"_s);
        QTRY_COMPARE(search.calls->size(), 3);
        search.answer(2, rowsOf(4));
        QTRY_COMPARE(dialog.rows().size(), 4);
        // Failures show inside the dialog, in its language.
        dialog.queryField()->setText(u"yyy"_s);
        QTRY_COMPARE(search.calls->size(), 4);
        search.fail(3, 1);
        QTRY_VERIFY(!dialog.busy());
        QVERIFY(dialog.rows().isEmpty());
        QCOMPARE(dialog.messageText(), VelmoraErrorText::localize(u"Sem permissão."_s, u"Erro_Sem_Permissao"_s, true));
        dialog.queryField()->setText(u"www"_s);
        QTRY_COMPARE(search.calls->size(), 5);
        search.fail(4, 2);
        QTRY_VERIFY(!dialog.busy());
        // For an exception of another type the dialog shows the general connection text, not the
        // exception's own "lost".
        QCOMPARE(dialog.messageText(),
                 VelmoraErrorText::localize(u"O serviço não respondeu ao pedido. Tente novamente."_s, u"CONNECTION"_s));
        // Typing a text that cannot be searched clears everything at once.
        dialog.queryField()->setText(u"w"_s);
        // One letter is below the minimum of 3, so the hint naming that number replaces the error
        // without waiting for the debounce.
        QVERIFY(dialog.messageText().contains(u"3"_s));
        QVERIFY(!dialog.busy());
    }

    void confirmationKeepsThePreviousCode()
    {
        ManualSearch search;
        VlDocumentSearchOptions o = options(search, 3, true);
        o.preferredCode = u" C3 "_s;
        o.initialRows = rowsOf(5);
        VlDocumentSearchDialog dialog(o);
        dialog.show();
        // The preferred code is given as " C3 " with blanks around it and still matches "C3" at
        // index 2.
        QCOMPARE(dialog.selectedIndex(), 2); // the preferred code
        dialog.tapRow(3);                    // a tap only selects
        QCOMPARE(dialog.selectedIndex(), 3);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.okButton()->isEnabled());
        dialog.queryField()->setText(u"cliente"_s);
        QTRY_COMPARE(search.calls->size(), 1);
        VlRows answer = rowsOf(6);
        // Reversed, the answer runs C6, C5, C4, C3, so C4 moves from index 3 to index 2. Keeping
        // the old index, or going back to the preferred code, would both give C3; only a match by
        // the selected code gives C4.
        std::reverse(answer.begin(), answer.end());
        search.answer(0, answer);
        QTRY_VERIFY(!dialog.busy());
        QCOMPARE(dialog.rows().at(dialog.selectedIndex()).value(u"Codigo"_s), u"C4"_s);
        // "OK" needs a selection.
        dialog.queryField()->setText(u"x"_s);
        QCOMPARE(dialog.selectedIndex(), -1);
        QVERIFY(!dialog.okButton()->isEnabled());
    }

    void pickAnswersTheRowAndIgnoresLateAnswers()
    {
        ManualSearch search;
        QWidget parent;
        parent.show();
        VlDocumentSearchOptions o = options(search);
        o.initialQuery = u"Cliente"_s;
        // The outer optional tells whether pick() has finished, the inner one whether a row was
        // chosen or the dialog was closed without one.
        std::optional<std::optional<VlRow>> picked;
        // The coroutine reaches its locals through references held in this lambda, so the lambda,
        // the options and the result must stay alive until the task ends.
        auto run = [&]() -> QCoro::Task<> { picked = co_await VlDocumentSearchDialog::pick(&parent, o); };
        auto task = run();
        QTRY_COMPARE(search.calls->size(), 1);
        search.answer(0, rowsOf(3));
        auto *dialog = parent.findChild<VlDocumentSearchDialog *>();
        QTRY_COMPARE(dialog->rows().size(), 3);
        // Confirmation is off in these options, so one tap takes the row and ends the dialog.
        dialog->tapRow(1);
        QTRY_VERIFY(picked.has_value());
        QCOMPARE(picked->value().value(u"Codigo"_s), u"C2"_s);

        // Closed with a search still running: its answer changes nothing and raises nothing.
        picked.reset();
        auto again = run();
        QTRY_COMPARE(search.calls->size(), 2);
        dialog = parent.findChild<VlDocumentSearchDialog *>();
        QPointer<VlDocumentSearchDialog> guard(dialog);
        dialog->backButton()->click();
        QTRY_VERIFY(picked.has_value());
        QVERIFY(!picked->has_value());
        // Answered only after pick() has returned, so the search finishes with its dialog already
        // closed. The guard turns null when the dialog is destroyed, which shows that the open
        // search doesn't keep it alive.
        search.answer(1, rowsOf(2));
        QTest::qWait(60);
        QTRY_VERIFY(!guard);
    }

    // ---------------------------------------------------------------- calendar

    void calendarAnswersTheChosenDay()
    {
        QWidget parent;
        parent.show();
        std::optional<std::optional<QDate>> picked;
        auto run = [&]() -> QCoro::Task<> {
            // Opens on 15 December 2026 and allows 1 to 31 December. The result has the same two
            // layers as in the row picker: finished or not, then a day or none.
            picked = co_await VlDateDialog::pick(&parent, QDate(2026, 12, 15), QDate(2026, 12, 1), QDate(2026, 12, 31));
        };
        auto task = run();
        auto *dialog = parent.findChild<VlDateDialog *>();
        QTRY_VERIFY(dialog);
        dialog->calendar()->setSelectedDate(QDate(2027, 1, 2)); // beyond the last day
        // 2 January 2027 is pulled back to the nearest allowed day, 31 December 2026, before OK is
        // pressed, and OK answers that same day.
        QCOMPARE(dialog->selectedDate(), QDate(2026, 12, 31));
        dialog->findChild<QPushButton *>(u"date-ok"_s)->click();
        QTRY_VERIFY(picked.has_value());
        QCOMPARE(picked->value(), QDate(2026, 12, 31));
        picked.reset();
        auto again = run();
        // The assignment inside the condition is intended: each retry looks the dialog up again
        // and keeps the pointer for the click on the next line.
        QTRY_VERIFY((dialog = parent.findChild<VlDateDialog *>()));
        dialog->findChild<QPushButton *>(u"date-cancel"_s)->click();
        QTRY_VERIFY(picked.has_value());
        QVERIFY(!picked->has_value());
    }
};

// Supplies main() with the application object the widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
