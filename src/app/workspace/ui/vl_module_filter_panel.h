#pragma once

#include <QWidget>

class VlWorkspaceListBody;

// A module's own filter panel, shown by the list body above the module's list in place of the
// plain search panel.
class VlModuleFilterPanel : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The module was chosen: prepare its filters and load its list (the default just loads).
    virtual void prepare();
    // The list state changed (a module choice emptied the filters): show it again.
    virtual void refresh() {}

protected:
    explicit VlModuleFilterPanel(VlWorkspaceListBody *body);
    VlWorkspaceListBody *body() const { return _body; }

private:
    VlWorkspaceListBody *_body = nullptr;
};

// The panel of a module that has one, built for the body; nullptr for the plain panel.
VlModuleFilterPanel *vlModuleFilterPanel(int moduleIndex, VlWorkspaceListBody *body);
