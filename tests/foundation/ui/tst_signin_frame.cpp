/*
 * Checks what surrounds the sign-in form: the tablet notice, the footers, the help pages, the
 * start-up splash, page navigation, calls put off to the next turn, and the theme and layout
 * direction of the whole application. Many tests build one object and look at it directly. Those
 * that use VelmoraApp install the fake platform first and wait for ready() before they open
 * another page. Languages, translations, routes and the platform registry are shared by the
 * process, so cleanup() resets the language choice and the registry, and tests that load a small
 * catalogue of their own clear it at the end.
 */
#include "fake_platform.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/deferred_install.h"
#include "foundation/runtime/vl_next_turn.h"
#include "foundation/ui/app_help_screen.h"
#include "foundation/ui/app_startup_splash.h"
#include "foundation/ui/login_screen.h"
#include "foundation/ui/sign_in_routes.h"
#include "foundation/ui/velmora_app.h"
#include "foundation/ui/velmora_device_policy.h"
#include "foundation/ui/velmora_login_footer.h"
#include "foundation/ui/velmora_privacy_footer.h"
#include "foundation/ui/vl_navigator.h"
#include "foundation/ui/vl_theme.h"
#include "platform/application_information.h"
#include "platform/platform_registry.h"
#include "shipped_assets.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// JSON written with single quotes (moc cannot read raw strings).
QByteArray js(const char *text)
{
    // Every single quote is replaced, so the texts cannot contain an apostrophe.
    return QByteArray(text).replace('\'', '"');
}

// Stands in for the platform's application details with a fixed version. The build number is a
// public field, so a test can change it after the object has been registered.
class FixedInformation : public ApplicationInformation
{
public:
    QString build;
    QString appName() const override { return u"Velmora Desk"_s; }
    QString version() const override { return u"2.3.1"_s; }
    QString buildNumber() const override { return build; }
    QString applicationSupportDirectory() const override { return {}; }
};

} // namespace

// There is no init() here: the registry is empty unless a test fills it, which versionText()
// relies on for its first check.
class TestSignInFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::overrideDeviceLocale(QLocale(u"pt_PT"_s));
    }
    void cleanup()
    {
        PosLocaleController::followDevice();
        PlatformRegistry::instance().clear();
    }

    void devicePolicyTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("pt") << u"pt_PT"_s << u"Exclusivo para tablet"_s
                            << u"O Velmora destina-se exclusivamente a tablets Android e iPad."_s;
        QTest::newRow("ga") << u"ga_IE"_s << u"Do tháibléid amháin"_s
                            << u"Tá Velmora ceaptha do tháibléid Android agus iPad amháin."_s;
        QTest::newRow("de") << u"de_DE"_s << u"Nur für Tablets"_s
                            << u"Velmora ist ausschließlich für Android-Tablets und iPads bestimmt."_s;
        // A language without a text of its own gets the English one.
        QTest::newRow("other") << u"ja_JP"_s << u"Tablet only"_s
                               << u"Velmora is available exclusively for Android tablets and iPad."_s;
    }
    void devicePolicyTexts()
    {
        QFETCH(QString, locale);
        // Removes catalogue texts, so that the answers come from the built-in table.
        VlTranslations::clear();
        QTEST(VelmoraDevicePolicy::title(QLocale(locale)), "title");
        QTEST(VelmoraDevicePolicy::message(QLocale(locale)), "message");
        // Even a window of 320 by 480 is let through, whatever the texts say about tablets.
        QVERIFY(VelmoraDevicePolicy::allows(QSizeF(320, 480)));
    }

    void catalogueTranslationWins()
    {
        // The Portuguese text is the key in the table of each language, including Portuguese
        // itself.
        VlTranslations::loadFromJson(js("{'pt':{'Exclusivo para tablet':'Exclusivo para tablet'},"
                                        "'en':{'Exclusivo para tablet':'Tablets only, please'}}"));
        QCOMPARE(VelmoraDevicePolicy::title(QLocale(u"en_US"_s)), u"Tablets only, please"_s);
        // Only the title has an English catalogue text; the message falls back to the table.
        QCOMPARE(VelmoraDevicePolicy::message(QLocale(u"en_US"_s)),
                 u"Velmora is available exclusively for Android tablets and iPad."_s);
        // Left loaded, this catalogue would change the texts that later tests see.
        VlTranslations::clear();
    }

    void privacyAddress_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("page");
        // The page name is not simply the language tag: gl-ES leads to es-ga, and an unknown
        // language falls back to en-uk.
        QTest::newRow("galician") << u"gl-ES"_s << u"es-ga"_s;
        QTest::newRow("brazilian") << u"pt-BR"_s << u"pt-br"_s;
        QTest::newRow("portuguese") << u"pt-PT"_s << u"pt-pt"_s;
        QTest::newRow("unsupported") << u"xx"_s << u"en-uk"_s;
    }
    void privacyAddress()
    {
        QFETCH(QString, language);
        QFETCH(QString, page);
        const QUrl uri = VelmoraPrivacyFooter::uri(language);
        QCOMPARE(uri.scheme(), u"https"_s);
        // Compares the whole path, so pt-BR has to give exactly /pt-br/ with nothing before or
        // after it.
        QVERIFY2(uri.path() == u'/' + page + u'/', qPrintable(uri.toString()));
    }

    // The footer speaks the session's language, then the interface language chosen meanwhile.
    void privacyFooterFollowsALanguageSwitch()
    {
        vlLoadShippedTranslations();
        const auto restore = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"pt-PT"_s); });
        PosLocaleController::useConfiguredCode(u"fr-FR"_s);
        // Built while French is in use and kept through the switch, so the button has to change
        // its text by itself.
        VelmoraPrivacyFooter footer(u"fr-FR"_s);
        auto *policy = footer.findChild<QPushButton *>(u"privacy-footer-policy"_s);
        QCOMPARE(policy->text(), u"Protection des données et confidentialité"_s);
        PosLocaleController::useConfiguredCode(u"es-ES"_s);
        QCOMPARE(policy->text(), PosText::fromCode(u"es-ES"_s).privacyTitle());
        // Makes sure that the two languages have different titles. Otherwise the comparison above
        // would hold without any switch.
        QVERIFY(policy->text() != PosText::fromCode(u"fr-FR"_s).privacyTitle());
    }

    void versionText()
    {
        QCOMPARE(VelmoraLoginFooter::versionText(), QString());
        auto *info = new FixedInformation;
        // The registry owns the object from here on, so the test does not delete it. The pointer
        // stays usable until cleanup() clears the registry.
        PlatformRegistry::instance().set(QLatin1String(PlatformComponent::ApplicationInformation), info);
        QCOMPARE(VelmoraLoginFooter::versionText(), u"2.3.1"_s);
        // The build number is added after a plus sign only when there is one: 2.3.1 alone, then
        // 2.3.1+17.
        info->build = u"17"_s;
        QCOMPARE(VelmoraLoginFooter::versionText(), u"2.3.1+17"_s);
        VelmoraLoginFooter footer;
        QCOMPARE(footer.findChild<QLabel *>(u"login-footer-version"_s)->text(), u"2.3.1+17"_s);
    }

    void helpFillsPlaceholdersInTheLanguage()
    {
        VlTranslations::loadFromJson(js("{'pt':{'NOVO':'NOVO'},'es':{'NOVO':'NUEVO'}}"));
        // Takes the first paragraph of the third topic, which has to contain {p0}. Moving the
        // topics or rewording this paragraph means choosing another one here.
        const QString documentStep = AppHelpScreen::topics().at(2).paragraphs.first();
        QVERIFY(documentStep.contains(u"{p0}"_s));
        QVERIFY(AppHelpScreen::text(documentStep, u"es"_s).contains(u"NUEVO"_s));
        QVERIFY(AppHelpScreen::text(documentStep, u"pt"_s).contains(u"NOVO"_s));
        // These counts are fixed, so adding a topic or a placeholder means changing them, along
        // with the number of topic frames below.
        QCOMPARE(AppHelpScreen::topics().size(), 19);
        QCOMPARE(AppHelpScreen::placeholders(u"pt"_s).size(), 21);
        AppHelpScreen screen(u"es"_s);
        // The pattern ends right after the digits, so frames inside a topic with longer names are
        // not counted.
        QCOMPARE(screen.findChildren<QFrame *>(QRegularExpression(u"^help-topic-\\d+$"_s)).size(), 19);
        VlTranslations::clear();
    }

    void splashGeometry()
    {
        AppStartupSplash splash;
        splash.resize(1200, 720);
        QCOMPARE(splash.title(), u"Velmora Pardeno"_s);
        // The band is centred across the window: (1200 - 600) / 2 = 300.
        QCOMPARE(splash.bandRect(), QRectF(300, 237, 600, 42));
        QCOMPARE(splash.animationRect().size(), QSizeF(260, 260));
    }

    // The title goes through the program's one fitting: its own size where the band holds it,
    // never below the readable floor where it does not (the old loop went down to 6 pixels), cut
    // with an ellipsis that the fitting announces only when even the floor is too wide.
    void splashTitleFitsThroughTheOneFitting_data()
    {
        QTest::addColumn<QSize>("size");
        // A value of -1 stands for a size that is not fixed in advance: the test then asks only
        // that it lies between the floor and the full size.
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("whole");
        QTest::newRow("tablet") << QSize(1200, 720) << 30 << true;
        QTest::newRow("narrow, stepped down") << QSize(400, 720) << -1 << true;
        QTest::newRow("too narrow for the floor") << QSize(200, 720) << VlTextFit::readableFloor << false;
    }
    void splashTitleFitsThroughTheOneFitting()
    {
        QFETCH(QSize, size);
        QFETCH(int, pixels);
        QFETCH(bool, whole);
        QStringList cuts;
        // The watcher is shared by the process and writes into the local list. The guard is
        // declared after the list and so runs before the list is destroyed, leaving no watcher
        // with a dangling reference.
        VlTextFit::setCutWatcher([&](const QString &text, const QString &) { cuts << text; });
        const auto restore = qScopeGuard([] { VlTextFit::setCutWatcher({}); });
        AppStartupSplash splash;
        splash.resize(size);
        const VlTextFit::Fit fit = splash.titleFit();
        QVERIFY(fit.font.pixelSize() >= VlTextFit::readableFloor);
        // The full size is a twenty-fourth of the height: 720 / 24 = 30, as in the first row. The
        // narrow window has the same height, so its title must come out below 30.
        if (pixels > 0)
            QCOMPARE(fit.font.pixelSize(), pixels);
        else
            QVERIFY(fit.font.pixelSize() < size.height() / 24);
        QCOMPARE(fit.whole, whole);
        QCOMPARE(cuts.isEmpty(), whole);
        // A title that fits leaves 8 pixels of the band free, so a band of 600 allows 592. A title
        // that was cut is not held to this.
        QVERIFY(fit.size.width() <= splash.bandRect().width() - 8 || !whole);
        if (!whole)
            QVERIFY(fit.lines.join(QString()).endsWith(u"…"_s));
        // Emptied first, so that only what the painting itself announces is counted.
        cuts.clear();
        splash.grab(); // its painting goes through the same fit
        QCOMPARE(cuts.isEmpty(), whole);
    }

    void pushEndsWhenThePageCloses()
    {
        VlNavigator navigator;
        auto *page = new QLabel(u"page"_s);
        bool ended = false;
        // The lambda is kept in a variable because the coroutine still uses its captures after it
        // has been suspended. A temporary would be gone by then.
        auto run = [&]() -> QCoro::Task<> {
            co_await navigator.push(page);
            ended = true;
        };
        // The task runs at once as far as the wait inside push(), so the page is already on top
        // when this returns.
        auto task = run();
        QCOMPARE(navigator.top(), page);
        QVERIFY(!ended);
        // Turns null when the label is deleted, which shows that closing a page also destroys it.
        QPointer<QLabel> g(page);
        VlNavigator::close(page);
        QTRY_VERIFY(!g);
        QTRY_VERIFY(ended);
        QCOMPARE(navigator.count(), 0);
    }

    // The screens' render on the next turn: several requests in one turn give one call, never at
    // once; a request made by the call asks for one more turn; a holder gone before its turn runs
    // nothing.
    void nextTurnCoalescesAndGoesWithItsHolder()
    {
        int calls = 0;
        bool again = false;
        // Declared ahead of its value so that the callback can reach it by reference and ask for
        // another turn.
        std::unique_ptr<VlNextTurn> turn;
        turn = std::make_unique<VlNextTurn>([&] {
            ++calls;
            // Reads the flag and clears it in one step, so the callback asks for one more turn and
            // not for an endless series.
            if (std::exchange(again, false))
                turn->request();
        });
        turn->request();
        turn->request();
        turn->request();
        QCOMPARE(calls, 0);
        QVERIFY(turn->pending());
        QTRY_COMPARE(calls, 1);
        // Gives a surplus call the time to show itself.
        QTest::qWait(20);
        QCOMPARE(calls, 1);
        QVERIFY(!turn->pending());

        again = true;
        turn->request();
        // One call for the request made here and one for the request made inside the callback: 1 +
        // 2 = 3.
        QTRY_COMPARE(calls, 3);
        QTest::qWait(20);
        QCOMPARE(calls, 3);

        turn->request();
        turn.reset();
        QTest::qWait(20);
        QCOMPARE(calls, 3);
    }

    void routesInstallWhenTheFirstPageOpens()
    {
        int installs = 0;
        // The function is only stored here. The first call of configScreen() runs it, and the
        // factory it sets then makes the page for that same call. The second call finds the
        // factory in place.
        VlDeferredInstall::set([&] {
            ++installs;
            SignInRoutes::setConfigScreenFactory([] {
                auto *page = new QLabel;
                page->setObjectName(u"installed-config"_s);
                return page;
            });
        });
        QCOMPARE(installs, 0);
        // The page comes without a parent, so the test owns it.
        std::unique_ptr<QWidget> first(SignInRoutes::configScreen());
        QCOMPARE(first->objectName(), u"installed-config"_s);
        std::unique_ptr<QWidget> second(SignInRoutes::configScreen());
        QCOMPARE(second->objectName(), u"installed-config"_s);
        QCOMPARE(installs, 1);
        // The routes outlast the test, so the factory is taken out again.
        SignInRoutes::setConfigScreenFactory({});
    }

    void splashGivesWayToSignInWithoutAssets()
    {
        FakePlatform::install();
        VelmoraApp app;
        app.resize(1280, 800);
        app.show();
        // Checked straight after show(), before the test waits on the event loop, so a quick start
        // cannot have replaced the splash already.
        QVERIFY(app.navigator()->top()->inherits("AppStartupSplash"));
        QTRY_VERIFY_WITH_TIMEOUT(app.ready(), 5000);
        // The sign-in screen is the only page left, so the splash was removed and not just
        // covered.
        QVERIFY(qobject_cast<LoginScreen *>(app.navigator()->widget(0)));
        QCOMPARE(app.navigator()->count(), 1);
    }

    // The sign-in screen needs no style sheet; the first other page opens under the theme's.
    void themeComesWithTheFirstOtherPage()
    {
        FakePlatform::install();
        VelmoraApp app;
        app.resize(1280, 800);
        app.show();
        QTRY_VERIFY_WITH_TIMEOUT(app.ready(), 5000);
        QVERIFY(app.styleSheet().isEmpty());
        // An empty sheet on the application widget is not enough, since a child can carry its own.
        for (QWidget *widget : app.findChildren<QWidget *>())
            QVERIFY2(widget->styleSheet().isEmpty(), qPrintable(widget->objectName()));
        auto *help = new AppHelpScreen(u"pt"_s);
        app.navigator()->showPage(help);
        QCOMPARE(app.styleSheet(), VlTheme::styleSheet());
        // Qt wraps the style of a widget in this class when a style sheet applies to it, so the
        // name shows that the sheet has reached the page.
        QVERIFY(help->style()->inherits("QStyleSheetStyle"));
    }

    // A field and the buttons look the same drawn by the plain style as under the style sheet.
    void plainLookMatchesTheStyleSheet_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("field") << u"field"_s;
        QTest::newRow("button") << u"button"_s;
        QTest::newRow("disabled button") << u"disabled"_s;
        QTest::newRow("flat button") << u"flat"_s;
    }
    void plainLookMatchesTheStyleSheet()
    {
        QFETCH(QString, kind);
        // Makes the same widget under either parent, so that the look is the only difference
        // between the two.
        const auto make = [&](QWidget *parent) -> QWidget * {
            if (kind == u"field"_s) {
                auto *field = new QLineEdit(u"caixa@loja.pt"_s, parent);
                return field;
            }
            auto *button = new QPushButton(u"Entrar"_s, parent);
            button->setFlat(kind == u"flat"_s);
            button->setEnabled(kind != u"disabled"_s);
            return button;
        };
        QWidget sheet;
        sheet.setStyleSheet(VlTheme::styleSheet());
        QWidget *styled = make(&sheet);
        QWidget plain;
        QWidget *drawn = make(&plain);
        VlTheme::usePlainLook(drawn);
        // Neither widget is shown, so the size and the polishing that showing would bring have to
        // be done by hand before measuring and painting.
        for (QWidget *w : {styled, drawn}) {
            w->setGeometry(0, 0, 220, 44);
            w->ensurePolished();
        }
        QCOMPARE(drawn->sizeHint(), styled->sizeHint());
        // Drawn over the same colour, as on the sign-in card.
        const auto picture = [](QWidget *w) {
            QImage image(w->size(), QImage::Format_RGB32);
            image.fill(QColor(0x56, 0x9a, 0xa7));
            // Without the window background flag the widget is painted straight over the fill,
            // which stays visible at the rounded corners.
            w->render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        const QImage a = picture(styled);
        const QImage b = picture(drawn);
        // Rounded corners are smoothed a little differently; everything else is the same.
        int differing = 0;
        // A pixel counts as different when its three channel differences add up to more than 24: 8
        // + 8 + 8 still passes, 9 + 8 + 8 does not. Of the 220 x 44 = 9680 pixels at most 40 may
        // differ.
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 24)
                    ++differing;
            }
        }
        QVERIFY2(differing <= 40, qPrintable(QString::number(differing) + u" pixels differ"_s));
    }

    void rightToLeftKeepsPagesAndDialogs()
    {
        FakePlatform::install();
        VelmoraApp app;
        app.resize(1280, 800);
        app.show();
        QTRY_VERIFY_WITH_TIMEOUT(app.ready(), 5000);
        auto *help = new AppHelpScreen(u"ar"_s);
        app.navigator()->showPage(help);
        QMessageBox *dialog = new QMessageBox(&app);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, unlike exec(), so the language can be switched while the dialog
        // is showing.
        dialog->open();
        PosLocaleController::useConfiguredCode(u"ar"_s);
        QCOMPARE(app.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(help->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(dialog->layoutDirection(), Qt::RightToLeft);
        // The switch has to turn the open page and the dialog in place, without closing or
        // rebuilding them.
        QVERIFY(dialog->isVisible());
        QCOMPARE(app.navigator()->top(), help);
        QCOMPARE(app.navigator()->count(), 2);
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        QCOMPARE(help->layoutDirection(), Qt::LeftToRight);
        // Closing also deletes the dialog because of the attribute set above, so the pointer must
        // not be used after this.
        dialog->close();
        // The direction belongs to the whole application, so it is set back here and does not
        // depend on the language switch.
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

QTEST_MAIN(TestSignInFrame)
#include "tst_signin_frame.moc"
