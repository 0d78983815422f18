/*
 * Drives the workspace screen state without a window and checks which requests it makes of the
 * list side. Most tests build a fresh state around a recording list, call a selection, shortcut or
 * session action, then compare the recorded strings, so both the calls and their order are part of
 * what is verified. Requests to the surrounding shell are observed through signals instead. Tests
 * that depend on today's date install a fixed clock before the state reads it and remove it
 * afterwards.
 */
#include "foundation/runtime/vl_clock.h"
#include "workspace/module_table.h"
#include "workspace/workspace_state.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// Records what the shell asks of the list side.
class RecordingListBody : public WorkspaceListBody
{
public:
    QStringList calls;
    // Starts non-empty so that a test can tell whether clearSearchFields ran.
    QString search = u"abc"_s;
    // Kept as a member because rows() returns a reference, which must outlive the call.
    VelmoraRows noRows;

    bool loading() const override { return false; }
    std::optional<QString> errorText() const override { return std::nullopt; }
    const VelmoraRows &rows() const override { return noRows; }
    QString searchText() const override { return search; }
    bool customerServerSearch() const override { return false; }
    void setModule(int index) override { calls << u"module %1"_s.arg(index); }
    void clearSearchFields() override
    {
        search.clear();
        calls << u"clear"_s;
    }
    void cancelDebounce() override { calls << u"cancel"_s; }
    void raiseGeneration() override { calls << u"generation"_s; }
    // The two labels differ, so an expected plain "load" also proves that no refresh was asked
    // for.
    void load(bool refresh) override { calls << (refresh ? u"load refresh"_s : u"load"_s); }
    void clearLoadingAndError() override { calls << u"clear loading"_s; }
    void clearRows() override { calls << u"clear rows"_s; }
    void prepare(int index) override { calls << u"prepare %1"_s.arg(index); }
};

// Qt Test runs each private slot as a test, except initTestCase, which runs once first, and the
// _data slots, which supply the rows for the test of the same name.
class TestWorkspaceState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Test mode points QStandardPaths at separate test locations, so a run leaves the user's real
    // settings and data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void moduleTable()
    {
        QCOMPARE(WorkspaceModules::count(), 15);
        QCOMPARE(WorkspaceModules::_fiscalModuleIndex(), 13);
        QCOMPARE(WorkspaceModules::_quoteHistoryModuleIndex(), 14);
        QCOMPARE(WorkspaceModules::at(0).action, u"Home.Read"_s);
        QCOMPARE(WorkspaceModules::at(1).implemented, false);
        QCOMPARE(WorkspaceModules::_menuSections().size(), 4);
        QCOMPARE(WorkspaceModules::_menuSections()[0].modules, (QList<int>{0, 1, 2, 10, 14}));
        QCOMPARE(WorkspaceModules::_menuSections()[3].title, u"GESTÃO"_s);
        // A child module maps to the root it is shown under, as 6 does to 5, while a module
        // without a parent, such as 4, maps to itself.
        QCOMPARE(WorkspaceModules::_navigationRoot(6), 5);
        QCOMPARE(WorkspaceModules::_navigationRoot(8), 7);
        QCOMPARE(WorkspaceModules::_navigationRoot(13), 9);
        QCOMPARE(WorkspaceModules::_navigationRoot(4), 4);
        // The list holds the root followed by its children, and is the same kind of answer whether
        // asked with a child (6, 8) or a root (9). A module that stands alone gives an empty list,
        // not a list of itself.
        QCOMPARE(WorkspaceModules::_sectionModules(6), (QList<int>{5, 6}));
        QCOMPARE(WorkspaceModules::_sectionModules(8), (QList<int>{7, 8}));
        QCOMPARE(WorkspaceModules::_sectionModules(9), (QList<int>{9, 13}));
        QVERIFY(WorkspaceModules::_sectionModules(0).isEmpty());
        QCOMPARE(WorkspaceModules::topShortcuts().size(), 4);
        QCOMPARE(WorkspaceModules::topShortcuts()[0].module, std::optional<int>(0));
        QVERIFY(!WorkspaceModules::topShortcuts()[3].module);
    }

    void initStateSetsDatesAndLoadsHome()
    {
        VlFixedClock clock(QDateTime(QDate(2026, 5, 31), QTime(10, 0)));
        VlClock::install(&clock);
        RecordingListBody list;
        WorkspaceScreenState state(&list);
        state.initState();
        // Uninstalled before the checks because a failing QCOMPARE returns from the function at
        // once and would skip this call, while the clock is a local about to be destroyed.
        VlClock::install(nullptr);
        QCOMPARE(state.currentModuleIndex(), 0);
        // 90 days before 31 May: 31 days reach 30 April, 30 more reach 31 March, and the last 29
        // reach 2 March.
        QCOMPARE(state.accountStartDate, u"2026-03-02"_s);
        QCOMPARE(state.accountEndDate, u"2026-05-31"_s);
        QCOMPARE(state.debtStartDate, u"1900-01-01"_s);
        QCOMPARE(state.debtEndDate, u"2026-05-31"_s);
        // This range goes back three calendar months, not 90 days. 31 May gives 31 February, and
        // the excess rolls forward: 28 days in 2026 leave 3 March, 29 days in 2028 leave 2 March.
        // A day that exists in the target month is kept, so 10 February gives 10 November.
        QCOMPARE(state.documentSearchStartDate, u"2026-03-03"_s);
        QCOMPARE(WorkspaceScreenState::documentSearchDefaultStart(QDate(2028, 5, 31)), QDate(2028, 3, 2));
        QCOMPARE(WorkspaceScreenState::documentSearchDefaultStart(QDate(2026, 2, 10)), QDate(2025, 11, 10));
        QCOMPARE(state.documentSearchEndDate, u"2026-05-31"_s);
        // The first load skips the cancel and clear steps that _select performs, even for the same
        // module 0.
        QCOMPARE(list.calls, (QStringList{u"module 0"_s, u"load"_s}));
    }

    void screensNeverBecomeCurrent_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("signal");
        QTest::newRow("TPV") << 1 << u"pos"_s;
        QTest::newRow("Orçamentos") << 10 << u"quotes"_s;
        QTest::newRow("Tipos / Séries") << 11 << u"admin true"_s;
        QTest::newRow("Utilizador") << 12 << u"admin false"_s;
        QTest::newRow("Histórico") << 14 << u"history"_s;
    }
    void screensNeverBecomeCurrent()
    {
        QFETCH(int, index);
        QFETCH(QString, signal);
        RecordingListBody list;
        WorkspaceScreenState state(&list);
        state._select(WorkspaceModules::Customers);
        // Selecting Customers has just cleared the search and recorded calls. Both are reset here
        // so that the later checks see only the effect of the second selection.
        list.search = u"abc"_s;
        list.calls.clear();
        QStringList opened;
        connect(&state, &WorkspaceScreenState::openPosRequested, this, [&] { opened << u"pos"_s; });
        connect(&state, &WorkspaceScreenState::openQuotesRequested, this,
                [&](bool history) { opened << (history ? u"history"_s : u"quotes"_s); });
        connect(&state, &WorkspaceScreenState::openAdminRequested, this,
                [&](bool types) { opened << (types ? u"admin true"_s : u"admin false"_s); });
        QSignalSpy drawer(&state, &WorkspaceScreenState::closeDrawerRequested);
        // These modules open elsewhere through a signal. The drawer still closes, but the current
        // module, the search text and the list must stay untouched.
        state._select(index, true);
        QCOMPARE(opened, QStringList{signal});
        QCOMPARE(drawer.count(), 1);
        QCOMPARE(state.currentModuleIndex(), int(WorkspaceModules::Customers));
        QCOMPARE(list.search, u"abc"_s);
        QVERIFY(list.calls.isEmpty());
    }

    void selectionPreparesOrLoads_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("tail");
        QTest::newRow("Início") << 0 << QStringList{u"load"_s};
        QTest::newRow("Documento") << 2 << QStringList{u"prepare 2"_s};
        QTest::newRow("Clientes") << 4 << QStringList{u"load"_s};
        QTest::newRow("Catálogo") << 5 << QStringList{u"prepare 5"_s};
        QTest::newRow("Categorias") << 6 << QStringList{u"load"_s};
        QTest::newRow("Conta Corrente") << 7 << QStringList{u"prepare 7"_s};
        // Neither a load nor a prepare follows for this module, only the loading and error state
        // is cleared.
        QTest::newRow("Dívida / Recibo") << 8 << QStringList{u"clear loading"_s};
        QTest::newRow("EFactura") << 13 << QStringList{u"clear loading"_s};
    }
    void selectionPreparesOrLoads()
    {
        QFETCH(int, index);
        QFETCH(QStringList, tail);
        RecordingListBody list;
        WorkspaceScreenState state(&list);
        QSignalSpy top(&state, &WorkspaceScreenState::scrollToTopRequested);
        state._select(index);
        // The pending debounce is cancelled and the old search cleared before the module changes;
        // only the tail depends on the module chosen.
        QCOMPARE(list.calls, QStringList({u"cancel"_s, u"clear"_s, u"module %1"_s.arg(index)}) + tail);
        QCOMPARE(state.currentModuleIndex(), index);
        // The list side's setModule closes the panes (the record host's slots).
        QVERIFY(!state.panesOpen());
        QCOMPARE(top.count(), 1);
    }

    void documentSearchEnterAndLeave()
    {
        RecordingListBody list;
        WorkspaceScreenState state(&list);
        state._select(WorkspaceModules::DocumentSearch);
        // Entering document search also raises the generation before the module switch and empties
        // the rows after it, ahead of prepare.
        QCOMPARE(list.calls, (QStringList{u"cancel"_s, u"clear"_s, u"generation"_s, u"module 9"_s, u"clear rows"_s,
                                          u"prepare 9"_s}));
        QCOMPARE(state.resultsGeneration(), 1);
        // Filled in so that leaving the module can be seen to discard both the stored fields and
        // the submitted flag.
        state.storedSearchFields = QList<QPair<QString, QString>>{{u"Numero_Documento"_s, u"%"_s}};
        state.setSearchSubmitted(true);
        list.calls.clear();
        state._select(WorkspaceModules::Customers);
        // Leaving raises the generation a second time, hence 2 below, but does not clear the rows.
        QCOMPARE(list.calls, (QStringList{u"cancel"_s, u"clear"_s, u"generation"_s, u"module 4"_s, u"load"_s}));
        QCOMPARE(state.resultsGeneration(), 2);
        QVERIFY(!state.storedSearchFields);
        QVERIFY(!state.searchSubmitted());
    }

    void currentAccountResetsDatesWhenOneIsBlank()
    {
        VlFixedClock clock(QDateTime(QDate(2026, 5, 31), QTime(10, 0)));
        VlClock::install(&clock);
        RecordingListBody list;
        WorkspaceScreenState state(&list);
        // Whitespace alone counts as blank, and one blank date resets the pair: the filled end
        // date 2026-01-01 is replaced too.
        state.accountStartDate = u"  "_s;
        state.accountEndDate = u"2026-01-01"_s;
        state._select(WorkspaceModules::CurrentAccount);
        QCOMPARE(state.accountStartDate, u"2026-03-02"_s);
        QCOMPARE(state.accountEndDate, u"2026-05-31"_s);
        // With both dates filled, selecting the module again keeps the user's range.
        state.accountStartDate = u"2025-01-01"_s;
        state._select(WorkspaceModules::CurrentAccount);
        QCOMPARE(state.accountStartDate, u"2025-01-01"_s);
        VlClock::install(nullptr);
    }

    void shortcuts()
    {
        RecordingListBody list;
        WorkspaceScreenState state(&list);
        state._select(WorkspaceModules::Customers);
        QSignalSpy agenda(&state, &WorkspaceScreenState::openAgendaRequested);
        QSignalSpy kanban(&state, &WorkspaceScreenState::openKanbanRequested);
        QSignalSpy quotes(&state, &WorkspaceScreenState::openQuotesRequested);
        const auto &shortcuts = WorkspaceModules::topShortcuts();
        state._openShortcut(shortcuts[1]);
        state._openShortcut(shortcuts[2]);
        state._openShortcut(shortcuts[3]);
        QCOMPARE(agenda.count(), 1);
        QCOMPARE(kanban.count(), 1);
        QCOMPARE(quotes.count(), 1);
        // False asks for the quotes screen; true would ask for the history.
        QCOMPARE(quotes.first().first().toBool(), false);
        QCOMPARE(state.currentModuleIndex(), 4);
        // This shortcut carries a module, so it changes the current one, unlike the three before
        // it.
        state._openShortcut(shortcuts[0]);
        QCOMPARE(state.currentModuleIndex(), 0);
    }

    void logoutAndSessionEnd()
    {
        RecordingListBody list;
        WorkspaceScreenState state(&list);
        int cleared = 0;
        state.clearEntitySessionLists = [&] { ++cleared; };
        QSignalSpy closed(&state, &WorkspaceScreenState::closeRequested);
        QSignalSpy drawer(&state, &WorkspaceScreenState::closeDrawerRequested);
        QSignalSpy dialog(&state, &WorkspaceScreenState::sessionEndedDialogRequested);
        state._logout(true);
        // Logging out raises the generation and cancels the debounce, and requests the close
        // directly.
        QCOMPARE(list.calls, (QStringList{u"generation"_s, u"cancel"_s}));
        QCOMPARE(cleared, 1);
        QCOMPARE(drawer.count(), 1);
        QCOMPARE(closed.count(), 1);

        list.calls.clear();
        // Emitted as the list side would when the session ends. The entity lists are cleared
        // again, but a dialog is requested in place of closing.
        Q_EMIT list.sessionEnded();
        QCOMPARE(cleared, 2);
        QCOMPARE(dialog.count(), 1);
        QVERIFY(list.calls.isEmpty()); // the request generation stays
        QCOMPARE(closed.count(), 1);   // the screen closes after the dialog
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWorkspaceState)
#include "tst_workspace_state.moc"
