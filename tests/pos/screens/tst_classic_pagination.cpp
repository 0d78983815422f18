/*
 * Checks how ClassicPagination spreads a list over a fixed number of slots. A list that fits uses
 * every slot; a longer one gives up slots 0 and 1 on each page, which hold no item, and shows the
 * rest from slot 2 on. Page indexes outside the range wrap around instead of failing.
 */
#include "pos/screens/classic_pagination.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestClassicPagination : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pages_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("slots");
        QTest::addColumn<int>("pageIndex");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("page");
        QTest::newRow("empty") << 0 << 25 << 0 << 25 << 1 << 0;
        QTest::newRow("fits exactly") << 25 << 25 << 0 << 25 << 1 << 0;
        // 26 items do not fit 25 slots, so 23 remain per page and the count rounds up to 2 pages.
        QTest::newRow("one over") << 26 << 25 << 0 << 23 << 2 << 0;
        QTest::newRow("categories") << 11 << 10 << 0 << 8 << 2 << 0;
        // Index 5 of 2 pages is 5 modulo 2, page 1.
        QTest::newRow("index wraps forward") << 26 << 25 << 5 << 23 << 2 << 1;
        // 20 items at 8 a page make 3 pages, and index -1 wraps to the last one, page 2.
        QTest::newRow("negative index counts back") << 20 << 10 << -1 << 8 << 3 << 2;
    }
    void pages()
    {
        QFETCH(int, items);
        QFETCH(int, slots);
        QFETCH(int, pageIndex);
        ClassicPagination p(items, slots, pageIndex);
        QTEST(p.capacity(), "capacity");
        QTEST(p.pages(), "pages");
        QTEST(p.page(), "page");
    }

    void slotsOfTwoPages()
    {
        ClassicPagination first(26, 25, 0);
        QCOMPARE(first.item(0), std::nullopt);
        QCOMPARE(first.item(1), std::nullopt);
        QCOMPARE(first.item(2), 0);
        QCOMPARE(first.item(24), 22);
        ClassicPagination second(26, 25, 1);
        // The second page starts at item 23 in slot 2, so item 25, the last, lands in slot 4 and
        // later slots are empty.
        QCOMPARE(second.item(2), 23);
        QCOMPARE(second.item(4), 25);
        QCOMPARE(second.item(5), std::nullopt);
        QCOMPARE(second.item(24), std::nullopt);

        ClassicPagination none(0, 25, 3);
        for (int s = 0; s < 25; ++s)
            QCOMPARE(none.item(s), std::nullopt);
        ClassicPagination fits(25, 25, 0);
        QCOMPARE(fits.item(0), 0);
        QCOMPARE(fits.item(24), 24);
    }

    void labels()
    {
        ClassicPagination categories(11, 10, 0);
        // Labels count pages from 1 and wrap: with two pages, back and forward from the first both
        // name page 2.
        QCOMPARE(categories.label(0), u"< Pag 2"_s);
        QCOMPARE(categories.label(1), u"Pag 2 >"_s);
        ClassicPagination three(20, 10, 0);
        QCOMPARE(three.label(0), u"< Pag 3"_s);
        QCOMPARE(three.label(1), u"Pag 2 >"_s);
        // A list that shrank under a kept page shows the page modulo the new count.
        ClassicPagination shrunk(9, 10, 2);
        // Nine items fit ten slots, so there is one page, 2 modulo 1 is 0, and slot 8 holds item
        // 8.
        QCOMPARE(shrunk.page(), 0);
        QCOMPARE(shrunk.item(8), 8);
    }
};

QTEST_GUILESS_MAIN(TestClassicPagination)
#include "tst_classic_pagination.moc"
