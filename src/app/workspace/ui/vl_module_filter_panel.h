#pragma once

#include "workspace/ui/vl_module_panel.h"

class VlWorkspaceListBody;

// A filter panel of the workspace's own modules, which works on the list body itself (its
// loader and result table) rather than on a plugged-in panel's context.
class VlModuleFilterPanel : public VlModulePanel
{
    Q_OBJECT
public:
    void selected() override { prepare(); }
    // The module was chosen: prepare its filters and load its list (the default just loads).
    virtual void prepare();

protected:
    explicit VlModuleFilterPanel(VlWorkspaceListBody *body);
    VlWorkspaceListBody *body() const { return _body; }

private:
    VlWorkspaceListBody *_body = nullptr;
};

// The workspace's own panel of a module, built for the body; nullptr when it has none.
VlModuleFilterPanel *vlModuleFilterPanel(int moduleIndex, VlWorkspaceListBody *body);
