// The card dialog's Users, Notes, Files, History, Maps and Links tabs against the fake
// back-office over TLS: the exact fields of each write and the re-read that follows, the
// questions before a removal, the editors emptied only after a confirmed write, the file choice
// through the fake file dialog, the map handed to the fake web view, and the permission matrix
// opened from a row.
#include "entities/entity_map_utils.h"
#include "entities/ui/entity_google_map.h"
#include "fake_components.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/service/velmora_service.h"
#include "foundation/ui/vl_leave_question.h"
#include "foundation/ui/vl_table_fit.h"
#include "kanban/ui/kanban_card_dialog.h"
#include "kanban/ui/kanban_permissions_dialog.h"
#include "kanban_card_fixture.h"
#include "platform/platform_registry.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

// Opens the card dialog on one tab, acts through its widgets or straight on its state object, then
// compares what the fake server recorded with what the dialog shows. The fixture supplies the
// server, the dialog and the helpers that find rows, row buttons and questions. A write test waits
// first for the request to arrive, then for the busy flag to drop, and then looks its widgets up
// again, because the re-read rebuilds the page. Tests of things that must not happen wait a short
// fixed time instead. Tests that need links, files or maps install the platform fakes before
// opening the dialog.
class TestKanbanTabs : public QObject, private KanbanCardFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots declared in this class itself, so the fixture's set-up and
    // clean-up need these forwarding slots to be called at all.
    void initTestCase() { KanbanFixture::initTestCase(); }
    // Runs before each test function, and again before each data row, so a row does not depend on
    // what an earlier one wrote.
    void init() { KanbanFixture::init(); }
    // Also runs when a test stopped early, since a failed QVERIFY or QCOMPARE simply returns from
    // the test function.
    void cleanup() { KanbanCardFixture::cleanup(); }

    // Adds a user other than the preselected one and checks that the choice and the co-owner mark
    // are still there after the re-read, so the form is not reset to the signed-in user.
    void usersAddKeepsChoice()
    {
        // Opening the tab makes the first Kanban.Users read, which is one of the two counted
        // further down.
        open(_KanbanCardDialogState::Users);
        auto *add = dialog->findChild<QPushButton *>(u"kanban-user-add"_s);
        QCOMPARE(dialog->state()->userToAdd, u"demo"_s); // the signed-in user, found among the lookup users
        dialog->state()->userToAdd = u"ana"_s;
        dialog->findChild<QCheckBox *>(u"kanban-user-coowner"_s)->setChecked(true);
        add->click();
        // Arrival at the server comes before the reply, so this wait alone would let the checks
        // run too early; the wait on busy that follows covers the reply and the re-read.
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.User.Add"_s).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy, 5000);
        const FakeSoapRequest sent = server->requestsFor(u"Kanban.User.Add"_s).first();
        QCOMPARE(sent.job.value(u"Query"_s), Email);
        // The whole list is compared, so an extra field, a missing one or a different order fails
        // the test, not just a wrong value.
        QCOMPARE(fieldNames(sent), (QStringList{u"User=ana"_s, u"CoOwner=1"_s}));
        QCOMPARE(server->requestsFor(u"Kanban.Users"_s).size(), 2); // read, then re-read
        // The table can be missing for a moment while the page is redrawn, so it is tested before
        // the row is looked for.
        QTRY_VERIFY(table() && rowOf(u"ana"_s) >= 0);
        QCOMPARE(dialog->state()->userToAdd, u"ana"_s);
        QVERIFY(dialog->state()->coOwner);
        QVERIFY(dialog->state()->changedFlag);
    }

    // With a signed-in user outside the lookup users, "Adicionar" waits for a choice.
    void usersAddWaitsForChoice()
    {
        // The lookup users are replaced by ana alone, so the signed-in demo matches nobody and no
        // user is preselected.
        open(_KanbanCardDialogState::Users, {{{u"Kind"_s, u"User"_s}, {u"Code"_s, u"ana"_s}, {u"Label"_s, u"Ana"_s}}});
        auto *add = dialog->findChild<QPushButton *>(u"kanban-user-add"_s);
        QVERIFY(!add->isEnabled());
        // QPushButton::click() does nothing on a disabled button, so this checks the route a user
        // would take.
        add->click();
        // There is no event to wait for when nothing should be sent; the pause gives a wrongly
        // sent request time to arrive before the list is checked.
        QTest::qWait(50);
        QVERIFY(server->requestsFor(u"Kanban.User.Add"_s).isEmpty());
    }

    // "All" has no delete button and opens no matrix; a user's row opens the matrix for it.
    void usersRowsAndMatrix()
    {
        // The positions are looked up by name, as rowOf gives a negative number for a missing row;
        // both must exist before the missing button on one of them means something.
        open(_KanbanCardDialogState::Users);
        const int all = rowOf(u"All"_s);
        const int demo = rowOf(u"demo"_s);
        QVERIFY(all >= 0 && demo >= 0);
        QVERIFY(!rowButton(all, u"kanban-user-delete"_s));
        QVERIFY(rowButton(demo, u"kanban-user-delete"_s));
        // The signal is emitted directly, which reaches the same connected code as a click on that
        // cell without needing its position on screen.
        Q_EMIT table()->cellClicked(all, 0);
        QVERIFY(!dialog->findChild<KanbanPermissionsDialog *>());
        Q_EMIT table()->cellClicked(demo, 1);
        // The matrix is found as a descendant of the card dialog, which is also how the line above
        // could show that none had been opened for "All".
        auto *matrix = dialog->findChild<KanbanPermissionsDialog *>();
        QVERIFY(matrix);
        QCOMPARE(matrix->state()->userId(), u"demo"_s);
        QCOMPARE(matrix->state()->cardId(), Email);
        // The matrix does its own read; its snapshot must be there and its busy flag down before
        // it is closed, so that closing is not mixed up with loading.
        QTRY_VERIFY_WITH_TIMEOUT(matrix->state()->snapshot && !matrix->state()->busy, 5000);
        // The matrix does not hold the card dialog busy, and its end re-reads nothing.
        QVERIFY(!dialog->state()->busy);
        matrix->button(u"Fechar"_s)->click();
        QTest::qWait(50);
        // The single read is the one made on opening; a refresh caused by closing the matrix would
        // make it two.
        QCOMPARE(server->requestsFor(u"Kanban.Users"_s).size(), 1);
    }

    // The refusal comes first, so that the empty request list belongs to it alone; the count of
    // one afterwards then shows that just the second click wrote.
    void usersDeleteAsksFirst()
    {
        open(_KanbanCardDialogState::Users);
        // The button is found through the row's current position instead of a fixed index, so the
        // test does not depend on how the users are sorted.
        rowButton(rowOf(u"demo"_s), u"kanban-user-delete"_s)->click();
        answer(false);
        QTest::qWait(50);
        QVERIFY(server->requestsFor(u"Kanban.User.Delete"_s).isEmpty());

        rowButton(rowOf(u"demo"_s), u"kanban-user-delete"_s)->click();
        answer(true);
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.User.Delete"_s).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy, 5000);
        QCOMPARE(fieldNames(server->requestsFor(u"Kanban.User.Delete"_s).first()), QStringList{u"User=demo"_s});
        // Checking that "All" is still listed keeps an empty or half-drawn table from passing as a
        // successful removal.
        QTRY_VERIFY(table() && rowOf(u"demo"_s) < 0 && rowOf(u"All"_s) >= 0);
    }

    // The card goes (the user leaves the module) while a removal waits: on its question, on
    // the turn its yes is given, or on the server. The removal ends without reading the card.
    void removalOutlivedByItsCard_data()
    {
        // The stage says how far the removal gets before the dialog is destroyed: 0 stops at the
        // question, 1 answers it, 2 also waits for the request.
        QTest::addColumn<int>("stage");
        QTest::newRow("question open") << 0;
        QTest::newRow("answered yes") << 1;
        QTest::newRow("write on the wire") << 2;
    }

    // Destroys the dialog while its removal is suspended. Code that went on to use the card after
    // that would touch freed memory, so reaching the end without a crash is part of the result,
    // beside the request count.
    void removalOutlivedByItsCard()
    {
        QFETCH(int, stage);
        open(_KanbanCardDialogState::Users);
        // The reply is held for 200 ms, which leaves time at stage 2 to destroy the dialog after
        // the request has arrived but before its answer has.
        server->failOn(u"Kanban.User.Delete"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 200));
        rowButton(rowOf(u"demo"_s), u"kanban-user-delete"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(question(), 5000);
        // At stage 1 the dialog goes directly after the yes with no wait between, so the removal
        // has had no turn of the event loop in which to send.
        if (stage >= 1)
            answer(true);
        if (stage == 2)
            QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.User.Delete"_s).size(), 1, 5000);
        // Destroys the dialog itself instead of closing it, so no leave question or finished
        // signal takes part.
        dialog.reset();
        // 400 ms is twice the delay of the reply, so at stage 2 the late answer comes in while the
        // test is still running and finds no card.
        QTest::qWait(400); // past the held reply
        // Stages 0 and 1 expect no request: even a given yes sends nothing once the card has gone.
        // At stage 2 the request was already out, and it must not be repeated.
        QCOMPARE(server->requestsFor(u"Kanban.User.Delete"_s).size(), stage == 2 ? 1 : 0);
    }

    // A blank note sends nothing; a refused one keeps the text; a confirmed one empties the editor.
    void notesAdd()
    {
        // Three sends in a row on one dialog: blank, refused, confirmed. The request counts run
        // on, so the refused note is the first request and the confirmed one the second.
        open(_KanbanCardDialogState::Notes);
        auto *add = dialog->findChild<QPushButton *>(u"kanban-note-add"_s);
        auto *editor = dialog->findChild<QPlainTextEdit *>(u"kanban-note-text"_s);
        QVERIFY(add && editor);
        // Spaces and a line break make the text non-empty but blank, so a plain test for an empty
        // string would not be enough to stop it.
        editor->setPlainText(u"   \n "_s);
        add->click();
        QTest::qWait(50);
        QVERIFY(server->requestsFor(u"Kanban.Note.Add"_s).isEmpty());

        // The spaces at both ends tell the two texts apart: the editor must keep them after a
        // refusal, while the sent Message field must arrive without them.
        const QString note = u"  Ligar ao cliente amanhã  "_s;
        editor->setPlainText(note);
        // The refusal is an ordinary reply whose row carries Erro and Erro_Texto, not a broken
        // connection, and it applies to the first call alone.
        server->failOn(u"Kanban.Note.Add"_s, 1,
                       FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, u"Sem permissão para notas."_s}}}));
        add->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->state()->error.has_value() && !dialog->state()->busy, 5000);
        QCOMPARE(dialog->state()->noteText, note);
        QCOMPARE(editor->toPlainText(), note);

        // Enabled again once the card has drawn the end of the write (drawing is deferred).
        QTRY_VERIFY_WITH_TIMEOUT(add->isEnabled(), 5000);
        add->click();
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.Note.Add"_s).size(), 2, 5000);
        // The emptied text is part of the condition, as it is the sign that the write was
        // confirmed; busy on its own also drops after a refusal.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy && dialog->state()->noteText.isEmpty(), 5000);
        QCOMPARE(fieldNames(server->requestsFor(u"Kanban.Note.Add"_s).last()),
                 (QStringList{u"To=demo"_s, u"Message="_s + note.trimmed()})); // the client trims every field
        QVERIFY(!dialog->state()->error);
        // Two rows are the seeded note and the confirmed one; the refused note must not have left
        // a third.
        QTRY_VERIFY(table() && table()->rowCount() == 2);
        // The editor is looked up again because the re-read rebuilds the page and the earlier
        // pointer may no longer be valid.
        auto *shown = dialog->findChild<QPlainTextEdit *>(u"kanban-note-text"_s);
        QTRY_VERIFY(shown && shown->toPlainText().isEmpty());
    }

    // A card's note against every shape of reply: the server's failure, wherever it stands
    // (beside the confirmation too), keeps the note as typed and shows the server's words; a reply
    // without its confirmation is no write; the note echoed back, whatever it says, is written.
    void aNoteIsJudgedByItsReply_data() { WriteShapes::addRows(); }
    void aNoteIsJudgedByItsReply()
    {
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        // Only the reply to Kanban.Note.Add is shaped, so opening the tab and its first read go on
        // as usual.
        WriteShapes::install(*server, u"Kanban.Note.Add"_s, kind);
        open(_KanbanCardDialogState::Notes);
        auto *editor = dialog->findChild<QPlainTextEdit *>(u"kanban-note-text"_s);
        const QString note = WriteShapes::typed(2);
        editor->setPlainText(note);
        dialog->findChild<QPushButton *>(u"kanban-note-add"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.Note.Add"_s).size(), 1, 5000);
        // A kanban write's reply must carry its confirmation.
        const std::optional<QString> shown =
            WriteShapes::shown(kind, u"O servidor não confirmou a operação. Atualize antes de repetir."_s);
        // No expected message means that this shape counts as a confirmed write; the editor must
        // then be emptied and no error left, and the checks for a failure are skipped.
        if (!shown) {
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy && dialog->state()->noteText.isEmpty(), 5000);
            QVERIFY(!dialog->state()->error);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(dialog->state()->error.has_value() && !dialog->state()->busy, 5000);
        // The banner may hold more than the expected words, so they are searched for, and the full
        // text is printed when they are missing.
        QVERIFY2(dialog->state()->error->contains(*shown), qPrintable(*dialog->state()->error));
        QCOMPARE(dialog->state()->noteText, note);
        // The field on screen is checked as well as the state, since a redraw after the failure
        // could show an empty editor although the state still holds the note.
        QTRY_COMPARE(dialog->findChild<QPlainTextEdit *>(u"kanban-note-text"_s)->toPlainText(), note);
        QTRY_VERIFY(dialog->findChild<QLabel *>(u"kanban-card-error"_s)->text().contains(*shown));
    }

    // A note being typed keeps its caret while a thumb's write reads the tab again and the page is
    // drawn anew (a busy ring first, then the rows): the next key lands where the caret was.
    void noteTypingSurvivesTheRedraw()
    {
        open(_KanbanCardDialogState::Notes);
        // Focus and caret belong to the active window, so the test waits for activation before it
        // gives the editor the focus.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        auto *editor = dialog->findChild<QPlainTextEdit *>(u"kanban-note-text"_s);
        QVERIFY(editor);
        editor->setFocus();
        QTest::keyClicks(editor, u"Bom dia"_s);
        QTextCursor cursor = editor->textCursor();
        // Position 3 lies between "Bom" and the space after it. A caret moved to the start or the
        // end by the redraw would put the X elsewhere and not give "BomX dia".
        cursor.setPosition(3);
        // textCursor() returns a copy, so the moved cursor has to be handed back to the editor to
        // take effect.
        editor->setTextCursor(cursor);
        // A QPointer turns null when its object is deleted. It proves below that the page was
        // really rebuilt; otherwise the test could pass on the old editor without testing
        // anything.
        QPointer<QPlainTextEdit> old(editor);
        rowButton(0, u"kanban-note-like"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.Note.React"_s).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy && !old, 5000);
        QTRY_VERIFY(dialog->findChild<QPlainTextEdit *>(u"kanban-note-text"_s));
        // The focus is read from the dialog and not assumed, and the key then goes to whichever
        // widget holds it, as it would for a person typing.
        QWidget *focus = dialog->focusWidget();
        QVERIFY(focus);
        QCOMPARE(focus, dialog->findChild<QPlainTextEdit *>(u"kanban-note-text"_s));
        QTest::keyClicks(focus, u"X"_s);
        QCOMPARE(dialog->state()->noteText, u"BomX dia"_s);
    }

    // A thumb sends the row's reaction; on a liked note thumb-up sends the same values again.
    void notesReact()
    {
        open(_KanbanCardDialogState::Notes);
        QVERIFY(rowButton(0, u"kanban-note-like"_s)->isChecked()); // the seeded note is liked already
        QVERIFY(!rowButton(0, u"kanban-note-dislike"_s)->isChecked());
        // Presses one thumb and waits for the write to end. The button is looked up on each use
        // because the redraw replaces it, and count is the running total of reactions, not the
        // number added by this press.
        const auto react = [this](const QString &thumb, int count) {
            QTRY_VERIFY_WITH_TIMEOUT(rowButton(0, thumb) && rowButton(0, thumb)->isEnabled(), 5000);
            rowButton(0, thumb)->click();
            QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.Note.React"_s).size(), count, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy, 5000);
            // The busy flag drops before the rows are drawn again; this short pause lets the
            // deferred drawing happen so that the checked marks are up to date.
            QTest::qWait(20);
        };
        const auto last = [this] { return fieldNames(server->requestsFor(u"Kanban.Note.React"_s).last()); };
        // Data is taken from the row before the first press and expected unchanged in all three
        // requests, so a reaction must not alter the value that goes with the note.
        const QString data = dialog->state()->tabRows.value(_KanbanCardDialogState::Notes).first().value(u"Data");
        const QStringList liked{u"IDMessage=1"_s, u"Like=1"_s, u"Dislike=0"_s, u"Data="_s + data};
        react(u"kanban-note-like"_s, 1);
        QCOMPARE(last(), liked);
        QVERIFY(rowButton(0, u"kanban-note-like"_s)->isChecked());
        // The thumb is already on, and the request still says Like=1: a press sets the reaction
        // and does not toggle it off.
        react(u"kanban-note-like"_s, 2);
        QCOMPARE(last(), liked);
        react(u"kanban-note-dislike"_s, 3);
        QCOMPARE(last(), (QStringList{u"IDMessage=1"_s, u"Like=0"_s, u"Dislike=1"_s, u"Data="_s + data}));
        // Both thumbs are read after the redraw, so this shows the server's row with the two
        // values exchanged and not just the button that was pressed.
        QVERIFY(rowButton(0, u"kanban-note-dislike"_s)->isChecked());
        QVERIFY(!rowButton(0, u"kanban-note-like"_s)->isChecked());
    }

    // A row without the column its write needs sends nothing.
    void rowsWithoutKeySendNothing()
    {
        // The methods are called directly with handmade rows, as the page would not offer such
        // rows. They do not depend on the selected tab, so one open dialog serves for all of them.
        open(_KanbanCardDialogState::Notes);
        vlRun(dialog->state()->reactNote({{u"From"_s, u"ana"_s}}, true));
        vlRun(dialog->state()->deleteUser({{u"Views"_s, u"3"_s}}));
        // This row does have its key; "All" is refused by its value, which guards the write itself
        // and not only the missing button in the table.
        vlRun(dialog->state()->deleteUser({{u"UserID"_s, u"All"_s}}));
        // The visible name and the date are present but Ficheiro is not. The name must not be used
        // in place of the key, and the same holds for the URL of a link without Link.
        vlRun(dialog->state()->deleteFile({{u"Nome_Ficheiro"_s, u"briefing.pdf"_s}, {u"Data"_s, u"2026-01-01"_s}}));
        vlRun(dialog->state()->deleteLink({{u"URL"_s, u"https://example.com"_s}}));
        vlRun(dialog->state()->addFile()); // no file chosen
        QVERIFY(server->requestsFor(u"Kanban.Note.React"_s).isEmpty());
        QVERIFY(server->requestsFor(u"Kanban.User.Delete"_s).isEmpty());
        QVERIFY(server->requestsFor(u"Kanban.File.Delete"_s).isEmpty());
        QVERIFY(server->requestsFor(u"Kanban.Link.Delete"_s).isEmpty());
        QVERIFY(server->requestsFor(u"Kanban.File.Add"_s).isEmpty());
    }

    // A tab answered with no row says so and is not read again when selected again.
    void emptyTabReadOnce()
    {
        // The handler is set before the dialog opens, so the tab's very first read gets the empty
        // answer.
        server->setHandler(u"Kanban.History"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        open(_KanbanCardDialogState::History);
        QTRY_VERIFY(dialog->findChild<QLabel *>(u"kanban-table-empty"_s));
        QCOMPARE(dialog->findChild<QLabel *>(u"kanban-table-empty"_s)->text(),
                 vlTr(u"Sem registos para apresentar."_s));
        dialog->findChild<QTabBar *>()->setCurrentIndex(_KanbanCardDialogState::Users);
        // Waiting for the Users rows makes sure that the tab was really left before History is
        // selected again.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->state()->tabRows.contains(_KanbanCardDialogState::Users), 5000);
        dialog->findChild<QTabBar *>()->setCurrentIndex(_KanbanCardDialogState::History);
        QTest::qWait(50);
        // An answer without rows counts as read. Judging by the number of rows instead would ask
        // the server again at each visit and make this two.
        QCOMPARE(server->requestsFor(u"Kanban.History"_s).size(), 1);
    }

    // A link is opened only as http or https with a host; a bare address becomes https.
    void openUrl_data()
    {
        // Each row gives the typed text and the address expected at the opener; an empty
        // expectation stands for a refusal.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened"); // empty: refused
        QTest::newRow("bare host and path")
            << u"  www.example.com/proposta  "_s << u"https://www.example.com/proposta"_s;
        QTest::newRow("http") << u"http://intranet.example.com/a?b=1"_s << u"http://intranet.example.com/a?b=1"_s;
        QTest::newRow("HTTPS capitals") << u"HTTPS://example.com"_s << u"https://example.com"_s;
        QTest::newRow("ftp") << u"ftp://files.example.com/x"_s << QString();
        // The scheme is fine here, but the third slash starts the path, which leaves the host
        // empty.
        QTest::newRow("no host") << u"https:///path"_s << QString();
        // Has the form of an address with a scheme, so it must be refused for that scheme and not
        // be completed with https.
        QTest::newRow("javascript") << u"javascript://%0aalert(1)"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void openUrl()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        // The fakes go in before the dialog exists, so an address opened by the test is recorded
        // and does not start a real browser.
        FakeComponents fakes = installFakeComponents();
        open(_KanbanCardDialogState::Links);
        vlRun(dialog->state()->openUrl(text));
        if (opened.isEmpty()) {
            QVERIFY(fakes.urlOpener->opened.isEmpty());
            // value_or turns a missing error into an empty text, so the comparison fails with a
            // readable message where reading an empty optional would be undefined.
            QCOMPARE(dialog->state()->error.value_or(QString()),
                     VelmoraErrorText::localize(u"Endereço de ficheiro/link inválido."_s, u"SERVICE_ERROR"_s));
        } else {
            QCOMPARE(fakes.urlOpener->opened.size(), 1);
            QCOMPARE(fakes.urlOpener->opened.first().toString(), opened);
            QVERIFY(!dialog->state()->error);
        }
        // The registry is a single shared instance, so the fakes are taken out before they go out
        // of scope with this function.
        PlatformRegistry::instance().clear();
    }

    // The open button stays available while busy; a refusal by the system shows in the banner.
    void linksAddOpenDelete()
    {
        // Goes through the whole life of a link on one dialog: open the seeded one, add a second,
        // remove it after a no and a yes, then have the system refuse to open the first.
        FakeComponents fakes = installFakeComponents();
        open(_KanbanCardDialogState::Links);
        QCOMPARE(table()->rowCount(), 1);
        // Busy is set by hand so that the button can be looked at without a write under way, and
        // is put back before the click.
        dialog->state()->busy = true;
        QVERIFY(rowButton(0, u"kanban-link-open"_s)->isEnabled());
        dialog->state()->busy = false;
        rowButton(0, u"kanban-link-open"_s)->click();
        QTRY_COMPARE(fakes.urlOpener->opened.size(), 1);
        QCOMPARE(fakes.urlOpener->opened.first().toString(), u"https://www.example.com/proposta"_s);

        // The fields are filled through the state, as this test is about what the button sends and
        // not about typing.
        dialog->state()->linkAddress = u"https://example.org/contrato"_s;
        dialog->state()->linkRemark = u"Contrato assinado"_s;
        dialog->findChild<QPushButton *>(u"kanban-link-add"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.Link.Add"_s).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy && dialog->state()->linkAddress.isEmpty(), 5000);
        QCOMPARE(fieldNames(server->requestsFor(u"Kanban.Link.Add"_s).first()),
                 (QStringList{u"URL=https://example.org/contrato"_s, u"Observacao=Contrato assinado"_s}));
        QVERIFY(dialog->state()->linkRemark.isEmpty());
        QTRY_VERIFY(table() && table()->rowCount() == 2);

        // The removal is expected to send the Link column of the added row, the value the server
        // listed for it, and not the address that was typed.
        const QString added = dialog->state()->tabRows.value(_KanbanCardDialogState::Links).last().value(u"Link");
        rowButton(1, u"kanban-link-delete"_s)->click();
        answer(false);
        QTest::qWait(50);
        QVERIFY(server->requestsFor(u"Kanban.Link.Delete"_s).isEmpty());
        rowButton(1, u"kanban-link-delete"_s)->click();
        answer(true);
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.Link.Delete"_s).size(), 1, 5000);
        QCOMPARE(fieldNames(server->requestsFor(u"Kanban.Link.Delete"_s).first()), QStringList{u"Link="_s + added});
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy && table() && table()->rowCount() == 1, 5000);

        // From here on the fake opener reports that the system did not open the address, and that
        // must appear as an error instead of passing silently.
        fakes.urlOpener->answer = false;
        rowButton(0, u"kanban-link-open"_s)->click();
        QTRY_VERIFY(dialog->state()->error.has_value());
        PlatformRegistry::instance().clear();
    }

    // The file dialog is asked for any one file held to 4 MiB; an empty file or one byte more is
    // refused with the earlier choice kept; a cancel changes nothing.
    void chooseFile_data()
    {
        // The sizes sit on the edges of the accepted range: 4 x 1024 x 1024 = 4194304 bytes is the
        // largest file taken, 4194305 the first one refused, and 0 is refused as well.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << qint64(0) << false;
        QTest::newRow("exactly 4 MiB") << qint64(4194304) << true;
        QTest::newRow("one byte more") << qint64(4194305) << false;
    }

    // Makes three choices in turn: a small good file, the file of the data row, and a cancel. The
    // first gives the other two something to keep, so a choice wrongly cleared can be seen.
    void chooseFile()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        FakeComponents fakes = installFakeComponents();
        open(_KanbanCardDialogState::Files);
        auto *choose = dialog->findChild<QPushButton *>(u"kanban-file-choose"_s);
        auto *add = dialog->findChild<QPushButton *>(u"kanban-file-add"_s);
        QVERIFY(choose && add);
        QCOMPARE(choose->text(), vlTr(u"Escolher ficheiro"_s));
        QVERIFY(!add->isEnabled());

        fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"antes.txt"_s, "abc"});
        choose->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->state()->chosenFile.has_value(), 5000);
        // One request with an empty filter list means that file types are not restricted.
        QCOMPARE(fakes.fileDialogs->openRequests, QList<QStringList>{QStringList()});
        // The limit is handed to the file dialog too, so the dialog knows it before a file is
        // read; the card checks the size it gets back as well.
        QCOMPARE(fakes.fileDialogs->openLimits, QList<qint64>{4194304});
        QTRY_COMPARE(choose->text(), u"antes.txt"_s);
        QVERIFY(add->isEnabled());

        fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"escolha.bin"_s, QByteArray(size, 'x')});
        choose->click();
        // A refused file changes no choice to wait for, so the number of requests made to the file
        // dialog serves as the sign that the second one took place.
        QTRY_COMPARE_WITH_TIMEOUT(fakes.fileDialogs->openLimits.size(), 2, 5000);
        QTest::qWait(20);
        if (accepted) {
            QCOMPARE(dialog->state()->chosenFile->name, u"escolha.bin"_s);
            QCOMPARE(dialog->state()->chosenFile->bytes.size(), size);
            QVERIFY(!dialog->state()->error);
            QCOMPARE(choose->text(), u"escolha.bin"_s);
        } else {
            // Name and content are both compared, so a refusal that replaced just one of them
            // would be noticed.
            QCOMPARE(dialog->state()->chosenFile->name, u"antes.txt"_s);
            QCOMPARE(dialog->state()->chosenFile->bytes, QByteArray("abc"));
            QCOMPARE(dialog->state()->error.value_or(QString()),
                     VelmoraErrorText::localize(u"Escolha um ficheiro não vazio até 4 MB."_s, u"SERVICE_ERROR"_s));
            QVERIFY(dialog->findChild<QLabel *>(u"kanban-card-error"_s)->isVisible());
            QCOMPARE(choose->text(), u"antes.txt"_s);
        }

        // This is escolha.bin or antes.txt depending on the row, so the cancel is tested once
        // after an accepted file and twice after a refused one.
        const QString chosen = dialog->state()->chosenFile->name;
        choose->click(); // the queue is empty: the user cancels
        QTRY_COMPARE_WITH_TIMEOUT(fakes.fileDialogs->openLimits.size(), 3, 5000);
        QTest::qWait(20);
        QCOMPARE(dialog->state()->chosenFile->name, chosen);
        QVERIFY(server->requestsFor(u"Kanban.File.Add"_s).isEmpty());
    }

    // A failing file dialog shows its failure; a good choice afterwards clears the banner.
    void chooseFileFailure()
    {
        FakeComponents fakes = installFakeComponents();
        open(_KanbanCardDialogState::Files);
        fakes.fileDialogs->fail = true;
        // Runs the method directly and checks the result straight afterwards, without the button
        // and the waits that go with it.
        vlRun(dialog->state()->chooseFile());
        QVERIFY(dialog->state()->error.has_value());
        QVERIFY(!dialog->state()->chosenFile);
        fakes.fileDialogs->fail = false;
        // The file is queued after the failure, so the second attempt differs from the first in
        // that the file dialog now works.
        fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"a.txt"_s, "a"});
        vlRun(dialog->state()->chooseFile());
        QVERIFY(dialog->state()->chosenFile);
        QVERIFY(!dialog->state()->error);
    }

    // "Adicionar" sends the file with its type and Base64 content, then the re-read shows it and
    // the choice and description are dropped; its open button hands the server's address to the
    // browser; its removal asks first and sends the row's Ficheiro and Data.
    void filesAddOpenDelete()
    {
        // Follows one file from choice to removal. Row 0 is the seeded file and row 1 the added
        // one, and the expected values for opening and deleting are read from that second row.
        FakeComponents fakes = installFakeComponents();
        open(_KanbanCardDialogState::Files);
        QCOMPARE(table()->rowCount(), 1);
        // The length is given because the content holds a zero byte: without it the text would end
        // after the 9 bytes of the first line. The zero and the 0xff byte show that the content is
        // sent as raw bytes and not as text.
        const QByteArray bytes("%PDF-1.4\n\x00\xff proposta\n", 21);
        fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"Proposta final.PDF"_s, bytes});
        dialog->findChild<QPushButton *>(u"kanban-file-choose"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->state()->chosenFile.has_value(), 5000);
        auto *description = dialog->findChild<QLineEdit *>(u"kanban-file-description"_s);
        // Real key strokes are used so that the link from the field to the state is tested too, as
        // the next line checks.
        QTest::keyClicks(description, u"Proposta revista"_s);
        QCOMPARE(dialog->state()->fileDescription, u"Proposta revista"_s);
        // The button is enabled by a later redraw, so it is waited for; a click made too soon
        // would be ignored.
        QTRY_VERIFY(vlEnabled<QPushButton>(dialog.get(), u"kanban-file-add"_s));
        dialog->findChild<QPushButton *>(u"kanban-file-add"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.File.Add"_s).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy, 5000);
        const FakeSoapRequest sent = server->requestsFor(u"Kanban.File.Add"_s).first();
        QCOMPARE(sent.job.value(u"Query"_s), Email);
        // The capital .PDF must still give application/pdf, and the name goes out with its space
        // and its case unchanged.
        QCOMPARE(fieldNames(sent),
                 (QStringList{u"Nome_Ficheiro=Proposta final.PDF"_s, u"Descricao=Proposta revista"_s,
                              u"Tipo=application/pdf"_s, u"Conteudo="_s + QString::fromLatin1(bytes.toBase64())}));
        QCOMPARE(server->requestsFor(u"Kanban.Files"_s).size(), 2); // read, then re-read
        // The form is back at its start once the write is confirmed: with no chosen file the
        // button shows its prompt again and adding is disabled.
        QVERIFY(!dialog->state()->chosenFile);
        QVERIFY(dialog->state()->fileDescription.isEmpty());
        QVERIFY(dialog->state()->changedFlag);
        QTRY_VERIFY(table() && rowOf(u"Proposta final.PDF"_s) == 1);
        QCOMPARE(dialog->findChild<QPushButton *>(u"kanban-file-choose"_s)->text(), vlTr(u"Escolher ficheiro"_s));
        QVERIFY(dialog->findChild<QLineEdit *>(u"kanban-file-description"_s)->text().isEmpty());
        QVERIFY(!dialog->findChild<QPushButton *>(u"kanban-file-add"_s)->isEnabled());

        const VelmoraRow added = dialog->state()->tabRows.value(_KanbanCardDialogState::Files).at(1);
        rowButton(1, u"kanban-file-open"_s)->click();
        QTRY_COMPARE(fakes.urlOpener->opened.size(), 1);
        // The fully encoded form is compared because toString() by default may show an escaped
        // space as a plain one, which would not match the address in the row.
        QCOMPARE(fakes.urlOpener->opened.first().toString(QUrl::FullyEncoded), added.value(u"HL"));
        QVERIFY(added.value(u"HL").startsWith(server->baseUrl()));

        rowButton(1, u"kanban-file-delete"_s)->click();
        answer(false);
        QTest::qWait(50);
        QVERIFY(server->requestsFor(u"Kanban.File.Delete"_s).isEmpty());
        rowButton(1, u"kanban-file-delete"_s)->click();
        answer(true);
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.File.Delete"_s).size(), 1, 5000);
        // Both values come from the row as the server listed it, so the file is named by Ficheiro
        // and Data and not by the name on screen.
        QCOMPARE(fieldNames(server->requestsFor(u"Kanban.File.Delete"_s).first()),
                 (QStringList{u"Ficheiro="_s + added.value(u"Ficheiro"), u"Data="_s + added.value(u"Data")}));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy && table() && table()->rowCount() == 1, 5000);
        // Three reads in all: on opening, after the add and after the removal. The refused removal
        // adds none.
        QCOMPARE(server->requestsFor(u"Kanban.Files"_s).size(), 3);
    }

    // A File.Add whose reply is cut shows the banner and keeps the file and its description.
    void fileAddCutReplyKeepsChoice()
    {
        // With the reply cut, the client cannot tell whether the file was stored, so it treats the
        // write as unconfirmed and leaves the form ready for another attempt.
        FakeComponents fakes = installFakeComponents();
        open(_KanbanCardDialogState::Files);
        // These bytes contain no zero, so the length can be taken from the literal itself.
        fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"foto.jpg"_s, "\xff\xd8\xff"});
        vlRun(dialog->state()->chooseFile());
        dialog->state()->fileDescription = u"Fachada"_s;
        server->failOn(u"Kanban.File.Add"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::CutMidReply));
        QTRY_VERIFY(vlEnabled<QPushButton>(dialog.get(), u"kanban-file-add"_s));
        dialog->findChild<QPushButton *>(u"kanban-file-add"_s)->click();
        // Waits for the error and for busy together, since the form is checked in its final state,
        // with the add button usable again.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->state()->error.has_value() && !dialog->state()->busy, 8000);
        QVERIFY(dialog->findChild<QLabel *>(u"kanban-card-error"_s)->isVisible());
        QCOMPARE(dialog->state()->chosenFile->name, u"foto.jpg"_s);
        QCOMPARE(dialog->state()->fileDescription, u"Fachada"_s);
        QCOMPARE(server->requestsFor(u"Kanban.Files"_s).size(), 1); // nothing confirmed, nothing re-read
        QVERIFY(dialog->findChild<QPushButton *>(u"kanban-file-add"_s)->isEnabled());
    }

    // The Maps tab: the editors take the reply's first row and the map gets that address; the
    // web view is made only once the tab shows a map. "Guardar" sends the editors as they stand
    // and takes the re-read.
    void mapsShowAndSave()
    {
        // Starts on another tab to show that no web view exists until a map is needed, then shows
        // a typed address and saves it together with a changed latitude.
        FakeComponents fakes = installFakeComponents();
        open(_KanbanCardDialogState::Users);
        QCOMPARE(fakes.webViews->created.size(), 0);
        dialog->findChild<QTabBar *>()->setCurrentIndex(_KanbanCardDialogState::Maps);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->state()->tabRows.contains(_KanbanCardDialogState::Maps), 5000);
        const QString lisbon = u"Rua Augusta 100, 1100-053 Lisboa"_s;
        QTRY_COMPARE(fakes.webViews->created.size(), 1);
        // The list holds exactly one page, so the view was loaded once and with this address.
        QCOMPARE(fakes.webViews->last()->htmls, QStringList{entityMapHtml(lisbon)});
        QCOMPARE(dialog->findChild<QLineEdit *>(u"kanban-map-address"_s)->text(), lisbon);
        QCOMPARE(dialog->findChild<QLineEdit *>(u"kanban-map-latitude"_s)->text(), u"38.7101"_s);
        QCOMPARE(dialog->findChild<QLineEdit *>(u"kanban-map-longitude"_s)->text(), u"-9.1366"_s);

        // Typing moves no map until "Ver no mapa".
        auto *address = dialog->findChild<QLineEdit *>(u"kanban-map-address"_s);
        // clear() is not an edit by the user, so the key strokes after it are what carry the new
        // address into the state.
        address->clear();
        // The ampersand checks that the address is carried whole, both into the map's page and
        // into the saved field.
        QTest::keyClicks(address, u"Cais da Ribeira & Praca, Porto"_s);
        QCOMPARE(fakes.webViews->created.size(), 1);
        dialog->findChild<QPushButton *>(u"kanban-map-show"_s)->click();
        // Showing another address makes a second web view, so the last one has to be asked for its
        // page.
        QTRY_COMPARE(fakes.webViews->created.size(), 2);
        QCOMPARE(fakes.webViews->last()->htmls, QStringList{entityMapHtml(u"Cais da Ribeira & Praca, Porto"_s)});

        auto *latitude = dialog->findChild<QLineEdit *>(u"kanban-map-latitude"_s);
        latitude->clear();
        QTest::keyClicks(latitude, u"41.1406"_s);
        dialog->findChild<QPushButton *>(u"kanban-map-save"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.Maps.Save"_s).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy, 5000);
        // X is the retyped latitude, while Y is the longitude nobody touched, so an unchanged
        // field is sent along with the value that was read.
        QCOMPARE(fieldNames(server->requestsFor(u"Kanban.Maps.Save"_s).first()),
                 (QStringList{u"Morada=Cais da Ribeira & Praca, Porto"_s, u"X=41.1406"_s, u"Y=-9.1366"_s}));
        QCOMPARE(server->requestsFor(u"Kanban.Maps"_s).size(), 2);
        QTRY_COMPARE(fieldText(u"kanban-map-latitude"_s), u"41.1406"_s);
        // The map is checked after the re-read too, so it follows the saved address and does not
        // return to the first one.
        QCOMPARE(dialog->findChild<EntityGoogleMap *>()->address(), u"Cais da Ribeira & Praca, Porto"_s);
    }

    // An address of "-" shows the map's hint and makes no web view; "Ver no mapa" shows "-".
    void mapsDashAddress()
    {
        // The same "-" is treated in two ways: as a missing address when it comes from the server,
        // and as a real one when the user asks for it with the button.
        FakeComponents fakes = installFakeComponents();
        // The dash stands in the place of an address, so testing for an empty text would not be
        // enough to show the hint.
        server->setHandler(u"Kanban.Maps"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Morada"_s, u"-"_s}, {u"X"_s, u"0"_s}, {u"Y"_s, u"0"_s}}});
        });
        open(_KanbanCardDialogState::Maps);
        auto *map = dialog->findChild<EntityGoogleMap *>();
        QVERIFY(map);
        QCOMPARE(map->messageText(), vlTr(u"Preencha a morada da entidade para apresentar o mapa."_s));
        QCOMPARE(fakes.webViews->created.size(), 0);
        QCOMPARE(dialog->findChild<QLineEdit *>(u"kanban-map-address"_s)->text(), u"-"_s);
        dialog->findChild<QPushButton *>(u"kanban-map-show"_s)->click();
        QTRY_COMPARE(fakes.webViews->created.size(), 1);
        QCOMPARE(fakes.webViews->last()->htmls, QStringList{entityMapHtml(u"-"_s)});
        // The hint must give way to the map, and the map widget found at the start is still the
        // one in use.
        QVERIFY(map->messageText().isEmpty());
    }

    void contentType_data()
    {
        // Each row pairs a file name with its expected type; unknown endings fall back to
        // application/octet-stream.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("photo.JPG") << u"photo.JPG"_s << u"image/jpeg"_s;
        // The part after the last dot decides, here gz, which has no type of its own in this
        // mapping.
        QTest::newRow("archive.tar.gz") << u"archive.tar.gz"_s << u"application/octet-stream"_s;
        QTest::newRow("no dot") << u"LEIAME"_s << u"application/octet-stream"_s;
        // A name without a dot is taken whole as the ending, so "pdf" is recognised while LEIAME
        // above falls back.
        QTest::newRow("a name that is an extension") << u"pdf"_s << u"application/pdf"_s;
        QTest::newRow("scan.jpeg") << u"scan.jpeg"_s << u"image/jpeg"_s;
        QTest::newRow("lista.CSV") << u"lista.CSV"_s << u"text/csv"_s;
        // Nothing follows the dot, so the ending is empty and the fallback applies.
        QTest::newRow("trailing dot") << u"notas."_s << u"application/octet-stream"_s;
    }

    // The function needs no card, so no dialog is opened here.
    void contentType()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(_KanbanCardDialogState::contentType(name), type);
    }

    void historyColumns()
    {
        open(_KanbanCardDialogState::History);
        QTRY_VERIFY(table());
        QCOMPARE(table()->columnCount(), 3);
        // The heading is compared with its translation, so the check does not depend on the
        // language in use; the cell below it is data and is compared as it stands.
        QCOMPARE(table()->horizontalHeaderItem(1)->text(), VlTranslations::translate(u"O que fez"_s));
        QCOMPARE(table()->item(0, 1)->text(), u"Cartão criado"_s);
    }

    // ---------------------------------------------------------------- unsaved changes

    // A field typed on the Data tab survives the Maps tab's "Guardar": the two sections go in
    // turn, and the Wait check's read-back of the Data tab keeps what was typed.
    void dataEditSurvivesTheMapsSave()
    {
        // The variable is not read, but it keeps the fakes alive while the Maps tab is shown.
        [[maybe_unused]] FakeComponents fakes = installFakeComponents();
        open(_KanbanCardDialogState::Maps);
        auto *tabs = dialog->findChild<QTabBar *>();
        tabs->setCurrentIndex(_KanbanCardDialogState::Data);
        QLineEdit *label = nullptr;
        // The field appears once the Data tab has been read and drawn, so the search is repeated
        // and the pointer is set inside the condition; the extra brackets mark the assignment as
        // intended.
        QTRY_VERIFY_WITH_TIMEOUT((label = dialog->findChild<QLineEdit *>(u"kanban-field-label"_s)), 5000);
        label->setText(u"Migração de e-mail"_s);
        // setText() does not emit textEdited, the signal for changes made by the user, so it is
        // emitted by hand to make the text count as typed.
        Q_EMIT label->textEdited(label->text());
        // Leaves the Data tab with its text unsaved, so from here on the text lives in the state
        // and not in a visible field.
        tabs->setCurrentIndex(_KanbanCardDialogState::Maps);
        QLineEdit *latitude = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((latitude = dialog->findChild<QLineEdit *>(u"kanban-map-latitude"_s)), 5000);
        latitude->clear();
        QTest::keyClicks(latitude, u"41.1406"_s);
        QVERIFY(dialog->state()->hasUnsavedChanges());
        dialog->findChild<QPushButton *>(u"kanban-map-save"_s)->click();
        // The button belongs to the Maps tab, yet the Data section is expected to be written as
        // well, since both hold changes.
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.Save"_s).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy, 5000);
        QCOMPARE(server->requestsFor(u"Kanban.Maps.Save"_s).size(), 1);
        QVERIFY(server->requestsFor(u"Kanban.Maps.Save"_s).first().field(u"X"_s) == u"41.1406"_s);
        // Read from the fake back-office's own record, so this shows what was stored and not only
        // what the dialog displays.
        QCOMPARE(kanban.value(Email, u"label"_s), u"Migração de e-mail"_s);
        QVERIFY(!dialog->state()->hasUnsavedChanges());
        QVERIFY(dialog->state()->sectionErrors.isEmpty());
    }

    // The Data tab's "GRAVAR" against every shape of reply: the server's failure keeps the field
    // as typed, still unsaved, with the server's words; a reply without its confirmation is no save.
    void aCardSaveIsJudgedByItsReply_data() { WriteShapes::addRows(); }
    // A save must be judged in three places: the error shown, the unsaved mark, and the value held
    // by the fake back-office.
    void aCardSaveIsJudgedByItsReply()
    {
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        WriteShapes::install(*server, u"Kanban.Save"_s, kind);
        open(_KanbanCardDialogState::Maps);
        dialog->findChild<QTabBar *>()->setCurrentIndex(_KanbanCardDialogState::Data);
        QLineEdit *label = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((label = dialog->findChild<QLineEdit *>(u"kanban-field-label"_s)), 5000);
        label->setText(WriteShapes::typed(0));
        Q_EMIT label->textEdited(label->text());
        auto *save = dialog->findChild<QPushButton *>(u"kanban-data-save"_s);
        // Saving becomes possible after the edit has been drawn, so the button is waited for.
        QTRY_VERIFY(save->isEnabled());
        save->click();
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(u"Kanban.Save"_s).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy, 5000);
        const std::optional<QString> shown =
            WriteShapes::shown(kind, u"O servidor não confirmou a operação. Atualize antes de repetir."_s);
        if (!shown) {
            QVERIFY(!dialog->state()->error);
            QVERIFY(!dialog->state()->hasUnsavedChanges());
            // The stored label must equal the typed one, which shows that the confirmation stood
            // for a real change.
            QCOMPARE(kanban.value(Email, u"label"_s), WriteShapes::typed(0));
            return;
        }
        QVERIFY(dialog->state()->error.has_value());
        QVERIFY2(dialog->state()->error->contains(*shown), qPrintable(*dialog->state()->error));
        QVERIFY(dialog->state()->hasUnsavedChanges());
        // The field is looked up again, so the typed text must also be there if the page was
        // redrawn after the failure.
        QTRY_COMPARE(dialog->findChild<QLineEdit *>(u"kanban-field-label"_s)->text(), WriteShapes::typed(0));
        QVERIFY(kanban.value(Email, u"label"_s) != WriteShapes::typed(0));
    }

    // Makes one unsaved edit and then tries three ways out with it: the close button, the question
    // asked when the window closes, and the back action. The first two are cancelled, so the edit
    // is still there for the third.
    void waitKeepsTypedFieldsAndLeavingAsks()
    {
        open(_KanbanCardDialogState::Users);
        auto *tabs = dialog->findChild<QTabBar *>();
        tabs->setCurrentIndex(_KanbanCardDialogState::Data);
        QLineEdit *label = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((label = dialog->findChild<QLineEdit *>(u"kanban-field-label"_s)), 5000);
        label->setText(u"Migração de e-mail"_s);
        Q_EMIT label->textEdited(label->text());
        // The Wait write reads the card back. The label from the server must not replace the typed
        // one, which is still unsaved.
        vlRun(dialog->state()->setWait(true));
        QCOMPARE(server->requestsFor(u"Kanban.Wait"_s).size(), 1);
        QCOMPARE(dialog->state()->editors.value(u"label"_s), u"Migração de e-mail"_s);
        QVERIFY(dialog->state()->hasUnsavedChanges());

        // The close button asks; "Cancelar" keeps the card open with the text.
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        auto *close = dialog->findChild<QToolButton *>(u"kanban-card-close"_s);
        QTRY_VERIFY(close->isEnabled());
        close->click();
        QMessageBox *box = nullptr;
        // The click on close returns while the question is still open, so the box is searched for
        // until it appears.
        QTRY_VERIFY_WITH_TIMEOUT((box = dialog->findChild<QMessageBox *>(u"kanban-card-leave-question"_s)), 5000);
        QCOMPARE(box->text(), vlTr(u"Existem alterações por gravar. Continuar sem as guardar?"_s));
        QTest::mouseClick(box->findChild<QPushButton *>(u"kanban-card-leave-cancel"_s), Qt::LeftButton);
        // The old box must be gone before the next attempt; otherwise the next search could find
        // it and press a button on a question already answered.
        QTRY_VERIFY(!dialog->findChild<QMessageBox *>(u"kanban-card-leave-question"_s));
        QVERIFY(finished.isEmpty());
        QVERIFY(dialog->isVisible());
        // The window closing looks for a changed form in it and asks the card's own question.
        QCOMPARE(vlUnsavedForm(dialog.get()), static_cast<QWidget *>(dialog.get()));
        // Three states are needed: empty while the question is open, then false or true once it is
        // answered.
        std::optional<bool> leave;
        // The pointers are passed as parameters and not captured, because a coroutine keeps its
        // parameters in its own frame while captures live in the lambda object.
        auto asking = [](QPointer<QWidget> scope, std::optional<bool> *answer) -> QCoro::Task<> {
            *answer = co_await vlMayLeaveForms(scope);
        };
        // Started without waiting for it, because the test itself has to press the button that
        // lets the task end.
        vlDetach(asking(dialog.get(), &leave));
        QTRY_VERIFY_WITH_TIMEOUT((box = dialog->findChild<QMessageBox *>(u"kanban-card-leave-question"_s)), 5000);
        QTest::mouseClick(box->findChild<QPushButton *>(u"kanban-card-leave-cancel"_s), Qt::LeftButton);
        QTRY_VERIFY(leave.has_value());
        QVERIFY(!*leave);
        QVERIFY(finished.isEmpty());
        // The system's back action asks too; "Continuar" leaves without writing.
        static_cast<QDialog *>(dialog.get())->reject();
        QTRY_VERIFY_WITH_TIMEOUT((box = dialog->findChild<QMessageBox *>(u"kanban-card-leave-question"_s)), 5000);
        QTest::mouseClick(box->findChild<QPushButton *>(u"kanban-card-leave-continue"_s), Qt::LeftButton);
        // One signal for three attempts: the two cancelled ones emitted none.
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(server->requestsFor(u"Kanban.Save"_s).isEmpty());
    }
};

// QTEST_MAIN supplies main() with an application object and runs the slots above. As the class
// with Q_OBJECT stands in a source file, its generated moc code has to be included after it.
QTEST_MAIN(TestKanbanTabs)
#include "tst_kanban_tabs.moc"
