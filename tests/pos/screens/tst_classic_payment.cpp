/*
 * Exercises the payment page on two levels against a fake server: the rules of ClassicPaymentModel
 * without a window, then the widgets of ClassicPaymentScreen. Model tests mostly go through
 * open(), which builds the model, collects its messages and answers in the fixture's lists, starts
 * it and waits for its lookups. Table rows write a cashier's actions as short steps that step()
 * turns into model calls, and finish either stores a part, shows a message or sends one answer.
 * Screen tests find controls by object name and compare what they show with the model. The last
 * tests start from the workspace controller and check that its close key asks for the payment with
 * the right inputs.
 */
#include "face_contrast.h"
#include "fake_backoffice.h"
#include "fake_backoffice_hostile.h"
#include "fake_pos_backoffice.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "outside_shown.h"
#include "pos/core/pos_errors.h"
#include "pos/screens/classic_close_flow.h"
#include "pos/screens/classic_customer_vat.h"
#include "pos/screens/classic_keypad.h"
#include "pos/screens/classic_payment_model.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/ui/classic_buttons.h"
#include "pos/screens/ui/classic_payment_screen.h"
#include "pos_test_fixture.h"
#include "shipped_assets.h"
#include "system/walk_fit.h"
#include "test_helpers.h"

#include <QComboBox>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;
using Reply = FakeSoapReply;

namespace {

QString ui(const QString &key)
{
    return PosText::of().ui(key);
}

// "customer|required" -> "Cliente: Obrigatório": catalogue texts joined as the page joins them.
QString messageOf(const QString &keys)
{
    QStringList texts;
    // Empty keys are skipped, so an empty column gives an empty text, which the tests read as "no
    // message was shown".
    for (const QString &key : keys.split(u'|', Qt::SkipEmptyParts))
        texts.append(ui(key));
    return texts.join(u": "_s);
}

// Writes parts in the order they were stored, such as "C 4.00;V 6.00", so one comparison covers
// type, amount and order. No parts gives an empty text.
QString partsText(const QList<PosInvoicePaymentPart> &parts)
{
    QStringList out;
    for (const auto &part : parts)
        out.append(part.typeCode + u' ' + part.amount);
    return out.join(u';');
}

// "Type|Amount|Parts" of an answer.
QString answerText(const ClassicPaymentRequest &request)
{
    // The second bar stays even without parts, so a payment with none reads "N|10.00|".
    return request.paymentType + u'|' + request.amount + u'|' + partsText(request.paymentParts);
}

// Wraps a payload in a SOAP envelope. The payload goes in as it is, so the caller decides whether
// it arrives as elements or, through escaped(), as text that holds XML.
QString rowsReply(const QString &inner)
{
    return u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
           "<VLResponse><VLResult>"_s +
           inner + u"</VLResult></VLResponse></soap:Body></soap:Envelope>"_s;
}

// The ampersand must be replaced first; after the others it would also hit the "&" of the new
// "&lt;". Each further call adds one level: "<" becomes "&lt;", then "&amp;lt;".
QString escaped(QString text)
{
    return text.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
}

// A control of the page: on its scaled canvas or, like the busy page, on the page itself.
template <typename T> T *part(const ClassicPaymentScreen &page, const QString &name)
{
    // The canvas is searched first and the whole page second. The result is null when neither
    // holds the name, and some tests use that to check that a control is absent.
    if (T *found = page.canvas()->findChild<T *>(name))
        return found;
    return page.findChild<T *>(name);
}

// The workspace side of the close keys: records what the flow shows and answers the payment
// page with what the test put in.
class PaymentHost : public ClassicWorkspaceHost
{
public:
    QStringList snacks;
    QList<QPair<QString, QString>> notices;
    // Stays empty until payment() is called, which is how a test tells that the page was never
    // asked for.
    std::optional<ClassicPaymentInputs> asked;
    // Left empty, it stands for a cashier who leaves the page without paying.
    std::optional<ClassicPaymentRequest> answer;

    void showSnackBar(const QString &text) override { snacks.append(text); }
    // Runs to its end without suspending, so a caller that awaits it goes straight on and no test
    // has to dismiss a dialog.
    QCoro::Task<> notice(QString title, QString text) override
    {
        notices.append({title, text});
        co_return;
    }
    QCoro::Task<std::optional<ClassicPaymentRequest>> payment(ClassicPaymentInputs inputs) override
    {
        asked = inputs;
        co_return answer;
    }
};

} // namespace

// The payment page's rules and its server work, against the fake back-office over TLS.
class TestClassicPayment : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};
    // Made anew in init(), so tickets, customers and series added by one test do not reach the
    // next.
    std::unique_ptr<FakePosBackoffice> _pos;
    // Filled by open() and released in cleanup(). Tests that build a page or a model of their own
    // leave it null.
    std::unique_ptr<ClassicPaymentModel> _model;
    // Collects message texts from models made by open(). A model built directly is not connected
    // to it.
    QStringList _messages;
    QList<ClassicPaymentRequest> _answers;

    // Signs in against the fake server's address. The e-mail given here is what the tests later
    // expect as the starting seller.
    GlobalData session() const
    {
        return GlobalData(u"E1"_s, u"5f0c2b1e-7a3d-4c1b-9e2f-0a1b2c3d4e5f"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, u"ana@loja.pt"_s, _server.baseUrl());
    }

    // The total goes through parseMoney(), so a row may write it as a cashier would: "10", "10,00"
    // and "12,5" all work.
    ClassicPaymentInputs inputs(const QString &total = u"10,00"_s) const
    {
        return PosTestFixture::paymentInputs(session(), ClassicPaymentModel::parseMoney(total));
    }

    // Opens the page and waits for its three lookups.
    ClassicPaymentModel &open(ClassicPaymentInputs in)
    {
        // The signals are connected before start(), so a message sent while starting is caught
        // too.
        _model = std::make_unique<ClassicPaymentModel>(std::move(in));
        connect(_model.get(), &ClassicPaymentModel::message, this, [this](const QString &text) { _messages << text; });
        connect(_model.get(), &ClassicPaymentModel::finished, this,
                [this](const ClassicPaymentRequest &request) { _answers << request; });
        _model->start();
        settle();
        return *_model;
    }

    void settle()
    {
        // This flag follows the series lookup alone, so the other two lookups need the waits
        // below.
        QVERIFY(QTest::qWaitFor([this] { return !_model->loadingSeries(); }, 8000));
        // The seller and warehouse replies come on their own connections.
        QTest::qWait(20);
        // The model asks for series, sellers and warehouses when it starts. Waiting until three
        // requests have arrived keeps them apart from what the test sends next, which matters to
        // tests that change the reply to the next request.
        QVERIFY(QTest::qWaitFor([this] { return _server.requests().size() >= 3; }, 8000));
    }

    // Turns one step of a table row into a call on the model: "k:5" presses 5, "pay:V" chooses a
    // payment type, and "finish" has no value. An unknown verb fails the test, so a typing slip in
    // a row cannot pass unnoticed.
    void step(ClassicPaymentModel &m, const QString &step)
    {
        const QString verb = step.section(u':', 0, 0);
        // Takes everything after the first colon, so a value may hold colons of its own.
        const QString value = step.section(u':', 1);
        if (verb == u"k"_s)
            m.press(value);
        else if (verb == u"doc"_s)
            m.selectDocumentType(value);
        else if (verb == u"pay"_s)
            m.selectPayment(value);
        else if (verb == u"origin"_s)
            m.setOriginType(value);
        else if (verb == u"oseries"_s)
            m.setOriginSeries(value);
        else if (verb == u"onumber"_s)
            m.setOriginNumber(value);
        else if (verb == u"reason"_s)
            m.setReason(value);
        else if (verb == u"finish"_s)
            vlRun(m.finish());
        else
            QFAIL(qPrintable(u"unknown step "_s + step));
        // Choosing a document or payment type reads the series again, and finish() refuses while
        // that read runs. Waiting here lets rows put "finish" right after such a step.
        QVERIFY(QTest::qWaitFor([&m] { return !m.loadingSeries(); }, 8000));
    }

private Q_SLOTS:
    // The server starts once for the whole class; init() resets it before each test and each table
    // row.
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void init()
    {
        _platform = PosTestFixture::reset(_server);
        // A generous limit for requests, well above the delays of up to 500 ms that the tests put
        // on replies.
        VlTimings::current().posRequest = std::chrono::milliseconds(5000);
        _pos = std::make_unique<FakePosBackoffice>();
        // FT is not among the types given a series, and the row "a type without series cannot
        // finish" depends on that.
        for (const QString &type : {u"FS"_s, u"DB"_s, u"RC"_s, u"GT"_s})
            _pos->setDocumentSeries(type, {u"A"_s, u"B"_s});
        // The two customers differ in having an e-mail, which decides how far the page moves its
        // lower blocks.
        _pos->addCustomer(u"41"_s, u"Padaria Lusitana"_s, u"508332214"_s, u"compras@padaria.pt"_s);
        _pos->addCustomer(u"42"_s, u"Oficina Sem Mail"_s, u"509876544"_s, QString());
        _pos->install(_server);
        // The same test object serves every test and row, so texts from the one before must be
        // dropped here.
        _messages.clear();
        _answers.clear();
    }
    void cleanup()
    {
        // The connections are cut before the model is destroyed, so nothing it sends on its way
        // out reaches the lists. Tests without a model of their own in the fixture leave the
        // pointer null, hence the check.
        if (_model)
            disconnect(_model.get(), nullptr, this, nullptr);
        _model.reset();
    }

    // --- amounts, keypad, parts and finishing
    void amountsAndFinish_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("customer"); // code|tax number|name|e-mail, empty: none
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("amount");  // amount text at the end
        QTest::addColumn<QString>("stored");  // payment parts kept by the page
        QTest::addColumn<QString>("message"); // catalogue keys of the last message
        QTest::addColumn<QString>("answer");  // type|amount|parts, empty: the page stays open

        // The total offered at the start counts as fresh: the first digit replaces it instead of
        // being added, so 12,50 followed by 5 shows 5.
        QTest::newRow("the first key replaces the total")
            << u"12,50"_s << QString() << u"k:5"_s << u"5"_s << QString() << QString() << QString();
        QTest::newRow("comma on a fresh amount")
            << u"10"_s << QString() << u"k:,"_s << u"0,"_s << QString() << QString() << QString();
        QTest::newRow("then a digit") << u"10"_s << QString() << u"k:, k:5"_s << u"0,5"_s << QString() << QString()
                                      << QString();
        // After "12,34" the third decimal and the second comma are dropped without a message.
        QTest::newRow("two decimals at most, one comma") << u"10"_s << QString() << u"k:1 k:2 k:, k:3 k:4 k:5 k:,"_s
                                                         << u"12,34"_s << QString() << QString() << QString();
        // Thirteen digits are pressed and the last one, the 4, is ignored.
        QTest::newRow("twelve characters at most")
            << u"10"_s << QString() << u"k:1 k:2 k:3 k:4 k:5 k:6 k:7 k:8 k:9 k:1 k:2 k:3 k:4"_s << u"123456789123"_s
            << QString() << QString() << QString();
        // An emptied amount means "all of it": the answer carries the full 10.00 but no parts. A
        // total left untouched, as in the complete credit note below, answers with one part.
        QTest::newRow("cash emptied pays the total")
            << u"10"_s << QString() << u"k:C finish"_s << QString() << QString() << QString() << u"N|10.00|"_s;
        QTest::newRow("visa emptied pays the total")
            << u"10"_s << QString() << u"pay:V k:C finish"_s << QString() << QString() << QString() << u"V|10.00|"_s;
        // A typed zero is not the same as an empty amount: it is refused with a message and stays
        // on screen.
        QTest::newRow("zero typed asks for an amount") << u"10"_s << QString() << u"pay:V k:0 finish"_s << u"0"_s
                                                       << QString() << u"paymentValueRequired"_s << QString();
        // The answer holds the 20.00 handed over, not the 10.00 due. The stored column is empty
        // because a part that closes the payment goes into the answer without joining the page's
        // own list.
        QTest::newRow("cash above the total")
            << u"10"_s << QString() << u"k:2 k:0 finish"_s << u"20"_s << QString() << QString() << u"N|20.00|N 20.00"_s;
        // 4 is less than the 10 due, so finish stores it as a cheque part, keeps the page open and
        // offers the remaining 6,00.
        QTest::newRow("a part is stored and the rest offered")
            << u"10"_s << QString() << u"k:4 pay:C finish"_s << u"6,00"_s << u"C 4.00"_s << QString() << QString();
        // The second finish types nothing and uses the offered 6,00. The answer takes its type
        // from the first part, C, and its amount from the sum, 4.00 and 6.00.
        QTest::newRow("split payment") << u"10"_s << QString() << u"k:4 pay:C finish pay:V finish"_s << u"6,00"_s
                                       << u"C 4.00"_s << QString() << u"C|10.00|C 4.00;V 6.00"_s;
        // Change is given in cash: only a cash part typed last may take more than is due.
        QTest::newRow("a last cash part may exceed")
            << u"10"_s << QString() << u"k:8 pay:C finish k:5 pay:N finish"_s << u"5"_s << u"C 8.00"_s << QString()
            << u"C|13.00|C 8.00;N 5.00"_s;
        // After the stored 1.00, 1.50 is due, so 5 by M is refused. The typed 5 stays and the
        // stored part is untouched.
        QTest::newRow("a last card part may not exceed")
            << u"2,50"_s << QString() << u"k:1 finish pay:M k:5 finish"_s << u"5"_s << u"N 1.00"_s
            << u"paymentOverOnlyInCash"_s << QString();
        // The payment type stays C after the first part, so the 5 is a second cheque against 2 due
        // and is refused.
        QTest::newRow("a last cheque part may not exceed")
            << u"10"_s << QString() << u"k:8 pay:C finish k:5 finish"_s << u"5"_s << u"C 8.00"_s
            << u"paymentOverOnlyInCash"_s << QString();
        QTest::newRow("a card alone may not exceed") << u"10"_s << QString() << u"pay:V k:2 k:0 finish"_s << u"20"_s
                                                     << QString() << u"paymentOverOnlyInCash"_s << QString();
        QTest::newRow("a card takes exactly what is due")
            << u"2,50"_s << QString() << u"k:1 finish pay:M finish"_s << u"1,50"_s << u"N 1.00"_s << QString()
            << u"N|2.50|N 1.00;M 1.50"_s;
        // Choosing TL throws away the typed 4 and the chosen V: the answer is N with zero and no
        // parts.
        QTest::newRow("delivery note pays nothing") << u"10"_s << QString() << u"k:4 pay:V doc:TL finish"_s << u"0,00"_s
                                                    << QString() << QString() << u"N|0.00|"_s;
        QTest::newRow("table preview pays nothing")
            << u"10"_s << QString() << u"doc:VM finish"_s << u"0,00"_s << QString() << QString() << u"N|0.00|"_s;
        // Choosing a payment type while VM is selected brings the total back, so the amount goes
        // from 0,00 to 10,00.
        QTest::newRow("a payment type leaves the preview")
            << u"10"_s << QString() << u"doc:VM pay:V"_s << u"10,00"_s << QString() << QString() << QString();
        // 0.10 and 0.20 must add up to exactly 0.30 for the payment to count as complete; binary
        // fractions would miss it.
        QTest::newRow("cents are exact") << u"0,30"_s << QString() << u"k:, k:1 pay:M finish k:, k:2 finish"_s
                                         << u"0,2"_s << u"M 0.10"_s << QString() << u"M|0.30|M 0.10;M 0.20"_s;
        // The customer is asked for even though the amount is empty, and the amount stays as the
        // cashier left it.
        QTest::newRow("invoice-receipt without a customer")
            << u"10"_s << QString() << u"doc:RC k:C finish"_s << QString() << QString() << u"customer|required"_s
            << QString();
        QTest::newRow("credit note without a customer") << u"10"_s << QString() << u"doc:DB finish"_s << u"10,00"_s
                                                        << QString() << u"customer|required"_s << QString();
        // This customer has a code and a name but an empty tax number, so the message moves on
        // from the customer to the number.
        QTest::newRow("credit note for a customer without a tax number")
            << u"10"_s << u"49||Cliente Nove|"_s << u"doc:NC finish"_s << u"10,00"_s << QString() << u"taxId|required"_s
            << QString();
        // From here each row fills in more of the credited document than the one before. The
        // messages therefore show the order of the checks: type, series, number and then reason.
        QTest::newRow("credit note: the credited type first")
            << u"10"_s << u"41|508332214|Padaria Lusitana|"_s << u"doc:DB finish"_s << u"10,00"_s << QString()
            << u"documentNumberingMissing"_s << QString();
        QTest::newRow("credit note: then its series")
            << u"10"_s << u"41|508332214|Padaria Lusitana|"_s << u"doc:DB origin:VB finish"_s << u"10,00"_s << QString()
            << u"originalSeriesRequired"_s << QString();
        QTest::newRow("credit note: then its number")
            << u"10"_s << u"41|508332214|Padaria Lusitana|"_s << u"doc:DB origin:RC oseries:A finish"_s << u"10,00"_s
            << QString() << u"originalNumberRequired"_s << QString();
        QTest::newRow("credit note: then the reason")
            << u"10"_s << u"41|508332214|Padaria Lusitana|"_s << u"doc:DB origin:VB oseries:A onumber:12 finish"_s
            << u"10,00"_s << QString() << u"creditNoteReasonRequired"_s << QString();
        // Steps are split at spaces, so the reason has to be a single word.
        QTest::newRow("credit note complete") << u"10"_s << u"41|508332214|Padaria Lusitana|"_s
                                              << u"doc:DB origin:VB oseries:A onumber:12 reason:Devolução finish"_s
                                              << u"10,00"_s << QString() << QString() << u"N|10.00|N 10.00"_s;
        QTest::newRow("a type without series cannot finish") << u"10"_s << QString() << u"doc:FT finish"_s << u"10,00"_s
                                                             << QString() << u"documentNumberingMissing"_s << QString();
    }
    void amountsAndFinish()
    {
        QFETCH(QString, total);
        QFETCH(QString, customer);
        QFETCH(QString, steps);
        QFETCH(QString, amount);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        QFETCH(QString, answer);
        ClassicPaymentInputs in = inputs(total);
        if (!customer.isEmpty()) {
            // The text must hold all four fields, because at(3) is read even when the e-mail is
            // empty. That is why one row ends in a bar.
            const QStringList c = customer.split(u'|');
            in.customerCode = c.at(0);
            in.taxId = c.at(1);
            in.customerName = c.at(2);
            in.customerEmail = c.at(3);
            in.hasCustomer = true;
        }
        auto &m = open(in);
        // Checks the amount offered at the start before any step changes it, in the page's form
        // with two decimals.
        QCOMPARE(m.amountText(), ClassicPaymentModel::money(ClassicPaymentModel::parseMoney(total)));
        for (const QString &s : steps.split(u' ', Qt::SkipEmptyParts))
            step(m, s);
        // Looks at the last message, so an earlier one in the same row goes unnoticed here.
        QCOMPARE(_messages.isEmpty() ? QString() : _messages.last(), messageOf(message));
        QCOMPARE(_answers.isEmpty() ? QString() : answerText(_answers.last()), answer);
        // The amount is compared when the page stayed open. A row that ends with an answer may
        // still fill the column, but it is not read.
        if (answer.isEmpty())
            QCOMPARE(m.amountText(), amount);
        QCOMPARE(partsText(m.paymentParts()), stored);
        // Nothing but the tax number lookups were sent by finishing.
        QVERIFY(_server.requestsFor(u"ReadEntity"_s).isEmpty());
    }

    void answerCarriesTheDocument()
    {
        ClassicPaymentInputs in = inputs(u"7,45"_s);
        in.customerCode = u"41"_s;
        in.customerName = u"Padaria Lusitana"_s;
        in.taxId = u"508332214"_s;
        // The blanks around the e-mail are there on purpose: the answer below must hold it
        // trimmed, as it must the series.
        in.customerEmail = u" compras@padaria.pt "_s;
        in.hasCustomer = true;
        auto &m = open(in);
        QCOMPARE(m.customer()->code, u"41"_s);
        QCOMPARE(m.seriesList(), (QStringList{u"A"_s, u"B"_s}));
        m.setSeries(u" B "_s);
        m.setSeller(u"rui"_s);
        vlRun(m.finish());
        QCOMPARE(_answers.size(), 1);
        const ClassicPaymentRequest &r = _answers.first();
        QCOMPARE(r.documentType, u"FS"_s);
        QCOMPARE(r.series, u"B"_s);
        QCOMPARE(r.customerCode, u"41"_s);
        QCOMPARE(r.customerName, u"Padaria Lusitana"_s);
        QCOMPARE(r.customerEmail, u"compras@padaria.pt"_s);
        QCOMPARE(r.taxId, u"508332214"_s);
        // Amounts in the answer use a decimal point, while the page shows a comma: 7,45 on screen
        // is 7.45 here.
        QCOMPARE(r.amount, u"7.45"_s);
        QCOMPARE(r.paymentType, u"N"_s);
        QCOMPARE(partsText(r.paymentParts), u"N 7.45"_s);
        QCOMPARE(r.paymentParts.first().methodLabel, ui(u"cash"_s));
        QVERIFY(r.partialLines.isEmpty());
        QVERIFY(m.isClosed());
        // A closed page answers once.
        vlRun(m.finish());
        QCOMPARE(_answers.size(), 1);
    }

    void parseMoney_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("decimal comma") << u"12,50"_s << u"12,50"_s;
        // When a comma is present, points are dropped as grouping: "1.234,56" reads as 1234,56.
        QTest::newRow("points group, comma decimal") << u"1.234,56"_s << u"1234,56"_s;
        // The same rule gives 1,23456 for this text, which shows as 1,23 and not as 1234,56.
        QTest::newRow("comma and point: the comma is the decimal mark") << u"1,234.56"_s << u"1,23"_s;
        QTest::newRow("blanks dropped") << u" 1 234,5 "_s << u"1234,50"_s;
        // Without a comma the point is the decimal mark, so 12.5 becomes 12,50.
        QTest::newRow("decimal point") << u"12.5"_s << u"12,50"_s;
        QTest::newRow("half a cent rounds away from zero") << u"0,005"_s << u"0,01"_s;
        // Text that is no number counts as zero and raises no error, so a caller cannot tell it
        // from a typed zero.
        QTest::newRow("unreadable") << u"doze"_s << u"0,00"_s;
        QTest::newRow("empty") << QString() << u"0,00"_s;
    }
    void parseMoney()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ClassicPaymentModel::money(ClassicPaymentModel::parseMoney(text)), shown);
    }

    void paymentLabels()
    {
        // Codes are trimmed and matched in either case. An unknown code is shown in capitals, and
        // a blank one falls back to the general word for payment.
        QCOMPARE(ClassicPaymentModel::paymentLabel(u" n "_s), ui(u"cash"_s));
        QCOMPARE(ClassicPaymentModel::paymentLabel(u"M"_s), ui(u"multibanco"_s));
        QCOMPARE(ClassicPaymentModel::paymentLabel(u"v"_s), ui(u"visa"_s));
        QCOMPARE(ClassicPaymentModel::paymentLabel(u"C"_s), ui(u"cheque"_s));
        QCOMPARE(ClassicPaymentModel::paymentLabel(u"tb"_s), u"TB"_s);
        QCOMPARE(ClassicPaymentModel::paymentLabel(u" "_s), ui(u"payment"_s));
    }

    void startingCustomer_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("taxField");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<int>("shift");
        // The shift is how many pixels the lower blocks of the page move: 29 for a held customer
        // with an e-mail, 60 when none is held.
        QTest::newRow("a registered customer")
            << u"C1"_s << u"Padaria"_s << true << u"508332214"_s << u"Padaria"_s << 29;
        // Codes 0 and -1 name no registered customer, yet the tax number and name still fill the
        // fields to be edited.
        QTest::newRow("code 0") << u"0"_s << u"Padaria"_s << false << u"508332214"_s << u"Padaria"_s << 60;
        QTest::newRow("code -1") << u"-1"_s << u"Padaria"_s << false << u"508332214"_s << u"Padaria"_s << 60;
        QTest::newRow("no code") << u" "_s << u"Consumidor Final"_s << false << QString() << QString() << 60;
        // Code and name together mark the final consumer, the name in any case and with blanks
        // around it. The tax number and name fields then start empty.
        QTest::newRow("final consumer") << u"99999990"_s << u" CONSUMIDOR final "_s << false << QString() << QString()
                                        << 60;
        // The code alone is not enough: with another name it is an ordinary customer and is held.
        QTest::newRow("final consumer's code, another name")
            << u"99999990"_s << u"Rui"_s << true << u"508332214"_s << u"Rui"_s << 29;
    }
    void startingCustomer()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, held);
        QFETCH(QString, taxField);
        QFETCH(QString, nameField);
        QFETCH(int, shift);
        ClassicPaymentInputs in = inputs(u"12,5"_s);
        in.customerCode = code;
        in.customerName = name;
        in.taxId = u"508332214"_s;
        in.customerEmail = u"a@b.pt"_s;
        in.hasCustomer = true;
        // The model is not started, so all that follows comes from its inputs and defaults,
        // including series A, which stands before any lookup.
        ClassicPaymentModel m(in);
        QCOMPARE(m.customer().has_value(), held);
        // The number of a held customer counts as checked from the start, so finishing with it
        // needs no ReadEntity request.
        QCOMPARE(m.validatedTaxId(), held ? u"508332214"_s : QString());
        QCOMPARE(m.taxId(), taxField);
        QCOMPARE(m.name(), nameField);
        QCOMPARE(m.email(), u"a@b.pt"_s);
        QCOMPARE(m.shift(), shift);
        QCOMPARE(m.amountText(), u"12,50"_s);
        QCOMPARE(m.documentType(), u"FS"_s);
        QCOMPARE(m.seller(), u"ana@loja.pt"_s);
        QCOMPARE(m.series(), u"A"_s);
        QCOMPARE(m.discountPercent(), u"0"_s);
    }

    // --- tax number
    void genericTaxIdSendsNothing()
    {
        auto &m = open(inputs());
        // The number for an unnamed consumer is recognised despite the prefix and the blanks. It
        // is accepted without a request, and the answer carries it as typed.
        m.setTaxId(u"PT 999 999 990"_s);
        QVERIFY(vlRun(m._validateCustomerVat()));
        QVERIFY(!m.customer());
        QVERIFY(_server.requestsFor(u"ReadEntity"_s).isEmpty());
        vlRun(m.finish());
        QCOMPARE(_answers.size(), 1);
        QCOMPARE(_answers.first().taxId, u"PT 999 999 990"_s);
    }

    void badCheckDigitStopsFinish()
    {
        auto &m = open(inputs());
        // The check digit fails here. Weighting the first eight digits of 50833221 from 9 down to
        // 2 gives 150, which leaves 7 modulo 11, so the last digit must be 11 - 7 = 4 and not 5.
        m.setTaxId(u"508332215"_s);
        vlRun(m.finish());
        QCOMPARE(_messages, QStringList{ui(u"taxIdInvalid"_s)});
        QVERIFY(_answers.isEmpty());
        // The digit is checked on the spot, so a mistyped number costs no request.
        QVERIFY(_server.requestsFor(u"ReadEntity"_s).isEmpty());
    }

    void foundCustomerFillsTheBlock_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("shift");
        // Finding the customer moves the lower blocks from 60 to 29 when there is an e-mail to
        // show, and to 0 when there is none.
        QTest::newRow("with an e-mail") << u"508332214"_s << u"Padaria Lusitana"_s << u"compras@padaria.pt"_s << 29;
        QTest::newRow("without an e-mail") << u" 509876544"_s << u"Oficina Sem Mail"_s << QString() << 0;
    }
    void foundCustomerFillsTheBlock()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(int, shift);
        auto &m = open(inputs());
        QCOMPARE(m.shift(), 60);
        // A name typed beforehand must give way to the one the server returns.
        m.setName(u"typed"_s);
        m.setTaxId(number);
        QVERIFY(vlRun(m._validateCustomerVat()));
        const auto reads = _server.requestsFor(u"ReadEntity"_s);
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.first().job.value(u"Version"_s), u"2.0"_s);
        QVERIFY(m.customer());
        QCOMPARE(m.name(), name);
        QCOMPARE(m.email(), email);
        QCOMPARE(m.taxId(), number.trimmed());
        QCOMPARE(m.shift(), shift);
        QVERIFY(_messages.isEmpty());
    }

    void unknownNumberWarnsAndGoesOn()
    {
        auto &m = open(inputs());
        m.setName(u"typed"_s);
        m.setEmail(u"x@y.pt"_s);
        // The check digit is right, but no customer in the fake back-office has this number, so
        // the lookup runs and finds nothing.
        m.setTaxId(u"512345678"_s);
        vlRun(m.finish());
        // An unknown number is a warning, not a stop: the answer goes out with the number as
        // typed, but the typed name is dropped and the customer code stays empty.
        QCOMPARE(_messages, QStringList{ui(u"taxIdNotValidated"_s)});
        QVERIFY(!m.customer());
        QCOMPARE(_answers.size(), 1);
        QCOMPARE(_answers.first().taxId, u"512345678"_s);
        QCOMPARE(_answers.first().customerName, QString());
        QCOMPARE(_answers.first().customerCode, QString());
    }

    void oneLookupForSubmitAndFinish()
    {
        auto &m = open(inputs());
        m.setTaxId(u"508332214"_s);
        // open() has already waited for the three starting lookups, so the next request, the one
        // delayed here, is the tax number lookup.
        _server.failNext(Reply::withMode(Reply::Mode::Delay, 400));
        bool submitted = false;
        // The coroutine lambdas live as long as the test: their captures are read after resuming.
        const auto submit = [&]() -> QCoro::Task<> { submitted = co_await m._validateCustomerVat(); };
        // The coroutine runs at once up to its first wait. The task is kept in a variable while
        // the test goes on.
        auto submitting = submit();
        QVERIFY(QTest::qWaitFor([&m] { return m.checkingTaxId(); }, 3000));
        // insertClose while the lookup runs does nothing.
        vlRun(m.finish());
        QVERIFY(_answers.isEmpty());
        QVERIFY(QTest::qWaitFor([&submitted] { return submitted; }, 5000));
        // This finish finds the number already checked and uses the stored result, so the server
        // still counts one read.
        vlRun(m.finish());
        QCOMPARE(_answers.size(), 1);
        QCOMPARE(_answers.first().customerCode, u"41"_s);
        QCOMPARE(_server.requestsFor(u"ReadEntity"_s).size(), 1);
    }

    void sharedCheckAnswersEveryWaiter()
    {
        auto &m = open(inputs());
        m.setTaxId(u"508332214"_s);
        _server.failNext(Reply::withMode(Reply::Mode::Delay, 300));
        std::optional<bool> first;
        std::optional<bool> second;
        const auto checkFirst = [&]() -> QCoro::Task<> { first = co_await m._validateCustomerVat(); };
        const auto checkSecond = [&]() -> QCoro::Task<> { second = co_await m._validateCustomerVat(); };
        auto a = checkFirst();
        // The second check starts before the first has its reply, so it joins the running lookup.
        // Both callers get the same answer from one request.
        auto b = checkSecond();
        QVERIFY(QTest::qWaitFor([&] { return first && second; }, 5000));
        QVERIFY(*first && *second);
        QCOMPARE(_server.requestsFor(u"ReadEntity"_s).size(), 1);
        QVERIFY(!m.taxIdCheckInFlight());
    }

    void changedNumberDropsTheResult()
    {
        auto &m = open(inputs());
        m.setTaxId(u"508332214"_s);
        _server.failNext(Reply::withMode(Reply::Mode::Delay, 300));
        std::optional<bool> answer;
        const auto check = [&]() -> QCoro::Task<> { answer = co_await m._validateCustomerVat(); };
        auto checking = check();
        QVERIFY(QTest::qWaitFor([&m] { return m.checkingTaxId(); }, 3000));
        // The number changes while the reply for the old one is on its way. Taking that reply
        // would put customer 41 beside another customer's number.
        m.setTaxId(u"509876544"_s);
        QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
        // The check answers false but shows no message, because the cashier made no mistake.
        QVERIFY(!*answer);
        QVERIFY(!m.customer());
        QCOMPARE(m.validatedTaxId(), QString());
        QVERIFY(_messages.isEmpty());
    }

    void failedLookupStopsFinish()
    {
        auto &m = open(inputs());
        m.setTaxId(u"508332214"_s);
        // A lookup that fails (the session ended) is not a customer that was not found.
        _server.setHandler(u"ReadEntity"_s,
                           [](const FakeSoapRequest &) { return Reply::fault(u"POS_SESSION_EXPIRED"_s); });
        // An unknown number lets finish() go on with a warning. Here the server gave no verdict at
        // all, so the payment must not be sent.
        vlRun(m.finish());
        QVERIFY(_answers.isEmpty());
    }

    // --- series
    void lookupRows_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("series");
        // The five rows cover the reading rules: blanks are trimmed, a repeated A is dropped,
        // Codigo stands in when Serie is absent, and a blank series is passed over.
        const QString rows = u"<Table><Serie>A</Serie></Table><Table><Serie>B</Serie></Table>"
                             "<Table><Serie> A </Serie></Table><Table><Codigo>C</Codigo></Table>"
                             "<Table><Serie> </Serie></Table>"_s;
        QTest::newRow("plain rows, repeats dropped") << rowsReply(rows) << u"A,B,C"_s;
        // Here the result element holds text that is itself XML, so it has to be parsed a second
        // time to find the rows.
        QTest::newRow("rows in escaped XML") << rowsReply(escaped(u"<Dados>"_s + rows + u"</Dados>"_s)) << u"A,B,C"_s;
        QString nested = u"<Dados><Empresa><Serie>Z</Serie></Empresa></Dados>"_s;
        // Three rounds here and one more in the row below make four levels of XML held as text,
        // the deepest the reader follows. The next row adds a fifth and gets nothing.
        for (int level = 1; level < 4; ++level)
            nested = u"<Nivel>"_s + escaped(nested) + u"</Nivel>"_s;
        QTest::newRow("four levels down") << rowsReply(escaped(nested)) << u"Z"_s;
        QTest::newRow("five levels down") << rowsReply(escaped(u"<N>"_s + escaped(nested) + u"</N>"_s)) << QString();
        // The Table element is never closed, so this does not parse, and the outcome is an empty
        // list and no error.
        QTest::newRow("not XML") << u"<Table><Serie>A</Serie>"_s << QString();
        QTest::newRow("blank") << u"  "_s << QString();
        QTest::newRow("an element without children is not a row") << rowsReply(u"<Table>A</Table>"_s) << QString();
    }
    void lookupRows()
    {
        QFETCH(QString, reply);
        QFETCH(QString, series);
        const QStringList found = ClassicPaymentModel::_seriesFrom(ClassicPaymentModel::_lookupRows(reply), u"FS"_s);
        QCOMPARE(found.join(u','), series);
    }

    void seriesOfTheDocumentType()
    {
        // GE gets a list without A, so the last comparison shows whether the chosen series follows
        // the new list.
        _pos->setDocumentSeries(u"GE"_s, {u"B"_s, u"C"_s});
        auto &m = open(inputs());
        const auto sent = _server.requestsFor(u"Lookup.DocumentSeries"_s);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().job.value(u"Query"_s), u"FS"_s);
        QCOMPARE(sent.first().operation, u"VL"_s);
        QCOMPARE(m.seriesList(), (QStringList{u"A"_s, u"B"_s}));
        step(m, u"doc:TL"_s);
        QCOMPARE(m.seriesList(), QStringList{u"A"_s});
        step(m, u"doc:GE"_s);
        QCOMPARE(m.seriesList(), (QStringList{u"B"_s, u"C"_s}));
        // A is not among the series of GE, and the first entry, B, is the one chosen.
        QCOMPARE(m.series(), u"B"_s);
    }

    void olderSeriesReplyIsDropped()
    {
        auto &m = open(inputs());
        _server.setHandler(u"Lookup.DocumentSeries"_s, [](const FakeSoapRequest &req) {
            // Each reply names the type it was asked for, such as GE1, so the list on the page
            // tells which reply was used. The one for GT is held back for 500 ms.
            const QString type = req.job.value(u"Query"_s);
            Reply reply = Reply::rows({{{u"Serie"_s, type + u"1"_s}}}, u"Table"_s);
            if (type == u"GT"_s) {
                reply.mode = Reply::Mode::Delay;
                reply.delayMs = 500;
            }
            return reply;
        });
        // Called directly and not through step(), which would wait for the read to end and so
        // remove the overlap.
        m.selectDocumentType(u"GT"_s);
        // Gives the GT request time to leave before the next choice replaces it.
        QTest::qWait(50);
        m.selectDocumentType(u"GE"_s);
        QVERIFY(QTest::qWaitFor([&m] { return !m.loadingSeries(); }, 5000));
        QCOMPARE(m.seriesList(), QStringList{u"GE1"_s});
        // The GT reply arrives later and changes nothing.
        QTest::qWait(700);
        // Three requests were sent, for FS, GT and GE, so the GT read did reach the server and its
        // late reply was ignored.
        QCOMPARE(_server.requestsFor(u"Lookup.DocumentSeries"_s).size(), 3);
        QCOMPARE(m.seriesList(), QStringList{u"GE1"_s});
        QCOMPARE(m.series(), u"GE1"_s);
    }

    void finishWaitsForTheSeries()
    {
        auto &m = open(inputs());
        _server.setHandler(u"Lookup.DocumentSeries"_s, [](const FakeSoapRequest &) {
            Reply reply = Reply::rows({{{u"Serie"_s, u"A"_s}}}, u"Table"_s);
            reply.mode = Reply::Mode::Delay;
            reply.delayMs = 300;
            return reply;
        });
        // Choosing a payment type also reads the series again, and the delayed reply keeps the
        // model in that state.
        m.selectPayment(u"V"_s);
        QVERIFY(m.loadingSeries());
        vlRun(m.finish());
        // Still being read: the series is not said to be missing from the server.
        QCOMPARE(_messages.last(), ui(u"seriesStillLoading"_s));
        QVERIFY(QTest::qWaitFor([&m] { return !m.loadingSeries(); }, 5000));
        vlRun(m.finish());
        QCOMPARE(_answers.size(), 1);
    }

    // A series read that failed says nothing of the series: the cashier reads that it could not be
    // read, never that it is not configured, and the read goes again.
    void finishAfterAFailedSeriesRead()
    {
        auto &m = open(inputs());
        QVERIFY(QTest::qWaitFor([&m] { return !m.loadingSeries(); }, 5000));
        _server.failOn(u"Lookup.DocumentSeries"_s, 1, Reply::withMode(Reply::Mode::RequestLost));
        m.selectPayment(u"V"_s);
        QVERIFY(QTest::qWaitFor([&m] { return !m.loadingSeries(); }, 5000));
        // Counted before finish(), so the comparison below sees the new read that finish() itself
        // starts.
        const qsizetype reads = _server.requestsFor(u"Lookup.DocumentSeries"_s).size();
        vlRun(m.finish());
        QCOMPARE(_messages.last(), ui(u"seriesNotRead"_s));
        QVERIFY(_answers.isEmpty());
        // The request leaves after finish() has returned, so the count is polled. Once that read
        // ends, a second finish goes through without any other step from the cashier.
        QTRY_COMPARE(_server.requestsFor(u"Lookup.DocumentSeries"_s).size(), reads + 1);
        QVERIFY(QTest::qWaitFor([&m] { return !m.loadingSeries(); }, 5000));
        vlRun(m.finish());
        QCOMPARE(_answers.size(), 1);
    }

    // --- sellers and warehouses
    void sellersAndWarehouses_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("chosen");
        // The name may come as Valor, Utilizador or Codigo. The session's seller is not in this
        // list, so the choice becomes empty instead of keeping somebody the server does not offer.
        QTest::newRow("sellers: repeats once, sorted, session's seller missing")
            << u"Lookup.Seller"_s
            << u"<Table><Valor>rui</Valor></Table><Table><Utilizador>rui</Utilizador></Table>"
               "<Table><Codigo>bea</Codigo></Table>"_s
            << u"bea,rui"_s << QString();
        QTest::newRow("sellers: the session's seller kept")
            << u"Lookup.Seller"_s << u"<Table><Valor>zé</Valor></Table><Table><Valor>ana@loja.pt</Valor></Table>"_s
            << u"ana@loja.pt,zé"_s << u"ana@loja.pt"_s;
        // An empty list rules nobody out, so the session's seller stays.
        QTest::newRow("sellers: no rows keep the session's seller")
            << u"Lookup.Seller"_s << QString() << QString() << u"ana@loja.pt"_s;
        // Two rules meet here. A blank Codigo drops its row even though Armazem holds X, while a
        // row without Codigo uses Armazem as both code and description. Of two rows with code A1,
        // the later description wins, and no warehouse is chosen.
        QTest::newRow("warehouses: a blank code is passed over, Armazem stands in")
            << u"Lookup.Warehouse"_s
            << u"<Table><Codigo> </Codigo><Armazem>X</Armazem></Table><Table><Armazem>A2</Armazem></Table>"
               "<Table><Codigo>A1</Codigo><Descricao>Loja</Descricao></Table>"
               "<Table><Codigo>A1</Codigo><Descricao>Loja nova</Descricao></Table>"_s
            << u"A2=A2,A1=Loja nova"_s << QString();
        QTest::newRow("warehouses: none") << u"Lookup.Warehouse"_s << u"<Other/>"_s << QString() << QString();
    }
    void sellersAndWarehouses()
    {
        QFETCH(QString, action);
        QFETCH(QString, rows);
        QFETCH(QString, listed);
        QFETCH(QString, chosen);
        // Set before open(), because the lookups leave as soon as the model starts.
        _server.setHandler(action, [rows](const FakeSoapRequest &) { return Reply::xml(rows); });
        auto &m = open(inputs());
        QVERIFY(QTest::qWaitFor([this, action] { return !_server.requestsFor(action).isEmpty(); }, 3000));
        // The request has been seen, but its reply still has to travel back and be read.
        QTest::qWait(100);
        QCOMPARE(_server.requestsFor(action).first().job.value(u"Query"_s), QString());
        if (action == u"Lookup.Seller"_s) {
            QCOMPARE(m.sellers().join(u','), listed);
            QCOMPARE(m.seller(), chosen);
        } else {
            QStringList shown;
            for (const auto &[code, description] : m.warehouses())
                shown.append(code + u'=' + description);
            QCOMPARE(shown.join(u','), listed);
            QCOMPARE(m.warehouse(), chosen);
        }
    }

    void failedSellerLookupChangesNothing()
    {
        _server.setHandler(u"Lookup.Seller"_s,
                           [](const FakeSoapRequest &) { return Reply::fault(u"POS_SESSION_EXPIRED"_s); });
        auto &m = open(inputs());
        QTest::qWait(100);
        // A failed lookup looks like an empty one: no list, and the seller as before.
        QVERIFY(m.sellers().isEmpty());
        QCOMPARE(m.seller(), u"ana@loja.pt"_s);
    }

    // --- discount, join, partial selection
    void discountChecks_data()
    {
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("accepted");
        // One of the two fields must hold a discount and the other zero. Both filled or both zero
        // is refused.
        QTest::newRow("percent only") << u"10"_s << u"0"_s << true;
        QTest::newRow("amount only") << u"0"_s << u"2,5"_s << true;
        QTest::newRow("percent with a comma") << u"12,5"_s << u"0"_s << true;
        QTest::newRow("both") << u"10"_s << u"2"_s << false;
        QTest::newRow("neither") << u"0"_s << u"0"_s << false;
        QTest::newRow("over 100 %") << u"100,5"_s << u"0"_s << false;
        // The total is 10,00, so a discount of 10,01 is one cent too much.
        QTest::newRow("over the total") << u"0"_s << u"10,01"_s << false;
        // Stricter than parseMoney(): a point used for grouping is not accepted in a discount.
        QTest::newRow("grouped digits") << u"1.234,5"_s << u"0"_s << false;
        QTest::newRow("empty") << QString() << u"0"_s << false;
    }
    void discountChecks()
    {
        QFETCH(QString, percent);
        QFETCH(QString, amount);
        QFETCH(bool, accepted);
        ClassicPaymentInputs in = inputs();
        // Filled when the action is called, so an empty value proves that a refused discount never
        // left the page.
        std::optional<QPair<mpq_class, mpq_class>> sent;
        in.onDiscount = [&sent](mpq_class p, mpq_class a) -> QCoro::Task<ClassicTicketUpdate> {
            sent = qMakePair(p, a);
            co_return ClassicTicketUpdate{mpz_class(900), {}};
        };
        auto &m = open(in);
        // A typed amount tells the outcomes apart: a refused discount leaves the 4, an accepted
        // one replaces it with the new total of 900 cents, 9,00.
        step(m, u"k:4"_s);
        m.setDiscountPercent(percent);
        m.setDiscountValue(amount);
        vlRun(m.applyDiscount());
        QCOMPARE(sent.has_value(), accepted);
        if (accepted) {
            QCOMPARE(m.amountText(), u"9,00"_s);
            // The new total is fresh again, so the next key replaces it like the first one.
            QVERIFY(m.freshAmount());
            QCOMPARE(m.discountPercent(), u"0"_s);
            QCOMPARE(m.discountValue(), u"0"_s);
            QCOMPARE(m.payableTotal(), mpz_class(900));
            QVERIFY(_messages.isEmpty());
        } else {
            QCOMPARE(m.amountText(), u"4"_s);
            QCOMPARE(_messages,
                     QStringList{vlTr(u"Indique um desconto em % OU valor e um talão ligado ao servidor."_s)});
        }
        QVERIFY(!m.applyingDiscount());
    }

    void failedDiscountKeepsThePayment()
    {
        ClassicPaymentInputs in = inputs();
        in.onDiscount = [](mpq_class, mpq_class) -> QCoro::Task<ClassicTicketUpdate> {
            throw PosStateException(u"O talão mudou durante o desconto."_s);
            // Never reached, but it makes the lambda a coroutine: the exception is then kept in
            // the task and comes out where the model awaits it, instead of at the call.
            co_return ClassicTicketUpdate{};
        };
        auto &m = open(in);
        m.setDiscountPercent(u"10"_s);
        vlRun(m.applyDiscount());
        QCOMPARE(_messages.size(), 1);
        QVERIFY(_messages.first().contains(u"O talão mudou durante o desconto."_s));
        // Amount and percentage stay as they were, so the cashier can try again.
        QCOMPARE(m.amountText(), u"10,00"_s);
        QCOMPARE(m.discountPercent(), u"10"_s);
        QVERIFY(!m.busy());
    }

    void absentActionsArePending()
    {
        auto &m = open(inputs());
        QSignalSpy pending(&m, &ClassicPaymentModel::pendingRequested);
        vlRun(m.applyDiscount());
        vlRun(m.selectPartial());
        vlRun(m.joinTables());
        // Discount and partial selection each ask for the notice of an absent action. Joining
        // tables without its action does nothing at all, hence two signals from three calls and no
        // request for tickets.
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending.at(0).at(0).toString(), ui(u"discounts"_s));
        QCOMPARE(pending.at(1).at(0).toString(), ui(u"partial"_s));
        QVERIFY(_server.requestsFor(u"POS.Get"_s).isEmpty());
    }

    void partialSelectionSetsThePayable()
    {
        ClassicPaymentInputs in = inputs(u"20,00"_s);
        // Captured by reference, so the test can change what the selection returns between two
        // calls. Empty means the cashier left it without choosing.
        std::optional<QList<PosPartialCloseLine>> answer;
        in.onSelectPartial = [&answer](QString,
                                       QList<LinhaPos>) -> QCoro::Task<std::optional<QList<PosPartialCloseLine>>> {
            co_return answer;
        };
        auto &m = open(in);
        LinhaPos line;
        line.numeroLinha = u"1"_s;
        line.quantidade = u"2"_s;
        // The chosen line is two units at 3,70, so 7,40 becomes payable out of the 20,00 ticket.
        line.valor = u"3,70"_s;
        line.valorLinhaTotal = u"7,40"_s;
        answer = QList<PosPartialCloseLine>{PosPartialCloseLine::fromLinha(line, 2)};
        step(m, u"k:3"_s);
        step(m, u"finish"_s); // a part of 3 while the whole ticket is due
        QCOMPARE(partsText(m.paymentParts()), u"N 3.00"_s);
        vlRun(m.selectPartial());
        // The part of 3 was taken against the whole ticket, so a new selection drops it and offers
        // the full 7,40. Nothing remains beyond the offered amount.
        QCOMPARE(m.amountText(), u"7,40"_s);
        QVERIFY(m.paymentParts().isEmpty());
        QCOMPARE(m.remainingAmount(), mpz_class(0));
        // Leaving the selection without a choice keeps it.
        answer.reset();
        vlRun(m.selectPartial());
        QCOMPARE(m.partialLines().size(), 1);
        // A stored part, then a typed amount above what remains of the chosen lines.
        for (const QString &s : {u"k:3"_s, u"finish"_s, u"k:9"_s, u"finish"_s})
            step(m, s);
        // After the stored 3, 4,40 remains, and 9 is refused although it is cash. Taking more than
        // is due in cash works for a whole ticket but not for chosen lines.
        QCOMPARE(_messages.last(), ui(u"paymentValueTooHigh"_s));
        QCOMPARE(partsText(m.paymentParts()), u"N 3.00"_s);
        // The refused 9 is emptied first. The three keys after it make 4,4, exactly what remains.
        step(m, u"k:C"_s);
        step(m, u"k:4"_s);
        step(m, u"k:,"_s);
        step(m, u"k:4"_s);
        // With chosen lines a typed amount is stored as a part; the parts then answer.
        step(m, u"finish"_s);
        QVERIFY(_answers.isEmpty());
        QCOMPARE(m.amountText(), u"0,00"_s);
        // The second finish types nothing new: the stored parts already cover the 7,40, so they
        // form the answer, 3.00 and 4.40.
        step(m, u"finish"_s);
        QCOMPARE(_answers.size(), 1);
        QCOMPARE(answerText(_answers.first()), u"N|7.40|N 3.00;N 4.40"_s);
        QCOMPARE(_answers.first().partialLines.size(), 1);
    }

    void joinReplacesTheTicket()
    {
        // Three tickets are opened in this test, but the chooser below is offered two of them.
        QCOMPARE(_pos->openTicket(u"5"_s, {u"CAFE"_s}), u"101"_s);
        _pos->openTicket(u"3"_s, {u"CAFE"_s});
        const QString other = _pos->openTicket(u"7"_s, {u"CAFE"_s});
        ClassicPaymentInputs in = inputs();
        QStringList joined;
        in.onJoinTables = [&joined](QStringList tickets) -> QCoro::Task<ClassicTicketUpdate> {
            joined = tickets;
            co_return ClassicTicketUpdate{mpz_class(1610), {}};
        };
        auto &m = open(in);
        QList<PosRow> offered;
        m.setJoinChooser([&offered, other](QList<PosRow> candidates) -> QCoro::Task<std::optional<QStringList>> {
            offered = candidates;
            co_return QStringList{other};
        });
        // Stores a part before the join, to show that joining clears it: it was counted against a
        // total that no longer holds.
        step(m, u"k:4"_s);
        step(m, u"finish"_s);
        vlRun(m.joinTables());
        QCOMPARE(offered.size(), 2);
        QCOMPARE(joined, QStringList{other});
        // The new total is the one the join returned, 1610 cents, and not a sum worked out on the
        // page.
        QCOMPARE(m.amountText(), u"16,10"_s);
        QVERIFY(m.paymentParts().isEmpty());
        QVERIFY(!m.joiningTables());
    }

    void failedJoinShowsTheServerError()
    {
        ClassicPaymentInputs in = inputs();
        in.onJoinTables = [](QStringList) -> QCoro::Task<ClassicTicketUpdate> { co_return ClassicTicketUpdate{}; };
        auto &m = open(in);
        // Joining first reads the open tickets, and that read is made to fail, so the join action
        // is never needed.
        _server.setHandler(u"POS.Get"_s, [](const FakeSoapRequest &) { return Reply::fault(u"boom"_s); });
        QStringList dialogs;
        bool busyDuringDialog = false;
        m.setDialog([&](QString title, QString text) -> QCoro::Task<> {
            // Read while the dialog is open: the join must still count as running then, so the
            // page is not free until the dialog has been dismissed.
            busyDuringDialog = m.joiningTables();
            dialogs << title << text;
            co_return;
        });
        vlRun(m.joinTables());
        QCOMPARE(dialogs, (QStringList{ui(u"joinTables"_s), PosText::of().serverError()}));
        QVERIFY(busyDuringDialog);
        QVERIFY(!m.joiningTables());
        QCOMPARE(m.amountText(), u"10,00"_s);
    }

    // --- the page on screen (offscreen)
    void positionBox_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        // The caption "Comanda" widens the box from 52 to 80 pixels and uses its own catalogue
        // text.
        QTest::newRow("command card") << u"Comanda"_s << false << 80 << u"command"_s;
        QTest::newRow("table") << u"Posição"_s << false << 52 << u"position"_s;
        QTest::newRow("single table") << u"Posição"_s << true << 52 << u"position"_s;
    }
    void positionBox()
    {
        QFETCH(QString, label);
        QFETCH(bool, hidden);
        QFETCH(int, width);
        QFETCH(QString, text);
        ClassicPaymentInputs in = inputs();
        in.positionLabel = label;
        in.hidePosition = hidden;
        ClassicPaymentScreen page(in);
        auto *box = part<QLabel>(page, u"position-box"_s);
        auto *caption = part<QLabel>(page, u"position-label"_s);
        QVERIFY(box && caption);
        // isHidden() tells whether the control itself was hidden, so it works although the page is
        // never shown.
        QCOMPARE(box->isHidden(), hidden);
        QCOMPARE(caption->isHidden(), hidden);
        QCOMPARE(box->geometry(), QRect(81, 90, width, 25));
        QCOMPARE(box->text(), u"5"_s);
        QCOMPARE(caption->text(), ui(text));
        // Nothing else moves: the partial button keeps its place.
        QCOMPARE(part<ClassicButton>(page, u"payment-partial"_s)->geometry(), QRect(284, 94, 175, 45));
    }

    // Every key of the page, painted as it shows and then chosen: the chosen face stands at least
    // 3:1 from the normal one, so "Bargeld" chosen beside "Scheck" reads at a glance.
    void everyKeyShowsItsChoiceAtAGlance()
    {
        ClassicPaymentInputs in = inputs();
        ClassicPaymentScreen page(in);
        const QList<ClassicButton *> keys = page.canvas()->findChildren<ClassicButton *>();
        // Guards against an empty search: without keys the loop below would pass without testing
        // anything.
        QVERIFY(keys.size() > 10);
        for (ClassicButton *key : keys) {
            if (key->width() < 10 || key->height() < 10)
                continue;
            // The key's own state is put back after the two measurements, so the page is left as
            // it was built.
            const bool was = key->isSelected();
            key->setSelected(false);
            const double normal = FaceContrast::faceLuminance(key);
            key->setSelected(true);
            const double chosen = FaceContrast::faceLuminance(key);
            key->setSelected(was);
            const double ratio = FaceContrast::ratio(normal, chosen);
            QVERIFY2(ratio >= 3.0, qPrintable(u"%1 (%2): %3:1"_s.arg(key->objectName(), key->sprite()).arg(ratio)));
        }
    }

    // The table's caption and the position box fit through the program's one fitting: their own
    // size where it fits, a smaller one down to the readable floor (the old loop went to 6
    // pixels), and past it a cut with an ellipsis that the fitting announces.
    void positionTextsFitThroughTheOneFitting_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("cutPart");
        QTest::newRow("own sizes") << u"Comanda"_s << u"5"_s << QString();
        QTest::newRow("long caption") << u"Mesa da esplanada do jardim"_s << u"5"_s << u"position-label"_s;
        QTest::newRow("long position") << u"Comanda"_s << u"Esplanada 12 junto ao jardim"_s << u"position-box"_s;
    }
    void positionTextsFitThroughTheOneFitting()
    {
        QFETCH(QString, label);
        QFETCH(QString, position);
        QFETCH(QString, cutPart);
        QStringList cuts;
        // Records the full text each time the fitting has to cut one, to be compared with the text
        // on screen.
        VlTextFit::setCutWatcher([&](const QString &text, const QString &) { cuts << text; });
        // A failed check returns from the test at once, and the guard removes the watcher even
        // then. Left in place, it would write to a list that no longer exists.
        const auto restore = qScopeGuard([] { VlTextFit::setCutWatcher({}); });
        ClassicPaymentInputs in = inputs();
        in.positionLabel = label;
        in.position = position;
        ClassicPaymentScreen page(in);
        for (const QString &name : {u"position-label"_s, u"position-box"_s}) {
            auto *shown = part<QLabel>(page, name);
            QVERIFY(shown);
            QVERIFY2(shown->font().pixelSize() >= VlTextFit::readableFloor, qPrintable(name));
            // A row names at most one control as cut. The other must show its whole text and must
            // not be announced.
            const bool cut = name == cutPart;
            QCOMPARE(shown->text().endsWith(u"…"_s), cut);
            QCOMPARE(cuts.contains(name == u"position-label"_s ? label : position), cut);
            QVERIFY(QFontMetrics(shown->font()).horizontalAdvance(shown->text()) <= shown->width());
        }
        if (cutPart.isEmpty()) {
            // The full sizes, 14 and 23 pixels, are required where nothing is cut. Other rows may
            // shrink either text, down to the readable floor.
            QCOMPARE(part<QLabel>(page, u"position-label"_s)->font().pixelSize(), 14);
            QCOMPARE(part<QLabel>(page, u"position-box"_s)->font().pixelSize(), 23);
        }
    }

    // The page in each language the program ships, without a customer, with one that has an
    // e-mail (the seller's label shows) and for a credit note: every key, title and label shows
    // its whole text and runs into no field.
    void everyTextShowsWholeInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("state");
        for (const QString &code : vlShippedLanguages())
            for (const QString &state : {u"no customer"_s, u"customer"_s, u"credit note"_s})
                QTest::addRow("%s, %s", qPrintable(code), qPrintable(state)) << code << state;
    }

    void everyTextShowsWholeInEveryLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, state);
        vlLoadShippedTranslations();
        PosLocaleController::useConfiguredCode(language);
        // Language and translations are shared by the whole program, so they are put back even
        // when a check fails, or later tests would compare against the wrong texts.
        const auto restore = qScopeGuard([] {
            VlTranslations::clear();
            PosLocaleController::followDevice();
        });
        WalkFit::watch();
        ClassicPaymentInputs in = inputs();
        // Gives the page its join button, which it leaves out without this action, so that caption
        // is checked as well.
        in.onJoinTables = [](QStringList) -> QCoro::Task<ClassicTicketUpdate> { co_return ClassicTicketUpdate{}; };
        if (state == u"customer"_s) {
            in.customerCode = u"41"_s;
            in.customerName = u"Padaria Lusitana"_s;
            in.taxId = u"508332214"_s;
            in.customerEmail = u"compras@padaria.pt"_s;
            in.hasCustomer = true;
        }
        ClassicPaymentScreen page(in);
        page.resize(970, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(QTest::qWaitFor([&page] { return !page.model()->loadingSeries(); }, 5000));
        if (state == u"credit note"_s)
            part<ClassicButton>(page, u"document-1"_s)->click();
        // All faults are gathered before the check, so one run lists every cut text of a language
        // and state.
        QStringList faults = WalkFit::faults(page.canvas());
        for (ClassicButton *key : page.canvas()->findChildren<ClassicButton *>())
            if (key->isVisible() && !key->captionWhole())
                faults << u"the key %1 is cut: \"%2\""_s.arg(key->objectName(), key->label());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The page shows the server's words in its places: the user, the customer's tax number, name
    // and e-mail, the sellers: each whole, or its start and "…" inside its place.
    void outsideTextFitsItsPlaces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a long ordinary name")
            << u"Restaurante Velmora — Sociedade de Restauração e Bebidas do Litoral e das Ilhas, Lda."_s;
        // Further kinds of awkward text, fetched by name: ordinary words, CJK script, tabs and one
        // unbroken run.
        for (const QString &slug : {u"words"_s, u"cjk"_s, u"tabs"_s, u"unbroken"_s})
            QTest::newRow(qPrintable(slug)) << FakeHostile::kind(slug)->text;
    }
    void outsideTextFitsItsPlaces()
    {
        QFETCH(QString, text);
        _server.setHandler(u"Lookup.Seller"_s, [text](const FakeSoapRequest &) {
            // The text is escaped before it goes into the XML, since it may hold characters that
            // would break the reply. The second seller gives the list a known length of two to
            // wait for.
            return Reply::xml(u"<Table><Valor>"_s + FakeSoapReply::escape(text) +
                              u"</Valor></Table><Table><Valor>rui</Valor></Table>"_s);
        });
        ClassicPaymentInputs in = inputs();
        in.user = text;
        in.customerCode = u"41"_s;
        in.customerName = text;
        in.taxId = text;
        in.customerEmail = text;
        in.hasCustomer = true;
        ClassicPaymentScreen page(in);
        page.resize(970, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(QTest::qWaitFor([this] { return !_server.requestsFor(u"Lookup.Seller"_s).isEmpty(); }, 5000));
        auto *sellers = part<QComboBox>(page, u"payment-seller"_s);
        QVERIFY(QTest::qWaitFor([sellers] { return sellers->count() == 2; }, 5000));
        QStringList faults;
        for (const QString &name :
             {u"user"_s, u"payment-name-text"_s, u"payment-tax-id-text"_s, u"payment-email-text"_s}) {
            auto *label = part<QLabel>(page, name);
            QVERIFY2(label && label->isVisible(), qPrintable(name));
            faults << OutsideShown::fault(label, text);
        }
        faults << OutsideShown::choicesFault(sellers);
        // A control without a fault gives an empty text; these are removed, so whatever is left is
        // a real fault.
        faults.removeAll(QString());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
    // Without a list of sellers, the session's seller shows in its place as a line.
    void sellerWithoutAListFitsItsPlace()
    {
        const QString text = FakeHostile::kind(u"words"_s)->text;
        _server.setHandler(u"Lookup.Seller"_s, [](const FakeSoapRequest &) { return Reply::xml(QString()); });
        ClassicPaymentInputs in = inputs();
        in.defaultSeller = text;
        ClassicPaymentScreen page(in);
        page.resize(970, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(QTest::qWaitFor([this] { return !_server.requestsFor(u"Lookup.Seller"_s).isEmpty(); }, 5000));
        // The request has arrived, but the empty reply must also be read before the seller shows
        // as a line.
        QTest::qWait(100);
        auto *label = part<QLabel>(page, u"payment-seller-text"_s);
        QVERIFY(label && label->isVisible());
        const QString fault = OutsideShown::fault(label, text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void joinButtonOnlyWithItsAction()
    {
        ClassicPaymentInputs in = inputs();
        {
            ClassicPaymentScreen page(in);
            // Without the action the button is not merely hidden: it does not exist on the page.
            QVERIFY(!part<ClassicButton>(page, u"payment-join"_s));
        }
        in.onJoinTables = [](QStringList) -> QCoro::Task<ClassicTicketUpdate> { co_return ClassicTicketUpdate{}; };
        ClassicPaymentScreen page(in);
        auto *join = part<ClassicButton>(page, u"payment-join"_s);
        QVERIFY(join);
        QCOMPARE(join->geometry(), QRect(284, 148, 175, 45));
    }

    void documentTypesChangeTheBlocks()
    {
        ClassicPaymentScreen page(inputs());
        // A control that was never made counts as hidden, because to the cashier the two look the
        // same.
        const auto hidden = [&page](const char *name) {
            auto *w = part<QWidget>(page, QString::fromLatin1(name));
            return !w || w->isHidden();
        };
        QVERIFY(hidden("credit-origin"));
        QVERIFY(!hidden("payment-notes"));
        QVERIFY(!hidden("discount-percent"));
        QVERIFY(!hidden("payment-key-5"));
        // Without a customer the blocks below stand 60 pixels lower: 211 + 60 = 271 here, and 427
        // + 60 = 487 for the discount.
        QCOMPARE(part<QLabel>(page, u"document-details"_s)->y(), 211 + 60);
        QCOMPARE(part<QLineEdit>(page, u"discount-percent"_s)->y(), 427 + 60);
        // The second document key selects DB. The block for the credited document comes up, and
        // the notes and the discount go.
        part<ClassicButton>(page, u"document-1"_s)->click();
        QCOMPARE(page.model()->documentType(), u"DB"_s);
        QVERIFY(!hidden("credit-origin"));
        QVERIFY(!hidden("credit-reason"));
        QVERIFY(hidden("payment-notes"));
        QVERIFY(hidden("discount-percent"));
        QVERIFY(hidden("discount-apply"));
        // This document type takes no payment, so the number keys go away and the amount reads
        // 0,00.
        part<ClassicButton>(page, u"document-2"_s)->click();
        QVERIFY(hidden("payment-key-5"));
        QCOMPARE(part<QLabel>(page, u"payment-amount"_s)->text(), u"0,00"_s);
        QVERIFY(part<ClassicButton>(page, u"document-2"_s)->isSelected());
        // The fifth key of the payment row selects a document type, VM. The page must therefore
        // move the highlight across both rows and release the document key.
        part<ClassicButton>(page, u"payment-4"_s)->click();
        QCOMPARE(page.model()->documentType(), u"VM"_s);
        QVERIFY(part<ClassicButton>(page, u"payment-4"_s)->isSelected());
        QVERIFY(!part<ClassicButton>(page, u"document-2"_s)->isSelected());
        // Lets the last series read end before the page is destroyed.
        QVERIFY(QTest::qWaitFor([&page] { return !page.model()->loadingSeries(); }, 5000));
    }

    void customerViewAndShift()
    {
        ClassicPaymentInputs in = inputs();
        in.customerCode = u"41"_s;
        in.customerName = u"Padaria Lusitana"_s;
        in.taxId = u"508332214"_s;
        in.customerEmail = u"compras@padaria.pt"_s;
        in.hasCustomer = true;
        ClassicPaymentScreen page(in);
        // A held customer is shown as plain labels in place of the fields for typing.
        QVERIFY(part<QLineEdit>(page, u"payment-tax-id"_s)->isHidden());
        QCOMPARE(part<QLabel>(page, u"payment-tax-id-text"_s)->text(), u"508332214"_s);
        QVERIFY(!part<QLabel>(page, u"payment-email-text"_s)->isHidden());
        // With a customer and an e-mail the shift is 29, so the block stands at 211 + 29 = 240.
        QCOMPARE(part<QLabel>(page, u"document-details"_s)->y(), 211 + 29);
        // Without sellers the seller is text up to its "@"; without warehouses the choice is off.
        QCOMPARE(part<QLabel>(page, u"payment-seller-text"_s)->text(), u"ana"_s);
        QVERIFY(!part<QComboBox>(page, u"payment-warehouse"_s)->isEnabled());
        // No event loop has run since the page was built, so no series reply can have arrived and
        // the series is a line to type in.
        QVERIFY(!part<QLineEdit>(page, u"payment-series-text"_s)->isHidden());
    }

    void keypadPartsAndBack()
    {
        ClassicPaymentScreen page(inputs());
        // Two layers: the outer one tells whether the page has finished at all, the inner one
        // whether it did so with a payment.
        std::optional<std::optional<ClassicPaymentRequest>> answered;
        connect(&page, &ClassicPaymentScreen::finished, this,
                [&answered](std::optional<ClassicPaymentRequest> r) { answered = r; });
        page.model()->start();
        QVERIFY(QTest::qWaitFor([&page] { return !page.model()->loadingSeries(); }, 5000));
        part<ClassicButton>(page, u"payment-key-4"_s)->click();
        QCOMPARE(part<QLabel>(page, u"payment-amount"_s)->text(), u"4"_s);
        // What is missing follows each key: 4 typed against 10 leaves 6,00, before anything is
        // stored.
        QCOMPARE(part<QLabel>(page, u"missing-amount"_s)->text(), u"6,00"_s);
        part<ClassicButton>(page, u"payment-1"_s)->click();
        vlRun(page.model()->finish());
        auto *row = part<QPushButton>(page, u"payment-part-0"_s);
        QVERIFY(row);
        // Clicking the row of a stored part takes the part back. The amount text stays at the 6,00
        // offered when the part was stored.
        row->click();
        QVERIFY(QTest::qWaitFor([&page] { return page.model()->paymentParts().isEmpty(); }, 2000));
        QCOMPARE(page.model()->amountText(), u"6,00"_s);
        // Escape is the back gesture: the page answers nothing.
        QTest::keyClick(&page, Qt::Key_Escape);
        QVERIFY(answered.has_value());
        QVERIFY(!answered->has_value());
    }

    void busyPageRefusesBack()
    {
        ClassicPaymentInputs in = inputs();
        in.onDiscount = [](mpq_class, mpq_class) -> QCoro::Task<ClassicTicketUpdate> {
            // Keeps the discount running for 200 ms, long enough to press Escape in the middle of
            // it.
            co_await QCoro::sleepFor(std::chrono::milliseconds(200));
            co_return ClassicTicketUpdate{mpz_class(500), {}};
        };
        ClassicPaymentScreen page(in);
        bool answered = false;
        connect(&page, &ClassicPaymentScreen::finished, this, [&answered](auto) { answered = true; });
        page.model()->setDiscountPercent(u"50"_s);
        // The call runs up to its first wait before it returns, so the busy cover is already up in
        // the next check. The task is kept until the end of the test.
        auto applying = page.model()->applyDiscount();
        QVERIFY(!part<QWidget>(page, u"payment-busy"_s)->isHidden());
        QTest::keyClick(&page, Qt::Key_Escape);
        // Leaving now would drop the page while the discount is still being applied, so Escape
        // must do nothing until it ends.
        QVERIFY(!answered);
        QVERIFY(QTest::qWaitFor([&page] { return !page.model()->busy(); }, 3000));
        QVERIFY(part<QWidget>(page, u"payment-busy"_s)->isHidden());
        QCOMPARE(part<QLabel>(page, u"payment-amount"_s)->text(), u"5,00"_s);
    }

    // --- the close keys reach the page
    void closeKeyOpensThePayment()
    {
        _pos->openTicket(u"5"_s, {u"CAFE"_s, u"BOL07"_s});
        PaymentHost host;
        ClassicWorkspaceController controller(session(), PosTerminal::restaurante, &host);
        controller.setLocaleCode(u"pt-PT"_s);
        controller.setCompanyDocumentType(u"FS"_s);
        controller.setMesa(u"5"_s);
        // The controller keeps the function given to setCloseFlow(). A QPointer does not own the
        // controller and turns null when it is destroyed.
        QPointer<ClassicWorkspaceController> pointer(&controller);
        controller.setCloseFlow([pointer, &host](QString position, bool quick) {
            return ClassicCloseFlow::_close(pointer, &host, std::move(position), quick);
        });
        // The page is left: nothing is sent.
        ClassicKeypad keypad;
        // The host has no answer set, so it acts as a cashier who opens the page and leaves it.
        vlRun(controller._action(u"Fechar"_s, &keypad, u"05"_s));
        QVERIFY(host.asked);
        QCOMPARE(host.asked->ticket, controller.ticketNumber());
        // The two items of the ticket come to 1010 cents, and they must reach the page as exact
        // cents together with both lines.
        QCOMPARE(host.asked->totalCents, mpz_class(1010));
        QCOMPARE(host.asked->lines.size(), 2);
        // The position is passed on as it was typed, "05", although the table was opened as 5.
        QCOMPARE(host.asked->position, u"05"_s);
        QCOMPARE(host.asked->positionLabel, u"Posição"_s);
        QCOMPARE(host.asked->defaultDocumentType, u"FS"_s);
        // The four actions must all be supplied, because the page shows or allows its functions by
        // whether they are there.
        QVERIFY(host.asked->onFindEntityByVat);
        QVERIFY(host.asked->onJoinTables);
        QVERIFY(host.asked->onDiscount);
        QVERIFY(host.asked->onSelectPartial);
        QVERIFY(host.snacks.isEmpty());
        // Leaving the page must not close the ticket on the server, and the controller must be
        // free for the next key.
        QCOMPARE(_pos->commits(u"POS.Close"_s), 0);
        QVERIFY(!controller.busy());
    }

    void closeKeyOnAnEmptyTable()
    {
        PaymentHost host;
        ClassicWorkspaceController controller(session(), PosTerminal::restaurante, &host);
        controller.setLocaleCode(u"pt-PT"_s);
        controller.setCompanyDocumentType(u"FS"_s);
        // No ticket was opened on table 8, so there is nothing to pay.
        controller.setMesa(u"8"_s);
        QPointer<ClassicWorkspaceController> pointer(&controller);
        controller.setCloseFlow([pointer, &host](QString position, bool quick) {
            return ClassicCloseFlow::_close(pointer, &host, std::move(position), quick);
        });
        ClassicKeypad keypad;
        vlRun(controller._action(u"Fechar"_s, &keypad, u"08"_s));
        // The page is not opened at all: the cashier gets one notice asking for a ticket with
        // items.
        QVERIFY(!host.asked);
        QCOMPARE(host.notices.size(), 1);
        QCOMPARE(host.notices.first().first, ui(u"document"_s));
        QCOMPARE(host.notices.first().second, ui(u"selectTicketWithItems"_s));
    }
};

// This main creates a full application object, which the widgets of the screen tests need; the
// keypad and pagination tests do without one.
QTEST_MAIN(TestClassicPayment)
#include "tst_classic_payment.moc"
