/*
 * Checks the amounts and texts worked out for an invoice before it is printed: cash change,
 * discount, number reading and writing, header lines and the customer's name. Amounts go in as
 * text with a comma or a point and are compared as text, whole cents or exact fractions, so that a
 * rounding slip of one cent shows. The slots share no state, since each builds its own invoice,
 * company or customer from a table row. In the change and discount tables an empty expected text
 * stands for a missing result, which differs from 0,00.
 */
#include "pos/core/invoice/pos_invoice.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/invoice/pos_invoice_paper_sums.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The order is type code, label, amount. The three are strings, so swapped arguments would still
// compile.
PosInvoicePaymentPart part(const QString &type, const QString &label, const QString &amount)
{
    return {type, label, amount};
}

} // namespace

class TestPosInvoiceModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Keeps QStandardPaths out of the user's folders and pins the locale, so that the outcome does
    // not depend on the machine.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    }

    // The change is what was paid beyond the total, but no more than the part paid in cash.
    void cashChange_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("typeCode");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QList<PosInvoicePaymentPart>>("parts");
        QTest::addColumn<QString>("change"); // empty: no change

        using Parts = QList<PosInvoicePaymentPart>;
        // 20,00 less 12,30 is 7,70. The payment's own code X does not name cash, so it is the part
        // with code N that allows the change.
        QTest::newRow("one cash part") << u"12,30"_s << u"X"_s << u""_s << u"20,00"_s
                                       << Parts{part(u"N"_s, u"Dinheiro"_s, u"20,00"_s)} << u"7,70"_s;
        // The excess of 7,70 fits within the 10,00 in cash and is given back whole. One part uses
        // a comma and the other a point, and both are read.
        QTest::newRow("card and cash, excess below cash")
            << u"12,30"_s << u"X"_s << u"Multiplos"_s << u"20,00"_s
            << Parts{part(u"M"_s, u"Cartao debito"_s, u"10,00"_s), part(u"N"_s, u"Dinheiro"_s, u"10.00"_s)}
            << u"7,70"_s;
        // The excess is again 7,70, but 5,00 came in as cash, so 5,00 is the most that can be
        // handed back.
        QTest::newRow("capped by the cash part")
            << u"12,30"_s << u"X"_s << u"Multiplos"_s << u"20,00"_s
            << Parts{part(u"M"_s, u"Cartao debito"_s, u"15.00"_s), part(u"N"_s, u"Dinheiro"_s, u"5.00"_s)} << u"5,00"_s;
        // An excess of zero gives no change at all, not a change of 0,00.
        QTest::newRow("paid exactly") << u"12,30"_s << u"N"_s << u"Dinheiro"_s << u"12,30"_s << Parts{} << u""_s;
        // With no parts listed, the payment's own code and method decide, and the whole amount
        // counts as cash: 50,00 less 12,30 is 37,70.
        QTest::newRow("cash without parts")
            << u"12,30"_s << u"N"_s << u"Dinheiro"_s << u"50"_s << Parts{} << u"37,70"_s;
        // The code Q does not mark cash, so the label has to, and it is recognised in lower case,
        // with its accent and outer blanks.
        QTest::newRow("cash by method label only")
            << u"4,10"_s << u"Q"_s << u" numerário "_s << u"5,00"_s << Parts{} << u"0,90"_s;
        QTest::newRow("card without parts gives no change")
            << u"12,30"_s << u"M"_s << u"Cartao debito"_s << u"20,00"_s << Parts{} << u""_s;
        QTest::newRow("underpaid in cash") << u"12,30"_s << u"N"_s << u"Dinheiro"_s << u"10,00"_s << Parts{} << u""_s;
        // 0.1 + 0.2 - 0.3 is not zero in binary floating point.
        QTest::newRow("cents add up exactly")
            << u"0,30"_s << u"X"_s << u"Multiplos"_s << u"0,30"_s
            << Parts{part(u"N"_s, u"Dinheiro"_s, u"0.10"_s), part(u"CASH"_s, u""_s, u"0.20"_s)} << u""_s;
        // The code may also be the word DINHEIRO with no method beside it. The point groups
        // thousands: 1300,00 less 1234,50 is 65,50.
        QTest::newRow("thousands separator")
            << u"1.234,50"_s << u"DINHEIRO"_s << u""_s << u"1.300,00"_s << Parts{} << u"65,50"_s;
        // An unreadable amount counts as zero, which is below the total and so gives no change.
        QTest::newRow("unreadable paid amount") << u"1,00"_s << u"N"_s << u""_s << u"abc"_s << Parts{} << u""_s;
    }

    void cashChange()
    {
        QFETCH(QString, total);
        QFETCH(QString, typeCode);
        QFETCH(QString, method);
        QFETCH(QString, paid);
        QFETCH(QList<PosInvoicePaymentPart>, parts);
        QFETCH(QString, change);

        PosInvoice invoice;
        invoice.total = total;
        // The status is the same in every row because the change does not depend on it. The
        // handed-back mark is left at its default.
        invoice.payment = PosInvoicePayment{typeCode, method, paid, u"Totalmente pago"_s, parts};
        const std::optional<QString> result = invoice.cashChange();
        // Compares with std::nullopt, so an empty text or 0,00 returned in place of no change
        // would fail.
        if (change.isEmpty())
            QCOMPARE(result, std::nullopt);
        else
            QCOMPARE(result, std::optional<QString>(change));
    }

    // A document rebuilt from the server's record: one payment type and what was handed over.
    // A split sale's record (more handed over than the total under a card) names no method and
    // gives back the excess; a payment that names a card never gives change, whatever it shows.
    void recordedPaymentChange_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("typeCode");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<bool>("handedBack");
        QTest::addColumn<QString>("change"); // empty: no change

        // 6,00 less 3,96 is 2,04. No parts are listed, so there is no cash share to cap it.
        QTest::newRow("split sale, no method named")
            << u"3,96"_s << QString() << QString() << u"6,00"_s << true << u"2,04"_s;
        // The named card outweighs the mark: the same amounts as above give nothing back.
        QTest::newRow("a card, marked as handed back")
            << u"3,96"_s << u"M"_s << u"Cartao debito"_s << u"6,00"_s << true << u""_s;
        QTest::newRow("a card paying beyond the total")
            << u"3,96"_s << u"V"_s << u"Cartao credito"_s << u"6,00"_s << false << u""_s;
        // Without the mark, a payment that names no method is not presumed to be cash.
        QTest::newRow("no method, not marked") << u"3,96"_s << QString() << QString() << u"6,00"_s << false << u""_s;
        // Cash named in the record is enough by itself: 20,00 less 12,30 is 7,70 without the mark.
        QTest::newRow("recorded in cash") << u"12,30"_s << u"N"_s << u"Dinheiro"_s << u"20,00"_s << false << u"7,70"_s;
        QTest::newRow("paid exactly") << u"3,96"_s << QString() << QString() << u"3,96"_s << true << u""_s;
        // Plain subtraction would give 6,00 here, but a total of zero yields no change.
        QTest::newRow("nothing to pay") << u"0,00"_s << QString() << QString() << u"6,00"_s << true << u""_s;
        // Subtracting the negative total would give 7,92, so a refund has to be ruled out before
        // the sum is made.
        QTest::newRow("refund") << u"-3,96"_s << QString() << QString() << u"3,96"_s << true << u""_s;
    }
    void recordedPaymentChange()
    {
        QFETCH(QString, total);
        QFETCH(QString, typeCode);
        QFETCH(QString, method);
        QFETCH(QString, paid);
        QFETCH(bool, handedBack);
        QFETCH(QString, change);

        PosInvoice invoice;
        invoice.total = total;
        // The empty braces are the parts: the record holds a single payment, so code, method and
        // mark are what is left to decide by.
        invoice.payment = PosInvoicePayment{typeCode, method, paid, u"Totalmente pago"_s, {}, handedBack};
        const std::optional<QString> result = invoice.cashChange();
        if (change.isEmpty())
            QCOMPARE(result, std::nullopt);
        else
            QCOMPARE(result, std::optional<QString>(change));
    }

    // With no payment set there is a total but nothing to compare it with, and the answer is no
    // change.
    void cashChangeWithoutPayment()
    {
        PosInvoice invoice;
        invoice.total = u"12,30"_s;
        QCOMPARE(invoice.cashChange(), std::nullopt);
    }

    // The paper prints the lines at their own price and the discount that leads to the total.
    void paperDiscount_data()
    {
        QTest::addColumn<QStringList>("lineTotals");
        QTest::addColumn<QString>("serviceFee");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected"); // "lines discount", empty: none

        // These lines add up to 4,40, the figure the rows below start from.
        const QStringList sample{u"0,80"_s, u"1,40"_s, u"2,20"_s};
        // 4,40 less 3,96 leaves a discount of 0,44.
        QTest::newRow("10 % off") << sample << u"0,00"_s << u"3,96"_s << u"FS"_s << u"4,40 0,44"_s;
        QTest::newRow("no discount") << sample << u"0,00"_s << u"4,40"_s << u"FS"_s << QString();
        // The difference would be -0,10, and a negative discount is not printed.
        QTest::newRow("lines below the total") << sample << u"0,00"_s << u"4,50"_s << u"FS"_s << QString();
        // The fee is taken off the total before comparing: 4,46 less 0,50 is 3,96, which leaves
        // the same 0,44. Without that step the discount would be too small.
        QTest::newRow("service fee on top") << sample << u"0,50"_s << u"4,46"_s << u"FS"_s << u"4,40 0,44"_s;
        QTest::newRow("fee and no discount") << sample << u"0,50"_s << u"4,90"_s << u"FS"_s << QString();
        // 1234,50 and 0,5 add up to 1235,00, and 1200 leaves 35,00. The blank fee counts as zero,
        // and the results are written without a grouping point.
        QTest::newRow("amounts as the server writes them")
            << QStringList{u"1.234,50"_s, u"0,5"_s} << u""_s << u"1200"_s << u"VB"_s << u"1235,00 35,00"_s;
        // By subtraction the whole 4,40 would pass for a discount, yet none is expected here.
        QTest::newRow("delivery note") << sample << u"0,00"_s << u"0,00"_s << u"TL"_s << QString();
    }
    void paperDiscount()
    {
        QFETCH(QStringList, lineTotals);
        QFETCH(QString, serviceFee);
        QFETCH(QString, total);
        QFETCH(QString, type);
        QFETCH(QString, expected);
        PosInvoice invoice;
        // With a quantity of 1 the same text can serve as both amounts of the line.
        for (const QString &lineTotal : lineTotals)
            invoice.items.append({u"R"_s, u"Artigo"_s, u"1"_s, lineTotal, u"13"_s, lineTotal, {}, {}});
        invoice.serviceFee = serviceFee;
        invoice.total = total;
        invoice.documentType = type;
        const auto discount = PosInvoicePaperSums::discount(invoice);
        // Joins the two texts with a blank so that one column checks both. A missing discount
        // becomes an empty text.
        QCOMPARE(discount ? discount->lines + u' ' + discount->discount : QString(), expected);
    }

    void amountReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("cents");
        // When both marks are present, the point groups thousands and the comma starts the
        // decimals.
        QTest::newRow("grouping and comma") << u"1.234,50"_s << 123450LL;
        QTest::newRow("point") << u"12.5"_s << 1250LL;
        QTest::newRow("spaces") << u" 1 234,5 "_s << 123450LL;
        // Unreadable text gives zero instead of an error, so a caller cannot tell it from a real
        // zero.
        QTest::newRow("word") << u"abc"_s << 0LL;
        QTest::newRow("empty") << u""_s << 0LL;
        // 28,5 cents round up to 29. In binary floating point 0.285 times 100 falls just below
        // 28.5 and would round down.
        QTest::newRow("half away from zero") << u"0,285"_s << 29LL;
        // Halves move away from zero on both sides: -100,5 cents become -101.
        QTest::newRow("negative half") << u"-1,005"_s << -101LL;
        QTest::newRow("exponent") << u"1e2"_s << 10000LL;
        // An exponent this large is treated as unreadable and gives zero.
        QTest::newRow("out of range") << u"1e999"_s << 0LL;
    }

    void amountReading()
    {
        QFETCH(QString, text);
        QFETCH(qlonglong, cents);
        QCOMPARE(PosInvoiceAmount::cents(text).get_si(), static_cast<long>(cents));
    }

    // Plain decimals and the other forms read to the same exact fractions.
    void amountExactReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fraction");
        QTest::newRow("comma") << u"112,00"_s << u"112"_s;
        QTest::newRow("negative point") << u"-3.5"_s << u"-7/2"_s;
        QTest::newRow("three decimals") << u"0,005"_s << u"1/200"_s;
        QTest::newRow("plus") << u"+7"_s << u"7"_s;
        QTest::newRow("no units") << u".5"_s << u"1/2"_s;
        QTest::newRow("no decimals") << u"5,"_s << u"5"_s;
        QTest::newRow("negative zero") << u"-0,00"_s << u"0"_s;
        // 12,34 is 1234/100, which reduces to 617/50.
        QTest::newRow("leading and trailing zeros") << u"00012,3400"_s << u"617/50"_s;
        // Eighteen digits still fit a signed 64-bit integer whatever the digits are, so this row
        // and the next sit at the edge of that range.
        QTest::newRow("eighteen digits") << u"123456789012345678"_s << u"123456789012345678"_s;
        QTest::newRow("eighteen decimals") << u",000000000000000001"_s << u"1/1000000000000000000"_s;
        // Without its comma this number exceeds a signed 64-bit integer, so it has to be read with
        // arbitrary precision to stay exact.
        QTest::newRow("twenty digits") << u"1234567890123456789,5"_s << u"2469135780246913579/2"_s;
        QTest::newRow("grouping") << u"1.234,5"_s << u"2469/2"_s;
        QTest::newRow("blanks") << u" -1 234,5 "_s << u"-2469/2"_s;
        QTest::newRow("exponent") << u"2,5e-1"_s << u"1/4"_s;
        QTest::newRow("two commas") << u"1,2,3"_s << u"0"_s;
        // Repeated points with no comma are not taken for grouping, and the whole text is refused.
        QTest::newRow("two points") << u"1.2.3"_s << u"0"_s;
        QTest::newRow("sign only") << u"-"_s << u"0"_s;
        QTest::newRow("mark only") << u","_s << u"0"_s;
        // No readable beginning is kept: the text gives 0, not 1.
        QTest::newRow("sign inside") << u"1-2"_s << u"0"_s;
    }

    void amountExactReading()
    {
        QFETCH(QString, text);
        QFETCH(QString, fraction);
        // mpq_class does not reduce a fraction read from text, and GMP compares reduced fractions,
        // so the table has to write each one in lowest terms.
        QCOMPARE(PosInvoiceAmount::read(text), mpq_class(fraction.toStdString()));
    }

    void amountWriting()
    {
        QCOMPARE(PosInvoiceAmount::format(PosInvoiceAmount::read(u"12.5"_s)), u"12,50"_s);
        QCOMPARE(PosInvoiceAmount::format(PosInvoiceAmount::read(u"-3"_s)), u"-3,00"_s);
        // The amount rounds to zero and loses its sign, so -0,00 is not printed.
        QCOMPARE(PosInvoiceAmount::format(PosInvoiceAmount::read(u"-0,001"_s)), u"0,00"_s);
        // A whole rate is written without decimals. Otherwise it gets two, with a point where
        // amounts have a comma.
        QCOMPARE(PosInvoiceAmount::formatRate(PosInvoiceAmount::read(u"23"_s)), u"23"_s);
        QCOMPARE(PosInvoiceAmount::formatRate(PosInvoiceAmount::read(u"13,5"_s)), u"13.50"_s);
    }

    void headerLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("nif");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("lines");

        // A header that holds text replaces the name, address and NIF, none of which appear.
        // Paragraphs and breaks end a line whatever their case or attributes.
        QTest::newRow("two paragraphs with a break")
            << u"Loja"_s << u"Rua"_s << u"501234567"_s
            << u"<p>Padaria Central, Lda</p><P class=\"x\">Rua da Sé, 12<BR/>4000-123 Porto</p>"_s
            << QStringList{u"Padaria Central, Lda"_s, u"Rua da Sé, 12"_s, u"4000-123 Porto"_s};
        // Tags go before entities are decoded, or <Porto> would be removed as a tag. The two hard
        // blanks shrink to one, and &eacute; stays as written.
        QTest::newRow("tags and entities")
            << u""_s << u""_s << u""_s << u"<b>A&amp;B&nbsp;&nbsp;Caf&eacute;</b><br>&lt;Porto&gt; &quot;Baixa&quot;"_s
            << QStringList{u"A&B Caf&eacute;"_s, u"<Porto> \"Baixa\""_s};
        // A blank header counts as none, and the lines are built from the trimmed name, the
        // address and the NIF.
        QTest::newRow("no header adds the NIF")
            << u" Padaria Central "_s << u"Rua da Sé, 12"_s << u"501234567"_s << u"  "_s
            << QStringList{u"Padaria Central"_s, u"Rua da Sé, 12"_s, u"NIF: 501234567"_s};
        // The NIF line is left out when the number already stands in the name or, as in the next
        // row, in the address, so it is not printed twice.
        QTest::newRow("name already holds the NIF") << u"Padaria 501234567"_s << u"Rua"_s << u"501234567"_s << u""_s
                                                    << QStringList{u"Padaria 501234567"_s, u"Rua"_s};
        QTest::newRow("address already holds the NIF, other case")
            << u"Loja"_s << u"Rua X, nif pt501234567"_s << u"PT501234567"_s << u""_s
            << QStringList{u"Loja"_s, u"Rua X, nif pt501234567"_s};
        QTest::newRow("nothing") << u""_s << u" "_s << u""_s << u""_s << QStringList{};
    }

    void headerLines()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, nif);
        QFETCH(QString, header);
        QFETCH(QStringList, lines);
        const PosInvoiceCompany company{name, address, nif, header};
        QCOMPARE(company.displayHeaderLines(), lines);
    }

    void customerName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("shown");
        // Case, outer blanks and the final point are ignored, and the VAT number plays no part for
        // this name.
        QTest::newRow("final consumer spelling") << u" CONSUMIDOR FINAL. "_s << u"123"_s << u"Consumidor final"_s;
        // A real name is kept even beside the generic VAT number.
        QTest::newRow("real name") << u" Ana Sousa "_s << u"999999990"_s << u"Ana Sousa"_s;
        // This placeholder name means the final consumer when the VAT number is the generic one,
        // whose blanks are ignored. With another number, as in the next row, the name is left
        // empty.
        QTest::newRow("cliente 0 with generic VAT") << u"CLIENTE 0"_s << u"999 999 990"_s << u"Consumidor final"_s;
        QTest::newRow("cliente 0 with other VAT") << u"Cliente 0"_s << u"501234567"_s << u""_s;
        QTest::newRow("null") << u"null"_s << u""_s << u""_s;
        // The generic number alone is enough, also with its country prefix.
        QTest::newRow("empty, generic VAT") << u""_s << u"PT999999990"_s << u"Consumidor final"_s;
    }

    void customerName()
    {
        QFETCH(QString, name);
        QFETCH(QString, vat);
        QFETCH(QString, shown);
        QCOMPARE(PosInvoiceCustomer::normalizeName(name, vat), shown);
        // displayName() must agree with normalizeName() on the same pair. The outer parentheses
        // keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE((PosInvoiceCustomer{name, vat}.displayName()), shown);
    }
};

QTEST_GUILESS_MAIN(TestPosInvoiceModel)
#include "tst_pos_invoice_model.moc"
