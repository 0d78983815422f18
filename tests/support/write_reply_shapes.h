#pragma once

#include "fake_backoffice.h"

#include <QString>
#include <QtTest>

// The replies every write of the program is judged against by the one reader of a write's
// outcome, for the table of writes x reply shapes that each screen's test runs through its real
// screen: the server's failure in each form it takes (it fails the write, the form keeps what was
// typed and shows the server's words) and the record's own values echoed back (the write saves).
// The back-office's handler runs as usual; its reply is then reshaped.
namespace WriteShapes {

using namespace Qt::StringLiterals;

enum class Shape {
    CodeAndResultado,   // the reply's own row (code, confirmation) with an exception in Resultado
    ResultadoRow,       // beside the reply's rows, a row whose only column is Resultado
    PortugueseDatabase, // the database's refusal in Portuguese, in a Mensagem of the reply's row
    ErroAoGravar,       // "Erro ao gravar o registo: ..." outside the rows, the confirmation beside it
    FaultEnglish,       // a SOAP fault with the database's message in English
    FaultPortuguese,    // the same in Portuguese
    RecordEchoed,       // every field the write sent echoed in the reply's row: it saves
};

inline bool fails(Shape shape)
{
    return shape != Shape::RecordEchoed;
}

// What the user reads of the failure (part of the text the form shows).
inline QString words(Shape shape)
{
    switch (shape) {
    case Shape::CodeAndResultado:
        return u"System.Exception: O registo está bloqueado por outro utilizador."_s;
    case Shape::ResultadoRow:
        return u"System.InvalidOperationException: A operação não é válida no estado atual do registo."_s;
    case Shape::PortugueseDatabase:
        return u"Violação da restrição PRIMARY KEY 'PK_Registos'. Não é possível inserir a chave duplicada no "
               u"objeto 'dbo.Registos'. O valor da chave duplicada é (77)."_s;
    case Shape::ErroAoGravar:
        return u"Erro ao gravar o registo: o campo Observações excede o tamanho permitido."_s;
    case Shape::FaultEnglish:
        return u"The record is locked by another user."_s;
    case Shape::FaultPortuguese:
        return u"O registo está bloqueado por outro utilizador."_s;
    case Shape::RecordEchoed:
        break;
    }
    return {};
}

// Adds the column "shape" and one row per shape, named after it, to a test's data table.
inline void addRows(const char *prefix = "")
{
    QTest::addColumn<int>("shape");
    const std::pair<const char *, Shape> rows[] = {
        {"exception beside the code and confirmation", Shape::CodeAndResultado},
        {"a row whose only column is Resultado", Shape::ResultadoRow},
        {"Portuguese database error", Shape::PortugueseDatabase},
        {"Erro ao gravar beside the confirmation", Shape::ErroAoGravar},
        {"SOAP fault in English", Shape::FaultEnglish},
        {"SOAP fault in Portuguese", Shape::FaultPortuguese},
        {"Exception and Erro in every field, echoed", Shape::RecordEchoed},
    };
    for (const auto &[name, shape] : rows)
        QTest::newRow(qPrintable(QString::fromUtf8(prefix) + QString::fromUtf8(name))) << int(shape);
}

// The text of the reply's first row, closed by its end tag, or -1.
inline qsizetype firstRowEnd(const QString &xml)
{
    qsizetype end = -1;
    for (const QString &tag : {u"</Empresa>"_s, u"</Table>"_s}) {
        const qsizetype at = xml.indexOf(tag);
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

// The reply to the action from now on reshaped as `shape`.
inline void install(FakeBackoffice &server, const QString &action, Shape shape)
{
    server.setReplyRewrite(action, [shape](const FakeSoapRequest &request, FakeSoapReply reply) {
        const QString said = words(shape);
        switch (shape) {
        case Shape::CodeAndResultado:
            reply.rowsXml = withColumns(reply.rowsXml, column(u"Resultado"_s, said));
            break;
        case Shape::ResultadoRow:
            reply.rowsXml += u"<Empresa>"_s + column(u"Resultado"_s, said) + u"</Empresa>"_s;
            break;
        case Shape::PortugueseDatabase:
            reply.rowsXml = withColumns(reply.rowsXml, column(u"Mensagem"_s, said));
            break;
        case Shape::ErroAoGravar:
            reply.rowsXml += column(u"Resultado"_s, said);
            break;
        case Shape::FaultEnglish:
            return FakeSoapReply::fault(u"System.Web.Services.Protocols.SoapException: Server was unable to process "
                                        u"request. ---> System.Data.SqlClient.SqlException: "_s +
                                        said);
        case Shape::FaultPortuguese:
            return FakeSoapReply::fault(u"System.Web.Services.Protocols.SoapException: O servidor não conseguiu "
                                        u"processar o pedido. ---> System.Data.SqlClient.SqlException: "_s +
                                        said);
        case Shape::RecordEchoed: {
            const qsizetype end = firstRowEnd(reply.rowsXml);
            const QString row = end < 0 ? QString() : reply.rowsXml.left(end);
            QString echoed;
            for (const auto &[name, value] : request.fields)
                if (!value.trimmed().isEmpty() && !row.contains(u'<' + name + u'>'))
                    echoed += column(name, value);
            reply.rowsXml = withColumns(reply.rowsXml, echoed);
            break;
        }
        }
        reply.body.clear();
        return reply;
    });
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
