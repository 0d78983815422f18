// The one reader of a write's outcome on the replies themselves: where an exception row stands
// (a column beside the record's code and confirmation, a row of its own, outside the rows, in an
// escaped document) and in which words (.NET, a database in English or Portuguese, the
// back-office's own "Erro ... :"), against the record's own values echoed back in any column.
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_write_outcome.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QString envelope(const QString &inner)
{
    return u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           u"xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><VLResponse "
           u"xmlns=\"http://velmora.example/backoffice/\"><VLResult>"_s +
           inner + u"</VLResult></VLResponse></soap:Body></soap:Envelope>"_s;
}

QString escaped(QString xml)
{
    return xml.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
}

// A customer typed with the words an exception row is made of.
VelmoraFields customer()
{
    return {{u"Nome"_s, u"Exception Bar"_s},
            {u"Alias"_s, u"Erro & Filhos"_s},
            {u"Morada1"_s, u"Rua da Exception 5"_s},
            {u"Nome_Contacto"_s, u"Ana System.Exception"_s},
            {u"Observacoes"_s, u"Erro: nenhum. SqlException: só no nome"_s}};
}

const QString kLocked = u"System.Exception: O registo está bloqueado por outro utilizador."_s;
const QString kDuplicate = u"Violação da restrição PRIMARY KEY 'PK_Entidades'. Não é possível inserir a chave "
                           u"duplicada no objeto 'dbo.Entidades'. O valor da chave duplicada é (77)."_s;
const QString kNotWritten = u"Erro ao gravar o registo: o campo Morada excede o tamanho permitido."_s;

} // namespace

class TestWriteOutcome : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void judgesTheReply_data()
    {
        QTest::addColumn<QString>("inner");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("words");
        const QString saved = u"<Empresa><Codigo>77</Codigo><Gravado>1</Gravado></Empresa>"_s;

        // The server's failure, wherever it stands and whatever the row holds beside it.
        QTest::newRow("code, confirmation and Resultado in one row")
            << u"<Empresa><Codigo>77</Codigo><Gravado>1</Gravado><Resultado>"_s + kLocked + u"</Resultado></Empresa>"_s
            << true << kLocked;
        QTest::newRow("a row whose only column is Resultado")
            << saved + u"<Table><Resultado>"_s + kLocked + u"</Resultado></Table>"_s << true << kLocked;
        QTest::newRow("Portuguese database error in Mensagem")
            << u"<Empresa><Codigo>77</Codigo><Mensagem>"_s + kDuplicate + u"</Mensagem></Empresa>"_s << true
            << kDuplicate;
        QTest::newRow("English database error")
            << u"<Table><Resultado>Violation of PRIMARY KEY constraint 'PK_X'. Cannot insert duplicate key in "
               u"object 'dbo.X'.</Resultado></Table>"_s
            << true << u"Violation of PRIMARY KEY constraint 'PK_X'. Cannot insert duplicate key in object 'dbo.X'."_s;
        QTest::newRow("Erro ao gravar outside the rows, a confirmation beside it")
            << saved + u"<Resultado>"_s + kNotWritten + u"</Resultado>"_s << true << kNotWritten;
        QTest::newRow("a type and its message")
            << u"<Table><Resultado>SqlException (0x80131904): Timeout expired</Resultado></Table>"_s << true
            << u"SqlException (0x80131904): Timeout expired"_s;
        QTest::newRow("a column named after an exception")
            << u"<Empresa><Codigo>77</Codigo><Exception>deadlock victim</Exception></Empresa>"_s << true
            << u"deadlock victim"_s;
        QTest::newRow("the exception in the name column, the name sent another")
            << u"<Empresa><Codigo>77</Codigo><Nome>System.InvalidOperationException: x</Nome></Empresa>"_s << true
            << u"System.InvalidOperationException: x"_s;
        QTest::newRow("escaped twice inside the result")
            << escaped(u"<Dados>"_s +
                       escaped(u"<NewDataSet><Table><Codigo>77</Codigo><Resultado>"_s + kLocked +
                               u"</Resultado></Table></NewDataSet>"_s) +
                       u"</Dados>"_s)
            << true << kLocked;
        QTest::newRow("an error row") << u"<Empresa><Erro>1</Erro><Erro_Texto>Sem permissão.</Erro_Texto></Empresa>"_s
                                      << true << u"Sem permissão."_s;
        QTest::newRow("a fault inside an escaped document")
            << escaped(u"<Fault><faultstring>ERRO_BLOQUEADO</faultstring></Fault>"_s) << true << u"ERRO_BLOQUEADO"_s;

        // The record's own values, echoed back in any column, whatever they say.
        QTest::newRow("the record echoed")
            << u"<Empresa><Codigo>77</Codigo><Gravado>1</Gravado><Nome>Exception Bar</Nome><Alias>Erro &amp; "
               u"Filhos</Alias><Morada>Rua da Exception 5</Morada><Contacto>Ana System.Exception</Contacto>"
               u"<Observacoes>Erro: nenhum. SqlException: só no nome</Observacoes></Empresa>"_s
            << false << QString();
        QTest::newRow("echoed under other names and letter case")
            << u"<Table><Name>exception  bar</Name><Resultado>Erro: nenhum. SqlException: só no nome</Resultado>"
               u"<Descricao>ERRO &amp; FILHOS</Descricao></Table>"_s
            << false << QString();
        QTest::newRow("the record escaped inside the result")
            << escaped(u"<NewDataSet><Table><Codigo>77</Codigo><Nome>Exception Bar</Nome></Table></NewDataSet>"_s)
            << false << QString();
        QTest::newRow("words that only hold Exception or Erro")
            << u"<Empresa><Codigo>77</Codigo><Site>www.exception.pt</Site><Zona>Erro Norte</Zona><Estado>OK</Estado>"
               u"<Resultado>OK</Resultado><Exception>0</Exception></Empresa>"_s
            << false << QString();
        QTest::newRow("an empty reply") << QString() << false << QString();
    }
    void judgesTheReply()
    {
        QFETCH(QString, inner);
        QFETCH(bool, refused);
        QFETCH(QString, words);
        const VlWriteOutcome outcome(customer(), u"77"_s);
        const std::optional<VelmoraReplyDocument> document = VelmoraReplyDocument::parse(envelope(inner).toUtf8());
        QVERIFY(document);
        const std::optional<VelmoraException> found = outcome.refusal(*document);
        QCOMPARE(found.has_value(), refused);
        if (found)
            QCOMPARE(found->text(), words);
        // The point of sale hands the reply as text: the same judgement.
        const std::optional<VelmoraException> fromText = outcome.refusal(envelope(inner));
        QCOMPARE(fromText.has_value(), refused);
        if (fromText)
            QCOMPARE(fromText->text(), words);
    }

    // A fault reads as the service client reads every fault: its database message, else a code,
    // else the generic refusal.
    void aFaultInTheServersWords()
    {
        const QString fault = u"<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Server was unable to "
                              u"process request. ---&gt; System.Data.SqlClient.SqlException: O cliente está "
                              u"bloqueado.</faultstring></soap:Fault>"_s;
        const QString reply =
            u"<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            u"<soap:Body>"_s +
            fault + u"</soap:Body></soap:Envelope>"_s;
        const std::optional<VelmoraException> found = VlWriteOutcome(VelmoraFields()).refusal(reply);
        QVERIFY(found);
        QCOMPARE(found->text(), u"O cliente está bloqueado."_s);
        QVERIFY(found->fromServer());
        // A reply that is not XML says nothing was confirmed.
        QVERIFY(VlWriteOutcome(VelmoraFields()).refusal(u"Procedure or function has too many arguments specified."_s));
    }

    // Every write of the program is judged; reads never are.
    void writesAreKnownByTheirVerb_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("write");
        for (const char *write :
             {"Entity.Create", "Entity.Update", "Document.Create", "Document.Update", "Document.Close",
              "Document.Line.Create", "DebtReceipt.Create", "DebtReceipt.Payment.Add", "Catalog.Save",
              "Category.Create", "Category.Update", "Kanban.Create", "Kanban.Move", "Kanban.Note.Add",
              "Kanban.Note.React", "Kanban.Permissions.Update", "Entity.ContactMethod.Delete", "Agenda.Update"})
            QTest::newRow(write) << QString::fromLatin1(write) << true;
        for (const char *read : {"Entity.Read", "Entity.Query", "Document.Read", "Catalog.Read", "Kanban.Query",
                                 "DebtReceipt.Created.Query", "Lookup.Country", "Company.Header", "Admin"})
            QTest::newRow(read) << QString::fromLatin1(read) << false;
    }
    void writesAreKnownByTheirVerb()
    {
        QFETCH(QString, action);
        QTEST(VelmoraService::isWriteAction(action), "write");
    }
};

QTEST_GUILESS_MAIN(TestWriteOutcome)
#include "tst_write_outcome.moc"
