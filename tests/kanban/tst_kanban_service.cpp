// The kanban client, the board's controller and the card's Data tab against the stateful fake
// back-office over TLS: the requests each flow sends, confirmations, creation without
// duplicates, drops by the dragTo rules, overtaken loads, and the save's checks.
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "kanban/kanban_card_dialog_state.h"
#include "kanban/kanban_screen_state.h"
#include "kanban_fixture.h"
#include "test_helpers.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Drives the client, the board controller and the card state without any widgets, and checks both
// ends of a flow: what the state shows afterwards, and what the fake server logged or now holds.
// The coroutine tasks are run to their end by vlRun; where two actions must overlap, the task is
// kept in a variable and finished later. Request counts run from the start of a test, so the query
// sent by loadedBoard or the read sent by openCard is already the first one. Delays, failures and
// fixed replies have to be set on the server before the call they are meant for.
class TestKanbanService : public QObject, private KanbanFixture
{
    Q_OBJECT

    KanbanService api() { return KanbanService(service, session()); }

    // Returns only once prepare has ended, so a test that uses it starts with one Kanban.Query
    // already logged when a template exists, and with none when there is no template.
    std::unique_ptr<_KanbanScreenState> loadedBoard()
    {
        auto state = std::make_unique<_KanbanScreenState>(service, session());
        vlRun(state->prepare());
        return state;
    }

    // Copies Wait from what the fake holds, so a card that waits on the server also opens as
    // waiting. Only the Data tab is loaded. A failed load does not throw from here: it is left in
    // tabErrors for the test to read.
    std::unique_ptr<_KanbanCardDialogState> openCard(const QString &id)
    {
        KanbanObject data;
        data.insert(u"id"_s, id);
        data.insert(u"Wait"_s, kanban.value(id, u"Wait"_s));
        auto state = std::make_unique<_KanbanCardDialogState>(api(), KanbanCard(data, {}), VelmoraRows{});
        vlRun(state->load(_KanbanCardDialogState::Data));
        return state;
    }

private Q_SLOTS:
    // Qt Test finds slots through this class's own meta-object, so the fixture's functions need
    // these forwarding slots to be run. init and cleanup run around every data row, not just once
    // for each test function.
    void initTestCase() { KanbanFixture::initTestCase(); }
    void init() { KanbanFixture::init(); }
    void cleanup() { KanbanFixture::cleanup(); }

    // The confirmation is matched exactly: "true" and "1" pass, while "TRUE" and " 1" are refused,
    // so neither case nor blanks are forgiven. It may stand in a later row than the first, and a
    // reply with no rows counts as unconfirmed.
    void writeConfirmation_data()
    {
        QTest::addColumn<QList<FakeRow>>("rows");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("TRUE refused") << QList<FakeRow>{{{u"Confirmado"_s, u"TRUE"_s}}} << false;
        QTest::newRow("blank around 1 refused") << QList<FakeRow>{{{u"Confirmado"_s, u" 1"_s}}} << false;
        QTest::newRow("1 in a second row")
            << QList<FakeRow>{{{u"Estado"_s, u"x"_s}}, {{u"Confirmado"_s, u"1"_s}}} << true;
        QTest::newRow("true") << QList<FakeRow>{{{u"Confirmado"_s, u"true"_s}}} << true;
        QTest::newRow("no row") << QList<FakeRow>{} << false;
    }
    void writeConfirmation()
    {
        QFETCH(QList<FakeRow>, rows);
        QFETCH(bool, confirmed);
        // Captures the rows by value, so the handler kept by the server does not depend on this
        // function's locals.
        server->setHandler(u"Kanban.Wait"_s, [rows](const FakeSoapRequest &) { return FakeSoapReply::rows(rows); });
        VelmoraFields fields;
        fields.insert(u"Wait"_s, u"1"_s);
        try {
            vlRun(api().write(u"Wait"_s, u"c"_s, fields));
            // Reaching this line means write returned normally, which is right only for a
            // confirmed row. An unconfirmed one has to arrive in the catch below with the exact
            // text and code.
            QVERIFY(confirmed);
        } catch (const VelmoraException &e) {
            QVERIFY(!confirmed);
            QCOMPARE(e.text(), u"O servidor não confirmou a operação. Atualize antes de repetir."_s);
            QCOMPARE(e.code(), u"SERVICE_ERROR"_s);
        }
    }

    // Empty values travel as empty elements; the query is the card's id.
    void emptyFieldsAreSent()
    {
        // One field is a null string and the other a single blank. Both must show up as present
        // with nothing in them, rather than being left out of the request.
        VelmoraFields fields;
        fields.insert(u"Cards"_s, QString());
        fields.insert(u"Color"_s, u" "_s);
        vlRun(api().call(u"Users"_s, Email, fields));
        const FakeSoapRequest r = server->requestsFor(u"Kanban.Users"_s).value(0);
        QCOMPARE(r.job.value(u"Query"_s), Email);
        QCOMPARE(fieldNames(r), (QStringList{u"Cards="_s, u"Color="_s}));
    }

    void columnColour_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("initial");
        QTest::newRow("absent reads navy") << QString() << u"#000080"_s;
        QTest::newRow("a name") << u"gold"_s << u"#FFD700"_s;
        QTest::newRow("no colour") << u"mauve-ish"_s << u"#1B7485"_s;
    }
    void columnColour()
    {
        QFETCH(QString, stored);
        QFETCH(QString, initial);
        // This board is never prepared: the template is set by hand further down. The single
        // Kanban.Query counted at the end can therefore only come from the colour change.
        _KanbanScreenState board(service, session());
        KanbanObject column;
        column.insert(u"id"_s, u"todo"_s);
        column.insert(u"title"_s, u"A fazer"_s);
        // Leaves the key out altogether for the first data row, so that row tests a column without
        // a colour and not one with an empty colour.
        if (!stored.isEmpty())
            column.insert(u"color"_s, stored);
        board.templateCode = u"PROJ"_s;
        QStringList asked;
        // Stands in for the colour dialog: it records the starting colour and the title it was
        // given, then answers at once as if the person had picked #112233.
        board.setColorDialog([&asked](QString start, QString title) -> QCoro::Task<std::optional<QString>> {
            asked << start << title;
            co_return u"#112233"_s;
        });
        vlRun(board.changeBoardColor(KanbanBoard(column)));
        QCOMPARE(asked, (QStringList{initial, u"A fazer"_s}));
        const FakeSoapRequest r = server->requestsFor(u"Kanban.Column.Color"_s).value(0);
        QCOMPARE(r.job.value(u"Query"_s), u"todo"_s);
        QCOMPARE(fieldNames(r), (QStringList{u"Cards=PROJ"_s, u"Color=#112233"_s}));
        QCOMPARE(kanban.columnColor(u"todo"_s), u"#112233"_s);
        QVERIFY(!board.busy && !board.dialogOpen);
        QCOMPARE(server->requestsFor(u"Kanban.Query"_s).size(), 1); // the board read again
    }

    // The payload is cut off after its first key, so the reply arrives well but its JSON cannot be
    // parsed. The error must land on the tab, with no fields and no form, instead of escaping from
    // the load.
    void fieldReplyWithBadJson()
    {
        server->setHandler(u"Kanban.Read"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Payload"_s, u"{\"bind\":"_s}}});
        });
        auto card = openCard(Email);
        QCOMPARE(card->tabErrors.value(0), vlTr(u"Dados Kanban inválidos"_s));
        QVERIFY(card->fields.isEmpty());
        QVERIFY(!card->formShown());
    }

    // The board opens on the first template with the request of the fields as specified.
    void prepareAndQuery()
    {
        auto board = loadedBoard();
        QCOMPARE(board->templateCode, u"PROJ"_s);
        QVERIFY(!board->loading);
        QCOMPARE(board->boards.size(), 5);
        QCOMPARE(board->boards[0].title(), u"Pedidos"_s);
        const auto queries = server->requestsFor(u"Kanban.Query"_s);
        QCOMPARE(queries.size(), 1);
        // The lists are compared in order, so the sequence of the fields matters as well as their
        // values. The dates come from the board itself, which keeps the test independent of the
        // day it runs.
        QCOMPARE(fieldNames(queries[0]), (QStringList{u"Cards=PROJ"_s, u"User=demo"_s, u"Begin="_s + board->dateFrom,
                                                      u"End="_s + board->dateTo, u"Open=0"_s, u"Agenda=0"_s}));
        QCOMPARE(queries[0].job.value(u"Query"_s), QString());
    }

    // The lookup holds only a User row, so there is no template to choose. prepare must still
    // clear loading, and both the query and a later create must stop before anything is sent.
    void noTemplateSendsNoQuery()
    {
        kanban.setLookup({{{u"Kind"_s, u"User"_s}, {u"Code"_s, u"demo"_s}}});
        auto board = loadedBoard();
        QVERIFY(board->templateCode.isEmpty());
        QVERIFY(!board->loading);
        QVERIFY(server->requestsFor(u"Kanban.Query"_s).isEmpty());
        vlRun(board->create());
        QVERIFY(server->requestsFor(u"Kanban.Create"_s).isEmpty());
    }

    // The start lies nine days after the end. load has to give up before the request, so the count
    // stays at the one query from opening and the five columns already read stay in place.
    void badDateRange()
    {
        auto board = loadedBoard();
        board->dateFrom = u"2026-12-10"_s;
        board->dateTo = u"2026-12-01"_s;
        vlRun(board->load());
        QCOMPARE(board->error, std::optional<QString>(vlTr(u"Verifique o intervalo de datas."_s)));
        QCOMPARE(server->requestsFor(u"Kanban.Query"_s).size(), 1);
        QCOMPARE(board->boards.size(), 5);
    }

    void matches_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("priority");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("matches");
        QTest::newRow("priority any case") << u"{priority:'HIGH'}"_s << u"High"_s << 0.0 << u""_s << true;
        QTest::newRow("priority differs") << u"{priority:'Low'}"_s << u"High"_s << 0.0 << u""_s << false;
        // The minimum is inclusive and nothing is rounded: 50 passes at 50, while 49.9 does not.
        QTest::newRow("progress 50 at 50") << u"{progress:50}"_s << u""_s << 50.0 << u""_s << true;
        QTest::newRow("progress 49.9 at 50") << u"{progress:49.9}"_s << u""_s << 50.0 << u""_s << false;
        QTest::newRow("no progress reads 0") << u"{}"_s << u""_s << 1.0 << u""_s << false;
        QTest::newRow("text in description")
            << u"{label:'A',description:'Cabazes de Natal'}"_s << u""_s << 0.0 << u"natal"_s << true;
        QTest::newRow("text in title") << u"{title:'Inventário'}"_s << u""_s << 0.0 << u"INVENT"_s << true;
        QTest::newRow("text missing") << u"{label:'A'}"_s << u""_s << 0.0 << u"zz"_s << false;
    }
    void matches()
    {
        QFETCH(QString, card);
        QFETCH(QString, priority);
        QFETCH(double, minimum);
        QFETCH(QString, filter);
        QFETCH(bool, matches);
        _KanbanScreenState state(service, session());
        state.priority = priority;
        state.minimumProgress = minimum;
        state.textFilter = filter;
        // The card texts use bare keys and single quotes, which is why they go through
        // KanbanLiteral and not a strict JSON parser.
        QCOMPARE(state.matches(KanbanCard(KanbanLiteral::parse(card).value<KanbanObject>(), {})), matches);
    }

    void displayOrder()
    {
        // Works on a column built straight from a row, with no request. The order of cards shown
        // comes from three steps: filter, then reverse, then rotate.
        _KanbanScreenState state(service, session());
        state.boards = KanbanService::boardsFromRows(
            {VelmoraRow{{u"Payload"_s, u"{id:'c',item:[{id:'A'},{id:'B'},{id:'C'},{id:'X',priority:'Low'}]}"_s}}});
        state.priority = u"High"_s;
        const auto order = [&state] {
            QStringList ids;
            for (const KanbanCard &c : state.displayCards(state.boards[0]))
                ids.append(c.id());
            return ids.join(QString());
        };
        QCOMPARE(order(), QString()); // nothing matches: rotation has nothing to turn
        state.rotate(u"c"_s, 1);
        QCOMPARE(state.rotation.value(u"c"_s), 0);
        // With the priority filter gone the cards count again; the item list is also replaced,
        // leaving just A, B and C.
        state.priority.clear();
        state.minimumProgress = 0;
        state.boards[0].data.insert(u"item"_s, KanbanLiteral::parse(u"[{id:'A'},{id:'B'},{id:'C'}]"_s));
        state.rotate(u"c"_s, 1);
        // A step of 1 moves the first card to the end: ABC becomes BCA, and the next step gives
        // CAB.
        QCOMPARE(order(), u"BCA"_s);
        state.rotate(u"c"_s, 1);
        QCOMPARE(order(), u"CAB"_s);
        state.rotation.clear();
        // A step back from ABC brings the last card to the front. With three cards that is the
        // same order as two steps forward, so the turn has to wrap below zero.
        state.rotate(u"c"_s, -1);
        QCOMPARE(order(), u"CAB"_s);
        state.rotation.clear();
        state.toggle(state.reversed, u"c"_s);
        state.rotate(u"c"_s, 1);
        QCOMPARE(order(), u"BAC"_s); // rotation turns the reversed order CBA
    }

    void drops()
    {
        auto board = loadedBoard();
        // The column and the card are kept as values, so the checks after the move still refer to
        // them as they were read before it.
        const KanbanBoard todo = *board->column(u"todo"_s);
        const KanbanCard card = todo.cards().first();
        QVERIFY(board->accepts(card, *board->column(u"doing"_s)));
        QVERIFY(!board->accepts(card, *board->column(u"review"_s)));
        QVERIFY(!board->accepts(card, todo));
        QCOMPARE(board->allowedDestinations(todo).size(), 2);
        // The same card and destination were accepted a moment ago, so only the busy flag can be
        // the reason for the refusal here.
        board->busy = true;
        QVERIFY(!board->accepts(card, *board->column(u"doing"_s)));
        board->busy = false;
        vlRun(board->move(card, todo)); // its own column: nothing sent
        QVERIFY(server->requestsFor(u"Kanban.Move"_s).isEmpty());
        vlRun(board->move(card, *board->column(u"doing"_s)));
        const auto moves = server->requestsFor(u"Kanban.Move"_s);
        QCOMPARE(moves.size(), 1);
        QCOMPARE(moves[0].job.value(u"Query"_s), card.id());
        QCOMPARE(fieldNames(moves[0]), QStringList{u"State=doing"_s});
        QCOMPARE(kanban.columnOf(card.id()), u"doing"_s);
        QVERIFY(!board->busy);
        // Checks the controller's own copy of the column, not just the fake's: the moved card must
        // already show there without a further load by the test.
        QCOMPARE(board->column(u"doing"_s)->cards().size(), 3);
        // The menu offers only allowed columns; a move the server refuses shows its error.
        const KanbanCard moved = *board->card(card.id());
        vlRun(board->move(moved, *board->column(u"done"_s)));
        QCOMPARE(board->error, std::optional<QString>(u"Movimento não permitido para este estado."_s));
        // A refused move leaves the card where the first move put it, and busy is released so that
        // the board can be used again.
        QCOMPARE(kanban.columnOf(card.id()), u"doing"_s);
        QVERIFY(!board->busy);
    }

    void createRetriesWithTheSameId()
    {
        auto board = loadedBoard();
        QStringList opened;
        // Records each opening of the card dialog as id/label, which later shows that the attempt
        // with the lost reply opened nothing and the retry opened the card once.
        board->setCardDialog([&opened](KanbanCard card, VelmoraRows) -> QCoro::Task<> {
            opened.append(card.id() + u'/' + card.label());
            co_return;
        });
        const int before = kanban.cardCount();
        // The reply is lost after the server created the card.
        server->failNext(FakeSoapReply::withMode(FakeSoapReply::Mode::LoseAfterCommit));
        // The lost reply makes this create fail for the client although the card exists on the
        // server. The id has to be kept in pendingCardId, since a fresh id on the next try would
        // make a second card.
        vlRun(board->create());
        QVERIFY(board->pendingCardId);
        QVERIFY(
            board->error->endsWith(u"\nA próxima tentativa usa o mesmo identificador para não duplicar o cartão."_s));
        QCOMPARE(kanban.cardCount(), before + 1);
        const QString id = *board->pendingCardId;
        vlRun(board->create());
        // The count is still before + 1: the repeated request carried the same id, so the server
        // did not add another card.
        QCOMPARE(kanban.cardCount(), before + 1);
        const auto creates = server->requestsFor(u"Kanban.Create"_s);
        QCOMPARE(creates.size(), 2);
        QCOMPARE(creates[1].job.value(u"Query"_s), id);
        QCOMPARE(fieldNames(creates[1]), QStringList{u"Cards=PROJ"_s});
        QVERIFY(!board->pendingCardId);
        QCOMPARE(opened, QStringList{id + u"/Novo cartão"_s});
        // The retry succeeded and cleared the pending id, so this create must start with a new
        // one.
        vlRun(board->create());
        QVERIFY(server->requestsFor(u"Kanban.Create"_s).last().job.value(u"Query"_s) != id);
    }

    void overtakenLoadIsDropped()
    {
        auto board = loadedBoard();
        server->failOn(u"Kanban.Query"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 600));
        // The task starts running when it is called, so the first query goes out for PROJ before
        // the template is changed below. Its reply is held back for 600 ms.
        auto slow = board->load();
        kanban.setStrictQuery(true);
        board->templateCode = u"ASSIST"_s;
        vlRun(board->load());
        QCOMPARE(board->boards.size(), 3);
        // The late PROJ reply would bring five columns. The board must keep the three of ASSIST,
        // because a newer load has started since.
        vlRun(std::move(slow));
        QCOMPARE(board->boards.size(), 3);
        QCOMPARE(board->boards[0].id(), u"open"_s);
    }

    void refreshTickSkipped()
    {
        auto board = loadedBoard();
        // Shrinks the timer's minute to 30 ms, so the one-minute refresh falls due several times
        // within the 120 ms wait. Each of those ticks must be skipped while a dialog is open.
        board->setMinuteMs(30);
        board->dialogOpen = true;
        board->setRefreshMinutes(1);
        QVERIFY(board->refreshRunning());
        QTest::qWait(120);
        QCOMPARE(server->requestsFor(u"Kanban.Query"_s).size(), 1);
        board->dialogOpen = false;
        // loading and busy are tried one at a time by calling the tick directly, so either flag
        // must be enough to stop a refresh.
        board->loading = true;
        board->refreshTick();
        board->loading = false;
        board->busy = true;
        board->refreshTick();
        board->busy = false;
        QCOMPARE(server->requestsFor(u"Kanban.Query"_s).size(), 1);
        // With all three flags clear, the timer that kept running must now send a query. The check
        // is "at least 2" because more ticks may pass before it looks.
        QTRY_VERIFY_WITH_TIMEOUT(server->requestsFor(u"Kanban.Query"_s).size() >= 2, 3000);
        board->setRefreshMinutes(0);
        QVERIFY(!board->refreshRunning());
    }

    // The first two rows take different paths: blanks alone are caught at the field, while a lone
    // point gets past that check and is reported in the banner. Blanks in a number field are an
    // invalid number, not an empty value.
    void saveChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fieldError");
        QTest::addColumn<QString>("banner");
        QTest::newRow("required blank") << u"label"_s << u"   "_s << u"Campo obrigatório"_s << QString();
        QTest::newRow("required point") << u"label"_s << u" . "_s << QString() << u"Preencha o campo Título."_s;
        QTest::newRow("number with letters") << u"hours"_s << u"12h"_s << u"Número inválido"_s << QString();
        QTest::newRow("number only blanks") << u"hours"_s << u"  "_s << u"Número inválido"_s << QString();
    }
    void saveChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, fieldError);
        QFETCH(QString, banner);
        auto card = openCard(Email);
        card->setEditor(field, text);
        vlRun(card->save());
        QCOMPARE(card->fieldErrors.value(field), fieldError);
        QCOMPARE(card->error.value_or(QString()),
                 banner.isEmpty() ? QString() : VelmoraErrorText::localize(banner, u"INVALID_REQUEST"_s));
        // All these checks come before the request, so nothing may reach the server, whichever
        // place shows the error.
        QVERIFY(server->requestsFor(u"Kanban.Save"_s).isEmpty());
    }

    void saveSendsChangedFieldsOnce()
    {
        auto card = openCard(Printer);
        QVERIFY(card->showsWaitRow()); // no progress field on this board
        // The blanks and the decimal comma are put in on purpose: " 1,5 " has to be sent, stored
        // and shown again as 1.5.
        card->setEditor(u"quantity"_s, u" 1,5 "_s);
        card->setEditor(u"equipment"_s, u"Modelo TX-90"_s);
        // The stamps are read before saving because a save gives the field a new one. The request
        // must carry the stamp the value was loaded with.
        const QString stamp = kanban.stamp(Printer, u"quantity"_s);
        const QString equipmentStamp = kanban.stamp(Printer, u"equipment"_s);
        auto first = card->save();
        // The first save is still waiting for its reply here, so this call must end without
        // sending a request of its own.
        auto second = card->save(); // GRAVAR pressed twice
        vlRun(std::move(first));
        vlRun(std::move(second));
        const auto saves = server->requestsFor(u"Kanban.Save"_s);
        QCOMPARE(saves.size(), 1);
        // Only the two edited fields are sent. equipment comes first although quantity was edited
        // first, so the order does not follow the typing.
        QCOMPARE(saves[0].field(u"Values"_s), u"<fields><field id=\"equipment\" stamp=\""_s + equipmentStamp +
                                                  u"\">Modelo TX-90</field><field id=\"quantity\" stamp=\""_s + stamp +
                                                  u"\">1.5</field></fields>"_s);
        QCOMPARE(kanban.value(Printer, u"quantity"_s), u"1.5"_s);
        QVERIFY(kanban.stamp(Printer, u"quantity"_s) != stamp);
        QVERIFY(card->changedFlag);
        QCOMPARE(card->editors.value(u"quantity"_s), u"1.5"_s);
        // Unchanged now: nothing is sent.
        vlRun(card->save());
        QCOMPARE(server->requestsFor(u"Kanban.Save"_s).size(), 1);
    }

    // Nothing is edited, yet a save is sent: the value loaded as 12,5 is normalised to 12.5 and so
    // differs from what was read. A numeric field can therefore count as changed without being
    // touched.
    void numericWithCommaIsRewritten()
    {
        auto card = openCard(Email);
        QCOMPARE(card->editors.value(u"hours"_s), u"12,5"_s);
        vlRun(card->save());
        const auto saves = server->requestsFor(u"Kanban.Save"_s);
        QCOMPARE(saves.size(), 1);
        QVERIFY(saves[0].field(u"Values"_s).contains(u"\">12.5</field>"_s));
    }

    void colourRepaintsHeader()
    {
        auto card = openCard(Email);
        QCOMPARE(card->headerColor(), QColor(u"#FF6347"_s)); // Tomato
        card->setEditor(u"color"_s, _KanbanCardDialogState::colorChoiceText(u"Gold"_s));
        // The choice text is turned into its hex value in the editor, and the header follows the
        // editor at once, without a save.
        QCOMPARE(card->editors.value(u"color"_s), u"#FFD700"_s);
        QCOMPARE(card->headerColor(), QColor(u"#FFD700"_s));
        // The way back to a listed name works from a name in any case and from its hex value.
        QCOMPARE(_KanbanCardDialogState::colorShownValue(u"NAVY"_s), u"Navy"_s);
        QCOMPARE(_KanbanCardDialogState::colorShownValue(u"#000080"_s), u"Navy"_s);
        QCOMPARE(_KanbanCardDialogState::colorOptions(QString()).last(), (KanbanOption{QString(), u"Cor atual"_s}));
    }

    // Waiting locks the fields and the save, but setWait must still go through, or a waiting card
    // could never be released.
    void waitingCardLocksButWaitWrites()
    {
        const QString balance = u"3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a12"_s; // waiting
        auto card = openCard(balance);
        QVERIFY(card->waiting);
        QVERIFY(!card->saveEnabled());
        QVERIFY(card->locked(card->fields.first()));
        vlRun(card->setWait(false));
        QCOMPARE(fieldNames(server->requestsFor(u"Kanban.Wait"_s).value(0)), QStringList{u"Wait=0"_s});
        QVERIFY(!card->waiting);
        QVERIFY(card->changedFlag);
        QCOMPARE(kanban.value(balance, u"Wait"_s), u"No"_s);
    }

    void replyAfterCloseChangesNothing()
    {
        auto card = openCard(Email);
        card->setEditor(u"label"_s, u"Migração concluída"_s);
        server->failOn(u"Kanban.Save"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 300));
        auto saving = card->save();
        // save runs up to its first wait before it returns, so busy is already set and the card is
        // closed with the request under way.
        QVERIFY(card->busy);
        card->close();
        vlRun(std::move(saving));
        QVERIFY(!card->changedFlag);
        // busy stays set because a reply that comes after close must not touch the state at all,
        // not even to tidy up. The state object itself is still alive here, which is why it can be
        // read.
        QVERIFY(card->busy);
        // The only read is the one from opening the card: a closed card is not loaded again after
        // its save.
        QVERIFY(server->requestsFor(u"Kanban.Read"_s).size() == 1);
    }
};

// Creates the application object and runs the slots above. The .moc include after it is needed
// because a Q_OBJECT class is defined in a source file; without it the meta-object code would be
// missing when linking.
QTEST_MAIN(TestKanbanService)
#include "tst_kanban_service.moc"
