// The workspace against the fake back-office: company switch, password change, sign-out
// and the end of the session.
#include "fake_backoffice.h"
#include "fake_list_data.h"
#include "fake_platform.h"
#include "fake_workspace_data.h"
#include "foundation/connections/connection_config.h"
#include "foundation/connections/login_controller.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/password/password_change.h"
#include "foundation/password/ui/password_change_dialog.h"
#include "foundation/runtime/vl_await_end.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "foundation/settings/app_config.h"
#include "foundation/settings/config_service.h"
#include "foundation/ui/vl_navigator.h"
#include "outside_shown.h"
#include "pos/core/pos_session_navigation.h"
#include "shell/ui/company_workspace.h"
#include "stand_in_pages.h"
#include "test_helpers.h"
#include "workspace/module_table.h"
#include "workspace/screen_factories.h"
#include "workspace/ui/embedded_pos_screen.h"
#include "workspace/ui/home_dashboard.h"
#include "workspace/ui/vl_customer_list.h"
#include "workspace/ui/vl_filter_panel.h"
#include "workspace/ui/vl_result_table_view.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/ui/vl_workspace_list_state.h"
#include "workspace/ui/workspace_screen.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_result_table_model.h"
#include "workspace/workspace_state.h"
#include "write_reply_shapes.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Both flags are raw pointers into the caller's stack, so a test has to wait for done before it
// returns. changed is written before done, so once done is true the answer can be read.
QCoro::Task<> awaitPasswordDialog(QWidget *context, VelmoraService *service, VelmoraSession session, bool *done,
                                  bool *changed)
{
    *changed = co_await showPasswordChangeDialog(context, service, session);
    *done = true;
}

// Types the current password and a new one (twice) and taps save.
void submitPasswordChange(QDialog *dialog, const QString &current)
{
    // The key events go through the field as a user's would and add to whatever it already holds,
    // so this expects a freshly opened dialog with empty inputs.
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"password-current"_s), current);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"password-new"_s), u"novaSenha9"_s);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"password-confirm"_s), u"novaSenha9"_s);
    // click() only starts the change. The answer arrives through the event loop, so callers wait
    // for either the password-confirmed or the password-error label.
    dialog->findChild<QPushButton *>(u"password-save"_s)->click();
}

// Ends when the route emits finished or when it is destroyed without emitting it. The route may
// already be gone when the coroutine resumes, so nothing after the await touches it.
QCoro::Task<> awaitRouteEnd(WorkspaceRoute *route, bool *done)
{
    co_await vlAwaitEnd(route, &WorkspaceRoute::finished);
    *done = true;
}

} // namespace

// Each test runs between init() and cleanup() with its own fake server and service. The fake
// workspace data, the interface language and the plugged-in hooks are static and shared by the
// whole process, so init() puts the first two back and sets the list body factory again.
class TestWorkspaceScreen : public QObject
{
    Q_OBJECT

    FakeBackoffice *_server = nullptr;
    // Holds what FakePlatform::install() returned for the length of the test; init() replaces it
    // before the next one.
    FakePlatform _platform{};
    VelmoraService *_service = nullptr;
    // Session id that the fake list data treats as ended. The check reads this member on every
    // call, so a test can end a session halfway through by setting it; left empty, it matches no
    // signed-in session.
    QString _endedSession;

    // Valid only once the server has started, because the port is read from it. That is why init()
    // calls it after start().
    QString address() const { return u"https://127.0.0.1:"_s + QString::number(_server->port()) + u"/service.asmx"_s; }

    QList<VelmoraSession> signIn()
    {
        // Runs the sign-in to its end and returns one session for each company, two with the demo
        // data. Each call is a new sign-in, so the ids differ from those of an earlier call.
        return vlRun(_service->loginSessions(FakeWorkspaceData::user(), FakeWorkspaceData::password()));
    }

    CompanyWorkspace::ReSignIn reSignIn()
    {
        // The task is created when the page asks for a switch, not here. The lambda holds this and
        // uses _service, so it must not be called after cleanup().
        return [this]() { return _service->loginSessions(FakeWorkspaceData::user(), FakeWorkspaceData::password()); };
    }

    // Gives the first field with that name. A missing field yields a null string, which compares
    // equal to an empty one, so a check against a non-empty value is needed to prove that the
    // field was sent.
    static QString fieldOf(const FakeSoapRequest &request, const QString &name)
    {
        for (const auto &[key, value] : request.fields)
            if (key == name)
                return value;
        return {};
    }

    // Finds a visible window by object name and type. Hidden ones are skipped, so a dialog that
    // was closed but not yet deleted is not picked up. Dialogs open asynchronously, so callers
    // poll this inside QTRY_VERIFY until it stops returning null.
    template <typename T> static T *topLevel(const QString &name)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                if (auto *typed = qobject_cast<T *>(w))
                    return typed;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Must come before anything is saved: from here QStandardPaths answers with its test
        // locations, which keeps the files of a run apart from the user's own.
        QStandardPaths::setTestModeEnabled(true);
        // The texts expected below are Portuguese unless a test changes the language, so both the
        // Qt default and the device locale are pinned and the machine's own locale has no say.
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::overrideDeviceLocale(QLocale(u"pt_PT"_s));
        // Kept under the 5000 ms that the longer waits allow, so a request that gets no answer has
        // about 3 s left to show its failure on screen before the wait itself gives up.
        VlTimings::current().serviceRequest = std::chrono::milliseconds(2000);
        // The screen reaches the password dialog only through these two static hooks. They are set
        // once, since no test replaces them.
        WorkspaceScreen::setPasswordChange(&showPasswordChangeDialog);
        WorkspaceScreen::setPasswordChangeAllowed(&PasswordChange::canChangePassword);
    }

    // The order matters: the fake data is reset before its handlers are installed, the server is
    // started before its port is read, and its certificate authority is trusted before the service
    // sends a request.
    void init()
    {
        // Set again before each test, so that a test does not depend on what the one before it
        // left plugged in.
        WorkspaceScreen::setListBodyFactory(
            [](VelmoraService *service, const VelmoraSession &session, QObject *parent) -> WorkspaceListBody * {
                return new VlWorkspaceListState(service, session, parent);
            });
        _platform = FakePlatform::install();
        // A password change in one test alters this static data, so the original password has to
        // be back before the next sign-in.
        FakeWorkspaceData::reset();
        _server = new FakeBackoffice;
        _server->seedDemoData();
        FakeWorkspaceData::install(*_server);
        QVERIFY(_server->start());
        _server->trustCaForThisProcess();
        // The predicate tells the list handlers whether a session still counts. It captures this
        // rather than a copy of the id, so a later change of _endedSession takes effect at once.
        FakeListData::install(*_server, [this](const QString &session) { return session != _endedSession; });
        _service = new VelmoraService;
        _service->setUri(QUrl(address()));
        // Tests switch the configured language to en, de or en-GB and leave it there; this brings
        // back the Portuguese that the expected texts rely on.
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    }

    void cleanup()
    {
        _endedSession.clear();
        // The service goes before the server, so the client side is gone before the address it
        // talks to. The screens using it are locals of the tests and are already destroyed here.
        delete _service;
        delete _server;
    }

    // Stands among the slots but is not run as a test, because Qt Test calls only private slots
    // that take no arguments and return void.
    qsizetype requestCount(const QString &action) const
    {
        qsizetype count = 0;
        // Sign-in is matched by its operation name, since Access is not sent as an action; the
        // other requests are told apart by action().
        for (const FakeSoapRequest &request : _server->requests())
            if (request.action() == action || (action == u"Access"_s && request.operation == action))
                ++count;
        return count;
    }

    // Switches from the first company to the second through the selector, then asks for an unknown
    // one. The request counts show that a switch costs exactly one new sign-in and one new
    // Home.Read.
    void companySwitchReplacesSessionsAndKeepsLanguage()
    {
        const QList<VelmoraSession> sessions = signIn();
        QCOMPARE(sessions.size(), 2);
        CompanyWorkspace page(_service, sessions, reSignIn());
        page.resize(1280, 800);
        page.show();
        // One Home.Read per open: the list body and the state do not both load it.
        QTRY_VERIFY_WITH_TIMEOUT(requestCount(u"Home.Read"_s) > 0, 5000);
        // A second Home.Read would come late, so the count is compared only after 300 ms of quiet;
        // checking straight after the first request would miss it.
        QTest::qWait(300);
        QCOMPARE(requestCount(u"Home.Read"_s), 1);
        // The user works in English, whatever the companies' own languages.
        PosLocaleController::useConfiguredCode(u"en"_s);
        QVERIFY(page.selector());
        QCOMPARE(page.current().company(), FakeWorkspaceData::firstCompany());
        // Id of the second company's session from the first sign-in. The switch must end on a
        // different one, which shows that the old session was not reused.
        const QString oldSecond = sessions.at(1).sessionId();

        const qsizetype signInsBefore = requestCount(u"Access"_s);
        // Created before the switch starts, because a spy records only the signals emitted after
        // it exists.
        QSignalSpy finished(&page, &CompanyWorkspace::switchFinished);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex(), so the
        // signal is emitted by hand with the index that findData() gives for the company code.
        Q_EMIT page.selector()->activated(page.selector()->findData(FakeWorkspaceData::secondCompany()));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        QCOMPARE(page.current().company(), FakeWorkspaceData::secondCompany());
        QCOMPARE(page.workspace()->session().company(), FakeWorkspaceData::secondCompany());
        // A new sign-in: the sessions are the server's fresh ones, in the language in use.
        QCOMPARE(requestCount(u"Access"_s), signInsBefore + 1);
        QVERIFY(page.current().sessionId() != oldSecond);
        // One read from opening the page plus one from the switch makes 2; the quiet time below
        // would let a third show up.
        QTRY_COMPARE_WITH_TIMEOUT(requestCount(u"Home.Read"_s), 2, 5000);
        QTest::qWait(300);
        QCOMPARE(requestCount(u"Home.Read"_s), 2);
        // The second company's own language (ES) does not replace the one in use.
        QCOMPARE(page.current().uiLanguageCode(), sessions.first().withInterfaceLanguage(u"en"_s).uiLanguageCode());
        // The configured code is shared by the whole process, so the switch must leave it at en
        // for every open screen, not just in the new session.
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), u"en"_s);
        QCOMPARE(page.message(), QString());

        // A company the server no longer answers for keeps the current one and says so.
        vlRun(page._select(u"NOPE"_s));
        // vlRun() has already waited for the whole attempt, so the state is compared directly
        // without polling.
        QCOMPARE(page.current().company(), FakeWorkspaceData::secondCompany());
        QVERIFY(!page.message().isEmpty());
    }

    void passwordChangeUpdatesCredentialsAndSignsOut_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("address") << u"127.0.0.1"_s;
        // The user typed the server with capitals; the keychain entry is still the one sign-in wrote.
        QTest::newRow("mixed-case host") << u"LocalHost"_s;
    }

    // Walks the whole path: the connection is saved, sign-in stores the credentials, the drawer's
    // entry changes the password, and a new LoginController reads the stored credentials back.
    // Both rows reach the same fake server and differ only in how its host is written.
    void passwordChangeUpdatesCredentialsAndSignsOut()
    {
        QFETCH(QString, host);
        const QString server = host + u':' + QString::number(_server->port());
        // The one connection is also the selected one, both under api_1. It has to be saved before
        // loadConfiguration() below reads it.
        vlRun(ConnectionConfig({ApiConnection(u"api_1"_s, u"Loja"_s, server)}, u"api_1"_s).save());
        QList<VelmoraSession> sessions;
        {
            // Signed in through the sign-in flow, which remembers the credentials its own way.
            LoginController login(_service);
            // Stands in for opening the workspace: it keeps the sessions that sign-in hands over.
            // They are copied to a list outside this block because the controller is destroyed at
            // its end.
            login.openCompanyWorkspace = [&sessions](CompanySignIn request) -> QCoro::Task<> {
                sessions = request.sessions;
                co_return;
            };
            // Loading comes before the user and password are set, because it fills both from what
            // was remembered, as the last lines of this test show, and would otherwise replace the
            // typed values.
            vlRun(login.loadConfiguration());
            login.setUser(FakeWorkspaceData::user());
            login.setPassword(FakeWorkspaceData::password());
            vlRun(login.login());
            QVERIFY(!sessions.isEmpty());
        }
        WorkspaceScreen screen(_service, sessions.first(), nullptr);
        screen.resize(1280, 800);
        screen.show();
        QSignalSpy closed(&screen, &WorkspaceScreen::closed);

        screen.openDrawer();
        auto *entry = screen.findChild<QAbstractButton *>(u"menu-password-change"_s);
        QVERIFY(entry);
        // click() does nothing on a disabled button, so without this check a disabled entry would
        // surface only as a dialog that never opens.
        QVERIFY(entry->isEnabled());
        entry->click();
        QDialog *dialog = nullptr;
        // QTRY_VERIFY evaluates its expression again on each try, so the assignment inside it
        // leaves the dialog in the variable as soon as it appears.
        QTRY_VERIFY((dialog = topLevel<QDialog>(u"password-change-dialog"_s)) != nullptr);
        submitPasswordChange(dialog, FakeWorkspaceData::password());
        QTRY_VERIFY_WITH_TIMEOUT(vlShown<QLabel>(dialog, u"password-confirmed"_s), 5000);

        FakeSoapRequest change;
        // The loop keeps the last matching request. If none was sent, change stays default-built
        // and the action comparison below fails first, with a clear reason.
        for (const FakeSoapRequest &request : _server->requests())
            if (request.action() == u"Password.Change"_s)
                change = request;
        QCOMPARE(change.action(), u"Password.Change"_s);
        QCOMPARE(fieldOf(change, u"Actual"_s), FakeWorkspaceData::password());
        QCOMPARE(fieldOf(change, u"Nova"_s), u"novaSenha9"_s);
        QCOMPARE(FakeWorkspaceData::currentPassword(), u"novaSenha9"_s);

        // Confirming the change does not close anything by itself; the workspace signs out only
        // after this button is pressed.
        dialog->findChild<QPushButton *>(u"password-enter"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 5000);
        // The next sign-in screen fills in the new password.
        LoginController next(_service);
        // This controller has never been given a user or password, so what it returns can only
        // come from the stored entry. Were the entry written under the host's other spelling, the
        // old password would come back.
        vlRun(next.loadConfiguration());
        QCOMPARE(next.user(), FakeWorkspaceData::user());
        QCOMPARE(next.password(), u"novaSenha9"_s);
    }

    // A refused change must alter nothing: the server's password stays the same, the dialog shows
    // an error, and cancelling it leaves the workspace open.
    void wrongCurrentPasswordKeepsTheUserIn()
    {
        const QList<VelmoraSession> sessions = signIn();
        WorkspaceScreen screen(_service, sessions.first(), nullptr);
        screen.show();
        QSignalSpy closed(&screen, &WorkspaceScreen::closed);
        screen.openDrawer();
        screen.findChild<QAbstractButton *>(u"menu-password-change"_s)->click();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = topLevel<QDialog>(u"password-change-dialog"_s)) != nullptr);
        submitPasswordChange(dialog, u"errada"_s);
        auto *error = dialog->findChild<QLabel *>(u"password-error"_s);
        // The error label exists from the start and is empty until the answer arrives, so its text
        // is polled rather than its presence.
        QTRY_VERIFY_WITH_TIMEOUT(!error->text().isEmpty(), 5000);
        QCOMPARE(FakeWorkspaceData::currentPassword(), FakeWorkspaceData::password());
        dialog->findChild<QPushButton *>(u"password-cancel"_s)->click();
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(closed.size(), 0);
    }

    // Each answer of the server to a change, and the exact text the dialog shows for it: the
    // sign-in's texts for the known codes, the server's own words for any other, and only one
    // row with Confirmado "1" as a confirmation.
    void passwordChangeServerReplies_data()
    {
        QTest::addColumn<QList<FakeRow>>("rows");
        QTest::addColumn<QString>("shown");
        // Builds the server's error reply: one row with Erro set to 1, the server's own text and a
        // code. The dialog picks its text by the code, so the text given here shows up only for
        // codes it does not know.
        const auto error = [](const QString &code, const QString &text) {
            return QList<FakeRow>{{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, text}, {u"Codigo_Erro"_s, code}}};
        };
        const QString signInRefused = u"Não foi possível entrar. Verifique os dados de acesso."_s;
        const QString invalid = u"Os dados indicados são inválidos. Verifique e tente novamente."_s;
        const QString unconfirmed = u"A alteração não foi confirmada pelo servidor."_s;
        QTest::newRow("current password wrong")
            << error(u"Erro_Alterar_Password_Nao_Igual"_s, u"Password atual errada"_s) << signInRefused;
        QTest::newRow("test password blocked") << error(u"PASSWORD_TEST_BLOCKED"_s, u"Bloqueada"_s) << invalid;
        QTest::newRow("invalid request") << error(u"INVALID_REQUEST"_s, u"Pedido inválido"_s) << invalid;
        QTest::newRow("not confirmed") << error(u"PASSWORD_NOT_CONFIRMED"_s, u"Não confirmada"_s) << unconfirmed;
        QTest::newRow("change failed") << error(u"Erro_Alterar_Password"_s, u"Falhou"_s) << unconfirmed;
        QTest::newRow("shorter than 4") << error(u"Erro_Alterar_Password_Inferior_4"_s, u"Curta"_s) << unconfirmed;
        QTest::newRow("any other code: the server's words")
            << error(u"Erro_Sem_Permissao"_s, u"Sem permissão."_s) << u"Sem permissão."_s;
        QTest::newRow("no row") << QList<FakeRow>{} << unconfirmed;
        // Both rows are confirmed and the change is still refused: the reply must hold exactly one
        // row, so that an unexpected set of rows is not taken as a yes.
        QTest::newRow("two confirmed rows")
            << QList<FakeRow>{{{u"Confirmado"_s, u"1"_s}}, {{u"Confirmado"_s, u"1"_s}}} << unconfirmed;
        // Confirmado is compared as exact text. The value "true", the value "0" and " 1" with its
        // leading space all count as unconfirmed; nothing is trimmed or converted.
        QTest::newRow("Confirmado true") << QList<FakeRow>{{{u"Confirmado"_s, u"true"_s}}} << unconfirmed;
        QTest::newRow("Confirmado 0") << QList<FakeRow>{{{u"Confirmado"_s, u"0"_s}}} << unconfirmed;
        QTest::newRow("Confirmado padded") << QList<FakeRow>{{{u"Confirmado"_s, u" 1"_s}}} << unconfirmed;
        QTest::newRow("no Confirmado") << QList<FakeRow>{{{u"Estado"_s, u"1"_s}}} << unconfirmed;
    }
    void passwordChangeServerReplies()
    {
        QFETCH(QList<FakeRow>, rows);
        QFETCH(QString, shown);
        // Replaces the handler that init() installed, so the fake server answers with the row's
        // data and never changes its stored password.
        _server->setHandler(u"Password.Change"_s,
                            [rows](const FakeSoapRequest &) { return FakeSoapReply::rows(rows); });
        const VelmoraSession session = signIn().first();
        QWidget owner;
        owner.show();
        bool done = false;
        // Starts as true so that the final check proves something: only the dialog's own answer
        // can have turned it to false.
        bool changed = true;
        // The coroutine starts here and goes on while the QTRY macros below spin the event loop,
        // so the test and the open dialog advance side by side.
        auto dialogTask = awaitPasswordDialog(&owner, _service, session, &done, &changed);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = topLevel<QDialog>(u"password-change-dialog"_s)) != nullptr);
        submitPasswordChange(dialog, FakeWorkspaceData::password());
        auto *error = dialog->findChild<QLabel *>(u"password-error"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!error->text().isEmpty(), 5000);
        QCOMPARE(error->text(), shown);
        // Exactly one request: a refusal must not be followed by an automatic second try.
        QCOMPARE(_server->requestsFor(u"Password.Change"_s).size(), 1);
        // The dialog stays open with the inputs as typed, ready for another try.
        QVERIFY(!vlShown<QLabel>(dialog, u"password-confirmed"_s));
        QCOMPARE(dialog->findChild<QLineEdit *>(u"password-new"_s)->text(), u"novaSenha9"_s);
        // Saving must be possible again after a refusal, or the user could only cancel and start
        // over.
        QVERIFY(dialog->findChild<QPushButton *>(u"password-save"_s)->isEnabled());
        dialog->findChild<QPushButton *>(u"password-cancel"_s)->click();
        QTRY_VERIFY(done);
        QVERIFY(!changed);
    }

    // The change against every shape of the server's reply: a failure leaves the password as it
    // was and the dialog open as typed with the server's words; a reply without its one confirmed
    // row changes nothing; the record's own values, a negative flag or a neutral message confirm.
    void aPasswordChangeIsJudgedByItsReply_data() { WriteShapes::addRows(); }
    void aPasswordChangeIsJudgedByItsReply()
    {
        // The table carries the shape as an int, so it is turned back into the enum before use.
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        WriteShapes::install(*_server, u"Password.Change"_s, kind);
        const VelmoraSession session = signIn().first();
        QWidget owner;
        owner.show();
        bool done = false;
        bool changed = false;
        auto dialogTask = awaitPasswordDialog(&owner, _service, session, &done, &changed);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = topLevel<QDialog>(u"password-change-dialog"_s)) != nullptr);
        submitPasswordChange(dialog, FakeWorkspaceData::password());
        auto *error = dialog->findChild<QLabel *>(u"password-error"_s);
        // An empty optional means that this shape confirms the change. Otherwise it holds the text
        // the dialog must show, with the unconfirmed message handed in for the shapes that need
        // it.
        const std::optional<QString> shown =
            WriteShapes::shown(kind, u"A alteração não foi confirmada pelo servidor."_s);
        // Waits for either outcome, so a wrong one fails at once in the checks below with the
        // actual text instead of running out the 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(vlShown<QLabel>(dialog, u"password-confirmed"_s) || !error->text().isEmpty(), 5000);
        QCOMPARE(_server->requestsFor(u"Password.Change"_s).size(), 1);
        if (!shown) {
            QVERIFY2(error->text().isEmpty(), qPrintable(error->text()));
            QVERIFY(vlShown<QLabel>(dialog, u"password-confirmed"_s));
            // Checked on the server's side too: the dialog's confirmation and the stored password
            // have to agree.
            QCOMPARE(FakeWorkspaceData::currentPassword(), u"novaSenha9"_s);
            dialog->findChild<QPushButton *>(u"password-enter"_s)->click();
            QTRY_VERIFY(done);
            QVERIFY(changed);
            return;
        }
        // Only contained, not equal, so the dialog may show other words around the expected text.
        QVERIFY2(error->text().contains(*shown), qPrintable(error->text()));
        QVERIFY(!vlShown<QLabel>(dialog, u"password-confirmed"_s));
        QCOMPARE(FakeWorkspaceData::currentPassword(), FakeWorkspaceData::password());
        QCOMPARE(dialog->findChild<QLineEdit *>(u"password-new"_s)->text(), u"novaSenha9"_s);
        QVERIFY(dialog->findChild<QPushButton *>(u"password-save"_s)->isEnabled());
        dialog->findChild<QPushButton *>(u"password-cancel"_s)->click();
        QTRY_VERIFY(done);
        QVERIFY(!changed);
    }

    // A dialog or a pushed screen destroyed with its owner, without answering, still ends the
    // await on it (no coroutine left suspended forever).
    void awaitsEndWhenTheirObjectDies()
    {
        const VelmoraSession session = signIn().first();
        // On the heap because the test deletes it while the dialog is still open.
        auto *owner = new QWidget;
        owner->show();
        bool done = false;
        bool changed = true;
        auto dialogTask = awaitPasswordDialog(owner, _service, session, &done, &changed);
        QTRY_VERIFY(topLevel<QDialog>(u"password-change-dialog"_s) != nullptr);
        // The dialog goes with its owner and never gives an answer. The await must still resume,
        // and it must report the password as unchanged.
        delete owner;
        QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
        QVERIFY(!changed);

        bool routeDone = false;
        QWidget view;
        auto *route = new WorkspaceRoute(&view);
        auto routeTask = awaitRouteEnd(route, &routeDone);
        // A short wait shows that the await does not end by itself, so the end seen after the
        // delete is caused by the delete.
        QTest::qWait(20);
        QVERIFY(!routeDone);
        delete route;
        QTRY_VERIFY_WITH_TIMEOUT(routeDone, 2000);
    }

    // Ends the session directly on the state, without the server. The workspace stays open behind
    // the dialog and closes once, when the user accepts it.
    void sessionEndShowsTheDialogThenReturns()
    {
        const QList<VelmoraSession> sessions = signIn();
        WorkspaceScreen screen(_service, sessions.first(), nullptr);
        screen.show();
        QSignalSpy closed(&screen, &WorkspaceScreen::closed);
        screen.state()->_sessionEnded();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = topLevel<QDialog>(u"session-ended-dialog"_s)) != nullptr);
        // The exact Portuguese text depends on the language that init() sets.
        QCOMPARE(dialog->findChild<QLabel *>(u"session-ended-text"_s)->text(), u"A sessão terminou. Volte a entrar."_s);
        // A second end while the dialog is up opens nothing more.
        screen.state()->_sessionEnded();
        QCOMPARE(closed.size(), 0);
        dialog->findChild<QPushButton *>(u"session-ended-ok"_s)->click();
        QTRY_COMPARE(closed.size(), 1);
    }

    // Moves one screen through home, customers, catalogue and back, and checks at each stop which
    // view is visible and which request went out last.
    void modulesShowTheirBodiesAndSendTheirRequests()
    {
        const VelmoraSession session = signIn().first();
        WorkspaceScreen screen(_service, session, nullptr);
        screen.resize(1280, 800);
        screen.show();
        // Home: the dashboard from Home.Read.
        QTRY_VERIFY_WITH_TIMEOUT(screen.dashboard()->isVisible() && screen.dashboard()->tileCount() > 0, 5000);
        QCOMPARE(_server->requests().constLast().action(), u"Home.Read"_s);

        // Clientes: the customer list of the server's customers.
        screen.state()->_select(WorkspaceModules::Customers);
        // The same list body serves both customers and catalogue, so the pointer is looked up once
        // and used for the rest of the test.
        auto *body = screen.findChild<VlWorkspaceListBody *>();
        QVERIFY(body);
        QTRY_VERIFY_WITH_TIMEOUT(body->isVisible() && body->customerList()->isVisible(), 5000);
        QTRY_VERIFY(!body->loader()->rows().isEmpty());
        QVERIFY(!screen.dashboard()->isVisible());
        QCOMPARE(_server->requests().constLast().action().startsWith(u"Entity."_s), true);

        // Catálogo: the result table with the catalogue's request.
        screen.state()->_select(WorkspaceModules::Catalogue);
        // The list body is already visible with the customers' data, so the new request is what
        // shows that the module has changed.
        QTRY_COMPARE_WITH_TIMEOUT(_server->requests().constLast().action(), u"Catalog.Query"_s, 5000);
        QTRY_VERIFY(!body->loader()->rows().isEmpty());
        QVERIFY(body->isVisible());
        // The assistant's key is absent on both tabs of the catalogue's section, and back elsewhere.
        auto *ai = screen.findChild<QAbstractButton *>(u"workspace-ai"_s);
        QVERIFY(ai);
        QVERIFY(!ai->isVisible());
        screen.state()->_select(WorkspaceModules::Categories);
        QTRY_VERIFY(!ai->isVisible());
        screen.state()->_select(WorkspaceModules::Customers);
        QTRY_VERIFY(ai->isVisible());

        // Back home: the list body goes, the dashboard comes back.
        screen.state()->_select(WorkspaceModules::Home);
        QTRY_VERIFY_WITH_TIMEOUT(screen.dashboard()->isVisible(), 5000);
        // The body is hidden, not destroyed, which is why the pointer is still good here.
        QVERIFY(!body->isVisible());
    }

    // The results of a list module take the rest of the body's height, so a tablet shows as many
    // rows as fit: their foot sits at the body's bottom margin, and a taller window makes them
    // taller. A table with fewer rows than fit is as tall as its rows: the page ends under them,
    // with nothing to scroll.
    void listResultsFillTheBody_data()
    {
        QTest::addColumn<int>("module");
        QTest::newRow("Clientes") << int(WorkspaceModules::Customers);
        QTest::newRow("Catálogo") << int(WorkspaceModules::Catalogue);
    }

    // Measures where the results end inside the scroll area, first in a window 800 high and then
    // in one 1000 high, for both the customer list and the result table.
    void listResultsFillTheBody()
    {
        QFETCH(int, module);
        const VelmoraSession session = signIn().first();
        WorkspaceScreen screen(_service, session, nullptr);
        screen.resize(1280, 800);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(screen.dashboard()->isVisible() && screen.dashboard()->tileCount() > 0, 5000);
        auto *scroll = screen.findChild<QScrollArea *>(u"workspace-body-scroll"_s);
        auto *viewport = scroll->viewport();
        // The dashboard still starts at the body's top.
        QVERIFY(screen.dashboard()->mapTo(viewport, QPoint()).y() <= 40);

        screen.state()->_select(module);
        auto *body = screen.findChild<VlWorkspaceListBody *>();
        QVERIFY(body);
        // The two views have different types, so each is cast to QWidget to give the conditional a
        // common one.
        QWidget *results = module == WorkspaceModules::Customers ? static_cast<QWidget *>(body->customerList())
                                                                 : static_cast<QWidget *>(body->resultView());
        QTRY_VERIFY_WITH_TIMEOUT(!body->loader()->rows().isEmpty() && results->isVisible(), 5000);
        // Distance from the foot of the results to the bottom of the visible area. With a viewport
        // 700 high and results ending at 682 it is 18; it turns negative when they reach below the
        // visible part.
        const auto gapBelow = [&] {
            return viewport->height() - results->mapTo(viewport, QPoint(0, results->height())).y();
        };
        // A few rows: as tall as they are (its most), the page unscrolled; else down to the
        // body's inner margin (18), give or take a frame.
        const auto inPlace = [&] {
            // A scroll bar maximum of 0 means there is nothing to scroll. The limit of 24 is the
            // margin of 18 plus 6 to spare; a table already at its maximum height may leave a
            // larger gap, because it has no more rows to show.
            return scroll->verticalScrollBar()->maximum() == 0 && gapBelow() >= 0 &&
                   (gapBelow() <= 24 || results->height() == results->maximumHeight());
        };
        QTRY_VERIFY2(inPlace(), qPrintable(QString::number(gapBelow())));
        const int height = results->height();
        // Taken before the window grows, since it decides which rule applies afterwards: a short
        // table keeps its height, a full one has to grow.
        const bool fewRows = results->height() == results->maximumHeight();

        // The window gains 200 pixels. At least 150 of them must go to the results, which leaves
        // 50 for rounding to whole rows and for other parts of the page.
        screen.resize(1280, 1000);
        if (fewRows)
            QTRY_COMPARE(results->height(), height);
        else
            QTRY_VERIFY2(results->height() >= height + 150, qPrintable(QString::number(results->height())));
        QTRY_VERIFY2(inPlace(), qPrintable(QString::number(gapBelow())));

        // Home again: the dashboard is back at the top.
        screen.state()->_select(WorkspaceModules::Home);
        QTRY_VERIFY_WITH_TIMEOUT(screen.dashboard()->isVisible(), 5000);
        QTRY_VERIFY(screen.dashboard()->mapTo(viewport, QPoint()).y() <= 40);
    }

    // A language change while the workspace is open relabels it at once: drawer, top bar, title,
    // the customer list and the result table, without a reload.
    void languageChangeRelabelsTheWorkspace()
    {
        // The translations have to be loaded first, or the switch to en and de below would have no
        // texts to show.
        vlRun(VlTranslations::load());
        const VelmoraSession session = signIn().first();
        WorkspaceScreen screen(_service, session, nullptr);
        screen.resize(1280, 800);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(screen.dashboard()->isVisible(), 5000);
        screen.state()->_select(WorkspaceModules::Customers);
        auto *body = screen.findChild<VlWorkspaceListBody *>();
        QTRY_VERIFY_WITH_TIMEOUT(!body->loader()->rows().isEmpty(), 5000);
        // Looks for a button first, then a label. A missing widget gives a text that names it, so
        // the failed comparison says what was not found instead of crashing on null.
        const auto text = [&](const QString &name) {
            if (auto *button = screen.findChild<QAbstractButton *>(name))
                return button->text();
            if (auto *label = screen.findChild<QLabel *>(name))
                return label->text();
            return u"(missing %1)"_s.arg(name);
        };
        const QString customers = u"drawer-module-"_s + QString::number(WorkspaceModules::Customers);
        QCOMPARE(text(customers), u"Clientes"_s);
        QCOMPARE(text(u"workspace-title"_s), u"Clientes"_s);
        QCOMPARE(text(u"entity-filter-0"_s), u"Tudo"_s);
        // Taken once the customers have arrived, so that any later increase could only come from
        // the language change.
        const qsizetype requests = _server->requests().size();

        // The checks that follow do not poll: the new texts have to be in place by the time this
        // call returns.
        PosLocaleController::useConfiguredCode(u"en"_s);
        QCOMPARE(text(customers), u"Customers"_s);
        QCOMPARE(text(u"drawer-section-PRINCIPAL"_s), u"MAIN"_s);
        QCOMPARE(text(u"workspace-title"_s), u"Customers"_s);
        QCOMPARE(text(u"workspace-shortcut-1"_s), u"Calendar"_s);
        QCOMPARE(text(u"menu-logout"_s), u"Sign out"_s);
        QCOMPARE(text(u"entity-filter-0"_s), u"All"_s);
        QCOMPARE(text(u"entity-new"_s), u"NEW"_s);
        QVERIFY(text(u"entity-sort-name"_s).startsWith(u"Name"_s));
        QCOMPARE(_server->requests().size(), requests);

        screen.state()->_select(WorkspaceModules::Catalogue);
        QTRY_VERIFY_WITH_TIMEOUT(!body->loader()->rows().isEmpty() && body->resultView()->isVisible(), 5000);
        // Asks the model rather than the header widget, so it checks the text that the view would
        // be given. startsWith below leaves room for anything that follows the column's name.
        const auto header = [&](int column) {
            return body->resultModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        };
        QVERIFY2(header(1).startsWith(u"Description"_s), qPrintable(header(1)));
        PosLocaleController::useConfiguredCode(u"de"_s);
        QVERIFY2(header(1).startsWith(u"Beschreibung"_s), qPrintable(header(1)));
        // The line under the results is built from numbers and words, so it has to be composed
        // again in German, not just looked up.
        QVERIFY(body->findChild<QLabel *>(u"results-line"_s)->text().contains(u" von "_s));
    }

    void modulesWithoutPanelsShowThePlaceholderAndSendNothing_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("action");
        QTest::newRow("Documento") << int(WorkspaceModules::Documents) << u"Document.Query"_s;
        QTest::newRow("Pesquisa Documento") << int(WorkspaceModules::DocumentSearch) << u"Document.Search"_s;
        QTest::newRow("Conta Corrente") << int(WorkspaceModules::CurrentAccount) << u"CurrentAccount.Query"_s;
    }

    // The action in each row is the request that the module must not send; the placeholder has to
    // appear without any traffic.
    void modulesWithoutPanelsShowThePlaceholderAndSendNothing()
    {
        QFETCH(int, module);
        QFETCH(QString, action);
        const VelmoraSession session = signIn().first();
        WorkspaceScreen screen(_service, session, nullptr);
        screen.resize(1280, 800);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(screen.dashboard()->isVisible(), 5000);
        // Coming from a list whose rows are on screen, and from a reload of the module itself.
        screen.state()->_select(WorkspaceModules::Catalogue);
        auto *body = screen.findChild<VlWorkspaceListBody *>();
        QTRY_VERIFY_WITH_TIMEOUT(!body->loader()->rows().isEmpty(), 5000);
        // Counted after the catalogue's rows have arrived, so its own request is already included
        // and cannot be mistaken for one sent by the module under test.
        const qsizetype before = _server->requests().size();
        screen.state()->_select(module);
        // Asks for a reload directly, because selecting the module and reloading it are two ways
        // that could each lead to a request.
        screen.state()->list()->load();
        QWidget *pending = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (pending = body->findChild<QWidget *>(u"list-module-pending"_s)) && pending->isVisible(), 5000);
        QVERIFY(!body->filterPanel()->isVisible());
        QVERIFY(!body->loader()->loading());
        // The catalogue's rows must be gone too, or they would stand behind a module they do not
        // belong to.
        QVERIFY(body->loader()->rows().isEmpty());
        // Gives a stray request time to reach the server before the counts are compared.
        QTest::qWait(200);
        QCOMPARE(_server->requests().size(), before);
        QCOMPARE(requestCount(action), 0);
    }

    // A screen or a body view that nothing plugged in opens nothing: the workspace says so at
    // its foot and stays as it was.
    void unpluggedScreensOpenNothing()
    {
        // The factories are shared by the whole process, so a later test that needs a screen has
        // to install it for itself.
        WorkspaceScreenFactories::clear();
        const VelmoraSession session = signIn().first();
        WorkspaceScreen screen(_service, session, nullptr);
        screen.resize(1280, 800);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(screen.dashboard()->isVisible(), 5000);
        Q_EMIT screen.state()->openAgendaRequested();
        QTRY_COMPARE(screen.lastMessage(), u"Ainda não disponível."_s);
        // No route on top means that no empty page was pushed; the message alone tells the user.
        QVERIFY(!screen.topRoute());
        QVERIFY(screen.dashboard()->isVisible());

        // The fiscal module without its view: the body stays empty, and a reload asks nothing of it.
        screen.state()->_select(WorkspaceModules::_fiscalModuleIndex());
        QTRY_VERIFY(!screen.dashboard()->isVisible());
        screen.state()->list()->load();
        QTest::qWait(50);
        screen.state()->_select(WorkspaceModules::Home);
        QTRY_VERIFY(screen.dashboard()->isVisible());
    }

    // Company description, user name and a server error hold markup: each shows it as typed,
    // and nothing it names (a local file) is loaded.
    void serverTextIsShownAsText()
    {
        const QString description = u"<b>Loja</b> <img src=\"file:///etc/hostname\">"_s;
        const QString user = u"<i>ana</i>"_s;
        const QString failure = u"<img src=\"file:///etc/hostname\"> <b>falhou</b>"_s;
        // Set before signIn(), because the company and user names that the screen shows come from
        // this reply. Each sign-in gets a fresh random session id.
        _server->setHandler(u"Access"_s, [=](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Sessao"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                         {u"Empresa"_s, u"E1"_s},
                                         {u"Descricao"_s, description},
                                         {u"Utilizador"_s, user},
                                         {u"Codigo_Lingua"_s, u"PT"_s}}},
                                       u"Session"_s);
        });
        // Home.Read has to fail here so that the error label has server text to show.
        _server->setHandler(u"Home.Read"_s, [=](const FakeSoapRequest &) {
            return FakeSoapReply::rows(
                {{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, failure}, {u"Codigo_Erro"_s, u"Erro_Sem_Permissao"_s}}});
        });
        const VelmoraSession session = signIn().first();
        WorkspaceScreen screen(_service, session, nullptr);
        screen.resize(1280, 800);
        screen.show();
        auto *error = screen.findChild<QLabel *>(u"workspace-error-text"_s);
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 5000);
        const QList<std::pair<QString, QString>> shown{
            {u"workspace-company"_s, description}, {u"workspace-user"_s, user}, {u"workspace-error-text"_s, failure}};
        for (const auto &[name, text] : shown) {
            auto *label = screen.findChild<QLabel *>(name);
            QVERIFY2(label, qPrintable(name));
            // QLabel's default format guesses whether a text is markup and would render it, so the
            // plain format must be set on each of these labels.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            // Only the first 12 characters are compared, as a label may shorten its text to fit.
            // For the description they are "<b>Loja</b> ", so the tags themselves have to be
            // there; the user name has 10 characters and is compared whole.
            QVERIFY2(label->text().contains(text.left(12)), qPrintable(name + u": "_s + label->text()));
        }
    }

    // The company's name in the top bar is fitted in the bold it is drawn in: a long ordinary
    // name shows its start and "…" inside its box, never clipped at either end.
    void companyNameFitsInItsBold_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("whole");
        QTest::newRow("short") << u"Velmora Demo Restaurante"_s << true;
        QTest::newRow("long and ordinary")
            << u"Restaurante Velmora — Sociedade de Restauração e Bebidas do Litoral, Lda."_s << false;
        QTest::newRow("long in capitals") << u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW MMMMMMMM"_s << false;
        // The 8 characters of the word and its space, repeated 262144 times, give 2097152
        // characters: fitting the text must still end in reasonable time.
        QTest::newRow("2 MB of words") << u"palavra "_s.repeated(256 * 1024) << false;
    }
    void companyNameFitsInItsBold()
    {
        QFETCH(QString, description);
        QFETCH(bool, whole);
        _server->setHandler(u"Access"_s, [=](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Sessao"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                         {u"Empresa"_s, u"E1"_s},
                                         {u"Descricao"_s, description},
                                         {u"Utilizador"_s, u"ana"_s},
                                         {u"Codigo_Lingua"_s, u"PT"_s}}},
                                       u"Session"_s);
        });
        const VelmoraSession session = signIn().first();
        WorkspaceScreen screen(_service, session, nullptr);
        screen.resize(1280, 800);
        screen.show();
        // The width and the font in use are settled only once the window is on screen, so the fit
        // is not judged before that.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto *label = screen.findChild<QLabel *>(u"workspace-company"_s);
        QVERIFY(label);
        QTRY_VERIFY(label->isVisible());
        QVERIFY(label->font().bold());
        // Returns a description of what is wrong, or an empty string when the text fits, so the
        // failure message explains itself.
        const QString fault = OutsideShown::fault(label, description);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The company name is compared after simplified(), which trims it and joins runs of
        // spaces. The short name must read back whole; the long ones must not, which proves that
        // they were shortened.
        QCOMPARE(OutsideShown::readAs(label->text()) == description.simplified(), whole);
    }

    // Here the server ends the session, not the test: a list request gets the refusal, and the
    // workspace must react just as it does when its state reports the end.
    void sessionInvalidInAListEndsTheSession()
    {
        const VelmoraSession session = signIn().first();
        WorkspaceScreen screen(_service, session, nullptr);
        screen.resize(1280, 800);
        screen.show();
        QSignalSpy closed(&screen, &WorkspaceScreen::closed);
        // The dashboard has to be loaded while the session still counts, so that the refusal comes
        // from the list and not from the home page.
        QTRY_VERIFY_WITH_TIMEOUT(screen.dashboard()->tileCount() > 0, 5000);
        // From here the fake list data refuses this session; nothing on the client's side is told.
        _endedSession = session.sessionId();
        screen.state()->_select(WorkspaceModules::Catalogue);
        QDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = topLevel<QDialog>(u"session-ended-dialog"_s)) != nullptr, 5000);
        QCOMPARE(closed.size(), 0);
        dialog->findChild<QPushButton *>(u"session-ended-ok"_s)->click();
        QTRY_COMPARE(closed.size(), 1);
    }

    // Opens the point of sale from the workspace, then ends its session. The language must change
    // on the way in and return on the way out, and the end must reach the workspace underneath.
    void pointOfSaleOpensInItsLanguageAndItsExpiryEndsTheSession()
    {
        EmbeddedPosScreen::installWorkspaceRoute();
        StandInPages::installPosWorkspace();
        // The saved speech locale differs from the workspace's pt-PT, so the language check below
        // can tell the two apart.
        AppConfig config;
        config.speechLocale = u"en-GB"_s;
        vlRun(ConfigService().save(config));
        const VelmoraSession session = signIn().first();
        // A copy of the row is changed and a new session is built from it. The session id in the
        // row stays the same, so the server still accepts it.
        VelmoraRow row = session.row();
        row.insert(u"Nivel"_s, u"2"_s);
        row.insert(u"POS"_s, u"Sim"_s);

        VlNavigator navigator;
        navigator.resize(1280, 800);
        auto *screen = new WorkspaceScreen(_service, VelmoraSession::fromRow(row, session.user()), nullptr);
        navigator.showPage(screen);
        navigator.show();
        QSignalSpy closed(screen, &WorkspaceScreen::closed);

        screen->state()->_select(WorkspaceModules::Pos);
        // The navigator may have no page on top while one is being opened, so the pointer is
        // tested before its class is asked for.
        QTRY_VERIFY_WITH_TIMEOUT(navigator.top() && navigator.top()->inherits("EmbeddedPosScreen"), 5000);
        QTRY_VERIFY(navigator.top()->findChild<QWidget *>(u"stand-in-pos-workspace"_s));
        QCOMPARE(PosLocaleController::configuredCode().value_or(QString()), u"en-GB"_s);

        // The server ends the POS session: the point of sale goes, the workspace says so and signs out.
        vlRun(PosSessionNavigation::warnAndReturnToLogin());
        // The very same workspace must be on top again, not a new one, because the spy and the
        // dialog check below belong to it.
        QTRY_COMPARE(navigator.top(), screen);
        // Polled because the language is put back while the point of sale closes. The value pt-PT
        // is the one init() configured.
        QTRY_COMPARE(PosLocaleController::configuredCode().value_or(QString()), u"pt-PT"_s);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = topLevel<QDialog>(u"session-ended-dialog"_s)) != nullptr);
        dialog->findChild<QPushButton *>(u"session-ended-ok"_s)->click();
        QTRY_COMPARE(closed.size(), 1);
    }
};

// Creates the QApplication and runs the private slots in the order they are declared. The class
// with Q_OBJECT is defined in this source file, so its generated moc code has to be included after
// it.
QTEST_MAIN(TestWorkspaceScreen)
#include "tst_workspace_screen.moc"
