#pragma once

#include "foundation/localisation/pos_text.h"
#include "pos/core/global_data.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos/core/pos_partial_close_contract.h"
#include "pos/core/pos_service.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <gmpxx.h>
#include <memory>
#include <optional>

// Where a ticket is read back: its number and its table (a command card on such terminals).
struct ClassicReadBackPlace
{
    QString ticket;
    QString table;
    bool commandCard = false;
};

// What ties a document read back to one close, kept in the close's record so that a later read
// settles it without its answer.
struct ClassicCloseCheck
{
    // One chosen line of a partial close: its document line and quantities before and chosen.
    struct Line
    {
        QString documentLine;
        double original = 0;
        double selected = 0;
    };

    bool partial = false;
    ClassicReadBackPlace place;
    QString paymentType; // a full close: its payment type as sent
    mpz_class total;     // a full close: the ticket's total as closed, in cents
    mpz_class paid;      // a full close: what its payment parts (or its amount) record, in cents
    QList<Line> lines;   // a partial close: the units it takes

    QJsonObject toJson() const;
    static std::optional<ClassicCloseCheck> fromJson(const QJsonObject &json);
};

// What the server shows of a ticket whose close has no known answer, measured against that close.
enum class ClassicReadBack {
    issuedTied,    // closed into this close's document (its payments and total, or its ComId); a part: its units gone
    issuedNotTied, // closed into a document that is not this close's (another till closed it)
    open,          // open on its table by the repository's rule: no proof that a close did not commit
    unknown,       // no answer, an unreadable or refusing one, or nothing that proves either
};

// What a reply to a close says, read by its structure.
enum class ClassicCloseReply {
    accepted,         // answers this close and takes it
    refused,          // a well-formed refusal (a status or an error row, no fault): nothing was committed
    mayHaveCommitted, // a fault, or a reply that answers neither yes nor no (another request's ComId)
    none,             // no reply, a blank or an unreadable one
};

// What the decision table answers for one step of a send.
enum class ClassicCloseVerdict {
    issued,
    refused,
    pending,   // the record and the ComId stay until a read proves the document or the same close goes again
    readFirst, // the reply alone does not decide: read the ticket back
    sendAgain, // the same request, under the same ComId
};

// The one outcome of a send.
enum class ClassicCloseOutcomeKind { issued, refused, pending, notSent };

struct ClassicCloseOutcome
{
    ClassicCloseOutcomeKind kind = ClassicCloseOutcomeKind::pending;
    QString reply;  // issued: the accepted reply, when one came
    QString issued; // issued: the ticket whose fiscal data the invoice reads
    QString text;   // refused, not sent: what the cashier reads, in the interface language
};

// The parts of a close that differ by kind, given to the one send: its request, its record's
// scope, and what ties a document read back to it.
struct ClassicCloseKind
{
    PosCloseRequest full;
    PosPartialCloseRequest part;
    QString scope;
    ClassicCloseCheck check;
    bool partial() const { return check.partial; }
    QString ticket() const { return check.place.ticket; }
};

// The one send of a close (full, partial, table preview) and of its resend, with the read-back
// that settles a close whose reply does not, and the decision between them.
class ClassicCloseSend
{
public:
    // The decision table: the reply (and, once read, the read-back) of a first send or a resend.
    static ClassicCloseVerdict decide(ClassicCloseReply reply, std::optional<ClassicReadBack> read, bool resend);

    // Sends the close through its record and answers its one outcome. `repeat`: its own record was
    // found, so this repeats a close that went out before. The record is released once the outcome
    // is issued or refused, and kept while pending.
    [[nodiscard]] static QCoro::Task<ClassicCloseOutcome> send(GlobalData data, ClassicCloseKind kind, bool repeat,
                                                               PosText text);

    // What a reply to this close (sent under comId, answered under the HTTP status) says.
    static ClassicCloseReply classify(const ClassicCloseKind &kind, const std::optional<QString> &reply,
                                      const QString &comId, int status = 200);

    // One read of what the server holds of the close's ticket; the comId, when known, ties a
    // document that echoes it.
    [[nodiscard]] static QCoro::Task<ClassicReadBack> readBack(GlobalData data, ClassicCloseCheck check,
                                                               QString comId = QString());
    // Reads back until a read answers anything but unknown, within the close's time limit.
    [[nodiscard]] static QCoro::Task<ClassicReadBack> settleByReading(GlobalData data, ClassicCloseCheck check,
                                                                      QString comId = QString());
    // Whether the ticket's table read lists it as its open ticket (the repository's rule).
    [[nodiscard]] static QCoro::Task<bool> seenOpenOnItsTable(GlobalData data, ClassicReadBackPlace place);
    // Whether the fields of a closed document tie it to the close: tied, not tied, or unknown
    // when they carry nothing to compare.
    static ClassicReadBack tie(const PosFieldMap &fields, const ClassicCloseCheck &check, const QString &comId);
};

// The one owner of a ticket's close record in the keychain. Its rule: a keychain failure before
// the post means nothing was sent; one after it keeps the record and never changes the outcome.
// A record met again (by another close of the ticket, or a write to it) is settled by one read.
class ClassicCloseRecord
{
public:
    // What a post under the record did.
    struct Posted
    {
        bool sent = false; // false: the keychain failed before the post, nothing went out
        std::optional<QString> reply;
        int status = 0; // the HTTP status the reply came under; 0 when none came (a kept reply)
    };
    // How a record met again stands once read.
    enum class Settled {
        gone,  // there was none, or it was settled (issued or proven not issued) and released
        kept,  // its outcome is unknown: it stays, and only the pending choice lets it go
        stuck, // settled, but the keychain refused to let it go
    };

    // The standing of the ticket's record against this close, after settling a record met again.
    [[nodiscard]] static QCoro::Task<PosCloseRecordStanding> standing(GlobalData data, ClassicCloseKind kind);
    // Before a write to the ticket made outside a close: free once a record met is settled.
    [[nodiscard]] static QCoro::Task<PosCloseRecordStanding> ticketStanding(GlobalData data, QString ticket);
    // Posts the close under its record; comId receives the ComId it went under.
    [[nodiscard]] static QCoro::Task<Posted> post(GlobalData data, ClassicCloseKind kind,
                                                  std::shared_ptr<QString> comId);
    // Lets the record go once the close's outcome is known. A keychain that refuses keeps it and
    // changes nothing of the outcome: this run of the program remembers it (issued or not) as settled.
    [[nodiscard]] static QCoro::Task<bool> release(GlobalData data, QString ticket, QString comId, bool issued);
    // Settles a record met again by one read (or by what this run already knows of it).
    [[nodiscard]] static QCoro::Task<Settled> settle(GlobalData data, QString ticket);
    // Whether the ticket's pending record keeps a full close: none when it cannot tell.
    [[nodiscard]] static QCoro::Task<std::optional<bool>> keepsFullClose(GlobalData data, QString ticket);
};
