/*
 * Sorts small lists with sortCatalogResults and compares the order that comes back, in numeric and
 * in text mode. Each input string becomes a row that also carries its starting index. The numeric
 * test compares those indexes, so it can see whether ties and non-amounts kept their input order,
 * while the text test compares the values themselves. The folding of case, accents and spaces is
 * also checked directly.
 */
#include "catalogue/catalogue_sort.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

VlRows rowsOf(const QStringList &values)
{
    VlRows rows;
    for (int i = 0; i < values.size(); ++i)
        rows.append({{u"v"_s, values.at(i)}, {u"i"_s, QString::number(i)}});
    return rows;
}

QStringList valuesOf(const VlRows &rows)
{
    QStringList out;
    for (const VlRow &row : rows)
        out.append(vlRowValue(row, u"v"_s));
    return out;
}

QStringList positionsOf(const VlRows &rows)
{
    QStringList out;
    for (const VlRow &row : rows)
        out.append(vlRowValue(row, u"i"_s));
    return out;
}

const auto valueOf = [](const VlRow &row) { return vlRowValue(row, u"v"_s); };

} // namespace

class TestCatalogueSort : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numeric_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("positions");

        // Read with a decimal comma, 9.5 < 10 < 100 gives positions 1, 2, 0; compared as text,
        // "10" < "100" < "9,5" would give 2, 0, 1.
        const QStringList amounts{u"100"_s, u"9,5"_s, u"10"_s};
        QTest::newRow("comma decimal ascending") << amounts << true << QStringList{u"1"_s, u"2"_s, u"0"_s};
        QTest::newRow("comma decimal descending") << amounts << false << QStringList{u"0"_s, u"2"_s, u"1"_s};
        // The empty text, "abc" and "1.234,56" do not count as amounts. Positions 0, 2, 3
        // therefore close the list in both directions, in input order.
        const QStringList mixed{u""_s, u"3"_s, u"abc"_s, u"1.234,56"_s, u"1"_s};
        QTest::newRow("no amount last ascending") << mixed << true
                                                  << QStringList{u"4"_s, u"1"_s, u"0"_s, u"2"_s, u"3"_s};
        QTest::newRow("no amount last descending") << mixed << false
                                                   << QStringList{u"1"_s, u"4"_s, u"0"_s, u"2"_s, u"3"_s};
        // Descending must not be an ascending result reversed, since that would turn the ties into
        // 2, 1, 0.
        const QStringList equal{u"5"_s, u"5.0"_s, u" 5 "_s};
        QTest::newRow("equal amounts keep order asc") << equal << true << QStringList{u"0"_s, u"1"_s, u"2"_s};
        QTest::newRow("equal amounts keep order desc") << equal << false << QStringList{u"0"_s, u"1"_s, u"2"_s};
        QTest::newRow("negative and words") << QStringList{u"-2"_s, u"nan"_s, u"inf"_s, u"-10,5"_s} << true
                                            << QStringList{u"3"_s, u"0"_s, u"1"_s, u"2"_s};
    }
    void numeric()
    {
        QFETCH(QStringList, input);
        QFETCH(bool, ascending);
        QFETCH(QStringList, positions);
        const VlRows rows = rowsOf(input);
        const VlRows sorted = sortCatalogResults(rows, ascending, true, valueOf);
        QCOMPARE(positionsOf(sorted), positions);
        QCOMPARE(valuesOf(rows), input); // the input is not changed
    }

    void text_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");

        // Runs of digits compare by value, so C10 ranks above C2, which plain text order would
        // reverse.
        QTest::newRow("natural descending") << QStringList{u"C2"_s, u"C10"_s, u"C1"_s} << false
                                            << QStringList{u"C10"_s, u"C2"_s, u"C1"_s};
        QTest::newRow("natural ascending") << QStringList{u"a10"_s, u"a2"_s, u"10"_s, u"9a"_s} << true
                                           << QStringList{u"9a"_s, u"10"_s, u"a2"_s, u"a10"_s};
        // Text made only of spaces counts as empty and keeps its place behind the earlier empty
        // row.
        QTest::newRow("empty last both ways asc") << QStringList{u""_s, u"b"_s, u"  "_s, u"a"_s} << true
                                                  << QStringList{u"a"_s, u"b"_s, u""_s, u"  "_s};
        QTest::newRow("empty last both ways desc") << QStringList{u""_s, u"b"_s, u"a"_s} << false
                                                   << QStringList{u"b"_s, u"a"_s, u""_s};
        QTest::newRow("folded equal keep order") << QStringList{u"Álvaro"_s, u"alvaro"_s, u"ALVARO "_s} << true
                                                 << QStringList{u"Álvaro"_s, u"alvaro"_s, u"ALVARO "_s};
        // "010" and "10" have the same value, so they stay in input order even when descending.
        QTest::newRow("leading zeros equal") << QStringList{u"10"_s, u"010"_s, u"9"_s, u""_s} << false
                                             << QStringList{u"10"_s, u"010"_s, u"9"_s, u""_s};
        QTest::newRow("accents and spaces") << QStringList{u"Zé  Maria"_s, u"ze maria"_s, u"Ana"_s} << true
                                            << QStringList{u"Ana"_s, u"Zé  Maria"_s, u"ze maria"_s};
        QTest::newRow("fewer runs first") << QStringList{u"a1b"_s, u"a1"_s} << true
                                          << QStringList{u"a1"_s, u"a1b"_s};
    }
    void text()
    {
        QFETCH(QStringList, input);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        QCOMPARE(valuesOf(sortCatalogResults(rowsOf(input), ascending, false, valueOf)), expected);
    }

    void fold()
    {
        // Outer spaces go, the tab and the double space each become one space, and letters lose
        // case and accents.
        QCOMPARE(VlResultSort::fold(u"  Ção\tÑu  Ü "_s), u"cao nu u"_s);
        QCOMPARE(VlResultSort::fold(u"e\u0301"_s), u"e"_s); // combining acute dropped
    }
};

QTEST_GUILESS_MAIN(TestCatalogueSort)
#include "tst_catalogue_sort.moc"
