#pragma once

#include "foundation/localisation/pos_text.h"
#include "global_data.h"
#include "pos_close_attempt_store.h"
#include "pos_fiscal_data.h"
#include "pos_partial_close_contract.h"
#include "pos_service.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <gmpxx.h>
#include <optional>

// Where a ticket is read back: its number and its table (a command card on such terminals).
struct PosClosePlace
{
    QString ticket;
    QString table;
    bool commandCard = false;
};

// What a later read needs of a close, kept in its record: where its ticket is, and for a part the
// units it takes (a read shows them still there or not; it never ties a document to the close).
struct PosCloseCheck
{
    struct Line
    {
        QString documentLine;
        double original = 0;
        double selected = 0;
    };

    bool partial = false;
    PosClosePlace place;
    QList<Line> lines;

    QJsonObject toJson() const;
    static std::optional<PosCloseCheck> fromJson(const QJsonObject &json);
};

// What a read of the close's ticket shows, measured against the close.
enum class PosCloseReadBack {
    issuedTied,    // closed into a document that echoes this close's ComId
    issuedNotTied, // closed into a document that does not: nothing says whose it is
    open,          // the ticket's own read shows it open on its table
    unknown,       // no answer, an unreadable or refusing one, or nothing that shows either
};

// A read of the close's ticket: what it shows, and the document it found closing the ticket.
struct PosCloseSeen
{
    PosCloseReadBack kind = PosCloseReadBack::unknown;
    QString document;              // "FS A/1" when the read names a document
    std::optional<mpz_class> total; // that document's total, in cents, when read
    QString documentTicket;        // the ticket its fiscal data is read under
};

// What a reply to a close says, read by its structure.
enum class PosCloseReplyKind {
    accepted,         // answers this close and takes it
    refused,          // a well-formed status or error row and no fault, whatever the HTTP status
    mayHaveCommitted, // a fault, an unreadable body, or a reply that answers neither yes nor no
    none,             // no answer at all: no reply, a cut one, a gateway's page
};

// What the decision answers for one step of a close.
enum class PosCloseVerdict {
    issued,
    refused,
    pending,   // the record and its ComId stay until a read ties the document or the cashier chooses
    readFirst, // the reply alone does not decide: read the ticket back
    sendAgain, // the same request, under the same ComId
};

enum class PosCloseOutcomeKind {
    ready,   // nothing stands in the way: the close goes (its customer and payments first)
    repeat,  // its own record, whose answer is unknown: only the close itself goes again
    issued,  // a document of this close
    refused, // nothing was committed: the text says why
    pending, // the record stays; the cashier checks the history and chooses
    notSent, // the keychain kept nothing: nothing went out; the text says what to do
};

// The one outcome of a step of the close, handed to the screen.
struct PosCloseOutcome
{
    PosCloseOutcomeKind kind = PosCloseOutcomeKind::pending;
    QString reply;   // issued: the accepted reply, when one came
    QString issued;  // issued: the ticket whose fiscal data the invoice reads
    QString text;    // refused, not sent: what the cashier reads, in the interface language
    bool again = false; // issued before and shown again: nothing was sent now
    QString comId;      // issued: the ComId the close went under, when known
    PosCloseSeen seen;  // pending: what the read found
};

// The parts of a close that differ by kind: its request, its record's scope, and its check.
struct PosCloseKind
{
    PosCloseRequest full;
    PosPartialCloseRequest part;
    QString scope;
    PosCloseCheck check;
    bool partial() const { return check.partial; }
    QString ticket() const { return check.place.ticket; }
};

// The close of a sale against the back-office: the one owner of the ticket's record in the
// keychain, the post under it, the read that settles a close whose reply does not, and the one
// decision between them. It answers outcomes; the screen shows them or offers the way out.
class PosSaleClose
{
public:
    // The decision: the reply (and, once read, the read-back) of a first send or a resend. `named`:
    // an accepted reply names the document issued (always so for a full close).
    static PosCloseVerdict decide(PosCloseReplyKind reply, std::optional<PosCloseReadBack> read, bool resend,
                                  bool named = true);
    // What a reply (answered under the HTTP status; `unreadable`: a body that is no XML) says.
    static PosCloseReplyKind classify(const PosCloseKind &kind, const std::optional<QString> &reply,
                                      const QString &comId, int status = 200, bool unreadable = false);

    // Before the close's first write: ready, repeat, a document issued before (shown again),
    // pending (another close of the ticket unknown), or not sent (the keychain).
    [[nodiscard]] static QCoro::Task<PosCloseOutcome> begin(GlobalData data, PosCloseKind kind, PosText text);
    // Sends the close under its record and answers its outcome. An issued full close keeps its
    // record until the table no longer lists the ticket (the screen releases it then).
    [[nodiscard]] static QCoro::Task<PosCloseOutcome> send(GlobalData data, PosCloseKind kind, bool repeat,
                                                          PosText text);

    // One read of what the server holds of the close's ticket.
    [[nodiscard]] static QCoro::Task<PosCloseSeen> readBack(GlobalData data, PosCloseCheck check, QString comId);
    // Reads back a few times until a read answers anything but unknown.
    [[nodiscard]] static QCoro::Task<PosCloseSeen> settleByReading(GlobalData data, PosCloseCheck check,
                                                                  QString comId);

    // Lets the ticket's record go. A keychain that refuses keeps it (false); the outcome, when one
    // is given, is then noted in the record under its ComId if the keychain takes that.
    [[nodiscard]] static QCoro::Task<bool> release(GlobalData data, QString ticket,
                                                   std::optional<bool> issued = std::nullopt);
    // Before a write to the ticket made outside a close: a record noted refused goes first.
    [[nodiscard]] static QCoro::Task<PosCloseRecordStanding> ticketStanding(GlobalData data, QString ticket);
    // Whether the ticket's record keeps a full close: none when it cannot tell.
    [[nodiscard]] static QCoro::Task<std::optional<bool>> keepsFullClose(GlobalData data, QString ticket);

    // What the cashier reads of a refused full close (the point of sale's words for its codes).
    static QString fullRefusalText(const QString &reply, const PosText &text);
    // "FS 2026A/7" from a reply's fiscal fields; empty when it names no document number.
    static QString issuedLabel(const PosFiscalData &fiscal);
    // What of a refused reply goes to the console: a bounded excerpt without control characters.
    static QString consoleExcerpt(const QString &reply);
    // The document an acknowledged part names; empty when it names none.
    static QString partIssuedTicket(const QString &reply);

private:
    // What a post under the record did.
    struct Posted
    {
        bool sent = false;   // false: the keychain failed before the post, nothing went out
        bool posted = false; // false with a reply: the record's accepted reply, answered again
        std::optional<QString> reply;
        int status = 0;
        bool unreadable = false; // a body under 200 that is no XML
        QString comId;           // empty: the record refused the close before a body was built
    };
    [[nodiscard]] static QCoro::Task<Posted> post(GlobalData data, PosCloseKind kind);
    static QString refusalText(const PosCloseKind &kind, const QString &reply, const PosText &text);
};
