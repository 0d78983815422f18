/*
 * Shows one list module at a time and chooses which page of a stack fits its present state: an
 * error, a message, a record pane, a pending notice, the customer list, a panel's own results or
 * the result table. The loader holds the module, the search text and the rows; its signals feed
 * the customer model and run refresh(), which works out the page afresh. Record panes follow the
 * record host: its changed signal leads to syncPane(), which swaps the pane when the host's key
 * differs. hostRecords() must run before a tapped customer can open, and setModule() drops the old
 * search and pane before the new module is prepared.
 */
#include "workspace/ui/vl_workspace_list_body.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/entity_search.h"
#include "workspace/ui/vl_customer_list.h"
#include "workspace/ui/vl_details_dialog.h"
#include "workspace/ui/vl_filter_panel.h"
#include "workspace/ui/vl_module_filter_panel.h"
#include "workspace/ui/vl_read_only_pane.h"
#include "workspace/ui/vl_result_table_view.h"
#include "workspace/ui/vl_search_block.h"
#include "workspace/vl_customer_list_model.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_record_forms.h"
#include "workspace/vl_record_host.h"
#include "workspace/vl_result_table_model.h"
#include "workspace/vl_service_list_requests.h"
#include "workspace/workspace_printer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Modules whose empty list asks for a filter rather than telling there are no results.
bool asksForFilter(int module)
{
    // A module not named here asks for a filter, so a new one does too until it is added.
    return module != VlModule::Home && module != VlModule::Documents && module != VlModule::Categories &&
           module != VlModule::CurrentAccount && module != VlModule::DebtReceipt && module != VlModule::DocumentSearch;
}

// The table is built on the first call, so a factory registered during static initialisation finds
// it ready whatever the order.
QHash<int, VlModulePanelFactory> &modulePanelFactories()
{
    static QHash<int, VlModulePanelFactory> factories;
    return factories;
}

} // namespace

// The table is shared by all bodies. An empty factory unmarks the module and is stored as an empty
// entry, which modulePanel() treats as none. A body that has already built its panel keeps it.
void VlWorkspaceListBody::setModulePanelFactory(int module, VlModulePanelFactory factory)
{
    vlSetListModulePanel(module, bool(factory));
    modulePanelFactories().insert(module, std::move(factory));
}

// Builds a module's panel on first need and keeps it for the life of the body. A null result is
// not remembered, so a factory registered later is still found by the next call.
VlModulePanel *VlWorkspaceListBody::modulePanel(int module)
{
    if (VlModulePanel *panel = _modulePanels.value(module))
        return panel;
    VlModulePanel *panel = nullptr;
    if (const VlModulePanelFactory factory = modulePanelFactories().value(module)) {
        VlModulePanelContext context;
        context.loader = _loader;
        context.records = _records;
        context.requests = _requests;
        context.session = _session;
        // The printer is looked up at each call, so a panel sees one that was set after the panel
        // was built, and gets null once the body is gone.
        context.printer = [self = QPointer<VlWorkspaceListBody>(this)]() -> WorkspacePrinter * {
            return self ? self->_printer.data() : nullptr;
        };
        panel = factory(context);
    } else {
        // The workspace's own panels (catalogue and categories) need the body itself.
        panel = vlModuleFilterPanel(module, this);
    }
    if (!panel)
        return nullptr;
    panel->setParent(this);
    panel->hide();
    // Panels go straight under the plain filter. The cast relies on the constructor having
    // installed a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->insertWidget(layout()->indexOf(_filter) + 1, panel);
    // Results the panel brings along must be in the stack before refresh() can choose them as the
    // page.
    if (QWidget *results = panel->results())
        _stack->addWidget(results);
    // refresh() calls the panel's own refresh(), so that method must not emit changed on every
    // run, or the two would call each other without end.
    connect(panel, &VlModulePanel::changed, this, &VlWorkspaceListBody::refresh);
    _modulePanels.insert(module, panel);
    return panel;
}

// A module with a panel leaves it to the panel, through selected(), what to load; the others load
// at once.
void VlWorkspaceListBody::prepare(int module)
{
    if (VlModulePanel *panel = modulePanel(module))
        panel->selected();
    else
        load();
}

VlWorkspaceListBody::VlWorkspaceListBody(std::shared_ptr<VlListRequests> requests, int moduleIndex, QWidget *parent)
    : QWidget(parent), _requests(std::move(requests))
{
    _loader = new VlListLoader(_requests, this);
    // The module is set before any signal is connected, so refresh() cannot run while the widgets
    // it uses are still unbuilt.
    _loader->setModule(moduleIndex);
    _customerModel = new VlCustomerListModel(this);
    _resultModel = new VlResultTableModel(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    _filter = new VlPlainFilterPanel(_loader);
    layout->addWidget(_filter);

    _progress = new QProgressBar;
    _progress->setObjectName(u"list-progress"_s);
    // An empty range makes the bar a busy indicator with no percentage.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(3);
    layout->addWidget(_progress);

    _stack = new QStackedWidget;
    layout->addWidget(_stack, 1);
    // What a page no taller than its content leaves goes under it, never into the panels.
    layout->addStretch(0);

    _errorCard = new QFrame;
    _errorCard->setObjectName(u"list-error-card"_s);
    _errorCard->setStyleSheet(
        u"QFrame#list-error-card { background: #fdecea; border: 1px solid #f5c2c0; border-radius: 12px; }"_s);
    auto *errorLayout = new QVBoxLayout(_errorCard);
    _errorText = new QLabel;
    _errorText->setObjectName(u"list-error-text"_s);
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setWordWrap(true);
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _retry = new QPushButton;
    vlRetranslate(_retry, [this] { _retry->setText(vlTr(u"Tentar novamente"_s)); });
    _retry->setObjectName(u"list-retry"_s);
    connect(_retry, &QPushButton::clicked, this, [this] { load(); });
    errorLayout->addWidget(_errorText);
    errorLayout->addWidget(_retry, 0, Qt::AlignLeft);
    // The stretch keeps the card at its own height at the top of the page. refresh() reaches this
    // page as the card's parent, so the card must stay its direct child.
    auto *errorPage = new QWidget;
    auto *errorPageLayout = new QVBoxLayout(errorPage);
    errorPageLayout->setContentsMargins(0, 0, 0, 0);
    errorPageLayout->addWidget(_errorCard);
    errorPageLayout->addStretch(1);
    _stack->addWidget(errorPage);

    _message = new QLabel;
    _message->setObjectName(u"list-message"_s);
    _message->setTextFormat(Qt::PlainText);
    _message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _message->setWordWrap(true);
    _stack->addWidget(_message);

    _customerList = new VlCustomerList(_customerModel);
    _stack->addWidget(_customerList);
    _resultView = new VlResultTableView(_loader, _resultModel);
    _stack->addWidget(_resultView);
    _paneHost = new QWidget;
    auto *paneLayout = new QVBoxLayout(_paneHost);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    _stack->addWidget(_paneHost);

    connect(_loader, &VlListLoader::rowsReset, this, [this] {
        if (_loader->module() == VlModule::Customers)
            _customerModel->setRows(_loader->rows());
    });
    // Appended rows also hand the customer model the whole list, unlike the result table, which
    // adds just the new ones.
    connect(_loader, &VlListLoader::rowsAppended, this, [this] {
        if (_loader->module() == VlModule::Customers)
            _customerModel->setRows(_loader->rows());
    });
    connect(_loader, &VlListLoader::changed, this, &VlWorkspaceListBody::refresh);
    connect(_loader, &VlListLoader::sessionEnded, this, &VlWorkspaceListBody::sessionEnded);
    connect(_customerList, &VlCustomerList::entityTapped, this,
            [this](const VlRow &row, int generation) { openEntity(row, generation); });
    connect(_customerList, &VlCustomerList::newEntityRequested, this, &VlWorkspaceListBody::newEntityRequested);
    connect(_resultView, &VlResultTableView::rowTapped, this, &VlWorkspaceListBody::openRow);
    vlRetranslate(this, [this] { refresh(); });
}

VlWorkspaceListBody::~VlWorkspaceListBody()
{
    // Replies still on their way must not reach a body being torn down.
    _loader->raiseGeneration();
}

int VlWorkspaceListBody::module() const
{
    return _loader->module();
}

void VlWorkspaceListBody::setModule(int moduleIndex)
{
    // The delayed load goes first: left waiting, it would run against the new module.
    _loader->cancelDebounce();
    {
        // Blocked, so that emptying the field does not start a new delayed load.
        const QSignalBlocker block(_filter->searchBlock()->field());
        _filter->searchBlock()->field()->clear();
    }
    _loader->setSearchText({});
    _loader->setCategoryFilterText({});
    _loader->setModule(moduleIndex);
    // Closing ends in refresh(), so by the time prepare() calls selected() the panel of the module
    // just left has had its left().
    closePane();
    _filter->refresh();
    prepare(moduleIndex);
}

// A module that awaits its filter panel gets an emptied list instead of a request, and both
// arguments then have no effect.
void VlWorkspaceListBody::load(bool more, bool refreshEntities)
{
    if (vlListModuleAwaitsFilterPanel(_loader->module()))
        _loader->clear();
    else
        _loader->load(more, refreshEntities);
}

VlRecordHost *VlWorkspaceListBody::hostRecords(VelmoraService *service, const VelmoraSession &session)
{
    // The host is made once; later calls return it and ignore the service and session passed in.
    if (_records)
        return _records;
    _session = session;
    _records = new VlRecordHost(service, session, _loader, this);
    connect(_records, &VlRecordHost::changed, this, &VlWorkspaceListBody::syncPane);
    connect(_records, &VlRecordHost::sessionEnded, this, &VlWorkspaceListBody::sessionEnded);
    connect(_records, &VlRecordHost::messageRequested, this, &VlWorkspaceListBody::messageRequested);
    connect(_records, &VlRecordHost::scrollToTopRequested, this, &VlWorkspaceListBody::scrollToTopRequested);
    connect(this, &VlWorkspaceListBody::recordOpenRequested, _records,
            [this](VlRowDetails::Target target, const VlRow &row) {
                switch (target) {
                case VlRowDetails::Target::Document:
                    (void)_records->_openDocument(row);
                    break;
                case VlRowDetails::Target::Catalog:
                    (void)_records->_openCatalog(row);
                    break;
                case VlRowDetails::Target::Category:
                    _records->_openCategory(row, false);
                    break;
                // The other targets do not come this way: openRow() deals with them itself.
                default:
                    break;
                }
            });
    connect(this, &VlWorkspaceListBody::newEntityRequested, _records, &VlRecordHost::_newEntity);
    return _records;
}

void VlWorkspaceListBody::syncPane()
{
    // Without a host the key is empty, which means no pane. An unchanged key keeps the present
    // widget, so a form in use is not rebuilt each time the host reports a change.
    const QString key = _records ? _records->paneKey() : QString();
    if (key == _paneKey)
        return;
    removePane();
    if (!key.isEmpty())
        showPane(buildPane(), key);
    refresh();
}

// The current module decides which of the host's panes is looked at. When its flag is not set, or
// the module has no form here, control falls to the end and the host's read-only row is shown, or
// an empty row if it holds none.
QWidget *VlWorkspaceListBody::buildPane()
{
    const WorkspacePanes &panes = _records->panes();
    const int module = _loader->module();
    // A form the composition root has not plugged in shows the record's fields read-only,
    // with a way back.
    const auto readOnly = [module](const VlRow &row, std::function<void()> back) -> QWidget * {
        return new VlReadOnlyPane(vlListModuleInfo(module).title, row, std::move(back));
    };
    switch (module) {
    case VlModule::Documents:
        if (panes.document) {
            const auto args = _records->documentArgs();
            const auto form = VlRecordFormFactories::documentForm();
            return form ? form(args) : readOnly(args.row, args.close);
        }
        break;
    case VlModule::Customers:
        if (panes.entity) {
            const auto args = _records->entityArgs();
            const auto form = VlRecordFormFactories::entityForm();
            return form ? form(args) : readOnly(args.row, args.cancel);
        }
        break;
    case VlModule::Catalogue:
        if (panes.article) {
            const auto args = _records->catalogArgs();
            const auto form = VlRecordFormFactories::catalogForm();
            return form ? form(args) : readOnly(args.row, args.close);
        }
        break;
    case VlModule::Categories:
        if (panes.category) {
            const auto args = _records->categoryArgs();
            const auto form = VlRecordFormFactories::categoryForm();
            return form ? form(args) : readOnly(args.row, args.close);
        }
        break;
    default:
        break;
    }
    // The guarded pointer makes the way back do nothing once the host is gone.
    QPointer<VlRecordHost> records(_records);
    return new VlReadOnlyPane(vlTr(panes.readOnlyTitle), panes.readOnly.value_or(VlRow()), [records] {
        if (records)
            records->closeReadOnly();
    });
}

// The pane must be a new widget: the one already on show would be scheduled for deletion here and
// then shown again. The key is kept for syncPane() to compare with.
void VlWorkspaceListBody::showPane(QWidget *pane, const QString &key)
{
    removePane();
    _pane = pane;
    _paneKey = key;
    _paneHost->layout()->addWidget(pane);
    refresh();
}

void VlWorkspaceListBody::removePane()
{
    // The key is cleared even when no pane is there, so that syncPane() takes the host's next key
    // as new.
    _paneKey.clear();
    if (!_pane)
        return;
    // The pane may be running the callback that closed it: delete it once that has returned.
    _pane->hide();
    _pane->deleteLater();
    _pane = nullptr;
}

void VlWorkspaceListBody::closePane()
{
    // The host has to let go of its records too: if it still had a key, the next syncPane() would
    // find it different from the cleared one and build the pane again.
    if (_records)
        _records->closeAll();
    removePane();
    refresh();
}

void VlWorkspaceListBody::openRow(const VlRow &row)
{
    // With no default branch, a compiler that checks switches over enums can point out a new
    // target that is not handled here.
    switch (VlRowDetails::_details(_loader->module())) {
    case VlRowDetails::Target::Entity:
        // The generation is read at the tap, so openEntity() can tell later whether the customer
        // list has moved on.
        openEntity(row, _customerModel->customerOpenGeneration());
        return;
    case VlRowDetails::Target::ReadOnly:
        openReadOnly(row);
        return;
    case VlRowDetails::Target::Dialog: {
        auto *dialog = new VlDetailsDialog(row, this);
        // open() returns at once, so the dialog has to delete itself on closing; otherwise closed
        // dialogs would pile up as children of the body.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        return;
    }
    case VlRowDetails::Target::Document:
    case VlRowDetails::Target::Catalog:
    case VlRowDetails::Target::Category:
        // Emitted rather than called, so the body needs no host here; hostRecords() connects the
        // signal to the one it makes.
        Q_EMIT recordOpenRequested(VlRowDetails::_details(_loader->module()), row);
        return;
    }
}

// Does nothing without a record host. For a tap at generation 4, the check passed on holds while
// the model still says 4, and fails once it says 5 or the model is gone.
void VlWorkspaceListBody::openEntity(const VlRow &row, int customerGeneration)
{
    if (!_records)
        return;
    // A chip change of the customer list also makes the open stale.
    QPointer<VlCustomerListModel> model(_customerModel);
    (void)_records->_openEntity(
        row, [model, customerGeneration] { return model && model->customerOpenGeneration() == customerGeneration; });
}

// The row is taken by value because the caller's reference may be gone by the time the coroutine
// resumes. The body may be gone too, so each path after the wait tests the guarded pointer before
// it touches a member.
QCoro::Task<> VlWorkspaceListBody::openReadOnly(VlRow row)
{
    QPointer<VlWorkspaceListBody> self(this);
    try {
        const auto result = co_await VlRowDetails::_openReadOnly(_requests.get(), _loader->module(), row,
                                                                 [self] { return self ? self->module() : -1; });
        // An empty result ends quietly, with neither a pane nor an error.
        if (!self || !result)
            co_return;
        // With a host, the record goes through it, and the pane follows from its key in
        // syncPane(). Without one, the pane is put up here under a fixed key.
        if (self->_records)
            self->_records->_openReadOnly(result->row, result->title);
        else
            showPane(new VlReadOnlyPane(vlTr(result->title), result->row,
                                        [self] {
                                            if (self)
                                                self->closePane();
                                        }),
                     u"read-only"_s);
    } catch (const VlListError &error) {
        if (self) {
            // An invalid session is passed on as a signal and is not shown as a list error.
            if (error.code == u"SESSION_INVALID"_s)
                Q_EMIT sessionEnded();
            else
                _loader->setErrorText(VelmoraErrorText::localize(error.text, error.code, error.fromServer));
        }
    } catch (...) {
        // The read's other failures still show, rather than vanish in the event loop.
        if (self)
            _loader->setErrorText(VelmoraErrorText::forDisplay(std::current_exception()));
    }
}

void VlWorkspaceListBody::refresh()
{
    const int module = _loader->module();
    const bool customers = module == VlModule::Customers;
    const bool implemented = vlListModuleInfo(module).implemented && !vlListModuleAwaitsFilterPanel(module);
    const bool loading = _loader->loading();
    // The module left behind is noticed on the first refresh after the change, so its panel hears
    // left() once. The lookup goes to the built panels, so none is created merely to be told this.
    if (_panelModule != module) {
        if (VlModulePanel *previous = _modulePanels.value(_panelModule))
            previous->left();
        _panelModule = module;
    }
    // "Dívida / Recibo" shows nothing here: the debts view, with filters of its own, is the module.
    const bool debt = module == VlModule::DebtReceipt;
    VlModulePanel *panel = debt ? nullptr : modulePanel(module);
    // Just the current module's panel can show, and an open pane hides that one as well. as_const
    // keeps the loop from detaching the shared hash.
    for (VlModulePanel *each : std::as_const(_modulePanels))
        each->setVisible(each == panel && !_pane);
    if (panel)
        panel->refresh();
    _filter->setVisible(module != VlModule::Home && implemented && !_pane && !panel && !debt);
    _stack->setVisible(!debt);
    _progress->setVisible(loading && !debt);

    const QString search = _loader->searchText().trimmed();
    QWidget *page = nullptr;
    // The first branch that fits wins, so the order sets the priority. An error comes before an
    // open pane, which stays alive in the stack and shows again once the error text is cleared.
    if (const auto error = _loader->errorText()) {
        _errorText->setText(*error);
        page = _errorCard->parentWidget();
    } else if (customers && !loading && !_pane && _loader->customerServerSearch() && !search.isEmpty() &&
               !entitySearchReady(search)) {
        _message->setText(VelmoraErrorText::entitySearchHint());
        page = _message;
    } else if (_pane) {
        page = _paneHost;
    } else if (!implemented) {
        // The notice is kept while the module stays the same and replaced for another one.
        // Deleting it also takes it out of the stack.
        if (_pendingModule != module) {
            delete _pending;
            _pending = new VlModulePending(module);
            _pending->setObjectName(u"list-module-pending"_s);
            _stack->addWidget(_pending);
            _pendingModule = module;
        }
        page = _pending;
    } else if (customers) {
        // The customer list shows even with no rows, so the empty-list texts below never apply to
        // it.
        page = _customerList;
    } else if (const auto text = panel ? panel->message() : std::nullopt) {
        _message->setText(*text);
        // With no rows, no load running and no panel message, Catalogue asks for a filter when the
        // search is blank and reports no results when it is "abc"; Categories reports no results
        // in both cases. During a load neither text appears, and the results page stays up.
        page = _message;
    } else if (!loading && _loader->rows().isEmpty() && search.isEmpty() && asksForFilter(module)) {
        _message->setText(vlTr(u"Indique um filtro para pesquisar."_s));
        page = _message;
    } else if (!loading && _loader->rows().isEmpty()) {
        _message->setText(module == VlModule::Home ? vlTr(u"Sem dados."_s)
                                                   : vlTr(u"Sem resultados para esta consulta."_s));
        page = _message;
    } else {
        page = panel && panel->results() ? panel->results() : _resultView;
    }
    showPage(page);
}

// A stack is as large as its largest page asks for. Giving the pages on hold an ignored policy
// takes their size hints out of that, so a tall hidden page does not stretch a short visible one.
void VlWorkspaceListBody::showPage(QWidget *page)
{
    // Each page keeps its own size policy while the stack holds it aside.
    const auto own = [](QWidget *each) {
        // The policy is saved on the first pass, before it can be overwritten; later on
        // sizePolicy() may just return the ignored one set below. A policy given to a page after
        // that pass is therefore lost at the next call.
        const QVariant kept = each->property("vlPagePolicy");
        if (kept.isValid())
            return kept.value<QSizePolicy>();
        each->setProperty("vlPagePolicy", QVariant::fromValue(each->sizePolicy()));
        return each->sizePolicy();
    };
    for (int i = 0; i < _stack->count(); ++i) {
        QWidget *each = _stack->widget(i);
        const QSizePolicy policy = own(each);
        each->setSizePolicy(each == page ? policy : QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored));
    }
    _stack->setCurrentWidget(page);
    _stack->updateGeometry();
}

// Makes a body that is ready for use, owned by the parent. The record host goes in before the
// load, so it is in place to open rows when they arrive. List requests and record host work with
// the same service and session.
VlWorkspaceListBody *makeWorkspaceListBody(int moduleIndex, VelmoraService *service, const VelmoraSession &session,
                                           QWidget *parent)
{
    auto *body =
        new VlWorkspaceListBody(std::make_shared<VlServiceListRequests>(service, session), moduleIndex, parent);
    body->hostRecords(service, session);
    body->load();
    return body;
}
