/*
 * Checks what PosTemporaryService and PosCommandService put on the wire and how they judge the
 * replies, using a FakeBackoffice server held by the test class. A service call runs to its end
 * through vlRun, the server records the request and answers through a handler or a failure queued
 * with failNext, and the test then looks at the result and the recorded requests. The default
 * handlers echo the request's own ComId, operation and table, and the echo tests alter one element
 * of that reply. failureOf turns an outcome into text, so data rows can state refusal or
 * acceptance in one column. The reply-shape tests pass text straight to parseResponse, without the
 * server.
 */
#include "fake_backoffice.h"
#include "fake_platform.h"
#include "pos_test_fixture.h"
#include "fake_pos_backoffice.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_exception.h"
#include "platform/platform_registry.h"
#include "pos/core/pos_command_service.h"
#include "pos/core/pos_entry_xml.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_session_expired_exception.h"
#include "pos/core/pos_temporary_service.h"
#include "test_helpers.h"

#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;
using Reply = FakeSoapReply;
using Fields = QList<QPair<QString, QString>>;

namespace {

// Marks a field that elementsXml must leave out altogether. An empty string is a different case:
// it still writes the element, with nothing inside, and the "no line list" and "empty line list"
// rows depend on that difference.
const QString absent = u"<absent>"_s;

// Values go in verbatim, because Lines carries markup of its own. Plain text that may hold an
// ampersand or a less-than sign must therefore be escaped by the caller, as commandAckFields does
// for Name and Phone.
QString elementsXml(const Fields &fields)
{
    QString xml;
    for (const auto &[name, value] : fields) {
        if (value != absent)
            xml += u'<' + name + u'>' + value + u"</"_s + name + u'>';
    }
    return xml;
}

// Works on its own copy of the list, so the caller's fields stay as they were. A name that is not
// in the list changes nothing and raises no error, so a misspelt element in a data row would
// quietly test the unaltered reply.
Fields withOverride(Fields fields, const QString &name, const QString &value)
{
    for (auto &field : fields) {
        if (field.first == name)
            field.second = value;
    }
    return fields;
}

// The two lines differ on purpose in what they leave out: the first has no Valor and the second no
// Quantidade, which lets entryLinesAreRead check the value used for a missing element. The blanks
// around CAFE check trimming.
const QString sampleLines =
    u"<Line><Numero_Linha>1</Numero_Linha><Numero_Linha_Documento>11</Numero_Linha_Documento>"
    "<Referencia> CAFE </Referencia><Descricao>Café</Descricao><Quantidade>2</Quantidade></Line>"
    "<Line><Numero_Linha>2</Numero_Linha><Numero_Linha_Documento>12</Numero_Linha_Documento>"
    "<Referencia>AGUA</Referencia><Valor>1,20</Valor><Flavours>sem gelo</Flavours><Lei>L1</Lei></Line>"_s;

// The acknowledgement a conforming server gives for an entry request.
Fields entryAckFields(const FakeSoapRequest &request)
{
    // Table is echoed as it arrived, which is after the service has normalised it: a call for
    // table 007 is sent, and so acknowledged, as 7.
    return {{u"Entry_Contract"_s, u"1"_s},
            {u"Status"_s, u"OK"_s},
            {u"ComId"_s, request.job.value(u"ComId"_s)},
            {u"Entry_Operation"_s, request.job.value(u"Query"_s)},
            {u"Table"_s, request.field(u"Table"_s)},
            {u"Lines"_s, sampleLines}};
}

// Name and Phone are read from the request already decoded, so they are escaped again before they
// enter the reply. Without that, a name such as the one in typedValuesArriveIntact would break the
// reply's XML.
Fields commandAckFields(const FakeSoapRequest &request)
{
    return {{u"Command_Contract"_s, u"1"_s},
            {u"Status"_s, u"OK"_s},
            {u"ComId"_s, request.job.value(u"ComId"_s)},
            {u"Operation"_s, request.job.value(u"Query"_s)},
            {u"Table"_s, request.field(u"Table"_s)},
            {u"Talao"_s, u"120"_s},
            {u"Name"_s, Reply::escape(request.field(u"Name"_s))},
            {u"Phone"_s, Reply::escape(request.field(u"Phone"_s))}};
}

Reply echoEntry(const FakeSoapRequest &request)
{
    return Reply::xml(u"<PosEntry>"_s + elementsXml(entryAckFields(request)) + u"</PosEntry>"_s);
}

Reply echoCommand(const FakeSoapRequest &request)
{
    return Reply::xml(u"<PosCommand>"_s + elementsXml(commandAckFields(request)) + u"</PosCommand>"_s);
}

// The acknowledgement wrapped `levels` times as escaped XML inside result elements.
QString nested(QString text, int levels)
{
    // Each pass escapes the whole text so far, including the escapes of earlier passes, so a
    // reader has to decode and parse once more for each level. With levels 0 the text comes back
    // unchanged.
    for (int i = 0; i < levels; ++i)
        text = u"<Result>"_s + Reply::escape(text) + u"</Result>"_s;
    return text;
}

// ComId C1, operation Read and table 7 are the arguments that entryReplyShapes hands to
// parseResponse, so they have to change together. The constant must stay below sampleLines, since
// objects in one source file are initialised in the order of their definitions and this one is
// built from the other.
const QString plainAck = u"<PosEntry><Entry_Contract>1</Entry_Contract><Status>OK</Status><ComId>C1</ComId>"
                         "<Entry_Operation>Read</Entry_Operation><Table>7</Table><Lines>"_s +
                         sampleLines + u"</Lines></PosEntry>"_s;

// Runs a service task and returns its failure as text, or the accepted marker if nothing was
// thrown; the task's own result is dropped. Only what surfaces inside vlRun is caught, because the
// argument has been evaluated before the try block is entered. Exceptions outside the four listed
// types pass through to the caller.
template <typename T> QString failureOf(QCoro::Task<T> task)
{
    // Handlers are tried from top to bottom, so a more specific exception type has to stand before
    // any type it derives from, or its own text would never be produced.
    try {
        vlRun(std::move(task));
    } catch (const PosSessionExpiredException &) {
        return u"session-expired"_s;
    } catch (const PosArgumentException &error) {
        return u"argument:"_s + error.name();
    } catch (const PosException &error) {
        return error.message();
    } catch (const VelmoraException &error) {
        return error.code() + u": "_s + error.text();
    }
    return u"<accepted>"_s;
}

// Counterpart for calls that return at once, such as parseResponse. A lambda cannot be deduced as
// a QCoro::Task, so it selects this overload. Both overloads must word failures alike, because
// unsendableCharactersAreRefused compares the two against one expected string.
QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const PosSessionExpiredException &) {
        return u"session-expired"_s;
    } catch (const PosArgumentException &error) {
        return u"argument:"_s + error.name();
    } catch (const PosException &error) {
        return error.message();
    } catch (const VelmoraException &error) {
        return error.code() + u": "_s + error.text();
    }
    return u"<accepted>"_s;
}

} // namespace

// QtTest calls initTestCase once and init before each test function and each of its data rows, and
// pairs a function with the one of the same name ending in _data. The tests count recorded
// requests from zero, so a row must not see what an earlier row sent.
class TestPosEntryServices : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    // Held as a member so that what PosTestFixture::reset returns stays alive for the whole test;
    // init replaces it before each row.
    FakePlatform _platform{};

    // The company and user names contain an ampersand and angle brackets, so every entry request
    // also exercises escaping of session data. The last group of the session id, 0305e82c3301, is
    // the prefix that goldenEnvelopes expects at the start of a ComId. The server's address is
    // read on each call, so the server must have been started.
    GlobalData session() const
    {
        return GlobalData(u"EMP & Cª"_s, u"3f2504e0-4f89-41d3-9a0c-0305e82c3301"_s, u"PT"_s, u"PT"_s, u"ana<b>"_s,
                          u"1"_s, u"Empresa"_s, QString(), QString(), u"1"_s, QString(), _server.baseUrl());
    }

private Q_SLOTS:
    // A failure here makes QtTest skip all the test functions, so a server that cannot start is
    // reported once with its own error text.
    void initTestCase()
    {
        QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString()));
    }

    void init()
    {
        _platform = PosTestFixture::reset(_server);
        // Long enough for a loaded machine, short enough for the silent-server cases.
        VlTimings::current().posRequest = std::chrono::milliseconds(1500);
        // Installed afresh for each row because entryEchoChecks, commandEchoChecks and the
        // stateful point of sale put other handlers in their place.
        _server.setHandler(u"POS.Entry"_s, echoEntry);
        _server.setHandler(u"POS.Command"_s, echoCommand);
    }

    void escaping_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("attribute");
        // The greater-than sign stays as it is in both forms, the double quote is escaped only for
        // attributes, and the apostrophe is left alone, which is enough while attributes are
        // delimited by double quotes.
        QTest::newRow("markup") << u"a<b>&\"c'"_s << u"a&lt;b>&amp;\"c'"_s << u"a&lt;b>&amp;&quot;c'"_s;
        // XML forbids two closing brackets followed by a greater-than sign in character data, so
        // the sign is escaped exactly there. After a single bracket, as in the second half of the
        // value, it stays.
        QTest::newRow("cdata end") << u"x]]>y]>z"_s << u"x]]&gt;y]>z"_s << u"x]]&gt;y]>z"_s;
        QTest::newRow("tab and line breaks") << u"A\tB\nC\rD"_s << u"A\tB\nC\rD"_s << u"A\tB\nC\rD"_s;
        // DEL and the C1 controls become hexadecimal references, with U+0085 as the exception that
        // is written as itself.
        QTest::newRow("C1 controls") << u"\u007F\u0084\u0085\u0086\u009F"_s << u"&#x7F;&#x84;\u0085&#x86;&#x9F;"_s
                                     << u"&#x7F;&#x84;\u0085&#x86;&#x9F;"_s;
        QTest::newRow("plain") << u"Café 12,50"_s << u"Café 12,50"_s << u"Café 12,50"_s;
    }
    void escaping()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(QString, attribute);
        QCOMPARE(PosEntryXml::text(value), text);
        QCOMPARE(PosEntryXml::attribute(value), attribute);
    }

    // The C0 controls but tab and line breaks, U+FFFE, U+FFFF and a lone surrogate cannot be
    // written in XML 1.0 even as references: the shared check refuses them, naming the character,
    // and the entry and command services send nothing.
    void unsendableCharactersAreRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("character");
        QTest::newRow("0x01") << u"A\u0001B"_s << u"U+0001"_s;
        QTest::newRow("group separator 0x1D") << u"01056012\u001D10AB"_s << u"U+001D"_s;
        QTest::newRow("vertical tab 0x0B") << u"CA\u000BFE"_s << u"U+000B"_s;
        QTest::newRow("U+FFFF") << (u"CAFE"_s + QChar(0xFFFF)) << u"U+FFFF"_s;
        QTest::newRow("lone surrogate") << (QChar(0xD83D) + u"CAFE"_s) << u"U+D83D"_s;
    }
    void unsendableCharactersAreRefused()
    {
        QFETCH(QString, value);
        QFETCH(QString, character);
        const QString expected = u"INVALID_REQUEST: Um dos valores contém um carácter que não pode ser enviado (%1). "
                                 u"Retire-o e tente novamente."_s.arg(character);
        QCOMPARE(failureOf([&] { PosEntryXml::text(value); }), expected);
        QCOMPARE(failureOf([&] { PosEntryXml::attribute(value); }), expected);
        // The bad character travels as the reference here and as the card name in the next call;
        // both must fail with the same text as the bare escaping functions.
        QCOMPARE(failureOf(PosTemporaryService::insertTemporary(u"I"_s, session(), u"3"_s, u"00"_s, 1, value)),
                 expected);
        QCOMPARE(failureOf(PosCommandService::registerCard(session(), u"3"_s, value, u"91"_s)), expected);
        // Lets the event loop run for a moment, so that a request sent by mistake would have time
        // to reach the server before the list is found empty.
        QTest::qWait(20);
        QVERIFY(_server.requests().isEmpty());
    }

    // The kind numbers are the case labels of the switch in goldenEnvelopes, so the two have to be
    // kept in step.
    void goldenEnvelopes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected"); // the body on the wire, with {C} for the ComId
        // The session id is split over two adjacent literals, which the compiler joins. The braces
        // around C hold the place of the ComId, a value known only once the request has been sent.
        const QString head = u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                             "<Mob xmlns=\"http://velmora.example/backoffice/\"><Session>3f2504e0-4f89-41d3-9a0c-"
                             "0305e82c3301</Session><job><xml ComId=\"{C}\">"_s;
        const QString tail = u"</xml></job></Mob></soap:Body></soap:Envelope>"_s;
        // A read still sends the complete set of elements: command I, an empty reference, quantity
        // 1.000 and zero price and discount. Table 007 goes out as 7.
        QTest::newRow("entry read") << 0
                                    << head +
                                           u"<Action>POS.Entry</Action><Version>1.0</Version><Query>Read</Query>"
                                           "<Empresa>EMP &amp; Cª</Empresa><User>ana&lt;b></User><Table>7</Table>"
                                           "<Command>I</Command><Reference></Reference><Quantity>1.000</Quantity>"
                                           "<Price>0</Price><Discount>0</Discount><Position>00</Position>"
                                           "<RequestId>{C}</RequestId>"_s +
                                           tail;
        // Shows the normalising of typed values: table " 0042 " becomes 42, the integer quantity
        // 12 becomes 12.000, and the reference loses its outer blanks before it is escaped.
        QTest::newRow("entry insert") << 1
                                      << head +
                                             u"<Action>POS.Entry</Action><Version>1.0</Version><Query>Insert</Query>"
                                             "<Empresa>EMP &amp; Cª</Empresa><User>ana&lt;b></User><Table>42</Table>"
                                             "<Command>E</Command><Reference>A&lt;&amp;\"]]&gt;</Reference>"
                                             "<Quantity>12.000</Quantity><Price>1.5</Price><Discount>10</Discount>"
                                             "<Position>-1</Position><RequestId>{C}</RequestId>"_s +
                                             tail;
        // Table 0 must survive the removal of leading zeros as a single 0 and not turn into an
        // empty element.
        QTest::newRow("entry commit") << 2
                                      << head +
                                             u"<Action>POS.Entry</Action><Version>1.0</Version><Query>Commit</Query>"
                                             "<Empresa>EMP &amp; Cª</Empresa><User>ana&lt;b></User><Table>0</Table>"
                                             "<Command>I</Command><Reference></Reference><Quantity>1.000</Quantity>"
                                             "<Price>0</Price><Discount>0</Discount><Position>00</Position>"
                                             "<RequestId>{C}</RequestId>"_s +
                                             tail;
        // A command request carries no Empresa or User, and a read keeps Name and Phone as empty
        // elements. Table 015 goes out as 15.
        QTest::newRow("command read") << 3
                                      << head +
                                             u"<Action>POS.Command</Action><Version>1.0</Version><Query>Read</Query>"
                                             "<Table>15</Table><Name></Name><Phone></Phone>"
                                             "<RequestId>{C}</RequestId>"_s +
                                             tail;
        QTest::newRow("command register")
            << 4
            << head +
                   u"<Action>POS.Command</Action><Version>1.0</Version><Query>Register</Query>"
                   "<Table>15</Table><Name>Zé &lt;\"Tó\"> &amp; Cª</Name><Phone>+351 912</Phone>"
                   "<RequestId>{C}</RequestId>"_s +
                   tail;
    }
    void goldenEnvelopes()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        const GlobalData data = session();
        // There is no default case: an unknown kind would send nothing and fail at the check for
        // exactly one request.
        switch (kind) {
        case 0:
            vlRun(PosTemporaryService::readTemporary(data, u"007"_s, u"00"_s));
            break;
        case 1:
            vlRun(PosTemporaryService::insertTemporary(u"E"_s, data, u" 0042 "_s, u"-1"_s, 12, u" A<&\"]]> "_s,
                                                       u"1.5"_s, u"10"_s));
            break;
        case 2:
            vlRun(PosTemporaryService::commitTemporary(data, u"0"_s, u"00"_s));
            break;
        case 3:
            vlRun(PosCommandService::read(data, u"015"_s));
            break;
        case 4:
            vlRun(PosCommandService::registerCard(data, u"15"_s, u"  Zé <\"Tó\"> & Cª "_s, u" +351 912 "_s));
            break;
        }
        const auto requests = _server.requests();
        // Has to come before first(), which must not be called on an empty list; a failing
        // QCOMPARE leaves the test function at once.
        QCOMPARE(requests.size(), 1);
        const QString comId = requests.first().job.value(u"ComId"_s);
        QVERIFY(comId.startsWith(u"0305e82c3301"_s));
        QCOMPARE(requests.first().field(u"RequestId"_s), comId);
        // The body is compared as a whole, so element order, spacing and escaping are all part of
        // what is fixed here. The actual ComId is put in at both places, the attribute and
        // RequestId. The replacement works on a copy, since replace changes the string it is
        // called on.
        QCOMPARE(QString::fromUtf8(requests.first().rawBody), QString(expected).replace(u"{C}"_s, comId));
    }

    // Follows special characters the whole way round: escaped by the service, decoded by the
    // server, escaped again in the echo and decoded by the reply parser. The registration must
    // then hold the same text that was typed.
    void typedValuesArriveIntact()
    {
        const QString name = u"Ana <\"Zé\"> & 'Filhos' ]]>"_s;
        const auto registration = vlRun(PosCommandService::registerCard(session(), u"3"_s, name, u"<91> & 2"_s));
        // value(0) gives a default request if none was recorded, so a missing request shows up as
        // a failed comparison and not as an invalid access.
        const auto request = _server.requests().value(0);
        QCOMPARE(request.field(u"Name"_s), name);
        QCOMPARE(request.field(u"Phone"_s), u"<91> & 2"_s);
        QCOMPARE(request.job.value(u"Session"_s), u"3f2504e0-4f89-41d3-9a0c-0305e82c3301"_s);
        QCOMPARE(registration.name, name);
        QCOMPARE(registration.phone, u"<91> & 2"_s);

        vlRun(PosTemporaryService::insertTemporary(u"I"_s, session(), u"3"_s, u"00"_s, 1, u"REF&<1>"_s));
        // Index 1, because the registration above is still in the list as the first request.
        const auto insert = _server.requests().value(1);
        QCOMPARE(insert.field(u"Reference"_s), u"REF&<1>"_s);
        QCOMPARE(insert.field(u"Empresa"_s), u"EMP & Cª"_s);
        QCOMPARE(insert.field(u"User"_s), u"ana<b>"_s);
    }

    void entryLinesAreRead()
    {
        const auto result = vlRun(PosTemporaryService::readTemporary(session(), u"7"_s, u"00"_s));
        QCOMPARE(result.operation(), u"Read"_s);
        const auto lines = result.lines();
        QCOMPARE(lines.size(), 2);
        // The reply has blanks around CAFE, so this also checks that values are trimmed.
        QCOMPARE(lines[0].referencia, u"CAFE"_s);
        QCOMPARE(lines[0].numeroLinhaDocumento, u"11"_s);
        QCOMPARE(lines[0].quantidade, u"2"_s);
        // Valor is missing from the first line and Quantidade from the second; both must read as
        // "0". A value that is present stays text as received, so "1,20" keeps its comma.
        QCOMPARE(lines[0].valor, u"0"_s);
        QCOMPARE(lines[1].valor, u"1,20"_s);
        QCOMPARE(lines[1].quantidade, u"0"_s);
        QCOMPARE(lines[1].flavours, u"sem gelo"_s);
        QCOMPARE(lines[1].lei, u"L1"_s);
    }

    // Against the stateful point of sale: a repeated insert is taken once, and the commit moves
    // the temporary lines onto the table's ticket.
    void temporaryLinesBecomeTicketLines()
    {
        FakePosBackoffice pos;
        // The 80 given here is a price in hundredths: the temporary line read back further down
        // shows it as "0.80".
        pos.addProduct({u"CAFE"_s, u"Café"_s, 80, 23, QString()});
        pos.install(_server);
        // The server carries out the first insert but its reply is lost, so the service sends it
        // again. That gives two requests but one commit, and the quantity stays 2 where a second
        // booking would add to it.
        _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
        auto result = vlRun(PosTemporaryService::insertTemporary(u"I"_s, session(), u"04"_s, u"00"_s, 2, u"CAFE"_s));
        QCOMPARE(_server.requests().size(), 2);
        QCOMPARE(pos.commits(u"POS.Entry"_s), 1);
        QCOMPARE(result.lines().size(), 1);
        QCOMPARE(result.lines()[0].quantidade, u"2"_s);
        // The insert was made for table "04", yet the line is found under "4", the form that was
        // sent.
        QCOMPARE(pos.temporaryLines(u"4"_s).size(), 1);
        // Inserting alone must not open a ticket; only the commit below does that.
        QVERIFY(!pos.openTicketOf(u"4"_s));

        result = vlRun(PosTemporaryService::readTemporary(session(), u"4"_s, u"00"_s));
        QCOMPARE(result.lines().value(0).valor, u"0.80"_s);
        result = vlRun(PosTemporaryService::commitTemporary(session(), u"4"_s, u"00"_s));
        // The commit answers the lines it registered.
        QCOMPARE(result.lines().size(), 1);
        QCOMPARE(result.lines()[0].referencia, u"CAFE"_s);
        QVERIFY(pos.temporaryLines(u"4"_s).isEmpty());
        const auto ticket = pos.openTicketOf(u"4"_s);
        // Stops the test before the pointer-like result is dereferenced if the commit opened no
        // ticket.
        QVERIFY(ticket);
        QCOMPARE(ticket->lines.size(), 1);
        QCOMPARE(ticket->lines[0].reference, u"CAFE"_s);
        QCOMPARE(ticket->lines[0].quantity, 2);

        const auto card = vlRun(PosCommandService::registerCard(session(), u"4"_s, u"Zé & <Filhos>"_s, u"912"_s));
        QCOMPARE(card.name, u"Zé & <Filhos>"_s);
        QCOMPARE(vlRun(PosCommandService::read(session(), u"004"_s)).phone, u"912"_s);
        // value_or supplies an empty pair when no card is stored, so that case fails on the name
        // comparison.
        QCOMPARE(pos.commandCard(u"4"_s).value_or(QPair<QString, QString>()).first, u"Zé & <Filhos>"_s);
    }

    // A request whose reply was lost goes out once more, byte for byte, and is then accepted.
    void singleRetryUnderSameComId_data()
    {
        QTest::addColumn<bool>("command");
        QTest::addColumn<QString>("failure");
        // Crosses both services with the four failures, giving eight rows. The service text
        // already ends in a comma and a blank, which addRow puts in front of the description
        // through its printf-style format.
        for (bool command : {false, true}) {
            const char *service = command ? "command, " : "entry, ";
            QTest::addRow("%sreply dropped after the server took it", service) << command << u"lose"_s;
            QTest::addRow("%sreply cut short", service) << command << u"cut"_s;
            QTest::addRow("%sno answer within the time-out", service) << command << u"silent"_s;
            QTest::addRow("%sblank error reply", service) << command << u"blank"_s;
        }
    }
    void singleRetryUnderSameComId()
    {
        QFETCH(bool, command);
        QFETCH(QString, failure);
        // The failure is queued for one request only, so the second send meets the normal echo
        // handler. In the silent case the row lasts at least the 1500 ms time-out set in init. The
        // last case is a 503 whose body holds only white space, which counts as no answer.
        if (failure == u"lose"_s)
            _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
        else if (failure == u"cut"_s)
            _server.failNext(Reply::withMode(Reply::Mode::CutMidReply));
        else if (failure == u"silent"_s)
            _server.failNext(Reply::withMode(Reply::Mode::NeverAnswer));
        else
            _server.failNext(Reply::raw(503, "text/plain", " \r\n"));

        if (command) {
            const auto registration = vlRun(PosCommandService::registerCard(session(), u"8"_s, u"Rui"_s, u"91"_s));
            QCOMPARE(registration.name, u"Rui"_s);
        } else {
            const auto result =
                vlRun(PosTemporaryService::insertTemporary(u"I"_s, session(), u"8"_s, u"00"_s, 2, u"CAFE"_s));
            // The 2 here is the number of lines in sampleLines, which the echo handler returns for
            // any insert; it has nothing to do with the quantity of 2 in the call.
            QCOMPARE(result.rows().size(), 2);
        }
        const auto requests = _server.requests();
        QCOMPARE(requests.size(), 2);
        // Equal bytes mean the retry was not built anew with another ComId. An unchanged ComId is
        // what lets a server recognise the second send as the same operation and not book it
        // twice.
        QCOMPARE(requests[1].rawBody, requests[0].rawBody);
        QCOMPARE(requests[1].job.value(u"ComId"_s), requests[0].job.value(u"ComId"_s));
        QCOMPARE(requests[1].field(u"RequestId"_s), requests[0].job.value(u"ComId"_s));
    }

    void noThirdSend_data()
    {
        QTest::addColumn<bool>("command");
        QTest::addColumn<QString>("expected");
        QTest::newRow("entry") << false << u"Sem confirmação da entrada pelo servidor."_s;
        QTest::newRow("command") << true << u"Sem resposta ao registo da comanda."_s;
    }
    void noThirdSend()
    {
        QFETCH(bool, command);
        QFETCH(QString, expected);
        // Two losses use up both sends. A third send would reach the echo handler and be accepted,
        // so it would fail the text comparison as well as the count.
        _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
        _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
        const QString failure = command ? failureOf(PosCommandService::read(session(), u"8"_s))
                                        : failureOf(PosTemporaryService::commitTemporary(session(), u"8"_s, u"00"_s));
        QCOMPARE(failure, expected);
        QCOMPARE(_server.requests().size(), 2);
    }

    // Replies that came are never sent again, whatever they hold.
    void answeredRequestsAreNotRepeated_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("expected");
        // An error status does not by itself lead to a retry: this 500 has a fault in its body and
        // is final, while the blank 503 in singleRetryUnderSameComId is sent again.
        QTest::newRow("SOAP fault with status 500") << 0 << u"O Vuvo_Dud devolveu um erro. Erro interno"_s;
        // A blank body with status 200 counts as an answer. The text is the same as after two lost
        // replies, so only the request count tells the two cases apart.
        QTest::newRow("blank 200 reply") << 1 << u"Sem confirmação da entrada pelo servidor."_s;
        QTest::newRow("expired session") << 2 << u"session-expired"_s;
    }
    void answeredRequestsAreNotRepeated()
    {
        QFETCH(int, reply);
        QFETCH(QString, expected);
        // In the last reply \xc3\xa3 is the UTF-8 form of ã. The letter o after it is not a
        // hexadecimal digit, so the escape ends where it should.
        if (reply == 0)
            _server.failNext(Reply::fault(u"Erro interno"_s));
        else if (reply == 1)
            _server.failNext(Reply::raw(200, "text/xml", " \n"));
        else
            _server.failNext(Reply::raw(200, "text/xml; charset=utf-8", "<Erro>Sess\xc3\xa3o expirada</Erro>"));
        QCOMPARE(failureOf(PosTemporaryService::readTemporary(session(), u"4"_s, u"00"_s)), expected);
        QCOMPARE(_server.requests().size(), 1);
    }

    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("expected");
        const QString tableText = u"Mesa/comanda deve ter até 6 dígitos numéricos."_s;
        QTest::newRow("seven digits") << u"Read"_s << u"1234567"_s << u"I"_s << 1 << tableText;
        // The table is trimmed before it is checked, so a single blank counts as empty.
        QTest::newRow("empty table") << u"Read"_s << u" "_s << u"I"_s << 1 << tableText;
        QTest::newRow("sign") << u"Read"_s << u"-1"_s << u"I"_s << 1 << tableText;
        QTest::newRow("not digits") << u"Read"_s << u"1a"_s << u"I"_s << 1 << tableText;
        QTest::newRow("unknown operation") << u"Delete"_s << u"1"_s << u"I"_s << 1 << u"argument:operation"_s;
        QTest::newRow("unknown command") << u"Insert"_s << u"1"_s << u"X"_s << 1 << u"argument:command"_s;
        QTest::newRow("zero to insert") << u"Insert"_s << u"1"_s << u"I"_s << 0 << u"argument:quantity"_s;
        // One above the largest quantity, 999999, which the last row accepts together with the
        // largest six-digit table.
        QTest::newRow("too many to remove") << u"Insert"_s << u"1"_s << u"E"_s << 1000000 << u"argument:quantity"_s;
        QTest::newRow("zero with R is sent") << u"Insert"_s << u"1"_s << u"R"_s << 0 << u"<accepted>"_s;
        QTest::newRow("largest quantity") << u"Insert"_s << u"999999"_s << u"I"_s << 999999 << u"<accepted>"_s;
    }
    void refusedBeforeSending()
    {
        QFETCH(QString, operation);
        QFETCH(QString, table);
        QFETCH(QString, command);
        QFETCH(int, quantity);
        QFETCH(QString, expected);
        // The request is filled in by hand and passed to _request because the read, insert and
        // commit calls choose the operation themselves, so "Delete" could not be tried through
        // them. The remaining fields hold valid values, leaving the row's own values to decide the
        // outcome.
        PosEntryRequest request;
        request.table = table;
        request.operation = operation;
        request.position = u"00"_s;
        request.command = command;
        request.quantity = quantity;
        request.reference = u"CAFE"_s;
        QCOMPARE(failureOf(PosTemporaryService::_request(session(), request)), expected);
        // A refusal must happen before anything is sent, so only accepted rows leave a request
        // behind.
        QCOMPARE(_server.requests().size(), expected == u"<accepted>"_s ? 1 : 0);
    }

    void nameAndPhoneLength_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("expected");
        const QString tooLong = u"Nome e telefone permitem até 50 caracteres."_s;
        // The limit counts characters and not bytes: fifty é take 100 bytes in UTF-8 and are still
        // accepted.
        QTest::newRow("50 characters") << QString(50, u'é') << u"91"_s << u"<accepted>"_s;
        // 54 characters as typed but 50 once the outer blanks are gone, so the length is measured
        // after trimming.
        QTest::newRow("50 after trimming") << u"  "_s + QString(50, u'a') + u"  "_s << u"91"_s << u"<accepted>"_s;
        QTest::newRow("51 characters") << QString(51, u'a') << u"91"_s << tooLong;
        QTest::newRow("51 digits of phone") << u"Rui"_s << QString(51, u'9') << tooLong;
    }
    void nameAndPhoneLength()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, expected);
        QCOMPARE(failureOf(PosCommandService::registerCard(session(), u"1"_s, name, phone)), expected);
        QCOMPARE(_server.requests().size(), expected == u"<accepted>"_s ? 1 : 0);
    }

    // The server's acknowledgement must echo exactly what was asked.
    void entryEchoChecks_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString mismatch = u"A confirmação POS.Entry não corresponde ao pedido."_s;
        QTest::newRow("contract 0") << u"Entry_Contract"_s << u"0"_s << mismatch;
        QTest::newRow("no contract") << u"Entry_Contract"_s << absent << mismatch;
        // Status is compared case-sensitively. A lower-case ok is only a mismatch, while ERRO in
        // the next row is reported as a refusal by the server, with a stock sentence since the
        // reply gives no reason.
        QTest::newRow("status in lower case") << u"Status"_s << u"ok"_s << mismatch;
        QTest::newRow("status ERRO")
            << u"Status"_s << u"ERRO"_s
            << u"O Vuvo_Dud recusou a operação. O servidor recusou a gravação sem dizer porquê."_s;
        QTest::newRow("other ComId") << u"ComId"_s << u"X123"_s << mismatch;
        QTest::newRow("no ComId") << u"ComId"_s << absent << mismatch;
        QTest::newRow("other operation") << u"Entry_Operation"_s << u"Commit"_s << mismatch;
        // The echo is compared as text and not as a number, so 007 does not match the 7 that was
        // sent. Surrounding blanks, on the other hand, are removed first, as the padded row shows.
        QTest::newRow("table with leading zeros") << u"Table"_s << u"007"_s << mismatch;
        QTest::newRow("other table") << u"Table"_s << u"8"_s << mismatch;
        QTest::newRow("table padded with blanks") << u"Table"_s << u" 7 "_s << u"<accepted>"_s;
        // A missing Lines element is an error, while an empty one, in the next row, is a valid
        // answer with no lines.
        QTest::newRow("no line list") << u"Lines"_s << absent << u"Resposta POS.Entry sem lista de linhas."_s;
        QTest::newRow("empty line list") << u"Lines"_s << QString() << u"<accepted>"_s;
        // Each line needs its Numero_Linha_Documento and a reference that is not blank after
        // trimming; one bad line makes the whole reply fail.
        QTest::newRow("line without document line")
            << u"Lines"_s << u"<Line><Numero_Linha>1</Numero_Linha><Referencia>A</Referencia></Line>"_s
            << u"Resposta POS.Entry contém uma linha inválida."_s;
        QTest::newRow("line with blank reference")
            << u"Lines"_s
            << u"<Line><Numero_Linha_Documento>3</Numero_Linha_Documento><Referencia> </Referencia></Line>"_s
            << u"Resposta POS.Entry contém uma linha inválida."_s;
    }
    void entryEchoChecks()
    {
        QFETCH(QString, element);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // Captures by copy because the server keeps the handler after this function returns, until
        // init replaces it; references to the fetched values would then dangle.
        _server.setHandler(u"POS.Entry"_s, [=](const FakeSoapRequest &request) {
            return Reply::xml(u"<PosEntry>"_s + elementsXml(withOverride(entryAckFields(request), element, value)) +
                              u"</PosEntry>"_s);
        });
        QCOMPARE(failureOf(PosTemporaryService::readTemporary(session(), u"007"_s, u"00"_s)), expected);
        QCOMPARE(_server.requests().size(), 1);
    }

    void commandEchoChecks_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString mismatch = u"A confirmação da comanda não corresponde ao pedido."_s;
        QTest::newRow("contract 0") << u"Register"_s << u"Command_Contract"_s << u"0"_s << mismatch;
        QTest::newRow("status FAIL")
            << u"Register"_s << u"Status"_s << u"FAIL"_s
            << u"O Vuvo_Dud recusou a operação. O servidor recusou a gravação sem dizer porquê."_s;
        QTest::newRow("other ComId") << u"Read"_s << u"ComId"_s << u"Z1"_s << mismatch;
        QTest::newRow("other operation") << u"Read"_s << u"Operation"_s << u"Register"_s << mismatch;
        QTest::newRow("card with leading zero") << u"Read"_s << u"Table"_s << u"015"_s << mismatch;
        // Talao is required only when registering, where a blank one counts as missing. The read
        // row further down is accepted without it.
        QTest::newRow("register without ticket")
            << u"Register"_s << u"Talao"_s << absent << u"O servidor não confirmou o talão da comanda."_s;
        QTest::newRow("register with blank ticket")
            << u"Register"_s << u"Talao"_s << u"  "_s << u"O servidor não confirmou o talão da comanda."_s;
        QTest::newRow("read without ticket") << u"Read"_s << u"Talao"_s << absent << u"<accepted>"_s;
        QTest::newRow("register confirmed") << u"Register"_s << u"Talao"_s << u"77"_s << u"<accepted>"_s;
    }
    void commandEchoChecks()
    {
        QFETCH(QString, operation);
        QFETCH(QString, element);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        _server.setHandler(u"POS.Command"_s, [=](const FakeSoapRequest &request) {
            return Reply::xml(u"<PosCommand>"_s + elementsXml(withOverride(commandAckFields(request), element, value)) +
                              u"</PosCommand>"_s);
        });
        // The data row's operation only selects which service call is made. The request then
        // carries that operation, so an untouched echo always agrees with it.
        const QString failure = operation == u"Read"_s
                                    ? failureOf(PosCommandService::read(session(), u"15"_s))
                                    : failureOf(PosCommandService::registerCard(session(), u"15"_s, u"Rui"_s, u"9"_s));
        QCOMPARE(failure, expected);
    }

    // Where the acknowledgement sits in the reply, and how many there are.
    void entryReplyShapes_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");
        const QString notConfirmed = u"O servidor não confirmou o contrato POS.Entry."_s;
        QTest::newRow("plain") << plainAck << u"<accepted>"_s;
        QTest::newRow("escaped in a result element")
            << u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><MobResponse>"
               "<MobResult>"_s +
                   Reply::escape(plainAck) + u"</MobResult></MobResponse></soap:Body></soap:Envelope>"_s
            << u"<accepted>"_s;
        QTest::newRow("whole reply escaped") << u"  "_s + Reply::escape(plainAck) << u"<accepted>"_s;
        // The cut after 40 characters falls inside the closing tag of Entry_Contract, between
        // "Contr" and "act", so neither part is well-formed alone and they must be joined before
        // parsing. The text is cut first and escaped afterwards, so no entity is split.
        QTest::newRow("split over XML_ elements")
            << u"<R><XML_1>"_s + Reply::escape(plainAck.left(40)) + u"</XML_1><XML_2>"_s +
                   Reply::escape(plainAck.mid(40)) + u"</XML_2></R>"_s
            << u"<accepted>"_s;
        // Six levels of wrapping are the most that is unwrapped; the seventh, in the next row,
        // gives an error of its own and not the one for a missing acknowledgement.
        QTest::newRow("six levels deep") << nested(plainAck, 6) << u"<accepted>"_s;
        QTest::newRow("seven levels deep") << nested(plainAck, 7) << u"Resposta POS.Entry demasiado aninhada."_s;
        // Exactly one acknowledgement must be found, counting plain and escaped ones together. Two
        // are treated like none, even though they are identical here.
        QTest::newRow("plain and escaped")
            << u"<R>"_s + plainAck + u"<S>"_s + Reply::escape(plainAck) + u"</S></R>"_s << notConfirmed;
        QTest::newRow("none") << u"<R><Status>OK</Status></R>"_s << notConfirmed;
        QTest::newRow("fault") << u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                  "<soap:Body><soap:Fault><faultstring>x</faultstring></soap:Fault></soap:Body>"
                                  "</soap:Envelope>"_s
                               << u"O Vuvo_Dud devolveu um erro. x"_s;
        // A fault is recognised after unwrapping too. It has no faultstring, so the stock sentence
        // takes the place of the server's text.
        QTest::newRow("fault inside escaped text")
            << nested(u"<Fault/>"_s, 2)
            << u"O Vuvo_Dud devolveu um erro. O servidor recusou a gravação sem dizer porquê."_s;
        QTest::newRow("blank") << u" \n "_s << u"Sem confirmação da entrada pelo servidor."_s;
        // Values that begin like markup are values, inside the acknowledgement and beside it.
        QTest::newRow("values beginning with <")
            << u"<R><Msg>&lt;b&gt; feito</Msg>"_s +
                   QString(plainAck).replace(u"<Descricao>Café</Descricao>"_s,
                                             u"<Descricao>&lt;PosEntry&gt;&lt;/PosEntry&gt;</Descricao>"_s) +
                   u"</R>"_s
            << u"<accepted>"_s;
        // Judged by the reply's status parts, never by the lines' own values.
        QTest::newRow("acknowledged beside the server's failure")
            << u"<R>"_s + plainAck + u"<Erro>1</Erro><Mensagem>Mesa bloqueada</Mensagem></R>"_s
            << u"O Vuvo_Dud recusou a operação. Mesa bloqueada"_s;
        // The same kind of words would mean failure in a status element, but in a Descricao they
        // are merely a product's text.
        QTest::newRow("a line's text made of failure words")
            << QString(plainAck).replace(u"<Descricao>Café</Descricao>"_s,
                                         u"<Descricao>Exception: frágil, Erro: nenhum</Descricao>"_s)
            << u"<accepted>"_s;
    }
    void entryReplyShapes()
    {
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        // The last three arguments are the ComId, table and operation the reply has to echo, and
        // they match those in plainAck.
        QCOMPARE(failureOf([&] { PosTemporaryService::parseResponse(reply, u"C1"_s, u"7"_s, u"Read"_s); }), expected);
    }

    void malformedReplyRaisesTheParserError()
    {
        // The exception type itself is checked here, which failureOf would reduce to text. Text
        // that is not well-formed must raise PosFormatException and not be taken for a reply
        // without an acknowledgement.
        QVERIFY_THROWS_EXCEPTION(PosFormatException, PosTemporaryService::parseResponse(u"<PosEntry><Status>"_s,
                                                                                        u"C1"_s, u"7"_s, u"Read"_s));
        QVERIFY_THROWS_EXCEPTION(PosFormatException,
                                 PosCommandService::parseResponse(u"not xml"_s, u"C1"_s, u"7"_s, u"Read"_s));
    }

    void commandReplyShapes_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");
        // Leaves out Talao, which a read does not need, and Phone, which must then come back
        // empty. The blanks around Rui check that the name is trimmed.
        const QString ack = u"<PosCommand><Command_Contract>1</Command_Contract><Status>OK</Status><ComId>C1</ComId>"
                            "<Operation>Read</Operation><Table>7</Table><Name> Rui </Name></PosCommand>"_s;
        QTest::newRow("escaped") << nested(ack, 1) << u"<accepted>"_s;
        // Unlike the entry service, which has its own text for nesting that is too deep, the
        // command service reports such a reply as simply invalid.
        QTest::newRow("seven levels deep") << nested(ack, 7) << u"Resposta POS.Command inválida."_s;
        QTest::newRow("two") << u"<R>"_s + ack + ack + u"</R>"_s << u"O servidor não suporta o registo da comanda."_s;
        QTest::newRow("fault") << u"<R><Fault/></R>"_s
                               << u"O Vuvo_Dud devolveu um erro. O servidor recusou a gravação sem dizer porquê."_s;
        QTest::newRow("acknowledged beside the server's failure")
            << u"<R>"_s + ack + u"<Estado>Erro</Estado><Mensagem>Comanda em uso</Mensagem></R>"_s
            << u"O Vuvo_Dud recusou a operação. Comanda em uso"_s;
        QTest::newRow("blank") << QString() << u"Sem resposta ao registo da comanda."_s;
    }
    void commandReplyShapes()
    {
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        // Declared outside the lambda, which fills it by reference, because failureOf returns only
        // the outcome as text. After a failure it keeps its initial state, so its fields are
        // checked only for accepted replies.
        PosCommandRegistration registration;
        const QString failure =
            failureOf([&] { registration = PosCommandService::parseResponse(reply, u"C1"_s, u"7"_s, u"Read"_s); });
        QCOMPARE(failure, expected);
        if (expected == u"<accepted>"_s) {
            QCOMPARE(registration.name, u"Rui"_s);
            QCOMPARE(registration.phone, QString());
        }
    }
};

// Runs with a QCoreApplication, which provides the event loop for the network traffic without
// needing a display. The moc file is included below because a class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestPosEntryServices)
#include "tst_pos_entry_services.moc"
