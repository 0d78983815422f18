/*
 * Runs the entity service against a fake back office inside the process and checks both what goes
 * out on the wire and how replies become rows. The server is started once, then each test begins
 * with an empty request log and one handler for the VL operation, so requests are counted from
 * zero. Tests that send read the action, job fields and raw body from that log, and a refused call
 * is proven by the log staying empty. The row tests hand reply text straight to the parser and
 * need no traffic.
 */
#include "entities/pos_vl_entity_service.h"
#include "fake_backoffice.h"
#include "foundation/service/velmora_exception.h"
#include "test_helpers.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The last argument is the service address, so a session built with the fake's base URL sends its
// calls there.
GlobalData sessionData(const QString &apiUrl, const QString &language = u"pt"_s)
{
    return GlobalData(u"EMP1"_s, u"0a1b2c3d-0000-4000-8000-00000000abcd"_s, language, u"PT"_s, u"ana"_s, u"1"_s,
                      u"Empresa Um"_s, QString(), QString(), u"Sim"_s, QString(), apiUrl);
}
}

class TestPosVlEntityService : public QObject
{
    Q_OBJECT
    FakeBackoffice server;

    // Returns the one request logged since the last clear. It stops the whole run with qFatal
    // because the QtTest check macros leave with a plain return, which a function returning a
    // value cannot use.
    FakeSoapRequest only()
    {
        const auto requests = server.requests();
        if (requests.size() != 1)
            qFatal("expected exactly one request, got %d", int(requests.size()));
        return requests.first();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode moves the standard locations aside, so the run does not touch the user's own
        // settings or cache.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        server.trustCaForThisProcess();
    }
    void init()
    {
        server.clearHandlers();
        server.clearRequests();
        // The same single row answers every VL call, whatever its action. Its name holds an
        // ampersand so that a search also shows the reply's escaping being undone.
        server.setHandler(u"VL"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Entidade"_s, u"7"_s}, {u"Nome"_s, u"Ana & Filhos"_s}}}, u"Table"_s);
        });
    }

    // The prefix and outer spaces go first, then a known old name is mapped to its current one. An
    // old name with no mapping is still sent, stripped: " Soap_Vl.Ver_Precos " becomes
    // "Ver_Precos".
    void legacyNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sent");
        QTest::newRow("prefixed") << u"Soap_Vl.Ver_Paises"_s << u"Lookup.Country"_s;
        QTest::newRow("bare legacy") << u"Ver_Paises"_s << u"Lookup.Country"_s;
        QTest::newRow("maps query") << u"Soap_Vl.Ver_Maps"_s << u"Entity.Address.Query"_s;
        QTest::newRow("unknown legacy keeps name") << u" Soap_Vl.Ver_Precos "_s << u"Ver_Precos"_s;
        QTest::newRow("current name") << u"Lookup.DocumentType"_s << u"Lookup.DocumentType"_s;
    }
    void legacyNames()
    {
        QFETCH(QString, name);
        QTEST(PosVlEntityService::_vlAction(name), "sent");
    }

    void shortSearchSendsNothing()
    {
        try {
            vlRun(PosVlEntityService::searchEntities(sessionData(server.baseUrl()), u"ab"_s));
            QFAIL("a two-letter search must be refused");
        } catch (const VelmoraException &e) {
            // The refusal is made locally, hence fromServer() is false although the exception type
            // is the one that can also report server errors.
            QCOMPARE(e.code(), u"ENTITY_SEARCH_MINIMUM"_s);
            QCOMPARE(e.text(), u"Digite pelo menos 3 caracteres"_s);
            QVERIFY(!e.fromServer());
        }
        QVERIFY(server.requests().isEmpty());
    }

    // The text is trimmed, so " abc " leaves as "abc", and the page is "0" although the caller
    // names none.
    void searchGoesOutAsVlOverTheTransport()
    {
        const auto reply = vlRun(PosVlEntityService::searchEntities(sessionData(server.baseUrl()), u" abc "_s));
        QVERIFY(reply.has_value());
        const auto request = only();
        QCOMPARE(request.operation, u"VL"_s);
        QCOMPARE(request.action(), u"Entity.Query"_s);
        QCOMPARE(request.job.value(u"Query"_s), u"abc"_s);
        QCOMPARE(request.job.value(u"Page"_s), u"0"_s);
        QVERIFY(!request.job.contains(u"Codigo_Lingua"_s));
        QVERIFY(request.rawBody.contains("<xml xmlns=\"\" ComId=\""));
        const auto rows = PosVlEntityService::entitySearchRows(*reply);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(u"Nome"_s), u"Ana & Filhos"_s);
    }

    // Each vlRun finishes before the next starts, so the log index matches the order of the calls.
    // A city lookup joins the trimmed text and the extra value with a bar, giving "Lisboa|11";
    // without the extra value no bar is left behind.
    void lookups()
    {
        const auto data = sessionData(server.baseUrl());
        vlRun(PosVlEntityService::readLookup(u"ReadCity"_s, data, u" Lisboa "_s, u"11"_s));
        vlRun(PosVlEntityService::readLookup(u"ReadCity"_s, data, u"Lisboa"_s));
        vlRun(PosVlEntityService::readLookup(u"Lookup.Country"_s, data));
        vlRun(PosVlEntityService::readLookup(u"Lookup.Warehouse"_s, data));
        const auto requests = server.requests();
        QCOMPARE(requests.size(), 4);
        QCOMPARE(requests[0].action(), u"Lookup.City"_s);
        QCOMPARE(requests[0].job.value(u"Query"_s), u"Lisboa|11"_s);
        QCOMPARE(requests[1].job.value(u"Query"_s), u"Lisboa"_s);
        // The language code goes with the country lookup but not with the warehouse one.
        QVERIFY(requests[2].rawBody.contains("<Codigo_Lingua>"));
        QVERIFY(!requests[3].rawBody.contains("<Codigo_Lingua>"));
    }

    // A key with a space cannot be an element name and is dropped, as is a value that is blank
    // once trimmed. What remains keeps its order, and Entidade is sent twice: as the Query "42"
    // and inside the record.
    void saveSendsOnlyUsableFieldsEscaped()
    {
        const PosVlEntityService::Fields values = {{u"Nome"_s, u" Ana & <Filhos> "_s},
                                                   {u"Bad key"_s, u"x"_s},
                                                   {u"Telefone"_s, u"  "_s},
                                                   {u"Entidade"_s, u" 42 "_s}};
        vlRun(PosVlEntityService::saveEntityValues(false, sessionData(server.baseUrl()), values));
        const auto request = only();
        QCOMPARE(request.action(), u"Entity.Update"_s);
        QCOMPARE(request.job.value(u"Query"_s), u"42"_s);
        QVERIFY(request.rawBody.contains(
            "<EntidadeFicha><Nome>Ana &amp; &lt;Filhos&gt;</Nome><Entidade>42</Entidade></EntidadeFicha>"));

        // The log must be emptied before each further send, because only() accepts exactly one
        // request.
        server.clearRequests();
        vlRun(PosVlEntityService::saveEntityValues(true, sessionData(server.baseUrl()), {}));
        QCOMPARE(only().action(), u"Entity.Create"_s);
        // A create without fields still carries an empty record element, while the plain query
        // below leaves the element out altogether.
        QVERIFY(only().rawBody.contains("<EntidadeFicha></EntidadeFicha>"));

        server.clearRequests();
        vlRun(PosVlEntityService::execute(u"Ver_Contactos"_s, sessionData(server.baseUrl()), u"42"_s, {}));
        QVERIFY(!only().rawBody.contains("EntidadeFicha"));
    }

    // Written as it stands, this name would close the Action element early and add another, so the
    // call must throw before sending.
    void unsafeActionNameRefused()
    {
        QVERIFY_THROWS_EXCEPTION(VelmoraException,
                                 vlRun(PosVlEntityService::execute(u"Lookup.X</Action><Evil>"_s,
                                                                   sessionData(server.baseUrl()), {}, {})));
        QVERIFY(server.requests().isEmpty());
    }

    void rows_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstName");
        QTest::newRow("empresa entity rows")
            << u"<r><Empresa><Entidade>1</Entidade><Nome>A</Nome></Empresa></r>"_s << 1 << u"A"_s;
        QTest::newRow("empresa without entity fields")
            << u"<r><Empresa><Codigo>1</Codigo><Descricao>A</Descricao></Empresa></r>"_s << 0 << QString();
        QTest::newRow("table wins over empresa")
            << u"<r><Empresa><Entidade>1</Entidade><Nome>A</Nome></Empresa><Table><Nome>T</Nome></Table></r>"_s << 1
            << u"T"_s;
        // Rows are looked for inside escaped text as well. Unescaping Result yields a document
        // with Payload, and unescaping Payload yields the one holding Table.
        QTest::newRow("twice escaped")
            << u"<r><Result>&lt;x&gt;&lt;Payload&gt;&amp;lt;y&amp;gt;&amp;lt;Table&amp;gt;&amp;lt;Nome&amp;gt;Deep"
               "&amp;lt;/Nome&amp;gt;&amp;lt;/Table&amp;gt;&amp;lt;/y&amp;gt;&lt;/Payload&gt;&lt;/x&gt;</Result></r>"_s
            << 1 << u"Deep"_s;
        // The text in the first element does not parse, which must not stop the search from
        // reaching the second.
        QTest::newRow("nested text that is not xml is skipped")
            << u"<r><a>&lt;Table broken</a><b>&lt;Table&gt;&lt;Nome&gt;B&lt;/Nome&gt;&lt;/Table&gt;</b></r>"_s << 1
            << u"B"_s;
        QTest::newRow("no rows") << u"<r><x>1</x></r>"_s << 0 << QString();
    }
    void rows()
    {
        QFETCH(QString, reply);
        QFETCH(int, count);
        QFETCH(QString, firstName);
        const auto rows = PosVlEntityService::entitySearchRows(reply);
        QCOMPARE(rows.size(), count);
        // The first row is read only when one is expected, since first() on an empty list is not
        // allowed.
        if (count)
            QCOMPARE(rows.first().value(u"Nome"_s), firstName);
    }

    void fourLevelsDeepIsNotFollowed()
    {
        // Level 0 holds level 1 holds level 2 holds level 3 holds the rows: too deep.
        QString inner = u"<Table><Nome>Z</Nome></Table>"_s;
        // Each pass escapes all earlier markup once more, so after four passes the table can be
        // reached only by unescaping four times.
        for (int level = 0; level < 4; ++level)
            inner = u"<w><t>"_s + inner.toHtmlEscaped() + u"</t></w>"_s;
        QVERIFY(PosVlEntityService::entitySearchRows(inner).isEmpty());
    }
};

// No widgets are used, so a core application is enough to run the event loop.
QTEST_GUILESS_MAIN(TestPosVlEntityService)
#include "tst_pos_vl_entity_service.moc"
