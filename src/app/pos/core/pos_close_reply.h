#pragma once

#include <QString>
#include <optional>

// Reads what a reply to a write of the sale says about it from its structure, never from words
// found in its text: a customer called "Exception, Lda" is a value, not a refusal.
class PosCloseReply
{
public:
    // A SOAP Fault, an Error or Erro element with text, or a Status other than OK, in the reply
    // or in an escaped document inside it. A reply that cannot be read says nothing: false.
    static bool refuses(const QString &reply);
    // The server's own words of a refusal: the text of its Erro or Error element, else the
    // fault's faultstring, else the status; none when the reply does not refuse.
    static std::optional<QString> refusal(const QString &reply);
    // A refusal that says nothing was done: a status or an error row with the server's words, and
    // no fault (a fault may come after the server's commit).
    static bool wellFormedRefusal(const QString &reply);
    // Whether the text can be read as a reply at all (well-formed, within the nesting limits).
    static bool readable(const QString &reply);
    // Whether a reply to a write takes it: readable, not blank, and no refusal in it.
    static bool accepts(const std::optional<QString> &reply);
};
