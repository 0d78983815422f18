// The service client against the fake back-office over TLS: exact request bytes,
// request checks before any traffic, transport and fault rules, sign-in, entity cache.
#include "fake_backoffice.h"
#include "test_helpers.h"

#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_language.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_format_exception.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Used both in the sessions the tests build and in the sign-in reply of goldenRequests, so it has
// to keep the plain 8-4-4-4-12 form that signIn shows to be accepted. Golden files are compared
// byte for byte, so a change here must be carried into those that hold the identifier.
const QString SessionId = u"0a1b2c3d-0000-4000-8000-00000000abcd"_s;

// Builds a session from a row, as sign-in does, without sending anything. The company is a
// parameter because some tests need a blank one to be refused or a second one to get its own
// entity list.
VelmoraSession session(const QString &company = u"EMP1"_s)
{
    return VelmoraSession::fromRow({{u"Sessao"_s, SessionId}, {u"Empresa"_s, company}, {u"Codigo_Lingua"_s, u"PT"_s}},
                                   u"ana"_s);
}

// Reads the expected request as raw bytes, without text mode, so line ends and a final newline in
// the file count in the comparison. A file that cannot be opened ends the whole run: QVERIFY
// cannot be used in a function that returns a value.
QByteArray golden(const QString &name)
{
    QFile f(QStringLiteral(VELMORA_TEST_DATA_DIR) + u"/service/"_s + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(name));
    return f.readAll();
}

// The ComId attribute differs on each request, so both of its numbers are replaced by the marker
// the golden files hold: ComId="1700000000000000-1" becomes ComId="{ComId}". goldenRequests checks
// the real value separately.
QByteArray withoutComId(QByteArray body)
{
    static const QRegularExpression comId(u"ComId=\"[0-9]+-[0-9]+\""_s);
    return QString::fromUtf8(body).replace(comId, u"ComId=\"{ComId}\""_s).toUtf8();
}

// Runs a task to its end and turns the outcome into a value that QCOMPARE can show. A
// VelmoraException comes back as it was thrown, another standard exception gets the code OTHER,
// and a task that succeeds gives NONE, so an expected failure that does not happen shows up as a
// wrong code.
template<typename T>
VelmoraException failureOf(QCoro::Task<T> task)
{
    try {
        vlRun(std::move(task), 60000);
    } catch (const VelmoraException &e) {
        return e;
    } catch (const std::exception &e) {
        return VelmoraException(QString::fromUtf8(e.what()), u"OTHER"_s);
    }
    return VelmoraException(u"no failure"_s, u"NONE"_s);
}

// Parses a reply for the tests of static functions, which need no server. Ill-formed XML is a
// mistake in the test itself, so it ends the run instead of failing one row.
VelmoraReplyDocument doc(const QString &xml)
{
    auto d = VelmoraReplyDocument::parse(xml.toUtf8());
    if (!d)
        qFatal("bad test document");
    return *d;
}

} // namespace

// Qt Test runs the slots in order, with init() before and cleanup() after each test function and
// each data row; a slot ending in _data supplies the rows of the one it is named after. Most tests
// register a handler on the fake server under an operation (VL, Access) or an action such as
// Document.Close, run a client task with vlRun or failureOf, then check both the result and the
// server's request log.
class TestVelmoraService : public QObject
{
    Q_OBJECT
    FakeBackoffice *server = nullptr;
    // Created in init() and deleted in cleanup(), so the request counter and the server's log
    // start at zero for each test. Checks such as requestCounter() being 2 depend on that.
    VelmoraService *service = nullptr;

private Q_SLOTS:
    // Sends QStandardPaths to separate test locations, so the run does not read or write the
    // user's own settings and caches.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The address is taken after start(), when the server has its port, and the test certificate
    // authority is trusted before the client is created and makes its first TLS connection.
    void init()
    {
        // The timings are shared by the whole process and transportFailures shortens one of them,
        // so they are put back before and after each test.
        VlTimings::reset();
        server = new FakeBackoffice(this);
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        server->trustCaForThisProcess();
        service = new VelmoraService(this);
        service->setUri(QUrl(server->serviceUrl()));
    }

    // The client goes first, while the server it may still be connected to exists. Both have this
    // object as parent; deleting a child takes it off the parent's list, so it is not deleted
    // twice.
    void cleanup()
    {
        delete service;
        delete server;
        VlTimings::reset();
    }

    // The file name selects both the expected bytes and the call made in goldenRequests(), so a
    // new row needs a branch there too; a name without one falls into the last branch, the update
    // of an entity. The operation is the SOAP operation, not the action inside the job.
    void goldenRequests_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("operation");
        QTest::newRow("execute") << u"execute.xml"_s << u"VL"_s;
        QTest::newRow("execute with empty fields") << u"execute_empty_fields.xml"_s << u"VL"_s;
        QTest::newRow("query") << u"query.xml"_s << u"VL"_s;
        QTest::newRow("query with language") << u"query_language.xml"_s << u"VL"_s;
        QTest::newRow("access") << u"access.xml"_s << u"Access"_s;
        QTest::newRow("save new entity") << u"save_entity_new.xml"_s << u"VL"_s;
        QTest::newRow("save entity") << u"save_entity_update.xml"_s << u"VL"_s;
    }

    // Makes one client call for each row and compares the whole body and the headers. The values
    // carry outer blanks, markup characters and accents on purpose, so the golden files fix
    // trimming, escaping and encoding together.
    void goldenRequests()
    {
        QFETCH(QString, file);
        QFETCH(QString, operation);
        // An empty row set is a valid answer for the VL calls here, because only the request is
        // under test.
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        // Sign-in needs at least one usable row in elements named Session; without one
        // loginSessions fails with LOGIN_INVALID and the test stops before it looks at the
        // request.
        server->setHandler(u"Access"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Sessao"_s, SessionId}, {u"Empresa"_s, u"E"_s}}}, u"Session"_s);
        });
        // The same fields go out in the first two cases, once without and once with
        // withEmptyFields(). The blank value of Vazio is the one that setting is about, so the two
        // golden files show the difference.
        const VelmoraFields lineFields{{u"Nome"_s, u"  Caf&é <b> \"x\" 'y'  "_s}, {u"Vazio"_s, u"   "_s},
                                       {u"Linha"_s, u"3"_s}};
        // Here the action and the query have outer blanks, while the next case gives them without,
        // so the golden files also record what happens to such blanks.
        if (file == "execute.xml"_L1)
            vlRun(service->execute(
                session(), u" Document.Line.Update "_s,
                VelmoraExecuteOptions().withFields(lineFields).withQuery(u" A&B "_s).withPage(2).asWrite()));
        else if (file == "execute_empty_fields.xml"_L1)
            vlRun(service->execute(session(), u"Document.Line.Update"_s,
                                   VelmoraExecuteOptions().withFields(lineFields).withQuery(u"A&B"_s).withPage(2)
                                       .withEmptyFields()
                                       .asWrite()));
        else if (file == "query.xml"_L1)
            vlRun(service->query(session(), u"Lookup.Currency"_s, u" eur "_s));
        else if (file == "query_language.xml"_L1)
            vlRun(service->query(session(), u"Lookup.Country"_s, QString(), 1));
        else if (file == "access.xml"_L1)
            vlRun(service->loginSessions(u"  ana.silva "_s, u" p<&ss "_s));
        else if (file == "save_entity_new.xml"_L1)
            vlRun(service->saveEntity(session(),
                                      {{u"Nome"_s, u"Loja & Cia"_s}, {u"Name"_s, u"Loja & Cia"_s},
                                       {u"Morada"_s, u"  "_s}, {u"Pais"_s, u" PT"_s}},
                                      true));
        else
            vlRun(service->saveEntity(session(), {{u"Entidade"_s, u"42"_s}, {u"Nome"_s, u"Loja"_s}}, false));

        // Exactly one request shows that a call makes no extra round trip, and it has to hold
        // before first() is used on the log.
        QCOMPARE(server->requests().size(), 1);
        const FakeSoapRequest r = server->requests().first();
        QByteArray expected = golden(file);
        // The language code is worked out by the same mapping the client uses instead of being
        // fixed in the golden files, so a change of the mapping does not break every request that
        // carries it.
        expected.replace("{Lingua}", VelmoraLanguage::uiCodeForAccessLanguage(u"PT"_s).toUtf8());
        QCOMPARE(withoutComId(r.rawBody), expected);
        QCOMPARE(r.headers.value("content-type"), "text/xml; charset=utf-8"_ba);
        // The SOAPAction header is compared as the service namespace directly followed by the
        // operation, with no quotes around it.
        QCOMPARE(r.headers.value("soapaction"), (VelmoraConfig::serviceNamespace() + operation).toUtf8());
        QCOMPARE(r.operation, operation);
        // The identifier replaced for the comparison above is checked here in its real form: two
        // runs of digits joined by a hyphen. The sign-in request is left out of this check.
        if (operation == "VL"_L1) {
            static const QRegularExpression comId(u"^([0-9]+)-([0-9]+)$"_s);
            const auto m = comId.match(r.job.value(u"ComId"_s));
            QVERIFY(m.hasMatch());
            // The second number is the client's request counter, so after one call it equals
            // requestCounter().
            QCOMPARE(m.captured(2).toULongLong(), service->requestCounter());
            // The first number is the time in microseconds since the epoch. Divided by 1000 it
            // gives milliseconds, as 1700000000123456 gives 1700000000123, which may differ from
            // the clock by less than one minute.
            const qint64 micros = m.captured(1).toLongLong();
            QVERIFY(qAbs(micros / 1000 - QDateTime::currentMSecsSinceEpoch()) < 60000);
        }
    }

    // Two identical queries must still get different identifiers. The counter at the end of the
    // ComId keeps them apart even if both are built within the same microsecond.
    void comIdsAreUniqueAndCounted()
    {
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        // A QCoro task starts running when it is created, not when it is awaited, so the second
        // query begins before the first has been waited for.
        auto a = service->query(session(), u"A.B"_s, {});
        auto b = service->query(session(), u"A.B"_s, {});
        vlRun(std::move(a));
        vlRun(std::move(b));
        const auto log = server->requests();
        QCOMPARE(log.size(), 2);
        QVERIFY(log[0].job.value(u"ComId"_s) != log[1].job.value(u"ComId"_s));
        QCOMPARE(service->requestCounter(), 2u);
    }

    // Each row breaks a single rule and keeps the other values valid, so a refusal can be traced
    // to that rule. The limits that are still accepted are in acceptedLimits().
    void requestChecks_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("fieldKey");
        QTest::addColumn<QString>("code");
        const QString ok = u"Entity.Read"_s;
        const QString bad = u"INVALID_REQUEST"_s;
        // An action is a series of names joined by single dots, each starting with a letter. Two
        // dots leave an empty name between them, as a final dot leaves one at the end.
        QTest::newRow("two dots") << u"Entity..Read"_s << 0 << QString() << u"E"_s << QString() << bad;
        QTest::newRow("digit segment") << u"Entity.1Read"_s << 0 << QString() << u"E"_s << QString() << bad;
        QTest::newRow("final dot") << u"Entity.Read."_s << 0 << QString() << u"E"_s << QString() << bad;
        QTest::newRow("hyphen") << u"Entity-Read"_s << 0 << QString() << u"E"_s << QString() << bad;
        QTest::newRow("empty") << u"  "_s << 0 << QString() << u"E"_s << QString() << bad;
        QTest::newRow("page -1") << ok << -1 << QString() << u"E"_s << QString() << bad;
        // 148 letters and 3 blanks make 151 characters, over the limit of 150. The trimmed text
        // would have only 148, so this row shows that the length is measured before trimming.
        QTest::newRow("151 characters") << ok << 0 << (QString(148, u'x') + u"   "_s) << u"E"_s << QString() << bad;
        QTest::newRow("blank company") << ok << 0 << QString() << u"  "_s << QString() << bad;
        QTest::newRow("key with blank") << ok << 0 << QString() << u"E"_s << u"A B"_s << bad;
        QTest::newRow("key starting with digit") << ok << 0 << QString() << u"E"_s << u"1A"_s << bad;
        QTest::newRow("key with markup") << ok << 0 << QString() << u"E"_s << u"a><b"_s << bad;
        // A colon is allowed in an XML name but separates a namespace prefix, so a field called
        // x:y would use a prefix that is not declared.
        QTest::newRow("key with colon") << ok << 0 << QString() << u"E"_s << u"x:y"_s << bad;
        // The text has 4 characters but only 2 once trimmed, below the minimum of 3 for this
        // action. It gets a code and a text of its own, because the user can put it right by
        // typing more.
        QTest::newRow("entity query of 2 letters")
            << u"Entity.Query"_s << 0 << u" ab "_s << u"E"_s << QString() << u"ENTITY_SEARCH_MINIMUM"_s;
    }

    // Sends each bad request through execute() and, where possible, through query(), and expects
    // the same refusal from both before anything reaches the network.
    void requestChecks()
    {
        QFETCH(QString, action);
        QFETCH(int, page);
        QFETCH(QString, query);
        QFETCH(QString, company);
        QFETCH(QString, fieldKey);
        QFETCH(QString, code);
        VelmoraFields fields;
        // An empty key in the data means no field at all, so the other rows are judged only on
        // their action, page, query or company.
        if (!fieldKey.isEmpty())
            fields.insert(fieldKey, u"1"_s);
        const VelmoraException e = failureOf(service->execute(
            session(company), action, VelmoraExecuteOptions().withFields(fields).withPage(page).withQuery(query)));
        QCOMPARE(e.code(), code);
        QVERIFY(!e.fromServer());
        QCOMPARE(e.text(), code == "INVALID_REQUEST"_L1 ? u"Pedido Velmora inválido."_s
                                                        : u"Digite pelo menos 3 caracteres"_s);
        // query() takes no fields, so the rows about a field name can only be tried through
        // execute().
        if (fieldKey.isEmpty()) {
            const VelmoraException q = failureOf(service->query(session(company), action, query, page));
            QCOMPARE(q.code(), code);
        }
        // Lets the event loop run for a moment, so that a request sent by mistake has time to
        // arrive before the log is read.
        QTest::qWait(20);
        QVERIFY(server->requests().isEmpty());
        // A refused request does not use up a number, so the counter counts only requests that
        // passed the checks.
        QCOMPARE(service->requestCounter(), 0u);
    }

    // The accepting side of requestChecks(): values right at the limits must go through and reach
    // the server.
    void acceptedLimits()
    {
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        vlRun(service->query(session(), u"Entity.Read"_s, QString(150, u'x')));
        // Two letters, a blank and a digit pass the minimum of 3, so the count is not limited to
        // letters.
        vlRun(service->query(session(), u"Entity.Query"_s, u"a b1"_s));
        // After its first character a field name may hold digits, dots, hyphens and underscores;
        // it may start with an underscore and use accented letters. The comparison below shows
        // that such a name reaches the server unchanged and in first place.
        vlRun(service->execute(session(), u"Entity.Read"_s,
                               VelmoraExecuteOptions().withFields({{u"Ação_1.x-y"_s, u"1"_s}, {u"_k"_s, u"2"_s}})));
        QCOMPARE(server->requests().size(), 3);
        QCOMPARE(server->requests().last().fields.value(0).first, u"Ação_1.x-y"_s);
    }

    // For Lookup.Country the client sets Codigo_Lingua itself, from the language of the session. A
    // value given by the caller is replaced where it stands, between A and B, and not moved to the
    // end. Lookup.Currency gets no such field.
    void languageFieldKeepsItsPlace()
    {
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        vlRun(service->execute(session(), u"Lookup.Country"_s,
                               VelmoraExecuteOptions().withFields(
                                   {{u"A"_s, u"1"_s}, {u"Codigo_Lingua"_s, u"xx"_s}, {u"B"_s, u"2"_s}})));
        vlRun(service->execute(session(), u"Lookup.Currency"_s,
                               VelmoraExecuteOptions().withFields({{u"A"_s, u"1"_s}})));
        const auto log = server->requests();
        const QString lang = VelmoraLanguage::uiCodeForAccessLanguage(u"PT"_s);
        QCOMPARE(log[0].fieldsXml, u"<A>1</A><Codigo_Lingua>"_s + lang + u"</Codigo_Lingua><B>2</B>"_s);
        QCOMPARE(log[1].fieldsXml, u"<A>1</A>"_s);
    }

    // Pairs each way a reply can go wrong with the code and text the user gets. The mode is held
    // as int, which QTest can store in a column without the enum being registered as a type.
    void transportFailures_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        using M = FakeSoapReply::Mode;
        const QString serviceText = u"O serviço não respondeu ao pedido. Tente novamente."_s;
        const QString access = u"Não foi possível entrar. Verifique os dados de acesso."_s;
        const QString connection = u"Não foi possível contactar o servidor. Verifique a ligação à Internet."_s;
        QTest::newRow("502 html") << int(M::Html502) << u"VL"_s << u"SERVICE_ERROR"_s << serviceText;
        // The same 502 keeps its code but reads differently at sign-in, where the user is told to
        // check the access data.
        QTest::newRow("502 html sign-in") << int(M::Html502) << u"Access"_s << u"SERVICE_ERROR"_s << access;
        // A success status does not help if the body is not XML: it counts as a connection
        // problem, as a reply cut halfway does.
        QTest::newRow("200 not xml") << int(M::NotXml200) << u"VL"_s << u"CONNECTION"_s << connection;
        QTest::newRow("cut reply") << int(M::CutMidReply) << u"VL"_s << u"CONNECTION"_s << connection;
        // The server may have carried out the work although no answer arrived. The client cannot
        // tell this from other lost connections, which is why a second send could do the work
        // twice.
        QTest::newRow("lost after the server acted") << int(M::LoseAfterCommit) << u"VL"_s << u"CONNECTION"_s
                                                     << connection;
        QTest::newRow("never answers") << int(M::NeverAnswer) << u"VL"_s << u"TIMEOUT"_s
                                       << u"O servidor demorou a responder. Verifique a ligação e tente novamente."_s;
        QTest::newRow("slow body") << int(M::Delay) << u"VL"_s << u"TIMEOUT"_s
                                   << u"O servidor demorou a responder. Verifique a ligação e tente novamente."_s;
    }

    // Breaks one reply, then checks the failure, the time it took and that the request was not
    // repeated.
    void transportFailures()
    {
        QFETCH(int, mode);
        QFETCH(QString, operation);
        QFETCH(QString, code);
        QFETCH(QString, text);
        // Must be set before the call starts. With 400 ms the timeout cases end well before the
        // 1500 ms delay that the fake is given below.
        VlTimings::current().serviceRequest = std::chrono::milliseconds(400);
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        server->setHandler(u"Access"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        // Applies to the next reply only. A repeated request would be answered by the handlers
        // above and show up as another code and a second entry in the log.
        server->failNext(FakeSoapReply::withMode(FakeSoapReply::Mode(mode), 1500));
        QElapsedTimer t;
        t.start();
        const VelmoraException e = operation == "Access"_L1
            ? failureOf(service->loginSessions(u"u"_s, u"p"_s))
            : failureOf(service->query(session(), u"Entity.Read"_s, u"1"_s));
        QCOMPARE(e.code(), code);
        QCOMPARE(e.text(), text);
        QVERIFY(!e.fromServer());
        // 1400 lies between the 400 ms limit and the 1500 ms delay, so a client that waits out the
        // slow reply fails here.
        QVERIFY(t.elapsed() < 1400); // the whole exchange is bounded, not only silence
        // Gives a late second attempt time to reach the server before the requests are counted.
        QTest::qWait(50);
        QCOMPARE(server->requests().size(), 1); // never sent a second time
    }

    // The fault string is sorted into three outcomes: an error code is used as both text and code,
    // a readable sentence from the database is shown as coming from the server, and technical
    // wording is replaced by a generic text so that it is not shown to the user.
    void faultsBeforeStatus_data()
    {
        QTest::addColumn<QString>("faultString");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("fromServer");
        const QString generic = u"O servidor não aceitou o pedido. Verifique o acesso."_s;
        // The code is the first word only; the words after it are dropped. Because the text is
        // then a code and not a sentence, fromServer stays false.
        QTest::newRow("erro code") << u"Erro_Sessao_Invalida mais palavras"_s << u"Erro_Sessao_Invalida"_s
                                   << u"Erro_Sessao_Invalida"_s << false;
        // The stack trace on the next line is ignored, so the code is SESSION_INVALID and not the
        // whole fault.
        QTest::newRow("capital code") << u"SESSION_INVALID\nat Service.Run()"_s << u"SESSION_INVALID"_s
                                      << u"SESSION_INVALID"_s << false;
        // Written by the database engine, not for users, so it becomes the generic text although
        // it follows the same SqlException prefix as a business message.
        QTest::newRow("deadlock") << u"System.Data.SqlClient.SqlException: Transaction was deadlocked on lock"_s
                                  << generic << u"SERVICE_ERROR"_s << false;
        // The sentence is taken from the second line, after the SqlException prefix and before the
        // line end: O artigo está bloqueado. The first line and the trace are dropped, and this is
        // the one row here with fromServer true.
        QTest::newRow("business sentence") << u"Erro interno\r\nSqlException: O artigo está bloqueado.\r\n at x"_s
                                           << u"O artigo está bloqueado."_s << u"SERVICE_ERROR"_s << true;
        // A code inside the database message wins over the sentence: it is cut at the colon, and
        // "sem stock" is not shown.
        QTest::newRow("code in sql message") << u"SqlException: Erro_Stock_Negativo: sem stock"_s
                                             << u"Erro_Stock_Negativo"_s << u"Erro_Stock_Negativo"_s << false;
        QTest::newRow("plain words") << u"Object reference not set"_s << generic << u"SERVICE_ERROR"_s << false;
        QTest::newRow("empty") << QString() << generic << u"SERVICE_ERROR"_s << false;
    }

    // Sends each fault in two ways, through the fake's own fault reply and inside a reply with
    // status 200, and expects the same code from both.
    void faultsBeforeStatus()
    {
        QFETCH(QString, faultString);
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(bool, fromServer);
        // The handler keeps a reference to the local faultString, which is valid because each
        // query is run to its end before the function returns.
        server->setHandler(u"VL"_s, [&](const FakeSoapRequest &) { return FakeSoapReply::fault(faultString); });
        const VelmoraException e = failureOf(service->query(session(), u"Entity.Read"_s, u"1"_s));
        QCOMPARE(e.text(), text);
        QCOMPARE(e.code(), code);
        QCOMPARE(e.fromServer(), fromServer);
        // A fault inside a 200 reply counts the same.
        server->setHandler(u"VL"_s, [&](const FakeSoapRequest &) {
            // The envelope is written by hand to pair a fault with a success status, so the client
            // has to look into the body and cannot go by the status. The fault text is escaped so
            // that markup in it cannot break the envelope.
            return FakeSoapReply::raw(
                200, "text/xml; charset=utf-8",
                (u"<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/"
                 "envelope/\"><s:Body><s:Fault><faultcode>s:Server</faultcode><faultstring>"_s
                 + FakeSoapReply::escape(faultString) + u"</faultstring></s:Fault></s:Body></s:Envelope>"_s)
                    .toUtf8());
        });
        QCOMPARE(failureOf(service->query(session(), u"Entity.Read"_s, u"1"_s)).code(), code);
    }

    // The fake speaks TLS only on this port, so a plain http request would fail. Getting a row
    // back shows that the client changed the scheme and kept host, port and path.
    void httpIsUpgradedToHttps()
    {
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"A"_s, u"1"_s}}});
        });
        service->setUri(QUrl(u"http://127.0.0.1:%1/service.asmx"_s.arg(server->port())));
        const VelmoraRows rows = vlRun(service->query(session(), u"Entity.Read"_s, u"1"_s));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(server->requests().size(), 1);
    }

    void oversizedReplyIsRefused()
    {
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &) {
            // Announced larger than the cap: refused before the body is read.
            FakeSoapReply r = FakeSoapReply::rows({});
            // Only the announced length is over the cap, by 16 bytes; the body itself stays small.
            r.declaredLength = VelmoraService::MaxReplyBytes + 16;
            return r;
        });
        QCOMPARE(failureOf(service->query(session(), u"Entity.Read"_s, u"1"_s)).code(), u"CONNECTION"_s);
    }

    // Covers how elements become rows and how one error row fails the whole reply, even when the
    // row before it is good.
    void replyRowsAndErrorRows()
    {
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &) {
            // The reply holds a repeated name, an empty element, nested markup with CDATA, an
            // empty row, a row of another name and a negative error flag.
            return FakeSoapReply::xml(
                u"<NewDataSet><Empresa><Nome> A &amp; B </Nome><Nome>dup</Nome><Vazio/><Obs><b>x</b>y<![CDATA[<z>]]></Obs>"
                "</Empresa><Empresa/><Outro><Nome>n</Nome></Outro><Empresa><Codigo>2</Codigo><Erro>false</Erro>"
                "</Empresa></NewDataSet>"_s);
        });
        const VelmoraRows rows = vlRun(service->query(session(), u"Entity.Read"_s, u"1"_s));
        // Two rows remain: the empty Empresa gives none, Outro has a different name, and Erro with
        // the value false is not an error.
        QCOMPARE(rows.size(), 2);
        // The second Nome replaces the value of the first but keeps its place, and the empty Vazio
        // stays as a field.
        QCOMPARE(rows[0].keys(), (QStringList{u"Nome"_s, u"Vazio"_s, u"Obs"_s}));
        QCOMPARE(rows[0].value(u"Nome"), u"dup"_s);
        // All text inside the element is joined in order: x from the nested element, then y, then
        // the CDATA content, which gives xy<z>.
        QCOMPARE(rows[0].value(u"Obs"), u"xy<z>"_s);
        QCOMPARE(rows[1].value(u"Codigo"), u"2"_s);

        // The error is in the second row and its text has outer blanks. The code comes from
        // Codigo_Erro and the text is trimmed.
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Codigo"_s, u"1"_s}},
                                        {{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, u" Sessão terminada "_s},
                                         {u"Codigo_Erro"_s, u"SESSION_INVALID"_s}}});
        });
        const VelmoraException e = failureOf(service->query(session(), u"Entity.Read"_s, u"1"_s));
        QCOMPARE(e.code(), u"SESSION_INVALID"_s);
        QCOMPARE(e.text(), u"Sessão terminada"_s);
        QVERIFY(e.fromServer());
    }

    // Each row is the content of one reply row with the failure it should raise. Where raises is
    // false, the text, code and fromServer columns are placeholders that are not compared.
    void checkErrors_data()
    {
        QTest::addColumn<QString>("rowXml");
        QTest::addColumn<bool>("fiscal");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("fromServer");
        QTest::addColumn<bool>("raises");
        // An Erro field decides even when it is empty, so the Error field next to it is not looked
        // at and nothing is raised.
        QTest::newRow("empty Erro wins over Error") << u"<Erro/><Error>x</Error><A>1</A>"_s << false << QString()
                                                    << QString() << false << false;
        QTest::newRow("FALSE") << u"<Erro>FALSE</Erro><Mensagem>m</Mensagem>"_s << false << QString() << QString()
                               << false << false;
        QTest::newRow("zero") << u"<Erro> 0 </Erro>"_s << false << QString() << QString() << false << false;
        // A value that is not a plain flag becomes the text itself when there is no message: X12.
        // It is not counted as words from the server, so fromServer is false.
        QTest::newRow("value without message") << u"<Erro>X12</Erro>"_s << false << u"X12"_s << u"SERVICE_ERROR"_s
                                               << false << true;
        // Without an Erro field, Error is used in its place. The words come from Mensagem,
        // trimmed, and the code is SERVICE_ERROR because the row has no Codigo_Erro; the next row
        // shows that an empty Codigo_Erro gives an empty code instead.
        QTest::newRow("Error field") << u"<Error>1</Error><Mensagem> falhou </Mensagem>"_s << false << u"falhou"_s
                                     << u"SERVICE_ERROR"_s << true << true;
        // A bare flag is no words to show: the text is empty, shown as the generic failure.
        QTest::newRow("empty Codigo_Erro") << u"<Erro>1</Erro><Codigo_Erro/>"_s << false << QString() << QString()
                                           << false << true;
        // With the fiscal rule on, Erro in a row that has Nfe and Documento is a status to be
        // read, not a failure. The same row with the rule off raises, two rows below.
        QTest::newRow("fiscal status row") << u"<Nfe>1</Nfe><Documento>2</Documento><Erro>1</Erro>"_s << true
                                           << QString() << QString() << false << false;
        // The fiscal rule covers only Erro. A value in Error still fails the row, and its text is
        // that value, E9.
        QTest::newRow("fiscal status with Error") << u"<Nfe>1</Nfe><Documento>2</Documento><Erro>1</Erro><Error>E9</Error>"_s
                                                  << true << u"E9"_s << u"SERVICE_ERROR"_s << false << true;
        QTest::newRow("fiscal rule off") << u"<Nfe>1</Nfe><Documento>2</Documento><Erro>1</Erro>"_s << false
                                         << QString() << u"SERVICE_ERROR"_s << false << true;
        // A negative flag is no error.
        QTest::newRow("Não") << u"<Erro>Não</Erro><Mensagem>m</Mensagem>"_s << false << QString() << QString() << false
                             << false;
        // The comparison ignores case and outer blanks, and a negative word counts in Error as it
        // does in Erro.
        QTest::newRow("Nenhum") << u"<Error> nenhum </Error>"_s << false << QString() << QString() << false << false;
    }

    // Works on parsed XML without a request. An exception where none is expected fails, and so
    // does the lack of one where it is.
    void checkErrors()
    {
        QFETCH(QString, rowXml);
        QFETCH(bool, fiscal);
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(bool, fromServer);
        QFETCH(bool, raises);
        const VelmoraRows rows = VelmoraService::rows(doc(u"<r><Empresa>"_s + rowXml + u"</Empresa></r>"_s),
                                                      u"Empresa"_s);
        try {
            VelmoraService::_checkErrors(rows, fiscal);
            QVERIFY(!raises);
        } catch (const VelmoraException &e) {
            QVERIFY(raises);
            QCOMPARE(e.text(), text);
            QCOMPARE(e.code(), code);
            QCOMPARE(e.fromServer(), fromServer);
        }
    }

    // A Catalog.Read reply holds two sets of rows, Empresa and Empresa1, which are joined on
    // Referencia into one row per article, with some fields renamed.
    void catalogReadMerge()
    {
        const VelmoraRows merged = VelmoraService::_actionRows(
            doc(u"<r><Empresa><Referencia>A1</Referencia><Pos.Descricao>P</Pos.Descricao><Margem>1</Margem></Empresa>"
                "<Empresa1><Referencia>A1</Referencia><Margem>5</Margem><Minimo_Stock>2</Minimo_Stock>"
                "<Data>2026-01-01</Data><Activo>1</Activo></Empresa1></r>"_s),
            u"Catalog.Read"_s);
        QCOMPARE(merged.size(), 1);
        // Pos.Descricao is read back as PDV_Nome. In the lines below, Margem is 5 because the
        // value of Empresa1 replaces the 1 of Empresa, and Minimo_Stock becomes Stock_Minimo.
        QCOMPARE(merged[0].value(u"PDV_Nome"), u"P"_s);
        QCOMPARE(merged[0].value(u"Margem"), u"5"_s);
        QCOMPARE(merged[0].value(u"Stock_Minimo"), u"2"_s);
        // Data and Activo of the second set are found under names ending in _Extenso.
        QCOMPARE(merged[0].value(u"Data_Extenso"), u"2026-01-01"_s);
        QCOMPARE(merged[0].value(u"Activo_Extenso"), u"1"_s);
        QCOMPARE(merged[0].value(u"Extenso_Codigo"), QString());

        const VelmoraRows plain = VelmoraService::_actionRows(
            doc(u"<r><Empresa><Referencia>A1</Referencia></Empresa></r>"_s), u"Catalog.Read"_s);
        // Without a second set the extra fields are not added at all. contains() is needed here,
        // because value() gives an empty string for a field that is not there.
        QVERIFY(!plain[0].contains(u"Data_Extenso"));

        // The second Empresa1 row has no Referencia, so it cannot be joined to an article; the
        // whole reply is refused and the row is not silently dropped. The lambda turns the
        // exception into a value, as failureOf() does for tasks.
        const VelmoraException e = [&] {
            try {
                VelmoraService::_actionRows(doc(u"<r><Empresa><Referencia>A1</Referencia></Empresa>"
                                                "<Empresa1><Referencia>A1</Referencia></Empresa1>"
                                                "<Empresa1><Margem>1</Margem></Empresa1></r>"_s),
                                            u"Catalog.Read"_s);
            } catch (const VelmoraException &x) {
                return x;
            }
            // Reached only if nothing was thrown; its empty text then fails the comparison below.
            return VelmoraException({}, {});
        }();
        QCOMPARE(e.text(), u"Não foi possível confirmar a operação. Atualize a lista antes de repetir."_s);

        // Numbered row names in order of first appearance.
        const VelmoraRows admin = VelmoraService::_actionRows(
            doc(u"<r><Empresa2><A>2</A></Empresa2><Empresa><A>0</A></Empresa><Empresa1><A>1</A></Empresa1></r>"_s),
            u"Admin"_s);
        // The plain Empresa row comes first although it is second in the document. The numbered
        // ones follow as they appear, Empresa2 before Empresa1, and are not sorted by number.
        QCOMPARE(admin.size(), 3);
        QCOMPARE(admin[1].value(u"A"), u"2"_s);
        QCOMPARE(admin[2].value(u"A"), u"1"_s);
    }

    // A refused close may come with a code that explains nothing. The client then reads the
    // document and uses the error text stored there; if that gives no reason, the error of the
    // close is passed on.
    void refusedDocumentCloseReadsTheReason()
    {
        server->setHandler(u"Document.Close"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::fault(u"Erro_Varios_Erros_Fale_Com_Administrador"_s);
        });
        // The first row is another document, 7, with its flag at 0, and must be passed over. The
        // second repeats the number asked for and carries the reason with a true flag.
        server->setHandler(u"Document.Read"_s, [](const FakeSoapRequest &r) {
            return FakeSoapReply::rows({{{u"Documento"_s, u"7"_s}, {u"Erro_"_s, u"0"_s}, {u"Erro_Texto"_s, u"não"_s}},
                                        {{u"Documento"_s, r.job.value(u"Query"_s)},
                                         {u"Erro_"_s, u"True"_s},
                                         {u"Erro_Texto"_s, u" Falta o NIF do cliente. "_s}}});
        });
        const VelmoraException e = failureOf(service->execute(
            session(), u"Document.Close"_s, VelmoraExecuteOptions().withFields({{u"Documento"_s, u" 12 "_s}}).asWrite()));
        QCOMPARE(e.text(), u"Falta o NIF do cliente."_s);
        QCOMPARE(e.code(), u"SERVICE_ERROR"_s);
        QVERIFY(e.fromServer());
        // The document number is taken from the Documento field and trimmed, so " 12 " is looked
        // up as 12.
        QCOMPARE(server->requestsFor(u"Document.Read"_s).value(0).job.value(u"Query"_s), u"12"_s);

        // No readable reason: the close's own error stands.
        server->setHandler(u"Document.Read"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        // The client's own rule, not a call of the program: the close sent as a plain query too.
        server->setCheckWriteDeclarations(false);
        QCOMPARE(failureOf(service->query(session(), u"Document.Close"_s, u"12"_s)).code(),
                 u"Erro_Varios_Erros_Fale_Com_Administrador"_s);
        // The calls below declare themselves as writes again, so the fake's check on that can be
        // back on.
        server->setCheckWriteDeclarations(true);
        // With no Documento field, the number comes from the query text instead.
        QCOMPARE(failureOf(service->execute(session(), u"Document.Close"_s,
                                            VelmoraExecuteOptions().withQuery(u"12"_s).asWrite()))
                     .code(),
                 u"Erro_Varios_Erros_Fale_Com_Administrador"_s);
        // A number that is not all digits is not looked up.
        server->clearRequests();
        // The result is dropped on purpose, since only the lack of a Document.Read matters. The
        // log was cleared just before, so the reads made by the earlier closes do not count.
        failureOf(service->execute(session(), u"Document.Close"_s,
                                   VelmoraExecuteOptions().withQuery(u"A12"_s).asWrite()));
        QVERIFY(server->requestsFor(u"Document.Read"_s).isEmpty());
    }

    // Checks which reply rows become sessions, how absent fields are filled, and which error is
    // shown when none is usable.
    void signIn()
    {
        server->setHandler(u"Access"_s, [](const FakeSoapRequest &) {
            // Of the seven rows only the first and the last are usable. The others have braces, a
            // leading blank, a final line feed or a final blank around the identifier, or a blank
            // company. Capital letters in the identifier are accepted.
            return FakeSoapReply::rows(
                {{{u"Sessao"_s, u"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"_s}, {u"Empresa"_s, u"E1"_s},
                  {u"Descricao"_s, u""_s}, {u"Lingua"_s, u"ES"_s}},
                 {{u"Sessao"_s, u"{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"_s}, {u"Empresa"_s, u"E2"_s}},
                 {{u"Sessao"_s, u" aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"_s}, {u"Empresa"_s, u"E3"_s}},
                 // Exactly what was sent: nothing may follow the identifier, a final line feed neither.
                 {{u"Sessao"_s, u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"_s}, {u"Empresa"_s, u"E5"_s}},
                 {{u"Sessao"_s, u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee "_s}, {u"Empresa"_s, u"E6"_s}},
                 {{u"Sessao"_s, u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"_s}, {u"Empresa"_s, u"  "_s}},
                 {{u"Sessao"_s, u"12345678-1234-1234-1234-123456789abc"_s}, {u"Empresa"_s, u"E4"_s},
                  {u"Utilizador"_s, u"Ana"_s}}},
                u"Session"_s);
        });
        const auto sessions = vlRun(service->loginSessions(u" ana "_s, u"pw"_s));
        QCOMPARE(sessions.size(), 2);
        QCOMPARE(sessions[0].company(), u"E1"_s);
        // Descricao was sent empty and stays empty. In the last row it was not sent at all, and
        // there the description falls back to the company code, E4.
        QCOMPARE(sessions[0].companyDescription(), QString());
        QCOMPARE(sessions[0].accessLanguage(), u"ES"_s);
        // The row names no user, so the name typed at sign-in is used, without its blanks. The
        // last row has Utilizador, which wins.
        QCOMPARE(sessions[0].user(), u"ana"_s);
        QVERIFY(!sessions[0].interfaceLanguage());
        QCOMPARE(sessions[1].company(), u"E4"_s);
        QCOMPARE(sessions[1].companyDescription(), u"E4"_s);
        // PT is the access language when the row gives none.
        QCOMPARE(sessions[1].accessLanguage(), u"PT"_s);
        QCOMPARE(sessions[1].user(), u"Ana"_s);
        QCOMPARE(sessions[1].row().value(u"Utilizador"), u"Ana"_s);
        // Returns a second session with the chosen language and the same identifier; a session
        // fresh from sign-in has no interface language.
        const VelmoraSession copy = sessions[1].withInterfaceLanguage(u"en-GB"_s);
        QCOMPARE(copy.interfaceLanguage().value_or(QString()), u"en-GB"_s);
        QCOMPARE(copy.sessionId(), sessions[1].sessionId());

        // The row has the right shape but its identifier is not valid. With no usable row left,
        // the answer is treated as wrong access data, not as a fault of the service.
        server->setHandler(u"Access"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Sessao"_s, u"x"_s}, {u"Empresa"_s, u"E1"_s}}}, u"Session"_s);
        });
        const VelmoraException e = failureOf(service->loginSessions(u"ana"_s, u"pw"_s));
        QCOMPARE(e.code(), u"LOGIN_INVALID"_s);
        QCOMPARE(e.text(), u"Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe."_s);

        // A 500 without a fault on sign-in reads the sign-in text.
        server->setHandler(u"Access"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::raw(500, "text/plain", "boom");
        });
        QCOMPARE(failureOf(service->loginSessions(u"ana"_s, u"pw"_s)).text(),
                 u"Não foi possível entrar. Verifique os dados de acesso."_s);
    }

    // Follows the cached entity list through its life: a shared first read, local and server
    // searches, a refresh, clearing by a save, and a separate list for each company. initialReads
    // counts how often the full list is really fetched.
    void entityCache()
    {
        int initialReads = 0;
        QList<FakeRow> initial;
        // 51 rows are one more than the 50 that a search returns, so the cut can be seen.
        for (int i = 1; i <= 51; ++i)
            initial.append({{u"Entidade"_s, QString::number(i)}, {u"Nome"_s, u"Cliente %1"_s.arg(i)}});
        server->setHandler(u"Entity.Initial.Read"_s, [&](const FakeSoapRequest &) {
            ++initialReads;
            FakeSoapReply r = FakeSoapReply::rows(initial);
            // The delay of 100 ms keeps the first read open while the second search starts;
            // otherwise the second could find a finished list and sharing would not be tested.
            r.mode = FakeSoapReply::Mode::Delay;
            r.delayMs = 100;
            return r;
        });
        // Sent in ascending order, so the order of the result shows whether the client sorts it.
        server->setHandler(u"Entity.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Entidade"_s, u"7"_s}}, {{u"Entidade"_s, u"70"_s}}});
        });
        server->setHandler(u"Entity.Create"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Codigo"_s, u"99"_s}}});
        });

        // Two overlapping searches share one read.
        auto a = service->searchEntities(session(), false, QString());
        auto b = service->searchEntities(session(), false, u"ab"_s);
        const EntitySearchResult ra = vlRun(std::move(a));
        const EntitySearchResult rb = vlRun(std::move(b));
        QCOMPARE(initialReads, 1);
        QCOMPARE(ra.rows.size(), 50);
        // The highest number comes first, so entity 1 is the row left out.
        QCOMPARE(ra.rows.first().value(u"Entidade"), u"51"_s);
        QVERIFY(ra.needsServerSearch);
        // No name contains "ab", and two letters are too few for a server search. The result is
        // empty and says that the server would have to be asked, but no Entity.Query is sent.
        QVERIFY(rb.rows.isEmpty());
        QVERIFY(rb.needsServerSearch);
        QVERIFY(server->requestsFor(u"Entity.Query"_s).isEmpty());

        // Trimmed, the text has 3 letters, which is enough to ask the server.
        const EntitySearchResult rc = vlRun(service->searchEntities(session(), false, u" abc "_s));
        QCOMPARE(rc.rows.size(), 2);
        // The server sent 7 before 70; the result has the higher number first, as the local list
        // does.
        QCOMPARE(rc.rows.first().value(u"Entidade"), u"70"_s);
        const auto q = server->requestsFor(u"Entity.Query"_s);
        QCOMPARE(q.size(), 1);
        QCOMPARE(q[0].job.value(u"Query"_s), u"abc"_s);
        QCOMPARE(q[0].fieldsXml, u"<Limite>50</Limite><Aberto>%</Aberto><Fechado>%</Fechado><Divida>%</Divida>"_s);
        // The server search left the cached list alone, so the list was not fetched again.
        QCOMPARE(initialReads, 1);

        // Refresh reads again; a save clears every list.
        vlRun(service->searchEntities(session(), true, QString()));
        QCOMPARE(initialReads, 2);
        // Goes out as Entity.Create because the last argument is true. The next search does not
        // ask for a refresh, yet it reads again because the save emptied the cache.
        vlRun(service->saveEntity(session(), {{u"Nome"_s, u"Novo"_s}}, true));
        vlRun(service->searchEntities(session(), false, QString()));
        QCOMPARE(initialReads, 3);

        // Another company is another list.
        vlRun(service->searchEntities(session(u"EMP2"_s), false, QString()));
        QCOMPARE(initialReads, 4);
        service->clearEntitySessionLists();
        QVERIFY(service->entitySearch().keys().isEmpty());
    }

    // The first half checks saves that are refused before sending; the second half a save that the
    // server refuses.
    void entitySaveChecksAndErrors()
    {
        // The last argument false means a change to an existing entity, which needs its number. A
        // Codigo of blanks counts as none.
        QCOMPARE(failureOf(service->saveEntity(session(), {{u"Nome"_s, u"X"_s}, {u"Codigo"_s, u" "_s}}, false)).text(),
                 u"Escolha a entidade antes de alterar."_s);
        // The number is given, so the check moves on to the name, and a name of blanks is refused.
        QCOMPARE(failureOf(service->saveEntity(session(), {{u"Codigo"_s, u"1"_s}, {u"Nome"_s, u" "_s}}, false)).text(),
                 u"Indique o nome da entidade."_s);
        // Descricao is accepted as the name and a new entity needs no number, so the refusal comes
        // from the blank company.
        QCOMPARE(failureOf(service->saveEntity(session(u" "_s), {{u"Descricao"_s, u"X"_s}}, true)).text(),
                 u"Pedido Velmora inválido."_s);
        QCOMPARE(failureOf(service->saveEntity(session(), {{u"Descricao"_s, u"X"_s}, {u"a b"_s, u"1"_s}}, true))
                     .code(),
                 u"INVALID_REQUEST"_s);
        QVERIFY(server->requests().isEmpty());

        // An error row refuses the save and keeps the cache.
        server->setHandler(u"Entity.Initial.Read"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Entidade"_s, u"1"_s}}});
        });
        server->setHandler(u"Entity.Update"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, u"NIF repetido"_s}}});
        });
        // Fills the cache, so that the key count below can show whether the refused save left it
        // in place.
        vlRun(service->searchEntities(session(), false, QString()));
        const VelmoraException e = failureOf(
            service->saveEntity(session(), {{u"Codigo"_s, u"1"_s}, {u"Descricao"_s, u"X"_s}}, false));
        QCOMPARE(e.text(), u"NIF repetido"_s);
        // A successful save would have emptied the cache, as entityCache shows.
        QCOMPARE(service->entitySearch().keys().size(), 1);
        // For an update the number of the entity also travels as the query of the job.
        QCOMPARE(server->requestsFor(u"Entity.Update"_s).value(0).job.value(u"Query"_s), u"1"_s);
    }

    // A character XML cannot carry (a GS1 separator or a vertical tab pasted into a field, a lone
    // surrogate) never makes an ill-formed request: the request is refused before anything is
    // sent, with a text in the interface language that names the character. Tab and line breaks
    // reach the server as typed, in a request it reads.
    void unsendableCharactersAreNamedBeforeSending_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("character");
        QTest::newRow("group separator 0x1D") << u"0105601234000011\u001D10ABC"_s << u"U+001D"_s;
        QTest::newRow("vertical tab 0x0B") << u"Rua do Sol\u000B12"_s << u"U+000B"_s;
        QTest::newRow("lone surrogate") << (u"Caf"_s + QChar(0xD800)) << u"U+D800"_s;
        // A valid UTF-16 unit, but outside the characters that XML 1.0 allows.
        QTest::newRow("U+FFFF") << (u"x"_s + QChar(0xFFFF)) << u"U+FFFF"_s;
    }
    // Passes each bad character through four ways in: a field, a query, a saved entity and a
    // sign-in password. Then it checks that ordinary tabs, line feeds and markup characters do get
    // through.
    void unsendableCharactersAreNamedBeforeSending()
    {
        QFETCH(QString, value);
        QFETCH(QString, character);
        QFile asset(VlTranslations::assetPath);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        // The message is checked in two languages, so the real translations have to be loaded
        // first.
        VlTranslations::loadFromJson(asset.readAll());
        // Language and translations are shared by the whole process. The guard also runs when a
        // check fails and returns early, so later tests do not inherit them.
        auto restore = qScopeGuard([] {
            PosLocaleController::followDevice();
            VlTranslations::clear();
        });
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });

        const QList<VelmoraException> failures{
            failureOf(service->execute(session(), u"Document.Line.Update"_s,
                                       VelmoraExecuteOptions().withFields({{u"Descricao"_s, value}}))),
            failureOf(service->query(session(), u"Lookup.Article"_s, value)),
            failureOf(service->saveEntity(session(), {{u"Descricao"_s, u"Loja"_s}, {u"Morada"_s, value}}, true)),
            failureOf(service->loginSessions(u"ana"_s, value)),
        };
        for (const VelmoraException &e : failures) {
            QCOMPARE(e.code(), u"INVALID_REQUEST"_s);
            QVERIFY(!e.fromServer());
            // The exceptions were made before a language was chosen, and one and the same
            // exception answers in Portuguese and then in English. message() therefore picks the
            // language when it is called, not when the failure occurs.
            PosLocaleController::useConfiguredCode(u"pt-PT"_s);
            QCOMPARE(e.message(), u"Um dos valores contém um carácter que não pode ser enviado (%1). "
                                  u"Retire-o e tente novamente."_s.arg(character));
            PosLocaleController::useConfiguredCode(u"en-GB"_s);
            QCOMPARE(e.message(), u"One of the values contains a character that cannot be sent (%1). "
                                  u"Remove it and try again."_s.arg(character));
        }
        QTest::qWait(20);
        QVERIFY(server->requests().isEmpty());
        // The character check comes before numbering, so the counter has not moved for any of the
        // four calls.
        QCOMPARE(service->requestCounter(), 0u);

        // What XML carries goes through as it is, and the server reads the value back.
        vlRun(service->execute(session(), u"Document.Line.Update"_s,
                               VelmoraExecuteOptions().withFields({{u"Descricao"_s, u"A\tB\nC & <D>"_s}}).asWrite()));
        QCOMPARE(server->requests().size(), 1);
        // An empty parse error shows that the server could read the request; the next line shows
        // that the value came back from the escaping unchanged.
        QCOMPARE(server->requests().first().parseError, QString());
        QCOMPARE(server->requests().first().field(u"Descricao"_s), u"A\tB\nC & <D>"_s);
    }

    // Closing the client must end a call that is still waiting and refuse those made afterwards,
    // both as CONNECTION.
    void closeEndsTheService()
    {
        server->setHandler(u"VL"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::withMode(FakeSoapReply::Mode::NeverAnswer);
        });
        auto pending = service->query(session(), u"Entity.Read"_s, u"1"_s);
        // Waits until the request has arrived, so that close() interrupts a call in progress and
        // not one that has yet to be sent.
        QTRY_COMPARE(server->requests().size(), 1);
        service->close();
        try {
            vlRun(std::move(pending));
            // Leaves the function at once, so the check after the block runs only if the pending
            // call did fail.
            QFAIL("no failure");
        } catch (const VelmoraException &e) {
            QCOMPARE(e.code(), u"CONNECTION"_s);
        }
        QCOMPARE(failureOf(service->query(session(), u"Entity.Read"_s, u"1"_s)).code(), u"CONNECTION"_s);
    }

    // Wide rows must keep the rules of small ones: the order of first appearance, the last value
    // for a repeated name, and correct lookups after a removal.
    void wideRowsAndManyNamesAreReadInOrder()
    {
        // A row far wider than any real one, with a repeated name, and a reply of many names.
        QString fields;
        for (int i = 0; i < 3000; ++i)
            fields += u"<F%1>v%1</F%1>"_s.arg(i);
        // F7 comes a second time at the far end of the row. Empresa1 is nested inside Empresa; for
        // Quote.Read it is both a field of that row and a row of its own.
        fields += u"<F7>again</F7><Empresa1><Codigo>9</Codigo></Empresa1>"_s;
        const QByteArray reply = (u"<?xml version=\"1.0\"?><r><Empresa>"_s + fields + u"</Empresa></r>"_s).toUtf8();
        const auto document = VelmoraReplyDocument::parse(reply);
        QVERIFY(document);
        const VelmoraRows rows = VelmoraService::_actionRows(*document, u"Quote.Read"_s);
        QCOMPARE(rows.size(), 2);
        const VelmoraRow &row = rows.first();
        QCOMPARE(row.size(), 3001); // F0..F2999 and Empresa1; F7 keeps its place
        QCOMPARE(row.value(u"F7"), u"again"_s);
        QCOMPARE(row.value(u"F2999"), u"v2999"_s);
        QCOMPARE(row.keys().at(7), u"F7"_s);
        QCOMPARE(rows.last().value(u"Codigo"), u"9"_s);
        const QStringList names = document->elementNames();
        // A repeated name is listed once, so the second F7 adds nothing: 3000 field names and the
        // 4 others.
        QCOMPARE(names.size(), 3000 + 4); // r, Empresa, F*, Empresa1, Codigo
        QCOMPARE(names.first(), u"r"_s);
        QCOMPARE(names.last(), u"Codigo"_s);

        VelmoraRow edited = row;
        // Removing F7 closes the gap, so F8 moves from index 8 to 7, and lookups by name must
        // still find the right values afterwards.
        QVERIFY(edited.remove(u"F7"_s));
        QVERIFY(!edited.contains(u"F7"));
        QCOMPARE(edited.value(u"F8"), u"v8"_s);
        QCOMPARE(edited.keys().at(7), u"F8"_s);
        // Once removed, the name is new again and goes to the end, unlike a repeated name, which
        // keeps its first place.
        edited.insert(u"F7"_s, u"back"_s);
        QCOMPARE(edited.keys().last(), u"F7"_s);
        QCOMPARE(edited.value(u"F7"), u"back"_s);
    }

    // Compares rows from a document with rows built by insert(), in both a short and a 40-field
    // form, then changes some to show that neither their neighbours nor the document are affected.
    void rowsReadFromAReplyBehaveAsBuiltRows()
    {
        // Rows read from a reply point into it; they answer as rows built field by field do,
        // and a change to one touches no other row of the reply.
        QString wide;
        VelmoraRow wideBuilt;
        // The XML and the row built by hand grow together, so they hold the same names and values
        // in the same order.
        for (int i = 0; i < 40; ++i) {
            wide += u"<W%1>w%1</W%1>"_s.arg(i);
            wideBuilt.insert(u"W%1"_s.arg(i), u"w%1"_s.arg(i));
        }
        const auto document = VelmoraReplyDocument::parse(
            (u"<r><Empresa><Codigo>1</Codigo><Nome> A &amp; B </Nome><Vazio/></Empresa>"
             "<Empresa><Codigo>2</Codigo></Empresa><Empresa>"_s + wide + u"</Empresa></r>"_s)
                .toUtf8());
        QVERIFY(document);
        VelmoraRows rows = document->rows(u"Empresa");
        QCOMPARE(rows.size(), 3);
        const VelmoraRow built{{u"Codigo"_s, u"1"_s}, {u"Nome"_s, u" A & B "_s}, {u"Vazio"_s, QString()}};
        QCOMPARE(rows[0], built);
        // Compared in both directions, so each kind of row is once on the left side of the
        // operator.
        QCOMPARE(built, rows[0]);
        QVERIFY(rows[0] != rows[1]);
        QCOMPARE(rows[0].keys(), built.keys());
        QCOMPARE(rows[0].size(), 3);
        // An empty field is still present, while the name of the row element itself is not one of
        // its fields.
        QVERIFY(rows[0].contains(u"Vazio") && !rows[0].contains(u"Empresa") && !rows[0].contains(u"Outro"));
        // The second argument is returned only because the field is absent.
        QCOMPARE(rows[0].value(u"Outro", u"-"_s), u"-"_s);
        QStringList walked;
        for (const auto &[name, value] : rows[0])
            walked.append(name + u'=' + value);
        QCOMPARE(walked, (QStringList{u"Codigo=1"_s, u"Nome= A & B "_s, u"Vazio="_s}));
        QCOMPARE(rows[0].entries(), built.entries());
        // Nome exists in the first row only; a search in the second must stop at its own end and
        // not run on into other parts of the reply.
        QVERIFY(rows[1].find(u"Nome") == nullptr);
        QCOMPARE(*rows[1].find(u"Codigo"), u"2"_s);

        QCOMPARE(rows[2], wideBuilt);
        QCOMPARE(rows[2].value(u"W39"), u"w39"_s);
        QCOMPARE(rows[2].keys().at(20), u"W20"_s);

        // Works on a copy: the new Nome keeps its place, Novo goes to the end, and the row it was
        // copied from still has the old value.
        VelmoraRow changed = rows[0];
        changed.insert(u"Nome"_s, u"C"_s);
        changed.insert(u"Novo"_s, u"n"_s);
        QCOMPARE(changed.keys(), (QStringList{u"Codigo"_s, u"Nome"_s, u"Vazio"_s, u"Novo"_s}));
        QCOMPARE(rows[0].value(u"Nome"), u" A & B "_s);
        // Rows taken from the document again are unchanged as well, so the edit did not write
        // through to the shared reply.
        QCOMPARE(document->rows(u"Empresa").at(0), built);
        // This time the row itself is changed, not a copy. Codigo was its only field, so it ends
        // up empty.
        rows[1].remove(u"Codigo"_s);
        QVERIFY(rows[1].isEmpty());
    }
};

// Runs the tests with a QCoreApplication: there is an event loop for the network calls but no
// display is needed. The moc file is included below because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestVelmoraService)
#include "tst_velmora_service.moc"
