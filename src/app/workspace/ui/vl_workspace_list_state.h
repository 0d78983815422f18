#pragma once

#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/workspace_state.h"

#include <QPointer>

class VelmoraService;
class VelmoraSession;

// The workspace shell's view of a list body that draws itself (filter panel, list, error card
// and messages): the shell reads the loader's state and starts its operations, and shows the
// body's widget for every list module.
class VlWorkspaceListState : public WorkspaceListBody
{
    Q_OBJECT
public:
    VlWorkspaceListState(VelmoraService *service, const VelmoraSession &session, QObject *parent = nullptr);
    ~VlWorkspaceListState() override;

    VlWorkspaceListBody *body() const { return _body; }
    QWidget *view() const override;

    bool loading() const override;
    std::optional<QString> errorText() const override;
    const VelmoraRows &rows() const override;
    QString searchText() const override;
    bool customerServerSearch() const override;

    void setModule(int index) override;
    void clearSearchFields() override;
    void cancelDebounce() override;
    void raiseGeneration() override;
    void load(bool refreshEntities = false) override;
    void clearLoadingAndError() override;
    void clearRows() override;
    void prepare(int index) override;
    void setBodyViewSearch(std::function<QCoro::Task<>()> search) override;
    void openDocument(const VelmoraRow &row) override;
    void setPrinter(WorkspacePrinter *printer) override;
    VlRecordHost *records() const override;

private:
    QPointer<VlWorkspaceListBody> _body;
};
