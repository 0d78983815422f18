// Entity search rules: readiness, natural sort, document filter, and the per-session
// cache of initial lists (one shared read, 50/51 rule, failures not kept).
#include "test_helpers.h"

#include "foundation/service/entity_search.h"
#include "foundation/service/vl_format_exception.h"

#include <QCoroTimer>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Gives ascending numbers beginning with from, so numbered(80, 100) runs from 100 to 179. The code
// under test lists the highest number first, so results come out in the reverse of this order.
VelmoraRows numbered(int count, int from = 1)
{
    VelmoraRows rows;
    for (int i = from; i < from + count; ++i)
        rows.append({{u"Entidade"_s, QString::number(i)}, {u"Nome"_s, u"Nome %1"_s.arg(i)}});
    return rows;
}

QStringList column(const VelmoraRows &rows, const QString &key)
{
    QStringList out;
    for (const auto &r : rows)
        out.append(r.value(key));
    return out;
}

// A loader that answers after a short wait and counts its calls.
struct Source
{
    int calls = 0;
    int serverCalls = 0;
    VelmoraRows rows;
    bool fail = false;
    QStringList serverTexts;

    // The returned function keeps a pointer to this Source, which must therefore outlive the
    // searches using it.
    EntitySessionSearch::Loader loader()
    {
        return [this]() { return read(this); };
    }
    // A static coroutine with the pointer as its parameter: parameters are kept in the coroutine's
    // own frame, while the captures of a lambda coroutine would be gone once the lambda is
    // destroyed.
    static QCoro::Task<VelmoraRows> read(Source *s)
    {
        ++s->calls;
        // Outcome and rows are fixed before the wait, so a test can change the Source for the next
        // read while this one is still pending.
        const bool failNow = s->fail;
        const VelmoraRows rows = s->rows;
        // The wait keeps the read unfinished long enough for a second search to meet it.
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        if (failNow)
            throw std::runtime_error("read failed");
        co_return rows;
    }
    EntitySessionSearch::ServerSearch server()
    {
        return [this](QString text) { return serverRead(this, text); };
    }
    static QCoro::Task<VelmoraRows> serverRead(Source *s, QString text)
    {
        ++s->serverCalls;
        s->serverTexts.append(text);
        // More than the 50 rows a result may hold, so the cut becomes visible.
        co_return numbered(80, 100);
    }
};

} // namespace

class TestEntitySearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The rows fit a count of letters and digits, in any script, that must reach three. 'é-ç-1'
    // has three between its marks, 'a b' only two, and punctuation or surrounding spaces add
    // nothing.
    void ready_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ready");
        QTest::newRow("ab1") << u"ab1"_s << true;
        QTest::newRow("accents and marks") << u"é-ç-1"_s << true;
        QTest::newRow("a b") << u"a b"_s << false;
        QTest::newRow("12") << u"12"_s << false;
        QTest::newRow("spaces around") << u"  ab  "_s << false;
        QTest::newRow("other script") << u"日本語"_s << true;
        QTest::newRow("punctuation") << u"%%%-."_s << false;
    }

    void ready()
    {
        QFETCH(QString, text);
        QFETCH(bool, ready);
        QCOMPARE(entitySearchReady(text), ready);
    }

    void naturalSort()
    {
        const VelmoraRows rows{{{u"Entidade"_s, u"9"_s}, {u"i"_s, u"a"_s}},
                               {{u"Entidade"_s, u"10"_s}, {u"i"_s, u"b"_s}},
                               {{u"Entidade"_s, u"010"_s}, {u"i"_s, u"c"_s}},
                               {{u"Entidade"_s, u""_s}, {u"i"_s, u"d"_s}}};
        // 10 and 010 are the same number and keep their input order, b before c; the blank number
        // goes last.
        QCOMPARE(column(entityNumberDescending(rows), u"i"_s), (QStringList{u"b"_s, u"c"_s, u"a"_s, u"d"_s}));
        auto byName = [](const VelmoraRow &r) { return r.value(u"n"); };
        const VelmoraRows names{{{u"n"_s, u"a10"_s}}, {{u"n"_s, u"a2"_s}}, {{u"n"_s, u""_s}}, {{u"n"_s, u"10"_s}},
                                {{u"n"_s, u"9a"_s}}, {{u"n"_s, u"B"_s}}, {{u"n"_s, u"ábc"_s}}};
        // Runs of digits compare as numbers, so a2 precedes a10. Accents and case are ignored,
        // which puts 'ábc' before 'B'.
        QCOMPARE(column(sortEntityResults(names, true, byName), u"n"_s),
                 (QStringList{u"9a"_s, u"10"_s, u"a2"_s, u"a10"_s, u"ábc"_s, u"B"_s, u""_s}));
        // The blank name stays last in this direction too, so descending is not simply the
        // ascending list reversed.
        QCOMPARE(column(sortEntityResults(names, false, byName), u"n"_s),
                 (QStringList{u"B"_s, u"ábc"_s, u"a10"_s, u"a2"_s, u"10"_s, u"9a"_s, u""_s}));
        // The first three names are equal once accents, case and outer spaces are ignored, and so
        // are 007 and 7. Equal names keep their input order in both directions, which needs a
        // stable sort.
        const VelmoraRows same{{{u"n"_s, u"Álvaro"_s}}, {{u"n"_s, u"alvaro"_s}}, {{u"n"_s, u"ALVARO "_s}},
                               {{u"n"_s, u"007"_s}}, {{u"n"_s, u"7"_s}}};
        QCOMPARE(column(sortEntityResults(same, true, byName), u"n"_s),
                 (QStringList{u"007"_s, u"7"_s, u"Álvaro"_s, u"alvaro"_s, u"ALVARO "_s}));
        QCOMPARE(column(sortEntityResults(same, false, byName), u"n"_s),
                 (QStringList{u"Álvaro"_s, u"alvaro"_s, u"ALVARO "_s, u"007"_s, u"7"_s}));
    }

    // A flag counts with outer spaces, in capitals or as 'sim'. A row without the flag is left
    // out, so only the 'all' filter keeps the empty row.
    void documentFilter()
    {
        const VelmoraRows rows{{{u"Documento_Aberto"_s, u" TRUE "_s}}, {{u"Documento_Fechado"_s, u"1"_s}},
                               {{u"Documento_Divida"_s, u"sim"_s}}, {}};
        QCOMPARE(entityRowsForDocumentFilter(rows, EntityDocumentFilter::all).size(), 4);
        QCOMPARE(entityRowsForDocumentFilter(rows, EntityDocumentFilter::open).size(), 1);
        QCOMPARE(entityRowsForDocumentFilter(rows, EntityDocumentFilter::debt).size(), 1);
        QCOMPARE(entityRowsForDocumentFilter(rows, EntityDocumentFilter::overdue).size(), 0);
    }

    // 50 rows can be shown, and a 51st only signals that there are more. 52 breaks that agreement
    // and is an error, while an empty list is valid and complete.
    void initialList_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("valid");
        QTest::newRow("51") << 51 << true;
        QTest::newRow("52") << 52 << false;
        QTest::newRow("0") << 0 << true;
    }

    void initialList()
    {
        QFETCH(int, count);
        QFETCH(bool, valid);
        try {
            const EntityInitialList list = EntityInitialList::fromServer(numbered(count));
            // For the 52 row this is reached only if the expected exception did not come, and then
            // it fails.
            QVERIFY(valid);
            QCOMPARE(list.serverCount, count);
            QCOMPARE(list.rows.size(), qMin(count, 50));
            QCOMPARE(list.searchLocally(), count != 51);
            // The rows are sorted before the cut: 51 down to 1, limited to 50, ends at 2.
            if (count == 51)
                QCOMPARE(list.rows.last().value(u"Entidade"), u"2"_s);
        } catch (const VlFormatException &e) {
            QVERIFY(!valid);
            QCOMPARE(e.message(), u"Invalid entity initial list"_s);
        }
        // A blank Entidade with a Codigo is no entity number.
        QVERIFY_THROWS_EXCEPTION(VlFormatException,
                                 EntityInitialList::fromServer({{{u"Entidade"_s, u" "_s}, {u"Codigo"_s, u"5"_s}}}));
        // Codigo stands in only when the row has no Entidade field at all.
        QCOMPARE(EntityInitialList::fromServer({{{u"Codigo"_s, u"5"_s}}}).rows.size(), 1);
    }

    // 30 rows are a complete list, so all four searches are answered from it. A single letter is
    // enough here; the three-character rule applies to asking the server.
    void completeListSearchesLocally()
    {
        EntitySessionSearch cache;
        Source src;
        src.rows = numbered(30);
        // Index 4 is entity 5 and index 6 is entity 7, as the numbering starts at 1.
        src.rows[4].insert(u"Contribuinte"_s, u"PT500A"_s);
        src.rows[6].insert(u"NIF"_s, u"xa"_s);
        const auto result = vlRun(cache.search(u"k"_s, false, src.loader(), src.server(), u" A "_s));
        QVERIFY(!result.needsServerSearch);
        // Only the two tax numbers hold an "a", in either case; list order is kept.
        QCOMPARE(column(result.rows, u"Entidade"_s), (QStringList{u"7"_s, u"5"_s}));
        const auto tax = vlRun(cache.search(u"k"_s, false, src.loader(), src.server(), u"500a"_s));
        QCOMPARE(column(tax.rows, u"Entidade"_s), (QStringList{u"5"_s}));
        QCOMPARE(vlRun(cache.search(u"k"_s, false, src.loader(), src.server(), u"XA"_s)).rows.size(), 1);
        // Matches 2, 12 and 20 to 29, which makes 12 rows.
        QCOMPARE(vlRun(cache.search(u"k"_s, false, src.loader(), src.server(), u"2"_s)).rows.size(), 12);
        QCOMPARE(src.calls, 1);
        QCOMPARE(src.serverCalls, 0);
    }

    void incompleteListAsksTheServer()
    {
        EntitySessionSearch cache;
        Source src;
        src.rows = numbered(51);
        // Without a search text the 50 kept rows are shown, together with the sign that the server
        // may know more.
        const auto all = vlRun(cache.search(u"k"_s, false, src.loader(), src.server(), QString()));
        QCOMPARE(all.rows.size(), 50);
        QVERIFY(all.needsServerSearch);
        // Too short for the server, and the kept rows are incomplete, so nothing is returned
        // rather than a partial match.
        const auto shortText = vlRun(cache.search(u"k"_s, false, src.loader(), src.server(), u"ab"_s));
        QVERIFY(shortText.rows.isEmpty());
        QVERIFY(shortText.needsServerSearch);
        QCOMPARE(src.serverCalls, 0);
        const auto server = vlRun(cache.search(u"k"_s, false, src.loader(), src.server(), u" abc "_s));
        // The text is trimmed before it is sent.
        QCOMPARE(src.serverTexts, QStringList{u"abc"_s});
        QCOMPARE(server.rows.size(), 50);
        // The server's 80 rows are sorted from 179 downwards and then cut to 50.
        QCOMPARE(server.rows.first().value(u"Entidade"), u"179"_s);
        QVERIFY(server.needsServerSearch);
        // A lone % raises an error instead of giving the empty answer of a text that is merely
        // short.
        QVERIFY_THROWS_EXCEPTION(VlFormatException,
                                 vlRun(cache.search(u"k"_s, false, src.loader(), src.server(), u" % "_s)));
        QCOMPARE(src.calls, 1);
    }

    void overlappingSearchesShareOneRead()
    {
        EntitySessionSearch cache;
        Source src;
        src.rows = numbered(3);
        // All three searches start before any is waited for. The second meets the unfinished read
        // of the same key and shares it, though each applies its own text; the other key needs a
        // read of its own, which makes two.
        auto a = cache.search(u"k"_s, false, src.loader(), src.server(), QString());
        auto b = cache.search(u"k"_s, false, src.loader(), src.server(), u"1"_s);
        auto c = cache.search(u"other"_s, false, src.loader(), src.server(), QString());
        QCOMPARE(vlRun(std::move(a)).rows.size(), 3);
        QCOMPARE(vlRun(std::move(b)).rows.size(), 1);
        vlRun(std::move(c));
        QCOMPARE(src.calls, 2);
        QCOMPARE(cache.keys(), (QStringList{u"k"_s, u"other"_s}));
        // Passing true forces a new read although the list is kept.
        vlRun(cache.search(u"k"_s, true, src.loader(), src.server(), QString()));
        QCOMPARE(src.calls, 3);
        cache.clear();
        vlRun(cache.search(u"k"_s, false, src.loader(), src.server(), QString()));
        QCOMPARE(src.calls, 4);
    }

    // Searches sharing a failed read all receive its error, and the key is dropped so that the
    // next search reads again. A read that succeeds but returns 52 rows is treated the same way.
    // The three reads are the failed one, the oversized one and the good one.
    void failedReadIsNotKept()
    {
        EntitySessionSearch cache;
        Source src;
        src.fail = true;
        auto a = cache.search(u"k"_s, false, src.loader(), src.server(), QString());
        auto b = cache.search(u"k"_s, false, src.loader(), src.server(), QString());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, vlRun(std::move(a)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, vlRun(std::move(b)));
        QCOMPARE(src.calls, 1);
        QVERIFY(cache.keys().isEmpty());
        src.fail = false;
        src.rows = numbered(52);
        QVERIFY_THROWS_EXCEPTION(VlFormatException,
                                 vlRun(cache.search(u"k"_s, false, src.loader(), src.server(), QString())));
        QVERIFY(cache.keys().isEmpty());
        src.rows = numbered(2);
        QCOMPARE(vlRun(cache.search(u"k"_s, false, src.loader(), src.server(), QString())).rows.size(), 2);
        QCOMPARE(src.calls, 3);
    }

    // The older read fails after a forced refresh has taken its place. Its clean-up must remove
    // only its own entry; dropping whatever is stored under the key would lose the newer list, and
    // the last search would cause a third read.
    void refreshWhilePendingKeepsTheNewerRead()
    {
        EntitySessionSearch cache;
        Source src;
        src.fail = true;
        auto older = cache.search(u"k"_s, false, src.loader(), src.server(), QString());
        src.fail = false;
        src.rows = numbered(4);
        auto newer = cache.search(u"k"_s, true, src.loader(), src.server(), QString());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, vlRun(std::move(older)));
        QCOMPARE(vlRun(std::move(newer)).rows.size(), 4);
        QCOMPARE(cache.keys(), QStringList{u"k"_s});
        vlRun(cache.search(u"k"_s, false, src.loader(), src.server(), QString()));
        QCOMPARE(src.calls, 2);
    }
};

QTEST_GUILESS_MAIN(TestEntitySearch)
#include "tst_entity_search.moc"
