#pragma once

#include "fake_backoffice.h"

#include <QByteArray>
#include <QString>

// The back office's print side for the fake: print queries that name its own report pages
// (a small PDF it serves under /relatorios/), the fiscal records of the EFactura module,
// Document.Email.Send answering the full echo, and the contact methods of a customer.
namespace FakeDocumentPrint {

// A one-page PDF showing the given lines (Helvetica, no embedded font).
QByteArray smallPdf(const QStringList &lines);

// The fiscal records answered by Fiscal.Query: documents 7101..7106 of four of the demo
// data's customers.
QList<FakeRow> fiscalRecords();

// The report page of one document, from its row as the document search or the document store
// holds it (its description or type, series and number, customer, date and total).
QByteArray documentReport(const FakeRow &row);

// Installs Document.Print.Query, Fiscal.Entity.Query, Fiscal.Query, Fiscal.Document.Print.Query,
// Fiscal.Print.Prepare, Fiscal.Email.Select, Document.Email.Send and Entity.ContactMethod.Query,
// and the report file. Call after start() so that the report addresses carry the port.
void install(FakeBackoffice &server);

} // namespace FakeDocumentPrint
