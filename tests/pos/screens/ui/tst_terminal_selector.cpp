/*
 * Drives the table and card selector page and the camera scanner page against an in-process fake
 * backoffice and a fake platform, checking what the pages show, what they answer and which
 * requests they send. The fixture is rebuilt before each run, and its request handlers read shared
 * lists at the moment a request arrives, so a test fills those lists first and opens the page
 * afterwards. Answers come back in two ways: through the page's finished signal, captured into a
 * local optional, or through the task returned by choose() or scan(), which vlRun drives to its
 * end. Many tests call underscore-prefixed methods directly, to reach guards that a disabled or
 * absent button would hide.
 */
#include "fake_backoffice.h"
#include "fake_backoffice_hostile.h"
#include "fake_components.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/ui/vl_page_bar.h"
#include "key_sign.h"
#include "platform/platform_registry.h"
#include "pos/core/pos_command_service.h"
#include "pos/core/pos_session_navigation.h"
#include "pos/screens/classic_table_selection.h"
#include "pos/screens/ui/classic_command_scanner_screen.h"
#include "pos/screens/ui/classic_terminal_selector_screen.h"
#include "test_helpers.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The number goes in as raw text, so a test can also offer "05", "abc" or "-3" and see how the
// page cleans the list.
FakeRow tableRow(const QString &mesa)
{
    return {{u"Mesa"_s, mesa}, {u"Descricao"_s, u"Mesa "_s + mesa}};
}

// An open ticket as POS.Get lists it. The total stays text so that "12,5" reaches the page's own
// amount parsing, and an empty talao gives a row without a ticket number.
FakeRow ticketRow(const QString &mesa, const QString &type, const QString &total, const QString &talao = u"T1"_s)
{
    return {{u"Talao"_s, talao},         {u"Mesa"_s, mesa},     {u"Tipo_Documento"_s, type},
            {u"Data_Talao"_s, u"2026-03-05 10:00:00"_s}, {u"Anulado"_s, u"0"_s}, {u"Fechado"_s, u"0"_s},
            {u"Estado"_s, u"A"_s},       {u"Total"_s, total}};
}

// The confirmation of a POS.Command request, with whatever differs from a true one.
QString commandAck(const FakeSoapRequest &req, const QString &comId)
{
    // Operation and Table echo the request, so the ComId passed in decides whether the reply still
    // belongs to it. With "outro" the reply is well formed and says OK, yet answers another
    // request.
    return u"<PosCommand><Command_Contract>1</Command_Contract><Status>OK</Status><ComId>"_s + comId +
           u"</ComId><Operation>"_s + req.job.value(u"Query"_s) + u"</Operation><Table>"_s +
           req.field(u"Table"_s) + u"</Table><Talao>T9</Talao><Name>x</Name><Phone>y</Phone></PosCommand>"_s;
}

// Travels through the test tables as an int column and is cast back where it is used.
enum class CardFailure { Fault, NotXml, Unsupported, WrongComId };

FakeSoapReply failingCommandReply(CardFailure failure, const FakeSoapRequest &req)
{
    // There is no default branch, so a compiler can warn when an enumerator is added and not
    // handled here. The return after the switch serves values outside the enum.
    switch (failure) {
    case CardFailure::Fault:
        return FakeSoapReply::fault(u"Erro interno"_s);
    case CardFailure::NotXml:
        return FakeSoapReply::withMode(FakeSoapReply::Mode::NotXml200);
    case CardFailure::Unsupported:
        // A valid reply of the wrong shape: a list of rows where a PosCommand document is
        // expected.
        return FakeSoapReply::rows({{{u"Mesa"_s, u"1"_s}}});
    case CardFailure::WrongComId:
        return FakeSoapReply::xml(commandAck(req, u"outro"_s));
    }
    return {};
}

// Null when no such child exists. controlsFollowTheTerminal uses that to prove a control was not
// built; most other callers dereference the result at once, so a renamed object shows up as a
// crash.
template <typename W>
W *child(QWidget *parent, const QString &name)
{
    return parent->findChild<W *>(name);
}

} // namespace

// QtTest runs initTestCase() once and init() before each test function, and again before each row
// of a _data function. The server therefore lives through the whole run, while the rows, reply
// mode and stored cards start afresh every time.
class TestTerminalSelector : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    // Holds the command cards and tickets behind POS.Command. Tests look into it after a request
    // to see what the server really stored, not just what the page shows.
    FakePosBackoffice _pos;
    FakePlatform _platform{};
    // Read by the handlers from init() through this, so a change takes effect with the next
    // request and no handler has to be set again.
    QList<FakeRow> _tables;
    QList<FakeRow> _open;
    // Anything but Normal makes POS.Tables answer with that failure, whatever _tables holds.
    FakeSoapReply::Mode _tablesMode = FakeSoapReply::Mode::Normal;

    GlobalData session() const
    {
        // The last argument is the address of the running fake, so the server must have been
        // started before a session is built.
        return GlobalData(u"E1"_s, u"11111111-aaaa-bbbb-cccc-000000000001"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

    // A page shown and loaded.
    std::unique_ptr<ClassicTerminalSelectorScreen> openPage(PosTerminal terminal = PosTerminal::restaurante,
                                                            int tables = 10)
    {
        // The page starts with the number "0", which is why tests that type a table press "C"
        // first.
        auto page = std::make_unique<ClassicTerminalSelectorScreen>(session(), terminal, u"0"_s, u"FS"_s, tables);
        page->resize(1000, 700);
        page->show();
        // Waits by running the event loop, which the replies need to arrive. A timeout just warns,
        // because QVERIFY returns without a value and cannot be used in a function that returns a
        // page.
        if (!QTest::qWaitFor([&] { return !page->isLoading(); }, 10000))
            qWarning("the tables were not read in time");
        return page;
    }

    // A command-card page on its own window, shown.
    std::unique_ptr<ClassicTerminalSelectorScreen> openCardPage(PosTerminal terminal = PosTerminal::balcao,
                                                                const QString &number = QString())
    {
        // Does not wait: a card page reads nothing when it opens. With the default empty number,
        // showing the registration reads nothing either, while a preset number such as "42" is
        // read at that moment.
        auto page = std::make_unique<ClassicTerminalSelectorScreen>(session(), terminal, number, u"FS"_s, 10);
        page->resize(1000, 700);
        page->show();
        return page;
    }

    // A QVERIFY that fails in a helper marks the test as failed but returns from the helper alone;
    // the calling test goes on with its next line.
    static void waitIdle(ClassicTerminalSelectorScreen &page)
    {
        QVERIFY(QTest::qWaitFor([&] { return !page.isLoading(); }, 10000));
    }

    // Shows the registration panel of a page whose number is not a card yet (nothing is read).
    static void showRegistration(ClassicTerminalSelectorScreen &page)
    {
        // The panel is checked straight after the click, so the page has to show it before any
        // reply arrives.
        child<QPushButton>(&page, u"selector-registration"_s)->click();
        QVERIFY(page.isRegistrationShown());
    }

    // Keys are found by their label, so "C" and "⌫" work like digits. click() runs the page's
    // handler before it returns, which lets a test check the number on the next line.
    void press(ClassicTerminalSelectorScreen &page, const QStringList &keys)
    {
        for (const QString &k : keys)
            page.findChild<QPushButton *>(u"selector-key-"_s + k)->click();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to Qt's test locations, so a run leaves the user's own settings
        // and data alone.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _server.trustCaForThisProcess();
        // The tests compare Portuguese texts and amounts such as "12,50 €", so the language cannot
        // be left to the machine they run on.
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        // The translations load asynchronously; they must be in place before the first page builds
        // its texts.
        vlRun(VlTranslations::load());
    }

    void init()
    {
        // Drops whatever an earlier test registered. The "no scanner component" row depends on
        // this, as it expects to find no scanner at all.
        PlatformRegistry::instance().clear();
        // Installed after the registry is cleared, since clearing afterwards would take the fakes
        // out again.
        _platform = FakePlatform::install();
        VlTimings::reset();
        // Set after reset(), which would undo it. 3000 ms for each of the two reads on opening
        // adds up to 6000 ms, still inside the 10000 ms that the waiting helpers allow.
        VlTimings::current().posRequest = 3000ms;
        _server.clearRequests();
        _pos = FakePosBackoffice();
        // The new fake has to be installed again because the assignment above replaced the one
        // that served the previous test.
        _pos.install(_server);
        // More than just table 0, so the page offers these four and not its numbered defaults.
        _tables = {tableRow(u"1"_s), tableRow(u"2"_s), tableRow(u"7"_s), tableRow(u"12"_s)};
        _open.clear();
        _tablesMode = FakeSoapReply::Mode::Normal;
        // Setting a handler replaces the one for the same action, which later tests use to delay
        // or break a single request.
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
        // What the page falls back to when the server gives no usable list: table 0 plus as many
        // as the count it was built with. openPage() passes 10, so this runs from "0" to "10",
        // eleven entries.
        QStringList defaults;
        for (int i = 0; i <= 10; ++i)
            defaults << QString::number(i);
        // "05" and "5" are the same table and appear once, "abc" and "-3" are dropped, and the
        // order is by number: sorted as text, "12" would come before "5".
        QTest::newRow("clean and sorted") << QStringList{u"05"_s, u"5"_s, u"0"_s, u"12"_s, u"abc"_s, u"-3"_s, u"9"_s}
                                          << int(FakeSoapReply::Mode::Normal)
                                          << QStringList{u"0"_s, u"5"_s, u"9"_s, u"12"_s};
        // A list holding nothing but table 0 counts as no list, so it gives the same defaults as
        // an empty or failed read.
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
        // init() has already put four tables in; they must go before the row's own are added.
        _tables.clear();
        for (const QString &m : mesas)
            _tables << tableRow(m);
        _tablesMode = FakeSoapReply::Mode(mode);
        // Opened last, because showing the page starts the read and the rows and mode must be set
        // by then.
        auto page = openPage();
        QCOMPARE(page->tables(), expected);
        QCOMPARE(page->messageText(), QString()); // a failed read is not reported
        for (const QString &t : expected)
            QVERIFY(page->tableButton(t));
        // Both reads went out, in order.
        const QList<FakeSoapRequest> requests = _server.requests();
        // Also holds for the failing rows: a failed POS.Tables does not stop the page from asking
        // for the open tickets.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].action(), u"POS.Tables"_s);
        QCOMPARE(requests[0].job.value(u"Query"_s), u"%"_s);
        QCOMPARE(requests[1].action(), u"POS.Get"_s);
        QCOMPARE(requests[1].job.value(u"Version"_s), u"0.1"_s);
    }

    void openTablesShowTheirAmounts()
    {
        _tables = {tableRow(u"3"_s), tableRow(u"4"_s), tableRow(u"7"_s), tableRow(u"8"_s)};
        // Tickets are matched by table number and by the page's document type "FS". "07" finds
        // table 7 and "fs" counts as "FS", while the "FT" ticket and the one with an empty number
        // leave their tables free.
        _open = {ticketRow(u"07"_s, u"fs"_s, u"12,5"_s), ticketRow(u"3"_s, u"FS"_s, u"0"_s),
                 ticketRow(u"4"_s, u"FT"_s, u"8,00"_s), ticketRow(u"8"_s, u"FS"_s, u"5"_s, QString())};
        auto page = openPage();
        ClassicTableButton *seven = page->tableButton(u"7"_s);
        QVERIFY(seven);
        // Shown with two digits although the table is listed as "7".
        QCOMPARE(seven->numberText(), u"07"_s);
        // "12,5" is 1250 cents, and is shown with both decimals.
        QCOMPARE(seven->amountText(), u"12,50 €"_s);
        QVERIFY(seven->isOpen());
        QCOMPARE(seven->accessibleName(), u"Mesa 07, 12,50 €"_s);
        // A zero total reads as free in the text, yet the button still counts as open: the two are
        // separate facts.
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
        QTest::addColumn<qint64>("cents");
        // The space groups thousands and the comma is the decimal mark: 1234.5 becomes 123450
        // cents.
        QTest::newRow("Total comma") << u"Total"_s << u"1 234,5"_s << qint64(123450);
        // With both marks present, the point groups and the comma divides: 1234.56 becomes 123456
        // cents.
        QTest::newRow("grouped thousands") << u"Total"_s << u"1.234,56"_s << qint64(123456);
        // Without a comma, the point is the decimal mark, so "3.25" is 325 cents and not 325
        // euros.
        QTest::newRow("Valor_Total") << u"Valor_Total"_s << u"3.25"_s << qint64(325);
        QTest::newRow("Valor_Linha_Total") << u"Valor_Linha_Total"_s << u"0,1"_s << qint64(10);
        QTest::newRow("Valor") << u"Valor"_s << u"7"_s << qint64(700);
        // The nearest double to 2.675 lies just below it, so printing that double with two
        // decimals gives 2.67. Expecting 268 holds the parser to decimal arithmetic.
        QTest::newRow("third decimal half rounds up") << u"Total"_s << u"2,675"_s << qint64(268);
        // Text that is not a number gives zero cents and no error, so one bad ticket does not
        // break the whole page.
        QTest::newRow("unreadable") << u"Total"_s << u"abc"_s << qint64(0);
        // The value sits in a field that is not one of the amount fields, so it must be ignored,
        // not picked up.
        QTest::newRow("missing") << u"Outro"_s << u"9"_s << qint64(0);
    }

    void openAmountFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(qint64, cents);
        // The result is a GMP integer, so both sides are compared as decimal text.
        QCOMPARE(QString::fromStdString(classicOpenCents({{field, value}}).get_str()), QString::number(cents));
    }

    void typingChoosesAListedTable()
    {
        auto page = openPage();
        // Two levels on purpose: the outer optional says whether finished was emitted at all, the
        // inner one is the answer, which may itself be empty when a page closes without a choice.
        std::optional<std::optional<QString>> answer;
        connect(page.get(), &ClassicTerminalSelectorScreen::finished, this,
                [&](std::optional<QString> a) { answer = a; });
        // "C" removes the starting "0". Table 99 is not among 1, 2, 7 and 12, so Open must show
        // the message and emit nothing.
        press(*page, {u"C"_s, u"9"_s, u"9"_s});
        page->findChild<QPushButton *>(u"selector-open"_s)->click();
        QCOMPARE(page->messageText(), u"Selecione uma mesa cadastrada."_s);
        QVERIFY(!answer);
        press(*page, {u"C"_s});
        QCOMPARE(page->messageText(), QString()); // a key clears the message
        // "007" has to match the listed "7", and the answer is the listed form, not the typed one.
        press(*page, {u"0"_s, u"0"_s, u"7"_s});
        page->findChild<QPushButton *>(u"selector-open"_s)->click();
        QVERIFY(answer);
        QCOMPARE(*answer, std::optional<QString>(u"7"_s));
    }

    void keypadLimits()
    {
        auto page = openPage();
        // A backspace on an empty number leaves it empty.
        press(*page, {u"C"_s, u"⌫"_s});
        QCOMPARE(page->number(), QString());
        // Eleven digits are pressed; the eleventh, the second "1", is dropped because a table
        // number stops at ten.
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
        // A real mouse event on the button, so one tap on a table answers without passing through
        // the keypad or Open.
        QTest::mouseClick(page->tableButton(u"12"_s), Qt::LeftButton);
        QCOMPARE(answer, std::optional<QString>(u"12"_s));
    }

    void refreshIgnoredWhileLoading()
    {
        auto page = openPage();
        // Forgets the reads made on opening, so the count below covers the refresh alone.
        _server.clearRequests();
        // The 300 ms delay keeps the read running while the next lines press things in the middle
        // of it.
        _server.setHandler(u"POS.Tables"_s, [this](const FakeSoapRequest &) {
            FakeSoapReply reply = FakeSoapReply::rows(_tables, u"Table"_s);
            reply.mode = FakeSoapReply::Mode::Delay;
            reply.delayMs = 300;
            return reply;
        });
        auto *refresh = page->findChild<QToolButton *>(u"refresh-tables"_s);
        QCOMPARE(refresh->toolTip(), u"Atualizar mesas"_s);
        refresh->click();
        // Loading is set during the click itself, before the event loop runs again; otherwise a
        // quick second press could start another read.
        QVERIFY(page->isLoading());
        QVERIFY(!refresh->isEnabled());
        // The refresh button is disabled by now and its click would do nothing, so the method is
        // called directly to test its own guard.
        page->_loadTables(); // a second press while the read runs
        press(*page, {u"5"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 10000);
        QCOMPARE(_server.requestsFor(u"POS.Tables"_s).size(), 1);
        // Still the number the page was opened with; the "5" pressed during the read was not kept
        // for later.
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
        // Open with no number typed: the message appears and the page stays.
        page->findChild<QPushButton *>(u"selector-open"_s)->click();
        QCOMPARE(page->messageText(), u"Indique entre 1 e 6 dígitos numéricos."_s);
        // A card number stops at six digits where a table number may have ten, so the "7" is
        // dropped.
        press(*page, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s});
        QCOMPARE(page->number(), u"123456"_s);
        page->findChild<QPushButton *>(u"selector-open"_s)->click();
        QCOMPARE(answer, std::optional<QString>(u"123456"_s));
        QVERIFY(_server.requests().isEmpty()); // nothing is read in this mode
    }

    // Whether a page has the scan key and the registration controls depends on its terminal alone.
    void controlsFollowTheTerminal_data()
    {
        QTest::addColumn<int>("terminal");
        QTest::addColumn<bool>("scan");
        QTest::addColumn<bool>("registration");
        QTest::newRow("table terminal") << int(PosTerminal::restaurante) << false << false;
        QTest::newRow("single table") << int(PosTerminal::mesaZero) << false << false;
        QTest::newRow("retail card") << int(PosTerminal::varejo) << true << false;
        QTest::newRow("counter card") << int(PosTerminal::balcao) << true << true;
    }

    void controlsFollowTheTerminal()
    {
        QFETCH(int, terminal);
        QFETCH(bool, scan);
        QFETCH(bool, registration);
        auto page = openPage(PosTerminal(terminal));
        auto *scanButton = child<QPushButton>(page.get(), u"selector-scan"_s);
        // The control must be absent, not just hidden: child() gives null when it was never built.
        QCOMPARE(bool(scanButton), scan);
        if (scanButton)
            QCOMPARE(scanButton->text(), u"Ler código de barras"_s);
        auto *toggle = child<QPushButton>(page.get(), u"selector-registration"_s);
        QCOMPARE(bool(toggle), registration);
        QCOMPARE(bool(child<QLineEdit>(page.get(), u"selector-name"_s)), registration);
        // Registering is for counter terminals only, whatever calls it.
        press(*page, {u"C"_s, u"4"_s, u"2"_s});
        // Called directly because these pages have no button for it; the method has to refuse by
        // itself.
        if (!registration)
            QCOMPARE(vlRun(page->_registerCommand(), 5000), false);
        QVERIFY(_server.requestsFor(u"POS.Command"_s).isEmpty());
        // Every control is comfortably large for a finger.
        for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
            if (b->isVisibleTo(page.get()))
                QVERIFY2(b->height() >= 44 && b->width() >= 44, qPrintable(b->objectName() + b->text()));
    }

    void registrationPanel()
    {
        auto page = openCardPage();
        auto *toggle = child<QPushButton>(page.get(), u"selector-registration"_s);
        auto *panel = child<QWidget>(page.get(), u"selector-registration-panel"_s);
        QCOMPARE(toggle->text(), u"Nome / Telefone"_s);
        QVERIFY(!panel->isVisible());
        toggle->click();
        QVERIFY(panel->isVisible());
        QCOMPARE(toggle->text(), u"Ocultar cadastro facultativo"_s);
        // Opening the panel reads the typed card, and here no number has been typed.
        QVERIFY(_server.requests().isEmpty()); // no card typed: nothing to read
        auto *name = child<QLineEdit>(page.get(), u"selector-name"_s);
        auto *phone = child<QLineEdit>(page.get(), u"selector-phone"_s);
        QCOMPARE(name->maxLength(), 50);
        QCOMPARE(phone->maxLength(), 50);
        QVERIFY(phone->inputMethodHints() & Qt::ImhDialableCharactersOnly);
        QCOMPARE(phone->accessibleName(), u"Telefone"_s);
        // Typed key by key, since the capitals are put in while typing. Each word gets one, "de"
        // included.
        QTest::keyClicks(name, u"ana de sousa"_s);
        QCOMPARE(name->text(), u"Ana De Sousa"_s);
        // Beside the keypad on a wide page, under it on a narrow one.
        auto *column = child<QLineEdit>(page.get(), u"selector-number"_s)->parentWidget();
        // Layout changes arrive through the event loop, hence the retrying check. The two widgets
        // need not share a parent, so both positions are mapped to the page first; the 200 pixels
        // rule out a mere shift of the same arrangement.
        QTRY_VERIFY(panel->mapTo(page.get(), QPoint()).x() > column->mapTo(page.get(), QPoint()).x() + 200);
        // Narrowing the same page must move the panel below the keypad without it being closed and
        // shown again.
        page->resize(640, 700);
        QTRY_VERIFY(panel->mapTo(page.get(), QPoint()).y() > column->mapTo(page.get(), QPoint()).y() + 200);
        toggle->click();
        QVERIFY(!panel->isVisible());
    }

    void registrationIsReadWhenShown()
    {
        // Stores the card through the service itself, so the page later reads what a real
        // registration leaves behind. The requests are cleared next, to count just the page's own
        // read.
        vlRun(PosCommandService::registerCard(session(), u"42"_s, u"Ana Silva"_s, u"912 345 678"_s), 10000);
        _server.clearRequests();
        // The number is preset, so showing the panel is enough to send the read.
        auto page = openCardPage(PosTerminal::balcao, u"42"_s);
        child<QPushButton>(page.get(), u"selector-registration"_s)->click();
        waitIdle(*page);
        QCOMPARE(page->name(), u"Ana Silva"_s);
        QCOMPARE(page->phone(), u"912 345 678"_s);
        // Finding a registration on the server is not the same as having made one here: the flag
        // stays off after a read.
        QVERIFY(!page->isRegistered());
        const auto reads = _server.requestsFor(u"POS.Command"_s);
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads[0].job.value(u"Query"_s), u"Read"_s);
        QCOMPARE(reads[0].field(u"Table"_s), u"42"_s);
        // Another card: what was read belongs to the old one.
        press(*page, {u"7"_s});
        // The key made the number "427". Keeping the old name would risk registering it under the
        // new card.
        QCOMPARE(page->name(), QString());
        QCOMPARE(page->phone(), QString());
        // "Ler registo" reads the card now typed.
        child<QPushButton>(page.get(), u"selector-read-registration"_s)->click();
        waitIdle(*page);
        // The fake holds no card 427, and reading an unknown card is no failure: the message stays
        // empty.
        QCOMPARE(_server.requestsFor(u"POS.Command"_s).last().field(u"Table"_s), u"427"_s);
        QCOMPARE(page->messageText(), QString());
    }

    // A name or phone the server holds longer than its field shows its start and "…" in the
    // field, read-only, never cut silently; registering it again is refused before anything is
    // sent, so nothing cut goes back to the server.
    void registrationLongerThanItsFieldIsNeverCutSilently_data()
    {
        QTest::addColumn<QString>("text");
        // One character more than the 50 the fields accept, the smallest case that has to be
        // shortened.
        QTest::newRow("51 characters") << u"Ana Maria da Conceição Silva Pereira dos Santos Lda"_s;
        // Ten characters repeated 4000 times, ending in a space, which matters for the trimmed
        // comparison in the test.
        QTest::newRow("40,000 characters") << u"Ana Silva "_s.repeated(4000);
        QTest::newRow("2 MB of words") << FakeHostile::kind(u"words"_s)->text;
    }
    void registrationLongerThanItsFieldIsNeverCutSilently()
    {
        QFETCH(QString, text);
        // Put straight into the fake, since the point is what the page does with text the server
        // already holds.
        _pos.setCommandCard(u"42"_s, text, text);
        auto page = openCardPage(PosTerminal::balcao, u"42"_s);
        child<QPushButton>(page.get(), u"selector-registration"_s)->click();
        waitIdle(*page);
        for (const QString &name : {u"selector-name"_s, u"selector-phone"_s}) {
            auto *field = child<QLineEdit>(page.get(), name);
            // The failure text is limited to 80 characters because a field could otherwise print a
            // very long value.
            QVERIFY2(field->text().endsWith(u'…'), qPrintable(field->text().left(80)));
            // Without the final "…", what remains must be the exact beginning of the server's
            // text.
            QVERIFY(text.startsWith(field->text().chopped(1)));
            QVERIFY(field->isReadOnly());
        }
        // name() gives the whole text and not the shortened field, so other code can't mistake the
        // visible part for the name.
        QCOMPARE(page->name(), text.trimmed());
        // Drops the read that filled the panel; whatever POS.Command is found after this came from
        // Register.
        _server.clearRequests();
        child<QPushButton>(page.get(), u"selector-register"_s)->click();
        waitIdle(*page);
        QVERIFY(_server.requestsFor(u"POS.Command"_s).isEmpty());
        QVERIFY(!page->isRegistered());
        QCOMPARE(page->messageText(), vlTr(u"Não foi possível gravar o registo da comanda."_s));
        // Another card: the fields are the cashier's to type in again.
        press(*page, {u"7"_s});
        // Once the card changes, the shortened text is gone, and with it the reason to keep the
        // fields read-only.
        QVERIFY(!child<QLineEdit>(page.get(), u"selector-name"_s)->isReadOnly());
        QCOMPARE(page->name(), QString());
    }

    void registerSendsTrimmedValues()
    {
        auto page = openCardPage();
        showRegistration(*page);
        // Typed before the name and phone, because changing the number empties both fields. "042"
        // is sent as card "42".
        press(*page, {u"0"_s, u"4"_s, u"2"_s});
        child<QLineEdit>(page.get(), u"selector-name"_s)->setText(u"  Rui Costa "_s);
        child<QLineEdit>(page.get(), u"selector-phone"_s)->setText(u" 961 "_s);
        auto *registered = child<QLabel>(page.get(), u"selector-registered"_s);
        QVERIFY(!registered->isVisible());
        child<QPushButton>(page.get(), u"selector-register"_s)->click();
        QVERIFY(page->isLoading());
        // Disabled while the request runs, so a second tap cannot register the card twice.
        QVERIFY(!child<QPushButton>(page.get(), u"selector-register"_s)->isEnabled());
        waitIdle(*page);
        const auto sent = _server.requestsFor(u"POS.Command"_s);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].job.value(u"Query"_s), u"Register"_s);
        QCOMPARE(sent[0].field(u"Table"_s), u"42"_s);
        QCOMPARE(sent[0].field(u"Name"_s), u"Rui Costa"_s);
        QCOMPARE(sent[0].field(u"Phone"_s), u"961"_s);
        // Checks the stored pair too: both values arrive without their outer spaces.
        QCOMPARE(_pos.commandCard(u"42"_s), std::optional(qMakePair(u"Rui Costa"_s, u"961"_s)));
        QVERIFY(page->isRegistered());
        QVERIFY(registered->isVisible());
        QCOMPARE(registered->text(), u"Comanda registada."_s);
        // The field held spaces around the name; the page now shows the confirmed value in place
        // of what was typed.
        QCOMPARE(page->name(), u"Rui Costa"_s); // as the server confirmed it
        QCOMPARE(page->messageText(), QString());
        // A new card number clears the registration.
        press(*page, {u"⌫"_s});
        // One removed digit already means another card, so the flag, its label and both fields are
        // cleared together.
        QVERIFY(!page->isRegistered());
        QVERIFY(!registered->isVisible());
        QCOMPARE(page->name(), QString());
        QCOMPARE(page->phone(), QString());
    }

    void registerRefusesIncompleteInput_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message");
        // Spaces alone do not count as a name or phone, and at least one of the two is needed.
        QTest::newRow("blank name and phone") << QStringList{u"4"_s, u"2"_s} << u"  "_s << u" "_s
                                              << u"Indique o nome ou telefone da comanda."_s;
        // A name is given here, so the missing number is what stops the registration.
        QTest::newRow("no card") << QStringList{} << u"Rui"_s << QString()
                                 << u"Indique entre 1 e 6 dígitos numéricos."_s;
    }

    void registerRefusesIncompleteInput()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, message);
        auto page = openCardPage();
        showRegistration(*page);
        // The keys come first: a change of number afterwards would wipe the name and phone set
        // below.
        press(*page, keys);
        child<QLineEdit>(page.get(), u"selector-name"_s)->setText(name);
        child<QLineEdit>(page.get(), u"selector-phone"_s)->setText(phone);
        // Awaited directly to see the returned false as well as the message; the refusal comes
        // before anything is sent.
        QCOMPARE(vlRun(page->_registerCommand(), 5000), false);
        QCOMPARE(page->messageText(), message);
        QVERIFY(_server.requestsFor(u"POS.Command"_s).isEmpty());
    }

    void commandFailuresAreShown_data()
    {
        QTest::addColumn<bool>("registering");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        const QString readFailed = u"Não foi possível ler o registo da comanda."_s;
        const QString saveFailed = u"Não foi possível gravar o registo da comanda."_s;
        QTest::newRow("read, fault") << false << int(CardFailure::Fault) << readFailed;
        QTest::newRow("read, not xml") << false << int(CardFailure::NotXml) << readFailed;
        QTest::newRow("read, unsupported") << false << int(CardFailure::Unsupported) << readFailed;
        // The reply says OK but carries another ComId. Taking it would show the registration of
        // some other request.
        QTest::newRow("read, other request") << false << int(CardFailure::WrongComId) << readFailed;
        QTest::newRow("register, fault") << true << int(CardFailure::Fault) << saveFailed;
        QTest::newRow("register, unsupported") << true << int(CardFailure::Unsupported) << saveFailed;
        QTest::newRow("register, other request") << true << int(CardFailure::WrongComId) << saveFailed;
    }

    void commandFailuresAreShown()
    {
        QFETCH(bool, registering);
        QFETCH(int, failure);
        QFETCH(QString, message);
        // Captured by value: the handler stays with the server after this function has returned.
        _server.setHandler(u"POS.Command"_s, [failure](const FakeSoapRequest &req) {
            return failingCommandReply(CardFailure(failure), req);
        });
        auto page = openCardPage(PosTerminal::balcao, u"42"_s);
        std::optional<QString> answer;
        connect(page.get(), &ClassicTerminalSelectorScreen::finished, this,
                [&](std::optional<QString> a) { answer = a; });
        showRegistration(*page); // reads the card typed
        waitIdle(*page);
        if (registering) {
            // Filled in after the failed read has ended, so that the read cannot touch what is
            // typed here.
            child<QLineEdit>(page.get(), u"selector-name"_s)->setText(u"Rui"_s);
            // Open registers first and stays when the registration is not confirmed.
            child<QPushButton>(page.get(), u"selector-open"_s)->click();
            waitIdle(*page);
            // The first command was the read made when the panel opened, so the last one is
            // checked.
            QCOMPARE(_server.requestsFor(u"POS.Command"_s).last().job.value(u"Query"_s), u"Register"_s);
            QVERIFY(!page->isRegistered());
        }
        // For the register rows, the message of the failed save has replaced the one of the failed
        // read.
        QCOMPARE(page->messageText(), message);
        // The card must not be chosen when its registration failed; the page stays open and Open
        // can be pressed again.
        QVERIFY(!answer);
        QVERIFY(page->isVisible());
        QVERIFY(child<QPushButton>(page.get(), u"selector-open"_s)->isEnabled());
    }

    void openRegistersFirst()
    {
        auto page = openCardPage();
        std::optional<QString> answer;
        connect(page.get(), &ClassicTerminalSelectorScreen::finished, this,
                [&](std::optional<QString> a) { answer = a; });
        showRegistration(*page);
        press(*page, {u"1"_s, u"5"_s});
        // The phone alone is enough for a registration.
        child<QLineEdit>(page.get(), u"selector-phone"_s)->setText(u"210000000"_s);
        child<QPushButton>(page.get(), u"selector-open"_s)->click();
        // The answer arrives after the server has confirmed, so it cannot be checked right after
        // the click.
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        QCOMPARE(*answer, u"15"_s);
        // That one request is the registration: typing a number while the panel is open does not
        // read the card.
        QCOMPARE(_server.requestsFor(u"POS.Command"_s).size(), 1);
        QCOMPARE(_pos.commandCard(u"15"_s), std::optional(qMakePair(QString(), u"210000000"_s)));
        QVERIFY(_pos.openTicketOf(u"15"_s)); // the server opened the card's ticket
    }

    void openWithEmptyRegistrationJustChooses()
    {
        auto page = openCardPage();
        std::optional<QString> answer;
        connect(page.get(), &ClassicTerminalSelectorScreen::finished, this,
                [&](std::optional<QString> a) { answer = a; });
        showRegistration(*page);
        press(*page, {u"9"_s});
        child<QPushButton>(page.get(), u"selector-open"_s)->click();
        // Both fields are empty, so there is nothing to register and the answer is there as soon
        // as the click returns.
        QCOMPARE(answer, std::optional<QString>(u"9"_s));
        QVERIFY(_server.requestsFor(u"POS.Command"_s).isEmpty());
    }

    // Captures of the camera, one list of raw values each, and what the page answers.
    void scannerTakesTheFirstCardCode_data()
    {
        // Each inner list is one detection, which may hold several codes seen at once.
        QTest::addColumn<QList<QStringList>>("captures");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("rejected");
        QTest::newRow("rejected, then a card") << QList<QStringList>{{u"ABC-123"_s}, {u"4711"_s}} << u"4711"_s
                                               << u"ABC-123"_s;
        // The blank value is passed over without being reported as refused, and " 42 " is accepted
        // as "42".
        QTest::newRow("blank skipped, spaces trimmed")
            << QList<QStringList>{{u"  "_s, u" 42 "_s}} << u"42"_s << QString();
        // Both codes come in one capture: a refused code must not end the search through the rest
        // of it.
        QTest::newRow("seven digits refused, next code taken")
            << QList<QStringList>{{u"1234567"_s, u"123456"_s}} << u"123456"_s << u"1234567"_s;
        // The page answers once; "9" comes after "8" was taken and changes nothing.
        QTest::newRow("later captures ignored")
            << QList<QStringList>{{u"8"_s}, {u"9"_s}} << u"8"_s << QString();
        // No code is accepted, so the task has no answer yet. The empty value goes unreported,
        // while "x1" is shown as refused.
        QTest::newRow("nothing usable") << QList<QStringList>{{u""_s}, {u"x1"_s}} << QString() << u"x1"_s;
    }

    void scannerTakesTheFirstCardCode()
    {
        QFETCH(QList<QStringList>, captures);
        QFETCH(QString, answer);
        QFETCH(QString, rejected);
        FakeCameraScanner *scanner = FakePlatformScanner::install();
        QWidget window;
        window.resize(800, 600);
        window.show();
        // The page exists as soon as scan() returns, before anyone waits for the task, so it can
        // be found and driven here.
        auto task = ClassicCommandScannerScreen::scan(&window);
        auto *page = window.findChild<ClassicCommandScannerScreen *>();
        QVERIFY(page);
        QCOMPARE(page->geometry(), window.rect());
        // A QPointer turns null when the session is deleted, which the last line of this test
        // waits for.
        QPointer<FakeScanSession> session = scanner->session;
        QVERIFY(session);
        const auto wanted = BarcodeScanner::Format::Qr | BarcodeScanner::Format::Code39 |
                            BarcodeScanner::Format::Code128 | BarcodeScanner::Format::Itf |
                            BarcodeScanner::Format::Codabar | BarcodeScanner::Format::Ean8 |
                            BarcodeScanner::Format::Ean13;
        // Compares the full set, so a format added or left out on either side fails here.
        QCOMPARE(scanner->formats, wanted);
        QCOMPARE(page->hintText(), u"Aponte a câmara para o QR Code ou código de barras. Esperado: 6 dígitos."_s);
        for (const QStringList &capture : captures)
            page->_onDetect(capture);
        // The page is still used after it may have answered, so closing must not delete it on the
        // spot.
        QCOMPARE(page->rejected(), rejected);
        if (!rejected.isEmpty())
            QCOMPARE(page->hintText(), u"O cartão/comanda deve ter 6 dígitos."_s);
        // Nothing was accepted, so the camera must still be running, and the back key is what ends
        // the task.
        if (answer.isEmpty()) {
            QVERIFY(!session->stopped);
            page->findChild<QToolButton *>(u"back"_s)->click();
        }
        QVERIFY(session->stopped); // closing releases the camera
        const std::optional<QString> expected = answer.isEmpty() ? std::nullopt : std::optional(answer);
        // The task is moved into vlRun and can be awaited just once.
        QCOMPARE(vlRun(std::move(task), 5000), expected);
        QTRY_VERIFY(!session); // and lets it go
    }

    void scannerPage()
    {
        FakeCameraScanner *scanner = FakePlatformScanner::install();
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto task = ClassicCommandScannerScreen::scan(&window);
        auto *page = window.findChild<ClassicCommandScannerScreen *>();
        QCOMPARE(page->findChild<QLabel *>(u"scanner-title"_s)->text(), u"Ler comanda/cartão"_s);
        QWidget *frame = page->findChild<QWidget *>(u"scanner-frame"_s);
        QCOMPARE(frame->size(), QSize(280, 160));
        // The frame lies over the preview; clicks have to pass through it.
        QVERIFY(frame->testAttribute(Qt::WA_TransparentForMouseEvents));
        QWidget *preview = scanner->session->preview();
        // The session supplies the preview widget, and the page places it in its stage and
        // stretches it to fill that. The size settles with the layout, hence the retrying
        // comparison.
        QCOMPARE(preview->parentWidget(), page->findChild<QWidget *>(u"scanner-stage"_s));
        QTRY_COMPARE(preview->size(), preview->parentWidget()->size());
        auto *torch = page->findChild<QToolButton *>(u"scanner-torch"_s);
        auto *switcher = page->findChild<QToolButton *>(u"scanner-switch-camera"_s);
        QCOMPARE(torch->toolTip(), u"Flash"_s);
        QCOMPARE(switcher->toolTip(), u"Trocar câmara"_s);
        QVERIFY(torch->isEnabled() && switcher->isEnabled());
        torch->click();
        // The button must reach the session itself; a changed look of the key would not be enough.
        QVERIFY(scanner->session->torchOn);
        switcher->click();
        QCOMPARE(scanner->session->switches, 1);
        for (QToolButton *b : page->findChildren<QToolButton *>())
            QVERIFY(b->height() >= 44 && b->width() >= 44);
        // Goes through the session and not through _onDetect(), so the connection between the two
        // is tested as well.
        scanner->session->detect({u"77"_s}); // as the camera delivers it
        QCOMPARE(vlRun(std::move(task), 5000), std::optional<QString>(u"77"_s));
    }

    // The scanner bar's back key draws its sign as a line icon as large as the other bar signs,
    // not a "‹" glyph of about 7 x 12 pixels; the key still leaves the page with no code.
    void scannerBackKeyShowsASignLargeEnoughToFind()
    {
        FakePlatformScanner::install();
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto task = ClassicCommandScannerScreen::scan(&window);
        auto *page = window.findChild<ClassicCommandScannerScreen *>();
        auto *back = page->findChild<QToolButton *>(u"back"_s);
        QVERIFY(back);
        // With no text on the key, the sign measured below can come only from its icon, and the
        // accessible name has to say what the key does.
        QVERIFY(back->text().isEmpty());
        QCOMPARE(back->accessibleName(), PosText::of().ui(u"back"_s));
        const QRect ink = keySignLightInk(back);
        // The measured rectangle is what is really drawn: at least 14 x 12 pixels to be found, at
        // most 26 each way to match the other signs.
        QVERIFY2(ink.width() >= 14 && ink.height() >= 12 && ink.width() <= 26 && ink.height() <= 26,
                 qPrintable(u"sign of %1 x %2 pixels"_s.arg(ink.width()).arg(ink.height())));
        // Centred within three pixels, which leaves room for rounding and for a sign that is not
        // symmetrical.
        QVERIFY(qAbs(ink.center().x() - back->width() / 2) <= 3);
        QVERIFY(qAbs(ink.center().y() - back->height() / 2) <= 3);
        back->click();
        QCOMPARE(vlRun(std::move(task), 5000), std::optional<QString>());
    }

    void scannerWithoutCameraControls()
    {
        FakeCameraScanner *scanner = FakePlatformScanner::install();
        // Set before the page is built, because the page opens its session and sets up its keys
        // then. A camera without a torch or a second lens is still a camera: hasCamera() stays
        // true.
        scanner->torch = false;
        scanner->switchable = false;
        ClassicCommandScannerScreen page;
        page.resize(800, 600);
        page.show();
        QVERIFY(page.hasCamera());
        QVERIFY(!page.findChild<QToolButton *>(u"scanner-torch"_s)->isEnabled());
        QVERIFY(!page.findChild<QToolButton *>(u"scanner-switch-camera"_s)->isEnabled());
    }

    void scannerWithoutCamera_data()
    {
        QTest::addColumn<bool>("registered");
        // Two causes with one result: nothing registered as a scanner, or a scanner that cannot
        // open its camera. The user sees the same text for both.
        QTest::newRow("no scanner component") << false;
        QTest::newRow("camera cannot open") << true;
    }

    void scannerWithoutCamera()
    {
        QFETCH(bool, registered);
        // For the other row nothing is installed; init() has emptied the registry.
        if (registered)
            FakePlatformScanner::install()->unavailable = true;
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto task = ClassicCommandScannerScreen::scan(&window);
        auto *page = window.findChild<ClassicCommandScannerScreen *>();
        QVERIFY(!page->hasCamera());
        QCOMPARE(page->unavailableText(), u"A câmara não está disponível neste dispositivo."_s);
        QVERIFY(!page->findChild<QToolButton *>(u"scanner-torch"_s)->isEnabled());
        QVERIFY(!page->findChild<QToolButton *>(u"scanner-switch-camera"_s)->isEnabled());
        // The page stays up with its message until the user leaves, and then answers with no code.
        page->findChild<QToolButton *>(u"back"_s)->click();
        QCOMPARE(vlRun(std::move(task), 5000), std::optional<QString>());
    }

    // A scanner that only reads through a window of its own is asked again after a refused code.
    void scannerThroughItsOwnWindow()
    {
        auto *scanner = new FakeScanner;
        // "ABC" is not a card number, so the page has to ask again and gets "31". That makes the
        // two scans counted at the end.
        scanner->codes.enqueue(u"ABC"_s);
        scanner->codes.enqueue(u"31"_s);
        PlatformRegistry::instance().set(QLatin1String(PlatformComponent::BarcodeScanner), scanner);
        QWidget window;
        window.show();
        auto task = ClassicCommandScannerScreen::scan(&window);
        QCOMPARE(vlRun(std::move(task), 5000), std::optional<QString>(u"31"_s));
        QCOMPARE(scanner->scans, 2);
    }

    void scanChoosesTheCard_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::newRow("chooses at once") << false;
        QTest::newRow("reads the registration") << true;
    }

    void scanChoosesTheCard()
    {
        QFETCH(bool, panel);
        // Has a name and no phone, so the read after the scan can be recognised by the name.
        vlRun(PosCommandService::registerCard(session(), u"31"_s, u"Rita"_s, QString()), 10000);
        _server.clearRequests();
        FakeCameraScanner *scanner = FakePlatformScanner::install();
        auto page = openCardPage(PosTerminal::balcao, u"5"_s);
        std::optional<QString> answer;
        connect(page.get(), &ClassicTerminalSelectorScreen::finished, this,
                [&](std::optional<QString> a) { answer = a; });
        // With the panel open, card 5 is read first. That read must end before the scan, or its
        // late reply could mix with the one for card 31.
        if (panel) {
            child<QPushButton>(page.get(), u"selector-registration"_s)->click();
            waitIdle(*page);
        }
        child<QPushButton>(page.get(), u"selector-scan"_s)->click();
        QVERIFY(scanner->session);
        // The refused code leaves the scanner open, so the same session can deliver the next one.
        scanner->session->detect({u"ABC"_s});
        scanner->session->detect({u"31"_s});
        QTRY_VERIFY_WITH_TIMEOUT(page->number() == u"31"_s && !page->isLoading(), 10000);
        // An open panel means the user wants to see the registration, so a scan fills it in and
        // the page stays. With the panel closed, a scan chooses the card at once.
        if (panel) {
            QTRY_COMPARE(page->name(), u"Rita"_s);
            QVERIFY(!answer);
        } else {
            QCOMPARE(answer, std::optional<QString>(u"31"_s));
        }
        // The scanner page may already be deleted or still be waiting for that; either way it must
        // not be visible.
        QVERIFY(!page->findChild<ClassicCommandScannerScreen *>() ||
                !page->findChild<ClassicCommandScannerScreen *>()->isVisible());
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
        // Neither shown nor loaded: the title is known from the terminal as soon as the page is
        // built.
        ClassicTerminalSelectorScreen page(session(), PosTerminal(terminal), QString(), u"FS"_s, 10);
        QCOMPARE(page.title(), title);
    }

    // A table's number and amount step down to fit the smallest button and are cut (and the cut
    // announced) only past the readable floor.
    void tableButtonFitsItsAmount_data()
    {
        QTest::addColumn<QString>("table");
        // Kept as text because it becomes a GMP integer, so the column sets no limit on its size.
        QTest::addColumn<QString>("cents"); // empty: free
        QTest::addColumn<bool>("whole");
        QTest::newRow("free") << u"7"_s << QString() << true;
        QTest::newRow("small amount") << u"7"_s << u"1250"_s << true;
        // 1234567 cents is 12 345,67 in euros: too much for the normal size, but it must still fit
        // whole after stepping down.
        QTest::newRow("large amount steps down") << u"123"_s << u"1234567"_s << true;
        QTest::newRow("amount past the floor") << u"1234567890"_s << u"123456789012345"_s << false;
    }
    void tableButtonFitsItsAmount()
    {
        QFETCH(QString, table);
        QFETCH(QString, cents);
        QFETCH(bool, whole);
        QStringList cut;
        // The watcher is shared by the whole process and refers to a local list. The guard below
        // removes it even when a failing check returns early; otherwise later drawing would write
        // to a list that is gone.
        VlTextFit::setCutWatcher([&cut](const QString &text, const QString &) { cut << text; });
        const auto unwatch = qScopeGuard([] { VlTextFit::setCutWatcher({}); });
        std::optional<ClassicTableStatus> status;
        if (!cents.isEmpty())
            status = ClassicTableStatus{mpz_class(cents.toStdString()), true};
        ClassicTableButton button(table, status);
        // The smallest size the button accepts is the hardest case for the text.
        button.resize(button.minimumSize());
        // Draws the button without showing it; the text is fitted while painting, so cuts are
        // reported during this call.
        button.grab();
        QCOMPARE(cut.isEmpty(), whole);
        // Either of the two texts may be the one that did not fit; what counts is that the cut was
        // announced.
        if (!whole)
            QVERIFY(cut.contains(button.amountText()) || cut.contains(button.numberText()));
    }

    // The bar's keys show their signs as line icons as large as the program's other bar signs
    // (24 pixels), not as glyphs of the text's size ("‹" was 3 x 5 pixels on a 56-pixel key), the
    // same on the bar of the point of sale's other pages.
    void barKeysShowSignsLargeEnoughToFind_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("back") << u"back"_s;
        QTest::newRow("refresh") << u"refresh-tables"_s;
        QTest::newRow("page bar back") << u"page-bar"_s;
    }
    void barKeysShowSignsLargeEnoughToFind()
    {
        QFETCH(QString, key);
        QWidget other;
        // The bar the other pages use, built by itself here so that the "page-bar" row measures
        // the same sign on it.
        const VlPageBar bar = vlPageBar(&other, u"Histórico"_s, QMargins(12, 8, 12, 12));
        other.resize(600, 400);
        other.show();
        auto page = openPage();
        QToolButton *button = key == u"page-bar"_s ? bar.back : page->findChild<QToolButton *>(key);
        QVERIFY(button);
        QVERIFY(button->text().isEmpty());
        // The key has no text, so a screen reader needs at least one of these two.
        QVERIFY(!button->accessibleName().isEmpty() || !button->toolTip().isEmpty());
        const QRect ink = keySignInk(button);
        QVERIFY2(ink.width() >= 14 && ink.height() >= 12,
                 qPrintable(u"sign of %1 x %2 pixels"_s.arg(ink.width()).arg(ink.height())));
        QVERIFY(ink.width() <= 26 && ink.height() <= 26);
        // Centred on the key.
        QVERIFY(qAbs(ink.center().x() - button->width() / 2) <= 3);
        QVERIFY(qAbs(ink.center().y() - button->height() / 2) <= 3);
    }

    void chooseAnswersNothingOnBack()
    {
        QWidget window;
        window.resize(1000, 700);
        window.show();
        auto task = ClassicTerminalSelectorScreen::choose(&window, session(), PosTerminal::restaurante, u"3"_s,
                                                          u"FS"_s, 10);
        // choose() puts the page over the window before its task is awaited, so it can be found at
        // once.
        auto *page = window.findChild<ClassicTerminalSelectorScreen *>();
        QVERIFY(page);
        QCOMPARE(page->geometry(), window.rect());
        QCOMPARE(page->number(), u"3"_s);
        page->findChild<QToolButton *>(u"back"_s)->click();
        // Leaving with the back key answers an empty optional, even though "3" was already in the
        // number field.
        QCOMPARE(vlRun(std::move(task), 5000), std::optional<QString>());
    }

    void chooseAnswersNothingWhenTheWindowCloses()
    {
        auto window = std::make_unique<QWidget>();
        window->show();
        auto task = ClassicTerminalSelectorScreen::choose(window.get(), session(), PosTerminal::restaurante, u"3"_s,
                                                          u"FS"_s, 10);
        // Deleting the window deletes the page with it, without any key pressed. The task must
        // still end, or whoever awaits the choice would hang.
        window.reset();
        QCOMPARE(vlRun(std::move(task), 5000), std::optional<QString>());
    }

    void fullWindowPagesCloseWhenTheSessionEndsOrTheirOpenerGoes_data()
    {
        // Crosses both pages with both reasons to close, as each page needs both behaviours.
        QTest::addColumn<bool>("scanner");
        QTest::addColumn<bool>("expiry"); // else the opener is deleted
        QTest::newRow("table selector, expired session") << false << true;
        QTest::newRow("card scanner, expired session") << true << true;
        QTest::newRow("table selector, opener gone") << false << false;
        QTest::newRow("card scanner, opener gone") << true << false;
    }
    void fullWindowPagesCloseWhenTheSessionEndsOrTheirOpenerGoes()
    {
        QFETCH(bool, scanner);
        QFETCH(bool, expiry);
        // Also installed for the selector rows, where it goes unused.
        FakePlatformScanner::install();
        // The pages cover the top window, outside the page stack of the workspace that opens them.
        QWidget window;
        window.resize(1000, 700);
        auto *workspace = new QWidget(&window);
        window.show();
        // Opened from the workspace, yet expected on the window. Deleting the workspace therefore
        // does not delete the page through Qt's parent link; the page has to notice by itself that
        // its opener is gone.
        auto task = scanner ? ClassicCommandScannerScreen::scan(workspace)
                            : ClassicTerminalSelectorScreen::choose(workspace, session(), PosTerminal::restaurante,
                                                                    u"3"_s, u"FS"_s, 10);
        // Counts both kinds, so the same checks serve whichever page the row opened.
        const auto pages = [&] {
            return window.findChildren<ClassicCommandScannerScreen *>().size() +
                   window.findChildren<ClassicTerminalSelectorScreen *>().size();
        };
        QCOMPARE(pages(), 1);
        if (expiry)
            vlRun(PosSessionNavigation::warnAndReturnToLogin());
        else
            delete workspace;
        // Both ways of closing end the task with no answer, as the back key does.
        QCOMPARE(vlRun(std::move(task), 5000), std::optional<QString>());
        // The task may end before the widget is deleted, so the count is retried until it reaches
        // zero.
        QTRY_COMPARE(pages(), 0);
    }
};

// Creates the QApplication that the widgets need and runs the slots. The .moc include after it is
// required because a Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestTerminalSelector)
#include "tst_terminal_selector.moc"
