#pragma once

#include "documents/document_email.h"
#include "documents/ui/document_preview_dialog.h"
#include "pos/core/invoice/pos_history_document.h"
#include "workspace/workspace_printer.h"

// The workspace's print routines: a finance row opens its report preview (or, for a POS ticket,
// the invoice preview of the rebuilt ticket), one print at a time; the fiscal view's records open
// their fiscal report previews. Previews are mailed through Document.Email.Send.
class WorkspacePrintRoutines : public WorkspacePrinter
{
    Q_OBJECT
public:
    WorkspacePrintRoutines(WorkspacePrinterContext context, QObject *parent = nullptr);

    // Plugs these routines into every workspace.
    static void install();

    std::optional<QString> printKeyInProgress() const override { return _printKey; }
    [[nodiscard]] QCoro::Task<> _printFinanceDocument(VelmoraRow row) override;
    [[nodiscard]] QCoro::Task<> _openFiscalRecord(VelmoraRow row) override;
    [[nodiscard]] QCoro::Task<> _openFiscalSelection(VelmoraRow row) override;

    // Completes when the invoice preview of the ticket is closed; failures pass on.
    [[nodiscard]] QCoro::Task<> _openTicketPreview(VelmoraRow row, QString id);
    [[nodiscard]] QCoro::Task<> _sendPrintEmail(QString documents, QString address);
    // The first row of Fiscal.Document.Print.Query; none fails with "O servidor não respondeu.".
    [[nodiscard]] QCoro::Task<VelmoraRow> _fiscalPrintMetadata(QString id);
    [[nodiscard]] QCoro::Task<> _showFiscalRecord(VelmoraRow metadata, QString id);
    [[nodiscard]] QCoro::Task<VelmoraRows> _queryFiscalPrint(QString action, QString query);

    // The history entry a ticket's invoice is rebuilt from.
    static PosHistoryDocument historyDocument(const VelmoraRow &row, const QString &id);

private:
    bool onScreen() const { return !_context.screen.isNull(); }
    DocumentQuery serviceQuery() const;
    DocumentQuery fiscalQuery();
    EmailSender senderFor(QString documents);
    void setPrintKey(std::optional<QString> key);

    WorkspacePrinterContext _context;
    std::optional<QString> _printKey;
};
