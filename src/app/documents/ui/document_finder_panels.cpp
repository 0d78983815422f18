/*
 * Registers one factory per module with the workspace's list body, so that the body can build
 * these panels without naming their classes. Each factory call makes a new panel and gives it no
 * parent, so the receiver takes it over.
 */
#include "documents/ui/document_finder_panels.h"

#include "documents/ui/account_panel.h"
#include "documents/ui/document_filter_panel.h"
#include "documents/ui/document_search_panel.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/vl_list_modules.h"

void installDocumentFinderPanels()
{
    VlWorkspaceListBody::setModulePanelFactory(
        VlModule::Documents, [](const VlModulePanelContext &context) { return new VlDocumentFilterPanel(context); });
    VlWorkspaceListBody::setModulePanelFactory(
        VlModule::CurrentAccount, [](const VlModulePanelContext &context) { return new VlAccountPanel(context); });
    VlWorkspaceListBody::setModulePanelFactory(VlModule::DocumentSearch, [](const VlModulePanelContext &context) {
        return new VlDocumentSearchPanel(context);
    });
}
