#pragma once

#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_reply_document.h"
#include "foundation/service/velmora_row.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The one reader of what a write's reply says about the write, for every write of the program
// (the workspace's service client and the point of sale's entity client alike; the till's sale
// writes read their replies with PosCloseReply, by the same status rule).
//
// A write is judged by the reply's status parts, never by its data (VlReplyStatus): a SOAP fault
// (1.1 or 1.2, under any prefix), a failing error flag, verdict, success or confirmation flag, a
// message that reads as a failure, an exception column that holds one, anywhere in the reply and
// in the escaped documents inside it. The record's own fields never fail a write, whatever they
// hold: "Erro: nenhum" in the notes, "Exception Bar" as a name, a value the write sent echoed back
// whole or cut to its column. A status column that echoes what the write sent under its name (an
// e-mail's Mensagem) is the record's own too.
//
// The refusal carries the server's words: the fault's text, the failing status's own words or
// the message beside it, an exception's first line; where the server gave none,
// "O servidor recusou a gravação sem dizer porquê.". An error row's Codigo_Erro is its code.
//
// Whether the reply carries what a write's reply must carry to count as saved (its code, its
// confirmation flag) is each write's own rule, checked where the write is called.
class VlWriteOutcome
{
public:
    // The values the write sent: its fields and its query.
    explicit VlWriteOutcome(const VelmoraFields &sent = {}, const QString &query = {});

    // The refusal in a reply document; nothing when the reply reports no failure.
    std::optional<VelmoraException> refusal(const VelmoraReplyDocument &reply) const;
    // The same for a reply text. A text that cannot be read tells nothing of the write: it is an
    // unknown outcome, raised as a lost connection (CONNECTION), which a create settles by reading.
    std::optional<VelmoraException> refusal(const QString &reply) const;

    // The source text of a refusal without the server's words.
    static QString noWordsText();
    // The refusal of a fault, as every request reads one; `write` words a fault without words as
    // a refused write.
    static VelmoraException faultRefusal(const VelmoraReplyDocument &reply, int fault, bool write);

private:
    std::optional<VelmoraException> refusalAt(const VelmoraReplyDocument &reply, int depth) const;
    bool isEcho(QStringView name, QStringView value) const;

    QHash<QString, QStringList> _sent; // lower-case name -> folded values
    QStringList _sentValues;           // folded values under any name, the query among them
};
