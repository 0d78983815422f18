// The table selector, the point of sale's configuration and the dashboard in each language the
// program ships, judged as the walk judges a screen: every text whole (not cut, clipped or
// missing a glyph) and none running into another text or a control. The walk visits them in only
// three languages a day.
#include "fake_backoffice.h"
#include "fake_components.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "fake_workspace_data.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_translation_assets.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/app_lifecycle.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/ui/vl_navigator.h"
#include "platform/platform_registry.h"
#include "pos/screens/ui/classic_terminal_selector_screen.h"
#include "pos/screens/ui/config_screen.h"
#include "shipped_assets.h"
#include "system/walk_fit.h"
#include "workspace/ui/home_dashboard.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One row as the POS.Tables answer lists it; `mesa` serves both as the key and inside the
// description, so "5" gives "Mesa 5".
FakeRow tableRow(const QString &mesa)
{
    return {{u"Mesa"_s, mesa}, {u"Descricao"_s, u"Mesa "_s + mesa}};
}

// A ticket on table `mesa`, matched to a `tableRow` by the same Mesa value. `total` is text with a
// decimal comma, as in "87,2".
FakeRow ticketRow(const QString &mesa, const QString &total, const QString &talao)
{
    return {{u"Talao"_s, talao},
            {u"Mesa"_s, mesa},
            {u"Tipo_Documento"_s, u"FS"_s},
            {u"Data_Talao"_s, u"2026-03-05 10:00:00"_s},
            {u"Anulado"_s, u"0"_s},
            {u"Fechado"_s, u"0"_s},
            {u"Estado"_s, u"A"_s},
            {u"Total"_s, total}};
}

// The shipped texts in force in language until the answer goes.
[[nodiscard]] auto speaking(const QString &language)
{
    vlLoadShippedTranslations();
    PosLocaleController::useConfiguredCode(language);
    WalkFit::watch();
    // The caller must keep the guard in a named variable: a discarded one would undo the language
    // at once. It also runs when a QVERIFY fails and returns early, so one language doesn't leak
    // into the next row.
    return qScopeGuard([] {
        PosLocaleController::followDevice();
        PosTranslationAssets::clear();
        VlTranslations::clear();
    });
}

// Crosses each shipped language with each state, naming rows like "pt, tables". The default is a
// list holding one empty string, not an empty list: the inner loop must run once per language to
// add a row, which is then named by the code alone.
void addLanguages(const QStringList &cases = {QString()})
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("state");
    for (const QString &code : vlShippedLanguages())
        for (const QString &state : cases)
            QTest::addRow("%s%s%s", qPrintable(code), state.isEmpty() ? "" : ", ", qPrintable(state)) << code << state;
}

} // namespace

// The server is started once and serves every test; the point of sale, platform and components are
// renewed by `init` before each data row, so a row starts from the same tables and tickets
// whatever ran before it.
class TestScreensInEveryLanguage : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePosBackoffice _pos;
    FakePlatform _platform{};
    FakeComponents _components{};

    // Reads the server's address when called, so it is only of use after `initTestCase` has
    // started the server.
    GlobalData session() const
    {
        return GlobalData(u"E1"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends Qt's standard paths to its test locations, so the screens don't read or write the
        // user's own settings there.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _server.trustCaForThisProcess();
        // Fixes the language that `followDevice` goes back to between rows, whatever the locale of
        // the machine.
        PosLocaleController::overrideDeviceLocale(QLocale(u"pt_PT"_s));
    }

    void init()
    {
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        _components = installFakeComponents();
        AppLifecycle::instance().report(AppLifecycleState::resumed);
        VlTimings::reset();
        VlTimings::current().posRequest = 3000ms;
        _pos = FakePosBackoffice();
        _pos.install(_server);
        QList<FakeRow> tables;
        for (int mesa = 1; mesa <= 16; ++mesa)
            tables << tableRow(QString::number(mesa));
        // The list is captured by value because the handler answers long after this function's
        // local has gone.
        _server.setHandler(u"POS.Tables"_s,
                           [tables](const FakeSoapRequest &) { return FakeSoapReply::rows(tables, u"Table"_s); });
        // Open tables with amounts as long as a busy evening's, and one with nothing to pay.
        _server.setHandler(u"POS.Get"_s, [](const FakeSoapRequest &) {
            // Tables 2, 5 and 11 have a ticket and the other thirteen have none, so one page shows
            // both kinds of button.
            return FakeSoapReply::rows({ticketRow(u"2"_s, u"1234,5"_s, u"T1"_s), ticketRow(u"5"_s, u"87,2"_s, u"T2"_s),
                                        ticketRow(u"11"_s, u"0"_s, u"T3"_s)},
                                       u"Table"_s);
        });
    }

    void cleanup() { PlatformRegistry::instance().clear(); }

    // The restaurant's tables with their amounts, and the command-card page with its registration.
    void tableSelector_data() { addLanguages({u"tables"_s, u"command card"_s}); }
    void tableSelector()
    {
        QFETCH(QString, language);
        QFETCH(QString, state);
        // Declared before the page, so it is destroyed after it: the language is in force from the
        // page's construction until its destruction.
        const auto restore = speaking(language);
        const bool cards = state == u"command card"_s;
        ClassicTerminalSelectorScreen page(session(), cards ? PosTerminal::balcao : PosTerminal::restaurante,
                                           cards ? QString() : u"0"_s, u"FS"_s, 16);
        page.resize(1000, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        if (cards) {
            auto *registration = page.findChild<QPushButton *>(u"selector-registration"_s);
            QVERIFY(registration);
            registration->click();
            QVERIFY(page.isRegistrationShown());
        } else {
            // The tables come from the server, so the page is judged only once loading ends. Table
            // 2 has a ticket from `init`; finding it open proves the answer arrived, since a page
            // without tables could pass the fit check with little on it.
            QVERIFY(QTest::qWaitFor([&page] { return !page.isLoading(); }, 10000));
            QVERIFY(page.tableButton(u"2"_s) && page.tableButton(u"2"_s)->isOpen());
        }
        const QStringList faults = WalkFit::faults(&page);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The point of sale's configuration as it opens without a PIN: every section of its form.
    void configuration_data() { addLanguages(); }
    void configuration()
    {
        QFETCH(QString, language);
        const auto restore = speaking(language);
        VlNavigator navigator;
        navigator.resize(1280, 800);
        navigator.showPage(new QLabel(u"below"_s));
        navigator.show();
        auto *screen = new ConfigScreen;
        navigator.showPage(screen);
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        // The form is looked up again on each turn, as it may not exist yet when the screen is
        // first shown.
        QVERIFY(QTest::qWaitFor(
            [screen] {
                auto *form = screen->findChild<QWidget *>(u"config-form"_s);
                return form && form->isVisible();
            },
            5000));
        // Lets the event loop run a little longer, so that layout work still queued when the form
        // appears is done before the texts are measured.
        QTest::qWait(50);
        const QStringList faults = WalkFit::faults(&navigator);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The dashboard's tiles and charts at the widths of a tablet held either way and a phone.
    void dashboard_data() { addLanguages({u"900"_s, u"700"_s, u"360"_s}); }
    // Here the state is the width in pixels, carried as text so that it can share `addLanguages`.
    void dashboard()
    {
        QFETCH(QString, language);
        QFETCH(QString, state);
        const auto restore = speaking(language);
        const VelmoraRows rows = FakeWorkspaceData::homeRecords();
        HomeDashboard dashboard;
        dashboard.setRows(rows);
        const int width = state.toInt();
        // Takes the height the dashboard asks for at this width, so that a text found cut is a
        // fault of its layout and not of a window too short for it.
        dashboard.resize(width, dashboard.heightForWidth(width));
        dashboard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dashboard));
        // Without tiles there would be few texts to judge and the check below could pass for
        // nothing.
        QVERIFY(dashboard.tileCount() > 0);
        const QStringList faults = WalkFit::faults(&dashboard);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(TestScreensInEveryLanguage)
#include "tst_screens_in_every_language.moc"
