// A change of the interface language on the running program: the real frame, its sign-in
// screen and a signed-in workspace against the fake back-office. Every text shown after a switch
// is in the new language, and dates read in it too.
#include "foundation/connections/login_controller.h"
#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/settings/app_config.h"
#include "foundation/ui/login_screen.h"
#include "foundation/ui/velmora_app.h"
#include "foundation/ui/vl_date_dialog.h"
#include "foundation/ui/vl_navigator.h"
#include "language_check.h"
#include "pictures_argument.h"
#include "program_fixture.h"
#include "platform/platform_registry.h"
#include "shell/ui/velmora_application_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QStringList switched{u"pt-PT"_s, u"en-GB"_s, u"de-DE"_s, u"en-GB"_s};

constexpr auto picturesVariable = "VELMORA_LANGUAGE_PICTURES";

} // namespace

class TestLanguageSwitch : public ProgramFixture
{
    Q_OBJECT

    void signIn(const QString &name = u"demo"_s, const QString &secret = u"demo"_s)
    {
        auto *user = login()->findChild<QLineEdit *>(u"login-user"_s);
        auto *password = login()->findChild<QLineEdit *>(u"login-password"_s);
        user->setText(name);
        password->setText(secret);
        QTest::mouseClick(login()->findChild<QPushButton *>(u"login-submit"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(app()->navigator()->top() != login(), 10000);
    }

private Q_SLOTS:
    void initTestCase() { setUpProcess(); }
    void init() { setUpProgram(); }
    void cleanup() { tearDownProgram(); }

    // pt-PT -> en-GB -> de-DE -> en-GB with a workspace open over the sign-in screen: after each
    // switch, the workspace page and the sign-in screen under it speak the new language whole.
    void everyTextFollowsEachSwitch()
    {
        storeSettings(u"pt-PT"_s);
        startProgram();
        signIn();
        QWidget *workspace = app()->navigator()->top();
        const LanguageCheck languages(switched);
        for (const QString &code : switched) {
            PosLocaleController::useConfiguredCode(code);
            // The workspace draws again on a later turn.
            QTRY_VERIFY2_WITH_TIMEOUT(languages.foreignTexts(workspace, code).isEmpty(),
                                      qPrintable(languages.foreignTexts(workspace, code).join(u'\n')), 3000);
            QTRY_VERIFY2_WITH_TIMEOUT(languages.foreignTexts(login(), code).isEmpty(),
                                      qPrintable(languages.foreignTexts(login(), code).join(u'\n')), 3000);
            // The fields and the button, by name: the form never mixes two languages.
            const auto in = [&](const QString &key) { return vlTr(key, {.languageCode = code, .values = {}}); };
            QCOMPARE(login()->findChild<QLineEdit *>(u"login-user"_s)->placeholderText(), in(u"E-mail"_s));
            QCOMPARE(login()->findChild<QLineEdit *>(u"login-password"_s)->placeholderText(), in(u"Palavra passe"_s));
            QCOMPARE(login()->findChild<QPushButton *>(u"login-configure"_s)->text(), in(u"Configuração"_s));
        }
    }

    // A session in another language than the settings' switches the program to it; after the
    // sign-out the sign-in form is wholly in the session's language.
    void signOutKeepsOneLanguage()
    {
        // Not the demonstration user, whose sessions keep the language in force.
        _server->demoData().userName = u"ana.silva"_s;
        _server->demoData().password = u"segredo"_s;
        for (FakeRow &row : _server->demoData().sessions)
            for (auto &field : row)
                if (field.first == u"Codigo_Lingua"_s)
                    field.second = u"DE"_s;
        storeSettings(u"pt-PT"_s);
        startProgram();
        QCOMPARE(PosLocaleController::configuredCode(), std::optional(u"pt-PT"_s));
        signIn(u"ana.silva"_s, u"segredo"_s);
        QTRY_COMPARE(PosLocaleController::configuredCode(), std::optional(u"de-DE"_s));
        QWidget *workspace = app()->navigator()->top();
        auto *logout = workspace->findChild<QToolButton *>(u"workspace-rail-logout"_s);
        QVERIFY(logout);
        QTRY_VERIFY(logout->isVisible());
        logout->click();
        QTRY_COMPARE_WITH_TIMEOUT(app()->navigator()->top(), static_cast<QWidget *>(login()), 5000);
        QTRY_VERIFY(!login()->controller()->busy());
        const LanguageCheck languages({u"pt-PT"_s, u"de-DE"_s});
        QTRY_VERIFY2(languages.foreignTexts(login(), u"de-DE"_s).isEmpty(),
                     qPrintable(languages.foreignTexts(login(), u"de-DE"_s).join(u'\n')));
        QCOMPARE(login()->findChild<QPushButton *>(u"login-submit"_s)->text(),
                 vlTr(u"Entrar"_s, {.languageCode = u"de-DE"_s, .values = {}}));
        QCOMPARE(login()->findChild<QLineEdit *>(u"login-password"_s)->placeholderText(),
                 vlTr(u"Palavra passe"_s, {.languageCode = u"de-DE"_s, .values = {}}));
    }

    // The date dialog names months in the interface language, whether Qt ships translations of
    // its own labels for it or not: on a device in that language before any settings exist, and
    // after a switch to it from another language.
    void dateDialogSpeaksTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("march");
        QTest::addColumn<QString>("monday");
        QTest::newRow("pt-PT") << u"pt-PT"_s << u"março"_s << u"segunda-feira"_s;
        QTest::newRow("en-GB") << u"en-GB"_s << u"March"_s << u"Monday"_s;
        QTest::newRow("de-DE") << u"de-DE"_s << u"März"_s << u"Montag"_s;
        // Qt has no translation of its labels for Galician; its locale data names the months.
        QTest::newRow("gl-ES") << u"gl-ES"_s << QLocale(QLocale::Galician).standaloneMonthName(3)
                               << QLocale(QLocale::Galician).dayName(1);
    }
    void dateDialogSpeaksTheInterfaceLanguage()
    {
        QFETCH(QString, code);
        QFETCH(QString, march);
        QFETCH(QString, monday);
        QVERIFY(march != u"March"_s || code == u"en-GB"_s);
        const auto check = [&](const char *when) {
            VlDateDialog dialog(QDate(2025, 3, 5));
            auto *month = dialog.calendar()->findChild<QToolButton *>(u"qt_calendar_monthbutton"_s);
            QVERIFY(month);
            QVERIFY2(month->text().compare(march, Qt::CaseInsensitive) == 0,
                     qPrintable(u"%1: %2 shows \"%3\""_s.arg(QLatin1StringView(when), code, month->text())));
            QCOMPARE(dialog.calendar()->locale().dayName(1), monday);
            // Numbers in the same language: a decimal comma in Portuguese and German.
            QCOMPARE(QLocale().decimalPoint(), QLocale(PosLocaleCatalog::resolve(code).locale).decimalPoint());
        };

        // First run: no settings yet, the interface follows the device.
        PosLocaleController::overrideDeviceLocale(PosLocaleCatalog::resolve(code).locale);
        startProgram();
        check("device");
        PosLocaleController::useConfiguredCode(u"ga-IE"_s);
        PosLocaleController::useConfiguredCode(code);
        check("switch");
    }

    // A Brazilian and an Italian user see a workspace list wholly in their language: no text
    // left in European Portuguese or in the English fallback. With --pictures DIR the screen is
    // kept as DIR/workspace-<code>.png (the pictures of docs/).
    void workspaceInTheLanguagesOfThePointOfSale_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("pt-BR") << u"pt-BR"_s;
        QTest::newRow("it-IT") << u"it-IT"_s;
    }
    void workspaceInTheLanguagesOfThePointOfSale()
    {
        QFETCH(QString, code);
        storeSettings(code);
        startProgram();
        QCOMPARE(PosLocaleController::configuredCode(), std::optional(code));
        signIn();
        QCOMPARE(PosLocaleController::configuredCode(), std::optional(code));
        QWidget *workspace = app()->navigator()->top();
        // The customer list, from the drawer.
        QTest::mouseClick(workspace->findChild<QToolButton *>(u"workspace-menu"_s), Qt::LeftButton);
        QAbstractButton *customers = nullptr;
        const auto findCustomers = [&] {
            for (QAbstractButton *b : workspace->findChildren<QAbstractButton *>())
                if (b->objectName().startsWith(u"drawer-module-"_s) && b->isVisible() &&
                    b->text() == vlTr(u"Clientes"_s))
                    customers = b;
            return customers != nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(findCustomers(), 5000);
        QTest::mouseClick(customers, Qt::LeftButton);
        const auto listed = [&] {
            const auto views = workspace->findChildren<QAbstractItemView *>();
            return std::any_of(views.cbegin(), views.cend(), [](const QAbstractItemView *v) {
                return v->isVisible() && v->model() && v->model()->rowCount() > 0;
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(listed(), 10000);
        const LanguageCheck languages({u"pt-PT"_s, u"en-GB"_s, code});
        QTRY_VERIFY2_WITH_TIMEOUT(languages.foreignTexts(workspace, code).isEmpty(),
                                  qPrintable(languages.foreignTexts(workspace, code).join(u'\n')), 3000);
        if (const QString folder = qEnvironmentVariable(picturesVariable); !folder.isEmpty()) {
            QTest::qWait(300); // the list's last paint
            QDir().mkpath(folder);
            const QString file = code == u"pt-BR"_s ? u"pt-br"_s : code.section(u'-', 0, 0);
            const QString name = u"%1/workspace-%2.png"_s.arg(folder, file);
            QVERIFY(_view->window()->grab().save(name));
        }
    }

    // Qt's standard dialogs speak the interface language where Debian ships Qt's translations.
    void qtStandardDialogsAreTranslated()
    {
        const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qtbase_de.qm"_s;
        if (!QFileInfo::exists(file))
            QSKIP("Qt's translations are not installed (scripts/bootstrap installs them)");
        startProgram();
        PosLocaleController::useConfiguredCode(u"de-DE"_s);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"), u"Datei&name:"_s);
        PosLocaleController::useConfiguredCode(u"en-GB"_s);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"), u"File &name:"_s);
    }
};

// "--pictures DIR" keeps the pictures of the workspace in other languages in DIR; the other
// arguments are Qt Test's.
int main(int argc, char **argv)
{
    QList<char *> arguments = vlTakePicturesArgument(argc, argv, picturesVariable);
    int count = int(arguments.size());
    QApplication app(count, arguments.data());
    TestLanguageSwitch test;
    return QTest::qExec(&test, count, arguments.data());
}
#include "tst_language_switch.moc"
