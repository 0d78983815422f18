#pragma once

#include "foundation/localisation/pos_text.h"
#include "global_data.h"
#include "invoice/pos_invoice.h"
#include "pos_close_record.h"
#include "pos_fiscal_data.h"
#include "pos_partial_close_contract.h"
#include "pos_row.h"
#include "pos_service.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <gmpxx.h>
#include <optional>

// What a read of the close's ticket shows, measured against the close.
enum class PosCloseReadBack {
    issuedTied,    // a document that echoes this close's ComId
    issuedNotTied, // the ticket closed into a document that does not: nothing says whose it is
    partGone,      // a part's units left the ticket, and no document read echoes the part
    open,          // the ticket's own read shows it open (a part: with every unit of it still there)
    unknown,       // no answer, an unreadable or refusing one, or nothing that shows either
};

// A read of the close's ticket: what it shows, and the document it found.
struct PosCloseSeen
{
    PosCloseReadBack kind = PosCloseReadBack::unknown;
    QString document;               // "FS 2026A/1" when the read names a document
    std::optional<mpz_class> total; // that document's total, in cents, when read
    QString documentTicket;         // the ticket the document's record is read under
};

// What a reply to a close says, read by its structure.
enum class PosCloseReplyKind {
    accepted,         // answers this close and takes it
    refused,          // a well-formed status or error row and no fault, whatever the HTTP status
    mayHaveCommitted, // a fault, an unreadable body, or a reply that answers neither yes nor no
    none,             // no answer at all: no reply, a cut one, a gateway's page
};

// Where in a close the facts come from.
enum class PosCloseStep {
    met,       // a record found before the close's first write
    sent,      // the close's reply (and, once read, the read-back)
    start,     // a record left when the point of sale starts
    confirmed, // an issued close whose document is on screen: whether its record goes
};

// The record met, measured against the close about to be made.
enum class PosCloseMet {
    none,  // no record
    same,  // this very close's record
    other, // another close of the ticket (or a write that is no close)
    part,  // a part's record, met by another close of the ticket
};

// What is known for certain of a record's close: noted in it, or received by this run.
enum class PosCloseKnown { nothing, answered, issued, refused };

// The facts one step of a close hands the decision.
struct PosCloseFacts
{
    PosCloseStep step = PosCloseStep::sent;
    PosCloseMet met = PosCloseMet::none;
    PosCloseKnown known = PosCloseKnown::nothing;
    PosCloseReplyKind reply = PosCloseReplyKind::none;
    std::optional<PosCloseReadBack> read;
    bool resend = false;
    bool named = true;  // an accepted reply names the document issued (always so for a full close)
    bool letGo = false; // confirmed: the table or the ticket's own read shows the ticket let go
};

// What the decision answers.
enum class PosCloseVerdict {
    ready,        // nothing stands in the way: the close goes (its customer and payments first)
    repeat,       // its own record, whose answer is unknown: only the close itself goes again
    issued,       // this close's document, at its accepted reply
    issuedBefore, // this close's document, issued before: shown from the server's own record
    refused,      // nothing was committed
    pending,      // the record stays; the cashier sees what was found and chooses
    readFirst,    // the facts alone do not decide: read the ticket back
    sendAgain,    // the same request, under the same ComId
    release,      // the record goes (a refusal known, a ticket open that no answer ever reached,
                  // an issued close whose ticket is let go); a close met goes on as itself
    keep,         // the record stays while the ticket is listed
    settlePart,   // a part's document, issued: named and its record released; the close goes on
    stepAside,    // a part whose units left the ticket untied: it waits under its own ComId, the
                  // close of what the ticket holds goes on
};

enum class PosCloseOutcomeKind {
    ready,
    repeat,
    issued,       // at the accepted reply: its paper shows this close's payment parts
    issuedBefore, // a document of this close met again: its paper is the server's record
    refused,      // nothing was committed: the text says why
    pending,      // the record stays; the cashier sees what was found and chooses
    notSent,      // the keychain kept nothing: nothing went out; the text says what to do
    released,     // a record left open whose ticket no answer ever reached: let go, the text says so
};

// The one outcome of a step of the close, handed to the screen.
struct PosCloseOutcome
{
    PosCloseOutcomeKind kind = PosCloseOutcomeKind::pending;
    QString reply;  // issued: the accepted reply
    QString issued; // issued, issued before: the ticket the document's record is read under
    QString text;   // refused, not sent, released: what the cashier reads, in the interface language
    QString comId;
    PosCloseSeen seen;    // pending: what the read found
    QString ticket;       // the record's ticket
    QString key;          // the record's key, for the cashier's choice
    bool partial = false; // the record keeps a part
    PosCloseSale sale;    // the sale the record keeps
    QStringList notes;    // beside a close that goes on: a part settled or set aside
};

// The parts of a close that differ by kind: its request, its record's scope, its check and sale.
struct PosCloseKind
{
    PosCloseRequest full;
    PosPartialCloseRequest part;
    QString scope;
    PosCloseCheck check;
    PosCloseSale sale;
    bool partial() const { return check.partial; }
    QString ticket() const { return check.place.ticket; }
};

// The close of a sale against the back-office: the one owner of its record (a typed value kept
// as text in the keychain), the post under it, the read that settles a close whose reply does not,
// the records left when the point of sale starts, and the one decision between them. It answers
// outcomes; the screen shows them or asks the cashier.
class PosSaleClose
{
public:
    // The decision: every step hands it facts and shows what it answers.
    static PosCloseVerdict decide(const PosCloseFacts &facts);
    // What a reply (answered under the HTTP status; `unreadable`: a body that is no XML) says.
    static PosCloseReplyKind classify(const PosCloseKind &kind, const std::optional<QString> &reply,
                                      const QString &comId, int status = 200, bool unreadable = false);
    // The tie rule: a row of a read is this close's document only when its ComId is the close's.
    // Any other value, or none, is no evidence either way.
    static bool ties(const PosRow &row, const QString &comId);
    // Whether a read's document row names a close other than this one (another ComId): the
    // document read is then nobody's for certain, and is not shown as this close's.
    static bool namesAnotherClose(const QString &reply, const QString &comId);

    // Before the close's first write: ready, repeat, a document issued before (its record met
    // again), pending, or not sent (the keychain). A part's record met by another close is settled
    // first and the close goes on as itself, with a note of what became of the part.
    [[nodiscard]] static QCoro::Task<PosCloseOutcome> begin(GlobalData data, PosCloseKind kind, PosText text);
    // Sends the close under its record and answers its outcome.
    [[nodiscard]] static QCoro::Task<PosCloseOutcome> send(GlobalData data, PosCloseKind kind, bool repeat,
                                                          PosText text);
    // After an issued close's document is shown: its record goes once the table or the ticket's
    // own read lets the ticket go, and stays while the table still lists it.
    [[nodiscard]] static QCoro::Task<> confirmed(GlobalData data, QString key, bool letGo);
    // Before a write to the ticket made outside a close (the payment page's discount or join):
    // ready, or the outcome that stops it (its text, or pending); notes as for begin.
    [[nodiscard]] static QCoro::Task<PosCloseOutcome> beforeWrite(GlobalData data, QString ticket, PosText text);
    // Every record left for the company when the point of sale starts, each settled by one read.
    [[nodiscard]] static QCoro::Task<QList<PosCloseOutcome>> settleLeft(GlobalData data, PosText text);

    // The cashier's word on a pending close: its record goes (false when the keychain keeps it).
    [[nodiscard]] static QCoro::Task<bool> release(GlobalData data, QString key);

    // One read of what the server holds of the close's ticket.
    [[nodiscard]] static QCoro::Task<PosCloseSeen> readBack(GlobalData data, PosCloseCheck check, QString comId);
    // Reads back a few times until a read answers anything but unknown.
    [[nodiscard]] static QCoro::Task<PosCloseSeen> settleByReading(GlobalData data, PosCloseCheck check,
                                                                  QString comId);
    // The document read under the ticket (POS.Get 2.0), tried a few times until it carries a fiscal
    // identity: the last readable reply, none when no reply could be read.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> readDocument(GlobalData data, QString ticket);
    // The server's own record of the document read under the ticket, rebuilt as the sales history
    // rebuilds a document. Raises a text that says the document is issued and where it prints from
    // when it cannot be read.
    [[nodiscard]] static QCoro::Task<PosInvoice> paperOf(GlobalData data, QString ticket, QString label = QString());

    // Raises the text that says a document was issued (its label when known, else its ticket) and
    // that it prints from the sales history: no read of it could be read.
    [[noreturn]] static void throwUnread(const QString &ticket, const QString &label);
    // What the cashier reads of a refused full close (the point of sale's words for its codes).
    static QString fullRefusalText(const QString &reply, const PosText &text);
    // "FS 2026A/7" from a reply's fiscal fields; empty when it names no document number.
    static QString issuedLabel(const PosFiscalData &fiscal);
    // What of a refused reply goes to the console: a bounded excerpt without control characters.
    static QString consoleExcerpt(const QString &reply);
    // The document an acknowledged part names; empty when it names none.
    static QString partIssuedTicket(const QString &reply);

    // A new run of the program knows nothing it received before (tests of a restart).
    static void _forgetRun();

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
    // What meets a close (or a write outside one, `close` false) in the ticket's record.
    [[nodiscard]] static QCoro::Task<PosCloseOutcome> meet(GlobalData data, PosCloseKind kind, bool close,
                                                           PosText text);
    // Notes what became of the record's close in it, and for the run (so that a keychain that
    // refuses the note loses nothing this run received for certain).
    [[nodiscard]] static QCoro::Task<> note(GlobalData data, QString key, QString comId, PosCloseNoted noted,
                                            QString issued = QString());
    // Lets the record go; a keychain that keeps it keeps the note of what became of it (false).
    [[nodiscard]] static QCoro::Task<bool> letGo(GlobalData data, QString key, QString comId, PosCloseNoted noted,
                                                 QString issued = QString());
    static QString refusalText(const PosCloseKind &kind, const QString &reply, const PosText &text);
};
