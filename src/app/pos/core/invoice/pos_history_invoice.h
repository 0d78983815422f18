#pragma once

#include "pos/core/global_data.h"
#include "pos/core/invoice/pos_history_document.h"
#include "pos/core/invoice/pos_invoice.h"
#include "pos/core/linha_pos.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The two server reads a history invoice is rebuilt from. Each answers the reply text, or
// nothing when the exchange failed.
struct PosHistoryInvoiceReads
{
    // POS.Get, version 2.0 (the document with its fiscal fields), for a document id.
    std::function<QCoro::Task<std::optional<QString>>(QString documentId)> fullTicket;
    // Pos.IVA, version 1.0, for a document id.
    std::function<QCoro::Task<std::optional<QString>>(QString documentId)> vatSummary;

    // Both reads sent on the POS transport with the session of the given data.
    static PosHistoryInvoiceReads onTransport(GlobalData data);
};

// Rebuilds the PosInvoice of a past document from the server so that it can be shown,
// printed or mailed again. Throws PosFormatException when the entry has no document id or
// the reply is not XML, PosException when the document read got no reply, and
// PosSessionExpiredException when the session ended.
[[nodiscard]] QCoro::Task<PosInvoice> loadPosHistoryInvoice(GlobalData data, PosHistoryDocument document);
[[nodiscard]] QCoro::Task<PosInvoice> loadPosHistoryInvoice(GlobalData data, PosHistoryDocument document,
                                                            PosHistoryInvoiceReads reads);

// The ticket lines of a POS.Get reply (rows without reference, description and quantity skipped).
QList<LinhaPos> parsePosHistoryLines(const QString &reply);
