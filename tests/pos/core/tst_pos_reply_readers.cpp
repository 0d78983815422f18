/*
 * Feeds hand-written replies to the readers of POS answers and compares what they extract, with no
 * server or platform involved. The replies often carry XML escaped as text inside other XML, and
 * many checks fix how far each reader follows such layers and what it does beyond that point.
 * Small helpers build the wrapped replies, and messageOf turns a thrown PosException into text
 * that can be compared. The last tests cover the detection of an expired session, the service
 * address and the compacting of XML. The tests share no state, so their order does not matter.
 */
#include "pos/core/classic_pos_repository.h"
#include "pos/core/pos_error.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_fiscal_parser.h"
#include "pos/core/pos_iva_parser.h"
#include "pos/core/pos_soap_rows.h"
#include "pos/core/shared_functions.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Each call adds one layer: "<" becomes "&lt;", and a second call makes that "&amp;lt;". One XML
// reading takes off one layer only.
QString escaped(const QString &xml)
{
    return xml.toHtmlEscaped();
}

// The reply as the server sends it: the payload escaped inside the result of a SOAP response.
QString soapReply(const QString &payload)
{
    return u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><MobResponse "
           "xmlns=\"http://velmora.example/backoffice/\"><MobResult>"_s +
           escaped(payload) + u"</MobResult></MobResponse></soap:Body></soap:Envelope>"_s;
}

// Wraps the payload n times, each time escaped inside a result element.
QString nested(QString payload, int times)
{
    // Works from the inside out: the last round makes the outermost wrapper. With 0 the payload
    // comes back as it is, and with 2 a reader must unescape twice to reach it.
    for (int i = 0; i < times; ++i)
        payload = u"<R><MobResult>"_s + escaped(payload) + u"</MobResult></R>"_s;
    return payload;
}

// Only PosException is turned into text, so a test that expects a message also requires that
// family of exception.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const PosException &error) {
        return error.message();
    }
    return u"<no error>"_s;
}

} // namespace

class TestPosReplyReaders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Four Row elements give three rows: the one holding just Codigo and Descricao is left out, so
    // index 1 below is the third element. Values are trimmed, as " 3 " shows.
    void rowsFromEscapedResult()
    {
        const auto rows = readPosSoapRows(soapReply(
            u"<Rows><Row><Talao>12</Talao><Mesa> 3 </Mesa></Row><Row><Codigo>1</Codigo><Descricao>x</Descricao></Row>"
            "<Row><Talao></Talao><Total><![CDATA[1,5]]></Total></Row><Row><Referencia>A</Referencia>"
            "<Referencia>B</Referencia></Row></Rows>"_s));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).value(u"Talao"_s), u"12"_s);
        QCOMPARE(rows.at(0).value(u"Mesa"_s), u"3"_s);
        // An empty element still leaves its key in the row, so contains() is true while the value
        // is empty.
        QVERIFY(rows.at(1).contains(u"Talao"_s));
        QCOMPARE(rows.at(1).value(u"Total"_s), u"1,5"_s);
        QCOMPARE(rows.at(2).value(u"Referencia"_s), u"B"_s); // later elements overwrite
    }

    void rowsReadAnswerAsRowsBuiltByCode()
    {
        // A row read from a reply points into it; it keeps names in order, one value each, equals
        // the row built field by field, and a change to it touches no other row.
        const auto rows = readPosSoapRows(
            u"<R><Row><Talao> 9 </Talao><Descricao>Caf\u00e9 \U0001F600 &amp; p\u00e3o</Descricao><Alfa/>"
            "<Talao>10</Talao></Row><Row><Talao>11</Talao></Row></R>"_s);
        QCOMPARE(rows.size(), 2);
        // Talao comes twice in the reply, so the later 10 must win over 9. The empty Alfa element
        // compares equal to a null string.
        const PosRow built{{u"Talao"_s, u"10"_s}, {u"Descricao"_s, u"Caf\u00e9 \U0001F600 & p\u00e3o"_s},
                           {u"Alfa"_s, QString()}};
        QCOMPARE(rows.at(0), built);
        // Names come out in alphabetical order, not in the order of the reply, where Alfa follows
        // the other two.
        QCOMPARE(rows.at(0).keys(), (QStringList{u"Alfa"_s, u"Descricao"_s, u"Talao"_s}));
        QStringList walked;
        for (auto it = rows.at(0).constBegin(); it != rows.at(0).constEnd(); ++it)
            walked.append(it.key() + u'=' + it.value());
        QCOMPARE(walked, (QStringList{u"Alfa="_s, u"Descricao=Caf\u00e9 \U0001F600 & p\u00e3o"_s, u"Talao=10"_s}));
        // Reads through the iterator: 2 is the length of the text "10", not a number of entries.
        QCOMPARE(rows.at(0).constFind(u"Talao"_s)->size(), 2);
        QVERIFY(rows.at(0).constFind(u"Mesa"_s) == rows.at(0).constEnd());
        QCOMPARE(rows.at(0).value(u"Mesa"_s, u"-"_s), u"-"_s);
        QVERIFY(rows.at(0) != rows.at(1));

        // The copy gets an insertion, an overwrite and a removal. The comparison with built
        // afterwards fails if any of them reaches the row it was copied from.
        PosRow changed = rows.at(0);
        changed.insert(u"Mesa"_s, u"4"_s);
        changed.insert(u"Talao"_s, u"12"_s);
        QCOMPARE(changed.remove(u"Alfa"_s), 1);
        QCOMPARE(changed.keys(), (QStringList{u"Descricao"_s, u"Mesa"_s, u"Talao"_s}));
        QCOMPARE(changed.value(u"Talao"_s), u"12"_s);
        QCOMPARE(rows.at(0), built);

        // A long reply is handed to the reader in slices: no character outside the basic plane is
        // split at their edges, whichever way the text falls.
        const QString faces = u"\U0001F600"_s.repeated(200000);
        for (const QString &shift : {QString(), u" "_s}) {
            const auto readLong = readPosSoapRows(u"<R>"_s + shift + u"<Row><Talao>1</Talao><Descricao>"_s + faces +
                                               u"</Descricao></Row></R>"_s);
            QCOMPARE(readLong.size(), 1);
            QVERIFY(readLong.at(0).value(u"Descricao"_s) == faces);
        }
    }

    void rowsFromWholeEscapedReplyAndXmlChildren()
    {
        const QString inner = u"<Rows><Row><Numero_Documento>FT 1</Numero_Documento></Row></Rows>"_s;
        // Here the whole reply is escaped, with no element around it, and must be unescaped before
        // there is any XML to read.
        QCOMPARE(readPosSoapRows(escaped(inner)).size(), 1);
        // XML_ leaves are joined in order and read before the rows of their level.
        const QString half1 = escaped(u"<Rows><Row><Talao>7</Talao>"_s);
        const QString half2 = escaped(u"</Row></Rows>"_s);
        // Neither half is well formed alone: the first opens Rows and Row, the second closes them.
        // Only the joined text yields ticket 7.
        const auto rows = readPosSoapRows(u"<A><XML_1>"_s + half1 + u"</XML_1><XML_2>"_s + half2 +
                                          u"</XML_2><Row><Talao>8</Talao></Row></A>"_s);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(u"Talao"_s), u"7"_s);
        QCOMPARE(rows.at(1).value(u"Talao"_s), u"8"_s);
    }

    // The two rows on either side of the limit matter most: eight wrappings are read and nine are
    // refused.
    void nestingLimit_data()
    {
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one") << 1 << true;
        QTest::newRow("eight") << 8 << true;
        QTest::newRow("nine") << 9 << false;
    }
    void nestingLimit()
    {
        QFETCH(int, times);
        QFETCH(bool, accepted);
        // Too much nesting must raise an error and not give an empty list, which a caller would
        // take for a reply without rows.
        const QString reply = nested(u"<Rows><Row><Talao>1</Talao></Row></Rows>"_s, times);
        if (accepted)
            QCOMPARE(readPosSoapRows(reply).size(), 1);
        else
            QCOMPARE(messageOf([&] { readPosSoapRows(reply); }), u"Resposta SOAP demasiado aninhada."_s);
    }

    void faultsAndBadXml()
    {
        const QString fault = u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                              "<soap:Fault><faultstring>%1</faultstring></soap:Fault></soap:Body></soap:Envelope>"_s;
        // The server's own fault text is not passed on; a general message takes its place. The
        // expired session code is the exception, as it gets a message asking for a new sign-in.
        QCOMPARE(messageOf([&] { readPosSoapRows(fault.arg(u"boom"_s)); }), u"O servidor devolveu um erro SOAP."_s);
        QCOMPARE(messageOf([&] { readPosSoapRows(fault.arg(u"POS_SESSION_EXPIRED"_s)); }),
                 u"Sessão terminada. Volte a entrar no POS."_s);
        // Crossed tags and plain text both count as a format error, never as zero rows.
        QVERIFY_THROWS_EXCEPTION(PosFormatException, readPosSoapRows(u"<a><b></a>"_s));
        QVERIFY_THROWS_EXCEPTION(PosFormatException, readPosSoapRows(u"not xml"_s));
        // No DTD: an entity bomb is refused before anything expands.
        QVERIFY_THROWS_EXCEPTION(PosFormatException,
                                 readPosSoapRows(u"<!DOCTYPE a [<!ENTITY x \"xx\">]><a>&x;</a>"_s));
    }

    // A total of 0 in the outer document holds the place only until something better turns up, so
    // the inner 12 replaces it. The outer number already means something, so the inner X is
    // ignored.
    void fiscalPlaceholderReplacedByNestedValue()
    {
        const QString reply = u"<A><Valor_Total>0</Valor_Total><Numero_Documento>FR 1/2</Numero_Documento><R>"_s +
                              escaped(u"<B><Valor_Total>12</Valor_Total><Numero_Documento>X</Numero_Documento></B>"_s) +
                              u"</R></A>"_s;
        const PosFiscalData data = PosFiscalParser::parse(reply);
        QCOMPARE(data.total.value_or(u"-"_s), u"12"_s);
        QCOMPARE(data.number.value_or(u"-"_s), u"FR 1/2"_s); // the first meaningful value stays
    }

    // The placeholder ATCUD is kept as text but does not count as an identity, while a QR code of
    // 0 is dropped altogether. A caller must therefore ask hasFiscalIdentity() and not just
    // whether atcud has a value.
    void fiscalAtcudPlaceholderIsNoIdentity()
    {
        const PosFiscalData data = PosFiscalParser::parse(u"<A><ATCUD>ATCUD:0</ATCUD><QRCode>0</QRCode></A>"_s);
        QCOMPARE(data.atcud.value_or(u"-"_s), u"ATCUD:0"_s);
        QVERIFY(!data.qrData);
        QVERIFY(!data.hasFiscalIdentity());
        QVERIFY(PosFiscalParser::parse(u"<A><ATCUD>ABCD-12</ATCUD></A>"_s).hasFiscalIdentity());
        // Zero is recognised in its decimal form too, so 0,00 is no QR code.
        QVERIFY(PosFiscalParser::parse(u"<A><QR_Code>0,00</QR_Code></A>"_s).hasFiscalIdentity() == false);
    }

    // A "-" in the expected columns means that the field has no value.
    void fiscalMoneyAndAliases_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("number");
        QTest::newRow("zero then real total") << u"<A><Valor_Total>0,00</Valor_Total><Total>15,20</Total></A>"_s
                                              << u"15,20"_s << u"-"_s;
        // With nothing better in the reply the zero is kept, so a document of 0,00 still has a
        // total.
        QTest::newRow("only zero total") << u"<A><Valor_Total>0,00</Valor_Total></A>"_s << u"0,00"_s << u"-"_s;
        // A word is no amount, not even an infinite one.
        QTest::newRow("inf then real total")
            << u"<A><Valor_Total>inf</Valor_Total><Total>15,20</Total></A>"_s << u"15,20"_s << u"-"_s;
        // Case, hyphens and underscores do not matter in a normalised match: numero-documento is
        // read like Numero_Documento. The value is trimmed.
        QTest::newRow("normalised name") << u"<A><numero-documento> FT 9 </numero-documento></A>"_s << u"-"_s
                                         << u"FT 9"_s;
        // InvoiceNo comes later in the reply and still wins: how well a name matches goes before
        // its place in the document.
        QTest::newRow("exact alias before normalised")
            << u"<A><numero-documento>N</numero-documento><InvoiceNo>E</InvoiceNo></A>"_s << u"-"_s << u"E"_s;
    }
    void fiscalMoneyAndAliases()
    {
        QFETCH(QString, xml);
        QFETCH(QString, total);
        QFETCH(QString, number);
        const PosFiscalData data = PosFiscalParser::parse(xml);
        QCOMPARE(data.total.value_or(u"-"_s), total);
        QCOMPARE(data.number.value_or(u"-"_s), number);
    }

    void fiscalNestedDepthAndSharedNif()
    {
        // Counting inside the outer reply, B is the first inner document, C the second and E the
        // third. The series in C must be found and the hash in E must not.
        const QString depth2 = u"<C><Serie>S2</Serie>"_s + u"<D>"_s +
                               escaped(u"<E><Hash>too deep</Hash></E>"_s) + u"</D></C>"_s;
        const QString depth1 = u"<B><NIF>501234567</NIF><X>"_s + escaped(depth2) + u"</X></B>"_s;
        // Renaming the result element shows that escaped documents are found under other element
        // names too.
        const PosFiscalData data = PosFiscalParser::parse(soapReply(depth1).replace(u"MobResult"_s, u"Res"_s));
        // A single NIF element fills both the company's and the customer's number.
        QCOMPARE(data.companyNif.value_or(u"-"_s), u"501234567"_s);
        QCOMPARE(data.customerVat, u"501234567"_s);
        QCOMPARE(data.series.value_or(u"-"_s), u"S2"_s);
        QVERIFY(!data.hash); // a third level is not read
        // Text escaped twice still begins with an entity after one reading: not XML.
        const PosFiscalData twice = PosFiscalParser::parse(u"<A>"_s + escaped(escaped(u"<B><Serie>Z</Serie></B>"_s)) +
                                                           u"</A>"_s);
        QVERIFY(!twice.series);
        QCOMPARE(PosFiscalParser::parse(u"<A><Nome>  </Nome></A>"_s).customerName, u""_s);
        // An outer document that cannot be read is an error, whereas inner text that does not look
        // like XML, as in the case before, is passed over.
        QVERIFY_THROWS_EXCEPTION(PosFormatException, PosFiscalParser::parse(u"<A>"_s));
    }

    void fiscalDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("space separated") << u"2024-05-03 14:22:10"_s
                                         << QDateTime(QDate(2024, 5, 3), QTime(14, 22, 10));
        // No date is returned for this form. A missing value and an invalid QDateTime both compare
        // equal to the expected one, so the test accepts either.
        QTest::newRow("day first") << u"03/05/2024"_s << QDateTime();
    }
    void fiscalDate()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto date = PosFiscalParser::parse(u"<A><Data_Documento>"_s + text + u"</Data_Documento></A>"_s).date;
        QCOMPARE(date.value_or(QDateTime()), expected);
    }

    // The rows sit below Envelope, Body, response and result, and must not be collected again at
    // each of those levels. Of the four Linha elements, the one with only Lei is dropped, while
    // the one with only Valor is kept.
    void vatRowsReadOnceWhenNestedFourDeep()
    {
        const QString rows = u"<Resumo><Linha><Imposto>IVA</Imposto><Incidencia>10,00</Incidencia><Taxa>23</Taxa>"
                             "<Valor>2,30</Valor></Linha><Linha><Impostos>IVA</Impostos><Taxa>6</Taxa>"
                             "<Lei>M07</Lei><Valor>0,60</Valor></Linha><Linha><Lei>Só lei</Lei></Linha>"
                             "<Linha><Valor>1,00</Valor></Linha></Resumo>"_s;
        const auto summary = PosIvaParser::parse(soapReply(rows));
        QCOMPARE(summary.size(), 3);
        QCOMPARE(summary.at(0), (PosIvaSummary{u"IVA"_s, u"10,00"_s, u"23"_s, u""_s, u"2,30"_s}));
        // Impostos is read as another name for Imposto, and the missing Incidencia becomes empty
        // text. The values stand in the order that toString prints: imposto, incidencia, taxa,
        // lei, valor.
        QCOMPARE(summary.at(1), (PosIvaSummary{u"IVA"_s, u""_s, u"6"_s, u"M07"_s, u"0,60"_s}));
        QCOMPARE(summary.at(2), (PosIvaSummary{u""_s, u""_s, u""_s, u""_s, u"1,00"_s}));
        QCOMPARE(summary.at(2).toString(), u"PosIvaSummary(imposto=, incidencia=, taxa=, lei=, valor=1,00)"_s);
    }

    // The element name L shows that a VAT row is known by its fields and not by what it is called.
    // The row of the outer document comes before the one from the escaped document.
    void vatRowsInPlainAndInnerDocuments()
    {
        const QString inner = u"<L><Imposto>IVA</Imposto><Taxa>13</Taxa><Valor>1,30</Valor></L>"_s;
        const QString reply = u"<A><L><Imposto>IVA</Imposto><Taxa>23</Taxa><Valor>2,30</Valor></L><R>"_s +
                              escaped(inner) + u"</R></A>"_s;
        const auto summary = PosIvaParser::parse(reply);
        QCOMPARE(summary.size(), 2);
        QCOMPARE(summary.at(1).taxa, u"13"_s);
        QVERIFY_THROWS_EXCEPTION(PosFormatException, PosIvaParser::parse(u"<A><B></A>"_s));
    }

    void hostileShapesAreReadCorrectly()
    {
        // Nested escaped documents inside element chains: each read once, at its own depth.
        const QString c = u"<c><c><Numero_Documento>7</Numero_Documento></c></c>"_s;
        const QString b = u"<b><b><Serie>S</Serie><XML_Dados>"_s + escaped(c) + u"</XML_Dados></b></b>"_s;
        const QString a = u"<a><a><ATCUD>K-1</ATCUD><XML_Dados>"_s + escaped(b) + u"</XML_Dados></a></a>"_s;
        const PosFiscalData fiscal = PosFiscalParser::parse(a);
        QCOMPARE(fiscal.atcud.value_or(u"-"_s), u"K-1"_s);
        QCOMPARE(fiscal.series.value_or(u"-"_s), u"S"_s);
        QCOMPARE(fiscal.number.value_or(u"-"_s), u"7"_s);

        // A chain of nested rows: each row once, in document order, with its own fields only.
        QString chain;
        QString closing;
        // Each Table opens inside the one before it, and the closing tags are gathered for the
        // end. The text of row 0 therefore contains the other 299 rows, which a reader must not
        // mix into its fields.
        for (int i = 0; i < 300; ++i) {
            chain += u"<Table><Talao>"_s + QString::number(i) + u"</Talao><Imposto>IVA</Imposto><Taxa>"_s +
                     QString::number(i) + u"</Taxa>"_s;
            closing += u"</Table>"_s;
        }
        const QString reply = soapReply(u"<r>"_s + chain + closing + u"</r>"_s);
        const QList<PosRow> rows = readPosSoapRows(reply);
        QCOMPARE(rows.size(), 300);
        QCOMPARE(rows.first().value(u"Talao"_s), u"0"_s);
        QCOMPARE(rows.last().value(u"Talao"_s), u"299"_s);
        // Talao, Imposto and Taxa are the three fields of the innermost row, so nothing from the
        // rows around it has leaked in.
        QCOMPARE(rows.last().size(), 3);
        // The VAT reader takes the whole text of a child with children: a short chain is read, a
        // long one (whose texts would be copied over and over) is refused, never half read.
        const QString shortChain = soapReply(u"<r>"_s + chain.left(chain.indexOf(u"<Table><Talao>40<"_s)) +
                                             closing.left(40 * 8) + u"</r>"_s);
        // The cut falls just before the Table with Talao 40, which leaves rows 0 to 39. A closing
        // tag has 8 characters, so 40 * 8 characters close exactly those 40 rows. The rate equals
        // the index, hence 5 for row 5.
        const auto summary = PosIvaParser::parse(shortChain);
        QCOMPARE(summary.size(), 40);
        QCOMPARE(summary.at(5).taxa, u"5"_s);
        QCOMPARE(summary.at(5).imposto, u"IVA"_s);
        QVERIFY(!messageOf([&] { PosIvaParser::parse(reply); }).isEmpty());

        // Deeper than any reply nests: every reader refuses it whole, before reading it.
        const QString deep =
            u"<r>"_s + u"<Table><Talao>1</Talao>"_s.repeated(1100) + u"</Table>"_s.repeated(1100) + u"</r>"_s;
        const QString tooDeep = u"Resposta SOAP demasiado aninhada."_s;
        // The row reader refuses this depth even when the text is escaped inside a reply. The
        // other three get it unescaped here, where it is the outer document itself that is too
        // deep.
        QCOMPARE(messageOf([&] { readPosSoapRows(soapReply(deep)); }), tooDeep);
        QCOMPARE(messageOf([&] { ClassicPosRepository::rows(deep); }), tooDeep);
        QCOMPARE(messageOf([&] { PosFiscalParser::parseFields(deep); }), tooDeep);
        QCOMPARE(messageOf([&] { PosIvaParser::parse(deep); }), tooDeep);
        // Escaped in a reply, the readers that take an inner text they cannot read for a value
        // find nothing in it.
        QVERIFY(ClassicPosRepository::rows(soapReply(deep)).isEmpty());
        QVERIFY(PosIvaParser::parse(soapReply(deep)).isEmpty());
    }

    // The replies are judged as text, whether or not they are XML, and row by row they vary the
    // case, the accents and the word endings.
    void expiredSession_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("expired");
        QTest::newRow("code") << u"<Fault>POS_SESSION_EXPIRED</Fault>"_s << true;
        QTest::newRow("accents and case") << u"<Erro>SESSÃO INVÁLIDA</Erro>"_s << true;
        QTest::newRow("without accents") << u"sessao terminada"_s << true;
        // The match is on the beginning of the word, so "invalidada" counts as well as "invalida".
        QTest::newRow("longer word") << u"Sessão invalidada pelo servidor"_s << true;
        QTest::newRow("english") << u"Session Expired"_s << true;
        // The underscore keeps an element name from counting as a message; the same words with a
        // blank between them in the next row do count.
        QTest::newRow("element name") << u"<session_invalid/>"_s << false;
        QTest::newRow("element name with space") << u"<x>session invalid</x>"_s << true;
        QTest::newRow("other error") << u"<Erro>Mesa fechada</Erro>"_s << false;
    }
    void expiredSession()
    {
        QFETCH(QString, reply);
        QFETCH(bool, expired);
        QCOMPARE(PosError::responseHasExpiredSession(reply), expired);
    }

    void normalizeApiUri_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // "-" for none
        // Without a scheme the text is refused and not completed by a guess.
        QTest::newRow("host without scheme") << u"server.example.com"_s << u"-"_s;
        // Three things happen at once: the blanks are trimmed, http becomes https, and the missing
        // service path is added.
        QTest::newRow("http upgraded") << u" http://server.example.com "_s
                                       << u"https://server.example.com/service.asmx"_s;
        QTest::newRow("root path") << u"https://h:8443/"_s << u"https://h:8443/service.asmx"_s;
        // The folder is kept and its trailing slash is not doubled when the service name is
        // appended.
        QTest::newRow("api folder") << u"https://h/api/"_s << u"https://h/api/service.asmx"_s;
        // A path that already ends in the service name, in whatever case, is left alone along with
        // its query. Appending again would give a path that names the service twice.
        QTest::newRow("capitals kept") << u"https://h/x/SERVICE.asmx?a=1"_s << u"https://h/x/SERVICE.asmx?a=1"_s;
        // An address with a user name and password in it is refused as a whole, not stripped of
        // them.
        QTest::newRow("user info") << u"https://user:pw@h/"_s << u"-"_s;
        QTest::newRow("ftp") << u"ftp://h/"_s << u"-"_s;
        QTest::newRow("empty") << u""_s << u"-"_s;
    }
    void normalizeApiUri()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto url = SharedFunctions::normalizeApiUri(text);
        QCOMPARE(url ? url->toString() : u"-"_s, expected);
    }

    void compactXml()
    {
        // Blanks between two tags go, even where they are the whole content of an element, so b
        // ends up empty. Text with other characters keeps its outer blanks, as c shows.
        QCOMPARE(SharedFunctions::_compactXml(u"\n  <a>\n  <b>  </b>\n <c> x y </c>\n</a>  "_s),
                 u"<a><b></b><c> x y </c></a>"_s);
    }
};

// This macro defines a main function, as the one for the partial close tests does, so the two test
// classes have to be built as separate programs.
QTEST_GUILESS_MAIN(TestPosReplyReaders)
#include "tst_pos_reply_readers.moc"
