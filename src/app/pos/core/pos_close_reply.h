#pragma once

#include <QString>

// Reads what a close reply says about the close from its structure, never from words found in
// its text: a customer called "Exception, Lda" is a value, not a refusal.
class PosCloseReply
{
public:
    // A SOAP Fault, an Error or Erro element with text, or a Status other than OK, in the reply
    // or in an escaped document inside it. A reply that cannot be read says nothing: false.
    static bool refuses(const QString &reply);
    // Whether the text can be read as a reply at all (well-formed, within the nesting limits).
    static bool readable(const QString &reply);
};
