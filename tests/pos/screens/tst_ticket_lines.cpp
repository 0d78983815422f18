/*
 * Checks how raw ticket lines become the rows and texts shown on screen. Lines are built from
 * strings, as number, quantity, value and total, then passed to the sorting and grouping
 * functions, whose results are compared with fixed expectations. The grouping rows pin both the
 * displayed text and the exact total in cents, and the last test pins the quantity, money and
 * detail formatting directly.
 */
#include "pos/screens/ticket_lines.h"

#include <QtTest>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
// Amounts stay as strings so that parsing is exercised too, with a comma or a dot as decimal mark.
// An empty description falls back to the reference, so a line folded in as a detail still has a
// text to show.
LinhaPos line(const QString &number, const QString &docNumber, const QString &reference, const QString &quantity,
              const QString &value, const QString &total, const QString &details = {},
              const QString &description = {})
{
    LinhaPos l;
    l.numeroLinha = number;
    l.numeroLinhaDocumento = docNumber;
    l.referencia = reference;
    l.descricao = description.isEmpty() ? reference : description;
    l.quantidade = quantity;
    l.valor = value;
    l.valorLinhaTotal = total;
    l.flavours = details;
    return l;
}

QStringList references(const QList<LinhaPos> &lines)
{
    QStringList out;
    for (const auto &l : lines)
        out.append(l.referencia);
    return out;
}
}

// Keeps no members, so each test can run alone or in a different order.
class TestTicketLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sortByLineThenDocumentLine()
    {
        // Numbers compare as numbers, so 2 precedes 10, and blanks around " 2 " are ignored. The
        // two lines numbered 2 are then ordered by document line, 3 before 5, and the line without
        // a number goes last.
        const QList<LinhaPos> input = {line(u"10"_s, {}, u"ten"_s, u"1"_s, u"1"_s, u"1"_s),
                                       line(u"2"_s, u"5"_s, u"two-5"_s, u"1"_s, u"1"_s, u"1"_s),
                                       line({}, {}, u"none"_s, u"1"_s, u"1"_s, u"1"_s),
                                       line(u" 2 "_s, u"3"_s, u"two-3"_s, u"1"_s, u"1"_s, u"1"_s)};
        QCOMPARE(references(ordenarLinhasPorNumero(input)),
                 (QStringList{u"two-3"_s, u"two-5"_s, u"ten"_s, u"none"_s}));
        QCOMPARE(references(input).first(), u"ten"_s);   // input untouched
        QVERIFY(ordenarLinhasPorNumero({}).isEmpty());
    }

    void grouping_data()
    {
        QTest::addColumn<QList<LinhaPos>>("lines");
        QTest::addColumn<QList<LinhaUI>>("expected");

        // The group keeps the first line's quantity and total: the second line's 5 is not added to
        // 1.4, so the row shows 1,40 and 140 cents.
        QTest::newRow("same number folds into first")
            << QList<LinhaPos>{line(u"4"_s, {}, u"Bica"_s, u"2"_s, u"0.7"_s, u"1.4"_s),
                               line(u"4"_s, {}, u"Com leite"_s, u"5"_s, u"1"_s, u"5"_s)}
            << QList<LinhaUI>{{u"Bica"_s, u"Bica"_s, u"2"_s, u"1,40"_s, u"Com leite"_s, 140}};
        QTest::newRow("unnumbered zero line is a detail of the last group")
            << QList<LinhaPos>{line(u"1"_s, {}, u"Prego"_s, u"1"_s, u"4,5"_s, u"4,5"_s),
                               line({}, {}, u"NOTE"_s, u"1"_s, u"0"_s, u"0"_s, {}, u"Bem passado"_s)}
            << QList<LinhaUI>{{u"Prego"_s, u"Prego"_s, u"1"_s, u"4,50"_s, u"Bem passado"_s, 450}};
        QTest::newRow("unnumbered zero line first opens its own group")
            << QList<LinhaPos>{line({}, {}, u"Solo"_s, u"1"_s, u"0"_s, u"0"_s)}
            << QList<LinhaUI>{{u"Solo"_s, u"Solo"_s, u"1"_s, u"0,00"_s, QString(), 0}};
        // The first line's quantity of 0 hides the whole of group 1, including "Sub", whose own
        // quantity is 1.
        QTest::newRow("zero or negative quantity hides group and details")
            << QList<LinhaPos>{line(u"1"_s, {}, u"Gone"_s, u"0"_s, u"1"_s, u"0"_s),
                               line(u"1"_s, {}, u"Sub"_s, u"1"_s, u"0"_s, u"0"_s),
                               line(u"2"_s, {}, u"Neg"_s, u"-1"_s, u"1"_s, u"-1"_s)}
            << QList<LinhaUI>{};
        // Empty and "-" pieces drop out of "A;;-; B", leaving A and B. The later line "A" still
        // appears, since repeats are not judged piece by piece, while the second "Extra" is
        // dropped. The total 3.456 rounds to 3,46 and 346 cents.
        QTest::newRow("details cleaned and deduplicated")
            << QList<LinhaPos>{line(u"1"_s, {}, u"Tosta"_s, u"1,5"_s, u"2"_s, u"3.456"_s, u"A;;-; B"_s),
                               line(u"1"_s, {}, u"A"_s, u"1"_s, u"0"_s, u"0"_s, {}, u"A"_s),
                               line(u"1"_s, {}, u"X"_s, u"1"_s, u"0"_s, u"0"_s, u"-"_s, u"Extra"_s),
                               line(u"1"_s, {}, u"X"_s, u"1"_s, u"0"_s, u"0"_s, {}, u"Extra"_s)}
            << QList<LinhaUI>{{u"Tosta"_s, u"Tosta"_s, u"1,500"_s, u"3,46"_s, u"A\nB\nA\nExtra"_s, 346}};
        // The expected cents, 10 to the power 21, do not fit in 64 bits, hence the mpz_class built
        // from a string.
        QTest::newRow("quantity beyond any integer")
            << QList<LinhaPos>{line(u"1"_s, {}, u"Muito"_s, u"1e19"_s, u"1"_s, u"1e19"_s)}
            << QList<LinhaUI>{
                   {u"Muito"_s, u"Muito"_s, u"10000000000000000000"_s, u"10000000000000000000,00"_s, QString(),
                    mpz_class("1000000000000000000000")}};
        QTest::newRow("empty") << QList<LinhaPos>{} << QList<LinhaUI>{};
    }
    void grouping()
    {
        QFETCH(QList<LinhaPos>, lines);
        QFETCH(QList<LinhaUI>, expected);
        const auto result = agruparLinhas(lines);
        // QCOMPARE leaves the test on a mismatch, so the loop below never indexes past the end of
        // the expected list.
        QCOMPARE(result.size(), expected.size());
        for (int i = 0; i < result.size(); ++i) {
            QCOMPARE(result[i].reference, expected[i].reference);
            QCOMPARE(result[i].quantity, expected[i].quantity);
            QCOMPARE(result[i].total, expected[i].total);
            QVERIFY(result[i].totalCents == expected[i].totalCents);
            QCOMPARE(result[i].details, expected[i].details);
        }
    }

    void texts()
    {
        QCOMPARE(TicketLineText::_formatQtd(2), u"2"_s);
        // A quantity this close to a whole number prints without decimals; a true fraction gets
        // three, with a comma.
        QCOMPARE(TicketLineText::_formatQtd(2.00000001), u"2"_s);
        QCOMPARE(TicketLineText::_formatQtd(1.5), u"1,500"_s);
        QCOMPARE(TicketLineText::_formatMoney(3.456), u"3,46"_s);
        // Quantities beyond any integer type are written as they are, never converted.
        QCOMPARE(TicketLineText::_formatQtd(1e19), u"10000000000000000000"_s);
        QCOMPARE(TicketLineText::_formatQtd(-1e19), u"-10000000000000000000"_s);
        // Infinity and NaN have no digits to print, so both come out as "0".
        QCOMPARE(TicketLineText::_formatQtd(std::numeric_limits<double>::infinity()), u"0"_s);
        QCOMPARE(TicketLineText::_formatQtd(std::numeric_limits<double>::quiet_NaN()), u"0"_s);
        QCOMPARE(TicketLineText::_cleanDetail(u"-"_s), QString());
        // Both ";" and a CR LF pair become one line break, and the outer blanks are trimmed.
        QCOMPARE(TicketLineText::_cleanDetail(u" a\r\nb;c "_s), u"a\nb\nc"_s);
    }
};

// Runs on QCoreApplication, so code tested here cannot rely on a GUI application object.
QTEST_GUILESS_MAIN(TestTicketLines)
#include "tst_ticket_lines.moc"
