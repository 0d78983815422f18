/*
 * Checks how a printable invoice is put together from an order's loose texts, the fiscal reply and
 * the session data. A test fills a Build, calls run() to get a PosInvoice, and compares its texts
 * with literals, so number format and trimming are checked along with the arithmetic. Table-driven
 * tests take their rows from the slot with the same name plus _data; the others change one Build
 * step by step and run it again. Payment labels and document titles are also checked by calling
 * the builder's helpers directly. The process-wide locale and path settings are made once, before
 * the tests run.
 */
#include "foundation/runtime/vl_clock.h"
#include "pos/core/invoice/pos_invoice_builder.h"

#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;

using Opt = std::optional<QString>;
using Fields = QList<QPair<QString, QString>>;

namespace {

// Null and empty differ here: a default-constructed QString becomes an absent value, while u""_s
// is not null and becomes a present but blank one. Table rows rely on this to express both cases
// in a plain QString column.
Opt opt(const QString &text)
{
    return text.isNull() ? Opt() : Opt(text);
}

// The company tests read two of these positional texts: description gives the company name, and
// header is the HTML block from which NIF and address are taken. The first text, PC01, shows up as
// the company name when the description is blank.
GlobalData session(const QString &header = {}, const QString &description = u"Padaria Central"_s)
{
    return GlobalData(u"PC01"_s, u"S123"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s, description, u""_s, header, u"1"_s,
                      u""_s, u"https://example.invalid/"_s);
}

// The underscores in the description are deliberate input: the invoice is expected to show "Pao de
// forma". Leaving out rate gives a null text, so the line has no VAT rate of its own and may take
// the one from the VAT rows.
LinhaPos line(const QString &quantity, const QString &unitValue, const QString &total, const QString &rate = {})
{
    LinhaPos l;
    l.referencia = u"REF1"_s;
    l.descricao = u"Pao_de_forma"_s;
    l.quantidade = quantity;
    l.valor = unitValue;
    l.valorLinhaTotal = total;
    l.percentagemImposto = rate;
    return l;
}

// The parameter order differs from the member order of the aggregate, where the law stands before
// the value. Keep the mapping in mind when adding a member, since all five are texts and a swap
// would still compile.
PosIvaSummary ivaRow(const QString &base, const QString &rate, const QString &value, const QString &law = {})
{
    return PosIvaSummary{u"IVA"_s, base, rate, law, value};
}

// Builds with neutral defaults; each test sets what its rule reads.
struct Build
{
    QString customerVat;
    QString discounts;
    // VB is the plain case: it keeps amounts, payment and QR data, which the TL and VM types
    // partly or wholly suppress.
    QString type = u"VB"_s;
    PosFiscalData fiscal;
    QString taxes;
    QList<PosIvaSummary> rows;
    QList<LinhaPos> lines;
    Opt table;
    QString paid;
    QString paymentType;
    QString net;
    Opt reference;
    QString serviceFee;
    QString total;
    PosInvoiceNamedInputs named;
    GlobalData data = session();

    // Leaves the inputs untouched, so a test can change one field and run again to see the effect
    // of that field alone. Several neighbouring arguments are plain QStrings (paid, paymentType,
    // net), so the compiler would not notice two of them swapped.
    PosInvoice run() const
    {
        return PosInvoiceBuilder::fromPedido(customerVat, data, discounts, type, fiscal, taxes, rows, lines, table,
                                             paid, paymentType, net, reference, serviceFee, total, named);
    }
};

// Sets the given keys without clearing the others, so fields from an earlier call on the same
// Build remain.
void setFields(PosFiscalData &fiscal, const Fields &fields)
{
    for (const auto &f : fields)
        fiscal.fields.set(f.first, f.second);
}

} // namespace

class TestPosInvoiceBuilder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot once before the test functions. Both settings are process-wide:
    // standard paths lead to the test locations instead of the user's own, and a
    // default-constructed QLocale is Portuguese whatever the machine is set to.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    }

    // Reconciliation of net, taxes, total and net subtotal. A null text is an absent fiscal value.
    void amounts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fiscalNet");
        QTest::addColumn<QString>("fiscalTaxes");
        QTest::addColumn<QString>("fiscalTotal");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("taxes");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("vatBases");
        QTest::addColumn<QString>("expNetSubtotal");
        QTest::addColumn<QString>("expTaxes");
        QTest::addColumn<QString>("expTotal");

        const QString absent;
        // The fiscal total is present but zero and the caller's total is blank, so neither is used
        // and the sum 10,00 + 2,30 = 12,30 stands in.
        QTest::newRow("total from net plus taxes")
            << u"VB"_s << absent << absent << u"0,00"_s << u"10,00"_s << u"2,30"_s << u""_s << QStringList{}
            << u"10,00"_s << u"2,30"_s << u"12,30"_s;
        // Three different nets compete: 10,00 from the rows, 11,00 from the caller and 9,00 from
        // the fiscal reply. The derived total shows which one won, since 10,00 + 2,30 is 12,30.
        QTest::newRow("VAT rows win for the net")
            << u"VB"_s << u"9,00"_s << absent << absent << u"11,00"_s << u"2,30"_s << u""_s << QStringList{u"10,00"_s}
            << u"10,00"_s << u"2,30"_s << u"12,30"_s;
        QTest::newRow("caller net before fiscal net")
            << u"VB"_s << u"9,00"_s << absent << absent << u"11,00"_s << u"2,30"_s << u""_s << QStringList{}
            << u"11,00"_s << u"2,30"_s << u"13,30"_s;
        // A caller net of "0" counts as missing, which lets the fiscal 9,00 through. The zero
        // taxes are still printed as 0,00, not left blank.
        QTest::newRow("fiscal net last") << u"VB"_s << u"9,00"_s << absent << absent << u"0"_s << u"0"_s << u""_s
                                         << QStringList{} << u"9,00"_s << u"0,00"_s << u"9,00"_s;
        // Each base is rounded to cents first: 1,01 + 2,01 (binary floating point rounds 1.005 down).
        QTest::newRow("VAT bases rounded each")
            << u"VB"_s << absent << absent << absent << u""_s << u"0,69"_s << u""_s
            << QStringList{u"1,005"_s, u"2.005"_s} << u"3,02"_s << u"0,69"_s << u"3,71"_s;
        // The row list is not empty here, but its only base is blank. It must not count as a net
        // of zero, so the caller's 4,00 is used.
        QTest::newRow("blank VAT bases ignored")
            << u"VB"_s << absent << absent << absent << u"4,00"_s << u"0,92"_s << u""_s << QStringList{u""_s}
            << u"4,00"_s << u"0,92"_s << u"4,92"_s;
        // The room for the net is 12,30 - 2,30 = 10,00. With the 2 cent tolerance the limit is
        // 10,02, so 10,50 is replaced by 10,00, not by the limit.
        QTest::newRow("net more than 2 cents above is clamped")
            << u"VB"_s << absent << absent << absent << u"10,50"_s << u"2,30"_s << u"12,30"_s << QStringList{}
            << u"10,00"_s << u"2,30"_s << u"12,30"_s;
        // 10,01 is below the limit of 10,02 and stays, although net plus taxes then gives 12,31
        // against a total of 12,30. Rounding differences of this size are left as they came.
        QTest::newRow("net within 2 cents stays")
            << u"VB"_s << absent << absent << absent << u"10,01"_s << u"2,30"_s << u"12,30"_s << QStringList{}
            << u"10,01"_s << u"2,30"_s << u"12,30"_s;
        // 0.30 - 0.10 + 0.02 is 0.21999... in binary floating point, which would clamp 0,22.
        QTest::newRow("clamp boundary is exact")
            << u"VB"_s << absent << absent << absent << u"0,22"_s << u"0,10"_s << u"0,30"_s << QStringList{}
            << u"0,22"_s << u"0,10"_s << u"0,30"_s;
        QTest::newRow("missing net is total minus taxes")
            << u"VB"_s << absent << absent << absent << u""_s << u"2,30"_s << u"12,30"_s << QStringList{}
            << u"10,00"_s << u"2,30"_s << u"12,30"_s;
        // Total minus taxes would be -6,00. The clamp does not apply in that case, so the net
        // keeps 5,00 and no negative amount appears.
        QTest::newRow("taxes above total leave the net")
            << u"VB"_s << absent << absent << absent << u"5,00"_s << u"9,00"_s << u"3,00"_s << QStringList{}
            << u"5,00"_s << u"9,00"_s << u"3,00"_s;
        // A fiscal value that is present but zero does not override a caller's amount, unlike the
        // fiscal discounts, where a present 0,00 does count.
        QTest::newRow("zero fiscal placeholders lose")
            << u"VB"_s << u"0,00"_s << u"0,00"_s << u"0,00"_s << u"10,00"_s << u"2,30"_s << u"12,30"_s
            << QStringList{} << u"10,00"_s << u"2,30"_s << u"12,30"_s;
        // The clamp only lowers a net. Here 24,60 - 4,60 = 20,00 leaves room above 10,00, so the
        // caller's net stays and the three amounts need not add up.
        QTest::newRow("fiscal taxes and total win, the caller's net stays")
            << u"VB"_s << u"20,00"_s << u"4,60"_s << u"24,60"_s << u"10,00"_s << u"2,30"_s << u"12,30"_s
            << QStringList{} << u"10,00"_s << u"4,60"_s << u"24,60"_s;
        // A point followed later by a comma is a thousands separator, so "1.230,00" is 1230. A
        // lone point, as in "2.005" or "8.00" elsewhere in these tests, is the decimal mark. The
        // output carries no grouping.
        QTest::newRow("grouped amounts") << u"VB"_s << absent << u"230,00"_s << u"1.230,00"_s << u"1.000,00"_s
                                         << u""_s << u""_s << QStringList{} << u"1000,00"_s << u"230,00"_s
                                         << u"1230,00"_s;
        // The lower-case type shows that the code is compared without regard to case. Every source
        // gives an amount, and still net, taxes and total come out as 0,00.
        QTest::newRow("delivery note is all zero")
            << u"tl"_s << u"9,00"_s << u"2,07"_s << u"11,07"_s << u"9,00"_s << u"2,07"_s << u"11,07"_s << QStringList{}
            << u"0,00"_s << u"0,00"_s << u"0,00"_s;
        QTest::newRow("table preview keeps amounts")
            << u"VM"_s << absent << absent << absent << u"10,00"_s << u"2,30"_s << u"12,30"_s << QStringList{}
            << u"10,00"_s << u"2,30"_s << u"12,30"_s;
    }

    void amounts()
    {
        QFETCH(QString, type);
        QFETCH(QString, fiscalNet);
        QFETCH(QString, fiscalTaxes);
        QFETCH(QString, fiscalTotal);
        QFETCH(QString, net);
        QFETCH(QString, taxes);
        QFETCH(QString, total);
        QFETCH(QStringList, vatBases);

        Build b;
        b.type = type;
        b.fiscal.netAmount = opt(fiscalNet);
        b.fiscal.taxes = opt(fiscalTaxes);
        b.fiscal.total = opt(fiscalTotal);
        b.net = net;
        b.taxes = taxes;
        b.total = total;
        // Only the base varies. The row's own 0,23 is not summed into the taxes: with one such row
        // the expected taxes are still the caller's 2,30.
        for (const QString &base : vatBases)
            b.rows.append(ivaRow(base, u"23"_s, u"0,23"_s));
        const PosInvoice invoice = b.run();
        QTEST(invoice.netSubtotal, "expNetSubtotal");
        QTEST(invoice.taxes, "expTaxes");
        QTEST(invoice.total, "expTotal");
    }

    void lineTotals_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("unitValue");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("shown");
        // 2 x 3,00 = 6,00 is 0,50 away from the given 5,50, so the product replaces it. In the
        // next row the given 6,01 is 0,01 away and is kept.
        QTest::newRow("disagreeing total is recomputed") << u"2"_s << u"3,00"_s << u"5,50"_s << u"6,00"_s;
        QTest::newRow("total within a cent is kept") << u"2"_s << u"3,00"_s << u"6,01"_s << u"6,01"_s;
        // A unit value stated as 0 makes the line free of charge: the product 0,00 replaces the
        // given 5,50.
        QTest::newRow("zero unit value gives zero") << u"2"_s << u"0"_s << u"5,50"_s << u"0,00"_s;
        QTest::newRow("blank total is computed") << u"3"_s << u"1,25"_s << u" "_s << u"3,75"_s;
        // 3 x 0.10 is 0.30000000000000004 in binary floating point: 0,29 would be 0.01000000000000006 away.
        QTest::newRow("one cent away is exact") << u"3"_s << u"0,10"_s << u"0,29"_s << u"0,29"_s;
        // The quantity must keep its three decimals: 0,125 x 8,00 is 1,00, whereas rounding it to
        // 0,13 first would give 1,04 and replace the given total.
        QTest::newRow("weighed quantity") << u"0,125"_s << u"8.00"_s << u"1"_s << u"1,00"_s;
        QTest::newRow("computed zero keeps the given total") << u"1"_s << u""_s << u"0"_s << u"0,00"_s;
    }

    void lineTotals()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, unitValue);
        QFETCH(QString, total);
        Build b;
        b.lines = {line(quantity, unitValue, total)};
        const PosInvoice invoice = b.run();
        // QCOMPARE leaves the test function when it fails, so first() below is not reached with an
        // empty list.
        QCOMPARE(invoice.items.size(), 1);
        QTEST(invoice.items.first().total, "shown");
    }

    void items()
    {
        Build b;
        LinhaPos details = line(u" 2 "_s, u"1,5"_s, u"3"_s, u"13,5"_s);
        details.flavours = u"sem_sal "_s;
        details.lei = u" M07_isento"_s;
        // Of the five lines, those with quantity 0 and -1 drop out, so the remaining indexes are 0
        // for the detailed line, 1 for "x" and 2 for the last. The last one states a rate of "0",
        // which counts as having no rate of its own.
        b.lines = {line(u"0"_s, u"1"_s, u"1"_s), details, line(u"-1"_s, u"1"_s, u"-1"_s), line(u"x"_s, u"1"_s, u"1"_s),
                   line(u"1"_s, u"2"_s, u"2"_s, u"0"_s)};
        // " 23 " and "23" must count as the same rate once trimmed, otherwise the rows would have
        // no single rate to lend to the last line.
        b.rows = {ivaRow(u"4,00"_s, u" 23 "_s, u"0,92"_s), ivaRow(u"1,00"_s, u"23"_s, u"0,23"_s)};
        const PosInvoice invoice = b.run();
        // Lines of no quantity are left out; a quantity that is no amount stays as given, so that
        // every paper of the document refuses it rather than leave the line out.
        QCOMPARE(invoice.items.size(), 3);
        // Texts are trimmed and their underscores become spaces. Prices get two decimals with a
        // comma, while the line's rate is written with a point: "13,5" becomes "13.50".
        QCOMPARE(invoice.items.at(0), (PosInvoiceItem{u"REF1"_s, u"Pao de forma"_s, u"2"_s, u"1,50"_s, u"13.50"_s,
                                                      u"3,00"_s, u"sem sal"_s, u"M07 isento"_s}));
        QCOMPARE(invoice.items.at(1).quantity, u"x"_s);
        // A line without its own rate takes the one rate of the VAT rows.
        QCOMPARE(invoice.items.at(2).vatRate, u"23"_s);

        // With 23 and 6 both present there is no single rate to take over, so the line's rate is
        // left empty instead of picking one.
        b.rows.append(ivaRow(u"1,00"_s, u"6"_s, u"0,06"_s));
        QCOMPARE(b.run().items.at(2).vatRate, QString());

        // A delivery note keeps description, quantity and flavours but blanks price, rate, total
        // and law text. Its tax rows are empty even though the Build still holds three.
        b.type = u"TL"_s;
        const PosInvoice note = b.run();
        QCOMPARE(note.items.at(0),
                 (PosInvoiceItem{u"REF1"_s, u"Pao de forma"_s, u"2"_s, u""_s, u""_s, u""_s, u"sem sal"_s, u""_s}));
        QVERIFY(note.taxRows.isEmpty());
    }

    // An amount the server gave that does not read as one is kept as it came, wherever it lands:
    // the papers refuse it, where a reading as 0 would have printed 0,00 (or another amount).
    void unreadableAmountsStayAsGiven_data()
    {
        QTest::addColumn<QString>("where");
        for (const char *where :
             {"unit value", "line total", "line rate", "VAT row base", "VAT row rate", "VAT row amount", "fiscal taxes",
              "caller's net", "fiscal total", "paid", "service fee", "discounts"})
            QTest::newRow(where) << QString::fromLatin1(where);
    }
    void unreadableAmountsStayAsGiven()
    {
        QFETCH(QString, where);
        // U+200F is the right-to-left mark. It is invisible and is not white space, so trimming
        // does not remove it, and the text looks like 12,50 without reading as an amount.
        const QString bad = u"\u200F12,50"_s;
        Build b;
        // The starting values agree with each other: 1 x 12,50 for the line and 10,16 + 2,34 =
        // 12,50 for the totals. The one field spoiled below is then the only reason for an odd
        // result.
        b.lines = {line(u"1"_s, u"12,50"_s, u"12,50"_s, u"23"_s)};
        b.rows = {ivaRow(u"10,16"_s, u"23"_s, u"2,34"_s)};
        b.taxes = u"2,34"_s;
        b.total = u"12,50"_s;
        b.paid = u"12,50"_s;
        b.paymentType = u"N"_s;
        // Each branch both spoils one input and stores how to read the matching output, so the
        // comparison at the end is the same for all of them.
        std::function<QString(const PosInvoice &)> shown;
        if (where == u"unit value") {
            b.lines[0].valor = bad;
            shown = [](const PosInvoice &i) { return i.items.at(0).price; };
        } else if (where == u"line total") {
            b.lines[0].valorLinhaTotal = bad;
            shown = [](const PosInvoice &i) { return i.items.at(0).total; };
        } else if (where == u"line rate") {
            b.lines[0].percentagemImposto = bad;
            shown = [](const PosInvoice &i) { return i.items.at(0).vatRate; };
        } else if (where == u"VAT row base") {
            b.rows[0].incidencia = bad;
            shown = [](const PosInvoice &i) { return i.taxRows.at(0).taxableBase; };
        } else if (where == u"VAT row rate") {
            b.rows[0].taxa = bad;
            shown = [](const PosInvoice &i) { return i.taxRows.at(0).rate; };
        } else if (where == u"VAT row amount") {
            b.rows[0].valor = bad;
            shown = [](const PosInvoice &i) { return i.taxRows.at(0).vatAmount; };
        } else if (where == u"fiscal taxes") {
            // The caller's taxes still hold a readable 2,34. The unreadable fiscal text has to win
            // over them, not be skipped as if it were absent.
            b.fiscal.taxes = bad;
            shown = [](const PosInvoice &i) { return i.taxes; };
        } else if (where == u"caller's net") {
            // The rows have to go first, because their bases take precedence: with the row in
            // place the net would come from its 10,16 and the spoiled text would not be reached.
            b.rows.clear();
            b.net = bad;
            shown = [](const PosInvoice &i) { return i.netSubtotal; };
        } else if (where == u"fiscal total") {
            b.fiscal.total = bad;
            shown = [](const PosInvoice &i) { return i.total; };
        } else if (where == u"paid") {
            b.paid = bad;
            // The payment is optional. An empty text for a missing one makes the comparison fail
            // cleanly instead of dereferencing an empty optional.
            shown = [](const PosInvoice &i) { return i.payment ? i.payment->paidAmount : QString(); };
        } else if (where == u"service fee") {
            b.serviceFee = bad;
            shown = [](const PosInvoice &i) { return i.serviceFee; };
        } else {
            // This last branch also catches any name not matched above, so a new row in the table
            // needs its own branch before it, or it would test the discounts again.
            b.discounts = bad;
            shown = [](const PosInvoice &i) { return i.discounts; };
        }
        QCOMPARE(shown(b.run()), bad);
    }

    void taxRows()
    {
        Build b;
        // The first row shows the formatting: 10, 23 and 2,3 become 10,00, 23,00 and 2,30, and a
        // law of one space becomes empty. In the second, a blank rate and amount stay blank and
        // are not turned into 0,00, and the law is trimmed.
        b.rows = {ivaRow(u"10"_s, u"23"_s, u"2,3"_s, u" "_s), ivaRow(u"5,00"_s, u""_s, u""_s, u" M07 "_s)};
        QCOMPARE(b.run().taxRows, (QList<PosInvoiceTaxSummary>{{u"23,00"_s, u""_s, u"10,00"_s, u"2,30"_s},
                                                               {u""_s, u"M07"_s, u"5,00"_s, u""_s}}));

        // Without rows: one row from the totals, with the items' one rate.
        Build c;
        c.net = u"10,00"_s;
        c.taxes = u"2,30"_s;
        // "23" and "23,0" are equal as numbers, so the items share one rate, shown as "23". The
        // line added next brings in 6, and the row then remains with an empty rate.
        c.lines = {line(u"1"_s, u"4"_s, u"4"_s, u"23"_s), line(u"2"_s, u"3"_s, u"6"_s, u"23,0"_s)};
        QCOMPARE(c.run().taxRows, (QList<PosInvoiceTaxSummary>{{u"23"_s, u""_s, u"10,00"_s, u"2,30"_s}}));
        c.lines.append(line(u"1"_s, u"1"_s, u"1"_s, u"6"_s));
        QCOMPARE(c.run().taxRows, (QList<PosInvoiceTaxSummary>{{u""_s, u""_s, u"10,00"_s, u"2,30"_s}}));
        // With no taxes there is nothing to summarise, so no row is made up even though the net is
        // 10,00.
        c.taxes = u"0"_s;
        QVERIFY(c.run().taxRows.isEmpty());
    }

    void payment_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QList<PosInvoicePaymentPart>>("parts");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("paymentType");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<bool>("present");
        QTest::addColumn<PosInvoicePayment>("payment");

        using Parts = QList<PosInvoicePaymentPart>;
        // This part goes in and is expected back unchanged: its "10.00" keeps the point, while the
        // paid amount of the whole payment is formatted with a comma.
        const PosInvoicePaymentPart card{u"M"_s, u"Cartao debito"_s, u"10.00"_s};
        // Two parts are reported under the code X with the label Multiplos. Their sum 10,00 + 2,30
        // meets the total of 12,30 that payment() sets for each row.
        QTest::newRow("two parts, fully paid")
            << u"VB"_s << Parts{card, {u"N"_s, u"Dinheiro"_s, u"2.30"_s}} << u""_s << u""_s << Fields{} << true
            << PosInvoicePayment{u"X"_s, u"Multiplos"_s, u"12,30"_s, u"Totalmente pago"_s,
                                 {card, {u"N"_s, u"Dinheiro"_s, u"2.30"_s}}};
        QTest::newRow("two parts, one cent short")
            << u"VB"_s << Parts{card, {u"N"_s, u"Dinheiro"_s, u"2,29"_s}} << u""_s << u""_s << Fields{} << true
            << PosInvoicePayment{u"X"_s, u"Multiplos"_s, u"12,29"_s, u"Pagamento parcial"_s,
                                 {card, {u"N"_s, u"Dinheiro"_s, u"2,29"_s}}};
        // A single part lends its own code and label to the payment. 20,00 exceeds the total of
        // 12,30 and still reads as fully paid, and the part itself keeps its text "20".
        QTest::newRow("one part") << u"VB"_s << Parts{{u"N"_s, u"Dinheiro"_s, u"20"_s}} << u""_s << u""_s << Fields{}
                                  << true
                                  << PosInvoicePayment{u"N"_s, u"Dinheiro"_s, u"20,00"_s, u"Totalmente pago"_s,
                                                       {{u"N"_s, u"Dinheiro"_s, u"20"_s}}};
        // 12,30 - 12,295 is exactly 0,005, which the tolerance still accepts, and the amount shown
        // rounds up to 12,30. In the next row 12,294 is 0,006 short, so it is partial and shows
        // 12,29.
        QTest::newRow("half a cent short is paid")
            << u"VB"_s << Parts{} << u"12,295"_s << u"M"_s << Fields{} << true
            << PosInvoicePayment{u"M"_s, u"Cartao debito"_s, u"12,30"_s, u"Totalmente pago"_s, {}};
        QTest::newRow("more than half a cent short is partial")
            << u"VB"_s << Parts{} << u"12,294"_s << u"M"_s << Fields{} << true
            << PosInvoicePayment{u"M"_s, u"Cartao debito"_s, u"12,29"_s, u"Pagamento parcial"_s, {}};
        // The code is trimmed but keeps its case in the result, while the label is found without
        // regard to case.
        QTest::newRow("caller type and amount") << u"VB"_s << Parts{} << u"20"_s << u" n "_s << Fields{} << true
                                                << PosInvoicePayment{u"n"_s, u"Dinheiro"_s, u"20,00"_s,
                                                                     u"Totalmente pago"_s, {}};
        // The caller gives neither type nor amount, so both come from the reply's fields. The type
        // text is kept with its accents and the label is the unaccented one.
        QTest::newRow("from reply fields")
            << u"VB"_s << Parts{} << u""_s << u""_s
            << Fields{{u"Tipo_Pagamento"_s, u"cartão crédito"_s}, {u"Valor_Recebido"_s, u"12,30"_s}} << true
            << PosInvoicePayment{u"cartão crédito"_s, u"Cartao credito"_s, u"12,30"_s, u"Totalmente pago"_s, {}};
        QTest::newRow("unknown method kept") << u"VB"_s << Parts{} << u"5"_s << u"Vale"_s << Fields{} << true
                                             << PosInvoicePayment{u"Vale"_s, u"Vale"_s, u"5,00"_s,
                                                                  u"Pagamento parcial"_s, {}};
        // Knowing the method is enough for a payment to exist: the amount becomes 0,00, which is
        // partial against 12,30. An amount of 0,00 without a method, further down, gives no
        // payment.
        QTest::newRow("transfer without amount")
            << u"VB"_s << Parts{} << u""_s << u"TRANSFERÊNCIA"_s << Fields{} << true
            << PosInvoicePayment{u"TRANSFERÊNCIA"_s, u"Transferencia"_s, u"0,00"_s, u"Pagamento parcial"_s, {}};
        QTest::newRow("nothing known") << u"VB"_s << Parts{} << u" "_s << u""_s << Fields{} << false
                                       << PosInvoicePayment{};
        QTest::newRow("no method and nothing paid") << u"VB"_s << Parts{} << u"0,00"_s << u""_s << Fields{} << false
                                                    << PosInvoicePayment{};
        // Part, amount and type are all supplied, so it is the document type alone that suppresses
        // the payment here and for the table preview below.
        QTest::newRow("delivery note") << u"TL"_s << Parts{card} << u"12,30"_s << u"M"_s << Fields{} << false
                                       << PosInvoicePayment{};
        QTest::newRow("table preview") << u"VM"_s << Parts{card} << u"12,30"_s << u"M"_s << Fields{} << false
                                       << PosInvoicePayment{};
    }

    void payment()
    {
        QFETCH(QString, type);
        QFETCH(QList<PosInvoicePaymentPart>, parts);
        QFETCH(QString, paid);
        QFETCH(QString, paymentType);
        QFETCH(Fields, fields);
        QFETCH(bool, present);
        QFETCH(PosInvoicePayment, payment);

        Build b;
        b.type = type;
        b.total = u"12,30"_s;
        b.net = u"10,00"_s;
        b.taxes = u"2,30"_s;
        b.paid = paid;
        b.paymentType = paymentType;
        b.named.paymentParts = parts;
        setFields(b.fiscal, fields);
        const PosInvoice invoice = b.run();
        // Presence is compared first, because the dereference below is valid only when a payment
        // exists. For rows without one, the payment column is an unused default.
        QCOMPARE(invoice.payment.has_value(), present);
        if (present)
            QCOMPARE(*invoice.payment, payment);
    }

    void methodLabels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("NUM") << u"num"_s << u"Dinheiro"_s;
        QTest::newRow("MB") << u" MB "_s << u"Cartao debito"_s;
        QTest::newRow("Cartão Débito") << u"Cartão Débito"_s << u"Cartao debito"_s;
        QTest::newRow("CC") << u"CC"_s << u"Cartao credito"_s;
        QTest::newRow("T") << u"t"_s << u"Transferencia"_s;
        // A text that matches no known method is its own label, only trimmed. An empty text stays
        // empty and gets no default label.
        QTest::newRow("other") << u" Cheque "_s << u"Cheque"_s;
        QTest::newRow("empty") << u""_s << u""_s;
    }

    void methodLabels()
    {
        QFETCH(QString, text);
        QTEST(PosInvoiceBuilder::_paymentMethod(text), "label");
    }

    void customer_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("fiscalName");
        QTest::addColumn<QString>("fiscalVat");
        QTest::addColumn<QString>("callerVat");
        QTest::addColumn<QString>("clienteNome"); // null: the default
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("vat");

        const QString byDefault;
        // 999999990 is the generic VAT number for a customer who gave none. It is dropped beside a
        // real name, but kept beside "Consumidor final" in the next row.
        QTest::newRow("named customer drops the generic VAT")
            << Fields{} << u""_s << u""_s << u"999999990"_s << u" Ana Sousa "_s << u"Ana Sousa"_s << u""_s;
        QTest::newRow("spaced final consumer keeps the generic VAT")
            << Fields{} << u""_s << u""_s << u"999999990"_s << u"Consumidor final"_s << u"Consumidor final"_s
            << u"999999990"_s;
        // Case and the closing full stop do not hide the placeholder: the name is replaced by the
        // standard spelling, and the generic number stays because the customer remains anonymous.
        QTest::newRow("final consumer with a full stop")
            << Fields{} << u"CONSUMIDOR FINAL."_s << u"999999990"_s << u""_s << byDefault << u"Consumidor final"_s
            << u"999999990"_s;
        QTest::newRow("contribuinte final is a placeholder")
            << Fields{} << u"Contribuinte-Final"_s << u""_s << u"99999990"_s << byDefault << u"Consumidor final"_s
            << u"99999990"_s;
        QTest::newRow("default name") << Fields{} << u""_s << u""_s << u"11111111111"_s << byDefault
                                      << u"Consumidor final"_s << u"11111111111"_s;
        // Entity "0" puts the reply's name field ahead of the fiscal customer name. With entity
        // C0012 in the next row and the same two names, the order is reversed.
        QTest::newRow("entity 0: reply name first")
            << Fields{{u"Entidade"_s, u"0"_s}, {u"Nome_Cliente"_s, u"Rui Lopes"_s}} << u"Marta Reis"_s << u""_s
            << u""_s << byDefault << u"Rui Lopes"_s << u""_s;
        QTest::newRow("named entity: fiscal name first")
            << Fields{{u"Entidade"_s, u"C0012"_s}, {u"Nome_Cliente"_s, u"Rui Lopes"_s}} << u"Marta Reis"_s << u""_s
            << u""_s << byDefault << u"Marta Reis"_s << u""_s;
        // The literal text NULL counts as no name. The fiscal name follows and comes before the
        // caller's "Outro".
        QTest::newRow("placeholder reply name skipped")
            << Fields{{u"xNome"_s, u"NULL"_s}} << u"Marta Reis"_s << u""_s << u""_s << u"Outro"_s << u"Marta Reis"_s
            << u""_s;
        QTest::newRow("fiscal VAT before the caller's")
            << Fields{} << u""_s << u" 501234567 "_s << u"999999990"_s << u"Ana"_s << u"Ana"_s << u"501234567"_s;
        // The prefix PT and the spaces are ignored when the number is compared with the generic
        // one, so it is dropped here as well.
        QTest::newRow("generic VAT with separators")
            << Fields{} << u""_s << u""_s << u"PT 999 999 999"_s << u"Ana"_s << u"Ana"_s << u""_s;
    }

    void customer()
    {
        QFETCH(Fields, fields);
        QFETCH(QString, fiscalName);
        QFETCH(QString, fiscalVat);
        QFETCH(QString, callerVat);
        QFETCH(QString, clienteNome);
        Build b;
        setFields(b.fiscal, fields);
        // Blank fiscal texts are assigned as they are. They must count as missing, so that the
        // next source for the name or number is tried.
        b.fiscal.customerName = fiscalName;
        b.fiscal.customerVat = fiscalVat;
        b.customerVat = callerVat;
        // A null column leaves the member at its own default, which an assignment of the null text
        // would overwrite.
        if (!clienteNome.isNull())
            b.named.clienteNome = clienteNome;
        const PosInvoice invoice = b.run();
        QTEST(invoice.customer.name, "name");
        QTEST(invoice.customer.vatNumber, "vat");
    }

    void company()
    {
        Build b;
        // Paragraphs and line breaks both separate header lines. The NIF line supplies the number,
        // with its spaces removed, and is left out of the address; the other lines are joined with
        // commas. The name comes from the session description instead.
        b.data = session(u"<p>Padaria Central, Lda</p><p>Rua da Sé 12<br>4000-123 Porto</p><p>NIF: 501 234 567</p>"_s);
        PosInvoiceCompany company = b.run().company;
        QCOMPARE(company.name, u"Padaria Central"_s);
        QCOMPARE(company.nif, u"501234567"_s);
        QCOMPARE(company.address, u"Padaria Central, Lda, Rua da Sé 12, 4000-123 Porto"_s);
        QCOMPARE(company.header, b.data.header());

        // The fiscal reply wins; a longer fiscal address beats the header's.
        b.fiscal.companyName = u"Padaria Central, Lda"_s;
        // This address has 51 characters against 50 for the one built from the header, so a small
        // edit to either text can undo the length order this case depends on.
        b.fiscal.companyAddress = u"Avenida da Liberdade 100, 1250-001 Lisboa, Portugal"_s;
        company = b.run().company;
        QCOMPARE(company.name, u"Padaria Central, Lda"_s);
        QCOMPARE(company.address, u"Avenida da Liberdade 100, 1250-001 Lisboa, Portugal"_s);

        // A header line of nine digits is taken as the NIF when no line names it.
        b = Build();
        // The line that says Contribuinte carries only four digits, so it gives no NIF, yet it is
        // kept out of the address. The nine digits of the last line are used instead, and the
        // blank description makes the name fall back to PC01.
        b.data = GlobalData(u"PC01"_s, u"S"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s, u""_s, u""_s,
                            u"Loja do Bairro<br>Contribuinte 5012<br>509 876 543"_s, u"1"_s, u""_s, u""_s);
        company = b.run().company;
        QCOMPARE(company.name, u"PC01"_s);
        QCOMPARE(company.nif, u"509876543"_s);
        QCOMPARE(company.address, u"Loja do Bairro"_s);

        // A NIF from the fiscal reply wins over the header's and keeps its PT prefix.
        b.fiscal.companyNif = u"PT501234567"_s;
        b.fiscal.header = u"  "_s;
        QCOMPARE(b.run().company.nif, u"PT501234567"_s);
    }

    void documentFields()
    {
        // The reply has no date at first, so the invoice takes the clock's time. A fixed clock
        // makes that value comparable.
        VlFixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        VlClock::install(&clock);
        // The guard also runs when a QCOMPARE returns early. It is declared after the clock and so
        // destroyed before it, which means the installed pointer is removed while the clock still
        // exists.
        auto restore = qScopeGuard([] { VlClock::install(nullptr); });

        Build b;
        b.type = u"fr"_s;
        // A numeric reference wins over the fiscal document id and loses its leading zeros, giving
        // 123. Below, "12a" is not a number, so the id 999 is used.
        b.reference = u"000123"_s;
        b.fiscal.documentId = u"999"_s;
        b.fiscal.number = u"7"_s;
        b.fiscal.series = u"A"_s;
        b.table = u"12"_s;
        PosInvoice invoice = b.run();
        QCOMPARE(invoice.title, u"FACTURA RECIBO"_s);
        QCOMPARE(invoice.documentType, u"fr"_s);
        QCOMPARE(invoice.internalId, Opt(u"123"_s));
        // Without a ready identifier one is composed as type, series and number. The type is
        // upper-cased here, although documentType keeps the "fr" it was given.
        QCOMPARE(invoice.uniqueId, u"FR A/7"_s);
        QCOMPARE(invoice.table, Opt(u"12"_s));
        QCOMPARE(invoice.date, clock.now());
        // The submission sentence is built from the reply's date. The clock's time does not stand
        // in for it, so the text is empty until a fiscal date is set.
        QCOMPARE(invoice.atSubmissionText, QString());
        QCOMPARE(invoice.certificationText, u"Processado por programa certificado n.º 9027/AT"_s);
        QCOMPARE(invoice.thanksText, u"Obrigado pela sua visita"_s);

        b.reference = u"12a"_s;
        // The type in the reply overrides the caller's "fr", which changes the title to that of a
        // return.
        b.fiscal.documentType = u"NC"_s;
        b.fiscal.uniqueId = u" NC A/3 "_s;
        b.fiscal.date = QDateTime(QDate(2024, 5, 3), QTime(9, 7, 5));
        b.fiscal.notes = u" nota "_s;
        setFields(b.fiscal, {{u"Documento_Origem"_s, u"FS A/12"_s}, {u"Motivo"_s, u"Devolução"_s}});
        invoice = b.run();
        QCOMPARE(invoice.title, u"DEVOLUCAO BALCAO"_s);
        QCOMPARE(invoice.internalId, Opt(u"999"_s));
        QCOMPARE(invoice.uniqueId, u"NC A/3"_s);
        QCOMPARE(invoice.creditReference, u"FS A/12"_s);
        QCOMPARE(invoice.creditReason, u"Devolução"_s);
        QCOMPARE(invoice.date, QDateTime(QDate(2024, 5, 3), QTime(9, 7, 5)));
        QCOMPARE(invoice.notes, u"nota"_s);
        QCOMPARE(invoice.atSubmissionText, u"Enviado para a AT às 2024-05-03 09:07:05."_s);

        // Values named by the caller take precedence over the reply's fields, which are still set
        // from the step before. The two fiscal texts below likewise replace the composed sentence
        // and the default one.
        b.named.creditReference = u"FS B/1"_s;
        b.named.creditReason = u"Troca"_s;
        b.fiscal.atSubmissionText = u"Comunicado à AT"_s;
        b.fiscal.certificationText = u"Processado por programa certificado n.º 1/AT"_s;
        invoice = b.run();
        QCOMPARE(invoice.creditReference, u"FS B/1"_s);
        QCOMPARE(invoice.creditReason, u"Troca"_s);
        QCOMPARE(invoice.atSubmissionText, u"Comunicado à AT"_s);
        QCOMPARE(invoice.certificationText, u"Processado por programa certificado n.º 1/AT"_s);
    }

    void titles_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QTest::newRow("DB") << u"DB"_s << u"DEVOLUCAO BALCAO"_s;
        QTest::newRow("TL") << u" tl "_s << u"TALAO DE ENTREGA"_s;
        QTest::newRow("VM") << u"VM"_s << u"VISUALIZACAO DE MESA"_s;
        QTest::newRow("VR") << u"VR"_s << u"FACTURA RECIBO"_s;
        QTest::newRow("VB") << u"VB"_s << u"FATURA SIMPLIFICADA"_s;
        // A blank type falls back to the same title as VB.
        QTest::newRow("none") << u""_s << u"FATURA SIMPLIFICADA"_s;
    }

    void titles()
    {
        QFETCH(QString, type);
        QTEST(PosInvoiceBuilder::_documentTitle(type), "title");
    }

    void fiscalMarksAndSubtotals()
    {
        Build b;
        b.fiscal.atcud = u"JJ37MF4W-12"_s;
        b.fiscal.qrData = u"A:501234567*B:999999990"_s;
        b.net = u"10,00"_s;
        b.taxes = u"2,30"_s;
        b.discounts = u"1,50"_s;
        b.serviceFee = u"0,5"_s;
        PosInvoice invoice = b.run();
        QCOMPARE(invoice.atcud, Opt(u"JJ37MF4W-12"_s));
        QCOMPARE(invoice.qrData, Opt(u"A:501234567*B:999999990"_s));
        QCOMPARE(invoice.discounts, u"1,50"_s);
        // The gross subtotal is the net with the discount added back: 10,00 + 1,50 = 11,50. The
        // service fee of 0,50 is not part of it.
        QCOMPARE(invoice.grossSubtotal, u"11,50"_s);
        QCOMPARE(invoice.serviceFee, u"0,50"_s);

        b.fiscal.discounts = u"0,00"_s; // present in the reply: the caller's value is not used
        QCOMPARE(b.run().grossSubtotal, u"10,00"_s);
        // Makes the fiscal value absent again, so the caller's 1,50 counts in the steps below.
        b.fiscal.discounts.reset();

        // A table preview loses its QR data but keeps the ATCUD.
        b.type = u"VM"_s;
        invoice = b.run();
        QCOMPARE(invoice.atcud, Opt(u"JJ37MF4W-12"_s));
        QCOMPARE(invoice.qrData, std::nullopt);

        b.type = u"TL"_s;
        invoice = b.run();
        QCOMPARE(invoice.qrData, std::nullopt);
        QCOMPARE(invoice.discounts, u"0,00"_s);
        QCOMPARE(invoice.serviceFee, u"0,00"_s);
        // The net of a delivery note is 0,00, so adding the caller's discount gives 0,00 + 1,50 =
        // 1,50, although the discount shown on its own is 0,00.
        QCOMPARE(invoice.grossSubtotal, u"1,50"_s);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPosInvoiceBuilder)
#include "tst_pos_invoice_builder.moc"
