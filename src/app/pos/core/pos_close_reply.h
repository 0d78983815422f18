#pragma once

#include <QString>
#include <optional>

// Reads what a reply to a write of the sale says about it from its structure, never from words
// found in its text: a customer called "Exception, Lda" is a value, not a refusal.
class PosCloseReply
{
public:
    // A SOAP Fault or a failing status part (an Erro or Error flag that is set, a failing Status,
    // Resultado or success flag, a failure message, an exception: VlReplyStatus), in the reply or in
    // an escaped document inside it. A reply that cannot be read says nothing: false.
    static bool refuses(const QString &reply);
    // The server's own words of a refusal: those of its error flag (or the message beside it), else
    // the fault's, else the failing status's; none when the reply does not refuse, and empty when
    // the server refused without words (a bare "1").
    static std::optional<QString> refusal(const QString &reply);
    // A refusal that says nothing was done: a status or an error row with the server's words, and
    // no fault (a fault may come after the server's commit).
    static bool wellFormedRefusal(const QString &reply);
    // Whether the text can be read as a reply at all: not blank, well-formed, and no escaped
    // document nested deeper than the reply's rows are read (readPosSoapRows).
    static bool readable(const QString &reply);
    // Whether a reply to a write takes it: readable, not blank, and no refusal in it.
    static bool accepts(const std::optional<QString> &reply);
};
