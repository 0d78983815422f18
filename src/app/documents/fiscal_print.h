#pragma once

#include "documents/document_email.h"
#include "foundation/service/velmora_row.h"

#include <QCoroTask>
#include <QUrl>

// The report address of a fiscal record from its print metadata (a row of
// Fiscal.Document.Print.Query): the document report when Relatorio_Documento is set, else the
// fiscal report. Fails with a VlFormatException holding the user's text.
QUrl fiscalPrintUri(const VelmoraRow &row);

// Whether a metadata row's Talao marks a point-of-sale ticket ("1" or "true", any case).
bool fiscalIsTicket(const VelmoraRow &row);

// The record numbers of Documentos, else of Documento: trimmed, blanks and repeats dropped.
QStringList fiscalRecordNumbers(const VelmoraRow &row);

// The addresses offered for a fiscal record (or the records of Documentos): per record its
// user's address, then once per customer the customer's addresses; read one after another.
[[nodiscard]] QCoro::Task<QStringList> loadFiscalEmailRecipients(VelmoraRow row, DocumentQuery query);
