/*
 * Adapts a list body that draws itself to the interface the workspace shell drives. The shell's
 * reads (loading, error, rows, search text) come straight from the body's loader, its operations
 * go to the loader or to the body, and the body's signals are passed on as the interface's own. No
 * list state is kept here, so the loader stays the one source of it. The record host is attached
 * during construction, which is what records() and openDocument() rely on.
 */
#include "workspace/ui/vl_workspace_list_state.h"

#include "workspace/ui/vl_filter_panel.h"
#include "workspace/ui/vl_search_block.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_record_host.h"
#include "workspace/vl_service_list_requests.h"

#include <QLineEdit>
#include <QSignalBlocker>

VlWorkspaceListState::VlWorkspaceListState(VelmoraService *service, const VelmoraSession &session, QObject *parent)
    // Built without loading: the workspace state starts the first load (one Home.Read per open).
    : WorkspaceListBody(parent),
      _body(new VlWorkspaceListBody(std::make_shared<VlServiceListRequests>(service, session), WorkspaceModules::Home))
{
    connect(_body->loader(), &VlListLoader::changed, this, &WorkspaceListBody::changed);
    connect(_body, &VlWorkspaceListBody::sessionEnded, this, &WorkspaceListBody::sessionEnded);
    connect(_body, &VlWorkspaceListBody::messageRequested, this, &WorkspaceListBody::messageRequested);
    connect(_body, &VlWorkspaceListBody::scrollToTopRequested, this, &WorkspaceListBody::scrollToTopRequested);
    _body->hostRecords(service, session);
}

VlWorkspaceListState::~VlWorkspaceListState()
{
    // The shell owns the body once it has placed it; otherwise it is ours.
    if (_body && !_body->parentWidget())
        delete _body.data();
}

QWidget *VlWorkspaceListState::view() const
{
    return _body;
}

bool VlWorkspaceListState::loading() const
{
    return _body->loader()->loading();
}

std::optional<QString> VlWorkspaceListState::errorText() const
{
    return _body->loader()->errorText();
}

const VelmoraRows &VlWorkspaceListState::rows() const
{
    return _body->loader()->rows();
}

QString VlWorkspaceListState::searchText() const
{
    return _body->loader()->searchText();
}

bool VlWorkspaceListState::customerServerSearch() const
{
    return _body->loader()->customerServerSearch();
}

void VlWorkspaceListState::setModule(int index)
{
    // The loader switches first, so the pane is closed and the filter panel refreshed with the new
    // module already in force.
    _body->loader()->setModule(index);
    _body->closePane();
    _body->filterPanel()->refresh();
}

void VlWorkspaceListState::clearSearchFields()
{
    // With the field's signals blocked, emptying it starts no search through its listeners; the
    // loader's search and category texts are therefore reset by hand below.
    const QSignalBlocker block(_body->filterPanel()->searchBlock()->field());
    _body->filterPanel()->searchBlock()->field()->clear();
    _body->loader()->setSearchText({});
    _body->loader()->setCategoryFilterText({});
}

void VlWorkspaceListState::cancelDebounce()
{
    _body->loader()->cancelDebounce();
}

void VlWorkspaceListState::raiseGeneration()
{
    _body->loader()->raiseGeneration();
}

void VlWorkspaceListState::load(bool refreshEntities)
{
    _body->load(false, refreshEntities);
}

void VlWorkspaceListState::clearLoadingAndError()
{
    _body->loader()->setErrorText(std::nullopt);
}

void VlWorkspaceListState::clearRows()
{
    // The body's loader replaces its rows with the load that follows.
    clearLoadingAndError();
}

void VlWorkspaceListState::prepare(int index)
{
    // A module's own filter panel prepares its filters; the plain one only loads.
    _body->prepare(index);
}

void VlWorkspaceListState::setBodyViewSearch(std::function<QCoro::Task<>()> search)
{
    // One function fills both loader slots, because the shell has one body view at a time; an
    // empty function clears both.
    _body->loader()->setFiscalSearch(search);
    _body->loader()->setDebtRefresh(search);
}

void VlWorkspaceListState::setPrinter(WorkspacePrinter *printer)
{
    _body->setPrinter(printer);
}

void VlWorkspaceListState::openDocument(const VelmoraRow &row)
{
    (void)_body->records()->_openDocument(row);
}

VlRecordHost *VlWorkspaceListState::records() const
{
    // The body is held by a guarded pointer and may be destroyed by the widget that adopted it,
    // which gives null here.
    return _body ? _body->records() : nullptr;
}
