// The permission matrix of one user of a card, against the fake back-office over TLS: which
// reply rows are taken, that a switch shows only what the server confirmed, the presets'
// fields, the state flows and the dialog's locks while a request runs.
#include "entities/ui/vl_value_list.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/service/velmora_exception.h"
#include "kanban/ui/kanban_permissions_dialog.h"
#include "kanban_fixture.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

// Builds permission rows and judges them by two routes: directly through _snapshot and isOn of the
// dialog's state, and as replies a KanbanPermissionsDialog gets from the fake server. rightsRow
// makes a valid row, with and without change details of it, and fakeRow turns it into a server
// row. The dialog tests wait for the first read, act, wait until busy falls, then compare the
// recorded request, the stored rights or the switches. Switches and sent fields use codes such as
// User_Insert, rows and the store use columns such as User.Insert. The metatype lets VelmoraRows
// be a data column.
Q_DECLARE_METATYPE(VelmoraRows)

namespace {

// The untranslated source text. The exception carries it as it stands, while the dialog shows it
// translated, so state tests compare with this constant and dialog tests with refusedText().
const QString Refused = u"O servidor não confirmou a operação. Atualize antes de repetir."_s;

// A valid permission row of card Email for a user: every right "0" but the given columns.
VelmoraRow rightsRow(const QString &user = u"ana"_s, const QStringList &on = {})
{
    VelmoraRow row;
    row.insert(u"IDRequest"_s, KanbanFixture::Email);
    row.insert(u"User"_s, user);
    // The columns come from the dialog's own groups, so a permission added there is in these rows
    // too. The list takes column names: "User.Insert" sets that right to "1", whereas the code
    // "User_Insert" would match nothing and leave it "0".
    for (const KanbanPermissionGroup &group : _KanbanPermissionsDialogState::groups())
        for (const KanbanPermission &p : group.permissions)
            row.insert(p.column, on.contains(p.column) ? u"1"_s : u"0"_s);
    return row;
}

// Works on a copy, so a shared base row can feed several cases. The cases count on a value
// replacing the one already held under that name, as when "Value" goes from "1" to "0".
VelmoraRow with(VelmoraRow row, const QList<QPair<QString, QString>> &values)
{
    for (const auto &[name, value] : values)
        row.insert(name, value);
    return row;
}

// Takes the column out altogether, which is a different case from a column that is present with a
// value the dialog cannot accept.
VelmoraRow without(VelmoraRow row, const QString &name)
{
    row.remove(name);
    return row;
}

// Bridges the client's row type and the fake server's, entry by entry in the same order, so the
// same builders serve the direct tests and those that go over the connection.
FakeRow fakeRow(const VelmoraRow &row)
{
    FakeRow out;
    for (const auto &[name, value] : row.entries())
        out.append({name, value});
    return out;
}

// Compares the whole text as drawn, so callers pass it through vlTr first. Hidden buttons are
// found as well, and nullptr comes back when none matches.
QPushButton *findButton(QWidget *in, const QString &text)
{
    for (QPushButton *b : in->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// QObject has to be the first base for moc to accept the class. The fixture supplies the service,
// the session, the fake server and the stored cards that the slots use by bare name.
class TestKanbanPermissions : public QObject, private KanbanFixture
{
    Q_OBJECT

    KanbanService api() const { return KanbanService(service, session()); }
    // Translates with the same code, SERVICE_ERROR, that the refusal carries, which gives the text
    // expected in the dialog's error.
    QString refusedText() const { return VelmoraErrorText::localize(Refused, u"SERVICE_ERROR"_s, false); }

private Q_SLOTS:
    // Qt Test finds its hooks among the private slots of the test object itself, so the fixture's
    // three functions have to be declared again here and forwarded; inherited plain functions
    // would not be called.
    void initTestCase() { KanbanFixture::initTestCase(); }
    void init() { KanbanFixture::init(); }
    void cleanup() { KanbanFixture::cleanup(); }

    void snapshot_data()
    {
        QTest::addColumn<VelmoraRows>("rows");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("expectedPermission"); // sent Permission/Value: "User_Insert" and "1"
        QTest::addColumn<QString>("taken");              // the User of the row taken; empty: refused

        // Carries "yes" in the Change column, a value the read cases below expect to be refused
        // although the rest of the row is valid.
        const VelmoraRow ok = with(rightsRow(), {{u"Change"_s, u"yes"_s}});
        // A full confirmation of switching User_Insert on: the right itself in its column, and
        // beside it the flag, the code and the value sent. The write cases below each alter this
        // row or repeat it.
        const VelmoraRow confirmed =
            with(rightsRow(u"ana"_s, {u"User.Insert"_s}),
                 {{u"Confirmado"_s, u"1"_s}, {u"Permission"_s, u"User_Insert"_s}, {u"Value"_s, u"1"_s}});
        // A read passes over an invalid row and takes the next valid one: the first row fails on
        // "yes", so the row of "second" is taken. That user is not the "ana" of the state, so a
        // read without expected fields does not compare User.
        QTest::newRow("read: first invalid, second valid")
            << VelmoraRows{ok, rightsRow(u"second"_s)} << false << QString() << u"second"_s;
        QTest::newRow("read: yes in a column") << VelmoraRows{ok} << false << QString() << QString();
        QTest::newRow("read: Link.Delete missing")
            << VelmoraRows{without(rightsRow(), u"Link.Delete"_s)} << false << QString() << QString();
        // An empty reply is refused like an invalid one, so a read never ends with an empty matrix
        // taken as real.
        QTest::newRow("read: no row") << VelmoraRows{} << false << QString() << QString();
        QTest::newRow("write: confirmed echo") << VelmoraRows{confirmed} << true << u"User_Insert"_s << u"ana"_s;
        // Letter case is ignored in the flag, the user, the code and the card identifier, yet the
        // row is handed back as the server wrote it, hence "ANA" and not "ana" as the expected
        // user.
        QTest::newRow("write: echo compared in lower case")
            << VelmoraRows{with(confirmed, {{u"Confirmado"_s, u"TRUE"_s},
                                            {u"User"_s, u"ANA"_s},
                                            {u"Permission"_s, u"user_insert"_s},
                                            {u"IDRequest"_s, Email.toUpper()}})}
            << true << u"User_Insert"_s << u"ANA"_s;
        // Each of the two rows would pass alone. A write must be answered by exactly one, unlike a
        // read, which may search through several.
        QTest::newRow("write: two rows") << VelmoraRows{confirmed, confirmed} << true << u"User_Insert"_s << QString();
        // The User.Insert column still says "1" here, so the refusal comes from comparing the
        // echoed Value "0" with the "1" that was sent.
        QTest::newRow("write: Value 0 after 1")
            << VelmoraRows{with(confirmed, {{u"Value"_s, u"0"_s}})} << true << u"User_Insert"_s << QString();
        QTest::newRow("write: another User")
            << VelmoraRows{with(confirmed, {{u"User"_s, u"rui"_s}})} << true << u"User_Insert"_s << QString();
        QTest::newRow("write: Confirmado 0")
            << VelmoraRows{with(confirmed, {{u"Confirmado"_s, u"0"_s}})} << true << u"User_Insert"_s << QString();
        QTest::newRow("write: another IDRequest")
            << VelmoraRows{with(confirmed, {{u"IDRequest"_s, Printer}})} << true << u"User_Insert"_s << QString();
        // An echo that is absent counts as one that differs: the other confirmation fields are
        // intact and the row is still refused.
        QTest::newRow("write: Permission not echoed")
            << VelmoraRows{without(confirmed, u"Permission"_s)} << true << u"User_Insert"_s << QString();
    }

    void snapshot()
    {
        QFETCH(VelmoraRows, rows);
        QFETCH(bool, confirmed);
        QFETCH(QString, expectedPermission);
        QFETCH(QString, taken);
        _KanbanPermissionsDialogState state(api(), Email, u"ana"_s);
        VelmoraFields expected;
        // Read cases leave the expected fields empty. Write cases expect the code together with
        // Value "1", so a row echoing "0" cannot match.
        if (!expectedPermission.isEmpty()) {
            expected.insert(u"Permission"_s, expectedPermission);
            expected.insert(u"Value"_s, u"1"_s);
        }
        try {
            // A refusal leaves by exception. Should a refused case with rows return one instead,
            // the next comparison fails, because those rows name a user while the expected user is
            // empty.
            const VelmoraRow row = state._snapshot(rows, confirmed, expected);
            QCOMPARE(row.value(u"User"), taken);
        } catch (const VelmoraException &e) {
            // An exception is right only where no user was expected; otherwise the test fails and
            // prints the exception's text.
            QVERIFY2(taken.isEmpty(), qPrintable(e.text()));
            // The text is compared before any translation, so this check does not depend on the
            // interface language.
            QCOMPARE(e.text(), Refused);
            QCOMPARE(e.code(), u"SERVICE_ERROR"_s);
        }
    }

    void switchValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("TRUE") << u"TRUE"_s << true;
        QTest::newRow("True") << u"True"_s << true;
        QTest::newRow("1") << u"1"_s << true;
        QTest::newRow("0") << u"0"_s << false;
        QTest::newRow("false") << u"false"_s << false;
        QTest::newRow("FALSE") << u"FALSE"_s << false;
    }

    void switchValues()
    {
        QFETCH(QString, value);
        QFETCH(bool, on);
        _KanbanPermissionsDialogState state(api(), Email, u"ana"_s);
        // Before a snapshot is set, a switch reads as off and not as an error.
        QVERIFY(!state.isOn(u"Permission_Change"_s));
        // The column is spelled "Permisson.Change" while its code is "Permission_Change", and isOn
        // has to map one to the other. Changing the spelling on one side alone would leave the
        // switch off for "TRUE", "True" and "1".
        state.snapshot = state._snapshot({with(rightsRow(), {{u"Permisson.Change"_s, value}})});
        QCOMPARE(state.isOn(u"Permission_Change"_s), on);
        // "Change" is a right of its own, still "0" in this row. It must not follow
        // "Permission_Change", whose name ends the same way.
        QVERIFY(!state.isOn(u"Change"_s));
    }

    // The dialog reads the matrix; a tap on a switch sends exactly its code and shows the
    // confirmed row; every other button is locked while the write runs.
    void switchWritesAndShowsConfirmedRow()
    {
        KanbanPermissionsDialog dialog(api(), Email, u"ana"_s);
        dialog.show();
        // Both conditions matter: the snapshot gives the switches their values, and they stay
        // locked until busy falls. A click made earlier could land on a disabled switch and send
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.state()->snapshot && !dialog.state()->busy, 5000);
        // Counts the switches by their name prefix, so a permission added to the groups or dropped
        // from them shows up here and the number has to be changed with it.
        QCOMPARE(dialog.findChildren<QCheckBox *>(QRegularExpression(u"^kanban-permission-"_s)).size(), 21);
        QCOMPARE(dialog.windowTitle(), vlTr(u"Permissões Kanban"_s) + u" · ana"_s);
        auto *insert = dialog.findChild<QCheckBox *>(u"kanban-permission-User_Insert"_s);
        auto *view = dialog.findChild<QCheckBox *>(u"kanban-permission-User_View"_s);
        QVERIFY(insert && view && insert->isEnabled());
        QVERIFY(!insert->isChecked());
        QVERIFY(view->isChecked()); // the server's "True"
        QCOMPARE(kanban.permission(Email, u"ana"_s, u"User.Insert"_s), u"0"_s);

        server->clearRequests();
        insert->click();
        // Checked with no return to the event loop after the click, so the lock must be set within
        // the click itself. That leaves no gap in which a second tap could start another write.
        QVERIFY(dialog.state()->busy);
        QVERIFY(!view->isEnabled());
        QVERIFY(!dialog.button(u"Fechar"_s)->isEnabled());
        QVERIFY(!dialog.button(u"Todos"_s)->isEnabled());
        // Called through QDialog, where reject() is public and virtual, so the call still reaches
        // the dialog's own handling.
        static_cast<QDialog &>(dialog).reject(); // back navigation while busy: stays open
        QVERIFY(dialog.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.state()->busy, 5000);
        const auto writes = server->requestsFor(u"Kanban.Permissions.Update"_s);
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first().job.value(u"Query"_s), Email);
        // The list is compared in order and in full, so an extra field or a different order fails
        // as well as a wrong value.
        QCOMPARE(fieldNames(writes.first()), (QStringList{u"User=ana"_s, u"Permission=User_Insert"_s, u"Value=1"_s}));
        // The stored right is checked apart from the switch below, so a switch that merely changed
        // on screen would not pass.
        QCOMPARE(kanban.permission(Email, u"ana"_s, u"User.Insert"_s), u"1"_s);
        QVERIFY(insert->isChecked());
        QVERIFY(!dialog.state()->error);
        QVERIFY(dialog.button(u"Fechar"_s)->isEnabled());
        dialog.button(u"Fechar"_s)->click();
        QVERIFY(!dialog.isVisible());
    }

    // A refused write leaves the switch at its last confirmed value with the refusal shown.
    void refusedWriteKeepsSwitch_data()
    {
        QTest::addColumn<QList<FakeRow>>("reply");
        // The same confirmation as in the direct test. In each case below its User.Insert column
        // stays "1", so a dialog that drew the row without checking it would turn the switch on
        // and fail.
        const VelmoraRow good =
            with(rightsRow(u"ana"_s, {u"User.Insert"_s}),
                 {{u"Confirmado"_s, u"1"_s}, {u"Permission"_s, u"User_Insert"_s}, {u"Value"_s, u"1"_s}});
        QTest::newRow("Value 0") << QList<FakeRow>{fakeRow(with(good, {{u"Value"_s, u"0"_s}}))};
        QTest::newRow("another User") << QList<FakeRow>{fakeRow(with(good, {{u"User"_s, u"rui"_s}}))};
        QTest::newRow("Confirmado 0") << QList<FakeRow>{fakeRow(with(good, {{u"Confirmado"_s, u"0"_s}}))};
        QTest::newRow("two rows") << QList<FakeRow>{fakeRow(good), fakeRow(good)};
        QTest::newRow("another IDRequest") << QList<FakeRow>{fakeRow(with(good, {{u"IDRequest"_s, Printer}}))};
    }

    void refusedWriteKeepsSwitch()
    {
        QFETCH(QList<FakeRow>, reply);
        KanbanPermissionsDialog dialog(api(), Email, u"ana"_s);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.state()->snapshot && !dialog.state()->busy, 5000);
        // Replaced only after the first read has filled the matrix, and for the update alone, so
        // the dialog starts from valid rights with User_Insert off.
        server->setHandler(u"Kanban.Permissions.Update"_s,
                           [reply](const FakeSoapRequest &) { return FakeSoapReply::rows(reply); });
        auto *insert = dialog.findChild<QCheckBox *>(u"kanban-permission-User_Insert"_s);
        insert->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.state()->busy, 5000);
        // An unset error becomes an empty string, so the comparison fails with a readable
        // difference instead of dereferencing nothing.
        QCOMPARE(dialog.state()->error.value_or(QString()), refusedText());
        QVERIFY(!insert->isChecked());
        QVERIFY(!dialog.state()->isOn(u"User_Insert"_s));
        QVERIFY(insert->isEnabled()); // the user may try again
    }

    // A switch, a state copied and a state saved against every shape of reply: the server's failure
    // leaves the switches at their confirmed values with the server's words; a reply without the
    // confirmed permission row is no write; the row echoed back, whatever it says, is written.
    void aSwitchIsJudgedByItsReply_data()
    {
        // The columns write and shape fetched below are declared by this helper, which is shared
        // with the board's tests.
        WriteShapes::addRows(QStringList{u"Kanban.Permissions.Update"_s, u"Kanban.Permissions.State.Copy"_s,
                                         u"Kanban.Permissions.State.Save"_s});
    }
    void aSwitchIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        const bool update = write == "Kanban.Permissions.Update"_L1;
        const bool copy = write == "Kanban.Permissions.State.Copy"_L1;
        // Installed before the dialog opens. It concerns the named write, so the reads of the
        // matrix and of the states go on as usual.
        WriteShapes::install(*server, write, kind);
        KanbanPermissionsDialog dialog(api(), Email, u"ana"_s);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.state()->snapshot && !dialog.state()->busy, 5000);
        // The switch the write turns on: the one tapped, or one that the copied state holds.
        auto *changed = dialog.findChild<QCheckBox *>(update ? u"kanban-permission-User_Insert"_s
                                                             : u"kanban-permission-Link_Delete"_s);
        // The switch has to start off; only then does finding it on at the end prove that the
        // write was taken.
        QVERIFY(!changed->isChecked());
        if (update) {
            changed->click();
        } else {
            // Copying and saving first open a chooser, which needs its list of states, so it is
            // awaited before a state is picked. The copy chooser has no observation field, hence
            // the typing for saves alone.
            dialog.button(copy ? u"Copiar"_s : u"Guardar"_s)->click();
            QTRY_VERIFY_WITH_TIMEOUT(dialog.chooser(), 5000);
            dialog.chooser()->choose(copy ? u"GESTOR"_s : u"LEITOR"_s);
            if (!copy)
                QTest::keyClicks(dialog.chooser()->findChild<QPlainTextEdit *>(u"kanban-permission-observation"_s),
                                 u"Leitura apenas"_s);
            dialog.chooser()->doButton()->click();
        }
        // Waits for the request before looking at busy, which could still be down just before the
        // write starts and would end the wait too soon.
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(write).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.state()->busy, 5000);
        // No value means the reply counts as a success; otherwise it holds the words the dialog
        // has to show.
        const std::optional<QString> shown = WriteShapes::shown(kind, Refused);
        const bool turnsOn = update || copy; // a saved state changes no switch
        const QString held = update ? u"User.Insert"_s : u"Link.Delete"_s;
        if (!shown) {
            QVERIFY2(!dialog.state()->error, qPrintable(dialog.state()->error.value_or(QString())));
            QCOMPARE(changed->isChecked(), turnsOn);
            // For an update or a copy the store must now hold "1". For a saved state it must not,
            // since saving leaves the user's own rights alone.
            QCOMPARE(kanban.permission(Email, u"ana"_s, held) == "1"_L1, turnsOn);
            if (!copy)
                QCOMPARE(server->requestsFor(write).first().field(update ? u"Value"_s : u"Observation"_s),
                         update ? u"1"_s : u"Leitura apenas"_s);
            return;
        }
        // Looks for the words inside the error, so text around them does not matter.
        QVERIFY2(dialog.state()->error.value_or(QString()).contains(*shown),
                 qPrintable(dialog.state()->error.value_or(QString())));
        QVERIFY(!changed->isChecked());
        QVERIFY(!dialog.state()->isOn(update ? u"User_Insert"_s : u"Link_Delete"_s));
        QVERIFY(kanban.permission(Email, u"ana"_s, held) != "1"_L1);
        QVERIFY(changed->isEnabled());
        if (update || copy)
            return;
        // What was typed for the state not saved is offered again by the next "Guardar".
        dialog.button(u"Guardar"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.chooser(), 5000);
        QCOMPARE(dialog.chooser()->findChild<QPlainTextEdit *>(u"kanban-permission-observation"_s)->toPlainText(),
                 u"Leitura apenas"_s);
        // The button is usable with no new choice because the earlier state, LEITOR, is still
        // selected, as the next check shows.
        QVERIFY(dialog.chooser()->doButton()->isEnabled());
        QCOMPARE(dialog.chooser()->stateList()->value().value_or(QString()), u"LEITOR"_s);
        findButton(dialog.chooser(), vlTr(u"Cancelar"_s))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.chooser(), 5000);
    }

    // A read without a valid row: only "Fechar" and "Tentar novamente" act; the retry reads again.
    void failedReadOffersRetry()
    {
        // A single row lacking one column leaves the read with no valid row, so it ends in an
        // error and without a snapshot.
        server->setHandler(u"Kanban.Permissions"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({fakeRow(without(rightsRow(), u"Link.Delete"_s))});
        });
        KanbanPermissionsDialog dialog(api(), Email, u"ana"_s);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.state()->error.has_value() && !dialog.state()->busy, 5000);
        QCOMPARE(*dialog.state()->error, refusedText());
        auto *retry = findButton(&dialog, vlTr(u"Tentar novamente"_s));
        QVERIFY(retry && retry->isVisible());
        for (const QString &b : {u"Todos"_s, u"Nenhum"_s, u"Só Ver"_s, u"Guardar"_s, u"Copiar"_s})
            QVERIFY2(!dialog.button(b)->isEnabled(), qPrintable(b));
        QVERIFY(dialog.button(u"Fechar"_s)->isEnabled());
        QVERIFY(!dialog.findChild<QCheckBox *>(u"kanban-permission-Change"_s)->isEnabled());

        kanban.install(*server); // the server answers properly again
        retry->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.state()->snapshot && !dialog.state()->busy, 5000);
        QVERIFY(!dialog.state()->error);
        // The same button is kept and hidden, so the pointer taken before the retry is still good
        // here.
        QVERIFY(!retry->isVisible());
        QVERIFY(dialog.button(u"Todos"_s)->isEnabled());
    }

    void presets_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("changeOn");
        QTest::addColumn<bool>("viewOn");
        QTest::newRow("Todos") << u"Todos"_s << QStringList{u"User=ana"_s, u"Permission=todos"_s, u"Value=1"_s} << true
                               << true;
        QTest::newRow("Nenhum") << u"Nenhum"_s << QStringList{u"User=ana"_s, u"Permission=todos"_s, u"Value=0"_s}
                                << false << false;
        QTest::newRow("Só Ver") << u"Só Ver"_s << QStringList{u"User=ana"_s, u"Permission=ver"_s, u"Value=1"_s} << false
                                << true;
    }

    void presets()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, fields);
        QFETCH(bool, changeOn);
        QFETCH(bool, viewOn);
        KanbanPermissionsDialog dialog(api(), Email, u"ana"_s);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.state()->snapshot && !dialog.state()->busy, 5000);
        if (button == "Só Ver"_L1) { // from all on, so the confirmed row visibly changes
            dialog.button(u"Todos"_s)->click();
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.state()->busy, 5000);
            QVERIFY(dialog.state()->isOn(u"Change"_s));
        }
        server->clearRequests();
        dialog.button(button)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.state()->busy, 5000);
        const auto writes = server->requestsFor(u"Kanban.Permissions.Update"_s);
        QCOMPARE(writes.size(), 1);
        QCOMPARE(fieldNames(writes.first()), fields);
        QVERIFY(!dialog.state()->error);
        QCOMPARE(dialog.findChild<QCheckBox *>(u"kanban-permission-Change"_s)->isChecked(), changeOn);
        QCOMPARE(dialog.findChild<QCheckBox *>(u"kanban-permission-Note_View"_s)->isChecked(), viewOn);
    }

    // "Guardar" through its chooser: the state and the observation, sent even when empty.
    void saveStateSendsEmptyObservation()
    {
        KanbanPermissionsDialog dialog(api(), Email, u"ana"_s);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.state()->snapshot && !dialog.state()->busy, 5000);
        dialog.button(u"Guardar"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.chooser(), 5000);
        const auto states = server->requestsFor(u"Kanban.Permissions.States"_s);
        QCOMPARE(states.size(), 1);
        QCOMPARE(fieldNames(states.first()), (QStringList{u"User=ana"_s, u"Mode=Save"_s}));
        _PermissionStateDialog *chooser = dialog.chooser();
        QCOMPARE(chooser->windowTitle(), vlTr(u"Guardar"_s));
        QVERIFY(chooser->findChild<QPlainTextEdit *>(u"kanban-permission-observation"_s));
        // Nothing is chosen yet, so the button is off. Picking a state is enough to enable it; the
        // observation may stay empty.
        QVERIFY(!chooser->doButton()->isEnabled());
        QVERIFY(!chooser->emptyLabel()->isVisible());
        chooser->choose(u"LEITOR"_s);
        QVERIFY(chooser->doButton()->isEnabled());
        chooser->doButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(server->requestsFor(u"Kanban.Permissions.State.Save"_s).size() == 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.state()->busy, 5000);
        // "Observation=" must be in the list: an empty observation is sent as an empty field and
        // not left out.
        QCOMPARE(fieldNames(server->requestsFor(u"Kanban.Permissions.State.Save"_s).first()),
                 (QStringList{u"User=ana"_s, u"State=LEITOR"_s, u"Observation="_s}));
        QVERIFY(!dialog.state()->error);
    }

    // "Copiar" takes the copied rights; "Cancelar" in the chooser sends nothing.
    void copyStateAndCancel()
    {
        KanbanPermissionsDialog dialog(api(), Email, u"ana"_s);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.state()->snapshot && !dialog.state()->busy, 5000);
        dialog.button(u"Copiar"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.chooser(), 5000);
        QVERIFY(!dialog.chooser()->findChild<QPlainTextEdit *>());
        findButton(dialog.chooser(), vlTr(u"Cancelar"_s))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.chooser(), 5000);
        // Leaves a short time for a stray request to arrive; checking at once could miss one still
        // on its way.
        QTest::qWait(50);
        QVERIFY(server->requestsFor(u"Kanban.Permissions.State.Copy"_s).isEmpty());
        QVERIFY(dialog.button(u"Copiar"_s)->isEnabled());

        dialog.button(u"Copiar"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.chooser(), 5000);
        QCOMPARE(dialog.chooser()->doButton()->text(), vlTr(u"Fazer"_s));
        dialog.chooser()->choose(u"GESTOR"_s);
        dialog.chooser()->doButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(server->requestsFor(u"Kanban.Permissions.State.Copy"_s).size() == 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.state()->busy, 5000);
        QCOMPARE(fieldNames(server->requestsFor(u"Kanban.Permissions.State.Copy"_s).first()),
                 (QStringList{u"User=ana"_s, u"State=GESTOR"_s}));
        // The switch was not tapped, so it can only be on because the row returned for GESTOR was
        // drawn.
        QVERIFY(dialog.findChild<QCheckBox *>(u"kanban-permission-Link_Delete"_s)->isChecked());
    }

    // The chooser's options: State else Code, Label else Name, a repeated code relabelled in place.
    void stateOptions()
    {
        // Five rows give three options: the third has neither State nor Code and is dropped, and
        // the fifth repeats "A", so it renames the first option to "Outra vez" without moving it
        // or adding another.
        const VelmoraRows rows = {{{u"State"_s, u"A"_s}, {u"Label"_s, u"Primeiro"_s}},
                                  {{u"Code"_s, u"B"_s}, {u"Name"_s, u"Segundo"_s}},
                                  {{u"Label"_s, u"Sem código"_s}},
                                  {{u"State"_s, u"C"_s}},
                                  {{u"State"_s, u"A"_s}, {u"Label"_s, u"Outra vez"_s}}};
        const QList<KanbanOption> options = _KanbanPermissionsDialogState::stateOptions(rows);
        QCOMPARE(options.size(), 3);
        QCOMPARE(options[0].code + u'=' + options[0].label, u"A=Outra vez"_s);
        QCOMPARE(options[1].code + u'=' + options[1].label, u"B=Segundo"_s);
        QCOMPARE(options[2].code + u'=' + options[2].label, u"C="_s + vlTr(u"Sem descrição"_s));

        // Rows without State or Code: "Sem dados.", a disabled list, "Salvar" disabled.
        _PermissionStateDialog empty({{{u"Label"_s, u"x"_s}}, {{u"Name"_s, u"y"_s}}}, false);
        // Shown first because isVisible() is false for a child of a window that is not shown,
        // whatever its own setting.
        empty.show();
        QVERIFY(empty.emptyLabel()->isVisible());
        QCOMPARE(empty.emptyLabel()->text(), vlTr(u"Sem dados."_s));
        QVERIFY(!empty.stateList()->isEnabled());
        QCOMPARE(empty.stateList()->objectName(), u"kanban-permission-state"_s);
        QVERIFY(!empty.doButton()->isEnabled());
        QCOMPARE(empty.doButton()->text(), vlTr(u"Salvar"_s));
    }

    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("boxes");
        QTest::newRow("1000") << 1000 << 3;
        // The limits belong to the wider layout: 850 still gives three boxes and 849 two, 520
        // gives two and 519 one.
        QTest::newRow("850") << 850 << 3;
        QTest::newRow("849") << 849 << 2;
        QTest::newRow("520") << 520 << 2;
        QTest::newRow("519") << 519 << 1;
    }

    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, boxes);
        QCOMPARE(_KanbanPermissionGrid::boxesPerRow(width), boxes);
    }
};

// Creates the application object that widgets need and runs the slots. The .moc file has to be
// included after it because the class with Q_OBJECT lives in this source file.
QTEST_MAIN(TestKanbanPermissions)
#include "tst_kanban_permissions.moc"
