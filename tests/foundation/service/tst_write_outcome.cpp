// The one reader of a write's outcome on the replies themselves: a write is judged by the reply's
// status parts (a fault under any prefix or SOAP version, error flags, verdicts, success and
// confirmation flags, messages, exception columns, also in escaped documents), never by its data
// (the record's own fields, sent or stored, whole or cut). The till's reader of its sale writes
// (PosCloseReply) reads every reply by the same rule. And every data-changing call is declared a
// write: the fake back-office refuses one that is not.
#include "fake_backoffice.h"
#include "fake_write_declarations.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_reply_status.h"
#include "foundation/service/vl_write_outcome.h"
#include "pos/core/pos_close_reply.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Places inner in the result exactly as given. Markup in it becomes child elements, while text
// that has been through escaped() reaches the reader as a document inside a string. An empty inner
// leaves an empty VLResult, which still parses as a reply.
QString envelope(const QString &inner)
{
    return u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           u"xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><VLResponse "
           u"xmlns=\"http://velmora.example/backoffice/\"><VLResult>"_s +
           inner + u"</VLResult></VLResponse></soap:Body></soap:Envelope>"_s;
}

// Turns a document into the text of one element, so that a reader has to parse it again to see its
// tags. Calls can be stacked: <a> becomes &lt;a&gt;, and a second call gives &amp;lt;a&amp;gt;.
// Quotes stay as they are, which element text allows.
QString escaped(QString xml)
{
    // The ampersand has to be replaced first. Done last, it would also hit the ampersands that the
    // other two replacements bring in, and a single call would escape twice. The argument is taken
    // by value, so the caller's string is unchanged.
    return xml.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
}

// A customer typed with the words an exception row is made of.
VelmoraFields customer()
{
    // These are the values the write is said to have sent. Mensagem matters most: it is a status
    // column as well as a sent field, so a reply holding it can be an echo. Two rows of
    // judgesTheReply_data repeat Observacoes and Mensagem, cut or whole, and shortening the texts
    // here so that they no longer start with those values would break them.
    return {{u"Nome"_s, u"Exception Bar"_s},
            {u"Alias"_s, u"Erro & Filhos"_s},
            {u"Morada1"_s, u"Rua da Exception 5"_s},
            {u"Nome_Contacto"_s, u"Ana System.Exception"_s},
            {u"Observacoes"_s, u"Erro: nenhum. Entregar só de manhã, SqlException: só no nome"_s},
            {u"Mensagem"_s, u"Não foi possível entregar à porta: deixar na loja"_s}};
}

// Holds no marker word of its own. The rows put "System.Exception: " before it and expect this
// sentence back without the type name.
const QString kLocked = u"O registo está bloqueado por outro utilizador."_s;
const QString kDuplicate = u"Violação da restrição PRIMARY KEY 'PK_Entidades'. Não é possível inserir a chave "
                           u"duplicada no objeto 'dbo.Entidades'. O valor da chave duplicada é (77)."_s;
// Unlike an exception's type name, the leading "Erro ao gravar" belongs to the sentence, so the
// rows expect the whole text back.
const QString kNotWritten = u"Erro ao gravar o registo: o campo Morada excede o tamanho permitido."_s;
// The confirming columns, without a row element round them. The code 77 is the value
// judgesTheReply hands to VlWriteOutcome. Failing rows carry these columns too, to show that a
// confirmation does not outweigh a failure in the same reply.
const QString kSaved = u"<Codigo>77</Codigo><Gravado>1</Gravado>"_s;
// Without the server's words.
const QString kNoWords = u"(no words)"_s;

} // namespace

// Qt Test runs the private slots as tests and pairs each one with the slot of the same name ending
// in _data, calling it once for each row. Renaming one of a pair without the other leaves the test
// without its table.
class TestWriteOutcome : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test, so the standard locations already point at
    // test directories when a service is created, and the user's own files are left alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each row streams its values in the order of the columns below, with exactly their types,
    // because QFETCH looks a value up by name and checks its type. A refused row gives the words
    // and the code expected; an accepted row leaves both empty.
    void judgesTheReply_data()
    {
        QTest::addColumn<QString>("inner");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("code");
        // Whether the till reads the reply alike: it knows nothing of what an office write sent.
        QTest::addColumn<bool>("sameAtTheTill");
        // A complete confirming row. Appending to it puts the failure in a sibling element,
        // whereas rows built from kSaved directly put the failure among the confirming columns.
        // Both placements have to be read.
        const QString saved = u"<Empresa>"_s + kSaved + u"</Empresa>"_s;
        // The code expected when the reply brings no code of its own that is recognised as one;
        // compare the rows with Codigo_Erro and with the escaped fault.
        const QString service = u"SERVICE_ERROR"_s;

        // The server's failure, wherever it stands and whatever the row holds beside it.
        QTest::newRow("code, confirmation and an exception in Resultado")
            << u"<Empresa>"_s + kSaved + u"<Resultado>System.Exception: "_s + kLocked + u"</Resultado></Empresa>"_s
            << true << kLocked << service << true;
        QTest::newRow("a row whose only column is Resultado")
            << saved + u"<Table><Resultado>System.Exception: "_s + kLocked + u"</Resultado></Table>"_s << true
            << kLocked << service << true;
        QTest::newRow("Portuguese database error in Mensagem")
            << u"<Empresa><Codigo>77</Codigo><Mensagem>"_s + kDuplicate + u"</Mensagem></Empresa>"_s << true
            << kDuplicate << service << true;
        QTest::newRow("English database error")
            << u"<Table><Resultado>Violation of PRIMARY KEY constraint 'PK_X'. Cannot insert duplicate key in "
               u"object 'dbo.X'.</Resultado></Table>"_s
            << true << u"Violation of PRIMARY KEY constraint 'PK_X'. Cannot insert duplicate key in object 'dbo.X'."_s
            << service << true;
        QTest::newRow("Erro ao gravar outside the rows, a confirmation beside it")
            << saved + u"<Resultado>"_s + kNotWritten + u"</Resultado>"_s << true << kNotWritten << service << true;
        QTest::newRow("the result itself a failure sentence") << kNotWritten << true << kNotWritten << service << true;
        // The type name and the number in brackets are both dropped: "SqlException (0x80131904):
        // Timeout expired" gives "Timeout expired".
        QTest::newRow("a type and its message")
            << u"<Table><Resultado>SqlException (0x80131904): Timeout expired</Resultado></Table>"_s << true
            << u"Timeout expired"_s << service << true;
        // Here the element's name is the sign of failure. Its text holds no marker word, so a
        // reader that looked at values alone would take the row for a saved one.
        QTest::newRow("a column named after an exception")
            << u"<Empresa><Codigo>77</Codigo><Exception>deadlock victim</Exception></Empresa>"_s << true
            << u"deadlock victim"_s << service << true;
        // Parsing the envelope undoes the outer escaping and yields a Dados document as text.
        // Parsing that undoes the inner one and yields the NewDataSet. The exception comes into
        // view at the third parse, so a reader that stops after one unescaping would miss it.
        QTest::newRow("escaped twice inside the result")
            << escaped(u"<Dados>"_s +
                       escaped(u"<NewDataSet><Table><Codigo>77</Codigo><Resultado>System.Exception: "_s + kLocked +
                               u"</Resultado></Table></NewDataSet>"_s) +
                       u"</Dados>"_s)
            << true << kLocked << service << true;
        QString fourDeep = u"<Erros><Exception>System.InvalidOperationException: Stock insuficiente.\n   em "
                           u"Velmora.Stock.Reservar()</Exception></Erros>"_s;
        // Three passes here and one more wrapping in the row below make four. The innermost text
        // has a type name, a message and a stack line after the line break; of these, "Stock
        // insuficiente." is what must come out.
        for (int level = 0; level < 3; ++level)
            fourDeep = u"<Dados>"_s + escaped(fourDeep) + u"</Dados>"_s;
        QTest::newRow("an exception escaped four deep, its first line")
            << saved + u"<Dados>"_s + escaped(fourDeep) + u"</Dados>"_s << true << u"Stock insuficiente."_s << service
            << true;
        QTest::newRow("an error row") << u"<Empresa><Erro>1</Erro><Erro_Texto>Sem permissão.</Erro_Texto></Empresa>"_s
                                      << true << u"Sem permissão."_s << service << true;
        // The row's own Codigo_Erro takes the place of SERVICE_ERROR, so callers can tell an ended
        // session from an ordinary refusal while the person still reads Erro_Texto.
        QTest::newRow("an error row's code")
            << u"<Empresa><Erro>1</Erro><Erro_Texto>A sessão terminou.</Erro_Texto><Codigo_Erro>SESSION_INVALID"
               u"</Codigo_Erro></Empresa>"_s
            << true << u"A sessão terminou."_s << u"SESSION_INVALID"_s << true;
        // The faultstring is a bare code, so it is expected both as the code and as the text. That
        // equality is what makes judgesTheReply expect fromServer() to be false for this row.
        QTest::newRow("a fault inside an escaped document")
            << escaped(u"<Fault><faultstring>ERRO_BLOQUEADO</faultstring></Fault>"_s) << true << u"ERRO_BLOQUEADO"_s
            << u"ERRO_BLOQUEADO"_s << true;
        // Verdicts and flags without words, and Portuguese failures without marker words.
        QTest::newRow("Resultado Erro, an empty message, beside the confirmation")
            << u"<Empresa>"_s + kSaved + u"<Resultado>Erro</Resultado><Mensagem/></Empresa>"_s << true << kNoWords
            << service << true;
        QTest::newRow("Estado Erro without a message")
            << u"<Empresa>"_s + kSaved + u"<Estado>Erro</Estado></Empresa>"_s << true << kNoWords << service << true;
        QTest::newRow("Erro 1 without a message")
            << u"<Empresa>"_s + kSaved + u"<Erro>1</Erro></Empresa>"_s << true << kNoWords << service << true;
        // The two columns work together: NOK makes it a refusal and Mensagem supplies the words.
        // The sentence in Mensagem has no failure marker, so the verdict must not be judged
        // without looking beside it.
        QTest::newRow("a failing verdict, its message beside it")
            << u"<Empresa>"_s + kSaved +
                   u"<Resultado>NOK</Resultado><Mensagem>O cliente está bloqueado.</Mensagem>"
                   u"</Empresa>"_s
            << true << u"O cliente está bloqueado."_s << service << true;
        QTest::newRow("Sucesso Erro") << u"<Empresa><Codigo>77</Codigo><Sucesso>Erro</Sucesso></Empresa>"_s << true
                                      << kNoWords << service << true;
        // A confirmation column is read for its wording too. A sentence of failure in Gravado
        // refuses the write, while a bare 0 in the same column does not, as a later row shows.
        QTest::newRow("Gravado holding a failure")
            << u"<Empresa><Codigo>77</Codigo><Gravado>Não foi possível gravar o registo.</Gravado></Empresa>"_s << true
            << u"Não foi possível gravar o registo."_s << service << true;
        QTest::newRow("Não foi possível in Mensagem")
            << u"<Empresa>"_s + kSaved + u"<Mensagem>Não foi possível gravar o registo.</Mensagem></Empresa>"_s << true
            << u"Não foi possível gravar o registo."_s << service << true;
        QTest::newRow("Falha ao gravar in Resultado")
            << u"<Empresa>"_s + kSaved + u"<Resultado>Falha ao gravar: chave duplicada</Resultado></Empresa>"_s << true
            << u"Falha ao gravar: chave duplicada"_s << service << true;
        // The status text serves as the words, but the code stays SERVICE_ERROR. The two differ,
        // so this row expects fromServer() to be true, unlike the escaped fault above.
        QTest::newRow("an error code as the status") << u"<Resultado><Status>ERRO_TALAO_FECHADO</Status></Resultado>"_s
                                                     << true << u"ERRO_TALAO_FECHADO"_s << service << true;

        // The record's own values, sent or stored, whole or cut, in any column.
        QTest::newRow("the record echoed")
            << u"<Empresa>"_s + kSaved +
                   u"<Nome>Exception Bar</Nome><Alias>Erro &amp; Filhos</Alias><Morada>Rua da Exception 5</Morada>"
                   u"<Contacto>Ana System.Exception</Contacto><Observacoes>Erro: nenhum. Entregar só de manhã, "
                   u"SqlException: só no nome</Observacoes></Empresa>"_s
            << false << QString() << QString() << true;
        // The same wording would refuse the write in a status column. Here the column's name
        // settles it, without any need to know what was sent, which is why the till reads this row
        // alike.
        QTest::newRow("stored values not sent, in data columns")
            << u"<Empresa>"_s + kSaved +
                   u"<Observacoes>Erro: nenhum</Observacoes><Descricao>Exception: frágil, transportar de pé"
                   u"</Descricao><Nome>System.InvalidOperationException: x</Nome><Titulo>Erro: cartão devolvido"
                   u"</Titulo><Morada>Não foi possível entregar</Morada></Empresa>"_s
            << false << QString() << QString() << true;
        // Both values are beginnings of what customer() sent: "Não foi possível entregar" is the
        // start of its Mensagem. Comparing for equality alone would refuse this saved record. The
        // till has no sent fields to compare with, so the row is left out of its check.
        QTest::newRow("sent values echoed cut to their columns")
            << u"<Empresa>"_s + kSaved +
                   u"<Observacoes>Erro: nenhum. Entreg</Observacoes><Mensagem>Não foi possível entregar</Mensagem>"
                   u"</Empresa>"_s
            << false << QString() << QString() << false;
        QTest::newRow("a status column echoing what the write sent under its name")
            << u"<Empresa>"_s + kSaved +
                   u"<Mensagem>Não foi possível entregar à porta: deixar na loja</Mensagem>"
                   u"</Empresa>"_s
            << false << QString() << QString() << false;
        QTest::newRow("the record escaped inside the result")
            << escaped(u"<NewDataSet><Table><Codigo>77</Codigo><Nome>Exception Bar</Nome><Notas>Erro: nenhum"
                       u"</Notas></Table></NewDataSet>"_s)
            << false << QString() << QString() << true;
        // An error or exception column that says no, in words or as 0 or false, is not a failure.
        // Its mere presence must not refuse the write.
        QTest::newRow("negative flags")
            << u"<Empresa>"_s + kSaved +
                   u"<Erro>Não</Erro><Excecao>Nenhuma</Excecao><Error>0</Error><Exception>false</Exception></Empresa>"_s
            << false << QString() << QString() << true;
        // A bare negative confirmation is the write's own rule (each write names what it must carry).
        QTest::newRow("Gravado 0, left to the write's own confirmation")
            << u"<Empresa><Codigo>77</Codigo><Gravado>0</Gravado><Success>0</Success></Empresa>"_s << false << QString()
            << QString() << true;
        QTest::newRow("Erro 0 and an empty Erro_Texto")
            << u"<Empresa>"_s + kSaved + u"<Erro>0</Erro><Erro_Texto/></Empresa>"_s << false << QString() << QString()
            << true;
        QTest::newRow("neutral messages")
            << u"<Empresa>"_s + kSaved +
                   u"<Mensagem>Registo gravado</Mensagem><Resultado>OK</Resultado><Estado>F</Estado>"
                   u"<Sucesso>1</Sucesso></Empresa>"_s
            << false << QString() << QString() << true;
        // Starts with the same word as kNotWritten, yet reports that nothing went wrong. What
        // follows "Erro" has to be read before the message counts as a failure.
        QTest::newRow("a message that says there is no error")
            << u"<Empresa>"_s + kSaved + u"<Mensagem>Erro: nenhum</Mensagem></Empresa>"_s << false << QString()
            << QString() << true;
        QTest::newRow("words that only hold Exception or Erro")
            << u"<Empresa><Codigo>77</Codigo><Site>www.exception.pt</Site><Zona>Erro Norte</Zona><Estado>OK</Estado>"
               u"<Resultado>OK</Resultado><Exception>0</Exception></Empresa>"_s
            << false << QString() << QString() << true;
        // An envelope with nothing in its result is readable and shows no failure, so there is no
        // refusal. This differs from a reply that cannot be parsed, which
        // anUnreadableReplyIsUnknown covers.
        QTest::newRow("an empty reply") << QString() << false << QString() << QString() << true;
    }
    void judgesTheReply()
    {
        QFETCH(QString, inner);
        QFETCH(bool, refused);
        QFETCH(QString, words);
        QFETCH(QString, code);
        QFETCH(bool, sameAtTheTill);
        const VlWriteOutcome outcome(customer(), u"77"_s);
        // Parsed from UTF-8 bytes, matching the encoding the envelope declares; the accented words
        // would not survive a narrower one. A row whose markup is broken stops at the check below
        // instead of being judged.
        const std::optional<VelmoraReplyDocument> document = VelmoraReplyDocument::parse(envelope(inner).toUtf8());
        QVERIFY(document);
        const QString expected = words == kNoWords ? VlWriteOutcome::noWordsText() : words;
        // Both overloads, the parsed document and the raw text, have to give the same answer, so
        // one loop holds them to the same expectations.
        for (const std::optional<VelmoraException> &found :
             {outcome.refusal(*document), outcome.refusal(envelope(inner))}) {
            QCOMPARE(found.has_value(), refused);
            // An accepted reply has no exception to inspect, and reading the empty optional below
            // would be undefined.
            if (!found)
                continue;
            QCOMPARE(found->text(), expected);
            QCOMPARE(found->code(), code);
            // A code in place of words is the server's code, not its words.
            QCOMPARE(found->fromServer(), words != kNoWords && found->code() != found->text());
        }
        // The till's sale writes read the same replies by the same rule, and never show a bare flag.
        if (!sameAtTheTill)
            return;
        // The till has two entry points, a yes or no and the words. For a refusal without words
        // the second still holds a value, an empty string. The "?" fallback keeps a missing value
        // from passing as that empty string.
        QCOMPARE(PosCloseReply::refuses(envelope(inner)), refused);
        if (refused)
            QCOMPARE(PosCloseReply::refusal(envelope(inner)).value_or(u"?"_s), words == kNoWords ? QString() : words);
    }

    // The words a person reads of a fault, under any prefix and in both SOAP versions.
    void aFaultInTheServersWords_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("fromServer");
        // Builds a complete SOAP 1.1 reply, so its result is not passed through envelope(). The
        // prefix is used for the declaration and the tags alike, which keeps the XML valid for any
        // prefix. The faultstring goes in raw: arrows must be written as ---&gt;, and an ampersand
        // must already be escaped.
        const auto soap11 = [](const QString &prefix, const QString &faultstring) -> QString {
            return u"<?xml version=\"1.0\"?><"_s + prefix + u":Envelope xmlns:"_s + prefix +
                   u"=\"http://schemas.xmlsoap.org/soap/envelope/\"><"_s + prefix + u":Body><"_s + prefix +
                   u":Fault><faultcode>"_s + prefix + u":Server</faultcode><faultstring>"_s + faultstring +
                   u"</faultstring></"_s + prefix + u":Fault></"_s + prefix + u":Body></"_s + prefix + u":Envelope>"_s;
        };
        // Stands in for the server's words where they are not fit for a user. It must equal the
        // text the service code gives, so changing the wording there means changing it here.
        const QString generic = u"O servidor não aceitou o pedido. Verifique o acesso."_s;
        QTest::newRow("the database's words")
            << soap11(u"soap"_s,
                      u"Server was unable to process request. ---&gt; System.Data.SqlClient.SqlException: O cliente "
                      u"está bloqueado."_s)
            << u"O cliente está bloqueado."_s << true;
        QTest::newRow("a plain faultstring under env:")
            << soap11(u"env"_s, u"O cliente tem documentos em aberto e não pode ser alterado."_s)
            << u"O cliente tem documentos em aberto e não pode ser alterado."_s << true;
        // Two exceptions are chained by the arrow. The words wanted are those of the inner one,
        // without its type name and cut at the line break: "A série está fechada."
        QTest::newRow("an inner exception's first line")
            << soap11(u"s"_s, u"System.Web.Services.Protocols.SoapException: Server was unable to process request. "
                              u"---&gt; System.Exception: A série está fechada.\n   at Velmora.Series.Check()"_s)
            << u"A série está fechada."_s << true;
        // Version 1.2 has another namespace and no faultstring. The words stand in Reason/Text,
        // and the value under Code must not be shown in their place.
        QTest::newRow("SOAP 1.2: Reason/Text")
            << u"<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\">"
               u"<env:Body><env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code><env:Reason>"
               u"<env:Text xml:lang=\"pt\">A série do documento está fechada.</env:Text></env:Reason></env:Fault>"
               u"</env:Body></env:Envelope>"_s
            << u"A série do documento está fechada."_s << true;
        QTest::newRow("technical words are not the user's")
            << soap11(u"soap"_s, u"Server was unable to process request. ---&gt; System.Data.SqlClient.SqlException: "
                                 u"Transaction (Process ID 52) was deadlocked"_s)
            << generic << false;
        QTest::newRow("the .NET wrapper alone")
            << soap11(u"soap"_s, u"Server was unable to process request."_s) << generic << false;
        // No words at all give the write's own text rather than the generic one, even though both
        // count as not being from the server.
        QTest::newRow("a fault without words, to a write")
            << soap11(u"soap"_s, QString()) << VlWriteOutcome::noWordsText() << false;
    }
    void aFaultInTheServersWords()
    {
        QFETCH(QString, reply);
        QFETCH(QString, words);
        QFETCH(bool, fromServer);
        // No fields are given, so nothing in the reply can be excused as an echo of what was sent.
        const std::optional<VelmoraException> found = VlWriteOutcome(VelmoraFields()).refusal(reply);
        QVERIFY(found);
        QCOMPARE(found->text(), words);
        QCOMPARE(found->fromServer(), fromServer);
        // The till is compared where the words are the server's own. The replacement texts belong
        // to the office's reader and are not asked of the till.
        if (fromServer)
            QCOMPARE(PosCloseReply::refusal(reply).value_or(QString()), words);
    }

    // A reply that cannot be read tells nothing of the write: an unknown outcome, never a refusal
    // in words and never a save.
    void anUnreadableReplyIsUnknown()
    {
        // The sentence is the whole reply, with no envelope round it. It sounds like an error, but
        // it is not XML, so its wording must not be turned into a refusal.
        const std::optional<VelmoraException> found =
            VlWriteOutcome(VelmoraFields()).refusal(u"Procedure or function has too many arguments."_s);
        QVERIFY(found);
        QVERIFY(found->unknownOutcome());
        QVERIFY(VelmoraException::noServiceReply().unknownOutcome());
        // The contrast that gives the check its meaning: a refusal in the server's words is a
        // known outcome, because the write was turned down.
        QVERIFY(!VelmoraException(u"O registo está bloqueado."_s, u"SERVICE_ERROR"_s, true).unknownOutcome());
    }

    // Escaped documents are read eight deep; one nested deeper is not read, so its write's outcome
    // is unknown (read back), never saved because nothing failing was seen above it.
    void aReplyNestedTooDeepIsUnknown_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<QString>("innermost");
        QTest::addColumn<QString>("words"); // empty: saved; "?": unknown
        // Each text is tried at eight levels and at nine, so the limit is fixed from both sides.
        // The saved row at nine matters as much as the failing one, since the reader cannot tell
        // the two apart.
        const QString failing = u"<Erros><Exception>System.Exception: Stock insuficiente.</Exception></Erros>"_s;
        const QString plain = u"<Empresa>"_s + kSaved + u"</Empresa>"_s;
        QTest::newRow("an exception eight deep") << 8 << failing << u"Stock insuficiente."_s;
        QTest::newRow("an exception nine deep") << 9 << failing << u"?"_s;
        QTest::newRow("a saved row eight deep") << 8 << plain << QString();
        QTest::newRow("a saved row nine deep") << 9 << plain << u"?"_s;
    }
    void aReplyNestedTooDeepIsUnknown()
    {
        QFETCH(int, levels);
        QFETCH(QString, innermost);
        QFETCH(QString, words);
        QString reply = innermost;
        // Each pass adds one Dados element and one more layer of escaping, so levels is the number
        // of documents to unwrap before innermost appears. The text grows with each pass, because
        // earlier ampersands are escaped again.
        for (int level = 0; level < levels; ++level)
            reply = u"<Dados>"_s + escaped(reply) + u"</Dados>"_s;
        // A confirming row stands in plain sight beside the nested part. At nine levels the unread
        // part must still win over it, or the reply would pass as saved.
        const std::optional<VelmoraException> found =
            VlWriteOutcome(VelmoraFields()).refusal(envelope(u"<Empresa>"_s + kSaved + u"</Empresa>"_s + reply));
        if (words.isEmpty()) {
            // The conditional keeps the optional from being read when it is empty, which is the
            // passing case.
            QVERIFY2(!found, found ? qPrintable(found->message()) : "");
        } else if (words == u"?"_s) {
            QVERIFY(found);
            QVERIFY2(found->unknownOutcome(), qPrintable(found->message()));
        } else {
            QVERIFY(found);
            QVERIFY(!found->unknownOutcome());
            QCOMPARE(found->message(), words);
        }
    }

    // The status vocabulary: each kind of status part read alone.
    void readsEachStatusPart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("fails");
        // The same value can mean opposite things by column: 1 fails in Erro and is fine in
        // Sucesso, while 0 is fine in both. An exception column fails on text that is not a
        // denial, such as "x", whereas Estado fails on a failing word and lets "Lisboa" through.
        // The texts are UTF-8 bytes, so they go through fromUtf8 below.
        const std::tuple<const char *, const char *, bool> cases[] = {{"Erro", "1", true},
                                                                      {"Erro", "true", true},
                                                                      {"Erro", "Sim", true},
                                                                      {"Erro", "Não", false},
                                                                      {"Erro", "nao", false},
                                                                      {"Erro", "0", false},
                                                                      {"Erro", "false", false},
                                                                      {"Error", "None", false},
                                                                      {"Erro", "Nenhum", false},
                                                                      {"Erro", "", false},
                                                                      {"Excecao", "Nenhuma", false},
                                                                      {"Exception", "", false},
                                                                      {"SqlException", "x", true},
                                                                      {"Excepção", "timeout", true},
                                                                      {"Resultado", "OK", false},
                                                                      {"Resultado", "Erro", true},
                                                                      {"Resultado", "Failed", true},
                                                                      {"Resultado", "Registo gravado", false},
                                                                      {"Estado", "F", false},
                                                                      {"Estado", "Lisboa", false},
                                                                      {"Estado", "Erro", true},
                                                                      {"Status", "ERROR", true},
                                                                      {"Status", "OK", false},
                                                                      {"Status", "ERRO_TALAO_FECHADO", true},
                                                                      {"Sucesso", "1", false},
                                                                      {"Success", "0", false},
                                                                      {"Success", "Falhou", true},
                                                                      {"Confirmado", "1", false},
                                                                      {"Confirmado", "0", false},
                                                                      {"Mensagem", "Registo gravado", false},
                                                                      {"Mensagem", "Erro: nenhum", false},
                                                                      {"Mensagem", "Falhou a gravação", true},
                                                                      {"Message", "Could not save the record.", true},
                                                                      {"Observacoes", "Erro: 1", false},
                                                                      {"Nome", "System.Exception: x", false}};
        for (const auto &[name, value, fails] : cases)
            QTest::newRow(qPrintable(QString::fromUtf8(name) + u" = "_s + QString::fromUtf8(value)))
                << QString::fromUtf8(name) << QString::fromUtf8(value) << fails;
    }
    void readsEachStatusPart()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        // partOf sorts the column's name into a kind, and failureIn judges the value by that kind.
        // QTEST fetches the "fails" column itself, so it has no QFETCH above.
        QTEST(VlReplyStatus::failureIn(VlReplyStatus::partOf(name), value).has_value(), "fails");
    }

    // The check that every data-changing call is declared a write: the fake back-office refuses
    // one sent without the declaration, and counts it.
    void anUndeclaredWriteIsRefused()
    {
        FakeBackoffice server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        server.trustCaForThisProcess();
        server.seedDemoData();
        // The answer the call gets once it is let through. With a handler in place, the first
        // refusal below can be put down to the missing declaration and not to an unknown action.
        server.setHandler(u"Document.Duplicate"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Documento"_s, u"12"_s}, {u"Confirmado"_s, u"1"_s}}});
        });
        VelmoraService service;
        service.setUri(QUrl(server.serviceUrl()));
        const VelmoraSession session = vlRun(service.login());
        // The list is reached without the server object and may already hold entries, so the test
        // compares against this count instead of expecting a fixed one.
        const qsizetype before = FakeWriteDeclarations::undeclared().size();
        const auto options = VelmoraExecuteOptions().withQuery(u"12"_s);
        bool refused = false;
        try {
            (void)vlRun(service.execute(session, u"Document.Duplicate"_s, options));
        } catch (const VelmoraException &e) {
            // The marker may arrive as the exception's code or within its text, and either will
            // do. Another exception leaves refused false and fails the check below, so a plain
            // connection error cannot pass for the refusal.
            refused = e.code() == u"UNDECLARED_WRITE"_s || e.text().contains(u"UNDECLARED_WRITE"_s);
        }
        QVERIFY(refused);
        QCOMPARE(FakeWriteDeclarations::undeclared().size(), before + 1);
        QCOMPARE(FakeWriteDeclarations::undeclared().last(), u"Document.Duplicate"_s);
        // Declared, it goes through; a read is never refused.
        const VelmoraRows rows = vlRun(service.execute(session, u"Document.Duplicate"_s, options.asWrite()));
        // The row set up in the handler came back, so the declared call reached it. The options
        // object is const: asWrite() affected that one call, and the query after this is still
        // sent undeclared.
        QCOMPARE(rows.first().value(u"Documento"), u"12"_s);
        (void)vlRun(service.execute(session, u"Entity.Query"_s, options.withQuery(u"Café"_s)));
        // Still one more than at the start, so neither the declared write nor the undeclared read
        // was recorded.
        QCOMPARE(FakeWriteDeclarations::undeclared().size(), before + 1);
    }
};

// Supplies main() and the application object. The .moc include has to follow the class, because a
// Q_OBJECT class defined in a .cpp file gets its meta-object code from there.
QTEST_MAIN(TestWriteOutcome)
#include "tst_write_outcome.moc"
