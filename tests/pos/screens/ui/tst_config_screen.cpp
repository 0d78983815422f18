/*
 * Drives a ConfigScreen with simulated clicks and keys over fake platform services, checking the
 * PIN lock, the form's reactions, saving and the question asked before unsaved changes are
 * dropped. Before each test init installs new fakes and a navigator with a plain label at the
 * bottom; open pushes the screen above it, and a QPointer tells when the page is gone. The
 * interface language and the lifecycle state are shared by the whole process, so init sets both
 * again. The last test uses the program's own view instead and reaches the same screen from
 * sign-in, the workspace drawer and the point of sale.
 */
#include "fake_components.h"
#include "fake_platform.h"
#include "foundation/connections/login_controller.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/app_lifecycle.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/service/velmora_service.h"
#include "foundation/settings/config_service.h"
#include "foundation/ui/login_screen.h"
#include "foundation/ui/velmora_app.h"
#include "foundation/ui/vl_leave_question.h"
#include "foundation/ui/vl_navigator.h"
#include "platform/platform_registry.h"
#include "pos/core/configuration_pin_service.h"
#include "pos/screens/ui/config_screen.h"
#include "shell/ui/velmora_application_view.h"
#include "stand_in_pages.h"
#include "test_helpers.h"
#include "workspace/ui/embedded_pos_screen.h"
#include "workspace/ui/pos_workspace_factory.h"
#include "workspace/ui/workspace_screen.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

// Scans the application's top-level widgets, so a test needs no knowledge of who created the
// dialog. A dialog that is closed but not yet deleted is skipped by the visibility check. Null
// means that none is on show, which lets the call serve as a condition in QTRY_VERIFY. A
// QMessageBox is a QDialog too and would match.
QDialog *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

// Finds the confirm button by its pt-PT caption, so it works only while the dialog speaks that
// language, which init sets. The dialog must hold at least one line edit, because first() may not
// be called on an empty list.
void answerPin(QDialog *dialog, const QString &pin)
{
    dialog->findChildren<QLineEdit *>().first()->setText(pin);
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == PosText::fromCode(u"pt-PT"_s).config(u"confirm"_s))
            b->click();
    }
}

// Builds the session from a row of named fields, as VelmoraSession::fromRow takes it, with the
// user name given apart. The last test hands it to both the workspace and the embedded point of
// sale.
VelmoraSession session()
{
    const VelmoraRow row{{u"Empresa"_s, u"EMP1"_s},
                         {u"Descricao"_s, u"Loja do Centro"_s},
                         {u"Sessao"_s, u"0a1b2c3d-0000-4000-8000-00000000abcd"_s},
                         {u"Codigo_Lingua"_s, u"PT"_s},
                         {u"Nivel"_s, u"2"_s},
                         {u"POS"_s, u"Sim"_s}};
    return VelmoraSession::fromRow(row, u"ana"_s);
}

// A device set up before: one server named "Loja", in Portuguese.
AppConfig storedConfig()
{
    // activeApiId has to name an entry of apiConfigurations, here the only one, and server repeats
    // that entry's address. Every call gives an equal value, so tests save one and later compare
    // the loaded settings with another to prove that nothing was written.
    AppConfig config;
    config.apiConfigurations = {ApiConfiguration(u"api_1"_s, u"Loja"_s, u"caixa.example"_s, true)};
    config.activeApiId = u"api_1"_s;
    config.server = u"caixa.example"_s;
    config.speechLocale = u"pt-PT"_s;
    return config;
}

// The box carries the current language in its object name: language-pt-PT is language-fr-FR after
// French is chosen. It is therefore looked up by prefix, anew on each call. A failed QVERIFY here
// returns from this helper only; the calling test runs on, already marked as failed.
void chooseLanguage(QWidget *screen, const QString &code)
{
    QComboBox *language = nullptr;
    for (QComboBox *box : screen->findChildren<QComboBox *>())
        if (box->objectName().startsWith(u"language-"_s))
            language = box;
    QVERIFY(language);
    // findData gives -1 for a code that is not offered, and setCurrentIndex(-1) clears the
    // selection; the next check catches that.
    language->setCurrentIndex(language->findData(code));
    QVERIFY(language->currentIndex() >= 0);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the signal is
    // sent by hand.
    Q_EMIT language->activated(language->currentIndex());
}

} // namespace

// Qt Test runs the private slots as tests: initTestCase once, init and cleanup around each test
// and each of its data rows. A slot ending in _data fills the rows for the test of the same name.
class TestConfigScreen : public QObject
{
    Q_OBJECT
    FakePlatform _platform{};
    FakeComponents _components{};
    // Has no parent, so cleanup deletes it.
    VlNavigator *_navigator = nullptr;

    // The page only asks to be closed, through closeRequested; whoever shows it does the closing,
    // which this connection supplies. The page is also the connection's context, so the connection
    // ends with it. The returned pointer dangles once the page has closed, hence the QPointer
    // guards in the tests that close it.
    ConfigScreen *open()
    {
        auto *screen = new ConfigScreen;
        connect(screen, &ConfigScreen::closeRequested, screen, [screen] { VlNavigator::close(screen); });
        _navigator->showPage(screen);
        return screen;
    }
    // Searches at any depth and matches the type as well as the name, so a widget of another type
    // also gives null. Callers use the result at once, and the warning then names the child that
    // was missing.
    template <typename T> static T *child(QWidget *in, const QString &name)
    {
        T *found = in->findChild<T *>(name);
        if (!found)
            qWarning("no child %s", qPrintable(name));
        return found;
    }
    // isVisible also needs every ancestor to be shown, so a widget inside a hidden view does not
    // count. A missing widget gives false as well: a negated check does not tell hidden from
    // absent.
    static bool showing(QWidget *in, const QString &name)
    {
        QWidget *w = in->findChild<QWidget *>(name);
        return w && w->isVisible();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends QStandardPaths to separate test folders, away from the user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        // Fixes the device's language, so that results do not depend on the machine running the
        // tests.
        PosLocaleController::overrideDeviceLocale(QLocale(u"pt_PT"_s));
        vlRun(VlTranslations::load());
    }
    void init()
    {
        // Drops what an earlier test registered before the new fakes go in.
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        _components = installFakeComponents();
        // A test may end with another language in force; without this the next one would look for
        // Portuguese texts in vain.
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        // The PIN test reports the application as hidden and leaves it so.
        AppLifecycle::instance().report(AppLifecycleState::resumed);
        _navigator = new VlNavigator;
        _navigator->resize(1280, 800);
        // Gives the navigator something to return to, so that closing the settings page does not
        // empty it.
        _navigator->showPage(new QLabel(u"below"_s));
        _navigator->show();
    }
    void cleanup()
    {
        // Rejecting one dialog may uncover another, so this repeats. The limit of 8 keeps a dialog
        // that stays open from hanging the whole run.
        for (int guard = 0; guard < 8 && openDialog(); ++guard)
            openDialog()->reject();
        // The pages go before the registry is cleared, while the fakes they may still call are
        // registered.
        delete _navigator;
        _navigator = nullptr;
        PlatformRegistry::instance().clear();
    }

    void aSetPinShowsTheLockedViewAndAsks()
    {
        // The PIN is set before the page opens, so that the page already finds it when it loads.
        vlRun(ConfigurationPinService().setPin(u"2468"_s));
        ConfigScreen *screen = open();
        // The page loads and asks asynchronously, so the dialog is waited for; once it is there,
        // the two views can be checked directly.
        QTRY_VERIFY_WITH_TIMEOUT(openDialog(), 5000);
        QVERIFY(showing(screen, u"config-locked"_s));
        QVERIFY(!showing(screen, u"config-form"_s));

        // Cancelling leaves the locked view; its button asks again.
        openDialog()->reject();
        QTRY_VERIFY(!openDialog());
        QVERIFY(showing(screen, u"config-locked"_s));
        QTest::mouseClick(child<QPushButton>(screen, u"config-unlock"_s), Qt::LeftButton);
        QTRY_VERIFY(openDialog());
        answerPin(openDialog(), u"2468"_s);
        QTRY_VERIFY(showing(screen, u"config-form"_s));
        QVERIFY(screen->state()->_pinEnabled);
        QVERIFY(child<QCheckBox>(screen, u"config-pin-switch"_s)->isChecked());
        QVERIFY(showing(screen, u"config-change-pin"_s));

        // Hidden locks again without asking; losing the focus does not.
        AppLifecycle::instance().report(AppLifecycleState::inactive);
        // Checked without waiting: the page reacts to a lifecycle report before report returns.
        QVERIFY(showing(screen, u"config-form"_s));
        AppLifecycle::instance().report(AppLifecycleState::hidden);
        QVERIFY(showing(screen, u"config-locked"_s));
        // A question queued for later would not be visible yet, so the event loop runs for 50 ms
        // before its absence is checked.
        QTest::qWait(50);
        QVERIFY(!openDialog());

        // The locked view's back control leaves the page without any setting shown; a change
        // made before the lock is not dropped without the question.
        QPointer<ConfigScreen> guard(screen);
        // The form is hidden by the lock, so the change is made on the state itself. It differs
        // from the loaded value and so makes the page count as changed.
        screen->state()->setShowUpdates(false);
        QTest::mouseClick(child<QPushButton>(screen, u"config-locked-back"_s), Qt::LeftButton);
        QMessageBox *box = nullptr;
        // guard is tested first, because a page that closed by mistake would leave findChild to
        // run on a deleted object. The assignment is repeated on each try until the box exists.
        QTRY_VERIFY(guard && (box = guard->findChild<QMessageBox *>(u"config-leave-question"_s)));
        QTest::mouseClick(box->findChild<QPushButton *>(u"config-leave-cancel"_s), Qt::LeftButton);
        QTRY_VERIFY(!screen->findChild<QMessageBox *>(u"config-leave-question"_s));
        QVERIFY(showing(screen, u"config-locked"_s));
        // Puts the loaded value back, so the same button now closes the page with no question.
        screen->state()->setShowUpdates(true);
        QTest::mouseClick(child<QPushButton>(screen, u"config-locked-back"_s), Qt::LeftButton);
        QTRY_VERIFY(!guard);
    }

    // Nothing is stored beforehand, so the page starts from its defaults with one connection.
    // After the form has appeared, each step is checked right after its click, which holds the
    // page to updating itself before the click returns.
    void formFollowsTheState()
    {
        ConfigScreen *screen = open();
        QTRY_VERIFY(showing(screen, u"config-form"_s));
        QVERIFY(showing(screen, u"config-single-api"_s));
        // The last remaining connection cannot be deleted; adding a second one below enables the
        // button.
        QVERIFY(!child<QToolButton>(screen, u"config-delete-api"_s)->isEnabled());
        QVERIFY(showing(screen, u"config-back"_s)); // a page of its own

        QTest::mouseClick(child<QPushButton>(screen, u"config-add-api"_s), Qt::LeftButton);
        // The connection box is named after the active entry, so api-api_2 shows that the added
        // connection was also made active.
        QVERIFY(showing(screen, u"api-api_2"_s));
        QVERIFY(!showing(screen, u"config-single-api"_s));
        QVERIFY(child<QToolButton>(screen, u"config-delete-api"_s)->isEnabled());
        QCOMPARE(child<QLineEdit>(screen, u"config-description"_s)->text(), u"API 2"_s);

        auto *server = child<QLineEdit>(screen, u"config-server"_s);
        // Selecting the text first makes the typing replace it.
        server->selectAll();
        QTest::keyClicks(server, u"HTTPS://Caixa.pt/SERVICE.ASMX"_s);
        QCOMPARE(child<QLabel>(screen, u"config-preview"_s)->text(), u"Vai usar: https://Caixa.pt/service.asmx"_s);
        auto *active = child<QComboBox>(screen, u"api-api_2"_s);
        QCOMPARE(active->currentText(), u"API 2 · Caixa.pt"_s);

        // Text only turns the resource, input mode and voice controls off.
        child<QPushButton>(screen, u"config-response-text"_s)->click();
        // Still checked although disabled: the choice is kept and only cannot be changed.
        QVERIFY(child<QPushButton>(screen, u"config-ai-iar"_s)->isChecked());
        QVERIFY(!child<QPushButton>(screen, u"config-ai-iar"_s)->isEnabled());
        QVERIFY(!child<QPushButton>(screen, u"config-input-conversation"_s)->isEnabled());
        QVERIFY(!child<QPushButton>(screen, u"config-preview-voice"_s)->isEnabled());

        // A language applies at once: texts and the whole application.
        auto *language = child<QComboBox>(screen, u"language-pt-PT"_s);
        language->setCurrentIndex(language->findData(u"en-GB"_s));
        Q_EMIT language->activated(language->currentIndex());
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(u"en-GB"_s));
        // Found under its new name, which proves that the language reached the box itself and not
        // just the captions.
        QVERIFY(screen->findChild<QComboBox *>(u"language-en-GB"_s));
        QCOMPARE(child<QPushButton>(screen, u"config-save"_s)->text(), u"Save and sign in"_s);

        // IP printers get the address field instead of the paired printers.
        QVERIFY(showing(screen, u"paired-printer"_s));
        child<QPushButton>(screen, u"config-printer-ip-type"_s)->click();
        QVERIFY(!showing(screen, u"paired-printer"_s));
        QVERIFY(showing(screen, u"config-printer-ip"_s));
    }

    void aFailingStoreKeepsThePage()
    {
        ConfigScreen *screen = open();
        QTRY_VERIFY(showing(screen, u"config-form"_s));
        // Set once the form is shown, so that the save is what meets the failure.
        _platform.preferences->failWrites = true;
        auto *save = child<QPushButton>(screen, u"config-save"_s);
        save->click();
        QTRY_VERIFY(showing(screen, u"snack-bar"_s));
        // Only the fixed opening is compared; what follows the colon is left open.
        QVERIFY(screen->lastSnackBar().startsWith(u"Não foi possível guardar a configuração: "_s));
        // The button must come back after a failure, or the user could not try again.
        QVERIFY(save->isEnabled());
        QCOMPARE(_navigator->top(), screen);

        // An empty server shows its message under the field.
        _platform.preferences->failWrites = false;
        child<QLineEdit>(screen, u"config-server"_s)->clear();
        // clear() does not emit textEdited, which Qt keeps for edits by the user, so it is sent by
        // hand.
        Q_EMIT child<QLineEdit>(screen, u"config-server"_s)->textEdited(QString());
        save->click();
        // Read straight after the click: an empty server has to be refused before the save waits
        // for anything.
        QVERIFY(showing(screen, u"config-server-error"_s));
        QCOMPARE(child<QLabel>(screen, u"config-server-error"_s)->text(), u"Informe o servidor da API"_s);
    }

    // Settings changed and not saved are left only on the user's word, in the page's language;
    // leaving puts back the interface language that was in force and stores nothing.
    void changedSettingsAskBeforeLeaving_data()
    {
        // inForce is the interface language before the page opens; the stored one is pt-PT in
        // every row. leave says which button answers the question.
        QTest::addColumn<QString>("inForce");
        QTest::addColumn<bool>("leave");
        QTest::newRow("cancel") << u"pt-PT"_s << false;
        QTest::newRow("continue") << u"pt-PT"_s << true;
        // The workspace may speak the user's language rather than the device's stored one.
        QTest::newRow("continue, English in force") << u"en-GB"_s << true;
    }
    void changedSettingsAskBeforeLeaving()
    {
        QFETCH(QString, inForce);
        QFETCH(bool, leave);
        vlRun(ConfigService().save(storedConfig()));
        // Must come before open(), so that the page finds this language as the one to return to.
        PosLocaleController::useConfiguredCode(inForce);
        ConfigScreen *screen = open();
        QPointer<ConfigScreen> guard(screen);
        QTRY_VERIFY(showing(screen, u"config-form"_s));
        // Loading alone is no change, even where the language in force differs from the stored
        // one.
        QVERIFY(!screen->hasUnsavedChanges());

        auto *description = child<QLineEdit>(screen, u"config-description"_s);
        description->selectAll();
        QTest::keyClicks(description, u"Caixa 2"_s);
        chooseLanguage(screen, u"fr-FR"_s);
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(u"fr-FR"_s));
        QCOMPARE(child<QPushButton>(screen, u"config-save"_s)->text(),
                 PosText::fromCode(u"fr-FR"_s).config(u"saveEnter"_s));
        // Asked about the navigator, the search has to come upon the page inside it.
        QCOMPARE(vlUnsavedForm(_navigator), static_cast<QWidget *>(screen));

        QTest::mouseClick(child<QToolButton>(screen, u"config-back"_s), Qt::LeftButton);
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(guard && (box = guard->findChild<QMessageBox *>(u"config-leave-question"_s)), 3000);
        // The question speaks the language being previewed, French, though the stored one is still
        // Portuguese.
        QCOMPARE(box->text(), u"Des modifications ne sont pas enregistrées. Continuer sans les enregistrer ?"_s);
        QCOMPARE(box->findChild<QPushButton *>(u"config-leave-cancel"_s)->text(), u"Annuler"_s);
        QCOMPARE(box->findChild<QPushButton *>(u"config-leave-continue"_s)->text(), u"Continuer"_s);
        QCOMPARE(_navigator->top(), screen);

        if (!leave) {
            QTest::mouseClick(box->findChild<QPushButton *>(u"config-leave-cancel"_s), Qt::LeftButton);
            QTRY_VERIFY(!screen->findChild<QMessageBox *>(u"config-leave-question"_s));
            // Gives a close that was wrongly started time to show itself.
            QTest::qWait(20);
            QCOMPARE(_navigator->top(), screen);
            QCOMPARE(description->text(), u"Caixa 2"_s);
            QVERIFY(screen->findChild<QComboBox *>(u"language-fr-FR"_s));
            QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(u"fr-FR"_s));
            QVERIFY(screen->hasUnsavedChanges());
            // What stayed can still be saved.
            child<QPushButton>(screen, u"config-save"_s)->click();
            // A save closes the page by itself, with no question.
            QTRY_VERIFY(!guard);
            const std::optional<AppConfig> saved = vlRun(ConfigService().load());
            QVERIFY(saved);
            QCOMPARE(saved->activeApi().description(), u"Caixa 2"_s);
            QCOMPARE(saved->speechLocale, u"fr-FR"_s);
            QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(u"fr-FR"_s));
            return;
        }
        QTest::mouseClick(box->findChild<QPushButton *>(u"config-leave-continue"_s), Qt::LeftButton);
        QTRY_VERIFY(!guard);
        // In the last row en-GB is in force, pt-PT is stored and fr-FR is previewed; leaving has
        // to give en-GB, so returning to the stored language would fail here.
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(inForce));
        QCOMPARE(vlRun(ConfigService().load()), std::optional<AppConfig>(storedConfig()));
    }

    // Leaving with nothing changed closes at once, as before; so does a change undone.
    void unchangedSettingsLeaveAtOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("untouched") << QString();
        QTest::newRow("typed and erased") << u"typed"_s;
        QTest::newRow("language chosen back") << u"language"_s;
    }
    void unchangedSettingsLeaveAtOnce()
    {
        QFETCH(QString, change);
        vlRun(ConfigService().save(storedConfig()));
        ConfigScreen *screen = open();
        QPointer<ConfigScreen> guard(screen);
        QTRY_VERIFY(showing(screen, u"config-form"_s));
        if (change == u"typed"_s) {
            auto *description = child<QLineEdit>(screen, u"config-description"_s);
            // The x is added to the loaded "Loja" and taken off again. The page must then count as
            // unchanged, so a mere flag set by the first edit would not do.
            QTest::keyClicks(description, u"x"_s);
            QVERIFY(screen->hasUnsavedChanges());
            QTest::keyClick(description, Qt::Key_Backspace);
        } else if (change == u"language"_s) {
            chooseLanguage(screen, u"de-DE"_s);
            QTRY_VERIFY(showing(screen, u"config-form"_s));
            chooseLanguage(screen, u"pt-PT"_s);
        }
        QVERIFY(!screen->hasUnsavedChanges());
        QTest::mouseClick(child<QToolButton>(screen, u"config-back"_s), Qt::LeftButton);
        // Nobody answers a question here, so the page can only disappear if none was asked.
        QTRY_VERIFY(!guard);
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(u"pt-PT"_s));
        QCOMPARE(vlRun(ConfigService().load()), std::optional<AppConfig>(storedConfig()));
    }

    // A caller that closes the page by its own bar (the point of sale's) or the window's close
    // gets the same answer; a previewed language never outlives the page, however it went.
    void aPreviewEndsWithThePage()
    {
        vlRun(ConfigService().save(storedConfig()));
        ConfigScreen *screen = open();
        QPointer<ConfigScreen> guard(screen);
        QTRY_VERIFY(showing(screen, u"config-form"_s));
        chooseLanguage(screen, u"es-ES"_s);
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(u"es-ES"_s));

        // Empty until the question is answered, which keeps "not yet" apart from "stay".
        std::optional<bool> leave;
        // The coroutine gets its scope and the address of leave as parameters, which are copied
        // into its frame. leave must outlive it, and the wait for has_value below sees to that.
        auto asking = [](QPointer<QWidget> scope, std::optional<bool> *answer) -> QCoro::Task<> {
            *answer = co_await vlMayLeaveForms(scope);
        };
        // Runs detached because the test itself has to click the answer; waiting for the task here
        // would never reach the click.
        vlDetach(asking(_navigator, &leave));
        QMessageBox *box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = screen->findChild<QMessageBox *>(u"config-leave-question"_s)), 3000);
        QCOMPARE(box->text(), u"Hay cambios sin guardar. ¿Continuar sin guardarlos?"_s);
        QTest::mouseClick(box->findChild<QPushButton *>(u"config-leave-continue"_s), Qt::LeftButton);
        QTRY_VERIFY(leave.has_value());
        QVERIFY(*leave);

        // A yes only permits leaving. The page is still there, and the caller closes it.
        VlNavigator::close(screen);
        QTRY_VERIFY(!guard);
        // Waited for, since the language may go back only after the page is destroyed.
        QTRY_COMPARE(PosLocaleController::configuredCode(), std::optional<QString>(u"pt-PT"_s));
        QCOMPARE(vlRun(ConfigService().load()), std::optional<AppConfig>(storedConfig()));
    }

    void theThreeRoutesOpenTheScreen()
    {
        // The program's own routes, as the host installs them.
        VelmoraApplicationView view;
        view.resize(1280, 800);
        view.start();
        view.show();
        auto *app = qobject_cast<VelmoraApp *>(view.content());
        QVERIFY(app);
        QTRY_VERIFY_WITH_TIMEOUT(app->ready(), 5000);
        // Index 0 is the bottom of the stack, where the sign-in page lies under whatever is opened
        // above it.
        auto *login = qobject_cast<LoginScreen *>(app->navigator()->widget(0));
        QVERIFY(login);
        QTRY_VERIFY_WITH_TIMEOUT(!login->controller()->loading(), 5000);

        // Sign-in: a language tried and left by the back arrow, after the question, leaves the
        // sign-in screen in the language it had.
        auto *configureButton = login->findChild<QPushButton *>(u"login-configure"_s);
        QCOMPARE(configureButton->text(), u"Configuração"_s);
        QTest::mouseClick(configureButton, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ConfigScreen *>(app->navigator()->top()));
        QPointer<ConfigScreen> tried = static_cast<ConfigScreen *>(app->navigator()->top());
        QTRY_VERIFY(showing(tried, u"config-form"_s));
        chooseLanguage(tried, u"fr-FR"_s);
        // The covered sign-in page follows the preview as well, because the language belongs to
        // the whole application.
        QCOMPARE(configureButton->text(), u"Configuration"_s);
        QTest::mouseClick(child<QToolButton>(tried, u"config-back"_s), Qt::LeftButton);
        QMessageBox *question = nullptr;
        QTRY_VERIFY(tried && (question = tried->findChild<QMessageBox *>(u"config-leave-question"_s)));
        QTest::mouseClick(question->findChild<QPushButton *>(u"config-leave-continue"_s), Qt::LeftButton);
        QTRY_COMPARE(app->navigator()->top(), static_cast<QWidget *>(login));
        QTRY_COMPARE(configureButton->text(), u"Configuração"_s);

        // Sign-in: the screen is a page of the stack; a save closes it and the sign-in screen
        // shows the new active connection.
        QTest::mouseClick(login->findChild<QPushButton *>(u"login-configure"_s), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ConfigScreen *>(app->navigator()->top()));
        auto *fromSignIn = static_cast<ConfigScreen *>(app->navigator()->top());
        QTRY_VERIFY(showing(fromSignIn, u"config-form"_s));
        QTest::mouseClick(child<QPushButton>(fromSignIn, u"config-add-api"_s), Qt::LeftButton);
        auto *server = child<QLineEdit>(fromSignIn, u"config-server"_s);
        server->selectAll();
        QTest::keyClicks(server, u"caixa2.example"_s);
        child<QPushButton>(fromSignIn, u"config-save"_s)->click();
        QTRY_COMPARE(app->navigator()->top(), static_cast<QWidget *>(login));
        QTRY_COMPARE(login->controller()->connectionConfig().activeId(), u"api_2"_s);
        QCOMPARE(login->controller()->connectionConfig().active().server(), u"caixa2.example"_s);
        auto *shown = login->findChild<QComboBox *>(u"login-connection"_s);
        // The entry's data holds the connection's id and its text only the description, "API 2",
        // without the host that the settings form adds.
        QTRY_COMPARE(shown->currentData().toString(), u"api_2"_s);
        QCOMPARE(shown->currentText(), u"API 2"_s);

        // The workspace drawer: a route inside the workspace, closed by its back control.
        VelmoraService service;
        // A loopback address, so no request leaves the machine.
        service.setUri(QUrl(u"https://127.0.0.1:9/service.asmx"_s));
        // service is declared before the workspace that uses it and so is destroyed after it.
        WorkspaceScreen workspace(&service, session(), nullptr);
        workspace.resize(1280, 800);
        workspace.show();
        // click() works on a button that is not visible, so the drawer need not be opened first.
        workspace.findChild<QAbstractButton *>(u"menu-configuration"_s)->click();
        QTRY_VERIFY(showing(&workspace, u"config-screen"_s));
        auto *fromDrawer = workspace.findChild<ConfigScreen *>(u"config-screen"_s);
        QTRY_VERIFY(showing(fromDrawer, u"config-back"_s));
        QPointer<ConfigScreen> drawerGuard(fromDrawer);
        QTest::mouseClick(child<QToolButton>(fromDrawer, u"config-back"_s), Qt::LeftButton);
        QTRY_VERIFY(!drawerGuard);

        // The point of sale: under its own title bar, reloaded after a save.
        std::function<QCoro::Task<>()> configure;
        // Counts how often the point of sale is built; a second build is the sign of a reload.
        int built = 0;
        PosWorkspaceFactory::install([&](GlobalData data, PosTerminal terminal, auto onExit, auto onConfigure) {
            ++built;
            configure = onConfigure;
            return StandInPages::posWorkspace(data, terminal, onExit);
        });
        // Held and not awaited, as the test has to act on the page while the task is under way;
        // configuring below is held for the same reason.
        auto opening =
            EmbeddedPosScreen::open(app->navigator(), session(), QUrl(u"https://127.0.0.1:9/service.asmx"_s));
        QTRY_VERIFY(built == 1);
        auto configuring = configure();
        QTRY_VERIFY(app->navigator()->top()->objectName() == u"embedded-pos-configuration"_s);
        auto *fromPos = app->navigator()->top()->findChild<ConfigScreen *>(u"config-screen"_s);
        QVERIFY(fromPos);
        QTRY_VERIFY(showing(fromPos, u"config-form"_s));
        QVERIFY(!showing(fromPos, u"config-back"_s)); // the page's bar has the way back
        // That way back asks, as the page's own does, once a setting changed; "Cancelar" stays.
        QTest::mouseClick(child<QPushButton>(fromPos, u"config-add-api"_s), Qt::LeftButton);
        QTest::keyClicks(child<QLineEdit>(fromPos, u"config-server"_s), u"caixa3.example"_s);
        QWidget *posPage = app->navigator()->top();
        QTest::mouseClick(child<QToolButton>(posPage, u"embedded-pos-configuration-back"_s), Qt::LeftButton);
        QMessageBox *stay = nullptr;
        // The question belongs to the settings page, although the click was on the bar around it.
        QTRY_VERIFY_WITH_TIMEOUT((stay = fromPos->findChild<QMessageBox *>(u"config-leave-question"_s)), 5000);
        QTest::mouseClick(stay->findChild<QPushButton *>(u"config-leave-cancel"_s), Qt::LeftButton);
        QTRY_VERIFY(!fromPos->findChild<QMessageBox *>(u"config-leave-question"_s));
        QCOMPARE(app->navigator()->top(), posPage);
        child<QPushButton>(fromPos, u"config-save"_s)->click();
        QTRY_COMPARE(app->navigator()->top()->objectName(), u"embedded-pos-screen"_s);
        QTRY_COMPARE(built, 2);
        // Takes the point of sale off the stack, which uncovers the sign-in page it was opened
        // from.
        app->navigator()->pop(app->navigator()->top());
        QTRY_COMPARE(app->navigator()->top(), static_cast<QWidget *>(login));
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included below it.
QTEST_MAIN(TestConfigScreen)
#include "tst_config_screen.moc"
