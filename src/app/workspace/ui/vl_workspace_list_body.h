#pragma once

#include "foundation/service/velmora_session.h"
#include "foundation/service/vl_row.h"
#include "workspace/ui/vl_module_panel.h"
#include "workspace/vl_list_requests.h"
#include "workspace/vl_row_details.h"
#include "workspace/workspace_printer.h"

#include <QCoroTask>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class VelmoraService;
class VlCustomerList;
class VlCustomerListModel;
class VlListLoader;
class VlPlainFilterPanel;
class VlRecordHost;
class VlResultTableModel;
class VlResultTableView;
class WorkspacePrinter;

// The body of a list module of the workspace: its filter panel, the thin loading bar and one
// of the error card with "Tentar novamente", the customer search hint, the module's list
// (the customer list for "Clientes", the result table otherwise), an open record pane, or the
// empty-list messages. Rows are loaded through one list loader kept for the body's life, so the
// customer list's filter and sort survive reloads and module changes.
class VlWorkspaceListBody : public QWidget
{
    Q_OBJECT
public:
    VlWorkspaceListBody(std::shared_ptr<VlListRequests> requests, int moduleIndex, QWidget *parent = nullptr);
    ~VlWorkspaceListBody() override;

    // The module choice: cancels the debounce, clears the search and category texts, closes any
    // open pane and loads the module's first page.
    void setModule(int moduleIndex);
    int module() const;
    // Loads the module's rows, except for a module still waiting for its filter panel: that one
    // shows the pending placeholder and sends nothing.
    void load(bool more = false, bool refreshEntities = false);
    // Hosts the record panes for this session: rows tapped in Documento, Clientes, Catálogo and
    // Categorias and "NOVO" open through the record host, whose slots decide the pane shown.
    // The hosted forms come from VlRecordFormFactories; an empty slot shows a placeholder with a
    // way back (the customer pane shows the record read-only).
    VlRecordHost *hostRecords(VelmoraService *service, const VelmoraSession &session);
    VlRecordHost *records() const { return _records; }

    VlListLoader *loader() const { return _loader; }
    VlPlainFilterPanel *filterPanel() const { return _filter; }
    std::shared_ptr<VlListRequests> listRequests() const { return _requests; }
    VlCustomerListModel *customerModel() const { return _customerModel; }
    VlCustomerList *customerList() const { return _customerList; }
    VlResultTableModel *resultModel() const { return _resultModel; }
    VlResultTableView *resultView() const { return _resultView; }
    // The pane open in place of the list, or nullptr, and its identity key.
    QWidget *openPane() const { return _pane; }
    QString openPaneKey() const { return _paneKey; }
    // Closes every pane (module choice).
    void closePane();

    // The filter panel of a module that has its own (plugged in by the shell), and the module's
    // preparation: the panel's, else a load.
    static void setModulePanelFactory(int module, VlModulePanelFactory factory);
    VlModulePanel *modulePanel(int module);
    void prepare(int module);
    void setPrinter(WorkspacePrinter *printer) { _printer = printer; }

    // A tapped row of the module, routed as the module says: a customer is read and opened, a
    // delivery or debt receipt is read into the read-only pane, other rows show the details
    // dialog; documents, articles and categories are handed to the host's forms.
    void openRow(const VlRow &row);

Q_SIGNALS:
    // A list or record request found the session ended.
    void sessionEnded();
    // A document, article or category row to open in its form (not new).
    void recordOpenRequested(VlRowDetails::Target target, const VlRow &row);
    // "NOVO" of the customer list.
    void newEntityRequested();
    // A short message for the foot of the workspace, and a request to show the body's top.
    void messageRequested(const QString &text);
    void scrollToTopRequested();

private:
    void openEntity(const VlRow &row, int customerGeneration);
    QCoro::Task<> openReadOnly(VlRow row);
    // Shows the pane of the record host's current key, building a fresh one when it changed.
    void syncPane();
    QWidget *buildPane();
    void showPane(QWidget *pane, const QString &key);
    void removePane();
    void refresh();
    // Shows page in the stack, the stack as tall as that page and no taller: the pages it does
    // not show give it no size, so that a page ends where its own content ends.
    void showPage(QWidget *page);

    std::shared_ptr<VlListRequests> _requests;
    VlListLoader *_loader = nullptr;
    VlCustomerListModel *_customerModel = nullptr;
    VlResultTableModel *_resultModel = nullptr;
    VlRecordHost *_records = nullptr;
    QString _paneKey;

    VlPlainFilterPanel *_filter = nullptr;
    QProgressBar *_progress = nullptr;
    QStackedWidget *_stack = nullptr;
    QWidget *_errorCard = nullptr;
    QLabel *_errorText = nullptr;
    QPushButton *_retry = nullptr;
    QLabel *_message = nullptr;
    VlCustomerList *_customerList = nullptr;
    VlResultTableView *_resultView = nullptr;
    QWidget *_paneHost = nullptr;
    QWidget *_pane = nullptr;
    // The placeholder of a module that is not implemented, built for the module it shows.
    QWidget *_pending = nullptr;
    int _pendingModule = -1;
    // Module panels, built on first use.
    VelmoraSession _session;
    QPointer<WorkspacePrinter> _printer;
    QHash<int, VlModulePanel *> _modulePanels;
    int _panelModule = -1;
};

// The complete list body of a module for a signed-in session: its requests go through the
// workspace's service client. Connect sessionEnded to the workspace's session-end flow.
VlWorkspaceListBody *makeWorkspaceListBody(int moduleIndex, VelmoraService *service, const VelmoraSession &session,
                                           QWidget *parent = nullptr);
