#include "fake_backoffice.h"
#include "fake_platform.h"
#include "foundation/connections/login_controller.h"
#include "foundation/connections/login_credentials.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "foundation/settings/app_config.h"
#include "foundation/settings/config_service.h"
#include "foundation/ui/login_screen.h"
#include "foundation/ui/sign_in_routes.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_navigator.h"
#include "platform/platform_registry.h"
#include "stand_in_pages.h"
#include "test_helpers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The tests pass these through VelmoraErrorText::localize() and compare the result with the error
// label, so a change of wording in the program has to be made here as well.
const QString readFailure = u"Não foi possível ler a configuração."_s;
const QString saveFailure = u"Não foi possível guardar a configuração."_s;

} // namespace

// Qt Test runs only the private slots: initTestCase() once, then init(), one test and cleanup()
// for every test or data row. The helpers stand outside that section so that they are not run as
// tests. The pointers are valid from init() or openScreen() until cleanup().
class TestLoginScreen : public QObject
{
    Q_OBJECT

    FakeBackoffice *_server = nullptr;
    // Gives access to the installed fakes, so a test reads stored values and sets failures through
    // it. init() replaces it for each test.
    FakePlatform _platform{};
    VlNavigator *_navigator = nullptr;
    // Has the navigator as its parent, so deleting the navigator deletes the service too.
    VelmoraService *_service = nullptr;
    LoginScreen *_screen = nullptr;

    // Built on each call because every test has its own server, and the port comes from that
    // server.
    QString server() const { return u"127.0.0.1:"_s + QString::number(_server->port()); }
    // The same fake reached under a second name, so it counts as another saved server.
    QString otherServer() const { return u"localhost:"_s + QString::number(_server->port()); }
    // Turns a host and port into the full service address. Keychain entries are saved and loaded
    // under this same string, so a test that skips it would look under another key.
    static QString address(const QString &server) { return u"https://"_s + server + u"/service.asmx"_s; }

    // Writes the settings record as JSON straight into the fake preferences, replacing what was
    // stored. Call it before openScreen(), which is when the screen reads it. The list must not be
    // empty, because the first entry's server goes into the record too.
    void storeConnections(const QList<ApiConfiguration> &entries, const QString &activeId)
    {
        const AppConfig record = AppConfig::defaults().copyWith(activeId, entries, entries.first().server());
        _platform.preferences->values.insert(u"app_config"_s, record.toJsonText());
    }

    // Builds the navigator, the service and the screen, and returns once the settings are loaded.
    // The keychain may still be unread at that point. The pointers are simply overwritten, so a
    // test that opens a second screen deletes the first navigator beforehand.
    void openScreen()
    {
        _navigator = new VlNavigator;
        _navigator->resize(1280, 800);
        _service = new VelmoraService(_navigator);
        _screen = new LoginScreen(_service);
        _navigator->showPage(_screen);
        _navigator->show();
        // Loading also ends when the settings cannot be read, which lets the failure tests use
        // this helper as well.
        QTRY_VERIFY_WITH_TIMEOUT(!_screen->controller()->loading(), 5000);
    }

    // Looks a widget up by object name below the screen and gives null when the name or the type
    // does not match. The object names are therefore something the screen has to keep.
    // openScreen() must have run first.
    template <typename T> T *find(const QString &name) const { return _screen->findChild<T *>(name); }
    QLineEdit *user() const { return find<QLineEdit>(u"login-user"_s); }
    QLineEdit *password() const { return find<QLineEdit>(u"login-password"_s); }
    QPushButton *submit() const { return find<QPushButton>(u"login-submit"_s); }
    QString errorShown() const { return find<QLabel>(u"login-error"_s)->text(); }

    // Empties both fields first, because the screen may have filled them from the keychain and the
    // typed keys would be added to that text. It returns right after the click, so the caller has
    // to wait for the outcome.
    void typeAndSubmit(const QString &name, const QString &secret)
    {
        user()->clear();
        password()->clear();
        QTest::keyClicks(user(), name);
        QTest::keyClicks(password(), secret);
        QTest::mouseClick(submit(), Qt::LeftButton);
    }

    // The error text the service itself raises for the next request (the screen shows it unchanged).
    QString serviceError(const FakeSoapReply &fault)
    {
        VelmoraService probe;
        probe.setUri(QUrl(address(server())));
        // This failure is used up by the probe's own request, so a caller that wants the screen to
        // meet the same one has to set it again.
        _server->failNext(fault);
        try {
            vlRun(probe.loginSessions(u"demo"_s, u"demo"_s));
        } catch (const VelmoraException &e) {
            return VelmoraErrorText::localize(e.text(), e.code(), e.fromServer());
        }
        // Reached when the request did not fail. The caller checks for an empty text, so a fault
        // that was not raised cannot pass as an expected message.
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Moves the standard locations to test folders, so a run leaves the user's own settings
        // alone.
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::overrideDeviceLocale(QLocale(u"pt_PT"_s));
        // With 800 ms the server that does not answer is given up well within the 5000 ms the
        // tests wait for a result.
        VlTimings::current().serviceRequest = std::chrono::milliseconds(800);
        StandInPages::installSignInRoutes();
    }

    // The order matters: storeConnections() writes into the preferences that install() provides,
    // and the stored address contains the port of the server started here.
    void init()
    {
        _platform = FakePlatform::install();
        _server = new FakeBackoffice;
        _server->seedDemoData();
        QVERIFY(_server->start());
        // The service is reached over https, so the certificate authority of the fake has to be
        // accepted before the first request.
        _server->trustCaForThisProcess();
        storeConnections({ApiConfiguration(u"api_1"_s, u"Loja"_s, server(), true)}, u"api_1"_s);
    }

    void cleanup()
    {
        // The navigator goes first and takes the service with it, so that the server and the
        // platform are still there while the widgets are destroyed.
        delete _navigator;
        _navigator = nullptr;
        _screen = nullptr;
        delete _server;
        _server = nullptr;
        PosLocaleController::followDevice();
        PlatformRegistry::instance().clear();
    }

    void signInShowsCompanySessions()
    {
        openScreen();
        // One saved connection leaves nothing to choose, so the list is hidden. isVisibleTo() asks
        // about the widget relative to the screen, which does not depend on whether the window
        // itself is already showing.
        QVERIFY(!find<QComboBox>(u"login-connection"_s)->isVisibleTo(_screen));
        QVERIFY(submit()->isEnabled());
        typeAndSubmit(u"  demo "_s, u"demo"_s);

        QTRY_COMPARE_WITH_TIMEOUT(_navigator->top()->objectName(), u"stand-in-company-workspace"_s, 5000);
        auto *sessions = _navigator->top()->findChild<QListWidget *>(u"stand-in-sessions"_s);
        QCOMPARE(sessions->count(), 2);
        QCOMPARE(sessions->item(0)->data(Qt::UserRole).toString(), u"DEMO1"_s);
        // Sent trimmed, remembered as typed.
        QCOMPARE(_server->requestsFor(u"Access"_s).last().job.value(u"Username"_s), u"demo"_s);
        const auto stored = vlRun(LoginCredentials().load(address(server())));
        QCOMPARE(stored, std::optional(LoginCredentials::Entry{u"  demo "_s, u"demo"_s}));
        // The sign-in lasts as long as the page it opened: the controller stays busy and holds the
        // credentials until that page is closed.
        QVERIFY(_screen->controller()->busy());
        QVERIFY(_screen->controller()->holdsSignInCredentials());

        // Signing out shows the form again, refilled from the keychain, and forgets the credentials.
        VlNavigator::close(_navigator->top());
        // QCOMPARE wants the same type on both sides, hence the cast to QWidget.
        QTRY_COMPARE(_navigator->top(), static_cast<QWidget *>(_screen));
        QTRY_VERIFY(!_screen->controller()->busy());
        QVERIFY(!_screen->controller()->holdsSignInCredentials());
        QCOMPARE(user()->text(), u"  demo "_s);
        QCOMPARE(password()->text(), u"demo"_s);
    }

    void failuresShowTheirTexts_data()
    {
        QTest::addColumn<QString>("secret");
        // A mode of -1 leaves the server to answer normally, so the refusal comes from the
        // password alone. Other values are the FakeSoapReply mode to force on the sign-in request.
        QTest::addColumn<int>("mode");
        QTest::newRow("wrong password") << u"wrong"_s << -1;
        QTest::newRow("time-out") << u"demo"_s << int(FakeSoapReply::Mode::NeverAnswer);
        QTest::newRow("server fault") << u"demo"_s << int(FakeSoapReply::Mode::Fault500);
        QTest::newRow("not xml") << u"demo"_s << int(FakeSoapReply::Mode::NotXml200);
    }
    void failuresShowTheirTexts()
    {
        QFETCH(QString, secret);
        QFETCH(int, mode);
        QString expected;
        // The refused password and the time-out are compared with fixed texts. For the other two
        // the expected text is taken from a real exception of the service, so the test does not
        // repeat its wording.
        if (mode < 0) {
            expected = VelmoraErrorText::localize(
                u"Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe."_s, u"LOGIN_INVALID"_s);
        } else if (mode == int(FakeSoapReply::Mode::NeverAnswer)) {
            expected = VelmoraErrorText::localize(
                u"O servidor demorou a responder. Verifique a ligação e tente novamente."_s, u"TIMEOUT"_s);
        } else {
            FakeSoapReply reply = mode == int(FakeSoapReply::Mode::Fault500)
                                      ? FakeSoapReply::fault(u"Base de dados indisponível"_s)
                                      : FakeSoapReply::withMode(FakeSoapReply::Mode(mode));
            expected = serviceError(reply);
        }
        QVERIFY(!expected.isEmpty());

        openScreen();
        // Set after the screen has loaded and just before the click, so that the sign-in is the
        // request that meets the failure.
        if (mode >= 0) {
            _server->failNext(mode == int(FakeSoapReply::Mode::Fault500)
                                  ? FakeSoapReply::fault(u"Base de dados indisponível"_s)
                                  : FakeSoapReply::withMode(FakeSoapReply::Mode(mode)));
        }
        typeAndSubmit(u"demo"_s, secret);
        QTRY_VERIFY_WITH_TIMEOUT(!_screen->controller()->busy(), 5000);
        QCOMPARE(errorShown(), expected);
        // A failure leaves the user on the form, with the button enabled for another try.
        QCOMPARE(_navigator->top(), static_cast<QWidget *>(_screen));
        // Nothing is remembered after a failed sign-in.
        QVERIFY(_platform.secureStorage->values.isEmpty());
        QVERIFY(submit()->isEnabled());
    }

    // The sign-in error label shows whatever it is given as typed: markup in it loads nothing.
    void signInErrorIsShownAsText()
    {
        const QString fault = u"<b>Base</b> <img src=\"file:///etc/hostname\">"_s;
        openScreen();
        _server->failNext(FakeSoapReply::fault(fault));
        typeAndSubmit(u"demo"_s, u"demo"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!_screen->controller()->busy(), 5000);
        auto *error = find<QLabel>(u"login-error"_s);
        // A QLabel left on its automatic format would take the tags for rich text and try to load
        // the image. Plain text shows them as characters.
        QCOMPARE(error->textFormat(), Qt::PlainText);
        QVERIFY(!errorShown().isEmpty());
    }

    // The field and settings icons are drawn pictures (a font without those symbols would show
    // empty boxes), and the eye shows whether the password is visible.
    void iconsAreDrawn()
    {
        openScreen();
        // Both sides are rendered at 24 by 24 with a pixel ratio of 1, so the images can be
        // compared exactly whatever the scaling of the screen.
        const auto picture = [](const QIcon &icon) { return icon.pixmap(QSize(24, 24), 1.0).toImage(); };
        const auto drawn = [&](const QString &subject) {
            return picture(vlLineIcon(subject, QColor(0x45, 0x5a, 0x64)));
        };
        // The first action of the field carries its icon. An action added in front of it would
        // make this lookup find the wrong one.
        QCOMPARE(picture(user()->actions().first()->icon()), drawn(u"mail"_s));
        QAction *eye = _screen->findChild<QAction *>(u"login-password-eye"_s);
        QVERIFY(eye);
        QCOMPARE(picture(password()->actions().first()->icon()), drawn(u"lock"_s));
        QCOMPARE(picture(eye->icon()), drawn(u"eye"_s));
        QCOMPARE(picture(find<QToolButton>(u"login-connection-settings"_s)->icon()), drawn(u"settings"_s));
        // One trigger has to change the echo mode and the icon together.
        eye->trigger();
        QCOMPARE(password()->echoMode(), QLineEdit::Normal);
        QCOMPARE(picture(eye->icon()), drawn(u"eye-off"_s));
        // Were the two pictures equal, the check for the changed eye above would hold without any
        // change.
        QVERIFY(drawn(u"eye"_s) != drawn(u"eye-off"_s));
    }

    // Growing from a size that needed scroll bars to one that does not, the bars go within the
    // resize: before, the first frame at the new size still painted both.
    void scrollBarsSettleWithinAResize()
    {
        openScreen();
        auto *scroll = _screen->findChild<QScrollArea *>();
        QVERIFY(scroll);
        _navigator->resize(900, 300);
        // Lets the layout settle at the small size, so that the bars are really there before the
        // window grows.
        QCoreApplication::processEvents();
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        _navigator->resize(1280, 800);
        // No events are processed between the resize and these checks. An event loop turn here
        // would also let bars pass that go away later.
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    }

    void logoIsCutToACircleInAWhiteRing()
    {
        openScreen();
        const QImage logo = find<QLabel>(u"login-logo"_s)->pixmap().toImage();
        QVERIFY(!logo.isNull());
        // The checks work from the side length, so they hold at other logo sizes. The corners must
        // be transparent, as they lie outside the circle.
        const int side = logo.width();
        QCOMPARE(logo.height(), side);
        QCOMPARE(qAlpha(logo.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(logo.pixel(side - 1, side - 1)), 0);
        // The ring is white and opaque; the middle shows the picture.
        QCOMPARE(logo.pixel(side / 2, 2), qRgba(255, 255, 255, 255));
        QCOMPARE(logo.pixel(2, side / 2), qRgba(255, 255, 255, 255));
        // A quarter of the way in at half height: on a logo 100 pixels wide this is (25, 50), past
        // the ring, which is tested at (2, 50).
        const QRgb middle = logo.pixel(side / 4, side / 2);
        QCOMPARE(qAlpha(middle), 255);
        QVERIFY(middle != qRgba(255, 255, 255, 255));
    }

    void emptyFieldsSendNothing()
    {
        openScreen();
        // Three spaces count as an empty user name, so both fields have to show their message.
        typeAndSubmit(u"   "_s, QString());
        QVERIFY(find<QLabel>(u"login-user-message"_s)->isVisibleTo(_screen));
        QVERIFY(!find<QLabel>(u"login-user-message"_s)->text().isEmpty());
        QVERIFY(!find<QLabel>(u"login-password-message"_s)->text().isEmpty());
        // A request sent by mistake needs time to arrive. Without the wait the empty list would
        // prove nothing.
        QTest::qWait(50);
        QVERIFY(_server->requestsFor(u"Access"_s).isEmpty());
    }

    void switchingConnectionRefillsCredentials()
    {
        storeConnections({ApiConfiguration(u"a"_s, u"Loja A"_s, server(), true),
                          ApiConfiguration(u"b"_s, u"Loja B"_s, otherServer(), true)},
                         u"a"_s);
        // The entries are saved before the screen opens. They are kept apart by address, although
        // both addresses lead to the same fake server.
        vlRun(LoginCredentials().save(address(server()), u"ana"_s, u"pa"_s));
        vlRun(LoginCredentials().save(address(otherServer()), u"rui"_s, u"pb"_s));
        openScreen();
        auto *choice = find<QComboBox>(u"login-connection"_s);
        QVERIFY(choice->isVisibleTo(_screen));
        QCOMPARE(choice->count(), 2);
        QCOMPARE(choice->currentText(), u"Loja A"_s);
        QCOMPARE(user()->text(), u"ana"_s);

        choice->setCurrentIndex(1);
        // Qt sends activated() for a choice made by the user, not for setCurrentIndex(), so the
        // test has to emit it for the screen to react.
        Q_EMIT choice->activated(1);
        QTRY_COMPARE(user()->text(), u"rui"_s);
        QCOMPARE(password()->text(), u"pb"_s);
        QCOMPARE(_service->uri(), QUrl(address(otherServer())));
        // Read back through a separate ConfigService, so this checks the stored record and not
        // what the controller remembers.
        const auto record = vlRun(ConfigService().load());
        QCOMPARE(record->activeApiId, std::optional<QString>(u"b"_s));

        // A failed write keeps the previous choice.
        _platform.preferences->failWrites = true;
        Q_EMIT choice->activated(0);
        QTRY_COMPARE(errorShown(), VelmoraErrorText::localize(saveFailure));
        QCOMPARE(choice->currentText(), u"Loja B"_s);
        QCOMPARE(user()->text(), u"rui"_s);
    }

    // Two saved connections to one server whose host names differ only in letter case: each
    // keeps its own user name and password, and the password change finds the entry the sign-in
    // wrote.
    void eachConnectionKeepsItsOwnCredentials()
    {
        const QString lower = otherServer();
        const QString upper = u"LocalHost:"_s + QString::number(_server->port());
        storeConnections(
            {ApiConfiguration(u"a"_s, u"Loja A"_s, lower, true), ApiConfiguration(u"b"_s, u"Loja B"_s, upper, true)},
            u"a"_s);
        vlRun(LoginCredentials().save(address(lower), u"ana"_s, u"pa"_s));
        openScreen();
        LoginController *controller = _screen->controller();
        QCOMPARE(user()->text(), u"ana"_s);
        // vlRun() comes back when the switch is finished, so the fields can be checked without
        // waiting.
        vlRun(controller->chooseConnection(u"b"_s));
        // Nothing is saved under this spelling yet. The fields have to be emptied, or the other
        // connection's name and password would stay in the form.
        QCOMPARE(user()->text(), QString());
        QCOMPARE(password()->text(), QString());

        typeAndSubmit(u"demo"_s, u"demo"_s);
        QTRY_COMPARE_WITH_TIMEOUT(_navigator->top()->objectName(), u"stand-in-company-workspace"_s, 5000);
        // Compared as text because QUrl puts host names in lower case, which would hide the
        // difference between the two spellings.
        QCOMPARE(_service->uriText(), address(upper));
        VlNavigator::close(_navigator->top());
        QTRY_VERIFY(!controller->busy());
        QCOMPARE(vlRun(LoginCredentials().load(address(upper))),
                 std::optional(LoginCredentials::Entry{u"demo"_s, u"demo"_s}));
        QCOMPARE(vlRun(LoginCredentials().load(address(lower))),
                 std::optional(LoginCredentials::Entry{u"ana"_s, u"pa"_s}));

        vlRun(controller->chooseConnection(u"a"_s));
        QCOMPARE(user()->text(), u"ana"_s);
        QCOMPARE(password()->text(), u"pa"_s);
        vlRun(controller->chooseConnection(u"b"_s));
        QCOMPARE(user()->text(), u"demo"_s);
    }

    // Entries written before the keys kept the host's letter case sit under the host in lower
    // case: such an entry is still found by the one saved connection it can have belonged to, and
    // by none when two connections would share it.
    void anEarlierEntryIsFoundOnlyByItsOneConnection_data()
    {
        // The two lists run in parallel: users holds the name that the connection with the host at
        // the same position should be filled with. An empty string means that no entry is found
        // for it.
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<QStringList>("users");
        QTest::newRow("one connection") << QStringList{u"LocalHost"_s} << QStringList{u"ana"_s};
        QTest::newRow("a second spelling")
            << QStringList{u"LocalHost"_s, u"LOCALHOST"_s} << QStringList{QString(), QString()};
        QTest::newRow("the entry's own connection")
            << QStringList{u"LocalHost"_s, u"localhost"_s} << QStringList{QString(), u"ana"_s};
    }
    void anEarlierEntryIsFoundOnlyByItsOneConnection()
    {
        QFETCH(QStringList, hosts);
        QFETCH(QStringList, users);
        const QString port = u":"_s + QString::number(_server->port());
        QList<ApiConfiguration> entries;
        // The size before appending numbers the connections c0, c1 and so on. The active id and
        // the loop further down count on these names.
        for (const QString &host : hosts)
            entries.append(ApiConfiguration(u"c"_s + QString::number(entries.size()), host, host + port, true));
        storeConnections(entries, u"c0"_s);
        // Going through QUrl lowers the host and so gives the earlier form of the key: LocalHost
        // becomes localhost, while the port and the path stay. In the last row that is exactly the
        // second connection's own address.
        vlRun(LoginCredentials().save(QUrl(address(hosts.first() + port)).toString(), u"ana"_s, u"pa"_s));
        openScreen();
        QStringList found;
        for (int i = 0; i < hosts.size(); ++i) {
            vlRun(_screen->controller()->chooseConnection(u"c"_s + QString::number(i)));
            found.append(user()->text());
        }
        QCOMPARE(found, users);
    }

    void connectionListIsBuiltWhenFirstOpened()
    {
        storeConnections({ApiConfiguration(u"a"_s, u"Loja A"_s, server(), true),
                          ApiConfiguration(u"b"_s, u"Loja B"_s, otherServer(), true)},
                         u"a"_s);
        // Made in place under a style sheet, as the program makes it: the list's popup view
        // waits for the list's first opening.
        _navigator = new VlNavigator;
        _navigator->setStyleSheet(u"QComboBox { background: white; border: 1px solid #8a9ba1; }"_s);
        _navigator->resize(1280, 800);
        _service = new VelmoraService(_navigator);
        // The navigator is the parent from the start, unlike in openScreen(), so its style sheet
        // already applies while the screen builds its widgets.
        _screen = new LoginScreen(_service, _navigator);
        _navigator->showPage(_screen);
        _navigator->show();
        QTRY_VERIFY_WITH_TIMEOUT(!_screen->controller()->loading(), 5000);
        auto *choice = find<QComboBox>(u"login-connection"_s);
        QCOMPARE(choice->count(), 2);
        // findChild() only looks. Asking the list for its view() would create the view and spoil
        // the check.
        QVERIFY(!choice->findChild<QAbstractItemView *>());

        choice->showPopup();
        auto *list = choice->findChild<QAbstractItemView *>();
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->model()->rowCount(), 2);
        QCOMPARE(list->model()->index(1, 0).data().toString(), u"Loja B"_s);
        choice->hidePopup();
    }

    void formShowsBeforeASlowKeychainAndKeepsWhatWasTyped()
    {
        storeConnections({ApiConfiguration(u"a"_s, u"Loja A"_s, server(), true)}, u"a"_s);
        vlRun(LoginCredentials().save(address(server()), u"ana"_s, u"pa"_s));
        // Every read now takes 400 ms. The settings are not held up by this, so openScreen()
        // returns while the fields are still empty.
        _platform.secureStorage->readDelay = std::chrono::milliseconds(400);

        // Untouched fields are filled once the keychain answers; the form is usable before.
        openScreen();
        QVERIFY(submit()->isEnabled());
        QCOMPARE(user()->text(), QString());
        QTRY_COMPARE(user()->text(), u"ana"_s);
        QCOMPARE(password()->text(), u"pa"_s);

        // What the user typed meanwhile is kept.
        delete _navigator;
        // The server and the platform are kept, so the second screen finds the same stored entry
        // and the same delay.
        openScreen();
        QTest::keyClicks(user(), u"rui"_s);
        // 600 ms outlasts the 400 ms read, so the keychain has answered by the time the fields are
        // checked.
        QTest::qWait(600);
        QCOMPARE(user()->text(), u"rui"_s);
        // The untouched password stays empty too. Filling it alone would put the password stored
        // for ana next to the name rui.
        QCOMPARE(password()->text(), QString());
        QCOMPARE(_screen->controller()->user(), u"rui"_s);
    }

    void withNothingPluggedInNothingOpens()
    {
        SignInRoutes::setCompanyWorkspaceFactory({});
        SignInRoutes::setConfigScreenFactory({});
        // The factories are shared by the whole process and initTestCase() installs them just
        // once. The guard puts them back even when a failed check leaves the test early.
        const auto restore = qScopeGuard([] { StandInPages::installSignInRoutes(); });
        openScreen();
        typeAndSubmit(u"demo"_s, u"demo"_s);
        // Waits for the request before waiting for busy() to drop, so that a sign-in that has not
        // started is not taken for a finished one.
        QTRY_VERIFY_WITH_TIMEOUT(!_server->requestsFor(u"Access"_s).isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!_screen->controller()->busy(), 5000);
        QCOMPARE(_navigator->top(), static_cast<QWidget *>(_screen));
        QVERIFY(!_screen->controller()->holdsSignInCredentials());
        QVERIFY(submit()->isEnabled());

        // The configuration opens nothing either; the settings are read again as after closing it.
        QSignalSpy changed(_screen->controller(), &LoginController::changed);
        // The spy is set up before the click, so a signal sent during the click is counted too.
        QTest::mouseClick(find<QPushButton>(u"login-configure"_s), Qt::LeftButton);
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(_navigator->top(), static_cast<QWidget *>(_screen));
        QVERIFY(submit()->isEnabled());
    }

    void withoutKeychainSignInStillWorks()
    {
        // The registry deletes the keychain it held.
        PlatformRegistry::instance().set(QLatin1String(PlatformComponent::SecureStorage), nullptr);
        _platform.secureStorage = nullptr;
        openScreen();
        QCOMPARE(user()->text(), QString());
        typeAndSubmit(u"demo"_s, u"demo"_s);
        QTRY_COMPARE_WITH_TIMEOUT(_navigator->top()->objectName(), u"stand-in-company-workspace"_s, 5000);
        // The sign-in went through, but the form underneath still reports that the credentials
        // could not be saved.
        QCOMPARE(errorShown(), VelmoraErrorText::localize(saveFailure, u"SERVICE_ERROR"_s));
        // Without a keychain the credentials must not end up in the ordinary settings record
        // instead.
        QVERIFY(!_platform.preferences->values.value(u"app_config"_s).contains(u"demo"_s));
    }

    // Unlike a missing keychain, one that is present and refuses the write ends the sign-in: the
    // message is the same, but no page opens.
    void keychainWriteFailureStopsSignIn()
    {
        _platform.secureStorage->failWrites = true;
        openScreen();
        typeAndSubmit(u"demo"_s, u"demo"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!_screen->controller()->busy(), 5000);
        QCOMPARE(errorShown(), VelmoraErrorText::localize(saveFailure, u"SERVICE_ERROR"_s));
        QCOMPARE(_navigator->top(), static_cast<QWidget *>(_screen));
    }

    void unreadableSettingsKeepConfigurationUsable()
    {
        _platform.preferences->failReads = true;
        openScreen();
        QCOMPARE(errorShown(), VelmoraErrorText::localize(readFailure));
        // Without settings there is no connection to sign in to, while the configuration stays
        // open as the way to put that right.
        QVERIFY(!submit()->isEnabled());
        auto *configure = find<QPushButton>(u"login-configure"_s);
        QVERIFY(configure->isEnabled());

        QTest::mouseClick(configure, Qt::LeftButton);
        QTRY_COMPARE(_navigator->top()->objectName(), u"stand-in-config-screen"_s);
        // Closing the configuration reads everything again.
        _platform.preferences->failReads = false;
        VlNavigator::close(_navigator->top());
        QTRY_VERIFY(submit()->isEnabled());
        QCOMPARE(errorShown(), QString());
    }

    void demoSignInUsesDefaultAddress()
    {
        if (!LoginController::demoAvailable())
            QSKIP("this build carries no demonstration account");
        // The default server is the fake under its first name; the active connection is another.
        const QUrl builtIn = VelmoraConfig::api();
        VelmoraConfig::setApi(QUrl(address(server())));
        // The default address belongs to the whole process, so it is put back on every way out of
        // the test.
        const auto restore = qScopeGuard([&] { VelmoraConfig::setApi(builtIn); });
        // The .invalid ending is reserved and does not resolve, so a request sent to this
        // connection could not reach the fake by accident.
        storeConnections({ApiConfiguration(u"a"_s, u"Loja A"_s, u"unreachable.invalid"_s, true),
                          ApiConfiguration(u"b"_s, u"Loja B"_s, otherServer(), true)},
                         u"b"_s);
        openScreen();
        // Marks where the requests of the demonstration start: if n were made before the click,
        // the one at index n has to be the sign-in.
        const qsizetype before = _server->requests().size();
        QTest::mouseClick(find<QPushButton>(u"login-demo"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(_navigator->top()->objectName(), u"stand-in-workspace"_s, 5000);
        VlNavigator::close(_navigator->top());
        QTRY_VERIFY(!_screen->controller()->busy());
        // The demonstration uses the default address for its own duration. Afterwards the chosen
        // connection and the address of the service have to be those of b again.
        QCOMPARE(_screen->controller()->connectionConfig().activeId(), u"b"_s);
        QCOMPARE(_service->uri(), QUrl(address(otherServer())));
        QVERIFY(_server->requests().size() > before);
        QCOMPARE(_server->requests().at(before).operation, u"Access"_s);
        // The demonstration account is not remembered in the keychain.
        QVERIFY(_platform.secureStorage->values.isEmpty());
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The moc output is included below because
// the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
