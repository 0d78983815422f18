/*
 * Registers with the workspace the factories for the fiscal view, the debt and receipt view and
 * the document form, and installs the print routines and the current-account rows function. Each
 * view factory returns the new widget with a closure that starts that view's search or refresh.
 */
#include "documents/ui/document_screens.h"

#include "documents/finance_rows.h"
#include "documents/ui/debt_receipt_view.h"
#include "documents/ui/document_form_dialog.h"
#include "documents/ui/fiscal_view.h"
#include "documents/ui/workspace_print_routines.h"
#include "workspace/screen_factories.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_record_forms.h"

namespace {
// Takes the guarded pointer by value into its own frame: the state may be deleted before the
// closure is called, and then nothing is run.
[[nodiscard]] QCoro::Task<> searchOf(QPointer<FiscalViewState> state)
{
    if (state)
        co_await state->search();
}

[[nodiscard]] QCoro::Task<> refreshOf(QPointer<DebtReceiptViewState> state)
{
    if (state)
        co_await state->refresh();
}
} // namespace

void installDocumentScreens()
{
    WorkspaceScreenFactories::setView(WorkspaceViewKind::Fiscal, [](const WorkspaceViewArgs &args) {
        auto *view =
            new FiscalView(args.service, args.session.value_or(VelmoraSession()), args.openRecord, args.openSelection);
        return WorkspaceBodyView{view, [state = QPointer<FiscalViewState>(view->state())] { return searchOf(state); }};
    });
    WorkspaceScreenFactories::setView(WorkspaceViewKind::DebtReceipt, [](const WorkspaceViewArgs &args) {
        auto *view = new DebtReceiptView(args.service, args.session.value_or(VelmoraSession()), args.printRow);
        return WorkspaceBodyView{view,
                                 [state = QPointer<DebtReceiptViewState>(view->state())] { return refreshOf(state); }};
    });
    WorkspacePrintRoutines::install();
    // Only the function's address is handed over; no rows are computed here.
    VlListLoader::setDefaultCurrentAccountRows(&currentAccountRows);
    // The Documento pane's form.
    VlRecordFormFactories::setDocumentForm(
        [](const VlDocumentFormArgs &args) -> QWidget * { return new VlDocumentFormDialog(args); });
}
