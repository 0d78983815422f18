#pragma once

#include <QString>
#include <optional>

// What one element of a reply says about a write, told by the element's name: a status part (an
// error flag, a verdict, a success or confirmation flag, a message, an exception) or a data part
// (any other field: the record's own values, which never fail a write, whatever they hold). Both
// the service client's reader of a write's outcome and the till's reader of its sale writes read
// status parts through here, so one value reads the same at the till and in the office.
namespace VlReplyStatus {

enum class Part {
    Data,         // the record's own fields
    ErrorFlag,    // Erro, Error: set when the write failed
    Verdict,      // Resultado, Result, Estado: the outcome in a word or a sentence (also the record's state)
    Status,       // Status: the outcome, whatever is not a success failing
    SuccessFlag,  // Sucesso, Success: set when the write succeeded (a bare "0" is left to the write)
    Confirmation, // Confirmado, Confirmed, Gravado, Saved: set when the write was taken (likewise)
    Message,      // Mensagem, Message, Erro_Texto: the server's sentence about the write
    Exception,    // Exception, SqlException, Excecao: the server's exception, if any
};

Part partOf(QStringView elementName);
// The same for an element inside its parent: the operation's result itself ("VLResult" in
// "VLResponse") holding a sentence is a message.
Part partOf(QStringView elementName, QStringView parentName);

// When the status part holding `value` fails the write: the server's words in it (empty when the
// value is a bare flag or verdict). Nothing when it says nothing against the write: an empty value,
// a negative error flag ("0", "Não", "Nenhuma"), a success, a neutral message ("Registo gravado").
std::optional<QString> failureIn(Part part, QStringView value);

// "", "0", "false", "Não", "No", "Nenhum", "Nenhuma", "None", "null", in any case.
bool isNegativeFlag(QStringView value);
// "1", "true", "Sim", "Yes", "S", "Y", in any case.
bool isPositiveFlag(QStringView value);
// A sentence that reads as the server's failure, in English or Portuguese: a .NET exception, a
// database refusal, or a sentence that opens with a failure ("Erro…", "Falha…", "Não foi
// possível…", "Could not…") unless it says there is none ("Erro: nenhum").
bool readsAsFailure(QStringView text);
// The words of an exception as a person reads them: of a chain ("… ---> …") the innermost one,
// its first line, without the exception's type ("System.Exception: "); empty when nothing is left.
QString exceptionWords(QStringView text);

} // namespace VlReplyStatus
