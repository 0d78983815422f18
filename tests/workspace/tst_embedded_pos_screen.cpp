#include "fake_platform.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/settings/app_config.h"
#include "foundation/settings/config_service.h"
#include "foundation/ui/vl_navigator.h"
#include "key_sign.h"
#include "pos/core/pos_session_navigation.h"
#include "stand_in_pages.h"
#include "test_helpers.h"
#include "workspace/embedded_pos_data.h"
#include "workspace/ui/embedded_pos_screen.h"
#include "workspace/ui/pos_workspace_factory.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Joins a fixed row (company, session id, language) with the entries a test passes. The fixed part
// holds neither Nivel nor POS, so a test that depends on admission must supply them itself.
VelmoraSession session(std::initializer_list<VelmoraRow::Entry> extra)
{
    VelmoraRow row{{u"Empresa"_s, u"EMP1"_s},
                   {u"Descricao"_s, u"Loja do Centro"_s},
                   {u"Sessao"_s, u"0a1b2c3d-0000-4000-8000-00000000abcd"_s},
                   {u"Codigo_Lingua"_s, u"PT"_s}};
    for (const auto &e : extra)
        row.insert(e.first, e.second);
    return VelmoraSession::fromRow(row, u"ana"_s);
}

const QUrl address(u"https://backoffice.example/service.asmx"_s);
} // namespace

class TestEmbeddedPosScreen : public QObject
{
    Q_OBJECT
    FakePlatform platform{};
    // Created in init() and deleted in cleanup(), so it is null between tests and pages pushed by
    // one test cannot reach the next.
    VlNavigator *navigator = nullptr;

    // Stores the settings the screen reads when it opens, so call it before open(). Tests that
    // skip it run with nothing stored, as init() empties the preferences.
    void storeConfig(const QString &language, PosTerminal terminal)
    {
        AppConfig config;
        config.speechLocale = language;
        config.terminal = terminal;
        vlRun(ConfigService().save(config));
    }

    // nullptr (and a failed check) when the widget does not show within the time limit.
    template <typename T> T *waitFor(const QString &name)
    {
        T *found = nullptr;
        // Each poll looks the widget up again, since the screen may build it late. At a timeout,
        // found can still point to a widget that exists but is hidden, which is why the result
        // depends on shown and not on found.
        const bool shown = QTest::qWaitFor(
            [&] { return (found = navigator->findChild<T *>(name)) != nullptr && found->isVisible(); }, 5000);
        return shown ? found : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        platform = FakePlatform::install();
    }
    void init()
    {
        // The fake platform is installed once for the whole class, so stored values and the
        // failure switch would otherwise carry over from the test before.
        platform.preferences->values.clear();
        platform.preferences->failReads = false;
        StandInPages::installPosWorkspace();
        // The starting language. The admission test relies on it: the screen switches to en-GB
        // while open and has to put pt-PT back.
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        navigator = new VlNavigator;
        navigator->resize(1280, 800);
        navigator->showPage(new QLabel(u"workspace"_s));
        // The navigator has to be on screen because waitFor() asks isVisible(), which is false for
        // a widget whose parents are hidden.
        navigator->QWidget::show();
    }
    void cleanup()
    {
        delete navigator;
        navigator = nullptr;
    }

    void sessionRowMapping_data()
    {
        QTest::addColumn<QList<VelmoraRow::Entry>>("row");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("posFlag");
        QTest::addColumn<QString>("seller");
        // Both spellings of each value are present, and the first one wins: H1 over H3, Sim over
        // 0. The seller " 7 " also loses its blanks and becomes "7".
        QTest::newRow("first keys") << QList<VelmoraRow::Entry>{{u"Cabecalho"_s, u"H1"_s},
                                                                {u"Empresa_Cabecalho"_s, u"H3"_s},
                                                                {u"POS"_s, u"Sim"_s},
                                                                {u"TPV"_s, u"0"_s},
                                                                {u"Vendedor"_s, u" 7 "_s},
                                                                {u"Vendeddor"_s, u"8"_s}}
                                    << u"H1"_s << u"Sim"_s << u"7"_s;
        // A header of two blanks counts as missing, so H3 is taken from the second key. With no
        // POS and no Vendedor in the row, the flag comes from Tpv and the seller from Vendeddor.
        QTest::newRow("blank first keys fall through") << QList<VelmoraRow::Entry>{{u"Cabecalho"_s, u"  "_s},
                                                                                   {u"Empresa_Cabecalho"_s, u"H3"_s},
                                                                                   {u"Tpv"_s, u"1"_s},
                                                                                   {u"Vendeddor"_s, u"8"_s}}
                                                       << u"H3"_s << u"1"_s << u"8"_s;
    }
    void sessionRowMapping()
    {
        QFETCH(QList<VelmoraRow::Entry>, row);
        VelmoraRow r{{u"Empresa"_s, u"EMP1"_s}, {u"Sessao"_s, u"0a1b2c3d-0000-4000-8000-00000000abcd"_s}};
        for (const auto &e : row)
            r.insert(e.first, e.second);
        const GlobalData data = posDataFromSession(VelmoraSession::fromRow(r, u"ana"_s), address);
        QTEST(data.header(), "header");
        QTEST(data.posFlag(), "posFlag");
        QTEST(data.seller(), "seller");
        QCOMPARE(data.apiUrl(), address.toString());
        QCOMPARE(data.sessionId(), u"0a1b2c3d-0000-4000-8000-00000000abcd"_s);
        QVERIFY(data.extra().isEmpty());
    }

    void admittedUserGetsThePosInTheSettingsLanguage()
    {
        storeConfig(u"en-GB"_s, PosTerminal::balcao);
        std::optional<PosTerminal> builtFor;
        PosWorkspaceFactory::install([&](GlobalData data, PosTerminal terminal, auto onExit, auto) {
            builtFor = terminal;
            return StandInPages::posWorkspace(data, terminal, onExit);
        });
        bool done = false;
        // Starts as true, the opposite of the expected answer, so the later check passes only if
        // open() really returned false.
        bool expired = true;
        const VelmoraSession opened = session({{u"Nivel"_s, u"2"_s}, {u"POS"_s, u"Sim"_s}});
        // The lambda is kept in a named variable because the coroutine reaches its captures
        // through the closure object. Calling a temporary lambda would leave them dangling after
        // the first suspension.
        auto run = [&]() -> QCoro::Task<> {
            expired = co_await EmbeddedPosScreen::open(navigator, opened, address);
            done = true;
        };
        auto task = run();
        QVERIFY(waitFor<QWidget>(u"stand-in-pos-workspace"_s));
        QCOMPARE(builtFor, std::optional<PosTerminal>(PosTerminal::balcao));
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(u"en-GB"_s));

        // The back arrow returns without ending the session and puts the language back.
        QTest::mouseClick(navigator->findChild<QToolButton *>(u"embedded-pos-back"_s), Qt::LeftButton);
        QTRY_VERIFY(done);
        QVERIFY(!expired);
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(u"pt-PT"_s));
    }

    void refusedUserSeesTheRefusal_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("pos");
        QTest::addColumn<bool>("admitted");
        // Level 1 enters without a flag, while level 2 needs one and gets none, and level 3 is
        // refused with POS set to 0.
        QTest::newRow("level 1 without flag") << u"1"_s << QString() << true;
        QTest::newRow("level 3 without pos") << u"3"_s << u"0"_s << false;
        QTest::newRow("level 2 no flag") << u"2"_s << QString() << false;
    }
    void refusedUserSeesTheRefusal()
    {
        QFETCH(QString, level);
        QFETCH(QString, pos);
        QFETCH(bool, admitted);
        const VelmoraSession opened = session({{u"Nivel"_s, level}, {u"POS"_s, pos}});
        auto run = [&]() -> QCoro::Task<> { co_await EmbeddedPosScreen::open(navigator, opened, address); };
        auto task = run();
        // No stored settings: the session's language and a table terminal.
        if (admitted) {
            QVERIFY(waitFor<QWidget>(u"stand-in-pos-workspace"_s));
        } else {
            auto *label = waitFor<QLabel>(u"embedded-pos-access-denied"_s);
            QVERIFY(label);
            QCOMPARE(label->text(), PosText::of().posAccessDenied());
            QVERIFY(!navigator->findChild<QWidget *>(u"stand-in-pos-workspace"_s));
        }
        // The coroutine holds references to this function's locals, so the screen it is waiting on
        // is closed before they go out of scope.
        VlNavigator::close(navigator->findChild<EmbeddedPosScreen *>());
    }

    void unreadableSettingsOfferRetry()
    {
        platform.preferences->failReads = true;
        const VelmoraSession opened = session({{u"Nivel"_s, u"1"_s}});
        auto run = [&]() -> QCoro::Task<> { co_await EmbeddedPosScreen::open(navigator, opened, address); };
        auto task = run();
        auto *error = waitFor<QLabel>(u"embedded-pos-config-error"_s);
        QVERIFY(error);
        QCOMPARE(error->text(), u"Não foi possível ler a configuração do POS."_s);
        // Reading has to work again before the click, because retrying reads the settings a second
        // time and would otherwise end in the same message.
        platform.preferences->failReads = false;
        QTest::mouseClick(navigator->findChild<QPushButton *>(u"embedded-pos-retry"_s), Qt::LeftButton);
        QVERIFY(waitFor<QWidget>(u"stand-in-pos-workspace"_s));
        VlNavigator::close(navigator->findChild<EmbeddedPosScreen *>());
    }

    void withNothingPluggedInTheBodyStaysEmptyAndTheWayBackWorks()
    {
        PosWorkspaceFactory::install({});
        bool done = false;
        const VelmoraSession opened = session({{u"Nivel"_s, u"1"_s}});
        auto run = [&]() -> QCoro::Task<> {
            co_await EmbeddedPosScreen::open(navigator, opened, address);
            done = true;
        };
        auto task = run();
        auto *screen = waitFor<EmbeddedPosScreen>(u"embedded-pos-screen"_s);
        QVERIFY(screen);
        QTRY_VERIFY(vlHidden<QWidget>(screen, u"embedded-pos-progress"_s));
        // The error label exists from the start and is merely hidden, so its visibility is checked
        // and not its absence.
        QVERIFY(!screen->findChild<QWidget *>(u"embedded-pos-config-error"_s)->isVisible());
        QTest::mouseClick(navigator->findChild<QToolButton *>(u"embedded-pos-back"_s), Qt::LeftButton);
        QTRY_VERIFY(done);
    }

    // The bar's back key shows its sign as a line icon as large as the other bar signs (24 pixels),
    // not the style's arrow of about 3 x 6 pixels.
    void backKeyShowsASignLargeEnoughToFind()
    {
        PosWorkspaceFactory::install({});
        bool done = false;
        const VelmoraSession opened = session({{u"Nivel"_s, u"1"_s}});
        auto run = [&]() -> QCoro::Task<> {
            co_await EmbeddedPosScreen::open(navigator, opened, address);
            done = true;
        };
        auto task = run();
        QVERIFY(waitFor<EmbeddedPosScreen>(u"embedded-pos-screen"_s));
        auto *back = navigator->findChild<QToolButton *>(u"embedded-pos-back"_s);
        QVERIFY(back);
        const QRect ink = keySignInk(back);
        // The limits lie well above the style's arrow: 3 x 6 pixels would fail both the width of
        // 14 and the height of 12.
        QVERIFY2(ink.width() >= 14 && ink.height() >= 12,
                 qPrintable(u"sign of %1 x %2 pixels"_s.arg(ink.width()).arg(ink.height())));
        QVERIFY(qAbs(ink.center().x() - back->width() / 2) <= 3);
        back->click();
        QTRY_VERIFY(done);
    }

    void expiredSessionClosesEverythingAboveAndAnswersTrue()
    {
        bool done = false;
        // Starts as false, so true at the end can only have come from open(). Level 0 is admitted
        // without a POS flag.
        bool expired = false;
        const VelmoraSession opened = session({{u"Nivel"_s, u"0"_s}});
        auto run = [&]() -> QCoro::Task<> {
            expired = co_await EmbeddedPosScreen::open(navigator, opened, address);
            done = true;
        };
        auto task = run();
        QVERIFY(waitFor<QWidget>(u"stand-in-pos-workspace"_s));
        // A POS screen pushed over the point of sale (the payment screen, say).
        auto *payment = new QLabel(u"payment"_s);
        // With this page on top, expiry has two layers to remove: the payment page and the POS
        // screen below it. The test then expects the "workspace" label on top.
        navigator->showPage(payment);
        QCOMPARE(navigator->top(), payment);

        vlRun(PosSessionNavigation::warnAndReturnToLogin());
        QTRY_VERIFY(done);
        QVERIFY(expired);
        QCOMPARE(qobject_cast<QLabel *>(navigator->top())->text(), u"workspace"_s);
        // The hook is free again once the screen has gone.
        QTRY_VERIFY(!PosSessionNavigation::hasSessionExpiredHandler());
    }
};

QTEST_MAIN(TestEmbeddedPosScreen)
#include "tst_embedded_pos_screen.moc"
