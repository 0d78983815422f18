#pragma once

#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_reply_document.h"
#include "foundation/service/velmora_row.h"

#include <QSet>
#include <QString>
#include <optional>

// The one reader of what a write's reply says about the write, for every write of the program
// (the workspace's service client and the point of sale's entity client alike).
//
// A reply refuses the write when, anywhere in it (also inside an escaped document, three levels
// deep), it carries:
//  - a SOAP fault;
//  - an error row: a row whose Erro (else Error) flag is set;
//  - an exception row: a value the server wrote itself, in a status or result column
//    (Resultado, Mensagem, a column named after an exception) or in any other column, that reads
//    as the server's failure: an exception as .NET writes it ("System.Exception: ...",
//    "SqlException (0x80131904): ..."), a database refusal in English or Portuguese ("Violação da
//    restrição PRIMARY KEY ...", "Não é possível inserir a chave duplicada ..."), or a message that
//    opens with "Erro"/"Error" and a colon ("Erro ao gravar o registo: ...").
// That row fails the write whatever else it holds: a code, the record's fields, a confirmation
// flag.
//
// What separates an exception row from the record echoed back is the request itself: a value
// the write sent (a field's value or its query), coming back under any column, is the record's
// own and is never read for failure words, whatever it says. A customer called "Exception Bar" on
// "Rua da Exception 5" saves; a "Resultado" that the request never sent is the server's.
class VlWriteOutcome
{
public:
    // The values the write sent: its fields (in any order) and its query.
    explicit VlWriteOutcome(const VelmoraFields &sent, const QString &query = {});

    // The refusal in a reply document, in the form the service client raises it: a fault as
    // VelmoraService::_faultError words it, an error row as _checkErrors does, an exception row
    // with the server's words (fromServer). Nothing when the reply reports no failure.
    std::optional<VelmoraException> refusal(const VelmoraReplyDocument &reply) const;
    // The same for a reply text; a text that is not XML is a refusal without words.
    std::optional<VelmoraException> refusal(const QString &reply) const;

    // Whether a value written by the server reads as its failure (the forms listed above).
    static bool readsAsFailure(QStringView text);

private:
    std::optional<VelmoraException> refusalAt(const VelmoraReplyDocument &reply, int depth) const;
    bool isEcho(QStringView text) const;

    QSet<QString> _sent; // folded: trimmed, blanks simplified, case folded
};
