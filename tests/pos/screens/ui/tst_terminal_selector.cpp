#include "fake_backoffice.h"
#include "fake_platform.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_registry.h"
#include "pos/screens/classic_table_selection.h"
#include "pos/screens/ui/classic_terminal_selector_screen.h"
#include "test_helpers.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

FakeRow tableRow(const QString &mesa)
{
    return {{u"Mesa"_s, mesa}, {u"Descricao"_s, u"Mesa "_s + mesa}};
}

FakeRow ticketRow(const QString &mesa, const QString &type, const QString &total, const QString &talao = u"T1"_s)
{
    return {{u"Talao"_s, talao},         {u"Mesa"_s, mesa},     {u"Tipo_Documento"_s, type},
            {u"Data_Talao"_s, u"2026-03-05 10:00:00"_s}, {u"Anulado"_s, u"0"_s}, {u"Fechado"_s, u"0"_s},
            {u"Estado"_s, u"A"_s},       {u"Total"_s, total}};
}

} // namespace

class TestTerminalSelector : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};
    QList<FakeRow> _tables;
    QList<FakeRow> _open;
    FakeSoapReply::Mode _tablesMode = FakeSoapReply::Mode::Normal;

    GlobalData session() const
    {
        return GlobalData(u"E1"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

    // A page shown and loaded.
    std::unique_ptr<ClassicTerminalSelectorScreen> openPage(PosTerminal terminal = PosTerminal::restaurante,
                                                            int tables = 10)
    {
        auto page = std::make_unique<ClassicTerminalSelectorScreen>(session(), terminal, u"0"_s, u"FS"_s, tables);
        page->resize(1000, 700);
        page->show();
        if (!QTest::qWaitFor([&] { return !page->isLoading(); }, 10000))
            qWarning("the tables were not read in time");
        return page;
    }

    void press(ClassicTerminalSelectorScreen &page, const QStringList &keys)
    {
        for (const QString &k : keys)
            page.findChild<QPushButton *>(u"selector-key-"_s + k)->click();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _server.trustCaForThisProcess();
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        vlRun(VlTranslations::load());
    }

    void init()
    {
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        VlTimings::reset();
        VlTimings::current().posRequest = 3000ms;
        _server.clearRequests();
        _tables = {tableRow(u"1"_s), tableRow(u"2"_s), tableRow(u"7"_s), tableRow(u"12"_s)};
        _open.clear();
        _tablesMode = FakeSoapReply::Mode::Normal;
        _server.setHandler(u"POS.Tables"_s, [this](const FakeSoapRequest &) {
            if (_tablesMode != FakeSoapReply::Mode::Normal)
                return FakeSoapReply::withMode(_tablesMode);
            return FakeSoapReply::rows(_tables, u"Table"_s);
        });
        _server.setHandler(u"POS.Get"_s, [this](const FakeSoapRequest &) {
            return FakeSoapReply::rows(_open, u"Table"_s);
        });
    }

    void offeredTables_data()
    {
        QTest::addColumn<QStringList>("mesas");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("expected");
        QStringList defaults;
        for (int i = 0; i <= 10; ++i)
            defaults << QString::number(i);
        QTest::newRow("clean and sorted") << QStringList{u"05"_s, u"5"_s, u"0"_s, u"12"_s, u"abc"_s, u"-3"_s, u"9"_s}
                                          << int(FakeSoapReply::Mode::Normal)
                                          << QStringList{u"0"_s, u"5"_s, u"9"_s, u"12"_s};
        QTest::newRow("only table 0") << QStringList{u"0"_s} << int(FakeSoapReply::Mode::Normal) << defaults;
        QTest::newRow("empty reply") << QStringList{} << int(FakeSoapReply::Mode::Normal) << defaults;
        QTest::newRow("server fault") << QStringList{} << int(FakeSoapReply::Mode::Fault500) << defaults;
        QTest::newRow("not xml") << QStringList{} << int(FakeSoapReply::Mode::NotXml200) << defaults;
    }

    void offeredTables()
    {
        QFETCH(QStringList, mesas);
        QFETCH(int, mode);
        QFETCH(QStringList, expected);
        _tables.clear();
        for (const QString &m : mesas)
            _tables << tableRow(m);
        _tablesMode = FakeSoapReply::Mode(mode);
        auto page = openPage();
        QCOMPARE(page->tables(), expected);
        QCOMPARE(page->messageText(), QString()); // a failed read is not reported
        for (const QString &t : expected)
            QVERIFY(page->tableButton(t));
        // Both reads went out, in order.
        const QList<FakeSoapRequest> requests = _server.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].action(), u"POS.Tables"_s);
        QCOMPARE(requests[0].job.value(u"Query"_s), u"%"_s);
        QCOMPARE(requests[1].action(), u"POS.Get"_s);
        QCOMPARE(requests[1].job.value(u"Version"_s), u"0.1"_s);
    }

    void openTablesShowTheirAmounts()
    {
        _tables = {tableRow(u"3"_s), tableRow(u"4"_s), tableRow(u"7"_s), tableRow(u"8"_s)};
        _open = {ticketRow(u"07"_s, u"fs"_s, u"12,5"_s), ticketRow(u"3"_s, u"FS"_s, u"0"_s),
                 ticketRow(u"4"_s, u"FT"_s, u"8,00"_s), ticketRow(u"8"_s, u"FS"_s, u"5"_s, QString())};
        auto page = openPage();
        ClassicTableButton *seven = page->tableButton(u"7"_s);
        QVERIFY(seven);
        QCOMPARE(seven->numberText(), u"07"_s);
        QCOMPARE(seven->amountText(), u"12,50 €"_s);
        QVERIFY(seven->isOpen());
        QCOMPARE(seven->accessibleName(), u"Mesa 07, 12,50 €"_s);
        QCOMPARE(page->tableButton(u"3"_s)->amountText(), u"Livre"_s);
        QVERIFY(page->tableButton(u"3"_s)->isOpen()); // open with nothing to pay: still warm
        QVERIFY(!page->tableButton(u"4"_s)->isOpen()); // another document type
        QVERIFY(!page->tableButton(u"8"_s)->isOpen()); // no ticket number
        QCOMPARE(page->tableButton(u"4"_s)->amountText(), u"Livre"_s);
    }

    void openAmountFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("amount");
        QTest::newRow("Total comma") << u"Total"_s << u"1 234,5"_s << 1234.5;
        QTest::newRow("Valor_Total") << u"Valor_Total"_s << u"3.25"_s << 3.25;
        QTest::newRow("Valor") << u"Valor"_s << u"7"_s << 7.0;
        QTest::newRow("unreadable") << u"Total"_s << u"abc"_s << 0.0;
        QTest::newRow("missing") << u"Outro"_s << u"9"_s << 0.0;
    }

    void openAmountFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(double, amount);
        QCOMPARE(classicOpenAmount({{field, value}}), amount);
    }

    void typingChoosesAListedTable()
    {
        auto page = openPage();
        std::optional<std::optional<QString>> answer;
        connect(page.get(), &ClassicTerminalSelectorScreen::finished, this,
                [&](std::optional<QString> a) { answer = a; });
        press(*page, {u"C"_s, u"9"_s, u"9"_s});
        page->findChild<QPushButton *>(u"selector-open"_s)->click();
        QCOMPARE(page->messageText(), u"Selecione uma mesa cadastrada."_s);
        QVERIFY(!answer);
        press(*page, {u"C"_s});
        QCOMPARE(page->messageText(), QString()); // a key clears the message
        press(*page, {u"0"_s, u"0"_s, u"7"_s});
        page->findChild<QPushButton *>(u"selector-open"_s)->click();
        QVERIFY(answer);
        QCOMPARE(*answer, std::optional<QString>(u"7"_s));
    }

    void keypadLimits()
    {
        auto page = openPage();
        press(*page, {u"C"_s, u"⌫"_s});
        QCOMPARE(page->number(), QString());
        press(*page, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"0"_s, u"1"_s});
        QCOMPARE(page->number(), u"1234567890"_s);
        press(*page, {u"⌫"_s});
        QCOMPARE(page->number(), u"123456789"_s);
    }

    void tableButtonChoosesItsTable()
    {
        auto page = openPage();
        std::optional<QString> answer;
        connect(page.get(), &ClassicTerminalSelectorScreen::finished, this,
                [&](std::optional<QString> a) { answer = a; });
        QTest::mouseClick(page->tableButton(u"12"_s), Qt::LeftButton);
        QCOMPARE(answer, std::optional<QString>(u"12"_s));
    }

    void refreshIgnoredWhileLoading()
    {
        auto page = openPage();
        _server.clearRequests();
        _server.setHandler(u"POS.Tables"_s, [this](const FakeSoapRequest &) {
            FakeSoapReply reply = FakeSoapReply::rows(_tables, u"Table"_s);
            reply.mode = FakeSoapReply::Mode::Delay;
            reply.delayMs = 300;
            return reply;
        });
        auto *refresh = page->findChild<QToolButton *>(u"refresh-tables"_s);
        QCOMPARE(refresh->toolTip(), u"Atualizar mesas"_s);
        refresh->click();
        QVERIFY(page->isLoading());
        QVERIFY(!refresh->isEnabled());
        page->_loadTables(); // a second press while the read runs
        press(*page, {u"5"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 10000);
        QCOMPARE(_server.requestsFor(u"POS.Tables"_s).size(), 1);
        QCOMPARE(page->number(), u"0"_s); // keys do nothing while loading
    }

    void commandCardMode()
    {
        auto page = std::make_unique<ClassicTerminalSelectorScreen>(session(), PosTerminal::balcao, QString(),
                                                                    u"FS"_s, 10);
        page->resize(800, 600);
        page->show();
        QCOMPARE(page->title(), u"POS 3 · Cartão / comanda"_s);
        QVERIFY(!page->findChild<QToolButton *>(u"refresh-tables"_s));
        std::optional<QString> answer;
        connect(page.get(), &ClassicTerminalSelectorScreen::finished, this,
                [&](std::optional<QString> a) { answer = a; });
        page->findChild<QPushButton *>(u"selector-open"_s)->click();
        QCOMPARE(page->messageText(), u"Indique entre 1 e 6 dígitos numéricos."_s);
        press(*page, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s});
        QCOMPARE(page->number(), u"123456"_s);
        page->findChild<QPushButton *>(u"selector-open"_s)->click();
        QCOMPARE(answer, std::optional<QString>(u"123456"_s));
        QVERIFY(_server.requests().isEmpty()); // nothing is read in this mode
    }

    void titlesNameTheTerminal_data()
    {
        QTest::addColumn<int>("terminal");
        QTest::addColumn<QString>("title");
        QTest::newRow("restaurante") << int(PosTerminal::restaurante) << u"POS 1 · Mesa"_s;
        QTest::newRow("restaurante2") << int(PosTerminal::restaurante2) << u"POS 2 · Mesa"_s;
        QTest::newRow("varejo") << int(PosTerminal::varejo) << u"POS 4 · Cartão / comanda"_s;
    }

    void titlesNameTheTerminal()
    {
        QFETCH(int, terminal);
        QFETCH(QString, title);
        ClassicTerminalSelectorScreen page(session(), PosTerminal(terminal), QString(), u"FS"_s, 10);
        QCOMPARE(page.title(), title);
    }

    void chooseAnswersNothingOnBack()
    {
        QWidget window;
        window.resize(1000, 700);
        window.show();
        auto task = ClassicTerminalSelectorScreen::choose(&window, session(), PosTerminal::restaurante, u"3"_s,
                                                          u"FS"_s, 10);
        auto *page = window.findChild<ClassicTerminalSelectorScreen *>();
        QVERIFY(page);
        QCOMPARE(page->geometry(), window.rect());
        QCOMPARE(page->number(), u"3"_s);
        page->findChild<QToolButton *>(u"back"_s)->click();
        QCOMPARE(vlRun(std::move(task), 5000), std::optional<QString>());
    }

    void chooseAnswersNothingWhenTheWindowCloses()
    {
        auto window = std::make_unique<QWidget>();
        window->show();
        auto task = ClassicTerminalSelectorScreen::choose(window.get(), session(), PosTerminal::restaurante, u"3"_s,
                                                          u"FS"_s, 10);
        window.reset();
        QCOMPARE(vlRun(std::move(task), 5000), std::optional<QString>());
    }
};

QTEST_MAIN(TestTerminalSelector)
#include "tst_terminal_selector.moc"
