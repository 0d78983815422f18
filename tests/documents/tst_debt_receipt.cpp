// Debts and receipts: the exact money rules of the selection, the view against the fake
// back-office over TLS, and the receipt dialog's exactly-once creation.
#include "fake_backoffice.h"
#include "fake_backoffice_hostile.h"
#include "fake_debt_receipt.h"
#include "foundation/formats/vl_outside_text.h"
#include "hang_guard.h"
#include "outside_shown.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"
#include "thread_work.h"
#include "write_reply_shapes.h"

#include "documents/debt_receipt_dialog_state.h"
#include "documents/debt_receipt_view_state.h"
#include "documents/debt_selection.h"
#include "documents/ui/debt_receipt_dialog.h"
#include "documents/ui/debt_receipt_view.h"
#include "documents/ui/document_screens.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_format_exception.h"
#include "foundation/ui/vl_table_fit.h"
#include "workspace/module_table.h"
#include "workspace/screen_factories.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/ui/vl_workspace_list_state.h"
#include "workspace/ui/workspace_screen.h"

#include <QScopeGuard>
#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

// Checks the debt and receipt code in two layers: first the money rules, called directly on
// DebtSelection and the debt functions, then the view and dialog states and their widgets against
// a fake server. The second layer mostly follows one path: searched() picks a customer and
// searches, selectRow() ticks documents, process() prepares them and hands a request to a
// recording opener, and a receipt dialog is then built on that request. The server is started
// once, while its contents, the service and the fixed clock are renewed around each test.
// VelmoraRows is declared as a metatype so that a data table can carry it.
Q_DECLARE_METATYPE(VelmoraRows)

namespace {

// Builds one open document. Both date keys get the same date and the sequence is always "1", so
// two rows built here differ only by document, amount and date. The amount stays unparsed text,
// which lets a test pass "40,00", "60" or even "x" to the code's own parser.
VelmoraRow debtRow(const QString &document, const QString &amount, const QString &date = u"2024-05-01"_s)
{
    return VelmoraRow{{u"Documento"_s, document},
                      {u"Sequencia"_s, u"1"_s},
                      {u"Data"_s, date},
                      {u"Data_Documento"_s, date},
                      {u"Valor_Divida"_s, amount}};
}

// Builds the previous-balance row: document "-1", marked as a system row, with no date and no
// sequence. It stands for a block of older documents that must be fetched before it can be paid.
VelmoraRow openingRow(const QString &amount)
{
    return VelmoraRow{{u"Documento"_s, u"-1"_s}, {u"Sistema"_s, u"1"_s}, {u"Valor_Divida"_s, amount}};
}

// Runs the action and returns the message of a VlFormatException, or an empty string when nothing
// was thrown. Comparing the result with an empty string therefore means "accepted". An exception
// of another type is not caught here and reaches the test runner.
QString failure(const std::function<void()> &action)
{
    try {
        action();
    } catch (const VlFormatException &e) {
        return e.message();
    }
    return {};
}

// Writes each row as its decimal amount, with "*" added when it is ticked, so one comparison
// covers both amounts and ticks: a ticked 20 reads "20.00*" and an unticked one "20.00".
QStringList amounts(const DebtSelection &selection)
{
    QStringList out;
    for (int i = 0; i < selection.rows().size(); ++i)
        out << debtDecimal(selection.amount(i)) + (selection.isSelected(i) ? u"*"_s : QString());
    return out;
}

const QString kSession = u"5c1d2e3f-0000-4000-8000-0000000000dd"_s;
// The day the clock, the fake's data and the expected dates are reckoned from. A search over the
// last 90 days starts on 2024-03-17, which is why the previous balance is expected to end on
// 2024-03-16. Changing this date means changing the literal dates in the tests too.
const QDate kToday(2024, 6, 15);

// The company's name here differs from the "Velmora Demo" that the server's header carries, so a
// test can tell which of the two the view is showing.
VelmoraSession signedIn()
{
    return VelmoraSession::fromRow({{u"Sessao"_s, kSession},
                                    {u"Empresa"_s, u"DEMO1"_s},
                                    {u"Descricao"_s, u"Velmora & Filhos"_s},
                                    {u"Codigo_Lingua"_s, u"PT"_s},
                                    {u"Pais"_s, u"PT"_s}},
                                   u"demo"_s);
}

// Finds a widget by type and object name at any depth. The result is null both when there is no
// match and when there are several, so a duplicated name never yields an arbitrary widget.
template <typename T> T *only(QWidget *root, const QString &name)
{
    const auto found = root->findChildren<T *>(name);
    return found.size() == 1 ? found.first() : nullptr;
}

// Returns the place of the first row with this document, or -1. Places shift when a search brings
// other rows, and the previous balance can take place 0, so callers look the index up after the
// search instead of fixing it.
int indexOf(const DebtSelection &selection, const QString &document)
{
    for (int i = 0; i < selection.rows().size(); ++i)
        if (selection.rows().at(i).value(u"Documento") == document)
            return i;
    return -1;
}

// Every customer has one address, "M" and "Rua " followed by its code; with slowFor4 customer
// 4's comes 300 ms late.
void answerAddresses(FakeBackoffice &server, bool slowFor4 = false)
{
    server.setHandler(u"Entity.Address.Query"_s, [slowFor4](const FakeSoapRequest &request) {
        const QString code = request.field(u"Entidade"_s);
        FakeSoapReply reply =
            FakeSoapReply::rows({{{u"Codigo_Morada"_s, u"M" + code}, {u"Morada1"_s, u"Rua " + code}}});
        if (slowFor4 && code == u"4"_s) {
            reply.mode = FakeSoapReply::Mode::Delay;
            reply.delayMs = 300;
        }
        return reply;
    });
}

} // namespace

// The test runner calls the slots in the order declared here, runs a slot once for each row of its
// _data partner, and wraps each of those runs in init() and cleanup(). The tests on plain money
// rules therefore get a fresh server state too, though they do not use it.
class TestDebtReceipt : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cents_data();
    void cents();
    void writesAmounts_data();
    void writesAmounts();
    void setAmount_data();
    void setAmount();
    void distribute_data();
    void distribute();
    void distributeRefusesZero();
    void subtotals();
    void periodEnd_data();
    void periodEnd();
    void openingDocuments_data();
    void openingDocuments();
    void paymentRowsOrder();
    void paymentRowsRefusals();

    void initTestCase();
    void init();
    void cleanup();
    void searchNeedsCustomerAndDates_data();
    void searchNeedsCustomerAndDates();
    void searchSwapsDatesAndFilterChangesClear();
    void addressesOfTheLastCustomerOnly();
    void gridFollowsTheViewMode();
    void refusedAmountBlocksProcessing();
    void amountsInTheInterfaceLanguage_data();
    void amountsInTheInterfaceLanguage();
    void openingBalance();
    void processSendsTheSelection();
    void processRefusals();
    void preparationIsJudgedByItsReply_data();
    void preparationIsJudgedByItsReply();
    void receiptPayments();
    void aPaymentIsJudgedByItsReply_data();
    void aPaymentIsJudgedByItsReply();
    void receiptCreatedOnce_data();
    void receiptCreatedOnce();
    void receiptUnconfirmedKeepsButtonsOff();
    void receiptColumnsReadTheFieldsWords();
    void receiptShowsTheServersWordsInTheirPlaces_data();
    void receiptShowsTheServersWordsInTheirPlaces();
    void receiptCreationIsJudgedByItsReply_data();
    void receiptCreationIsJudgedByItsReply();
    void classAndStatement();
    void aClassChangeIsJudgedByItsReply_data();
    void aClassChangeIsJudgedByItsReply();
    void workspaceHostsTheView();
    void changeOfViewDropsTheCustomer_data();
    void changeOfViewDropsTheCustomer();
    void lateOpeningBalanceIsIgnored_data();
    void lateOpeningBalanceIsIgnored();
    void theModuleIsTheDebtsViewAlone();

private:
    DebtReceiptViewState *searched(const QString &entity);
    DebtReceiptDialogState *dialogOn(const DebtReceiptRequest &request, VelmoraRows *printed);
    DebtReceiptDialog *receiptFor7102(VelmoraRows *printed);

    // Started once for the whole run and reset before each test, so handlers or recorded requests
    // of one test do not leak into the next.
    FakeBackoffice server;
    // Created in init() and deleted in cleanup(). The states and dialogs of a test hold this
    // pointer, so they must not be used after the test has ended.
    VelmoraService *service = nullptr;
    std::unique_ptr<FakeDebtReceipt> debts;
    // Installed in VlClock as a plain pointer. cleanup() takes it out before the next init()
    // replaces the object, so the program's clock never points at a destroyed one.
    std::unique_ptr<VlFixedClock> clock;
    // The requests process() would have opened a receipt dialog with, in order. An empty list
    // after process() is how a test sees that preparation was refused.
    QList<DebtReceiptRequest> opened;
};

// The table fixes how an amount is read: with a comma present, the comma marks the decimals and
// points only group thousands; without one, a single point marks the decimals. An empty expected
// value stands for a refusal, so the accepted empty input is listed with an expected "0".
void TestDebtReceipt::cents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cents"); // empty: refused
    // The points are dropped and the comma splits off 567. The first two decimals give 123456
    // cents and the third, 7, rounds up to 123457.
    QTest::newRow("comma decimal, thousands, third decimal up") << u"1.234,567"_s << u"123457"_s;
    // With no comma the point cannot be a thousands mark, so this is one unit and 234 thousandths:
    // 123 cents, not 123400.
    QTest::newRow("point alone is a decimal point") << u"1.234"_s << u"123"_s;
    QTest::newRow("one decimal") << u"12,5"_s << u"1250"_s;
    QTest::newRow("spaces inside and around") << u"  1 000,00 "_s << u"100000"_s;
    // The third decimal is 5, so the amount moves one cent away from zero. Rounding towards the
    // larger number would give 0 here instead of -1.
    QTest::newRow("half up away from zero") << u"-0,005"_s << u"-1"_s;
    // Only the third decimal decides. It is 4, so the result is 0; rounding in two steps would
    // make 0,0049 into 0,005 and then into one cent.
    QTest::newRow("fourth decimal ignored") << u"0,0049"_s << u"0"_s;
    QTest::newRow("plus sign") << u"+7"_s << u"700"_s;
    QTest::newRow("empty") << QString() << u"0"_s;
    QTest::newRow("receipt 1.234,56") << u"1.234,56"_s << u"123456"_s;
    QTest::newRow("receipt 12.345") << u"12.345"_s << u"1235"_s;
    QTest::newRow("receipt 12,3449") << u"12,3449"_s << u"1234"_s;
    // The result has 23 digits, more than a 64-bit integer can hold, so amounts must stay
    // arbitrary-precision integers from reading to writing.
    QTest::newRow("beyond 64 bits") << u"123456789012345678901,23"_s << u"12345678901234567890123"_s;
    // Two points without a comma fit neither reading: a decimal point may occur once, and points
    // count as thousands marks only beside a comma. The text is refused instead of being read as
    // 1234567.
    QTest::newRow("several points, no comma") << u"1.234.567"_s << QString();
    QTest::newRow("no digit before") << u",5"_s << QString();
    QTest::newRow("no digit after") << u"5,"_s << QString();
    QTest::newRow("two commas") << u"1,2,3"_s << QString();
    QTest::newRow("letters") << u"abc"_s << QString();
    QTest::newRow("exponent") << u"1e3"_s << QString();
}

void TestDebtReceipt::cents()
{
    QFETCH(QString, text);
    QFETCH(QString, cents);
    if (cents.isEmpty()) {
        QCOMPARE(failure([&] { debtCents(text); }), u"Indique um valor numérico válido."_s);
        return;
    }
    // Compared as decimal text, so the row beyond 64 bits is checked digit by digit without
    // passing through a narrower type.
    QCOMPARE(QString::fromStdString(debtCents(text).get_str()), cents);
}

void TestDebtReceipt::writesAmounts_data()
{
    // The amount fields write in the interface language's form, as the read-only amounts beside
    // them (blanks of any width written as a plain blank here).
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("cents");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("money");
    QTest::newRow("one unit") << u"pt-PT"_s << u"100"_s << u"1.00"_s << u"1,00"_s;
    QTest::newRow("largest field") << u"pt-PT"_s << u"99999999"_s << u"999999.99"_s << u"999 999,99"_s;
    QTest::newRow("negative thousands") << u"pt-PT"_s << u"-123456"_s << u"-1234.56"_s << u"-1 234,56"_s;
    // The whole part of five cents is 0 and has no sign of its own, so the minus has to be taken
    // from the amount itself; otherwise -0,05 would be written as 0,05.
    QTest::newRow("negative cents") << u"pt-PT"_s << u"-5"_s << u"-0.05"_s << u"-0,05"_s;
    // Four-digit amounts are grouped as well, so the first separator appears at exactly 1 000,00
    // and not only from ten thousand up.
    QTest::newRow("exact thousand") << u"pt-PT"_s << u"100000"_s << u"1000.00"_s << u"1 000,00"_s;
    QTest::newRow("millions") << u"pt-PT"_s << u"123456789"_s << u"1234567.89"_s << u"1 234 567,89"_s;
    QTest::newRow("zero") << u"pt-PT"_s << u"0"_s << u"0.00"_s << u"0,00"_s;
    QTest::newRow("French") << u"fr-FR"_s << u"123456"_s << u"1234.56"_s << u"1 234,56"_s;
    QTest::newRow("French millions") << u"fr-FR"_s << u"-123456789"_s << u"-1234567.89"_s << u"-1 234 567,89"_s;
    QTest::newRow("Spanish") << u"es-ES"_s << u"123456"_s << u"1234.56"_s << u"1.234,56"_s;
    QTest::newRow("Spanish millions") << u"es-ES"_s << u"123456789"_s << u"1234567.89"_s << u"1.234.567,89"_s;
    QTest::newRow("English") << u"en-GB"_s << u"123456"_s << u"1234.56"_s << u"1,234.56"_s;
}

// Writes one amount in two forms and reads both back. debtDecimal() must give the same point form
// in whatever language is set, while debtMoney() follows the current language, so the language has
// to be set before it is called.
void TestDebtReceipt::writesAmounts()
{
    QFETCH(QString, language);
    QFETCH(QString, cents);
    QFETCH(QString, decimal);
    QFETCH(QString, money);
    PosLocaleController::useConfiguredCode(language);
    const mpz_class value(cents.toStdString(), 10);
    QCOMPARE(debtDecimal(value), decimal);
    const QString written = debtMoney(value);
    PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    // The separator may be a narrow or an ordinary no-break space, and both are turned into plain
    // blanks before comparing. The replacement works on a copy, because the untouched text is read
    // back below.
    QCOMPARE(QString(written).replace(QChar(0x202F), u' ').replace(QChar(0xA0), u' '), money);
    // What the field shows, typed back, and the server's form read back to the same amount.
    PosLocaleController::useConfiguredCode(language);
    QVERIFY(debtTypedCents(written) == value);
    // A user types a plain blank where the field shows a no-break one, so this form has to read as
    // the same amount.
    QVERIFY(debtTypedCents(money) == value);
    QVERIFY(debtCents(decimal) == value);
    PosLocaleController::useConfiguredCode(u"pt-PT"_s);
}

// A row's amount may lie anywhere from zero to its open amount, both ends included. For a debt of
// 50 that is 0 to 50, for a credit of -50 it is -50 to 0, so 50,01 is refused for exceeding the
// debt and 10 on the credit for changing sign.
void TestDebtReceipt::setAmount_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("credit part") << u"-50,00"_s << u"-20"_s << true;
    QTest::newRow("credit beyond") << u"-50,00"_s << u"-60"_s << false;
    QTest::newRow("credit sign flipped") << u"-50,00"_s << u"10"_s << false;
    QTest::newRow("debt zero") << u"50,00"_s << u"0"_s << true;
    QTest::newRow("debt full") << u"50,00"_s << u"50"_s << true;
    QTest::newRow("debt one cent beyond") << u"50,00"_s << u"50,01"_s << false;
    QTest::newRow("debt sign flipped") << u"50,00"_s << u"-1"_s << false;
}

void TestDebtReceipt::setAmount()
{
    QFETCH(QString, open);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    DebtSelection selection({debtRow(u"7"_s, open)});
    // Kept as a copy, so the check after a refusal compares with the value from before the call.
    const mpz_class before = selection.amount(0);
    const QString error = failure([&] { selection.setAmount(0, typed); });
    if (accepted) {
        QVERIFY(error.isEmpty());
        QVERIFY(selection.amount(0) == debtCents(typed));
    } else {
        QCOMPARE(error, u"O montante não pode exceder a dívida nem inverter o sinal."_s);
        QVERIFY(selection.amount(0) == before);
    }
    // Setting an amount never ticks the row, whether the value was accepted or refused. Ticking is
    // a separate step.
    QVERIFY(selection.selected().isEmpty());
}

void TestDebtReceipt::distribute_data()
{
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<QString>("budget");
    QTest::addColumn<QStringList>("expected"); // decimal amounts, "*" when selected
    QTest::addColumn<QString>("total");
    // The budget is spent in row order: 150 - 100 leaves 50, 50 - 30 leaves 20, and the third row
    // takes those 20 of its 50.
    QTest::newRow("oldest first") << QStringList{u"100"_s, u"30"_s, u"50"_s} << u"150"_s
                                  << QStringList{u"100.00*"_s, u"30.00*"_s, u"20.00*"_s} << u"150.00"_s;
    QTest::newRow("sign ignored") << QStringList{u"100"_s, u"30"_s, u"50"_s} << u"-150"_s
                                  << QStringList{u"100.00*"_s, u"30.00*"_s, u"20.00*"_s} << u"150.00"_s;
    // A credit uses up budget by its size but counts with its sign in the total. After 100 and 30
    // there are 20 left for the last row, and the total is 100 - 30 + 20 = 90, not 150.
    QTest::newRow("credit spends by absolute value")
        << QStringList{u"100"_s, u"-30"_s, u"50"_s} << u"150"_s << QStringList{u"100.00*"_s, u"-30.00*"_s, u"20.00*"_s}
        << u"90.00"_s;
    QTest::newRow("budget beyond every debt")
        << QStringList{u"10"_s, u"0,01"_s} << u"1000"_s << QStringList{u"10.00*"_s, u"0.01*"_s} << u"10.01"_s;
    // The first row uses up the whole budget. The rows after it go back to their full open amounts
    // without a tick; they are not set to zero.
    QTest::newRow("budget ends early") << QStringList{u"10"_s, u"20"_s, u"30"_s} << u"10"_s
                                       << QStringList{u"10.00*"_s, u"20.00"_s, u"30.00"_s} << u"10.00"_s;
}

void TestDebtReceipt::distribute()
{
    QFETCH(QStringList, open);
    QFETCH(QString, budget);
    QFETCH(QStringList, expected);
    QFETCH(QString, total);
    VelmoraRows rows;
    for (int i = 0; i < open.size(); ++i)
        rows << debtRow(QString::number(i + 1), open.at(i));
    DebtSelection selection(rows);
    // An amount typed earlier must not limit the distribution: the first row is expected at its
    // full open amount, not at the 1 set here.
    selection.setAmount(0, u"1"_s);
    selection.distribute(budget);
    QCOMPARE(amounts(selection), expected);
    QCOMPARE(debtDecimal(selection.total()), total);
}

void TestDebtReceipt::distributeRefusesZero()
{
    // An opening balance and a system row never take part; a refused budget changes nothing.
    DebtSelection selection({openingRow(u"40"_s), debtRow(u"1"_s, u"100"_s), debtRow(u"2"_s, u"50"_s)});
    selection.select(0, true);
    selection.setAmount(1, u"30"_s);
    selection.select(1, true);
    QCOMPARE(failure([&] { selection.distribute(u"0,00"_s); }), u"Indique um valor maior que zero."_s);
    // The refusal comes before any row is touched, so the typed 30 and both ticks are still there.
    QCOMPARE(amounts(selection), (QStringList{u"40.00*"_s, u"30.00*"_s, u"50.00"_s}));
    selection.distribute(u"120"_s);
    // The previous balance loses its tick and spends nothing. Row 1 goes back from the typed 30 to
    // its limit of 100, and the remaining 20 go to row 2.
    QCOMPARE(amounts(selection), (QStringList{u"40.00"_s, u"100.00*"_s, u"20.00*"_s}));
}

void TestDebtReceipt::subtotals()
{
    VelmoraRows rows{debtRow(u"1"_s, u"10"_s), debtRow(u"2"_s, u"20"_s), debtRow(u"3"_s, u"5"_s),
                     debtRow(u"4"_s, u"7"_s)};
    // A subtotal sent with the row replaces the running sum and the sum goes on from it: 10, 30,
    // then 100 instead of 35, and 107 for the row after.
    rows[2].insert(u"Sub_Total"_s, u"100"_s);
    // A blank key stops the search: the later keys are not read.
    rows[3].insert(u"Sub_Total"_s, u" "_s);
    rows[3].insert(u"Subtotal"_s, u"999"_s);
    QStringList shown;
    for (const mpz_class &value : debtSubtotals(rows))
        shown << debtDecimal(value);
    QCOMPARE(shown, (QStringList{u"10.00"_s, u"30.00"_s, u"100.00"_s, u"107.00"_s}));
}

// The previous balance ends on the day before the chosen start. 1753-01-01 is the earliest day
// accepted, so the start must be later than that to leave at least one day before it. The text
// must be a real day written exactly as yyyy-MM-dd.
void TestDebtReceipt::periodEnd_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end"); // empty: refused
    QTest::newRow("leap year") << u"2024-03-01"_s << u"2024-02-29"_s;
    QTest::newRow("first allowed") << u"1753-01-02"_s << u"1753-01-01"_s;
    QTest::newRow("year change") << u"2025-01-01"_s << u"2024-12-31"_s;
    QTest::newRow("too early") << u"1753-01-01"_s << QString();
    QTest::newRow("month 13") << u"2024-13-01"_s << QString();
    QTest::newRow("not padded") << u"2024-3-1"_s << QString();
    QTest::newRow("not a day") << u"2024-02-30"_s << QString();
    QTest::newRow("with a time") << u"2024-03-01T00:00:00"_s << QString();
}

void TestDebtReceipt::periodEnd()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    if (end.isEmpty())
        QCOMPARE(failure([&] { debtOpeningPeriodEnd(start); }), u"O intervalo do saldo anterior não é válido."_s);
    else
        QCOMPARE(debtOpeningPeriodEnd(start), end);
}

void TestDebtReceipt::openingDocuments_data()
{
    const QString outside = u"A consulta devolveu documentos fora do bloco anterior ou repetidos."_s;
    const QString changed = u"O saldo anterior mudou ou não corresponde aos documentos. Pesquise novamente."_s;
    QTest::addColumn<VelmoraRows>("rows");
    QTest::addColumn<QString>("error"); // empty: accepted
    const VelmoraRow system{{u"Documento"_s, u"-1"_s}, {u"Sistema"_s, u"1"_s}, {u"Valor_Divida"_s, u"99"_s}};
    // The two documents give 60 + 40 = 100, the balance being checked, and the system row's 99 is
    // left out of the sum. The second date carries a time and still counts as the day before the
    // start of 2024-03-01.
    QTest::newRow("adds up, system rows skipped") << VelmoraRows{debtRow(u"11"_s, u"60"_s, u"2023-12-01"_s), system,
                                                                 debtRow(u"12"_s, u"40,00"_s, u"2024-02-29T10:00:00"_s)}
                                                  << QString();
    // Once the system row is skipped nothing is left, so the sum is 0 against a balance of 100.
    // This is reported as a changed balance, not as a foreign document.
    QTest::newRow("no documents") << VelmoraRows{system} << changed;
    // This row and the two after it add up to exactly 100, so it is the date or the repetition
    // alone that refuses them. The start day itself already belongs to the searched period and
    // must not be counted twice.
    QTest::newRow("dated on the start") << VelmoraRows{debtRow(u"11"_s, u"60"_s, u"2023-12-01"_s),
                                                       debtRow(u"12"_s, u"40"_s, u"2024-03-01"_s)}
                                        << outside;
    QTest::newRow("same document twice") << VelmoraRows{debtRow(u"11"_s, u"60"_s, u"2023-12-01"_s),
                                                        debtRow(u"11"_s, u"40"_s, u"2023-12-02"_s)}
                                         << outside;
    QTest::newRow("no date") << VelmoraRows{debtRow(u"11"_s, u"100"_s, QString())} << outside;
    // 60 + 39,99 is 99,99. The comparison is exact to the cent, with no tolerance.
    QTest::newRow("one cent short") << VelmoraRows{debtRow(u"11"_s, u"60"_s, u"2023-12-01"_s),
                                                   debtRow(u"12"_s, u"39,99"_s, u"2024-01-01"_s)}
                                    << changed;
}

void TestDebtReceipt::openingDocuments()
{
    QFETCH(VelmoraRows, rows);
    QFETCH(QString, error);
    VelmoraRows accepted;
    // The assignment happens inside the guarded action, so accepted stays empty when the documents
    // are refused.
    QCOMPARE(failure([&] { accepted = debtOpeningDocuments(openingRow(u"100,00"_s), rows, u"2024-03-01"_s); }), error);
    if (error.isEmpty())
        QCOMPARE(accepted.size(), 2);
}

void TestDebtReceipt::paymentRowsOrder()
{
    DebtSelection selection({debtRow(u"5"_s, u"10"_s), openingRow(u"100"_s), debtRow(u"6"_s, u"-20"_s)});
    // Records the documents behind the previous balance at row 1. paymentRows() needs them, since
    // the balance itself is not a document that can be paid.
    selection.setOpeningDocuments(
        1, {debtRow(u"11"_s, u"60"_s, u"2023-12-01"_s), debtRow(u"12"_s, u"40"_s, u"2024-01-01"_s)});
    // Ticked from last to first on purpose: the payment rows must come out in the order of the
    // table, not in the order of the ticks.
    selection.select(2, true);
    selection.select(1, true);
    selection.select(0, true);
    selection.setAmount(0, u"2,5"_s);
    QStringList shown;
    for (const VelmoraRow &row : selection.paymentRows())
        shown << row.value(u"Documento") + u'=' + row.value(u"Selected_Amount");
    // The balance's row is replaced, at its own place, by its two documents at their full amounts.
    // The total counts the balance once: 2.50 + 100 - 20 = 82.50.
    QCOMPARE(shown, (QStringList{u"5=2.50"_s, u"11=60.00"_s, u"12=40.00"_s, u"6=-20.00"_s}));
    QCOMPARE(debtDecimal(selection.total()), u"82.50"_s);
}

void TestDebtReceipt::paymentRowsRefusals()
{
    const QString again = u"Pesquise novamente antes de selecionar o saldo anterior."_s;
    // The selection lets a balance be ticked without its documents; the refusal comes when the
    // payment rows are asked for. Code that ticks such a row has to load the documents first.
    DebtSelection unrecorded({openingRow(u"100"_s)});
    unrecorded.select(0, true);
    QCOMPARE(failure([&] { unrecorded.paymentRows(); }), again);

    // Document 5 is both a row of its own and part of the previous balance. Each tick is fine
    // alone, but together they would pay it twice, so the whole list is refused.
    DebtSelection twice({debtRow(u"5"_s, u"10"_s), openingRow(u"100"_s)});
    twice.setOpeningDocuments(1, {debtRow(u"5"_s, u"100"_s)});
    twice.select(0, true);
    twice.select(1, true);
    QCOMPARE(failure([&] { twice.paymentRows(); }), u"Um documento foi incluído mais de uma vez. Reveja a seleção."_s);

    // Amounts are parsed when the selection is built, so a row with an unreadable amount stops the
    // construction and no half-filled selection exists.
    QCOMPARE(failure([] { DebtSelection({debtRow(u"5"_s, u"x"_s)}); }), u"Indique um valor numérico válido."_s);
}

// Runs once before the tests. The expected messages are Portuguese texts, so the translations are
// loaded and the language is fixed here; without a running server or the catalogue the whole run
// stops.
void TestDebtReceipt::initTestCase()
{
    QVERIFY2(PosTestFixture::start(server), qPrintable(server.errorString()));
    QFile catalogue(VlTranslations::assetPath);
    QVERIFY(catalogue.open(QIODevice::ReadOnly));
    VlTranslations::loadFromJson(catalogue.readAll());
    PosLocaleController::useConfiguredCode(u"pt-PT"_s);
}

// Builds the surroundings of one test. The clock is installed before any state exists, because a
// new state takes its search period from today's date.
void TestDebtReceipt::init()
{
    PosTestFixture::reset(server);
    clock = std::make_unique<VlFixedClock>(QDateTime(kToday, QTime(12, 0)));
    VlClock::install(clock.get());
    debts = std::make_unique<FakeDebtReceipt>(kToday);
    debts->install(server);
    service = new VelmoraService(this);
    service->setUri(QUrl(server.serviceUrl()));
    opened.clear();
}

// Runs after a failed test as well. A failed check returns from the test at once and skips the
// lines behind it, so a language or timing changed there is put back here.
void TestDebtReceipt::cleanup()
{
    PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    VlTimings::reset();
    delete service;
    VlClock::install(nullptr);
    WorkspaceScreenFactories::clear();
}

// A state of customer 4 ("documentos", the last 90 days) after its search; every dialog it
// would open is recorded and answers false.
DebtReceiptViewState *TestDebtReceipt::searched(const QString &entity)
{
    // The state is a child of the test object, so callers do not delete it. The opener is set
    // before the search, so a later process() records its request instead of opening a real
    // dialog; the customer is chosen first because a search without one is refused.
    auto *state = new DebtReceiptViewState(service, signedIn(), {}, this);
    state->setReceiptOpener([this](DebtReceiptRequest request) -> QCoro::Task<bool> {
        opened.append(request);
        co_return false;
    });
    vlRun(state->chooseEntity(entity));
    vlRun(state->search());
    return state;
}

// The receipt dialog opened on customer 3's document 7102, loaded, paying by "NU"; what it
// prints goes to printed when given.
DebtReceiptDialog *TestDebtReceipt::receiptFor7102(VelmoraRows *printed)
{
    DebtReceiptViewState *state = searched(u"3"_s);
    vlRun(state->selectRow(indexOf(state->selection(), u"7102"_s), true));
    vlRun(state->process());
    // The dialog has no parent and belongs to the caller, who must delete it. The printing
    // callback keeps the pointer it is given, so the list must outlive the dialog; null means that
    // the printed rows are not of interest.
    auto *dialog =
        new DebtReceiptDialog(service, signedIn(), opened.first(), [printed](VelmoraRow row) -> QCoro::Task<> {
            if (printed)
                printed->append(row);
            co_return;
        });
    dialog->show();
    DebtReceiptDialogState *receipt = dialog->state();
    // Waits up to five seconds for loading to end. On a timeout the dialog is deleted and null
    // returned, so callers check the result before they use it.
    if (!QTest::qWaitFor([receipt] { return receipt->loaded() && !receipt->busy(); }, 5000)) {
        delete dialog;
        return nullptr;
    }
    receipt->setPaymentType(u"NU"_s);
    return dialog;
}

void TestDebtReceipt::searchNeedsCustomerAndDates_data()
{
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QString>("start");
    QTest::newRow("no customer") << QString() << u"2024-03-01"_s;
    QTest::newRow("not a day") << u"4"_s << u"2024-02-3x"_s;
}

void TestDebtReceipt::searchNeedsCustomerAndDates()
{
    QFETCH(QString, entity);
    QFETCH(QString, start);
    // A normal search comes first in both cases and must bring rows. This shows that the refusal
    // below comes from the missing input and not from a server without data.
    DebtReceiptViewState *state = searched(u"4"_s);
    const qsizetype shown = state->selection().rows().size();
    QVERIFY(shown > 0);
    // The state that searched() returns already has a customer, so the case without one needs a
    // new state.
    if (entity.isEmpty()) {
        state = new DebtReceiptViewState(service, signedIn(), {}, this);
    }
    state->setStartDate(start);
    // Forgets the requests of the first search, so that an empty list below proves that the
    // refused one sent nothing.
    server.clearRequests();
    vlRun(state->search());
    QCOMPARE(state->errorText(), std::optional<QString>(u"Selecione o cliente e indique datas válidas."_s));
    QVERIFY(server.requestsFor(u"DebtReceipt.Query"_s).isEmpty());
}

void TestDebtReceipt::searchSwapsDatesAndFilterChangesClear()
{
    DebtReceiptViewState *state = searched(u"4"_s);
    // The start now lies after the end. The search exchanges the two, in the state as well as in
    // the request, and does not refuse them.
    state->setStartDate(u"2024-06-15"_s);
    state->setEndDate(u"2024-01-01"_s);
    server.clearRequests();
    vlRun(state->search());
    QCOMPARE(state->startDate(), u"2024-01-01"_s);
    QCOMPARE(state->endDate(), u"2024-06-15"_s);
    const auto sent = server.requestsFor(u"DebtReceipt.Query"_s);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().field(u"Data_Inicio"_s), u"2024-01-01"_s);
    QCOMPARE(sent.first().field(u"Data_Fim"_s), u"2024-06-15"_s);
    // "%" is what the state sends as the address when none has been chosen.
    QCOMPARE(sent.first().field(u"Morada"_s), u"%"_s);
    QCOMPARE(sent.first().job.value(u"Query"_s), u"4"_s);
    QVERIFY(state->selection().rows().size() >= 5);
    QVERIFY(state->debtTotal() != 0);

    server.clearRequests();
    // A changed filter makes the rows shown out of date, so rows and total are cleared at once.
    // Nothing is sent until the user searches again.
    state->setCurrency(u"USD"_s);
    QVERIFY(state->selection().rows().isEmpty());
    QVERIFY(state->debtTotal() == 0);
    QVERIFY(server.requests().isEmpty());
}

void TestDebtReceipt::addressesOfTheLastCustomerOnly()
{
    answerAddresses(server, true);
    DebtReceiptViewState state(service, signedIn(), {});
    // The first request is started but not waited for. Its answer takes 300 ms, so customer 3's
    // addresses arrive before it and customer 4's come last.
    auto first = state.chooseEntity(u"4"_s);
    vlRun(state.chooseEntity(u"3"_s));
    // Waits for the late answer before checking; otherwise the test could pass simply because that
    // answer had not arrived yet.
    vlRun(std::move(first));
    QCOMPARE(state.entity(), u"3"_s);
    QCOMPARE(state.addressRows().size(), 1);
    QCOMPARE(state.addressRows().first().value(u"Codigo_Morada"), u"M3"_s);
    QVERIFY(!state.addressesLoading());
}

void TestDebtReceipt::gridFollowsTheViewMode()
{
    DebtReceiptView view(service, signedIn(), {});
    view.resize(1280, 900);
    view.show();
    DebtReceiptViewState *state = view.state();
    QTRY_VERIFY(!state->loading());
    // The header the server sent; a blank one would show the company's name.
    QTRY_VERIFY(only<QTextBrowser>(&view, u"company-header"_s)->toPlainText().contains(u"Velmora Demo"_s));
    vlRun(state->chooseEntity(u"4"_s));
    // In this view the amount in column 5 is an editor. Customer 4 stays chosen because the new
    // view lists it too; changeOfViewDropsTheCustomer covers the other case.
    vlRun(state->changeView(u"duplicatas"_s));
    QCOMPARE(state->entity(), u"4"_s);
    vlRun(state->search());
    auto *grid = only<QTableWidget>(&view, u"debt-grid"_s);
    QTRY_COMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, 2)->text(), kToday.addDays(-5).toString(u"yyyy-MM-dd"_s));
    QVERIFY(VlTableFit::of(grid)->cellWidget(0, 5)->findChild<QLineEdit *>());

    // This view is for reading only: column 5 holds plain text, the tick box is disabled, and
    // processing, distributing and paying are off.
    vlRun(state->changeView(u"vendas"_s));
    vlRun(state->search());
    QTRY_COMPARE(grid->rowCount(), 1);
    // The grid already had one row in the previous view, so the row count cannot show that it was
    // redrawn. Waiting for the text cell in column 5 does.
    QTRY_VERIFY(grid->item(0, 5));
    QVERIFY(!VlTableFit::of(grid)->cellWidget(0, 5));
    QVERIFY(!VlTableFit::of(grid)->cellWidget(0, 0)->findChild<QCheckBox *>()->isEnabled());
    QVERIFY(!only<QPushButton>(&view, u"debt-process"_s)->isEnabled());
    QVERIFY(!only<QPushButton>(&view, u"debt-allocate"_s)->isEnabled());
    QVERIFY(!only<QToolButton>(&view, u"debt-payment"_s)->isEnabled());
}

void TestDebtReceipt::refusedAmountBlocksProcessing()
{
    DebtReceiptView view(service, signedIn(), {});
    view.resize(1280, 900);
    view.show();
    DebtReceiptViewState *state = view.state();
    QTRY_VERIFY(!state->loading());
    vlRun(state->chooseEntity(u"4"_s));
    vlRun(state->search());
    auto *grid = only<QTableWidget>(&view, u"debt-grid"_s);
    const int row = indexOf(state->selection(), u"7110"_s);
    QTRY_VERIFY(row >= 0 && VlTableFit::of(grid)->cellWidget(row, 5));
    // "Processar" needs a ticked row. With the tick in place, the amount is what turns the button
    // off and on below.
    vlRun(state->selectRow(row, true));
    auto *process = only<QPushButton>(&view, u"debt-process"_s);
    QTRY_VERIFY(process->isEnabled());
    auto *edit = VlTableFit::of(grid)->cellWidget(row, 5)->findChild<QLineEdit *>();
    QCOMPARE(edit->text(), u"312,00"_s);
    // Selecting the text first makes the typed keys replace the old amount instead of adding to
    // it.
    edit->selectAll();
    QTest::keyClicks(edit, u"abc"_s);
    QTRY_VERIFY(VlTableFit::of(grid)->cellWidget(row, 5)->findChild<QLabel *>()->isVisible());
    // The row is still ticked and still has an earlier valid amount in the selection, yet
    // processing is blocked while the field shows text that cannot be read.
    QTRY_VERIFY(!process->isEnabled());
    QCOMPARE(only<QLabel>(&view, u"debt-error"_s)->text(), u"Indique um valor numérico válido."_s);
    edit->selectAll();
    QTest::keyClicks(edit, u"12,5"_s);
    QTRY_VERIFY(process->isEnabled());
    QVERIFY(!VlTableFit::of(grid)->cellWidget(row, 5)->findChild<QLabel *>()->isVisible());
    // The field keeps what was typed until editing ends; finishAmount() then rewrites "12,5" in
    // the full form "12,50". The amount in the selection is already 1250 cents.
    state->finishAmount(row);
    QTRY_COMPARE(edit->text(), u"12,50"_s);
    QVERIFY(state->selection().total() == 1250);
}

void TestDebtReceipt::amountsInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("open");    // the open amount as the field shows it (plain blanks)
    QTest::addColumn<QString>("typed");   // a part of it as a user of the language types it
    QTest::addColumn<QString>("settled"); // the part as the field writes it back
    QTest::newRow("French") << u"fr-FR"_s << u"1 234,56"_s << u"1 000,5"_s << u"1 000,50"_s;
    QTest::newRow("Spanish") << u"es-ES"_s << u"1.234,56"_s << u"1.000,5"_s << u"1.000,50"_s;
}

void TestDebtReceipt::amountsInTheInterfaceLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, open);
    QFETCH(QString, typed);
    QFETCH(QString, settled);
    const auto plain = [](QString text) { return text.replace(QChar(0x202F), u' ').replace(QChar(0xA0), u' '); };
    // Added before the search so that its reply contains the document. The amount is in the
    // server's point form and must appear in the form of the chosen language.
    debts->addItem(u"4"_s, {{u"Ver"_s, u"documentos"_s},
                            {u"Documento"_s, u"7120"_s},
                            {u"Data"_s, u"2024-06-01"_s},
                            {u"Data_Documento"_s, u"2024-06-01"_s},
                            {u"Valor_Total"_s, u"1234.56"_s},
                            {u"Valor_Divida"_s, u"1234.56"_s}});
    // Set before the view is built, because the distribution field writes its first "0,00" in the
    // language current at that moment.
    PosLocaleController::useConfiguredCode(language);
    DebtReceiptView view(service, signedIn(), {});
    view.resize(1280, 900);
    view.show();
    DebtReceiptViewState *state = view.state();
    QTRY_VERIFY(!state->loading());
    QCOMPARE(only<QLineEdit>(&view, u"debt-distribute"_s)->text(), u"0,00"_s);
    vlRun(state->chooseEntity(u"4"_s));
    vlRun(state->search());
    auto *grid = only<QTableWidget>(&view, u"debt-grid"_s);
    const int row = indexOf(state->selection(), u"7120"_s);
    QTRY_VERIFY(row >= 0 && VlTableFit::of(grid)->cellWidget(row, 5));
    // Editable and read-only, one form.
    auto *edit = VlTableFit::of(grid)->cellWidget(row, 5)->findChild<QLineEdit *>();
    QCOMPARE(plain(edit->text()), open);
    QCOMPARE(plain(grid->item(row, 4)->text()), open);
    // Typed in the language's form, read as the amount it means.
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QVERIFY(!VlTableFit::of(grid)->cellWidget(row, 5)->findChild<QLabel *>()->isVisible());
    // Checked before editing ends: the selection follows each keystroke. Both typed forms, "1
    // 000,5" and "1.000,5", mean 100050 cents.
    QVERIFY(state->selection().amount(row) == 100050);
    state->finishAmount(row);
    QTRY_COMPARE(plain(edit->text()), settled);
    PosLocaleController::useConfiguredCode(u"pt-PT"_s);
}

void TestDebtReceipt::openingBalance()
{
    DebtReceiptViewState *state = searched(u"4"_s);
    QCOMPARE(state->selection().rows().first().value(u"Documento"), u"-1"_s);
    QCOMPARE(debtDecimal(state->selection().limit(0)), u"306.55"_s);
    QVERIFY(state->canTick(0));

    server.clearRequests();
    // The first tick fetches the documents of the balance and they are kept with the row, so
    // unticking and ticking again sends nothing: three calls, one request.
    vlRun(state->selectRow(0, true));
    vlRun(state->selectRow(0, false));
    vlRun(state->selectRow(0, true));
    QCOMPARE(server.requestsFor(u"DebtReceipt.Query"_s).size(), 1);
    const FakeSoapRequest sent = server.requestsFor(u"DebtReceipt.Query"_s).first();
    QCOMPARE(sent.field(u"Data_Inicio"_s), u"1753-01-01"_s);
    // The day before the period's start. Today is 2024-06-15, 90 days back is 2024-03-17, and the
    // balance covers what lies before that.
    QCOMPARE(sent.field(u"Data_Fim"_s), u"2024-03-16"_s);
    QVERIFY(state->selection().isSelected(0));
    QCOMPARE(state->selection().paymentRows().size(), 2);

    // A new search reads the documents again; one cent missing refuses the tick.
    debts->addItem(u"4"_s, {{u"Ver"_s, u"documentos"_s},
                            {u"Documento"_s, u"6999"_s},
                            {u"Data"_s, u"2023-01-01"_s},
                            {u"Data_Documento"_s, u"2023-01-01"_s},
                            {u"Valor_Divida"_s, u"10.00"_s}});
    vlRun(state->search());
    // Set after the search, so the balance shown is the real 306.55 + 10.00 = 316.55. The
    // documents now returned add up to 210.40 + 106.14 = 316.54, one cent less.
    server.setHandler(u"DebtReceipt.Query"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows(
            {{{u"Documento"_s, u"7001"_s}, {u"Data_Documento"_s, u"2024-01-10"_s}, {u"Valor_Divida"_s, u"210.40"_s}},
             {{u"Documento"_s, u"7002"_s}, {u"Data_Documento"_s, u"2024-02-10"_s}, {u"Valor_Divida"_s, u"106.14"_s}}});
    });
    server.clearRequests();
    vlRun(state->selectRow(0, true));
    // One new request shows that the documents recorded before were dropped with the old search
    // and not used again.
    QCOMPARE(server.requestsFor(u"DebtReceipt.Query"_s).size(), 1);
    QVERIFY(!state->selection().isSelected(0));
    QCOMPARE(
        state->errorText(),
        std::optional<QString>(u"O saldo anterior mudou ou não corresponde aos documentos. Pesquise novamente."_s));

    // A period starting on the first day has no day before it: nothing is sent.
    server.setHandler(u"DebtReceipt.Query"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows({{{u"Documento"_s, u"-1"_s}, {u"Sistema"_s, u"1"_s}, {u"Valor_Divida"_s, u"5.00"_s}},
                                    {{u"Documento"_s, u"8000"_s}, {u"Valor_Divida"_s, u"5.00"_s}}});
    });
    state->setStartDate(u"1753-01-01"_s);
    server.clearRequests();
    vlRun(state->search());
    // The search has its own request, which must not be counted. What follows concerns the tick
    // alone, which fails while the period is being worked out.
    server.clearRequests();
    vlRun(state->selectRow(0, true));
    QVERIFY(server.requests().isEmpty());
    QCOMPARE(state->errorText(), std::optional<QString>(u"O intervalo do saldo anterior não é válido."_s));
    QVERIFY(!state->selection().isSelected(0));
}

void TestDebtReceipt::processSendsTheSelection()
{
    // The date carries "<", "&" and ">" to show that values taken from a row are escaped when they
    // are placed in the XML attribute.
    debts->addItem(u"3"_s, {{u"Ver"_s, u"documentos"_s},
                            {u"Documento"_s, u"7107"_s},
                            {u"Sequencia"_s, u"2"_s},
                            {u"Data"_s, u"2024-06-01 <A&B>"_s},
                            {u"Data_Documento"_s, u"2024-06-01"_s},
                            {u"Valor_Divida"_s, u"100.00"_s}});
    DebtReceiptViewState *state = searched(u"3"_s);
    const int debt = indexOf(state->selection(), u"7107"_s);
    const int credit = indexOf(state->selection(), u"7106"_s);
    state->editAmount(credit, u"-30"_s);
    // The debt is ticked before the credit, yet the credit stands first in the expected XML: the
    // selection is sent in table order. The dates are those of each row's "Data", unchanged.
    vlRun(state->selectRow(debt, true));
    vlRun(state->selectRow(credit, true));
    vlRun(state->process());
    QCOMPARE(opened.size(), 1);
    // The request carries cents: 10000 for the debt less 3000 for the credit.
    QVERIFY(opened.first().total == 7000);
    QCOMPARE(opened.first().entity, u"3"_s);
    const auto prepared = server.requestsFor(u"DebtReceipt.Prepare"_s);
    QCOMPARE(prepared.size(), 1);
    QCOMPARE(
        prepared.first().field(u"Selections"_s),
        u"<rows><row Documento=\"7106\" Sequencia=\"1\" Valor=\"-30.00\" Data=\"%1\"/>"
        u"<row Documento=\"7107\" Sequencia=\"2\" Valor=\"100.00\" Data=\"2024-06-01 &lt;A&amp;B&gt;\"/></rows>"_s.arg(
            kToday.addDays(-10).toString(u"yyyy-MM-dd"_s)));
    // The field text itself is escaped once more on the wire, and read back once by the fake.

    // A credit alone opens the dialog on its absolute value.
    vlRun(state->selectRow(debt, false));
    state->editAmount(credit, u"-80"_s);
    vlRun(state->process());
    QCOMPARE(opened.size(), 2);
    QVERIFY(opened.last().total == 8000);
}

void TestDebtReceipt::processRefusals()
{
    debts->addItem(u"3"_s, {{u"Ver"_s, u"documentos"_s},
                            {u"Documento"_s, u"7108"_s},
                            {u"Data"_s, u"2024-06-01"_s},
                            {u"Data_Documento"_s, u"2024-06-01"_s},
                            {u"Valor_Divida"_s, u"50.00"_s}});
    DebtReceiptViewState *state = searched(u"3"_s);
    const int debt = indexOf(state->selection(), u"7108"_s);
    const int credit = indexOf(state->selection(), u"7106"_s);
    // The two ticked rows cancel out, 50 - 50 = 0. Processing is refused on the sum, although two
    // documents are ticked, and nothing is sent.
    state->editAmount(credit, u"-50,00"_s);
    vlRun(state->selectRow(debt, true));
    vlRun(state->selectRow(credit, true));
    server.clearRequests();
    vlRun(state->process());
    QCOMPARE(state->errorText(),
             std::optional<QString>(u"Selecione pelo menos um documento com valor maior que zero."_s));
    QVERIFY(server.requests().isEmpty());

    vlRun(state->selectRow(credit, false));
    // The reply has a row, but its Success is "0", so the preparation is not confirmed. No dialog
    // opens and the tick stays, which lets the user try again.
    server.setHandler(u"DebtReceipt.Prepare"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows({{{u"Success"_s, u"0"_s}}});
    });
    vlRun(state->process());
    QVERIFY(opened.isEmpty());
    QCOMPARE(state->errorText(), std::optional<QString>(u"Não foi possível confirmar a preparação dos documentos."_s));
    QVERIFY(state->selection().isSelected(debt));
    QVERIFY(!state->loading());
}

// "Processar" against every shape of the preparation's reply: the server's failure opens no
// receipt, keeps the ticks and shows the server's words; a reply without its Success "1" is no
// preparation; the record's own values, a negative flag or a neutral message beside it are one.
void TestDebtReceipt::preparationIsJudgedByItsReply_data()
{
    // Adds one data row for each shape of reply, with the shape stored as a number in the column
    // "shape". The test turns it back into the enum.
    WriteShapes::addRows();
}

void TestDebtReceipt::preparationIsJudgedByItsReply()
{
    QFETCH(int, shape);
    const auto kind = WriteShapes::Shape(shape);
    WriteShapes::install(server, u"DebtReceipt.Prepare"_s, kind);
    DebtReceiptViewState *state = searched(u"3"_s);
    const int debt = indexOf(state->selection(), u"7102"_s);
    vlRun(state->selectRow(debt, true));
    vlRun(state->process());
    QCOMPARE(server.requestsFor(u"DebtReceipt.Prepare"_s).size(), 1);
    // An empty optional means that this shape counts as success. Otherwise it holds the text the
    // user must see: the server's own words or the fallback message given here.
    const std::optional<QString> shown =
        WriteShapes::shown(kind, u"Não foi possível confirmar a preparação dos documentos."_s);
    if (!shown) {
        QCOMPARE(opened.size(), 1);
        return;
    }
    QVERIFY(opened.isEmpty());
    // The absence of "<" shows that no markup from the reply reached the user along with the
    // message.
    QVERIFY2(state->errorText().value_or(QString()).contains(*shown) &&
                 !state->errorText().value_or(QString()).contains(u'<'),
             qPrintable(state->errorText().value_or(QString())));
    QVERIFY(state->selection().isSelected(debt));
    QVERIFY(!state->loading());
}

// Builds the dialog's state without its widgets, for tests about requests and amounts. Unlike
// receiptFor7102(), it needs a real list: printed is written to without a check and must live as
// long as the state may print.
DebtReceiptDialogState *TestDebtReceipt::dialogOn(const DebtReceiptRequest &request, VelmoraRows *printed)
{
    auto *dialog = new DebtReceiptDialogState(
        service, signedIn(), request,
        [printed](VelmoraRow row) -> QCoro::Task<> {
            printed->append(row);
            co_return;
        },
        this);
    vlRun(dialog->load());
    return dialog;
}

void TestDebtReceipt::receiptPayments()
{
    // Prepare a receipt of 100,00 for customer 4.
    DebtReceiptViewState *state = searched(u"4"_s);
    const int row = indexOf(state->selection(), u"7110"_s);
    state->editAmount(row, u"100"_s);
    vlRun(state->selectRow(row, true));
    vlRun(state->process());
    QCOMPARE(opened.size(), 1);
    VelmoraRows printed;
    DebtReceiptDialogState *dialog = dialogOn(opened.first(), &printed);
    QVERIFY(dialog->loaded());
    QCOMPARE(dialog->documentType(), u"RC"_s);
    QCOMPARE(dialog->series(), u"A"_s);
    // The amount field starts at the full total, so a receipt paid in one go needs no typing.
    QCOMPARE(dialog->text(u"Valor"_s), u"100,00"_s);
    dialog->setPaymentType(u"NU"_s);
    dialog->setText(u"Valor"_s, u"60,00"_s);
    // After 60,00 of 100,00, the state works out the remaining 4000 cents and puts them in the
    // field as the next suggestion. Finishing is not offered while something remains.
    vlRun(dialog->add());
    QVERIFY(dialog->remaining() == 4000);
    QCOMPARE(dialog->text(u"Valor"_s), u"40,00"_s);
    QVERIFY(!dialog->showsFinish());

    // One cent more than the remainder. The state refuses it without a request, keeps the payment
    // already added and puts the field back to 40,00, which is why the next add() works with
    // nothing typed.
    dialog->setText(u"Valor"_s, u"40,01"_s);
    vlRun(dialog->add());
    QCOMPARE(dialog->message(),
             std::optional<QString>(u"Indique a forma de pagamento e um valor positivo não superior ao restante."_s));
    QVERIFY(dialog->loaded());
    QCOMPARE(dialog->text(u"Valor"_s), u"40,00"_s);
    vlRun(dialog->add());
    QVERIFY(dialog->remaining() == 0);
    QVERIFY(!dialog->canAdd());
    QVERIFY(dialog->canFinish());
    const auto added = server.requestsFor(u"DebtReceipt.Payment.Add"_s);
    QCOMPARE(added.size(), 2);
    // Each payment carries the sum the dialog believes was already paid: 0.00 for the first and
    // 60.00 for the second. The refused attempt does not appear in between.
    QCOMPARE(added.at(0).field(u"Pago_Esperado"_s), u"0.00"_s);
    QCOMPARE(added.at(0).field(u"Valor"_s), u"60.00"_s);
    QCOMPARE(added.at(1).field(u"Pago_Esperado"_s), u"60.00"_s);
    QCOMPARE(added.at(1).field(u"Data_Pagamento"_s), u"2024-06-15"_s);

    vlRun(dialog->finish());
    QCOMPARE(printed.size(), 1);
    QCOMPARE(printed.first().value(u"Valor_Total"), u"100.00"_s);
    QCOMPARE(server.requestsFor(u"DebtReceipt.Create"_s).size(), 1);
    // A single creation goes with two reads of the created receipts. receiptCreatedOnce shows why
    // this matters: an older receipt may look the same as the new one.
    QCOMPARE(server.requestsFor(u"DebtReceipt.Created.Query"_s).size(), 2);
    // The invoice was settled in part: 212,00 stay open.
    vlRun(state->search());
    QCOMPARE(state->selection().rows().at(indexOf(state->selection(), u"7110"_s)).value(u"Valor_Divida"), u"212.00"_s);
}

// "Adicionar" against every shape of the payment's reply: the server's failure adds no payment,
// keeps what was typed and shows the server's words; a reply without its Success "1" is no payment.
void TestDebtReceipt::aPaymentIsJudgedByItsReply_data()
{
    WriteShapes::addRows();
}

void TestDebtReceipt::aPaymentIsJudgedByItsReply()
{
    QFETCH(int, shape);
    const auto kind = WriteShapes::Shape(shape);
    WriteShapes::install(server, u"DebtReceipt.Payment.Add"_s, kind);
    DebtReceiptDialog *dialog = receiptFor7102(nullptr);
    QVERIFY2(dialog, "the receipt dialog did not load");
    // A failed check returns from the test at once, so the dialog is deleted by a guard and not by
    // a last line that might be skipped.
    const auto guard = qScopeGuard([dialog] { delete dialog; });
    DebtReceiptDialogState *receipt = dialog->state();
    const mpz_class before = receipt->remaining();
    // Text typed before the attempt. When the payment is refused it must still be in the field, so
    // that the user need not enter it again.
    receipt->setText(u"Numero"_s, WriteShapes::typed(3));
    auto *add = only<QPushButton>(dialog, u"receipt-add"_s);
    QTRY_VERIFY(add->isEnabled());
    add->click();
    // Waits for both the request and the end of the work. The state is also not busy before the
    // click takes effect, so that condition alone could hold too early.
    QTRY_VERIFY(server.requestsFor(u"DebtReceipt.Payment.Add"_s).size() == 1 && !receipt->busy());
    const std::optional<QString> shown = WriteShapes::shown(kind, u"Não foi possível confirmar o pagamento."_s);
    if (!shown) {
        QVERIFY(receipt->remaining() == 0);
        QCOMPARE(receipt->paymentRows().size(), 1);
        return;
    }
    QVERIFY(receipt->remaining() == before);
    QVERIFY(receipt->paymentRows().isEmpty());
    const QString message = only<QLabel>(dialog, u"receipt-message"_s)->text();
    QVERIFY2(message.contains(*shown) && !message.contains(u'<'), qPrintable(message));
    QCOMPARE(receipt->text(u"Numero"_s), WriteShapes::typed(3));
    QTRY_VERIFY(add->isEnabled());
}

// In each of the three cases the server makes the receipt; they differ in what the client hears
// about it. The outcome must be the same: one creation sent, one receipt printed, the dialog
// closed.
void TestDebtReceipt::receiptCreatedOnce_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("answered") << QString();
    QTest::newRow("error after creating") << u"fail"_s;
    QTest::newRow("reply lost after commit") << u"lose"_s;
}

void TestDebtReceipt::receiptCreatedOnce()
{
    QFETCH(QString, fault);
    debts->setFailAfterCreate(fault == u"fail"_s);
    debts->setLoseAfterCreate(fault == u"lose"_s);
    DebtReceiptViewState *state = searched(u"9"_s);
    // An older receipt of the same customer and amount is listed by both reads.
    const int row = indexOf(state->selection(), u"7103"_s);
    vlRun(state->selectRow(row, true));
    vlRun(state->process());
    VelmoraRows printed;
    DebtReceiptDialogState *older = dialogOn(opened.first(), &printed);
    older->setPaymentType(u"TB"_s);
    vlRun(older->add());
    vlRun(older->finish());
    QCOMPARE(printed.size(), 1);
    // Sets the fault again for the second creation, since the older receipt has gone through a
    // creation of its own by now.
    debts->setFailAfterCreate(fault == u"fail"_s);

    vlRun(state->search());
    // opened.first() must now mean the new request. Without clearing the list it would still be
    // the one for the older receipt.
    opened.clear();
    printed.clear();
    server.clearRequests();
    debts->addItem(u"9"_s, {{u"Ver"_s, u"documentos"_s},
                            {u"Documento"_s, u"7109"_s},
                            {u"Data"_s, u"2024-06-10"_s},
                            {u"Data_Documento"_s, u"2024-06-10"_s},
                            {u"Valor_Divida"_s, u"740.25"_s}});
    vlRun(state->search());
    vlRun(state->selectRow(indexOf(state->selection(), u"7109"_s), true));
    vlRun(state->process());
    QCOMPARE(opened.size(), 1);
    DebtReceiptDialogState *dialog = dialogOn(opened.first(), &printed);
    bool closed = false;
    connect(dialog, &DebtReceiptDialogState::created, this, [&closed] { closed = true; });
    dialog->setPaymentType(u"MB"_s);
    vlRun(dialog->add());
    vlRun(dialog->finish());
    QVERIFY(closed);
    QCOMPARE(printed.size(), 1);
    // The printed receipt must be the one the fake made last. Printing the older one, with the
    // same customer and amount, would also give one row, so the count alone is not enough.
    QCOMPARE(printed.first().value(u"Documento"), debts->receipts().last().at(0).second);
    QCOMPARE(server.requestsFor(u"DebtReceipt.Create"_s).size(), 1);
    // Once started, nothing sends a second creation.
    vlRun(dialog->finish());
    QCOMPARE(server.requestsFor(u"DebtReceipt.Create"_s).size(), 1);
}

void TestDebtReceipt::receiptUnconfirmedKeepsButtonsOff()
{
    VelmoraRows printed;
    DebtReceiptDialog *dialog = receiptFor7102(&printed);
    QVERIFY2(dialog, "the receipt dialog did not load");
    DebtReceiptDialogState *receipt = dialog->state();
    // Pays the full amount, since the field is prefilled with it. That leaves nothing to add,
    // turns "Adicionar" off and brings up the finish button.
    vlRun(receipt->add());
    auto *finish = only<QPushButton>(dialog, u"receipt-finish"_s);
    auto *add = only<QPushButton>(dialog, u"receipt-add"_s);
    QTRY_VERIFY(finish->isVisible() && finish->isEnabled());
    QVERIFY(!add->isEnabled());
    // From here on the fake makes no receipt for a creation request, so the read after it finds
    // nothing. The client cannot know what happened and must not offer to try again.
    debts->setCreateIssuesNothing(true);
    finish->click();
    QTRY_VERIFY(receipt->creationStarted() && !receipt->busy());
    QTRY_VERIFY(!finish->isEnabled());
    QVERIFY(!add->isEnabled());
    QVERIFY(printed.isEmpty());
    QVERIFY(dialog->isVisible());
    // Compared by its beginning, because more text follows after the line break.
    QVERIFY(only<QLabel>(dialog, u"receipt-message"_s)
                ->text()
                .startsWith(u"Não foi possível confirmar a criação. Não repita sem consultar os documentos.\n"_s));
    finish->click();
    // Gives a wrongly sent second creation time to reach the server before the requests are
    // counted.
    QTest::qWait(50);
    QCOMPARE(server.requestsFor(u"DebtReceipt.Create"_s).size(), 1);
    // Closing stays possible although both buttons are off, so the user is not held in the dialog.
    dialog->reject();
    QVERIFY(!dialog->isVisible());
    delete dialog;
}

// The receipt dialog's table of payments is headed by the words of the fields above it (one
// field, one word), and shows a payment's account as the account's list does ("Banco BCP", not
// its code).
void TestDebtReceipt::receiptColumnsReadTheFieldsWords()
{
    DebtReceiptDialog *dialog = receiptFor7102(nullptr);
    QVERIFY2(dialog, "the receipt dialog did not load");
    DebtReceiptDialogState *receipt = dialog->state();
    receipt->setAccount(u"BCP"_s);
    receipt->setText(u"Numero_Deposito"_s, u"D-17"_s);
    vlRun(receipt->add());
    auto *payments = only<QTableWidget>(dialog, u"receipt-payments"_s);
    QVERIFY(payments);
    QTRY_COMPARE(payments->rowCount(), 1);
    QStringList captions;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        captions << label->text();
    // Each column heading must equal the text of some label in the dialog. Renaming a field
    // without its column, or the other way round, fails here with the heading named.
    for (int c = 0; c < payments->columnCount(); ++c) {
        const QString heading = payments->horizontalHeaderItem(c)->text();
        QVERIFY2(captions.contains(heading), qPrintable(u"the column \"%1\" names no field"_s.arg(heading)));
    }
    auto *accounts = only<QComboBox>(dialog, u"receipt-Account"_s);
    QVERIFY(accounts);
    QCOMPARE(payments->item(0, 3)->text(), accounts->itemText(accounts->findData(u"BCP"_s)));
    // The comparison above would also hold if list and table both showed the bare code, so the
    // expected name is checked as a literal too.
    QCOMPARE(payments->item(0, 3)->text(), u"Banco BCP"_s);
    dialog->reject();
    delete dialog;
}

// Every text of the server in the receipt dialog is hostile: its choices show a line each,
// within what a choice is shown in, its payment cells a cell's line, its message a short block;
// the dialog stays within the screen and answers at once.
void TestDebtReceipt::receiptShowsTheServersWordsInTheirPlaces_data()
{
    QTest::addColumn<QString>("text");
    for (const QString &slug : {u"words"_s, u"unbroken"_s, u"cjk"_s, u"tabs"_s})
        QTest::newRow(qPrintable(slug)) << FakeHostile::kind(slug)->text;
}

void TestDebtReceipt::receiptShowsTheServersWordsInTheirPlaces()
{
    QFETCH(QString, text);
    DebtReceiptViewState *state = searched(u"3"_s);
    vlRun(state->selectRow(indexOf(state->selection(), u"7102"_s), true));
    vlRun(state->process());
    // Switched on after the search and the preparation, so the dialog is the first thing to
    // receive these texts. A guard switches it off, as the server outlives the test.
    server.setHostileText(text);
    const auto plain = qScopeGuard([this] { server.setHostileText(QString()); });
    VlThreadWork work;
    auto *dialog = new DebtReceiptDialog(service, signedIn(), opened.first(), {});
    const auto gone = qScopeGuard([dialog] { delete dialog; });
    dialog->show();
    DebtReceiptDialogState *receipt = dialog->state();
    QVERIFY(QTest::qWaitFor([receipt] { return receipt->loaded() && !receipt->busy(); }, 10000));
    receipt->setPaymentType(u"NU"_s);
    // Pays a part, so that a payment row exists whose cells carry the server's texts.
    receipt->setText(u"Valor"_s, u"10,00"_s);
    vlRun(receipt->add());
    QTRY_VERIFY_WITH_TIMEOUT(only<QTableWidget>(dialog, u"receipt-payments"_s)->rowCount() == 1, 10000);
    (void)dialog->grab();
    // Read after the grab, which forces layout and painting, so that work is part of the measured
    // time. The limit grows with the slowdown factor for sanitizer builds.
    QVERIFY2(work.ms() < 2000 * vlSanitizerSlowdown, qPrintable(u"%1 ms"_s.arg(work.ms())));
    // Within a tablet's landscape screen, and nothing in it asks for more.
    const QSize most = dialog->size().expandedTo(dialog->minimumSizeHint());
    QVERIFY2(most.width() <= 1280 && most.height() <= 800,
             qPrintable(u"%1 by %2"_s.arg(most.width()).arg(most.height())));
    QStringList faults;
    for (auto *box : dialog->findChildren<QComboBox *>())
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).size() > VlOutsideText::lineCharacters * VlOutsideText::maxCharacterUnits + 1)
                faults << box->objectName() + u" holds a choice of %1 characters"_s.arg(box->itemText(i).size());
    auto *payments = only<QTableWidget>(dialog, u"receipt-payments"_s);
    for (int c = 0; c < payments->columnCount(); ++c)
        if (const QTableWidgetItem *item = payments->item(0, c);
            item && OutsideShown::readAs(item->text()).size() > VlOutsideText::cellCharacters + 1)
            faults << u"the payment's cell %1 holds %2 characters"_s.arg(c).arg(item->text().size());
    // Faults are collected and reported together, so one run names each control that shows too
    // much.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// The receipt's creation against every shape of reply: when the server's failure stands in the
// reply and the read that follows finds nothing made, the dialog stays open on what was typed
// and says why in the server's words; a reply without rows after which nothing is found makes no
// receipt either; the record's own values, a negative flag or a neutral message make the receipt.
void TestDebtReceipt::receiptCreationIsJudgedByItsReply_data()
{
    WriteShapes::addRows();
}

void TestDebtReceipt::receiptCreationIsJudgedByItsReply()
{
    QFETCH(int, shape);
    const auto kind = WriteShapes::Shape(shape);
    WriteShapes::install(server, u"DebtReceipt.Create"_s, kind);
    // A refused creation makes nothing, as the read after it shows; nor does one without a reply row,
    // which the read after it does not find either.
    debts->setCreateIssuesNothing(!WriteShapes::saves(kind, true));
    const std::optional<QString> shown =
        WriteShapes::shown(kind, u"Não foi possível confirmar a criação. Não repita sem consultar os documentos."_s);
    VelmoraRows printed;
    DebtReceiptDialog *dialog = receiptFor7102(&printed);
    QVERIFY2(dialog, "the receipt dialog did not load");
    DebtReceiptDialogState *receipt = dialog->state();
    vlRun(receipt->add());
    const QStringList keys{u"Referencia_Externa"_s, u"Observacoes"_s};
    // The two fields get different texts, typed(2) for the reference and typed(3) for the remarks.
    // An exchange of the two would therefore show, and the request below must carry typed(3) as
    // its remarks.
    for (int i = 0; i < keys.size(); ++i)
        receipt->setText(keys.at(i), WriteShapes::typed(i + 2));
    auto *finish = only<QPushButton>(dialog, u"receipt-finish"_s);
    QTRY_VERIFY(finish->isVisible() && finish->isEnabled());
    finish->click();
    QTRY_VERIFY(receipt->creationStarted() && !receipt->busy());
    QCOMPARE(server.requestsFor(u"DebtReceipt.Create"_s).size(), 1);
    QCOMPARE(server.requestsFor(u"DebtReceipt.Create"_s).first().field(u"Observacoes"_s), WriteShapes::typed(3));
    if (!shown) {
        // Success is seen by the printing, which follows the creation, so the test waits for it.
        QTRY_COMPARE(printed.size(), 1);
        delete dialog;
        return;
    }
    QVERIFY(printed.isEmpty());
    QVERIFY(dialog->isVisible());
    const QString message = only<QLabel>(dialog, u"receipt-message"_s)->text();
    QVERIFY2(message.contains(*shown) && !message.contains(u'<'), qPrintable(message));
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(receipt->text(keys.at(i)), WriteShapes::typed(i + 2));
    dialog->reject();
    delete dialog;
}

// The class dialog starts on "Preto" for an unknown class and stays open on a save the server
// did not echo; a system row is refused; an empty statement reply opens no preview.
void TestDebtReceipt::classAndStatement()
{
    DebtReceiptViewState *state = searched(u"4"_s);
    VelmoraRow row = state->selection().rows().at(indexOf(state->selection(), u"7110"_s));
    // "X" is not a known class, so the dialog must start on a fixed one, "D", which its list shows
    // as "Preto".
    row.insert(u"Classe"_s, u"X"_s);
    const auto start = state->classDialogStart(row);
    QCOMPARE(start, std::optional<QString>(u"D"_s));
    // The first row is the previous balance, a system row. The empty result tells the caller to
    // open no dialog, and the reason goes to the state's error text.
    QCOMPARE(state->classDialogStart(state->selection().rows().first()), std::nullopt);
    QCOMPARE(state->errorText(), std::optional<QString>(u"Documento de sistema: não permite alterar a classe."_s));

    // The server answers with class "A" although "C" is sent. A reply that does not repeat the
    // chosen class is no confirmation, even though it reports no error.
    server.setHandler(u"DebtReceipt.Class.Save"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows({{{u"Classe"_s, u"A"_s}}});
    });
    DebtClassDialog dialog(state, row, *start);
    dialog.show();
    QCOMPARE(dialog.classBox()->currentText(), u"Preto"_s);
    dialog.classBox()->setCurrentIndex(dialog.classBox()->findData(u"C"_s));
    dialog.saveButton()->click();
    QTRY_VERIFY(dialog.saveButton()->isEnabled());
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.errorLine()->text(), u"Não foi possível confirmar a alteração."_s);
    const auto saved = server.requestsFor(u"DebtReceipt.Class.Save"_s);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().field(u"Classe"_s), u"C"_s);
    QCOMPARE(saved.first().field(u"Documento"_s), u"7110"_s);

    int previews = 0;
    state->setStatementOpener([&previews](VelmoraRow) -> QCoro::Task<> {
        ++previews;
        co_return;
    });
    vlRun(state->printStatement());
    QCOMPARE(previews, 1);
    QCOMPARE(server.requestsFor(u"DebtReceipt.Print.Query"_s).first().field(u"Morada"_s), u"%"_s);
    // A reply without rows has nothing to preview, so the counter stays at 1 and the error text
    // explains why.
    server.setHandler(u"DebtReceipt.Print.Query"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
    vlRun(state->printStatement());
    QCOMPARE(previews, 1);
    QCOMPARE(state->errorText(), std::optional<QString>(u"O servidor não confirmou os dados de impressão."_s));
    QVERIFY(!state->loading());
}

// "Dívida / Recibo" in the workspace is this view, refreshed by the list loader.
// The class dialog's "Gravar" against every shape of the reply: the server's failure keeps the
// dialog on the chosen class with the server's words; a reply without the chosen class is no change.
void TestDebtReceipt::aClassChangeIsJudgedByItsReply_data()
{
    WriteShapes::addRows();
}

void TestDebtReceipt::aClassChangeIsJudgedByItsReply()
{
    QFETCH(int, shape);
    const auto kind = WriteShapes::Shape(shape);
    WriteShapes::install(server, u"DebtReceipt.Class.Save"_s, kind);
    DebtReceiptViewState *state = searched(u"4"_s);
    const VelmoraRow row = state->selection().rows().at(indexOf(state->selection(), u"7110"_s));
    const auto start = state->classDialogStart(row);
    // Checked before it is dereferenced: reading an empty optional is undefined behaviour.
    QVERIFY(start);
    DebtClassDialog dialog(state, row, *start);
    dialog.show();
    dialog.classBox()->setCurrentIndex(dialog.classBox()->findData(u"C"_s));
    dialog.saveButton()->click();
    QTRY_COMPARE(server.requestsFor(u"DebtReceipt.Class.Save"_s).size(), 1);
    const std::optional<QString> shown = WriteShapes::shown(kind, u"Não foi possível confirmar a alteração."_s);
    if (!shown) {
        // A confirmed change closes the dialog with Accepted, which is how code that runs it
        // learns that the class was changed.
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        return;
    }
    // The button comes back on once the refused save has ended, so the user can try again with the
    // class still chosen.
    QTRY_VERIFY(dialog.saveButton()->isEnabled());
    QVERIFY(dialog.isVisible());
    QVERIFY2(dialog.errorLine()->text().contains(*shown) && !dialog.errorLine()->text().contains(u'<'),
             qPrintable(dialog.errorLine()->text()));
    QCOMPARE(dialog.classBox()->currentData().toString(), u"C"_s);
}

void TestDebtReceipt::workspaceHostsTheView()
{
    installDocumentScreens();
    // The workspace's home page is answered with no rows, since it is not what this test is about.
    server.setHandler(u"Home.Read"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
    WorkspaceScreen screen(service, signedIn(), nullptr);
    screen.resize(1280, 800);
    screen.show();
    screen.state()->_select(WorkspaceModules::DebtReceipt);
    QTRY_VERIFY(screen.findChild<DebtReceiptView *>());
    // The customer query is sent by the module, so its arrival shows that the view is not just
    // placed in the window but has begun to load.
    QTRY_VERIFY(server.requestsFor(u"DebtReceipt.Entity.Query"_s).size() >= 1);
}

void TestDebtReceipt::changeOfViewDropsTheCustomer_data()
{
    QTest::addColumn<QString>("entity");
    QTest::addColumn<bool>("kept");
    QTest::newRow("not in the view's customers") << u"4"_s << false;
    QTest::newRow("in the view's customers") << u"3"_s << true;
}

// The customers of "duplicatas" are only Bruno Costa: a customer the new view does not list is
// dropped with its addresses, one it lists stays chosen.
void TestDebtReceipt::changeOfViewDropsTheCustomer()
{
    QFETCH(QString, entity);
    QFETCH(bool, kept);
    server.setHandler(u"DebtReceipt.Entity.Query"_s, [](const FakeSoapRequest &request) {
        QList<FakeRow> rows{{{u"Entidade"_s, u"3"_s}, {u"Nome"_s, u"Bruno Costa, Lda."_s}}};
        // The reply depends on the view asked for: customer 4 is missing from "duplicatas",
        // customer 3 is in both lists.
        if (request.field(u"Ver"_s) != u"duplicatas"_s)
            rows.append({{u"Entidade"_s, u"4"_s}, {u"Nome"_s, u"Café Central"_s}});
        return FakeSoapReply::rows(rows);
    });
    answerAddresses(server);
    DebtReceiptViewState state(service, signedIn(), {});
    vlRun(state.chooseEntity(entity));
    // Chooses that customer's own address, "M4" or "M3". An address belongs to its customer, so
    // when 4 is dropped the filter must return to "%", while "M3" stays.
    state.setAddress(u"M"_s + entity);
    QCOMPARE(state.addressRows().size(), 1);
    vlRun(state.changeView(u"duplicatas"_s));
    QCOMPARE(state.view(), u"duplicatas"_s);
    QCOMPARE(state.entity(), kept ? entity : QString());
    QCOMPARE(state.address(), kept ? u"M"_s + entity : u"%"_s);
    QCOMPARE(state.addressRows().size(), kept ? 1 : 0);
    QVERIFY(!state.loading());
    // Dropping a customer is a normal result of changing the view and is not reported as an error.
    QVERIFY(!state.errorText());
}

void TestDebtReceipt::lateOpeningBalanceIsIgnored_data()
{
    QTest::addColumn<bool>("searchAgain");
    QTest::newRow("searched again") << true;
    QTest::newRow("period changed") << false;
}

// The opening balance's documents come back after the clerk moved on: they neither tick nor
// fill the row now shown at that place, and the next tick asks again.
void TestDebtReceipt::lateOpeningBalanceIsIgnored()
{
    QFETCH(bool, searchAgain);
    DebtReceiptViewState *state = searched(u"4"_s);
    QCOMPARE(state->selection().rows().first().value(u"Documento"), u"-1"_s);
    server.clearRequests();
    // Despite its name, the call here only delays the next reply by 400 ms. It must stand directly
    // before the tick, so that the tick's own request is the one delayed.
    server.failNext(FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 400));
    // Started without waiting. The request is under way while the test searches again or changes
    // the period, which puts its answer behind the user's next step.
    auto late = state->selectRow(0, true);
    QVERIFY(state->loading());
    if (searchAgain)
        vlRun(state->search());
    else
        state->setStartDate(u"2024-04-01"_s);
    vlRun(std::move(late));
    QCOMPARE(server.requestsFor(u"DebtReceipt.Query"_s).first().field(u"Data_Inicio"_s), u"1753-01-01"_s);
    QVERIFY(!state->loading());
    QVERIFY(!state->errorText());
    QVERIFY(state->selection().selected().isEmpty());
    if (!searchAgain) {
        // A changed period clears the rows, and the late answer must not bring any back.
        QVERIFY(state->selection().rows().isEmpty());
        return;
    }
    QCOMPARE(state->selection().rows().first().value(u"Documento"), u"-1"_s);
    // The new row stands at the same place and looks the same, but documents fetched for the old
    // search do not belong to it. That is why the next tick has to send a request.
    QVERIFY(!state->selection().hasOpeningDocuments(0));
    server.clearRequests();
    vlRun(state->selectRow(0, true));
    QCOMPARE(server.requestsFor(u"DebtReceipt.Query"_s).size(), 1);
    QVERIFY(state->selection().isSelected(0));
}

// "Dívida / Recibo" is the debts view alone in the running workspace: the list side draws nothing
// above it and reads nothing of its own; the view's own filters and "Pesquisar" do the work.
void TestDebtReceipt::theModuleIsTheDebtsViewAlone()
{
    installDocumentScreens();
    server.setHandler(u"Home.Read"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
    answerAddresses(server);
    // The list side the program builds.
    WorkspaceScreen::setListBodyFactory([](VelmoraService *s, const VelmoraSession &session, QObject *parent) {
        return new VlWorkspaceListState(s, session, parent);
    });
    // The factory is set on the class and not on this screen, so it would stay in place for later
    // tests if it were not removed.
    const auto plainListSide = qScopeGuard([] { WorkspaceScreen::setListBodyFactory({}); });
    WorkspaceScreen screen(service, signedIn(), nullptr);
    screen.resize(1280, 800);
    screen.show();
    screen.state()->_select(WorkspaceModules::DebtReceipt);
    DebtReceiptView *view = nullptr;
    // The assignment is part of the condition, so each retry looks for the view again until it
    // exists and is visible.
    QTRY_VERIFY((view = screen.findChild<DebtReceiptView *>()) && view->isVisible());
    QTRY_VERIFY(!view->state()->loading());
    QTRY_VERIFY(!server.requestsFor(u"Lookup.Currency"_s).isEmpty());
    // Nothing of the list side shows: no filter panel, bar, list or message.
    auto *body = screen.findChild<VlWorkspaceListBody *>();
    QVERIFY(body);
    QStringList shown;
    for (const QWidget *widget : body->findChildren<QWidget *>())
        if (widget->isVisible() && !view->isAncestorOf(widget))
            shown.append(QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName());
    QCOMPARE(shown, QStringList());
    // Only the view reads customers (always with its view), and "Pesquisar" of the view refreshes it.
    const auto withoutView = [this] {
        int n = 0;
        for (const FakeSoapRequest &request : server.requestsFor(u"DebtReceipt.Entity.Query"_s))
            n += request.field(u"Ver"_s).isEmpty() ? 1 : 0;
        return n;
    };
    QCOMPARE(withoutView(), 0);
    // Without this check, a count of zero above would also hold if no customer query had been sent
    // at all.
    QVERIFY(!server.requestsFor(u"DebtReceipt.Entity.Query"_s).isEmpty());
}

// Creates the application object that widgets need and runs the slots. The moc file is included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDebtReceipt)
#include "tst_debt_receipt.moc"
