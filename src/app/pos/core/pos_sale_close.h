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
    issuedNotTied, // a document that may be this close's: nothing the server says ties it (the
                   // ticket closed into it; for a part, one of the ticket's documents with its
                   // lines and total)
    partGone,      // a part's units left the ticket, and no document read is the part's
    open,          // the ticket's own read shows it open, holding this close's lines (a part: every
                   // unit of it)
    changed,       // the ticket's own read shows it open, without this close's lines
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
    met,       // a record found by a press of the close key, before anything is written
    write,     // a record found before a write to the ticket made outside a close (discount, join)
    sent,      // the reply to a request under the record (and, once read, the read-back)
    start,     // a record left when the point of sale starts
    confirmed, // an issued close whose document is on screen: whether its record goes
    chosen,    // the cashier's choice at a pending question
};

// The record met, measured against the close about to be made.
enum class PosCloseMet {
    none,       // no record
    same,       // this very close's record
    other,      // another close of the ticket (or a press that has not chosen its close yet)
    part,       // a part's record, met by another close of the ticket
    unreadable, // a record that does not parse, or whose ticket is not the one its key names
};

// What is known of a record's close: noted in it, or received by this run.
enum class PosCloseKnown {
    nothing,
    answered,    // a reply came that may follow a commit
    notedIssued, // noted issued: trusted only once a read ties it again
    issued,      // the server's own words: an accepted reply to this ComId, or a tie this run read
    refused,     // a final refusal of this very request
    shown,       // issued, and its document shown to the cashier: only its removal was refused
};

// The cashier's answer to a pending question.
enum class PosCloseChoice {
    take,        // the document found is this sale's
    notThisSale, // the document found is not this sale's: the ticket leaves this till
    sendAgain,   // the very same request, under its ComId
    release,     // the record goes (a part gone, a ticket changed, a record that cannot be read)
    wait,        // nothing: the question stays for later
};

// The facts one step of a close hands the decision.
struct PosCloseFacts
{
    PosCloseStep step = PosCloseStep::sent;
    PosCloseMet met = PosCloseMet::none;
    PosCloseKnown known = PosCloseKnown::nothing;
    PosCloseReplyKind reply = PosCloseReplyKind::none;
    std::optional<PosCloseReadBack> read;
    bool resend = false;     // the reply answers a request that went before (the very same one)
    bool saysClosed = false; // the refusal says the ticket is closed already (by whatever closed it)
    bool recorded = false;   // the request sent is a record's, not this press's close
    bool named = true;       // an accepted reply names the document issued (always so for a full close)
    bool letGo = false;      // confirmed: the table or the ticket's own read shows the ticket let go
    PosCloseChoice choice = PosCloseChoice::wait;
};

// What the decision answers.
enum class PosCloseVerdict {
    ready,        // nothing stands in the way: the close goes (its customer and payments first)
    repeat,       // its own record, whose answer is unknown: only the close itself goes again
    issued,       // this close's document, at its accepted reply
    issuedBefore, // a document of the record's close: shown from the server's own record
    refused,      // nothing was committed: the record goes, the text says so
    pending,      // the record stays; the cashier sees what was found and chooses
    readFirst,    // the facts alone do not decide: read the ticket back
    sendAgain,    // the record's very request, under its ComId
    release,      // the record goes (a refusal known, a choice); a close met goes on as itself
    keep,         // the record stays while the ticket is listed
    settlePart,   // a part's document, issued: named and its record released; the close goes on
    stepAside,    // a part whose units left the ticket untied: it waits under its own ComId, the
                  // close of what the ticket holds goes on
    announce,     // at the start: its request went out and its ticket reads open: the cashier reads
                  // that the close key sends the very same request; the record stays
    forget,       // at the start: settled before (refused, or issued and shown): let go quietly
    take,         // the cashier took the document found: the record goes, the document shown
    notThisSale,  // the cashier said the document found is not this sale's: the record goes
};

enum class PosCloseOutcomeKind {
    ready,
    repeat,
    issued,       // at the accepted reply to this press's close: its paper shows this close's payment
    issuedBefore, // a document of the record's close: its paper is the server's record
    refused,      // nothing was committed: the text says why
    pending,      // the record stays; the cashier sees what was found and chooses
    notSent,      // the keychain kept nothing: nothing went out; the text says what to do
    released,     // the record went (the cashier's choice): the text says so
    announced,    // at the start, a close that went out before the program stopped: the text says
                  // the close key sends the very same request
    nothing,      // nothing to show (a question left, a record let go quietly)
};

// The one outcome of a step of the close, handed to the screen: everything it shows.
struct PosCloseOutcome
{
    PosCloseOutcomeKind kind = PosCloseOutcomeKind::pending;
    QString reply;  // issued: the accepted reply
    QString issued; // issued, issued before: the ticket the document's record is read under
    QString text;   // what the cashier reads, in the interface language (a pending question's title)
    QString comId;
    PosCloseSeen seen;    // pending: what the read found
    QString ticket;       // the record's ticket
    QString key;          // the record's key, for the cashier's choice
    bool partial = false; // the record keeps a part
    bool sentNow = false; // a request of the close went out in this step (its document waits for the table)
    PosCloseSale sale;    // the sale the record keeps
    QStringList notes;    // beside a close that goes on: a part settled or set aside
    // A pending question: the document found as the server holds it, and the choices offered.
    std::optional<PosInvoice> found;
    QList<QPair<PosCloseChoice, QString>> choices; // each with what it does, in the cashier's words
    // Issued before, or taken: the document's paper when it was read; none when it could not be.
    std::optional<PosInvoice> paper;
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
// the records left when the point of sale starts, the one decision between them and the one
// executor of what it decides. It answers outcomes; the screen shows them or asks the cashier.
class PosSaleClose
{
public:
    // The decision: every step hands it facts and shows what it answers.
    static PosCloseVerdict decide(const PosCloseFacts &facts);
    // What a reply (answered under the HTTP status; `unreadable`: a body that is no XML) says.
    static PosCloseReplyKind classify(bool partial, const std::optional<QString> &reply, const QString &comId,
                                      int status = 200, bool unreadable = false);
    // The tie rule: a row of a read is this close's document only when its ComId is the close's.
    // Any other value, or none, is no evidence either way.
    static bool ties(const PosRow &row, const QString &comId);

    // Before the close's first write: ready, repeat, a document issued before (its record met
    // again), pending, or not sent (the keychain). A part's record met by another close is settled
    // first and the close goes on as itself, with a note of what became of the part.
    [[nodiscard]] static QCoro::Task<PosCloseOutcome> begin(GlobalData data, PosCloseKind kind, PosText text);
    // A press of the close key on the ticket, before the payment page: a record of it left by a
    // close whose answer is unknown is settled first (its very request sent again while the ticket
    // reads open with its lines). Ready when nothing is left.
    [[nodiscard]] static QCoro::Task<PosCloseOutcome> beforeClose(GlobalData data, QString ticket, PosText text);
    // Sends the close under its record and answers its outcome.
    [[nodiscard]] static QCoro::Task<PosCloseOutcome> send(GlobalData data, PosCloseKind kind, bool repeat,
                                                          PosText text);
    // After an issued close's document is shown: its record goes once the table or the ticket's
    // own read lets the ticket go, and stays while the table still lists it.
    [[nodiscard]] static QCoro::Task<> confirmed(GlobalData data, QString key, bool letGo);
    // Before a write to the ticket made outside a close (the payment page's discount or join):
    // ready, or the outcome that stops it (its text); notes as for begin.
    [[nodiscard]] static QCoro::Task<PosCloseOutcome> beforeWrite(GlobalData data, QString ticket, PosText text);
    // The records left for the company when the point of sale starts (a bounded number of them per
    // start), each settled by one read.
    [[nodiscard]] static QCoro::Task<QList<PosCloseOutcome>> settleLeft(GlobalData data, PosText text);
    // Carries out the cashier's choice at a pending question.
    [[nodiscard]] static QCoro::Task<PosCloseOutcome> choose(GlobalData data, PosCloseOutcome question,
                                                             PosCloseChoice choice, PosText text);

    // One read of what the server holds of the close's ticket.
    [[nodiscard]] static QCoro::Task<PosCloseSeen> readBack(GlobalData data, PosCloseCheck check, QString comId,
                                                            PosCloseSale sale = {});
    // Reads back a few times until a read answers anything but unknown.
    [[nodiscard]] static QCoro::Task<PosCloseSeen> settleByReading(GlobalData data, PosCloseCheck check, QString comId,
                                                                   PosCloseSale sale = {});
    // The document read under the ticket (POS.Get 2.0), tried a few times until it carries a fiscal
    // identity: the last readable reply, none when no reply could be read.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> readDocument(GlobalData data, QString ticket);
    // The server's own record of the document read under the ticket, rebuilt as the sales history
    // rebuilds a document. Raises a text that says the document is issued and where it prints from
    // when it cannot be read.
    [[nodiscard]] static QCoro::Task<PosInvoice> paperOf(GlobalData data, QString ticket, QString label, PosText text);

    // The text that says a document was issued (its label when known, else its ticket) and that it
    // prints from the sales history: no read of it could be read.
    static QString unreadText(const QString &ticket, const QString &label, const PosText &text);
    // What the cashier reads of a pending close of the ticket: what the read found (the document
    // closing the ticket with its number and total, a part gone, a ticket changed), in the cashier's
    // language.
    static QString pendingText(const PosCloseSeen &seen, const QString &ticket, bool partial, const PosText &text);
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
};
