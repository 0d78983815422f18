/*
 * Maps a module index to its filter panel, and by default answers the choice of a module by
 * loading the list body.
 */
#include "workspace/ui/vl_module_filter_panel.h"

#include "workspace/ui/vl_catalog_filter_panels.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/vl_list_modules.h"

// The body is also the Qt parent, so it deletes the panel with itself.
VlModuleFilterPanel::VlModuleFilterPanel(VlWorkspaceListBody *body) : VlModulePanel(body), _body(body) {}

void VlModuleFilterPanel::prepare()
{
    if (_body)
        _body->load();
}

VlModuleFilterPanel *vlModuleFilterPanel(int moduleIndex, VlWorkspaceListBody *body)
{
    switch (moduleIndex) {
    case VlModule::Catalogue:
        return new VlCatalogFilterPanel(body);
    case VlModule::Categories:
        return new VlCategoryFilterPanel(body);
    default:
        return nullptr;
    }
}
