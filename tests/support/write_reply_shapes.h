#pragma once

#include "fake_backoffice.h"

#include "foundation/localisation/vl_translations.h"
#include "foundation/service/vl_write_outcome.h"

#include <QString>
#include <QtTest>

// The replies every write of the program is judged against by the one reader of a write's
// outcome, for the table of writes x reply shapes that each screen's test runs through its real
// screen against the fake back-office:
//  - the server's failure in each form it takes, beside the reply's code and confirmation: the
//    server changed nothing, the write fails, the form keeps what was typed and shows the server's
//    words (or, where it gave none, "O servidor recusou a gravação sem dizer porquê.");
//  - a reply without rows: the server changed nothing and said nothing; a write whose reply must
//    carry its code or confirmation is not saved, one whose reply carries nothing it reads is;
//  - the record's own values in the reply, a negative flag, a neutral message: the server saved,
//    and so does the write.
namespace WriteShapes {

using namespace Qt::StringLiterals;

enum class Shape {
    // The server's failure; nothing saved.
    CodeAndResultado,    // the reply's own row (code, confirmation) with an exception in Resultado
    ResultadoRow,        // beside the reply's rows, a row whose only column is Resultado
    PortugueseDatabase,  // the database's refusal in Portuguese, in a Mensagem of the reply's row
    ErroAoGravar,        // "Erro ao gravar o registo: ..." outside the rows, the confirmation beside it
    FaultEnglish,        // a SOAP fault with the database's message in English
    FaultPortuguese,     // the same in Portuguese
    VerdictWithoutWords, // Resultado "Erro" and an empty Mensagem beside the code and confirmation
    EstadoErro,          // Estado "Erro", no message
    BareErrorFlag,       // Erro "1", no message
    NaoFoiPossivel,      // Mensagem "Não foi possível gravar o registo."
    FalhaAoGravar,       // Resultado "Falha ao gravar: chave duplicada"
    FaultEnvPrefix,      // a SOAP 1.1 fault under the prefix env:, a plain Portuguese faultstring
    FaultSoap12,         // a SOAP 1.2 fault: its words in Reason/Text
    EscapedFourDeep,     // an exception column inside escaped documents four levels deep
    // Nothing saved, nothing said.
    NoRows,
    // Saved.
    RecordEchoed,   // every field the write sent echoed in the reply's row
    StoredValues,   // stored values the write did not send, made of failure words, in data columns
    EchoedCut,      // every value the write sent echoed cut to 20 characters
    NegativeFlags,  // Erro "Não", Excecao "Nenhuma", Error "0"
    NeutralMessage, // Mensagem "Registo gravado", Resultado "OK"
};

// Whether the server refused (and changed nothing).
inline bool fails(Shape shape)
{
    return shape < Shape::NoRows;
}

// Whether a write saves on the shape: a failure never; a reply without rows only for a write whose
// reply carries nothing it must read (its code, its confirmation).
inline bool saves(Shape shape, bool replyMustConfirm)
{
    if (shape == Shape::NoRows)
        return !replyMustConfirm;
    return !fails(shape);
}

// What the user reads of the failure (part of the text the form shows), in the interface language.
inline QString words(Shape shape);

// What the form shows after the write: nothing when it saves; the server's words for a failure;
// for a reply without rows, the write's own text saying it was not confirmed (`notConfirmed`, a
// Portuguese source), or nothing for a write whose reply carries nothing it must read.
inline std::optional<QString> shown(Shape shape, const QString &notConfirmed = {})
{
    if (shape == Shape::NoRows)
        return notConfirmed.isEmpty() ? std::nullopt : std::optional<QString>(vlTr(notConfirmed));
    if (!fails(shape))
        return std::nullopt;
    return words(shape);
}

inline QString words(Shape shape)
{
    switch (shape) {
    case Shape::CodeAndResultado:
    case Shape::FaultPortuguese:
        return u"O registo está bloqueado por outro utilizador."_s;
    case Shape::ResultadoRow:
        return u"A operação não é válida no estado atual do registo."_s;
    case Shape::PortugueseDatabase:
        return u"Violação da restrição PRIMARY KEY 'PK_Registos'. Não é possível inserir a chave duplicada no "
               u"objeto 'dbo.Registos'. O valor da chave duplicada é (77)."_s;
    case Shape::ErroAoGravar:
        return u"Erro ao gravar o registo: o campo Observações excede o tamanho permitido."_s;
    case Shape::FaultEnglish:
        return u"The record is locked by another user."_s;
    case Shape::VerdictWithoutWords:
    case Shape::EstadoErro:
    case Shape::BareErrorFlag:
        return vlTr(VlWriteOutcome::noWordsText());
    case Shape::NaoFoiPossivel:
        return u"Não foi possível gravar o registo."_s;
    case Shape::FalhaAoGravar:
        return u"Falha ao gravar: chave duplicada"_s;
    case Shape::FaultEnvPrefix:
        return u"O cliente tem documentos em aberto e não pode ser alterado."_s;
    case Shape::FaultSoap12:
        return u"A série do documento está fechada."_s;
    case Shape::EscapedFourDeep:
        return u"Stock insuficiente para o artigo."_s;
    default:
        break;
    }
    return {};
}

// The shapes in table order, with the names of their rows.
inline const QList<std::pair<const char *, Shape>> &named()
{
    static const QList<std::pair<const char *, Shape>> rows = {
        {"exception beside the code and confirmation", Shape::CodeAndResultado},
        {"a row whose only column is Resultado", Shape::ResultadoRow},
        {"Portuguese database error", Shape::PortugueseDatabase},
        {"Erro ao gravar beside the confirmation", Shape::ErroAoGravar},
        {"SOAP fault in English", Shape::FaultEnglish},
        {"SOAP fault in Portuguese", Shape::FaultPortuguese},
        {"Resultado Erro with an empty message", Shape::VerdictWithoutWords},
        {"Estado Erro without a message", Shape::EstadoErro},
        {"Erro 1 without a message", Shape::BareErrorFlag},
        {"Nao foi possivel in Mensagem", Shape::NaoFoiPossivel},
        {"Falha ao gravar in Resultado", Shape::FalhaAoGravar},
        {"fault under env: with a plain faultstring", Shape::FaultEnvPrefix},
        {"SOAP 1.2 fault", Shape::FaultSoap12},
        {"exception escaped four deep", Shape::EscapedFourDeep},
        {"no rows", Shape::NoRows},
        {"Exception and Erro in every field, echoed", Shape::RecordEchoed},
        {"stored values made of failure words", Shape::StoredValues},
        {"sent values echoed cut", Shape::EchoedCut},
        {"negative flags", Shape::NegativeFlags},
        {"a neutral message", Shape::NeutralMessage},
    };
    return rows;
}

// Adds the column "shape" and one row per shape, named after it, to a test's data table.
inline void addRows(const char *prefix = "")
{
    QTest::addColumn<int>("shape");
    for (const auto &[name, shape] : named())
        QTest::newRow(qPrintable(QString::fromUtf8(prefix) + QString::fromUtf8(name))) << int(shape);
}

// The same for several writes of one screen: the column "write" names the write of each row.
inline void addRows(const QStringList &writes)
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("shape");
    for (const QString &write : writes)
        for (const auto &[name, shape] : named())
            QTest::newRow(qPrintable(write + u": "_s + QString::fromUtf8(name))) << write << int(shape);
}

// Whether the element closed at `close` holds elements (a row), not a value: the till's
// acknowledgements carry the table's number as a <Table> field.
inline bool holdsElements(const QString &xml, const QString &name, qsizetype close)
{
    for (qsizetype open = xml.lastIndexOf(u'<' + name, close); open >= 0;
         open = open > 0 ? xml.lastIndexOf(u'<' + name, open - 1) : -1) {
        const QChar after = xml.at(open + 1 + name.size());
        if (after == u'>' || after == u' ')
            return xml.indexOf(u'<', xml.indexOf(u'>', open)) < close;
    }
    return false;
}

// The end of the reply's first row, or -1.
inline qsizetype firstRowEnd(const QString &xml)
{
    qsizetype end = -1;
    for (const QString &name : {u"Empresa"_s, u"Table"_s}) {
        const QString tag = u"</"_s + name + u'>';
        qsizetype at = xml.indexOf(tag);
        while (at >= 0 && !holdsElements(xml, name, at))
            at = xml.indexOf(tag, at + 1);
        if (at >= 0 && (end < 0 || at < end))
            end = at;
    }
    return end;
}

// The reply's rows with `columns` added to its first row (a row of its own when it has none).
inline QString withColumns(QString xml, const QString &columns)
{
    const qsizetype end = firstRowEnd(xml);
    if (end < 0)
        return xml + u"<Empresa>"_s + columns + u"</Empresa>"_s;
    return xml.insert(end, columns);
}

inline QString column(const QString &name, const QString &text)
{
    return u'<' + name + u'>' + FakeSoapReply::escape(text) + u"</"_s + name + u'>';
}

// What a write's reply carries to count as saved, whatever the write: the record's code and every
// confirmation flag of the back-office, and the fields it sent echoed back.
inline QString confirmationColumns(const FakeSoapRequest &request)
{
    const QString code = request.job.value(u"Query"_s).trimmed().isEmpty() ? u"77"_s : request.job.value(u"Query"_s);
    QString columns = column(u"Codigo"_s, code) + column(u"Documento"_s, code) +
                      column(u"Numero_Linha_Documento"_s, u"99"_s);
    for (const QString &flag :
         {u"Confirmado"_s, u"Gravado"_s, u"Saved"_s, u"Success"_s, u"Sucesso"_s, u"Confirmed"_s, u"Fechado"_s})
        columns += column(flag, u"1"_s);
    for (const auto &[name, value] : request.fields)
        if (!value.trimmed().isEmpty() && name != "Codigo"_L1 && name != "Documento"_L1)
            columns += column(name, value);
    return columns;
}

inline QString escapedText(QString xml)
{
    return xml.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
}

// A fault carried as the server's own bytes (another prefix, another SOAP version).
inline FakeSoapReply rawFault(const QString &envelope)
{
    return FakeSoapReply::raw(500, "text/xml; charset=utf-8", envelope.toUtf8());
}

// The refused reply of a failing shape, built without the handler: nothing was saved.
inline FakeSoapReply refusedReply(Shape shape, const FakeSoapRequest &request)
{
    const QString said = words(shape);
    const QString confirmation = confirmationColumns(request);
    FakeSoapReply reply;
    switch (shape) {
    case Shape::CodeAndResultado:
        reply.rowsXml = u"<Empresa>"_s + confirmation + column(u"Resultado"_s, u"System.Exception: "_s + said) +
                        u"</Empresa>"_s;
        break;
    case Shape::ResultadoRow:
        reply.rowsXml = u"<Empresa>"_s + confirmation + u"</Empresa><Empresa>"_s +
                        column(u"Resultado"_s, u"System.InvalidOperationException: "_s + said) + u"</Empresa>"_s;
        break;
    case Shape::PortugueseDatabase:
    case Shape::NaoFoiPossivel:
        reply.rowsXml = u"<Empresa>"_s + confirmation + column(u"Mensagem"_s, said) + u"</Empresa>"_s;
        break;
    case Shape::ErroAoGravar:
        reply.rowsXml = u"<Empresa>"_s + confirmation + u"</Empresa>"_s + column(u"Resultado"_s, said);
        break;
    case Shape::FaultEnglish:
        return FakeSoapReply::fault(u"System.Web.Services.Protocols.SoapException: Server was unable to process "
                                    u"request. ---> System.Data.SqlClient.SqlException: "_s +
                                    said);
    case Shape::FaultPortuguese:
        return FakeSoapReply::fault(u"System.Web.Services.Protocols.SoapException: O servidor não conseguiu "
                                    u"processar o pedido. ---> System.Data.SqlClient.SqlException: "_s +
                                    said);
    case Shape::VerdictWithoutWords:
        reply.rowsXml = u"<Empresa>"_s + confirmation + u"<Resultado>Erro</Resultado><Mensagem/></Empresa>"_s;
        break;
    case Shape::EstadoErro:
        reply.rowsXml = u"<Empresa>"_s + confirmation + u"<Estado>Erro</Estado></Empresa>"_s;
        break;
    case Shape::BareErrorFlag:
        reply.rowsXml = u"<Empresa>"_s + confirmation + u"<Erro>1</Erro></Empresa>"_s;
        break;
    case Shape::FalhaAoGravar:
        reply.rowsXml = u"<Empresa>"_s + confirmation + column(u"Resultado"_s, said) + u"</Empresa>"_s;
        break;
    case Shape::FaultEnvPrefix:
        return rawFault(u"<?xml version=\"1.0\" encoding=\"utf-8\"?><env:Envelope "
                        u"xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body><env:Fault>"
                        u"<faultcode>env:Server</faultcode><faultstring>"_s +
                        FakeSoapReply::escape(said) +
                        u"</faultstring></env:Fault></env:Body></env:Envelope>"_s);
    case Shape::FaultSoap12:
        return rawFault(u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "
                        u"xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><soap12:Fault>"
                        u"<soap12:Code><soap12:Value>soap12:Receiver</soap12:Value></soap12:Code><soap12:Reason>"
                        u"<soap12:Text xml:lang=\"pt\">"_s +
                        FakeSoapReply::escape(said) +
                        u"</soap12:Text></soap12:Reason></soap12:Fault></soap12:Body></soap12:Envelope>"_s);
    case Shape::EscapedFourDeep: {
        QString inner = u"<Erros><Exception>System.InvalidOperationException: "_s + said +
                        u"\n   em Velmora.Stock.Reservar()</Exception></Erros>"_s;
        for (int level = 0; level < 3; ++level)
            inner = u"<Dados>"_s + escapedText(inner) + u"</Dados>"_s;
        reply.rowsXml = u"<Empresa>"_s + confirmation + u"</Empresa>"_s + column(u"Dados"_s, inner);
        break;
    }
    default:
        break;
    }
    return reply;
}

// The reply of a shape that saves, made from what the handler answered after it saved.
inline FakeSoapReply savedReply(Shape shape, const FakeSoapRequest &request, FakeSoapReply reply)
{
    if (!reply.body.isEmpty() || reply.mode != FakeSoapReply::Mode::Normal)
        return reply; // the handler's own fault or raw answer stays as it is
    const qsizetype end = firstRowEnd(reply.rowsXml);
    const QString row = end < 0 ? QString() : reply.rowsXml.left(end);
    QString added;
    switch (shape) {
    case Shape::RecordEchoed:
    case Shape::EchoedCut:
        for (const auto &[name, value] : request.fields)
            if (!value.trimmed().isEmpty() && !row.contains(u'<' + name + u'>'))
                added += column(name, shape == Shape::EchoedCut ? value.left(20) : value);
        break;
    case Shape::StoredValues: {
        const std::pair<QString, QString> stored[] = {
            {u"Observacoes"_s, u"Erro: nenhum"_s},
            {u"Descricao_Linha"_s, u"Exception: frágil, transportar de pé"_s},
            {u"Titulo"_s, u"Erro: cartão devolvido pelo cliente"_s},
            {u"Notas"_s, u"System.Exception: texto guardado pelo cliente"_s},
            {u"Morada_Entrega"_s, u"Não foi possível entregar: voltar a tentar"_s}};
        for (const auto &[name, value] : stored)
            if (!row.contains(u'<' + name + u'>'))
                added += column(name, value);
        break;
    }
    case Shape::NegativeFlags:
        if (!row.contains(u"<Erro>"_s))
            added += u"<Erro>Não</Erro>"_s;
        if (!row.contains(u"<Error>"_s))
            added += u"<Error>0</Error>"_s;
        added += u"<Excecao>Nenhuma</Excecao>"_s;
        break;
    case Shape::NeutralMessage:
        if (!row.contains(u"<Mensagem>"_s))
            added += u"<Mensagem>Registo gravado</Mensagem>"_s;
        if (!row.contains(u"<Resultado>"_s))
            added += u"<Resultado>OK</Resultado>"_s;
        break;
    default:
        break;
    }
    reply.rowsXml = withColumns(reply.rowsXml, added);
    return reply;
}

// The reply to the action from now on shaped as `shape`: a failure or no rows without the
// handler running (the server changed nothing), the others after it ran.
inline void install(FakeBackoffice &server, const QString &action, Shape shape)
{
    const bool commit = !fails(shape) && shape != Shape::NoRows;
    server.setReplyShape(
        action,
        [shape](const FakeSoapRequest &request, FakeSoapReply reply) {
            if (shape == Shape::NoRows)
                return FakeSoapReply::xml(QString());
            if (fails(shape))
                return refusedReply(shape, request);
            return savedReply(shape, request, std::move(reply));
        },
        commit);
}

// The first `read` after the next `write` is lost (a create's read-back that gets no reply).
inline void failTheReadAfter(FakeBackoffice &server, const QString &write, const QString &read)
{
    auto armed = std::make_shared<bool>(false);
    QObject::connect(&server, &FakeBackoffice::requestReceived, &server,
                     [&server, write, read, armed](const FakeSoapRequest &request) {
                         if (request.action() == write && !*armed) {
                             *armed = true;
                             server.failOn(read, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::RequestLost));
                         }
                     });
}

// The cases of a create whose reply is lost ("lost": the reply's mode), then read back
// ("readFails": the read-back is lost too; "made": whether the server made the record).
struct LostReply
{
    const char *name;
    FakeSoapReply::Mode lost;
    bool readFails;
    bool made;
};
inline const QList<LostReply> &lostReplies()
{
    static const QList<LostReply> cases = {
        {"made, its reply lost", FakeSoapReply::Mode::LoseAfterCommit, false, true},
        {"never reached the server", FakeSoapReply::Mode::RequestLost, false, false},
        {"made, its reply lost, the read-back lost too", FakeSoapReply::Mode::LoseAfterCommit, true, true}};
    return cases;
}

// Adds the columns "lost", "readFails" and "made" and one row per case to a test's data table.
inline void addLostReplyRows()
{
    QTest::addColumn<int>("lost");
    QTest::addColumn<bool>("readFails");
    QTest::addColumn<bool>("made");
    for (const LostReply &c : lostReplies())
        QTest::newRow(c.name) << int(c.lost) << c.readFails << c.made;
}

// The same for several creates of one screen: the column "write" names the create of each row.
inline void addLostReplyRows(const QStringList &writes)
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("lost");
    QTest::addColumn<bool>("readFails");
    QTest::addColumn<bool>("made");
    for (const QString &write : writes)
        for (const LostReply &c : lostReplies())
            QTest::newRow(qPrintable(write + u": "_s + QString::fromUtf8(c.name)))
                << write << int(c.lost) << c.readFails << c.made;
}

// Texts for the fields of a record, made of the words an exception row is made of: saved as
// typed when the server echoes them back.
inline QString typed(int field)
{
    static const QStringList texts{u"Exception Bar"_s, u"Rua da Exception 5"_s,
                                   u"Erro: nenhum. System.Exception: só no texto"_s, u"Erro & Filhos"_s,
                                   u"SqlException: nota do cliente"_s};
    return texts.at(field % texts.size());
}

} // namespace WriteShapes
