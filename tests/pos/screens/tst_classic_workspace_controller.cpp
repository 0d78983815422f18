/*
 * Runs the ticket controller against an in-process fake server and checks it from three sides: the
 * requests the server received, the ticket panel the controller publishes, and the texts it hands
 * to the screen. init() rebuilds the fakes, open() makes the controller, and the test then inserts
 * articles or presses named buttons. An insert just queues a change and returns, so tests wait
 * with settle() before they look at the outcome. Slots on requestReceived run before the reply
 * goes out, which lets a test delay or refuse the very request it has just seen.
 */
#include "fake_backoffice.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_registry.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_session_navigation.h"
#include "pos/screens/classic_keypad.h"
#include "pos/screens/classic_workspace_controller.h"
#include "shipped_assets.h"
#include "test_helpers.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using Reply = FakeSoapReply;

namespace {

// The screen side of the controller, scripted: records what the controller shows and answers
// its dialogs with what the test put in.
class ScriptedHost : public ClassicWorkspaceHost
{
public:
    // Kept in the order shown and mostly compared as a whole list, so an extra message fails a
    // test just as a missing one does.
    QStringList snacks;
    QList<QPair<QString, QString>> notices;
    QStringList questions;
    // Yes by default, so a test of "delete all" gets past the question without preparing anything.
    bool confirmAnswer = true;
    // The optional answers stay empty unless a test fills them in; the dialog then returns no
    // value to the controller.
    std::optional<QString> option;
    std::optional<QString> table;
    std::optional<CopyDocumentRequest> copy;
    // Rows the controller's own loader delivered to the copy dialog, kept so that a test can check
    // the lookup behind it.
    QList<PosRow> copyTypeRows;
    std::optional<QString> barcode;
    std::optional<ProdutoPos> product;
    std::optional<QString> calculatorAnswer;
    // Text the calculator was opened with, as opposed to calculatorAnswer, which it gives back.
    QString calculatorShown;

    void showSnackBar(const QString &text) override { snacks.append(text); }
    // The texts are taken by value because a coroutine may outlive the caller's arguments. Nothing
    // is awaited here, so the dialog counts as closed as soon as it has been recorded.
    QCoro::Task<> notice(QString title, QString text) override
    {
        notices.append({title, text});
        co_return;
    }
    QCoro::Task<bool> confirm(QString title, QString, QString) override
    {
        // Just the title is kept; the body and the button text are not compared by the tests.
        questions.append(title);
        co_return confirmAnswer;
    }
    QCoro::Task<std::optional<QString>> chooseOption(QString, QList<QPair<QString, QString>>) override
    {
        co_return option;
    }
    QCoro::Task<std::optional<QString>> multiplication(QString text) override
    {
        calculatorShown = text;
        co_return calculatorAnswer;
    }
    QCoro::Task<std::optional<ProdutoPos>> searchArticle(GlobalData, QString) override { co_return product; }
    QCoro::Task<std::optional<QString>> scanBarcode() override { co_return barcode; }
    QCoro::Task<std::optional<CopyDocumentRequest>> copyDocument(DocumentTypeRowsLoader loader) override
    {
        // The loader is awaited before the answer is given, so the controller's document type
        // request really goes out while the dialog is open.
        copyTypeRows = co_await loader();
        co_return copy;
    }
    QCoro::Task<std::optional<QString>> chooseTable(GlobalData, PosTerminal, QString, QString, int) override
    {
        co_return table;
    }
};

// The code doubles as the description, and the remaining fields keep their defaults, so the
// amounts in these tests come from the server's replies.
ClassicArticle article(const QString &code)
{
    ClassicArticle a;
    a.code = code;
    a.description = code;
    return a;
}

// Gives one value per request in order of arrival, so a single comparison checks the number of
// requests, their order and their content.
QStringList fieldOf(const QList<FakeSoapRequest> &requests, const QString &name)
{
    QStringList values;
    for (const auto &r : requests)
        values.append(r.field(name));
    return values;
}

// A ticket read of a table terminal starts with POS.Get "-<table>".
int tableReads(const QList<FakeSoapRequest> &requests)
{
    int reads = 0;
    // The comparison adds 0 or 1. Both parts are needed: a POS.Get whose query has no leading
    // minus is not a read of the table and must not be counted.
    for (const auto &r : requests)
        reads += r.action() == u"POS.Get"_s && r.job.value(u"Query"_s).startsWith(u'-');
    return reads;
}

// Renders the panel as "reference quantity", for example "CAFE 1", with the quantity as the text
// the cashier sees. Line order is kept, so comparisons cover sorting too.
QStringList panelReferences(const ClassicTicketPanelData &panel)
{
    QStringList refs;
    for (const auto &line : panel.lines)
        refs.append(line.reference + u' ' + line.quantity);
    return refs;
}

} // namespace

// The ticket controller against the stateful fake back-office over TLS.
class TestClassicWorkspaceController : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};
    std::unique_ptr<FakePosBackoffice> _pos;
    // Controllers receive the address of this object. init() assigns a fresh value to it instead
    // of making a new one, so the address stays the same for the whole run.
    ScriptedHost _host;
    // Declared after _host so that it is destroyed before it. Some tests reset it in the middle,
    // so code shared by the tests has to cope with null.
    std::unique_ptr<ClassicWorkspaceController> _controller;
    std::unique_ptr<ClassicKeypad> _keypad;

    // Built anew at each call because the last argument is the address of the fake server, which
    // initTestCase() has to start first.
    GlobalData session() const
    {
        return GlobalData(u"E1"_s, u"5f0c2b1e-7a3d-4c1b-9e2f-0a1b2c3d4e5f"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

    // Replaces the controller of an earlier call, so a reference returned before is no longer
    // valid. The table is 5 unless the test names another; with an empty one setMesa is not called
    // and the controller starts without a table.
    ClassicWorkspaceController &open(PosTerminal terminal, const QString &mesa = u"5"_s)
    {
        _controller = std::make_unique<ClassicWorkspaceController>(session(), terminal, &_host);
        _controller->setLocaleCode(u"pt-PT"_s);
        _controller->setCompanyDocumentType(u"fs"_s);
        if (!mesa.isEmpty())
            _controller->setMesa(mesa);
        return *_controller;
    }

    // Goes through the keypad one key at a time, as a cashier would, so the keypad's own rules on
    // what a field accepts apply. An empty text selects the field and presses nothing.
    void type(ClassicField field, const QString &keys)
    {
        _keypad->select(field);
        for (const QChar c : keys)
            _keypad->press(QString(c));
    }

    // Table 5 with a ticket, read; the copy dialog answers a document to copy.
    ClassicWorkspaceController &openForTicketOperations()
    {
        _pos->openTicket(u"5"_s, {u"CAFE"_s});
        auto &c = open(PosTerminal::restaurante);
        // Both operations need a ticket that has been read: "Elim. tudo" sends nothing while the
        // controller knows no lines, and POS.Copy names the ticket by its number.
        vlRun(c._run([&c] { return c._ticket(); }));
        // Gives the copy dialog's loader one document type, the same "FS" that the scripted answer
        // below picks.
        _server.setHandler(u"Lookup.DocumentType"_s, [](const FakeSoapRequest &) {
            return Reply::rows({{{u"Codigo"_s, u"FS"_s}, {u"Descricao"_s, u"Fatura simplificada"_s}}}, u"Table"_s);
        });
        _host.copy = CopyDocumentRequest{u"FS"_s, u"A"_s, u"12"_s};
        return c;
    }

    // The operations on the whole ticket: the button and the request a tap must not overtake.
    static void ticketOperations()
    {
        // The operation column holds either a Command value, such as "R" sent inside POS.Insert,
        // or an action name such as "POS.Copy". Tests that use it therefore compare a request
        // against both.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("operation");
        QTest::newRow("delete all") << u"Elim. tudo"_s << u"R"_s;
        QTest::newRow("copy") << u"Copiar"_s << u"POS.Copy"_s;
    }

    // Waits until the queue is empty and the refresh that follows it has been read and published.
    bool settle()
    {
        // An empty queue is not enough: after the last change a refresh is first scheduled and
        // then runs, and the panel is current once that is over. The wait keeps the event loop
        // turning and gives false after 10 seconds. With nothing queued it returns at once, and it
        // needs a living controller.
        return QTest::qWaitFor(
            [this] {
                return _controller->pendingMutations() == 0 && !_controller->busy() &&
                       !_controller->refreshScheduled() && !_controller->refreshRunning();
            },
            10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends standard paths to test locations, so a run does not read or write the user's own
        // files.
        QStandardPaths::setTestModeEnabled(true);
        // Fixes the default locale, so that whatever depends on it does not change with the
        // machine the tests run on.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _server.trustCaForThisProcess();
    }
    // Qt Test calls this before each test function and also before each data row, so rows do not
    // see one another's tickets, requests or messages.
    void init()
    {
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        // The reset has to come before the two assignments below, which it would otherwise undo.
        VlTimings::reset();
        // Short, so that settle() is quick. Tests which prove that no refresh happens wait longer
        // than this, for example 100 ms or four times the value.
        VlTimings::current().ticketRefresh = std::chrono::milliseconds(60);
        // Far above the longest reply delay used in these tests, 400 ms, so a delayed reply is
        // still accepted.
        VlTimings::current().posRequest = std::chrono::milliseconds(5000);
        _server.clearHandlers();
        _server.clearRequests();
        // A new back-office starts without the tickets and line order of the previous test,
        // whereas the server object stays the same for the whole run.
        _pos = std::make_unique<FakePosBackoffice>();
        _pos->setDocumentType(u"FS"_s);
        _pos->install(_server);
        _host = ScriptedHost();
        _keypad = std::make_unique<ClassicKeypad>();
    }
    void cleanup()
    {
        // The test's own slots capture its locals: none may run once it has returned.
        disconnect(&_server, nullptr, this, nullptr);
        // Tests that delete the controller themselves arrive here with null, which is also why the
        // wait below accepts a missing controller.
        if (_controller)
            disconnect(_controller.get(), nullptr, this, nullptr);
        if (_controller)
            _controller->dispose();
        // Let queued sends of a test finish before the next one starts.
        QVERIFY(QTest::qWaitFor([this] { return !_controller || _controller->pendingMutations() == 0; }, 10000));
        // Destroyed here, while the host and the server it works with still exist, and not at the
        // start of the next test.
        _controller.reset();
    }

    // Makes three inserts without returning to the event loop, then proves from arrival times and
    // request order that they went out one after another and were followed by a single read of the
    // ticket.
    void threeQuickTapsAreSentInOrderAndReadOnce()
    {
        auto &c = open(PosTerminal::restaurante);
        // Every insert is answered late: a change sent before the reply to the one before would
        // reach the server while that reply is still held back.
        QList<qint64> arrivals;
        QElapsedTimer clock;
        clock.start();
        connect(&_server, &FakeBackoffice::requestReceived, this, [&](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Insert"_s) {
                arrivals.append(clock.elapsed());
                // Applies to the request being reported, so each insert is answered 150 ms after
                // it arrives. The next arrival shows whether the controller waited for that
                // answer.
                _server.failNext(Reply::withMode(Reply::Mode::Delay, 150));
            }
        });
        // Created before the taps, so that a panel published too early would be counted as well.
        QSignalSpy panels(&c, &ClassicWorkspaceController::ticketPanelChanged);

        for (const QString &code : {u"CAFE"_s, u"PAO01"_s, u"AGUA"_s})
            c._insert(article(code), _keypad.get(), QString());
        // _insert returns before any reply can be handled, so the three changes are still pending
        // here.
        QCOMPARE(c.pendingMutations(), 3);
        // One request may already have reached the server; a second would mean that the queue does
        // not wait.
        QVERIFY(_server.requestsFor(u"POS.Insert"_s).size() <= 1);
        QVERIFY(settle());

        const auto inserts = _server.requestsFor(u"POS.Insert"_s);
        QCOMPARE(fieldOf(inserts, u"Reference"_s), (QStringList{u"CAFE"_s, u"PAO01"_s, u"AGUA"_s}));
        QCOMPARE(fieldOf(inserts, u"Command"_s), (QStringList{u"I"_s, u"I"_s, u"I"_s}));
        QCOMPARE(fieldOf(inserts, u"Quantity"_s), (QStringList{u"1"_s, u"1"_s, u"1"_s}));
        QCOMPARE(fieldOf(inserts, u"Position"_s), (QStringList{u"00"_s, u"00"_s, u"00"_s}));
        QCOMPARE(inserts.first().job.value(u"Version"_s), u"1.0"_s);
        QCOMPARE(arrivals.size(), 3);
        // The gap is checked against 140 ms and not 150, which leaves 10 ms for timer inaccuracy.
        // Three simultaneous sends would give gaps near 0.
        QVERIFY2(arrivals[1] - arrivals[0] >= 140 && arrivals[2] - arrivals[1] >= 140,
                 qPrintable(u"arrivals %1 %2 %3"_s.arg(arrivals[0]).arg(arrivals[1]).arg(arrivals[2])));

        // One read after the last change, and it shows the server's ticket.
        const auto all = _server.requests();
        QCOMPARE(tableReads(all), 1);
        // Looks for the last insert and the first POS.Get. If even the earliest read comes after
        // the last insert, none ran in the middle of the burst.
        int lastInsert = -1;
        int read = -1;
        for (int i = 0; i < all.size(); ++i) {
            if (all[i].action() == u"POS.Insert"_s)
                lastInsert = i;
            else if (all[i].action() == u"POS.Get"_s && read < 0)
                read = i;
        }
        QVERIFY(read > lastInsert);
        QCOMPARE(panelReferences(c.ticketPanel()), (QStringList{u"CAFE 1"_s, u"PAO01 1"_s, u"AGUA 1"_s}));
        // Amounts are whole cents: 330 stands for 3,30, the sum of the three articles at quantity
        // 1.
        QCOMPARE(c.ticketPanel().total, std::optional<mpz_class>(330));
        QCOMPARE(c.ticketNumber(), _pos->openTicketOf(u"5"_s)->number);
        QVERIFY(c.waitingSince().has_value());
        // One publication for three changes: the panel is not redrawn with intermediate states of
        // the burst.
        QCOMPARE(panels.count(), 1);
        QCOMPARE(c.mode(), u"I"_s);
        QVERIFY(_host.snacks.isEmpty());
    }

    // On this terminal the taps become POS.Entry requests, which the server keeps as temporary
    // lines. The test looks at both places: the lines must be there in tap order, and table 5 must
    // still have no ticket.
    void entryTerminalKeepsLinesAsEntriesInTapOrder()
    {
        auto &c = open(PosTerminal::varejo);
        QVERIFY(c.entryOnly());
        for (const QString &code : {u"CAFE"_s, u"PAO01"_s, u"AGUA"_s})
            c._insert(article(code), _keypad.get(), QString());
        QVERIFY(settle());

        // Entries, not ticket lines: nothing reaches the table's ticket until they are committed.
        const auto entries = _server.requestsFor(u"POS.Entry"_s);
        QVERIFY(_server.requestsFor(u"POS.Insert"_s).isEmpty());
        QStringList references;
        for (const FakePosLine &line : _pos->temporaryLines(u"5"_s))
            references.append(line.reference);
        QCOMPARE(references, (QStringList{u"CAFE"_s, u"PAO01"_s, u"AGUA"_s}));
        // A lower bound, since the rule tested is that each tap reaches the server; a further
        // POS.Entry request would not break it.
        QVERIFY(entries.size() >= 3);
        QVERIFY(!_pos->openTicketOf(u"5"_s).has_value());
        // Each entry reply is shown as it comes: the panel holds the server's three entries.
        QCOMPARE(panelReferences(c.ticketPanel()), (QStringList{u"CAFE 1"_s, u"PAO01 1"_s, u"AGUA 1"_s}));
        QVERIFY(_host.snacks.isEmpty());
    }

    // A line discount typed on the keypad before the article reaches the server with the line
    // (POS.Insert, or POS.Entry on an entry terminal) and comes back in the line's amount.
    void aLineDiscountTypedComesBackInTheLine_data()
    {
        QTest::addColumn<int>("terminal");
        // Terminals travel as int in the data table and are cast back in the test.
        QTest::newRow("ticket line") << int(PosTerminal::restaurante);
        QTest::newRow("entry") << int(PosTerminal::varejo);
    }
    // Checks the discount by the total that comes back and not by the request, so a value sent in
    // a form the server reads differently would show up as a wrong amount.
    void aLineDiscountTypedComesBackInTheLine()
    {
        QFETCH(int, terminal);
        auto &c = open(PosTerminal(terminal));
        _keypad->select(ClassicField::discount);
        // Pressed as separate keys with the comma in its place, which leaves 12,5 in the discount
        // field.
        for (const QString &key : {u"1"_s, u"2"_s, u","_s, u"5"_s})
            _keypad->press(key);
        c._insert(article(u"BOL07"_s), _keypad.get(), QString());
        QVERIFY(settle());
        // 9,30 less 12,5 % (1,1625, to the cent 1,16) is 8,14.
        QCOMPARE(c.ticketPanel().total, std::optional<mpz_class>(814));
        QVERIFY(_host.snacks.isEmpty());
    }

    void aFailedChangeIsShownAndTheNextIsStillSent()
    {
        auto &c = open(PosTerminal::restaurante);
        int inserts = 0;
        connect(&_server, &FakeBackoffice::requestReceived, this, [&](const FakeSoapRequest &r) {
            // The && keeps the counter still for other requests, so 2 means the second insert,
            // PAO01, whatever reads come in between.
            if (r.action() == u"POS.Insert"_s && ++inserts == 2)
                _server.failNext(Reply::fault(u"linha recusada"_s));
        });
        for (const QString &code : {u"CAFE"_s, u"PAO01"_s, u"AGUA"_s})
            c._insert(article(code), _keypad.get(), QString());
        QVERIFY(settle());

        // Three requests for three taps: the refused change is neither repeated nor allowed to
        // stop AGUA behind it.
        QCOMPARE(fieldOf(_server.requestsFor(u"POS.Insert"_s), u"Reference"_s),
                 (QStringList{u"CAFE"_s, u"PAO01"_s, u"AGUA"_s}));
        QCOMPARE(_host.snacks, QStringList{u"O Vuvo_Dud devolveu um erro. linha recusada"_s});
        // The refresh after the queue has run by now, and it must not have wiped the error from
        // the status.
        QCOMPARE(c.status(), std::optional<QString>(u"O Vuvo_Dud devolveu um erro. linha recusada"_s));
        // The panel shows the server's ticket, so the refused PAO01 is missing although the
        // cashier tapped it.
        QCOMPARE(panelReferences(c.ticketPanel()), (QStringList{u"CAFE 1"_s, u"AGUA 1"_s}));
    }

    // Each row gives what is typed in the three fields and what must be sent. Empty fields become
    // quantity 1, price 0 and discount 0.
    void typedValues_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QStringList>("sent"); // Quantity, Price, Discount; empty: refused
        QTest::newRow("nothing typed") << QString() << QString() << QString()
                                       << QStringList{u"1"_s, u"0"_s, u"0"_s};
        // The comma becomes a point in both values, but just the price is padded to two decimals:
        // 12,5 is sent as 12.50 and 5,5 as 5.5.
        QTest::newRow("price and discount with comma")
            << u"3"_s << u"12,5"_s << u"5,5"_s << QStringList{u"3"_s, u"12.50"_s, u"5.5"_s};
        QTest::newRow("zero quantity") << u"0"_s << QString() << QString() << QStringList();
        QTest::newRow("fractional quantity") << u"1,5"_s << QString() << QString() << QStringList();
    }
    void typedValues()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(QStringList, sent);
        // Opened without a table on purpose: this terminal sends table "0" by itself, which is
        // checked further down.
        auto &c = open(PosTerminal::mesaZero, QString());
        type(ClassicField::quantity, quantity);
        type(ClassicField::value, price);
        type(ClassicField::discount, discount);
        // The keypad keeps a lone "0" in the quantity only as typed: press it after the field.
        if (quantity == u"0"_s)
            QCOMPARE(_keypad->value(ClassicField::quantity), u"0"_s);
        c._insert(article(u"CAFE"_s), _keypad.get(), QString());
        QVERIFY(settle());

        const auto inserts = _server.requestsFor(u"POS.Insert"_s);
        // A refused quantity must leave no trace but the message: no request, nothing pending, and
        // the typed quantity still on the keypad for the cashier to correct.
        if (sent.isEmpty()) {
            QVERIFY(_server.requests().isEmpty());
            QCOMPARE(_host.snacks, QStringList{u"O contrato SOAP atual aceita quantidades inteiras positivas."_s});
            QCOMPARE(_keypad->value(ClassicField::quantity), quantity);
            QCOMPARE(c.pendingMutations(), 0);
            return;
        }
        QCOMPARE(inserts.size(), 1);
        QCOMPARE((QStringList{inserts[0].field(u"Quantity"_s), inserts[0].field(u"Price"_s),
                              inserts[0].field(u"Discount"_s)}),
                 sent);
        QCOMPARE(inserts[0].field(u"Table"_s), u"0"_s);
        // An accepted change empties the fields, otherwise the next article would be sent with
        // this quantity and price.
        QCOMPARE(_keypad->value(ClassicField::quantity), QString());
        QCOMPARE(_keypad->value(ClassicField::value), QString());
        QVERIFY(_host.snacks.isEmpty());
    }

    // Tests the conversion of typed text into a change by itself, without a server. The terminal
    // decides the last three parts of the result: position and version differ between tables and
    // command cards, and the entry flag is independent of both.
    void lineChangeRules_data()
    {
        QTest::addColumn<int>("terminal");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("expected"); // quantity|price|discount|position|version|entry, or the refusal

        const int table = int(PosTerminal::restaurante);
        const QString quantityText = u"O contrato SOAP atual aceita quantidades inteiras positivas."_s;
        QTest::newRow("negative quantity") << table << u"5"_s << u"-2"_s << QString() << QString() << quantityText;
        QTest::newRow("unreadable quantity") << table << u"5"_s << u"x"_s << QString() << QString() << quantityText;
        // The table is a single blank, which must count as no table at all.
        QTest::newRow("no table") << table << u" "_s << QString() << QString() << QString()
                                  << u"Selecione a mesa ou comanda."_s;
        // 2,0 is accepted as 2 because its fraction is zero, whereas 1,5 is refused in
        // typedValues. The price 0,5 becomes 0.50 and the whole discount 10 stays as it is.
        QTest::newRow("whole quantity with decimals")
            << table << u"5"_s << u"2,0"_s << u"0,5"_s << u"10"_s << u"2|0.50|10|00|1.0|0"_s;
        // The blank between the thousands is dropped before the number is read, so 1 234,5 gives
        // 1234.50 and not 1 or a refusal.
        QTest::newRow("price with thousands blank")
            << table << u"5"_s << QString() << u"1 234,5"_s << QString() << u"1|1234.50|0|00|1.0|0"_s;
        // A command card is sent with position -1 and version 2.0, where a table uses 00 and 1.0.
        QTest::newRow("command card") << int(PosTerminal::balcao) << u"12"_s << QString() << QString() << QString()
                                      << u"1|0|0|-1|2.0|0"_s;
        // An entry terminal for tables keeps 00 and 1.0 and differs from the plain table by the
        // final 1. The next row has the card values together with that flag.
        QTest::newRow("entry on a table") << int(PosTerminal::restaurante2) << u"3"_s << QString() << QString()
                                          << QString() << u"1|0|0|00|1.0|1"_s;
        QTest::newRow("entry on a command card") << int(PosTerminal::varejo) << u"3"_s << QString() << QString()
                                                 << QString() << u"1|0|0|-1|2.0|1"_s;
    }
    void lineChangeRules()
    {
        QFETCH(int, terminal);
        QFETCH(QString, table);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(QString, expected);
        const auto made = ClassicWorkspaceController::_lineChange(article(u"A"_s), table, u"E"_s,
                                                                  PosTerminal(terminal), quantity, price, discount);
        // The result holds either a refusal text or a change. A row that expects numbers but is
        // refused still fails, because the refusal is compared with the numbers.
        if (const QString *refusal = std::get_if<QString>(&made)) {
            QCOMPARE(*refusal, expected);
            return;
        }
        const auto &change = std::get<_ClassicPendingMutation>(made);
        // "E" is passed in instead of the usual "I", so a command that was fixed inside the
        // function would be noticed.
        QCOMPARE(change.command, u"E"_s);
        QCOMPARE(QStringList({QString::number(change.quantity), change.price, change.discount, change.position,
                              change.version, change.entryOnly ? u"1"_s : u"0"_s})
                     .join(u'|'),
                 expected);
    }

    // The third argument of _insert is the card number as typed. "ab" is refused on the spot,
    // without a wait, and leaves the table unset; " 12 " is trimmed, becomes the controller's
    // table and is used for the insert as well as for the read after it.
    void commandCardTakesTheTypedNumber()
    {
        auto &c = open(PosTerminal::balcao, QString());
        c._insert(article(u"CAFE"_s), _keypad.get(), u"ab"_s);
        QCOMPARE(_host.snacks, QStringList{u"Selecione a mesa ou comanda."_s});
        QCOMPARE(c.mesa(), QString());

        c._insert(article(u"CAFE"_s), _keypad.get(), u" 12 "_s);
        QCOMPARE(c.mesa(), u"12"_s);
        QVERIFY(settle());
        const auto inserts = _server.requestsFor(u"POS.Insert"_s);
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(inserts[0].field(u"Table"_s), u"12"_s);
        QCOMPARE(inserts[0].field(u"Position"_s), u"-1"_s);
        QCOMPARE(inserts[0].job.value(u"Version"_s), u"2.0"_s);
        const auto reads = _server.requestsFor(u"POS.Get"_s);
        QVERIFY(!reads.isEmpty());
        // The read has a version of its own, 0.3, independent of the 2.0 sent with the insert. Its
        // query is the minus sign followed by the card number.
        QCOMPARE(reads[0].job.value(u"Version"_s), u"0.3"_s);
        QCOMPARE(reads[0].job.value(u"Query"_s), u"-12"_s);
        QCOMPARE(panelReferences(c.ticketPanel()), QStringList{u"CAFE 1"_s});
    }

    // The ticket starts as CAFE, CAFE, AGUA. Deleting one CAFE leaves CAFE, AGUA, and the second
    // tap, back in insert mode, adds an AGUA. The result also shows that equal articles stay
    // separate lines.
    void deleteModeLastsOneTap()
    {
        _pos->openTicket(u"5"_s, {u"CAFE"_s, u"CAFE"_s, u"AGUA"_s});
        auto &c = open(PosTerminal::restaurante);
        vlRun(c._action(u"Eliminar"_s, _keypad.get(), QString()));
        QCOMPARE(c.mode(), u"E"_s);
        c._insert(article(u"CAFE"_s), _keypad.get(), QString());
        // The mode falls back as soon as the change is queued, without waiting for the reply;
        // otherwise a quick second tap would delete as well.
        QCOMPARE(c.mode(), u"I"_s);
        c._insert(article(u"AGUA"_s), _keypad.get(), QString());
        QVERIFY(settle());
        QCOMPARE(fieldOf(_server.requestsFor(u"POS.Insert"_s), u"Command"_s), (QStringList{u"E"_s, u"I"_s}));
        QCOMPARE(panelReferences(c.ticketPanel()), (QStringList{u"CAFE 1"_s, u"AGUA 1"_s, u"AGUA 1"_s}));
    }

    // The typed reference is trimmed, takes the typed quantity with it and is cleared afterwards,
    // so pressing the button again does not insert it a second time.
    void typedReferenceIsInserted()
    {
        auto &c = open(PosTerminal::restaurante);
        _keypad->setReference(u"  IMP "_s);
        type(ClassicField::quantity, u"2"_s);
        vlRun(c._action(u"Inserir referência"_s, _keypad.get(), QString()));
        QVERIFY(settle());
        const auto inserts = _server.requestsFor(u"POS.Insert"_s);
        QCOMPARE(inserts.size(), 1);
        QCOMPARE(inserts[0].field(u"Reference"_s), u"IMP"_s);
        QCOMPARE(inserts[0].field(u"Quantity"_s), u"2"_s);
        QCOMPARE(_keypad->value(ClassicField::reference), QString());
    }

    // Presses the copy button while two slow inserts are still queued. The copy has to reach the
    // server after both, and the status must tell the cashier about the wait.
    void copyWaitsForTheQueue()
    {
        auto &c = open(PosTerminal::restaurante);
        connect(&_server, &FakeBackoffice::requestReceived, this, [&](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Insert"_s)
                _server.failNext(Reply::withMode(Reply::Mode::Delay, 100));
        });
        _server.setHandler(u"Lookup.DocumentType"_s, [](const FakeSoapRequest &) {
            return Reply::rows({{{u"Codigo"_s, u"FS"_s}, {u"Descricao"_s, u"Fatura simplificada"_s}}}, u"Table"_s);
        });
        _host.copy = CopyDocumentRequest{u"FS"_s, u"A"_s, u"12"_s};
        // The waiting text is replaced later, so the statuses are collected at each change signal
        // and not read once at the end.
        QStringList statuses;
        connect(&c, &ClassicWorkspaceController::changed, this, [&] {
            if (c.status())
                statuses.append(*c.status());
        });

        c._insert(article(u"CAFE"_s), _keypad.get(), QString());
        c._insert(article(u"AGUA"_s), _keypad.get(), QString());
        vlRun(c._action(u"Copiar"_s, _keypad.get(), QString()));

        QVERIFY(statuses.contains(u"A terminar pedidos pendentes..."_s));
        const auto all = _server.requests();
        QStringList order;
        for (const auto &r : all) {
            if (r.action() == u"POS.Insert"_s || r.action() == u"POS.Copy"_s)
                order.append(r.action());
        }
        QCOMPARE(order, (QStringList{u"POS.Insert"_s, u"POS.Insert"_s, u"POS.Copy"_s}));
        const auto copy = _server.requestsFor(u"POS.Copy"_s).first();
        // Table 5 had no ticket when the test began, so this number exists since the first insert.
        // A copy prepared before the queue was empty could not name it.
        QCOMPARE(copy.job.value(u"Query"_s), _pos->openTicketOf(u"5"_s)->number);
        // Shows that the dialog was really opened and its loader answered with the one document
        // type set above.
        QCOMPARE(_host.copyTypeRows.size(), 1);
        // No such closed document on the server: the refusal shows, and the workspace is free again.
        // The server's refusal code is not a text for people: the general server error is shown.
        QCOMPARE(_host.snacks.size(), 1);
        // Accepted in either language, because this test does not choose one.
        QVERIFY2(_host.snacks[0] == PosText::fromCode(u"en"_s).serverError() ||
                     _host.snacks[0] == PosText::fromCode(u"pt"_s).serverError(),
                 qPrintable(_host.snacks[0]));
        QCOMPARE(c.status(), std::optional<QString>(_host.snacks[0]));
        QVERIFY(!c.busy());
    }

    void tapsDuringATicketOperationReachTheServerAfterIt_data()
    {
        ticketOperations();
    }
    // Runs once per ticket operation. The slot records when the operation and the two taps reach
    // the server, and the taps must not get there before the operation has been answered.
    void tapsDuringATicketOperationReachTheServerAfterIt()
    {
        QFETCH(QString, button);
        QFETCH(QString, operation);
        auto &c = openForTicketOperations();
        // The operation's reply is held back; two taps are made while it is on its way.
        QElapsedTimer clock;
        clock.start();
        // Negative until the operation has been seen, so the check below fails if the button sent
        // nothing.
        qint64 operationArrived = -1;
        QList<qint64> tapsArrived;
        connect(&_server, &FakeBackoffice::requestReceived, this, [&](const FakeSoapRequest &r) {
            // "Elim. tudo" is itself a POS.Insert. Testing for the operation first keeps it from
            // being counted as one of the taps.
            const bool isOperation = r.action() == operation || r.field(u"Command"_s) == operation;
            if (isOperation) {
                operationArrived = clock.elapsed();
                _server.failNext(Reply::withMode(Reply::Mode::Delay, 300));
                // 50 ms after arrival lies well inside the 300 ms for which the reply is held
                // back, so the taps fall in the middle of the operation.
                QTimer::singleShot(50, this, [&] {
                    c._insert(article(u"AGUA"_s), _keypad.get(), QString());
                    c._insert(article(u"PAO01"_s), _keypad.get(), QString());
                });
            } else if (r.action() == u"POS.Insert"_s) {
                tapsArrived.append(clock.elapsed());
            }
        });
        vlRun(c._action(button, _keypad.get(), QString()));
        QVERIFY(settle());

        QVERIFY(operationArrived >= 0);
        QCOMPARE(tapsArrived.size(), 2);
        // Asks for 280 ms of the 300, which leaves 20 ms for timer inaccuracy.
        QVERIFY2(tapsArrived[0] >= operationArrived + 280,
                 qPrintable(u"operation at %1 ms, first tap at %2 ms"_s.arg(operationArrived).arg(tapsArrived[0])));
        const auto inserts = _server.requestsFor(u"POS.Insert"_s);
        // For "Elim. tudo" the list of inserts begins with the removal, for "Copiar" it does not;
        // taking the last two gives the taps in both cases.
        QCOMPARE(fieldOf(inserts, u"Reference"_s).mid(inserts.size() - 2), (QStringList{u"AGUA"_s, u"PAO01"_s}));
        QCOMPARE(c.pendingMutations(), 0);
    }

    void theControllerMayGoWhileATicketOperationWaits_data()
    {
        ticketOperations();
    }
    void theControllerMayGoWhileATicketOperationWaits()
    {
        // The workspace can be deleted (an expired session seen by another read) while the reply
        // is on its way; what follows the reply must not touch it (a sanitizer build reports it).
        QFETCH(QString, button);
        QFETCH(QString, operation);
        auto &c = openForTicketOperations();
        connect(&_server, &FakeBackoffice::requestReceived, this, [&](const FakeSoapRequest &r) {
            if (r.action() == operation || r.field(u"Command"_s) == operation) {
                _server.failNext(Reply::withMode(Reply::Mode::Delay, 200));
                // Deletes the controller from the event loop 50 ms after the operation arrives,
                // about 150 ms before its reply is sent. The coroutine of the button is suspended
                // at that moment and resumes without its controller.
                QTimer::singleShot(50, this, [this] { _controller.reset(); });
            }
        });
        // Opening the ticket has already caused a read, so the count is compared with this value
        // and not with zero.
        const int readsBefore = tableReads(_server.requests());
        vlRun(c._action(button, _keypad.get(), QString()));
        // From here on c refers to a deleted object and must not be used.
        QVERIFY(!_controller);
        // Longer than the 60 ms refresh interval, so a refresh that outlived the controller would
        // have reached the server by now.
        QTest::qWait(100);
        QCOMPARE(tableReads(_server.requests()), readsBefore);
    }

    void sameLinesInAnyReplyOrderGiveTheSameAmountsAndSnapshot()
    {
        // 0,10 + 0,20 + 0,70 summed in binary floating point depends on the order.
        for (const auto &[reference, cents] : {std::pair{u"P10"_s, 10}, {u"P20"_s, 20}, {u"P70"_s, 70}}) {
            // Three articles at 0,10, 0,20 and 0,70, chosen so that the exact sum is 1,00 in any
            // order.
            FakePosProduct product;
            product.reference = reference;
            product.description = reference;
            product.priceCents = cents;
            _pos->addProduct(product);
        }
        const QString ticket = _pos->openTicket(u"5"_s, {u"P10"_s, u"P20"_s, u"P70"_s});
        auto &c = open(PosTerminal::restaurante);
        vlRun(c._run([&c] { return c._ticket(); }));
        // These are copies, so the second read below cannot change the values it is compared with.
        const auto total = c.total();
        const auto subtotal = c.subtotal();
        const auto tax = c.tax();
        const QString snapshot = c._paymentTicketSnapshot();
        const auto shown = c.ticketPanel();

        _pos->setLinesReversed(true);
        vlRun(c._run([&c] { return c._ticket(); }));
        QCOMPARE(c.ticketRows().first().referencia, u"P10"_s); // shown in line order either way
        // The fixed value comes first: two equal but wrong totals would pass the comparison that
        // follows.
        QCOMPARE(c.total(), std::optional<mpz_class>(100));
        QCOMPARE(c.total(), total);
        QCOMPARE(c.subtotal(), subtotal);
        QCOMPARE(c.tax(), tax);
        // Net and tax are exact integers, so together they must give the 100 cents without a
        // rounding difference.
        QCOMPARE(*c.subtotal() + *c.tax(), mpz_class(100));
        QCOMPARE(c._paymentTicketSnapshot(), snapshot);
        QVERIFY(c.ticketPanel() == shown);
        // The snapshot starts with the table, the ticket number and the total with two decimals,
        // followed by the lines. As it is compared as text, any dependence on reply order would
        // make an unchanged ticket look changed.
        QVERIFY2(snapshot.startsWith(u"[\"5\",\""_s + ticket + u"\",1.00,[\"["_s), qPrintable(snapshot));
        QVERIFY2(snapshot.contains(u"P10"_s) && snapshot.contains(u"P70"_s), qPrintable(snapshot));

        // Another quantity is another snapshot.
        _pos->setLinesReversed(false);
        // One more P10 changes the lines and the total, so the snapshot has to differ.
        c._insert(article(u"P10"_s), _keypad.get(), QString());
        QVERIFY(settle());
        QVERIFY(c._paymentTicketSnapshot() != snapshot);
    }

    void theWaitingTimeComesWithTheLinesOfABurst()
    {
        auto &c = open(PosTerminal::restaurante);
        // What the screen redraws from: the waiting time each full redraw finds.
        QList<bool> waitingAtRedraw;
        connect(&c, &ClassicWorkspaceController::changed, this,
                [&] { waitingAtRedraw.append(c.waitingSince().has_value()); });
        for (const QString &code : {u"CAFE"_s, u"PAO01"_s, u"AGUA"_s})
            c._insert(article(code), _keypad.get(), QString());
        QVERIFY(settle());
        QCOMPARE(c.lines().size(), 3);
        QVERIFY(c.waitingSince().has_value());
        // Checked first because last() must not be called on an empty list.
        QVERIFY(!waitingAtRedraw.isEmpty());
        QVERIFY(waitingAtRedraw.last());
    }

    void twentyQuickTapsReachAServerThatClosesAtOnce()
    {
        // The server closes every connection right after its reply without saying so: a request
        // sent on a connection used before would be lost.
        _server.setCloseAfterReply(true);
        auto &c = open(PosTerminal::restaurante);
        // Alternates AGUA and CAFE, starting with AGUA. None of the twenty taps waits for the one
        // before, so the queue alone has to carry them.
        for (int i = 0; i < 20; ++i)
            c._insert(article(i % 2 ? u"CAFE"_s : u"AGUA"_s), _keypad.get(), QString());
        QVERIFY(settle());
        // The server object outlives this test, so the setting is put back for the ones that
        // follow.
        _server.setCloseAfterReply(false);
        const auto inserts = _server.requestsFor(u"POS.Insert"_s);
        QCOMPARE(inserts.size(), 20);
        // 1 means the first request on its connection. The reads are held to the same rule below.
        for (const auto &r : inserts)
            QCOMPARE(r.orderOnConnection, 1);
        for (const auto &r : _server.requests())
            QCOMPARE(r.orderOnConnection, 1);
        QVERIFY(_host.snacks.isEmpty());
        // Exactly twenty lines: a lost request would give fewer, and one sent again after a closed
        // connection could give more.
        QCOMPARE(_pos->openTicketOf(u"5"_s)->lines.size(), 20);
    }

    // Starts with CAFE on the ticket and queues AGUA and IMP before "Elim. tudo". A removal that
    // overtook the queue would leave the late articles on the emptied ticket.
    void deleteAllWaitsForTheQueue()
    {
        _pos->openTicket(u"5"_s, {u"CAFE"_s});
        auto &c = open(PosTerminal::restaurante);
        vlRun(c._run([&c] { return c._ticket(); }));
        QCOMPARE(c.lines().size(), 1);
        connect(&_server, &FakeBackoffice::requestReceived, this, [&](const FakeSoapRequest &r) {
            // Delays the inserts but not the removal, which travels in the same action with the
            // command "R".
            if (r.action() == u"POS.Insert"_s && r.field(u"Command"_s) == u"I"_s)
                _server.failNext(Reply::withMode(Reply::Mode::Delay, 100));
        });
        c._insert(article(u"AGUA"_s), _keypad.get(), QString());
        c._insert(article(u"IMP"_s), _keypad.get(), QString());
        vlRun(c._action(u"Elim. tudo"_s, _keypad.get(), QString()));
        QCOMPARE(_host.questions, QStringList{u"Eliminar todas as linhas?"_s});
        QCOMPARE(fieldOf(_server.requestsFor(u"POS.Insert"_s), u"Command"_s),
                 (QStringList{u"I"_s, u"I"_s, u"R"_s}));
        const auto removal = _server.requestsFor(u"POS.Insert"_s).last();
        // The removal names no article and no quantity; the command by itself covers the whole
        // ticket.
        QCOMPARE(removal.field(u"Quantity"_s), u"0"_s);
        QCOMPARE(removal.field(u"Reference"_s), QString());
        QVERIFY(settle());
        QVERIFY(c.lines().isEmpty());
        // The ticket still exists on the server, without lines.
        QVERIFY(_pos->openTicketOf(u"5"_s)->lines.isEmpty());
    }

    // The controller decides from the lines it already holds: there is no question and not even a
    // read to find out.
    void deleteAllOnAnEmptyTicketDoesNotAsk()
    {
        auto &c = open(PosTerminal::restaurante);
        vlRun(c._action(u"Elim. tudo"_s, _keypad.get(), QString()));
        QVERIFY(_host.questions.isEmpty());
        QVERIFY(_server.requests().isEmpty());
    }

    // Two reads overlap: the first is held back for 400 ms, the second starts later and finishes
    // earlier. When the first reply finally comes it must be dropped, or IMP would vanish from the
    // panel.
    void olderReadNeverOverwritesANewerOne()
    {
        _pos->openTicket(u"5"_s, {u"CAFE"_s});
        auto &c = open(PosTerminal::restaurante);
        // The timer-started read after the tap is answered late with the ticket as it was then.
        bool delayed = false;
        // The flag limits the delay to the first POS.Get, so the second read can overtake it.
        connect(&_server, &FakeBackoffice::requestReceived, this, [&](const FakeSoapRequest &r) {
            if (!delayed && r.action() == u"POS.Get"_s) {
                delayed = true;
                _server.failNext(Reply::withMode(Reply::Mode::Delay, 400));
            }
        });
        c._insert(article(u"AGUA"_s), _keypad.get(), QString());
        QVERIFY(QTest::qWaitFor([&] { return delayed; }, 5000));
        // Meanwhile another device adds a line and this one reads the ticket again.
        QVERIFY(vlRun(PosService::insertPOS(session(), u"I"_s, u"5"_s, u"00"_s, 1, u"IMP"_s, u"1.0"_s)));
        vlRun(c._run([&c] { return c._ticket(); }));
        QCOMPARE(panelReferences(c.ticketPanel()), (QStringList{u"CAFE 1"_s, u"AGUA 1"_s, u"IMP 1"_s}));
        QVERIFY(settle());
        // Longer than the 400 ms delay, so the late reply has certainly had its chance to do
        // damage.
        QTest::qWait(500);
        QCOMPARE(panelReferences(c.ticketPanel()), (QStringList{u"CAFE 1"_s, u"AGUA 1"_s, u"IMP 1"_s}));
    }

    void ticketReadGroupsAndTakesTheCustomer()
    {
        // Sub-lines carry the main line's number or none and no value; a group of quantity 0 is hidden.
        _server.setHandler(u"POS.Get"_s, [](const FakeSoapRequest &r) {
            // The query "-5" asks for the table and gets the ticket's header and customer. Any
            // other POS.Get gets the lines, deliberately out of order: 2, 2, 1, 3, 4.
            if (r.job.value(u"Query"_s) == u"-5"_s)
                return Reply::rows({{{u"Mesa"_s, u"05"_s},
                                     {u"Talao"_s, u"77"_s},
                                     {u"Tipo_Documento"_s, u"FS"_s},
                                     {u"Data_Talao"_s, u"2024-05-01 12:30:00"_s},
                                     {u"Entidade"_s, u"123"_s},
                                     {u"Nome"_s, u"Ana Sousa"_s},
                                     {u"Contribuinte"_s, u"PT123456789"_s}}},
                                   u"Table"_s);
            return Reply::rows({{{u"Talao"_s, u"77"_s},
                                 {u"Numero_Linha"_s, u"2"_s},
                                 {u"Referencia"_s, u"BIFE"_s},
                                 {u"Descricao"_s, u"Bife"_s},
                                 {u"Quantidade"_s, u"2"_s},
                                 {u"Valor"_s, u"9,50"_s},
                                 {u"Valor_Linha"_s, u"15,45"_s},
                                 {u"Valor_Imposto"_s, u"3,55"_s},
                                 {u"Valor_Linha_Total"_s, u"19,00"_s},
                                 {u"Flavours"_s, u"Mal passado;-"_s}},
                                {{u"Talao"_s, u"77"_s},
                                 {u"Numero_Linha"_s, u"2"_s},
                                 {u"Referencia"_s, u"MOLHO"_s},
                                 {u"Descricao"_s, u"Molho de pimenta"_s},
                                 {u"Quantidade"_s, u"1"_s},
                                 {u"Valor_Linha_Total"_s, u"0"_s}},
                                {{u"Talao"_s, u"77"_s},
                                 {u"Numero_Linha"_s, u"1"_s},
                                 {u"Referencia"_s, u"CAFE"_s},
                                 {u"Descricao"_s, u"Café"_s},
                                 {u"Quantidade"_s, u"1,5"_s},
                                 {u"Valor_Linha_Total"_s, u"1,20"_s}},
                                {{u"Talao"_s, u"77"_s},
                                 {u"Numero_Linha"_s, u"3"_s},
                                 {u"Referencia"_s, u"AGUA"_s},
                                 {u"Quantidade"_s, u"0"_s},
                                 {u"Valor_Linha_Total"_s, u"0"_s}},
                                {{u"Talao"_s, u"77"_s}, {u"Numero_Linha"_s, u"4"_s}}},
                               u"Table"_s);
        });
        auto &c = open(PosTerminal::restaurante);
        vlRun(c._run([&c] { return c._ticket(); }));
        // The header names the table "05" while "5" was asked for; the read must accept this
        // without a message.
        QVERIFY(_host.snacks.isEmpty());

        // Sorted by line number, CAFE comes first. A fractional quantity is shown with three
        // decimals, 1,5 as 1,500, and a whole one without. The text under BIFE joins the flavours,
        // less the "-" placeholder, with the description of its sub-line MOLHO.
        const QList<ClassicTicketLine> expected{{u"CAFE"_s, u"Café"_s, QString(), u"1,500"_s, 120},
                                                {u"BIFE"_s, u"Bife"_s, u"Mal passado\nMolho de pimenta"_s, u"2"_s, 1900}};
        QCOMPARE(c.ticketPanel().lines, expected);
        // The net and tax amounts come from BIFE, the one row that has them: 15,45 and 3,55 make
        // its 19,00. The total adds CAFE's 1,20 and gives 20,20.
        QCOMPARE(c.ticketPanel().subtotal, std::optional<mpz_class>(1545));
        QCOMPARE(c.ticketPanel().tax, std::optional<mpz_class>(355));
        QCOMPARE(c.ticketPanel().total, std::optional<mpz_class>(2020));
        // Five rows arrive and four are kept; the last one has neither a reference nor a quantity.
        // The panel shows fewer because it groups the sub-line and hides AGUA with quantity 0.
        QCOMPARE(c.ticketRows().size(), 4);
        QCOMPARE(c.ticketRows().first().referencia, u"CAFE"_s);
        QCOMPARE(c.ticketNumber(), u"77"_s);
        // The waiting time comes from the ticket's own timestamp on the server, not from the
        // moment of the read.
        QCOMPARE(c.waitingSince(), std::optional<QDateTime>(QDateTime(QDate(2024, 5, 1), QTime(12, 30))));
        QCOMPARE(c.ticketEntity(), u"123"_s);
        QCOMPARE(c.vatNumber(), u"PT123456789"_s);
        // Put together from the header's entity, name and tax number; the fourth value stays
        // empty.
        QCOMPARE(c.customer(),
                 std::optional<PosEntitySearchResult>({u"123"_s, u"Ana Sousa"_s, u"PT123456789"_s, QString()}));
    }

    // One row breaks the read of the table and the other the read of its lines, as the cashier
    // gets a different text for each.
    void ticketReadFailures_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("no table reply") << u"POS.Get"_s << u"Não foi possível confirmar o talão."_s;
        QTest::newRow("no lines reply") << u"POS.Lines"_s << u"Não foi possível confirmar as linhas do talão."_s;
    }
    void ticketReadFailures()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        _server.setHandler(action, [](const FakeSoapRequest &) {
            // The connection ends in the middle of the reply, so the controller has a partial
            // answer and must not take it for an empty ticket.
            return Reply::withMode(Reply::Mode::CutMidReply);
        });
        auto &c = open(PosTerminal::restaurante);
        vlRun(c._run([&c] { return c._ticket(); }));
        QCOMPARE(c.status(), std::optional<QString>(text));
        QCOMPARE(_host.snacks, QStringList{text});
        QVERIFY(!c.busy());
    }

    // Reads table 5 first, so that something is there to be replaced. After the choice, the table,
    // lines and ticket number must all belong to table 7, with nothing left of CAFE.
    void tableChoiceResetsAndReads()
    {
        _pos->openTicket(u"7"_s, {u"BOL07"_s});
        _pos->openTicket(u"5"_s, {u"CAFE"_s});
        auto &c = open(PosTerminal::restaurante);
        vlRun(c._run([&c] { return c._ticket(); }));
        QCOMPARE(panelReferences(c.ticketPanel()), QStringList{u"CAFE 1"_s});
        _host.table = u"7"_s;
        vlRun(c._choosePosition());
        QCOMPARE(c.mesa(), u"7"_s);
        QCOMPARE(panelReferences(c.ticketPanel()), QStringList{u"BOL07 1"_s});
        QCOMPARE(c.ticketNumber(), _pos->openTicketOf(u"7"_s)->number);
    }

    void busyDropsButtons()
    {
        auto &c = open(PosTerminal::restaurante);
        _server.failNext(Reply::withMode(Reply::Mode::Delay, 200));
        // The task starts running at the call, so the controller is busy before the event loop
        // turns. It is kept in a variable and finished further down.
        auto running = c._run([&c] { return c._ticket(); });
        QVERIFY(c.busy());
        vlRun(c._action(u"Mesa anterior"_s, _keypad.get(), QString()));
        vlRun(c._run([&c] { return c._ticket(); }));
        // On this terminal "Mesa anterior" shows a notice when the controller is free, as the next
        // test proves, so an empty list means the press was dropped.
        QVERIFY(_host.notices.isEmpty());
        vlRun(std::move(running));
        // One read for two calls: the second _run was dropped too, not queued until the first had
        // ended.
        QCOMPARE(tableReads(_server.requests()), 1);
        QVERIFY(!c.busy());
    }

    // Opens three terminals one after another on the same host, so the notices add up. The count
    // stays at 1 after the first button, which shows that the later ones were silent.
    void dispatchOfSmallButtons()
    {
        auto &c = open(PosTerminal::restaurante);
        vlRun(c._action(u"Mesa anterior"_s, _keypad.get(), QString()));
        vlRun(c._action(u"Selecionar:1"_s, _keypad.get(), QString()));
        QCOMPARE(_host.notices.size(), 1);
        QCOMPARE(_host.notices[0].first, u"Mesa anterior"_s);
        QCOMPARE(_host.notices[0].second,
                 u"Esta função mantém o botão original. A integração específica está pendente."_s);

        // This call deletes the first controller; c is not used after it.
        auto &zero = open(PosTerminal::mesaZero);
        vlRun(zero._action(u"Mesa anterior"_s, _keypad.get(), QString()));
        QCOMPARE(_host.notices.size(), 1);

        auto &entry = open(PosTerminal::restaurante2);
        for (const QString &name : {u"Quick"_s, u"Copiar"_s, u"Entidades"_s, u"Contribuinte"_s})
            vlRun(entry._action(name, _keypad.get(), QString()));
        QCOMPARE(_host.notices.size(), 1);
        QVERIFY(_server.requests().isEmpty());
    }

    // The calculator opens with the content of the value field, and its answer replaces that
    // content: 3 becomes 7,25 and not 37,25.
    void calculatorTypesItsAnswer()
    {
        auto &c = open(PosTerminal::restaurante);
        type(ClassicField::value, u"3"_s);
        _host.calculatorAnswer = u"7,25"_s;
        vlRun(c._action(u"*"_s, _keypad.get(), QString()));
        QCOMPARE(_host.calculatorShown, u"3"_s);
        QCOMPARE(_keypad->value(ClassicField::value), u"7,25"_s);
    }

    // The three possible results of a search: one hit is inserted at once, while several hits or
    // none insert nothing and show a notice.
    void barcode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QString>("notice");
        QTest::newRow("one product") << u"5601234000011"_s << QStringList{u"CAFE"_s} << QString();
        QTest::newRow("two products") << u"o"_s << QStringList()
                                      << u"Existe mais do que um artigo para este código de barras."_s;
        QTest::newRow("none") << u"0000"_s << QStringList()
                              << u"Nenhum artigo encontrado para este código de barras."_s;
    }
    void barcode()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, inserted);
        QFETCH(QString, notice);
        auto &c = open(PosTerminal::restaurante);
        _host.barcode = code;
        vlRun(c._action(u"Ler código de barras"_s, _keypad.get(), QString()));
        QVERIFY(settle());
        QCOMPARE(fieldOf(_server.requestsFor(u"POS.Insert"_s), u"Reference"_s), inserted);
        const auto search = _server.requestsFor(u"POS.ReadProduct"_s);
        QCOMPARE(search.size(), 1);
        // No customer has been taken from a ticket here, and the search is sent with entity 0.
        QCOMPARE(search[0].field(u"Entity"_s), u"0"_s);
        if (notice.isEmpty()) {
            QVERIFY(_host.notices.isEmpty());
        } else {
            QCOMPARE(_host.notices.size(), 1);
            QCOMPARE(_host.notices[0], (QPair<QString, QString>(u"Código de barras"_s, notice)));
        }
    }

    // A character XML cannot carry, from the scanner (a GS1 group separator) or pasted into the
    // reference: nothing is sent and the cashier reads which character, in the interface language.
    void unsendableCharactersSendNothing_data()
    {
        // The shown text names the character by its code point, so U+001D or U+000B takes the
        // place of %1.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown");
        const QString pt = u"Um dos valores contém um carácter que não pode ser enviado (%1). "
                           u"Retire-o e tente novamente."_s;
        QTest::newRow("scanned 0x1D, pt-PT")
            << u"Ler código de barras"_s << u"0105601234000011\u001D10ABC"_s << u"pt-PT"_s << pt.arg(u"U+001D"_s);
        QTest::newRow("pasted 0x0B, pt-PT")
            << u"Inserir referência"_s << u"IM\u000BP"_s << u"pt-PT"_s << pt.arg(u"U+000B"_s);
        QTest::newRow("pasted 0x0B, de-DE")
            << u"Inserir referência"_s << u"IM\u000BP"_s << u"de-DE"_s
            << u"Einer der Werte enthält ein Zeichen, das nicht gesendet werden kann (U+000B). "
               u"Entfernen Sie es und versuchen Sie es erneut."_s;
    }
    void unsendableCharactersSendNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, value);
        QFETCH(QString, language);
        QFETCH(QString, shown);
        // Without the shipped translations the German row would fail for a reason that has nothing
        // to do with the controller.
        QVERIFY(!vlShippedAsset(VlTranslations::assetPath).isEmpty());
        // Held in a variable so that the chosen language stays in force until the test returns.
        const auto restore = vlShippedCatalogueIn(language);
        auto &c = open(PosTerminal::restaurante);
        // Both sources get the value, and the button under test decides which of them is used.
        _host.barcode = value;
        _keypad->setReference(value);
        vlRun(c._action(action, _keypad.get(), QString()));
        QVERIFY(settle());
        // Polls, since the message may appear after the button's own work is done.
        QTRY_COMPARE_WITH_TIMEOUT(_host.snacks, QStringList{shown}, 5000);
        QCOMPARE(c.status(), std::optional<QString>(shown));
        QVERIFY(_server.requestsFor(u"POS.ReadProduct"_s).isEmpty());
        QVERIFY(_server.requestsFor(u"POS.Insert"_s).isEmpty());
        // Any other request that did go out must still be well-formed XML.
        for (const FakeSoapRequest &r : _server.requests())
            QCOMPARE(r.parseError, QString());
        QVERIFY(!c.busy());
    }

    // A ticket the server did not answer, or whose lines it did not answer, reads in the point of
    // sale's own words in every language it speaks.
    void unansweredTicketReadInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("unanswered");
        QTest::addColumn<QString>("key");
        for (const QString &language : vlPosLanguages()) {
            // Two rows per language: the table's read and the lines' read each have a text of
            // their own.
            QTest::addRow("%s, table", qPrintable(language)) << language << u"POS.Get"_s << u"ticketConfirmFailed"_s;
            QTest::addRow("%s, lines", qPrintable(language))
                << language << u"POS.Lines"_s << u"ticketLinesConfirmFailed"_s;
        }
    }
    void unansweredTicketReadInEveryLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, unanswered);
        QFETCH(QString, key);
        const auto restore = vlShippedTextsIn(language);
        // The table's own read (its query is "-" and the table) or the lines' read gets no answer.
        _server.setReplyRewrite(unanswered, [](const FakeSoapRequest &r, Reply reply) {
            // For POS.Get just the read of the table is replaced, recognised by the minus sign;
            // other replies pass unchanged. The replacement is an error status with a blank body,
            // so there is no server text that could be shown instead.
            if (r.action() == u"POS.Lines"_s || r.job.value(u"Query"_s).startsWith(u'-'))
                return Reply::raw(500, "text/xml", QByteArray(" "));
            return reply;
        });
        auto &c = open(PosTerminal::restaurante);
        // open() has set pt-PT, so the language of the row is set after it.
        c.setLocaleCode(language);
        vlRun(c._run([&c] { return c._ticket(); }));
        // Makes sure the request was really sent, and that the text is therefore about the missing
        // answer.
        QCOMPARE(_server.requestsFor(unanswered).isEmpty(), false);
        QCOMPARE(_host.snacks, QStringList{PosText::fromCode(language).ui(key)});
        QCOMPARE(c.status(), std::optional<QString>(_host.snacks.first()));
    }

    // A table or card number the requests cannot carry is refused before anything is sent, in the
    // point of sale's own words in every language it speaks, never as the generic invalid input.
    void tableOutOfRangeInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString &language : vlPosLanguages())
            QTest::newRow(qPrintable(language)) << language;
    }
    void tableOutOfRangeInEveryLanguage()
    {
        QFETCH(QString, language);
        const auto restore = vlShippedTextsIn(language);
        // 1000000 is the first number above the accepted range of 0 to 999999.
        auto &c = open(PosTerminal::restaurante, u"1000000"_s);
        c.setLocaleCode(language);
        vlRun(c._run([&c] { return c._ticket(); }));
        QVERIFY(_server.requestsFor(u"POS.Get"_s).isEmpty());
        const QString shown = vlTr(u"Mesa/comanda inválida. Use um número entre 0 e 999999."_s);
        QCOMPARE(_host.snacks, QStringList{shown});
        // The limit has to survive translation, as it tells the cashier what to type instead.
        QVERIFY2(shown.contains(u"999999"_s), qPrintable(shown));
    }

    void failuresOutsideTheRunnerAreShown()
    {
        auto &c = open(PosTerminal::restaurante);
        _server.setHandler(u"POS.ReadProduct"_s, [](const FakeSoapRequest &) {
            // The status is 200 but the inner tag is closed by the wrong name, so the failure
            // appears when the reply is parsed and not in the transport.
            return Reply::raw(200, "text/xml; charset=utf-8", "<Produtos><Table><Referencia>A</Table>");
        });
        _host.barcode = u"123"_s;
        vlRun(c._action(u"Ler código de barras"_s, _keypad.get(), QString()));
        QCOMPARE(_host.snacks.size(), 1);
        QCOMPARE(c.status(), std::optional<QString>(_host.snacks.first()));
        // After the failure the workspace must accept buttons again; a busy flag left set would
        // drop them.
        QVERIFY(!c.busy());
    }

    void expiredSessionStillReachesTheTransportHandler()
    {
        int ended = 0;
        // The handler is registered for the whole process, not for this controller, and the token
        // is what removes it again.
        const auto token = PosSessionNavigation::setSessionExpiredHandler([&ended]() -> QCoro::Task<> {
            ++ended;
            co_return;
        });
        auto &c = open(PosTerminal::restaurante);
        _server.setHandler(u"POS.ReadProduct"_s,
                           [](const FakeSoapRequest &) { return Reply::fault(u"POS_SESSION_EXPIRED"_s); });
        _host.barcode = u"123"_s;
        vlRun(c._action(u"Ler código de barras"_s, _keypad.get(), QString()));
        // Removed before the first comparison: a failed one returns from the test, and the handler
        // would then hold a reference to the local counter.
        PosSessionNavigation::clearSessionExpiredHandler(token);
        // Once: the search is the only request that can report the expiry here, and its failure
        // must not be announced twice. The cashier still gets one message as well.
        QCOMPARE(ended, 1);
        QCOMPARE(_host.snacks.size(), 1);
        QVERIFY(_server.requestsFor(u"POS.Insert"_s).isEmpty());
    }

    // The changes were accepted from the cashier, so deleting the controller must not lose them.
    // Sending goes on without it, while the refresh and the messages, which need a screen, stop.
    void changesQueuedWhenTheWorkspaceClosesAreStillSent()
    {
        auto &c = open(PosTerminal::restaurante);
        c._insert(article(u"CAFE"_s), _keypad.get(), QString());
        c._insert(article(u"AGUA"_s), _keypad.get(), QString());
        // Happens while both changes are still queued, as the event loop has not run since the
        // taps. c must not be used after this.
        _controller.reset();
        QVERIFY(QTest::qWaitFor([this] { return _server.requestsFor(u"POS.Insert"_s).size() == 2; }, 5000));
        // Four refresh intervals, 240 ms, give a refresh that was still scheduled time to show up
        // as a read.
        QTest::qWait(4 * int(VlTimings::current().ticketRefresh.count()));
        QCOMPARE(tableReads(_server.requests()), 0);
        QVERIFY(_host.snacks.isEmpty());
        QCOMPARE(_pos->openTicketOf(u"5"_s)->lines.size(), 2);
    }
};

// Provides a main function with a core application and no GUI, as the screen is scripted. The
// include after it is needed because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestClassicWorkspaceController)
#include "tst_classic_workspace_controller.moc"
