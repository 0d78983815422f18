/*
 * Opens print previews for finance rows and fiscal records and mails documents from them. Tickets
 * go to a rebuilt invoice on a pushed route; other documents open a report preview that receives a
 * query callback and a mail callback. These callbacks may be called after the workspace has gone,
 * so they hold guarded pointers or copies instead of a bare this. The coroutines likewise check
 * that the object and its screen still exist after waiting and before going on.
 */
#include "documents/ui/workspace_print_routines.h"

#include "documents/finance_rows.h"
#include "documents/fiscal_print.h"
#include "documents/ui/document_preview_dialog.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "pos/core/invoice/pos_history_invoice.h"
#include "workspace/embedded_pos_data.h"

using namespace Qt::StringLiterals;

namespace {

// Built outside the coroutines: a braced list inside a co_await expression trips the compiler.
VelmoraFields documentField(const QString &id)
{
    VelmoraFields fields;
    fields.insert(u"Documento"_s, id);
    return fields;
}

// A free coroutine with by-value parameters: the frame owns the arguments, so the lambda that
// called it may disappear while the query runs. A service that is already gone is reported as a
// connection failure.
[[nodiscard]] QCoro::Task<VelmoraRows> queryThrough(QPointer<VelmoraService> service, VelmoraSession session,
                                                    QString action, QString text)
{
    if (!service)
        throw VelmoraException::connection();
    co_return co_await service->query(std::move(session), std::move(action), std::move(text));
}

// The id or text travels as the query and the fields beside it. Unlike writeThrough below, the
// call is not marked as a write.
[[nodiscard]] QCoro::Task<VelmoraRows> executeThrough(QPointer<VelmoraService> service, VelmoraSession session,
                                                      QString action, QString text, VelmoraFields fields)
{
    if (!service)
        throw VelmoraException::connection();
    co_return co_await service->execute(std::move(session), std::move(action),
                                        VelmoraExecuteOptions().withQuery(std::move(text)).withFields(fields));
}

// The mail of a document: a write.
[[nodiscard]] QCoro::Task<VelmoraRows> writeThrough(QPointer<VelmoraService> service, VelmoraSession session,
                                                    QString action, QString text, VelmoraFields fields)
{
    if (!service)
        throw VelmoraException::connection();
    co_return co_await service->execute(
        std::move(session), std::move(action),
        VelmoraExecuteOptions().withQuery(std::move(text)).withFields(std::move(fields)).asWrite());
}

// Mail may be requested from a preview after the routines were destroyed; that becomes a
// connection failure instead of a call through a null pointer.
[[nodiscard]] QCoro::Task<> sendThrough(QPointer<WorkspacePrintRoutines> routines, QString documents, QString address)
{
    if (!routines)
        throw VelmoraException::connection();
    co_await routines->_sendPrintEmail(std::move(documents), std::move(address));
}

// Takes the routines and not the service, because _queryFiscalPrint decides how each action is
// sent.
[[nodiscard]] QCoro::Task<VelmoraRows> fiscalQueryThrough(QPointer<WorkspacePrintRoutines> routines, QString action,
                                                          QString text)
{
    if (!routines)
        throw VelmoraException::connection();
    co_return co_await routines->_queryFiscalPrint(std::move(action), std::move(text));
}

} // namespace

WorkspacePrintRoutines::WorkspacePrintRoutines(WorkspacePrinterContext context, QObject *parent)
    : WorkspacePrinter(parent), _context(std::move(context))
{}

void WorkspacePrintRoutines::install()
{
    // The factory returns a plain pointer; the new object belongs to the parent it is given.
    WorkspacePrinter::setFactory([](WorkspacePrinterContext context, QObject *parent) -> WorkspacePrinter * {
        return new WorkspacePrintRoutines(std::move(context), parent);
    });
}

// Signals changed both when a print starts and when it ends, so listeners can read
// printKeyInProgress again.
void WorkspacePrintRoutines::setPrintKey(std::optional<QString> key)
{
    _printKey = std::move(key);
    Q_EMIT changed();
}

DocumentQuery WorkspacePrintRoutines::serviceQuery() const
{
    // Captures copies of the service pointer and the session, so the callback does not depend on
    // this object's lifetime.
    return [service = _context.service, session = _context.session](QString action, QString text) {
        return queryThrough(service, session, std::move(action), std::move(text));
    };
}

DocumentQuery WorkspacePrintRoutines::fiscalQuery()
{
    // Goes through a member function and so needs the object itself; the QPointer is tested when
    // the query is made.
    return [self = QPointer<WorkspacePrintRoutines>(this)](QString action, QString text) {
        return fiscalQueryThrough(self, std::move(action), std::move(text));
    };
}

EmailSender WorkspacePrintRoutines::senderFor(QString documents)
{
    return [self = QPointer<WorkspacePrintRoutines>(this), documents](QString address) {
        return sendThrough(self, documents, std::move(address));
    };
}

// Opens the preview for one finance row. Failures end here as a message and are not passed on, so
// the key that blocks further prints is released on either outcome.
QCoro::Task<> WorkspacePrintRoutines::_printFinanceDocument(VelmoraRow row)
{
    // A second request during a print is dropped silently. Nothing is awaited between this test
    // and setPrintKey, so two calls cannot both get through.
    if (!financeDocumentCanPrint(row) || _printKey)
        co_return;
    QPointer<WorkspacePrintRoutines> self(this);
    const QString id = financePrintId(row);
    setPrintKey(financePrintKey(row));
    try {
        if (financeRecordIsTicket(row)) {
            co_await _openTicketPreview(row, id);
        } else {
            const VelmoraRows reply = co_await executeThrough(_context.service, _context.session,
                                                              u"Document.Print.Query"_s, id, documentField(id));
            if (reply.isEmpty())
                throw VelmoraException(u"O servidor não devolveu o relatório do documento."_s,
                                       QString(VelmoraErrorCode::ServiceError));
            // self must be tested first, since onScreen reads a member of an object that may have
            // been destroyed during the request.
            if (self && onScreen())
                co_await openDocumentPrint(_context.screen, reply.first(), serviceQuery(), senderFor(id));
        }
    } catch (...) {
        // The message needs the object, its screen and a handler; if one is missing, the failure
        // is dropped.
        if (self && onScreen() && _context.showMessage) {
            const QString text = VelmoraErrorText::forDisplay(std::current_exception());
            _context.showMessage(vlTr(u"Não foi possível abrir a impressão: {p0}"_s,
                                      {.languageCode = std::nullopt, .values = {{u"p0"_s, text}}}));
        }
    }
    // Reached after success and failure alike. If the object is gone, so is the key.
    if (self)
        setPrintKey(std::nullopt);
}

PosHistoryDocument WorkspacePrintRoutines::historyDocument(const VelmoraRow &row, const QString &id)
{
    PosHistoryDocument document;
    document.documentId = id;
    document.documentType = row.value(u"Tipo_Documento"_s);
    document.series = row.value(u"Serie"_s);
    document.documentNumber = row.value(u"Numero_Documento"_s);
    document.documentDate = row.value(u"Data_Documento"_s);
    document.total = row.value(u"Valor_Total"_s);
    document.customerName = row.value(u"Nome"_s);
    document.customerVat = row.value(u"Contribuinte"_s);
    document.table = row.value(u"Mesa"_s);
    // Keeps all the row's fields under their own keys, including those with no named member above.
    for (const auto &[key, value] : row)
        document.raw.insert(key, value);
    return document;
}

QCoro::Task<> WorkspacePrintRoutines::_openTicketPreview(VelmoraRow row, QString id)
{
    QPointer<WorkspacePrintRoutines> self(this);
    // Without a service the address is empty, and the ticket data is then built from the session
    // alone.
    const QUrl address = _context.service ? _context.service->uri() : QUrl();
    const GlobalData data = posDataFromSession(_context.session, address);
    PosInvoice invoice = co_await loadPosHistoryInvoice(data, historyDocument(row, id));
    // Loading may outlast the workspace, so its screen is checked again. Without a route handler
    // the ticket is not shown and no error is raised.
    if (!self || !onScreen() || !_context.pushRoute)
        co_return;
    WorkspaceScreenArgs args;
    args.service = _context.service;
    args.session = _context.session;
    args.serviceAddress = address.toString();
    args.invoice = std::move(invoice);
    args.posData = data;
    co_await _context.pushRoute(WorkspaceScreenKind::InvoicePreview, std::move(args));
}

QCoro::Task<> WorkspacePrintRoutines::_sendPrintEmail(QString documents, QString address)
{
    // The sending callback carries its own copies of service and session and goes out as a write,
    // unlike the print queries.
    DocumentExecute execute = [service = _context.service, session = _context.session](QString action, QString text,
                                                                                       VelmoraFields fields) {
        return writeThrough(service, session, std::move(action), std::move(text), std::move(fields));
    };
    co_await sendDocumentEmail(std::move(documents), std::move(execute), std::move(address));
}

QCoro::Task<VelmoraRows> WorkspacePrintRoutines::_queryFiscalPrint(QString action, QString query)
{
    // The report's own query needs the Documento field as well: query "123" is executed with
    // Documento set to "123". Other actions go out as plain queries.
    if (action == u"Fiscal.Document.Print.Query"_s)
        co_return co_await executeThrough(_context.service, _context.session, action, query, documentField(query));
    co_return co_await queryThrough(_context.service, _context.session, action, query);
}

QCoro::Task<VelmoraRow> WorkspacePrintRoutines::_fiscalPrintMetadata(QString id)
{
    const VelmoraRows reply = co_await executeThrough(_context.service, _context.session,
                                                      u"Fiscal.Document.Print.Query"_s, id, documentField(id));
    if (reply.isEmpty())
        throw VelmoraException(u"O servidor não respondeu."_s, QString(VelmoraErrorCode::ServiceError));
    co_return reply.first();
}

// Reads members before any wait, so the caller must have checked that the object still exists.
// Nothing is touched after the preview is awaited.
QCoro::Task<> WorkspacePrintRoutines::_showFiscalRecord(VelmoraRow metadata, QString id)
{
    if (!onScreen())
        co_return;
    if (fiscalIsTicket(metadata))
        co_await _openTicketPreview(metadata, id);
    else
        co_await openFiscalPrint(_context.screen, metadata, fiscalQuery(), senderFor(id));
}

// Fetches the metadata and then shows the record. There is no catch here, so failures reach the
// caller, unlike in _printFinanceDocument.
QCoro::Task<> WorkspacePrintRoutines::_openFiscalRecord(VelmoraRow row)
{
    QPointer<WorkspacePrintRoutines> self(this);
    const QString id = row.value(u"Documento"_s);
    const VelmoraRow metadata = co_await _fiscalPrintMetadata(id);
    if (self)
        co_await _showFiscalRecord(metadata, id);
}

// Works in two passes: the metadata of all records is read before the first preview opens. With
// records A, B and C, a failure on B ends the call with nothing shown.
QCoro::Task<> WorkspacePrintRoutines::_openFiscalSelection(VelmoraRow row)
{
    QPointer<WorkspacePrintRoutines> self(this);
    const QStringList ids = fiscalRecordNumbers(row);
    QList<VelmoraRow> metadata;
    for (const QString &id : ids) {
        const VelmoraRow read = co_await _fiscalPrintMetadata(id);
        if (!self || !onScreen())
            co_return;
        metadata.append(read);
    }
    // metadata.at(i) belongs to ids.at(i), because the first pass appends exactly one entry per id
    // or leaves the function.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // Each preview is awaited before the next one opens, so the screen may close in between;
        // the remaining records are then skipped.
        if (!self || !onScreen())
            co_return;
        co_await _showFiscalRecord(metadata.at(i), ids.at(i));
    }
}
