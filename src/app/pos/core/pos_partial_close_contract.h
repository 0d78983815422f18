#pragma once

#include "invoice/pos_invoice_parts.h"
#include "pos_field_map.h"
#include "pos_partial_close_line.h"

#include <QList>
#include <QString>

// The server's accepted answer to a partial close.
struct PosPartialCloseAck
{
    QString talaoEmitido; // the issued ticket
    QString raw;          // the reply as received
    // The reply acknowledges this close (Status OK, its ComId) but lacks a field: the part was
    // issued, and what was issued is read back rather than taken from the reply.
    bool incomplete = false;
};

// What a partial close reply says of the close.
enum class PosPartialCloseStanding {
    Accepted,   // acknowledges this close with every field
    Incomplete, // acknowledges this close (Status OK, its ComId) with a field missing
    Refused,    // says so: a fault, an error row, a status other than OK
    Unknown,    // blank, unreadable, another request's ComId, or neither: settled like a lost reply
};

// What a partial close sends; optional texts are empty when the caller has none.
struct PosPartialCloseRequest
{
    QString amount;
    QString documentType;
    QString email;
    QList<PosPartialCloseLine> lines;
    QString name;
    QString originalNumber;
    QString originalDocumentType;
    QString paymentTypeCode;
    QList<PosInvoicePaymentPart> payments;
    QString creditReason;
    QString originalSeries;
    QString series;
    QString table;
    QString contribuinte;
    QString ticket;
};

// Builds the POS.PartialClose envelope and checks the server's acknowledgement.
class PosPartialCloseContract
{
public:
    // Throws PosArgumentException (no lines, incomplete line) or PosFormatException
    // ("CREDIT_NOTE_REFERENCE_REQUIRED") before anything is built.
    static QString buildSoapEnvelope(const PosPartialCloseRequest &request, const QString &comId,
                                     const QString &sessionId);
    // Throws PosFormatException with the contract's texts unless the reply confirms this ComId.
    static PosPartialCloseAck parseAck(const QString &reply, const QString &comId);
    static PosPartialCloseStanding standing(const QString &reply, const QString &comId);
    static QString _first(const PosFieldMap &fields, const QStringList &aliases);
};
