/*
 * Tests the quote client at two levels: the line text is converted by the static linesXml with no
 * network, while the payload and save tests send requests through a VelmoraService to a
 * FakeBackoffice. Server and service are built anew for each test function and data row, so
 * handlers and recorded requests do not carry over. A handler is set before the call that needs
 * it, and the recorded requests are read once vlRun has returned. In the reply table an expected
 * text starting with "!" stands for an exception instead of an answer.
 */
#include "fake_backoffice.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_format_exception.h"
#include "quotes/quote_service.h"
#include "test_helpers.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
VelmoraSession session()
{
    return VelmoraSession::fromRow({{u"Sessao"_s, u"S-QUOTE-1"_s},
                                    {u"Empresa"_s, u"DEMO1"_s},
                                    {u"Utilizador"_s, u"demo"_s},
                                    {u"Codigo_Lingua"_s, u"PT"_s}},
                                   u"demo"_s);
}

// Builds one expected Linha element from values in the fixed order of names. Values are pasted in
// unchanged, so a caller that expects markup characters must pass them already escaped, as the
// R&amp;D row does.
QString linha(const QStringList &values)
{
    static const QStringList names{u"Referencia"_s, u"Descricao"_s, u"Quantidade"_s, u"Altura"_s,
                                   u"Largura"_s,    u"Preco"_s,     u"Caixa"_s};
    QString xml = u"<Linha>"_s;
    // value(i) gives an empty string past the end of the list, so a short list produces empty
    // elements and no out-of-range access.
    for (int i = 0; i < 7; ++i)
        xml += u'<' + names[i] + u'>' + values.value(i) + u"</"_s + names[i] + u'>';
    return xml + u"</Linha>"_s;
}
} // namespace

// The quote client: the Linhas document built from the editor's lines, the Payload answers,
// and the requests as the server receives them.
class TestQuoteService : public QObject
{
    Q_OBJECT
    FakeBackoffice *_server = nullptr;
    VelmoraService *_service = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // Points the QStandardPaths locations at test folders, so the run stays away from the
        // user's own settings and data.
        QStandardPaths::setTestModeEnabled(true);
        VlTimings::current().serviceRequest = std::chrono::milliseconds(3000);
    }

    // QtTest calls this before each data row too, so each reply in payloadOfReply meets a new
    // server.
    void init()
    {
        _server = new FakeBackoffice;
        QVERIFY(_server->start());
        _server->trustCaForThisProcess();
        _service = new VelmoraService;
        _service->setUri(QUrl(_server->serviceUrl()));
    }

    void cleanup()
    {
        // The client goes first, while the server whose address it holds still exists. QtTest
        // calls cleanup after a failed test as well.
        delete _service;
        delete _server;
    }

    void linesDocument_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("expected");
        // Six is the smallest number of fields accepted; with no field for the box, Caixa goes out
        // as 0.
        QTest::newRow("six fields: box 0")
            << u"J1\tJanela\t2\t1200\t1400\t565.38"_s
            << u"<Linhas>"_s + linha({u"J1"_s, u"Janela"_s, u"2"_s, u"1200"_s, u"1400"_s, u"565.38"_s, u"0"_s}) +
                   u"</Linhas>"_s;
        // Ten fields is the longest line still without a box. Fields 7 to 10, "branco" to "sem",
        // do not reach the document.
        QTest::newRow("ten fields: box 0")
            << u"J1\tJanela\t1\t1000\t800\t224.00\tbranco\tbatente\tduplo\tsem"_s
            << u"<Linhas>"_s + linha({u"J1"_s, u"Janela"_s, u"1"_s, u"1000"_s, u"800"_s, u"224.00"_s, u"0"_s}) +
                   u"</Linhas>"_s;
        // Field 10 is "manual" and field 11 is "1", so Caixa becomes 1, while "extra" in field 12
        // appears nowhere.
        QTest::newRow("eleven fields and more: box is field 11, the rest ignored")
            << u"J1\tJanela\t1\t1000\t800\t224.00\tbranco\tbatente\tduplo\tmanual\t1\textra"_s
            << u"<Linhas>"_s + linha({u"J1"_s, u"Janela"_s, u"1"_s, u"1000"_s, u"800"_s, u"224.00"_s, u"1"_s}) +
                   u"</Linhas>"_s;
        // All five XML special characters are replaced. The space before 800 and the final
        // carriage return must survive, which shows that values are not trimmed on the way.
        QTest::newRow("markup escaped, empty height kept, values untrimmed")
            << u"R&D\t<Vidro> \"6\" 'mm'\t1\t\t 800\t10\r"_s
            << u"<Linhas>"_s +
                   linha({u"R&amp;D"_s, u"&lt;Vidro&gt; &quot;6&quot; &apos;mm&apos;"_s, u"1"_s, QString(), u" 800"_s,
                          u"10\r"_s, u"0"_s}) +
                   u"</Linhas>"_s;
        // A line of only spaces and tabs counts as blank; "\t " would otherwise split into two
        // fields and fail the field count. The final newline adds no third line.
        QTest::newRow("blank lines between lines skipped")
            << u"\nA\tB\t1\t2\t3\t4\n   \n\t \nC\tD\t5\t6\t7\t8\n"_s
            << u"<Linhas>"_s + linha({u"A"_s, u"B"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"0"_s}) +
                   linha({u"C"_s, u"D"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"0"_s}) + u"</Linhas>"_s;
        QTest::newRow("empty text") << QString() << u"<Linhas></Linhas>"_s;
    }

    void linesDocument()
    {
        QFETCH(QString, lines);
        QFETCH(QString, expected);
        QCOMPARE(QuoteService::linesXml(lines), expected);
    }

    // The first line is valid and the second is one field short. The exception covers the whole
    // text, so a caller never gets a document with just the good lines.
    void lineWithFiveFieldsFailsWhole()
    {
        try {
            QuoteService::linesXml(u"A\tB\t1\t2\t3\t4\nC\tD\t5\t6\t7"_s);
            QFAIL("a line of five fields was accepted");
        } catch (const VelmoraException &e) {
            QCOMPARE(e.text(), u"Linha de orçamento inválida."_s);
            QCOMPARE(e.code(), u"SERVICE_ERROR"_s);
        }
    }

    void payloadOfReply_data()
    {
        QTest::addColumn<QString>("rowsXml");
        QTest::addColumn<QString>("expected"); // compact JSON, or "!format" / "!none"
        // The empty Payload is passed over, {"ok":1} is taken, and the third row does not replace
        // it.
        QTest::newRow("first non-empty wins")
            << u"<Empresa><Payload></Payload></Empresa><Empresa><Payload>{\"ok\":1}</Payload></Empresa>"
               "<Empresa><Payload>{\"ok\":2}</Payload></Empresa>"_s
            << u"{\"ok\":1}"_s;
        QTest::newRow("numbered rows count too")
            << u"<Empresa1><Payload>{\"documento\":7}</Payload></Empresa1>"_s << u"{\"documento\":7}"_s;
        // A single space is not empty, so this Payload is the one chosen. It then fails as JSON,
        // and the search does not move on to the good one after it.
        QTest::newRow("blank first payload fails, later good one unread")
            << u"<Empresa><Payload> </Payload></Empresa><Empresa><Payload>{\"ok\":1}</Payload></Empresa>"_s
            << u"!format"_s;
        QTest::newRow("array is not an object") << u"<Empresa><Payload>[1,2]</Payload></Empresa>"_s << u"!format"_s;
        // An object without members is a valid answer and must not be taken for a missing one.
        QTest::newRow("empty object") << u"<Empresa><Payload>{}</Payload></Empresa>"_s << u"{}"_s;
        QTest::newRow("no rows") << QString() << u"!none"_s;
        // Rows that hold no Payload end in the same error as a reply with no rows at all.
        QTest::newRow("rows without Payload") << u"<Empresa><Documento>1</Documento></Empresa>"_s << u"!none"_s;
    }

    void payloadOfReply()
    {
        QFETCH(QString, rowsXml);
        QFETCH(QString, expected);
        // The action arrives as "Quote.Read" though the call below passes "Read": the client adds
        // the prefix.
        _server->setHandler(u"Quote.Read"_s,
                            [rowsXml](const FakeSoapRequest &) { return FakeSoapReply::xml(rowsXml); });
        QuoteService api(_service, session());
        try {
            const QJsonObject answer = vlRun(api.payload(u"Read"_s, VelmoraFields{{u"Documento"_s, u"5"_s}}));
            QCOMPARE(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)), expected);
        } catch (const VlFormatException &) {
            // Comparing with the marker also fails a row that expected JSON but threw, because its
            // expected text is not "!format".
            QCOMPARE(expected, u"!format"_s);
        } catch (const VelmoraException &e) {
            QCOMPARE(expected, u"!none"_s);
            QCOMPARE(e.text(), u"O servidor não confirmou a operação."_s);
            QCOMPARE(e.code(), u"SERVICE_ERROR"_s);
            // The server answered normally here; the error is raised on the client's side for want
            // of a Payload.
            QVERIFY(!e.fromServer());
        }
    }

    // Empty fields go out as empty elements, in order; the Linhas document reaches the server
    // as the escaped text of LinhasXml, so its own escapes are escaped once more.
    void saveEnvelopeAsReceived()
    {
        _server->setHandler(u"Quote.Save"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Payload"_s, u"{\"ok\":1,\"documento\":12,\"Stamp\":\"S2\"}"_s}}});
        });
        QuoteService api(_service, session());
        // First round of escaping: R&D becomes R&amp;D inside the Linhas document.
        const QString lines = QuoteService::linesXml(u"R&D\tJanela <6>\t1\t1000\t800\t10"_s);
        vlRun(api.writePayload(u"Save"_s, VelmoraFields{{u"Entidade"_s, u"3"_s},
                                                   {u"Documento"_s, u"0"_s},
                                                   {u"Observacoes"_s, QString()},
                                                   {u"Json"_s, u"{\"items\":[]}"_s},
                                                   {u"LinhasXml"_s, lines},
                                                   {u"Stamp"_s, QString()}}));
        const auto requests = _server->requestsFor(u"Quote.Save"_s);
        QCOMPARE(requests.size(), 1);
        const FakeSoapRequest &r = requests.first();
        QCOMPARE(r.job.value(u"Query"_s), QString());
        QCOMPARE(r.job.value(u"Page"_s), u"0"_s);
        QStringList names;
        for (const auto &f : r.fields)
            names << f.first;
        // Comparing whole lists checks names, number and order together, so an empty field that
        // was dropped, such as Observacoes, would fail here.
        QCOMPARE(names,
                 (QStringList{u"Entidade"_s, u"Documento"_s, u"Observacoes"_s, u"Json"_s, u"LinhasXml"_s, u"Stamp"_s}));
        // The parsed field has one level of escaping removed, so it must equal the document
        // exactly as linesXml returned it.
        QCOMPARE(r.field(u"LinhasXml"_s), lines);
        const QString body = QString::fromUtf8(r.rawBody);
        // Both spellings are the same empty element in XML, so either is accepted.
        QVERIFY2(body.contains(u"<Observacoes></Observacoes>"_s) || body.contains(u"<Observacoes/>"_s),
                 qPrintable(body));
        // Second round, seen only in the raw body: the & of R&amp;D is escaped again and gives
        // R&amp;amp;D, and <6> ends as &amp;lt;6&amp;gt;.
        QVERIFY2(body.contains(u"<LinhasXml>&lt;Linhas&gt;&lt;Linha&gt;&lt;Referencia&gt;R&amp;amp;D&lt;/Referencia&gt;"
                               "&lt;Descricao&gt;Janela &amp;lt;6&amp;gt;&lt;/Descricao&gt;"_s),
                 qPrintable(body));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestQuoteService)
#include "tst_quote_service.moc"
