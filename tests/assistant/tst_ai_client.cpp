// The assistant's client against a real HTTPS server on loopback (the fake assistant, with the
// fake back-office's certificate): framings, headers and body, limits, TLS and ratings.
#include "assistant/vl_ai_service.h"
#include "fake_assistant.h"
#include "fake_backoffice.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_format_exception.h"
#include "test_helpers.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Lets both reply types travel as columns of a test's data table, in framings_data and
// ratingRefusals_data.
Q_DECLARE_METATYPE(FakeAssistantReply)
Q_DECLARE_METATYPE(FakeSoapReply)

namespace {
// The session most tests share. Extra columns are added after the three basic ones, and a user of
// blanks gives the incomplete session that incompleteSessionSendsNothing needs.
VelmoraSession session(const QString &user = u"ana"_s, VelmoraRow extra = {})
{
    VelmoraRow row{{u"Sessao"_s, u"S-77"_s}, {u"Empresa"_s, u"DEMO1"_s}, {u"Utilizador"_s, user}};
    for (const auto &[k, v] : extra)
        row.insert(k, v);
    return VelmoraSession::fromRow(row, user);
}

// The failure's text, or empty text when the call succeeded.
template <typename T> QString failureOf(QCoro::Task<T> task)
{
    try {
        vlRun(std::move(task));
    } catch (const VlAiException &e) {
        return e.message();
    } catch (const VlFormatException &e) {
        return u"format: "_s + e.message();
    } catch (const VlAiTransportError &e) {
        return e.timedOut() ? u"timeout"_s : u"transport"_s;
    }
    return {};
}
} // namespace

// Both fake servers live as long as the test object, while the service is made anew by init(). It
// is declared last and therefore destroyed first, while the servers it talks to still exist.
class TestAiClient : public QObject
{
    Q_OBJECT

private:
    FakeBackoffice _backoffice;
    FakeAssistant _assistant;
    std::unique_ptr<VlAiService> _service;

private Q_SLOTS:
    // Trusting one authority covers both servers, because the assistant is started with the
    // back-office's TLS configuration.
    void initTestCase()
    {
        QVERIFY(_backoffice.start());
        _backoffice.trustCaForThisProcess();
        QVERIFY(_assistant.start(_backoffice.serverSslConfiguration()));
    }

    // Runs before each test and each data row. It undoes what a test may leave behind: the short
    // limits set by limits(), queued replies, recorded requests and the handlers of the rating
    // tests.
    void init()
    {
        VlTimings::reset();
        _assistant.clear();
        _backoffice.clearRequests();
        _backoffice.clearHandlers();
        // The first address only names the back-office and gives the "servidor" member of the
        // body. The last two, for the assistant and for ratings, are where requests really go,
        // both on loopback.
        _service = std::make_unique<VlAiService>(u"https://erp.example.pt:8443/service.asmx"_s, nullptr,
                                                 QUrl(_assistant.url()), QUrl(_backoffice.serviceUrl()));
    }

    void framings_data()
    {
        QTest::addColumn<FakeAssistantReply>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("failure");
        // The closing [DONE] is not JSON and must be passed over, neither replacing the answer nor
        // making the reply invalid.
        const auto sse = FakeAssistantReply::lines(
            "text/event-stream", {"data: {\"fim\":\"0\",\"texto\":\"A pensar\"}", "data: {\"resposta\":\"primeira\"}",
                                  "data: {\"resposta\":\"segunda\"}", "data: [DONE]"});
        QTest::newRow("event-stream: one note, the second answer wins")
            << sse << u"segunda"_s << QStringList{u"A pensar"_s} << QString();
        QTest::newRow("fim as number 0 is a note")
            << FakeAssistantReply::lines("application/x-ndjson",
                                         {"{\"fim\":0,\"texto\":\"nota\"}", "{\"resposta\":\"ok\"}"})
            << u"ok"_s << QStringList{u"nota"_s} << QString();
        // The notes are handed on as they arrive, so both have been heard by the time the missing
        // answer turns into an error.
        QTest::newRow("only notes are invalid")
            << FakeAssistantReply::lines("application/x-ndjson",
                                         {"{\"fim\":\"0\",\"texto\":\"a\"}", "{\"fim\":\"0\",\"texto\":\"b\"}"})
            << QString() << QStringList{u"a"_s, u"b"_s} << u"O serviço IA devolveu uma resposta inválida."_s;
        // The hex escape ends at the brace, which is no hex digit, so each record starts with the
        // single byte 1E.
        QTest::newRow("json-seq with record separators")
            << FakeAssistantReply::lines("application/json-seq",
                                         {"\x1e{\"fim\":\"0\",\"texto\":\"n\"}", "\x1e{\"resposta\":\"seq\"}"})
            << u"seq"_s << QStringList{u"n"_s} << QString();
        // A lone CR ends the first line and CRLF the second; the blank line after them is ignored.
        QTest::newRow("text/plain with a lone CR and CRLF")
            << FakeAssistantReply::whole("text/plain; charset=utf-8",
                                         "{\"fim\":\"0\",\"texto\":\"n1\"}\r{\"resposta\":\"cr\"}\r\n\r\n")
            << u"cr"_s << QStringList{u"n1"_s} << QString();
        // The first cut falls inside a member name and the second inside the note, so lines have
        // to be put together across packets. The last line has no line end and still counts, and a
        // note that comes after the answer is heard without replacing it.
        auto split = FakeAssistantReply::lines("application/x-ndjson", {});
        split.chunks = {"{\"resp", "osta\":\"junto\"}\n{\"fim\":\"0\",", "\"texto\":\"tarde\"}"};
        split.pauseMs = 40;
        QTest::newRow("a line split across packets") << split << u"junto"_s << QStringList{u"tarde"_s} << QString();
        // In application/json the same fim of 0 that marks a note in a stream has no such effect:
        // the text is the answer and nobody is called.
        QTest::newRow("whole JSON is never a note")
            << FakeAssistantReply::whole("application/json", "{\"fim\":\"0\",\"resposta\":\"inteira\"}") << u"inteira"_s
            << QStringList() << QString();
        // Read whole, the body may still be several JSON lines. The last one with a resposta wins,
        // so the closing note is neither heard nor taken as the answer.
        QTest::newRow("three JSON lines read whole: the last answer")
            << FakeAssistantReply::whole("application/json",
                                         "{\"resposta\":\"a\"}\n{\"resposta\":\"b\"}\n{\"fim\":\"0\",\"texto\":\"x\"}")
            << u"b"_s << QStringList() << QString();
        QTest::newRow("a bare JSON string") << FakeAssistantReply::whole("application/json", "\"só texto\"")
                                            << u"só texto"_s << QStringList() << QString();
        QTest::newRow("plain words") << FakeAssistantReply::whole("text/html", "olá mundo") << QString()
                                     << QStringList() << u"O serviço IA devolveu uma resposta inválida."_s;
        // Only blanks give a message of their own, "vazia", apart from the "inválida" of a text
        // that cannot be read.
        QTest::newRow("blanks") << FakeAssistantReply::whole("application/json", "  \n  ") << QString() << QStringList()
                                << u"O serviço IA devolveu uma resposta vazia."_s;
        // Without an erro_texto the code itself becomes the message; the next row shows the text
        // winning over the code.
        QTest::newRow("error code without text") << FakeAssistantReply::whole("application/json", "{\"erro\":\"E12\"}")
                                                 << QString() << QStringList() << u"E12"_s;
        QTest::newRow("error text") << FakeAssistantReply::whole("application/json",
                                                                 "{\"erro\":1,\"erro_texto\":\"Sem acesso\"}")
                                    << QString() << QStringList() << u"Sem acesso"_s;
        // Zero means success here, and without a resposta the answer is taken from texto.
        QTest::newRow("erro 0 is no error")
            << FakeAssistantReply::whole("application/json", "{\"erro\":0,\"texto\":\"ok\"}") << u"ok"_s
            << QStringList() << QString();
        // The status decides before the body does, so the HTML is never shown to the user.
        QTest::newRow("502") << FakeAssistantReply::whole("text/html", "<h1>Bad gateway</h1>", 502) << QString()
                             << QStringList() << u"O serviço IA respondeu com HTTP 502."_s;
        // The message must name 302 itself, which shows that the redirect was taken as the final
        // reply and its Location left alone.
        auto moved = FakeAssistantReply::whole("text/html", "", 302);
        moved.extraHeaders = {{"Location", "https://127.0.0.1:1/elsewhere"}};
        QTest::newRow("302 not followed")
            << moved << QString() << QStringList() << u"O serviço IA respondeu com HTTP 302."_s;
    }

    // Only VlAiException is caught, so a format or transport error escapes and fails the row. The
    // notes are compared on failure too, since they may arrive before the error; the text only
    // where an answer is expected.
    void framings()
    {
        QFETCH(FakeAssistantReply, reply);
        QFETCH(QString, text);
        QFETCH(QStringList, notes);
        QFETCH(QString, failure);
        _assistant.enqueue(reply);
        QStringList heard;
        VlAiResponse answer;
        QString failed;
        try {
            answer = vlRun(_service->ask(session(), u"Vendas?"_s, u"medio"_s, u"Geral"_s, u"quolta"_s,
                                         [&heard](const QString &note) { heard.append(note); }));
        } catch (const VlAiException &e) {
            failed = e.message();
        }
        QCOMPARE(failed, failure);
        QCOMPARE(heard, notes);
        if (failure.isEmpty())
            QCOMPARE(answer.text, text);
        QCOMPARE(_assistant.requests().size(), 1); // nothing retried, no redirect followed
    }

    // The duration is compared as text, so that "none" can stand for an absent value.
    void answerMembers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("took");
        QTest::addColumn<bool>("chart");
        QTest::newRow("number") << QByteArray("{\"resposta\":\"r\",\"took_ms\":1500,\"chart_spec\":{\"type\":\"bar\"}}")
                                << u"1500"_s << true;
        // A duration in quotes is read like a number, but a chart must be an object: the array [1]
        // leaves it unset.
        QTest::newRow("text") << QByteArray("{\"resposta\":\"r\",\"took_ms\":\"1500\",\"chart_spec\":[1]}") << u"1500"_s
                              << false;
        // A number written with a fraction is refused even when the fraction is 0, so 1500.0 gives
        // no duration while 1500 does.
        QTest::newRow("fraction") << QByteArray("{\"resposta\":\"r\",\"took_ms\":1500.0}") << u"none"_s << false;
        QTest::newRow("signed") << QByteArray("{\"resposta\":\"r\",\"took_ms\":\"-3\"}") << u"-3"_s << false;
    }

    void answerMembers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, took);
        QFETCH(bool, chart);
        const VlAiResponse r = VlAiResponse::fromBody(QString::fromUtf8(body));
        QCOMPARE(r.tookMs ? QString::number(*r.tookMs) : u"none"_s, took);
        QCOMPARE(r.chartSpec.has_value(), chart);
        // These four checks do not use the row and simply repeat with each one. A number as answer
        // keeps its decimal form: 12.0 must not shrink to 12, as it would through a plain double,
        // and 1E2 is written out as 100.0.
        QCOMPARE(VlAiResponse::fromBody(u"{\"resposta\":12.0}"_s).text, u"12.0"_s);
        QCOMPARE(VlAiResponse::fromBody(u"{\"resposta\":-1.5e-9}"_s).text, u"-1.5e-09"_s);
        // Inside a string nothing may be rewritten, even though 1.0 looks like a number and an
        // escaped quote follows it.
        QCOMPARE(VlAiResponse::fromBody(u"{\"resposta\":\"1.0 \\\" 2\"}"_s).text, u"1.0 \" 2"_s);
        QCOMPARE(VlAiResponse::fromBody(u"{\"resposta\":1E2}"_s).text, u"100.0"_s);
    }

    void headersAndBody()
    {
        // The quotes in the user name have to arrive escaped in the JSON, and the blanks around
        // the level have to be gone.
        const VelmoraSession s = session(u"ana \"a\""_s, {{u"NIVEL"_s, u" 1 "_s}});
        // After the session and the question come model, module and program. All are plain
        // strings, so the compiler would not notice two of them swapped; the body below does, with
        // "lento", "Clientes" and "Geral" each in its own member.
        vlRun(_service->ask(s, u"Vendas de março?"_s, u"lento"_s, u"Clientes"_s, u"Geral"_s));
        vlRun(_service->topQuestions(s, u"medio"_s));
        vlRun(_service->clearHistory(s, u"rapido"_s, u"Administrativo"_s, u"quolta"_s));
        const auto requests = _assistant.requests();
        QCOMPARE(requests.size(), 3);
        const FakeAssistantRequest &ask = requests.at(0);
        QCOMPARE(ask.method, QByteArray("POST"));
        QCOMPARE(ask.header("content-type"), QByteArray("application/json"));
        // Set although this call passes no function for notes: the header belongs to ask itself,
        // and topQuestions goes without it.
        QCOMPARE(ask.header("x-ai-stream"), QByteArray("1"));
        QVERIFY(
            QRegularExpression(u"^[0-9]{16,}$"_s).match(QString::fromLatin1(ask.header("x-request-id"))).hasMatch());
        // Compared byte by byte, so the order of the members counts as well, and the ç must arrive
        // as UTF-8 and not as an escape. The server is the bare host, without scheme, port or
        // path.
        QCOMPARE(ask.body,
                 QByteArray("{\"prompt\":\"Vendas de março?\",\"empresa\":\"DEMO1\",\"sessao\":\"S-77\",\"user\":\"ana "
                            "\\\"a\\\"\",\"nivel\":\"1\","
                            "\"programa\":\"Geral\",\"modulo\":\"Clientes\",\"modelo\":\"lento\",\"lingua\":\"pt-pt\","
                            "\"quem\":\"Quiliro\","
                            "\"servidor\":\"erp.example.pt\"}"));
        QVERIFY(requests.at(1).header("x-ai-stream").isEmpty());
        QVERIFY(requests.at(1).body.contains("\"prompt\":\"command select_top_perguntas\""));
        QVERIFY(requests.at(1).body.contains("\"programa\":\"Command\",\"modulo\":\"Geral\",\"modelo\":\"medio\""));
        QVERIFY(requests.at(2).body.contains(
            "\"programa\":\"quolta\",\"modulo\":\"Administrativo\",\"modelo\":\"rapido\""));
        // Nothing of the session reaches the address the back-office is named by.
        QVERIFY(_backoffice.requests().isEmpty());
    }

    void language_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("pais");
        QTest::addColumn<QString>("expected");
        QTest::newRow("PT with PAIS BR") << u"<unset>"_s << u"PT"_s << u"BR"_s << u"pt-br"_s;
        // Pais is not tidied up before it is compared: " br" is not taken for BR, so the language
        // stays pt-pt. The interface language is, as " BR " two rows below shows.
        QTest::newRow("PT with PAIS ' br'") << u"<unset>"_s << u"PT"_s << u" br"_s << u"pt-pt"_s;
        QTest::newRow("PT without PAIS") << u"<unset>"_s << u"PT"_s << u"<none>"_s << u"pt-pt"_s;
        QTest::newRow("BR with blanks") << u" BR "_s << u"PT"_s << u"<none>"_s << u"pt-br"_s;
        QTest::newRow("ES") << u"<unset>"_s << u"ES"_s << u"<none>"_s << u"es-es"_s;
        // The language of the interface wins over the one in Codigo_Lingua, and EN stays without a
        // region.
        QTest::newRow("EN") << u"EN"_s << u"PT"_s << u"<none>"_s << u"en"_s;
        QTest::newRow("fr-FR") << u"fr-FR"_s << u"PT"_s << u"<none>"_s << u"fr-fr"_s;
        QTest::newRow("empty") << u""_s << u"PT"_s << u"<none>"_s << u"pt-pt"_s;
    }

    void language()
    {
        QFETCH(QString, interface);
        QFETCH(QString, access);
        QFETCH(QString, pais);
        QFETCH(QString, expected);
        VelmoraRow extra{{u"Codigo_Lingua"_s, access}};
        if (pais != "<none>"_L1)
            extra.insert(u"Pais"_s, pais);
        VelmoraSession s = session(u"ana"_s, extra);
        if (interface != "<unset>"_L1)
            s = s.withInterfaceLanguage(interface);
        QCOMPARE(VlAiService::language(s), expected);
    }

    // The column is found whatever its case and the value is trimmed. A level of "0" must stay
    // distinct from a missing column, which gives an empty text, and a longer name such as
    // Nivel_Acesso does not count.
    void accessLevel_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("NIVEL in capitals") << u"NIVEL"_s << u" 1 "_s << u"1"_s;
        QTest::newRow("Nivel") << u"Nivel"_s << u"0"_s << u"0"_s;
        QTest::newRow("no column") << u"Nivel_Acesso"_s << u"0"_s << u""_s;
    }

    void accessLevel()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(VlAiService::accessLevel(session(u"ana"_s, {{column, value}})), expected);
    }

    // A user of blanks counts as missing. The prefix shows that it is a VlFormatException, and the
    // empty request list that the check comes before anything is sent.
    void incompleteSessionSendsNothing()
    {
        QCOMPARE(failureOf(_service->ask(session(u"  "_s), u"Olá"_s, u"medio"_s, u"Geral"_s, u"quolta"_s)),
                 u"format: Sessão IA incompleta. Volte a iniciar sessão."_s);
        QVERIFY(_assistant.requests().isEmpty());
    }

    void limits()
    {
        // Both limits are shared by the whole process; init() puts them back before the next test.
        // The first covers the wait for the headers, the second the wait between lines.
        VlTimings::current().aiHeaders = std::chrono::milliseconds(300);
        VlTimings::current().aiLine = std::chrono::milliseconds(300);
        FakeAssistantReply silent;
        silent.silent = true;
        _assistant.enqueue(silent);
        QCOMPARE(failureOf(_service->ask(session(), u"a"_s, u"medio"_s, u"Geral"_s, u"quolta"_s)), u"timeout"_s);

        // Lines 200 ms apart pass a 300 ms limit between lines though the whole takes longer.
        _assistant.enqueue(FakeAssistantReply::lines(
            "application/x-ndjson",
            {"{\"fim\":\"0\",\"texto\":\"1\"}", "{\"fim\":\"0\",\"texto\":\"2\"}", "{\"resposta\":\"ok\"}"}, 200));
        QCOMPARE(vlRun(_service->ask(session(), u"a"_s, u"medio"_s, u"Geral"_s, u"quolta"_s)).text, u"ok"_s);

        // The first line arrives in time, but the 900 ms pause after it is three times the limit,
        // so having begun to answer does not save the reply.
        _assistant.enqueue(FakeAssistantReply::lines(
            "application/x-ndjson", {"{\"fim\":\"0\",\"texto\":\"1\"}", "{\"resposta\":\"tarde\"}"}, 900));
        QCOMPARE(failureOf(_service->ask(session(), u"a"_s, u"medio"_s, u"Geral"_s, u"quolta"_s)), u"timeout"_s);

        // The answer line is complete, yet the broken connection still makes it a transport error:
        // half a reply is not passed off as a whole one.
        auto cut = FakeAssistantReply::lines("application/x-ndjson", {"{\"resposta\":\"meia\"}"});
        cut.cut = true;
        _assistant.enqueue(cut);
        QCOMPARE(failureOf(_service->ask(session(), u"a"_s, u"medio"_s, u"Geral"_s, u"quolta"_s)), u"transport"_s);
    }

    void badBytes()
    {
        // These two bytes can never occur in UTF-8. The failure carries the "format: " prefix,
        // unlike the two size failures below, which have the same words but come as VlAiException.
        _assistant.enqueue(FakeAssistantReply::lines("application/x-ndjson", {"{\"resposta\":\"\xff\xfe\"}"}));
        QCOMPARE(failureOf(_service->ask(session(), u"a"_s, u"medio"_s, u"Geral"_s, u"quolta"_s)),
                 u"format: O serviço IA devolveu uma resposta inválida."_s);
        FakeAssistantReply huge = FakeAssistantReply::lines("text/plain", {});
        huge.fillTo = 33LL * 1024 * 1024;
        _assistant.enqueue(huge);
        QCOMPARE(failureOf(_service->ask(session(), u"a"_s, u"medio"_s, u"Geral"_s, u"quolta"_s)),
                 u"O serviço IA devolveu uma resposta inválida."_s);
        // The body is all blanks, which on its own would be reported as "vazia". The message
        // "inválida" therefore shows that the size was refused, not the content.
        FakeAssistantReply announced =
            FakeAssistantReply::whole("application/json", QByteArray(33LL * 1024 * 1024, ' '));
        _assistant.enqueue(announced);
        QCOMPARE(failureOf(_service->ask(session(), u"a"_s, u"medio"_s, u"Geral"_s, u"quolta"_s)),
                 u"O serviço IA devolveu uma resposta inválida."_s);
    }

    // Only the shared back-office's authority was trusted in initTestCase, so a certificate from
    // the stranger's is rejected. Both addresses lead to the impostor so that questions and
    // ratings are tested alike, and its empty request list shows that the handshake failed before
    // any session data was sent.
    void certificateOfAnotherAuthority()
    {
        FakeBackoffice stranger;
        FakeAssistant impostor;
        QVERIFY(impostor.start(stranger.serverSslConfiguration()));
        VlAiService service(u"https://erp.example.pt/service.asmx"_s, nullptr, QUrl(impostor.url()),
                            QUrl(impostor.url()));
        QCOMPARE(failureOf(service.ask(session(), u"a"_s, u"medio"_s, u"Geral"_s, u"quolta"_s)), u"transport"_s);
        QCOMPARE(failureOf(service.feedback(session(), u"r"_s, {}, true, u"Geral"_s, u"quolta"_s, u"p"_s)),
                 u"transport"_s);
        QVERIFY(impostor.requests().isEmpty());
    }

    // The ComId is passed in, so that the whole envelope can be compared byte by byte. A
    // correction of blanks counts as none, and Ideal then repeats the answer; the second call
    // shows a real correction being kept. The like becomes 0 or 1.
    void ratingEnvelope()
    {
        const VelmoraSession s = session(u"ana"_s, {{u"Nivel"_s, u"2"_s}});
        const QByteArray body = VlAiService::feedbackEnvelope(s, u"SELECT a < b & c"_s, u"   "_s, false, u"Clientes"_s,
                                                              u"quolta"_s, u"Quem \"deve\"?"_s, u"1700000000000000"_s);
        QCOMPARE(
            body,
            QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                       "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                       "<soap:Body><Mob xmlns=\"") +
                VelmoraConfig::serviceNamespace().toUtf8() +
                QByteArray(
                    "\"><Session>S-77</Session><job><xml ComId=\"1700000000000000\"><Action>IA.PUT_QUESTION</Action>"
                    "<Empresa>DEMO1</Empresa><Pergunta>Quem &quot;deve&quot;?</Pergunta>"
                    "<Resposta>SELECT a &lt; b &amp; c</Resposta><Ideal>SELECT a &lt; b &amp; c</Ideal>"
                    "<Programa>quolta</Programa><Modulo>Clientes</Modulo><Nivel>2</Nivel><Like>0</Like>"
                    "<Utilizador>ana</Utilizador></xml></job></Mob></soap:Body></soap:Envelope>"));
        QVERIFY(VlAiService::feedbackEnvelope(s, u"r"_s, u"melhor"_s, true, u"G"_s, u"q"_s, u"p"_s, u"1"_s)
                    .contains(
                        "<Ideal>melhor</Ideal><Programa>q</Programa><Modulo>G</Modulo><Nivel>2</Nivel><Like>1</Like>"));
    }

    void ratingReachesTheBackoffice()
    {
        // The handler is looked up by the action inside the envelope, while the operation and the
        // SOAPAction header both carry Mob. A row with Erro 0 is a success, so vlRun must return
        // without an exception.
        _backoffice.setHandler(u"IA.PUT_QUESTION"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Erro"_s, u"0"_s}}});
        });
        vlRun(
            _service->feedback(session(), u"resposta"_s, u"correção"_s, false, u"Geral"_s, u"quolta"_s, u"pergunta"_s));
        const auto received = _backoffice.requests();
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().operation, u"Mob"_s);
        QCOMPARE(received.first().action(), u"IA.PUT_QUESTION"_s);
        QCOMPARE(received.first().headers.value("soapaction"), (VelmoraConfig::serviceNamespace() + u"Mob"_s).toUtf8());
        QCOMPARE(received.first().headers.value("content-type"), QByteArray("text/xml; charset=utf-8"));
        QVERIFY(received.first().rawBody.contains("<Ideal>correção</Ideal>"));
        QVERIFY(_assistant.requests().isEmpty());
    }

    // A fault inside a 200 reply is as much a refusal as a 500. Both give the same fixed message,
    // so the server's own words do not reach the user.
    void ratingRefusals_data()
    {
        QTest::addColumn<FakeSoapReply>("reply");
        QTest::newRow("200 with faultstring")
            << FakeSoapReply::raw(200, "text/xml", "<r><faultstring>não</faultstring></r>");
        QTest::newRow("500 fault") << FakeSoapReply::fault(u"Erro interno"_s);
    }

    void ratingRefusals()
    {
        QFETCH(FakeSoapReply, reply);
        _backoffice.setHandler(u"IA.PUT_QUESTION"_s, [reply](const FakeSoapRequest &) { return reply; });
        QCOMPARE(failureOf(_service->feedback(session(), u"r"_s, {}, true, u"Geral"_s, u"quolta"_s, u"p"_s)),
                 u"Não foi possível guardar a avaliação da resposta."_s);
    }

    void topQuestions_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("questions");
        // The value attribute wins over the inner text, which steps in when the attribute is
        // absent or empty, as for "Y". Tags match in either case, entities are decoded, and the
        // second "a" is dropped while the order of first appearance stays.
        QTest::newRow("values, inner text, empty value, repeat")
            << u"<select><option value=\"a\">x</option><OPTION>Dívidas &amp; pagamentos</OPTION>"
               "<option value=''>Y</option><option value=\"a\">z</option></select>"_s
            << QStringList{u"a"_s, u"Dívidas & pagamentos"_s, u"Y"_s};
        QTest::newRow("inner text across lines")
            << u"<option class=\"q\">Vendas\nde março</option>"_s << QStringList{u"Vendas\nde março"_s};
        // No options gives an empty list and not an error, so a reply in plain words is harmless.
        QTest::newRow("no options") << u"Sem perguntas"_s << QStringList();
        // The tag name must end after "option", or optionx would add "n" to the list.
        QTest::newRow("word boundary") << u"<optionx>n</optionx><option>s</option>"_s << QStringList{u"s"_s};
    }

    void topQuestions()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, questions);
        QCOMPARE(parseTopQuestions(answer), questions);
    }

    void plainTextTable_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        // A closing tag breaks the line only between blocks, so no line end trails after the last
        // one; the list row expects the same.
        QTest::newRow("paragraphs") << u"<p>Um</p><p>Dois</p>"_s << u"Um\nDois"_s;
        QTest::newRow("line break") << u"a<BR />b<br>c"_s << u"a\nb\nc"_s;
        // Decoding goes two levels deep: &amp;lt; first becomes &lt; and then the sign itself.
        QTest::newRow("escaped entity") << u"x &amp;lt; y"_s << u"x < y"_s;
        QTest::newRow("entities") << u"&quot;a&#39;b&apos;&nbsp;&gt;"_s << u"\"a'b' >"_s;
        QTest::newRow("list") << u"<ul><li>a</li><li>b</li></ul>"_s << u"a\nb"_s;
    }

    // The slot cannot be called plainText, since a member of that name would hide the free
    // function it calls.
    void plainTextTable()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(plainText(html), text);
    }
};

// No widgets are involved, so a QCoreApplication is enough; its event loop carries the network
// traffic of the client and of both fake servers.
QTEST_GUILESS_MAIN(TestAiClient)
#include "tst_ai_client.moc"
