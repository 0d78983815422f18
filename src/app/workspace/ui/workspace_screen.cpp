/*
 * Builds the signed-in workspace (rail, top bar, section tabs, scrolling body, drawer) and opens
 * other screens over it. User actions go to the workspace state, which decides and signals back;
 * render() then redraws everything from the state and the list body, so widgets hold no decisions
 * of their own. The list side, footer, body views, printer and full screens are plugged in through
 * factories, and a missing one leaves a working but emptier workspace. Full screens are stacked as
 * routes whose answer a coroutine waits for. These coroutines hold guarded pointers, because the
 * screen may be destroyed while they wait.
 */
#include "workspace/ui/workspace_screen.h"

#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_await_end.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/service/entity_search.h"
#include "foundation/service/velmora_service.h"
#include "foundation/ui/vl_leave_question.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_snack_bar.h"
#include "workspace/module_table.h"
#include "workspace/ui/drawer.h"
#include "workspace/ui/home_dashboard.h"
#include "workspace/ui/session_ended_dialog.h"
#include "workspace/ui/top_bar.h"
#include "workspace/ui/workspace_screen_titles.h"
#include "workspace/workspace_printer.h"

#include <QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Each plug-in slot is a static inside a function, created on first use, so a setter may run
// before any screen exists and whatever the order of static initialisation. The setter and the
// screen share the same object through the reference, and an empty function tests as false,
// meaning nothing is plugged in.
WorkspaceScreen::ListBodyFactory &listBodyFactory()
{
    static WorkspaceScreen::ListBodyFactory factory;
    return factory;
}
WorkspaceScreen::ListWidgetFactory &filterPanelFactory()
{
    static WorkspaceScreen::ListWidgetFactory factory;
    return factory;
}
WorkspaceScreen::ListWidgetFactory &listWidgetFactory()
{
    static WorkspaceScreen::ListWidgetFactory factory;
    return factory;
}
WorkspaceScreen::FooterFactory &footerFactory()
{
    static WorkspaceScreen::FooterFactory factory;
    return factory;
}
WorkspaceScreen::PasswordChange &passwordChange()
{
    static WorkspaceScreen::PasswordChange change;
    return change;
}
std::function<bool(const VelmoraSession &)> &passwordChangeAllowed()
{
    static std::function<bool(const VelmoraSession &)> allowed;
    return allowed;
}

// Without a list side plugged in, the body still works: it shows no rows.
class EmptyListBody : public WorkspaceListBody
{
public:
    using WorkspaceListBody::WorkspaceListBody;
    bool loading() const override { return false; }
    std::optional<QString> errorText() const override { return std::nullopt; }
    const VelmoraRows &rows() const override { return _rows; }
    QString searchText() const override { return {}; }
    bool customerServerSearch() const override { return false; }
    void setModule(int) override {}
    void clearSearchFields() override {}
    void cancelDebounce() override {}
    void raiseGeneration() override {}
    // Nothing is fetched, but the end of a load is still announced, so a listener that redraws on
    // changed() is not left waiting.
    void load(bool) override { Q_EMIT changed(); }
    void clearLoadingAndError() override {}
    void clearRows() override {}
    void prepare(int) override { Q_EMIT changed(); }

private:
    // rows() returns a reference, so the empty list has to live as long as the body.
    VelmoraRows _rows;
};

// Both the guarded pointer and the row are taken by value, so they live in the coroutine's own
// frame. If the printer is gone when the hook is called, the task finishes without doing anything.
QCoro::Task<> viaPrinter(QPointer<WorkspacePrinter> printer, QCoro::Task<> (WorkspacePrinter::*member)(VelmoraRow),
                         VelmoraRow row)
{
    if (printer)
        co_await (printer.data()->*member)(std::move(row));
}

} // namespace

// Read once, in the constructor: a screen that already exists keeps the list body it was built
// with.
void WorkspaceScreen::setListBodyFactory(ListBodyFactory factory)
{
    listBodyFactory() = std::move(factory);
}
void WorkspaceScreen::setFilterPanelFactory(ListWidgetFactory factory)
{
    filterPanelFactory() = std::move(factory);
}
void WorkspaceScreen::setListWidgetFactory(ListWidgetFactory factory)
{
    listWidgetFactory() = std::move(factory);
}
void WorkspaceScreen::setFooterFactory(FooterFactory factory)
{
    footerFactory() = std::move(factory);
}
void WorkspaceScreen::setPasswordChange(PasswordChange change)
{
    passwordChange() = std::move(change);
}
// Asked once per screen, during construction. With no function set, the drawer is told that the
// change is allowed.
void WorkspaceScreen::setPasswordChangeAllowed(std::function<bool(const VelmoraSession &)> allowed)
{
    passwordChangeAllowed() = std::move(allowed);
}

WorkspaceScreen::WorkspaceScreen(VelmoraService *service, VelmoraSession session, QWidget *companySelector,
                                 QWidget *parent)
    : QWidget(parent), _service(service), _session(std::move(session))
{
    setObjectName(u"workspace-screen"_s);
    if (listBodyFactory())
        _list = listBodyFactory()(_service, _session, this);
    // Covers both a missing factory and one that returned null. From here on _list is set, and the
    // rest of the class uses it without checking.
    if (!_list)
        _list = new EmptyListBody(this);
    _state = new WorkspaceScreenState(_list, this);
    // The service is not owned by the screen and may go first, so the state's callback holds it by
    // a guarded pointer.
    _state->clearEntitySessionLists = [service = QPointer<VelmoraService>(_service)] {
        if (service)
            service->clearEntitySessionLists();
    };
    // Lets the state put a step off until the user has agreed to leave an unsaved form; without an
    // unsaved form the step runs at once.
    _state->leaveFormThen = [this](std::function<void()> step) { leaveFormThen(std::move(step)); };

    // The main page is the first page of this stack and pushRoute() adds each opened screen as a
    // further one. The scrim and the drawer are plain children outside the layout, so
    // placeDrawer() has to size them.
    _stack = new QStackedLayout(this);
    _stack->setContentsMargins(0, 0, 0, 0);
    _main = new QWidget(this);
    _main->setObjectName(u"workspace-main"_s);
    _main->setStyleSheet(u"#workspace-main { background: #F3F4F6; }"_s);
    auto *outer = new QVBoxLayout(_main);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(buildRail());
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    _topBar = new WorkspaceTopBar(_session.companyDescription(), _session.user(), companySelector, _main);
    column->addWidget(_topBar);
    _tabs = new QWidget(_main);
    _tabs->setObjectName(u"workspace-section-tabs"_s);
    auto *tabsLayout = new QHBoxLayout(_tabs);
    tabsLayout->setContentsMargins(18, 4, 18, 0);
    tabsLayout->setSpacing(6);
    column->addWidget(_tabs);
    column->addWidget(buildBody(), 1);
    row->addLayout(column, 1);
    outer->addLayout(row, 1);
    if (footerFactory())
        if (QWidget *footer = footerFactory()(_session.uiLanguageCode(), _main))
            outer->addWidget(footer);
    _stack->addWidget(_main);

    _scrim = new QWidget(this);
    _scrim->setObjectName(u"workspace-drawer-scrim"_s);
    _scrim->setStyleSheet(u"background: rgba(0, 0, 0, 90);"_s);
    // Presses on the scrim arrive in eventFilter(), which closes the drawer.
    _scrim->installEventFilter(this);
    _scrim->hide();
    _drawer = new WorkspaceDrawer(this);
    _drawer->hide();
    _drawer->setPasswordChangeAllowed(passwordChangeAllowed() ? passwordChangeAllowed()(_session) : true);

    connect(_drawer, &WorkspaceDrawer::moduleChosen, this, [this](int index) { _state->_select(index, true); });
    connect(_drawer, &WorkspaceDrawer::helpRequested, this, [this] {
        closeDrawer();
        openHelp();
    });
    connect(_drawer, &WorkspaceDrawer::passwordChangeRequested, this, [this] {
        closeDrawer();
        startPasswordChange();
    });
    connect(_drawer, &WorkspaceDrawer::configurationRequested, this, [this] {
        closeDrawer();
        openPlainRoute(WorkspaceScreenKind::Config, baseArgs());
    });
    connect(_drawer, &WorkspaceDrawer::logoutRequested, this, [this] { _state->_logout(true); });

    connect(_topBar, &WorkspaceTopBar::posRequested, this, [this] { _state->_select(WorkspaceModules::Pos); });
    connect(_topBar, &WorkspaceTopBar::aiRequested, this, &WorkspaceScreen::_openAi);
    // The top bar reports a position in the shortcut list, not a module index, so it is looked up
    // before the state is asked to open it.
    connect(_topBar, &WorkspaceTopBar::shortcutChosen, this,
            [this](int i) { _state->_openShortcut(WorkspaceModules::topShortcuts().at(i)); });
    // The flag is true for the customer module alone, so a refresh there also asks for the
    // entities to be read again; elsewhere the rows are simply reloaded.
    connect(_topBar, &WorkspaceTopBar::refreshRequested, this,
            [this] { _list->load(_state->currentModuleIndex() == WorkspaceModules::Customers); });
    connect(_topBar, &WorkspaceTopBar::logoutRequested, this, [this] { _state->_logout(); });

    connect(_state, &WorkspaceScreenState::changed, this, &WorkspaceScreen::render);
    // The title, the messages and the dashboard are composed in the language in force.
    connect(&PosLocaleController::instance(), &PosLocaleController::configuredCodeChanged, this,
            &WorkspaceScreen::render);
    connect(_state, &WorkspaceScreenState::closeDrawerRequested, this, &WorkspaceScreen::closeDrawer);
    connect(_state, &WorkspaceScreenState::scrollToTopRequested, this, &WorkspaceScreen::scrollToTop);
    // A record opened in the list area, and the notices of its forms at the foot of the screen.
    connect(_list, &WorkspaceListBody::scrollToTopRequested, this, &WorkspaceScreen::scrollToTop);
    connect(_list, &WorkspaceListBody::messageRequested, this, [this](const QString &text) {
        if (_snackBar)
            _snackBar->showText(text);
    });
    connect(_state, &WorkspaceScreenState::openPosRequested, this, &WorkspaceScreen::startOpenPos);
    connect(_state, &WorkspaceScreenState::openQuotesRequested, this, [this](bool history) {
        if (history) {
            startOpenQuoteHistory();
        } else {
            WorkspaceScreenArgs args = baseArgs();
            args.history = false;
            openPlainRoute(WorkspaceScreenKind::Quote, args);
        }
    });
    connect(_state, &WorkspaceScreenState::openAdminRequested, this, [this](bool typesAndSeries) {
        WorkspaceScreenArgs args = baseArgs();
        args.typesAndSeries = typesAndSeries;
        openPlainRoute(WorkspaceScreenKind::TabletAdmin, args);
    });
    connect(_state, &WorkspaceScreenState::openAgendaRequested, this,
            [this] { openPlainRoute(WorkspaceScreenKind::Agenda, baseArgs()); });
    connect(_state, &WorkspaceScreenState::openKanbanRequested, this,
            [this] { openPlainRoute(WorkspaceScreenKind::Kanban, baseArgs()); });
    connect(_state, &WorkspaceScreenState::closeRequested, this, &WorkspaceScreen::closed);
    connect(_state, &WorkspaceScreenState::sessionEndedDialogRequested, this, &WorkspaceScreen::startSessionEnded);

    // The order matters: the printer must exist before render() may build a body view with print
    // hooks, and initState() comes last, when every signal is connected and the widgets already
    // show a consistent state.
    createPrinter();
    render();
    _state->initState();
}

void WorkspaceScreen::createPrinter()
{
    // Created before the factory is looked at, since list messages and pushRoute() use the snack
    // bar even when no printer is plugged in.
    _snackBar = new VlSnackBar(this);
    const auto factory = WorkspacePrinter::factory();
    if (!factory)
        return;
    WorkspacePrinterContext context;
    context.screen = this;
    context.service = _service;
    context.session = _session;
    // The printer keeps these callbacks, so they hold the screen by a guarded pointer. Once the
    // screen is gone, a pushed route gives an empty answer and a message is dropped.
    context.pushRoute = [self = QPointer<WorkspaceScreen>(this)](WorkspaceScreenKind kind, WorkspaceScreenArgs args) {
        return pushRouteOf(self, kind, std::move(args));
    };
    context.showMessage = [self = QPointer<WorkspaceScreen>(this)](const QString &text) {
        if (self)
            self->_snackBar->showText(text);
    };
    _printer = factory(std::move(context), this);
    _list->setPrinter(_printer);
}

// The guarded pointer is a parameter, not a captured this, so the check does not depend on the
// screen being alive. A missing screen gives the same invalid QVariant as a kind without a
// factory.
QCoro::Task<QVariant> WorkspaceScreen::pushRouteOf(QPointer<WorkspaceScreen> self, WorkspaceScreenKind kind,
                                                   WorkspaceScreenArgs args)
{
    if (!self)
        co_return QVariant();
    co_return co_await self->pushRoute(kind, std::move(args));
}

WorkspaceScreen::~WorkspaceScreen()
{
    // Routes still open belong to this screen; their widgets go with it.
    for (const auto &route : std::as_const(_routes))
        if (route)
            route->deleteLater();
    // Child objects are deleted after this body has run, so the list can still be reached; a
    // delayed search must not start while the screen is being taken down.
    _list->cancelDebounce();
}

QWidget *WorkspaceScreen::buildRail()
{
    auto *rail = new QFrame(_main);
    rail->setObjectName(u"workspace-rail"_s);
    rail->setFixedWidth(58);
    rail->setStyleSheet(u"#workspace-rail { background: #111827; } QToolButton { border: none; padding: 8px; }"_s);
    auto *layout = new QVBoxLayout(rail);
    layout->setContentsMargins(7, 10, 7, 10);
    auto *menu = new QToolButton(rail);
    menu->setObjectName(u"workspace-menu"_s);
    menu->setIcon(vlLineIcon(u"menu"_s, Qt::white));
    menu->setIconSize(QSize(26, 26));
    vlRetranslate(menu, [menu] {
        menu->setToolTip(vlTr(u"Menu"_s));
        menu->setAccessibleName(menu->toolTip());
    });
    menu->setMinimumSize(44, 44);
    // The drawer does not exist yet when the rail is built. That is fine because openDrawer() runs
    // on a click, after the constructor has finished.
    connect(menu, &QToolButton::clicked, this, &WorkspaceScreen::openDrawer);
    layout->addWidget(menu, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    auto *logout = new QToolButton(rail);
    logout->setObjectName(u"workspace-rail-logout"_s);
    logout->setIcon(vlLineIcon(u"logout"_s, Qt::white));
    logout->setIconSize(QSize(26, 26));
    vlRetranslate(logout, [logout] {
        logout->setToolTip(vlTr(u"Sair"_s));
        logout->setAccessibleName(logout->toolTip());
    });
    logout->setMinimumSize(44, 44);
    connect(logout, &QToolButton::clicked, this, [this] { _state->_logout(); });
    layout->addWidget(logout, 0, Qt::AlignHCenter);
    return rail;
}

// Builds the scroll area and the fixed items of the body: progress, error card, message, dashboard
// and closing stretch, in that order. Widgets that depend on the module are inserted later, by
// position relative to the dashboard, so moving the dashboard moves them too.
QWidget *WorkspaceScreen::buildBody()
{
    auto *area = new QWidget(_main);
    area->setObjectName(u"workspace-body-area"_s);
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(18, 18, 18, 18);
    _panel = new QFrame(area);
    _panel->setObjectName(u"workspace-body"_s);
    _panel->setStyleSheet(u"#workspace-body { background: #FFFFFF; border-radius: 14px; }"_s);
    auto *panelLayout = new QVBoxLayout(_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(_panel);
    _scroll->setObjectName(u"workspace-body-scroll"_s);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    // Lets eventFilter() see the presses and releases from which it recognises a pull down.
    _scroll->viewport()->installEventFilter(this);
    QScroller::grabGesture(_scroll->viewport(), QScroller::TouchGesture);
    auto *content = new QWidget;
    content->setObjectName(u"workspace-body-content"_s);
    content->setAutoFillBackground(false);
    _bodyLayout = new QVBoxLayout(content);
    _bodyLayout->setContentsMargins(18, 18, 18, 18);
    _bodyLayout->setSpacing(12);

    _progress = new QProgressBar(content);
    _progress->setObjectName(u"workspace-progress"_s);
    // An equal minimum and maximum of zero turns the bar into a busy indicator, as no share of the
    // work is known.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    _bodyLayout->addWidget(_progress);

    _errorCard = new QFrame(content);
    _errorCard->setObjectName(u"workspace-error-card"_s);
    _errorCard->setStyleSheet(u"#workspace-error-card { background: #FEF2F2; border: 1px solid #FCA5A5; "
                              u"border-radius: 10px; }"_s);
    auto *errorLayout = new QVBoxLayout(_errorCard);
    _errorText = new QLabel(_errorCard);
    _errorText->setObjectName(u"workspace-error-text"_s);
    // Error texts are shown literally; anything in them that looks like markup must not be
    // interpreted.
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setWordWrap(true);
    errorLayout->addWidget(_errorText);
    auto *retry = new QPushButton(_errorCard);
    vlRetranslate(retry, [retry] { retry->setText(vlTr(u"Tentar novamente"_s)); });
    retry->setObjectName(u"workspace-retry"_s);
    retry->setMinimumHeight(44);
    connect(retry, &QPushButton::clicked, this, [this] { _list->load(); });
    errorLayout->addWidget(retry, 0, Qt::AlignLeft);
    _bodyLayout->addWidget(_errorCard);

    _message = new QLabel(content);
    _message->setObjectName(u"workspace-message"_s);
    _message->setTextFormat(Qt::PlainText);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setStyleSheet(u"color: #6B7280; padding: 24px;"_s);
    _bodyLayout->addWidget(_message);

    _dashboard = new HomeDashboard(content);
    _bodyLayout->addWidget(_dashboard);
    // Always the last item: renderBody turns it off while a list fills the body.
    _bodyLayout->addStretch(1);
    // The content was made without a parent; the scroll area takes ownership here, and its layout
    // has to be set before this call for the content to show.
    _scroll->setWidget(content);
    panelLayout->addWidget(_scroll);
    areaLayout->addWidget(_panel);
    return area;
}

// May run on any change of state or language, so it must be repeatable: the tabs are rebuilt when
// the set of modules differs, the body's widgets when the module does, and everything else is just
// set again.
void WorkspaceScreen::render()
{
    const int module = _state->currentModuleIndex();
    _topBar->setCurrentModule(module);
    _topBar->setLoading(_list->loading());
    _drawer->setCurrentModule(module);
    renderTabs();
    renderBody();
}

void WorkspaceScreen::renderTabs()
{
    const int current = _state->currentModuleIndex();
    const QList<int> modules = WorkspaceModules::_sectionModules(current);
    auto *layout = static_cast<QHBoxLayout *>(_tabs->layout());
    QList<int> shown;
    // Each tab carries its module index as a property, so the row of tabs is itself the record of
    // what is shown and no separate list can drift from it.
    for (auto *tab : _tabs->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        shown.append(tab->property("module").toInt());
    // Tabs are kept when the section is the same, for instance when going from one of its modules
    // to another; then only the checked marks below change.
    if (shown != modules) {
        // takeAt() hands over the layout item but not its widget, so both are deleted.
        while (QLayoutItem *item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (int index : modules) {
            auto *tab = new QToolButton(_tabs);
            tab->setObjectName(u"workspace-tab-"_s + QString::number(index));
            tab->setProperty("module", index);
            vlRetranslate(tab, [tab, index] { tab->setText(WorkspaceTitles::tabTitle(index)); });
            tab->setCheckable(true);
            tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            tab->setMinimumHeight(44);
            tab->setStyleSheet(u"QToolButton { border: none; border-radius: 8px; background: #E5E7EB; }"
                               u"QToolButton:checked { background: #1F4E79; color: white; font-weight: bold; }"_s);
            connect(tab, &QToolButton::clicked, this, [this, index, tab] {
                // Qt has already toggled the checkable button when clicked arrives, so the mark is
                // first put back to what the state says. With module 3 current, a click on the tab
                // of module 5 unchecks that tab again; render() checks it once the state has
                // really moved, which may never happen if the user stays in a form. A click on the
                // current tab keeps its mark and does nothing more.
                tab->setChecked(_state->currentModuleIndex() == index);
                if (_state->currentModuleIndex() != index)
                    _state->_select(index);
            });
            layout->addWidget(tab, 1);
        }
    }
    for (auto *tab : _tabs->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        const bool selected = tab->property("module").toInt() == current;
        // Setting the mark from code emits no clicked signal, so this cannot start another
        // selection.
        tab->setChecked(selected);
        tab->setAccessibleDescription(selected ? tab->text() : QString());
    }
    _tabs->setVisible(!modules.isEmpty());
}

void WorkspaceScreen::ensureModuleWidgets(int module)
{
    // Renders of the same module keep the widgets, and with them whatever they hold, such as typed
    // filters.
    if (_moduleWidgetsFor == module)
        return;
    _moduleWidgetsFor = module;
    if (_list->view()) {
        // One self-drawn widget serves all modules: it is put below the dashboard the first time
        // and stays there. A negative index means it is not in the layout yet.
        if (_bodyLayout->indexOf(_list->view()) < 0)
            _bodyLayout->insertWidget(_bodyLayout->indexOf(_dashboard) + 1, _list->view());
        return;
    }
    delete _filterPanel;
    delete _listWidget;
    auto *content = _scroll->widget();
    // Home and modules that are not implemented get no filter panel. For the others it goes to
    // position 0, above the progress bar.
    if (filterPanelFactory() && module != WorkspaceModules::Home && WorkspaceModules::at(module).implemented)
        if ((_filterPanel = filterPanelFactory()(_list, module, content)))
            _bodyLayout->insertWidget(0, _filterPanel);
    if (listWidgetFactory())
        if ((_listWidget = listWidgetFactory()(_list, module, content)))
            _bodyLayout->insertWidget(_bodyLayout->indexOf(_dashboard) + 1, _listWidget);
}

// Works in four steps: swap the special view of the fiscal or debt module in or out, make sure the
// module's own widgets exist, choose the single item to show, then set visibility and stretch to
// match. The choice must come after the widgets are made, since it may name one of them.
void WorkspaceScreen::renderBody()
{
    const int module = _state->currentModuleIndex();
    const bool fiscal = module == WorkspaceModules::_fiscalModuleIndex();
    const bool debt = module == WorkspaceModules::DebtReceipt;

    // The view is built on entering the module, not on each render, so its contents survive
    // redraws. Going straight from one of the two modules to the other also lands here and
    // replaces the old view.
    if ((fiscal || debt) && _bodyViewFor != module) {
        delete _bodyView;
        const auto kind = fiscal ? WorkspaceViewKind::Fiscal : WorkspaceViewKind::DebtReceipt;
        WorkspaceViewArgs args;
        args.service = _service;
        args.session = _session;
        // The print hooks: plain functions handing the row to the printer that is still there.
        using Hook = QCoro::Task<> (WorkspacePrinter::*)(VelmoraRow);
        // Turns a printer method into a plain function for the view. The printer is captured by a
        // guarded pointer, so a view that calls the hook after the printer has gone gets a task
        // that does nothing.
        const auto hook = [printer = QPointer<WorkspacePrinter>(_printer)](Hook member) {
            return [printer, member](VelmoraRow row) { return viaPrinter(printer, member, std::move(row)); };
        };
        args.openRecord = hook(&WorkspacePrinter::_openFiscalRecord);
        args.openSelection = hook(&WorkspacePrinter::_openFiscalSelection);
        args.printRow = hook(&WorkspacePrinter::_printFinanceDocument);
        const auto factory = WorkspaceScreenFactories::view(kind);
        // Every view is plugged in by the composition root; without one the body shows none.
        WorkspaceBodyView view = factory ? factory(args) : WorkspaceBodyView{};
        _bodyView = view.widget;
        // Recorded even when no widget came back, so that a missing factory is not asked again at
        // every render.
        _bodyViewFor = module;
        _list->setBodyViewSearch(view.search);
        // The debts view takes the place below the list side, which draws nothing for that module.
        const int above = debt && _list->view() ? _bodyLayout->indexOf(_list->view()) : -1;
        // An index of -1 leads to position 0, the top of the body. In the debt module with a
        // self-drawn list, the fixed items take 0 to 3 and the list 4, so the view is inserted at
        // 5.
        if (_bodyView)
            _bodyLayout->insertWidget(above + 1, _bodyView);
    } else if (!fiscal && !debt && _bodyView) {
        delete _bodyView;
        _bodyViewFor = -1;
        // The search function belongs to the view just deleted, so the list side must let go of
        // it.
        _list->setBodyViewSearch({});
    }
    ensureModuleWidgets(module);

    QWidget *shown = nullptr; // the one item the body shows
    const bool paneOpen = _state->panesOpen();
    const bool loading = _list->loading();
    const auto error = _list->errorText();
    const bool rowsEmpty = _list->rows().isEmpty();
    const bool searchBlank = _list->searchText().trimmed().isEmpty();
    QString message;
    if (!(fiscal || debt)) {
        // The order of these branches is their priority. An error wins over everything, and the
        // more specific messages have to come before the general one for empty rows, which would
        // otherwise catch their cases.
        if (error) {
            _errorText->setText(*error);
            shown = _errorCard;
        } else if (module == WorkspaceModules::Customers && !loading && !paneOpen && _list->customerServerSearch() &&
                   !searchBlank && !entitySearchReady(_list->searchText())) {
            // The customers are searched on the service and the typed text is not yet enough for
            // it, so the hint takes the place of the list.
            message = VelmoraErrorText::entitySearchHint();
        } else if ((module == WorkspaceModules::DocumentSearch && _state->searchSubmitted()) ||
                   (module == WorkspaceModules::Customers && !paneOpen)) {
            // A submitted document search and the customers keep their list in view even while
            // loading or without rows, so the empty-row messages below do not apply to them.
            shown = _listWidget;
        } else if (!loading && !paneOpen && rowsEmpty && module == WorkspaceModules::DocumentSearch &&
                   !_state->searchSubmitted()) {
            message = vlTr(u"Escolha os filtros e clique em Pesquisar."_s);
        } else if (!loading && !paneOpen && rowsEmpty && searchBlank &&
                   !QList<int>{WorkspaceModules::Home, WorkspaceModules::Documents, WorkspaceModules::Categories,
                               WorkspaceModules::CurrentAccount, WorkspaceModules::DebtReceipt,
                               WorkspaceModules::DocumentSearch}
                        .contains(module)) {
            // Reached with no rows and a blank search in a module outside the list above. A listed
            // module such as Documents, equally empty and unsearched, goes on to the next branch
            // and reads as having no results.
            message = vlTr(u"Indique um filtro para pesquisar."_s);
        } else if (!loading && !paneOpen && rowsEmpty) {
            message = module == WorkspaceModules::Home ? vlTr(u"Sem dados."_s)
                                                       : vlTr(u"Sem resultados para esta consulta."_s);
        } else if (module == WorkspaceModules::Home) {
            _dashboard->setRows(_list->rows());
            shown = _dashboard;
        } else {
            shown = _listWidget;
        }
    }
    // A list side that draws itself shows its own progress, errors and messages.
    QWidget *selfDrawn = _list->view();
    // A self-drawn list overrides whatever was chosen above, message included, in every module but
    // the fiscal one and Home. The debt module counts too, although its view is shown as well.
    const bool listModule = selfDrawn && !fiscal && module != WorkspaceModules::Home;
    if (listModule) {
        shown = selfDrawn;
        message.clear();
    }
    if (!message.isEmpty()) {
        _message->setText(message);
        shown = _message;
    }
    // Drops the tiles once another module is shown, so old figures do not flash up on return. On
    // Home they are kept while an error or message covers them, and the tile count avoids clearing
    // an empty dashboard at each render.
    if (shown != _dashboard && _dashboard->tileCount() > 0 && module != WorkspaceModules::Home)
        _dashboard->setRows({});

    if (_filterPanel)
        _filterPanel->setVisible(!(fiscal || debt) && module != WorkspaceModules::Home &&
                                 WorkspaceModules::at(module).implemented && !paneOpen);
    // Hidden when the list draws its own progress; otherwise two bars would run for one load.
    _progress->setVisible(!(fiscal || debt) && loading && !listModule);
    if (selfDrawn)
        selfDrawn->setVisible(listModule);
    _errorCard->setVisible(shown == _errorCard);
    _message->setVisible(shown == _message);
    _dashboard->setVisible(shown == _dashboard);
    if (_listWidget)
        _listWidget->setVisible(shown == _listWidget);
    // A list takes the body's remaining height, so as many rows show as fit; anything else (the
    // dashboard, a message, the views of "EFactura" and "Dívida / Recibo", above which the list
    // side draws nothing) keeps to the top, the closing stretch taking the rest.
    const bool listFills = shown && ((shown == selfDrawn && !debt) || shown == _listWidget);
    // The layout remembers stretch factors, so the list that is not shown is set back to 0
    // explicitly. With a list filling the body the factors are 1 for it and 0 for the closing
    // stretch; without one, 0 and 1.
    for (QWidget *list : {selfDrawn, static_cast<QWidget *>(_listWidget)})
        if (list)
            _bodyLayout->setStretchFactor(list, listFills && shown == list ? 1 : 0);
    _bodyLayout->setStretch(_bodyLayout->count() - 1, listFills ? 0 : 1);
}

void WorkspaceScreen::scrollToTop()
{
    // Hidden while another screen covers the workspace; there is nothing to animate then.
    if (!_scroll->isVisible())
        return;
    auto *animation = new QPropertyAnimation(_scroll->verticalScrollBar(), "value", this);
    animation->setDuration(220);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // No start value is given, so the animation begins at the bar's current position.
    animation->setEndValue(0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QString WorkspaceScreen::lastMessage() const
{
    return _snackBar ? _snackBar->text() : QString();
}

void WorkspaceScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_snackBar)
        _snackBar->place();
    // The same inset is used outside and inside the white panel, so content sits 36 pixels from
    // the area's edge on a wide screen and 20 on a narrow one.
    const int inset = width() >= WorkspaceTopBar::wideScreenWidth ? 18 : 10;
    if (auto *area = _panel->parentWidget(); area && area->layout())
        area->layout()->setContentsMargins(inset, inset, inset, inset);
    _bodyLayout->setContentsMargins(inset, inset, inset, inset);
    placeDrawer();
}

void WorkspaceScreen::placeDrawer()
{
    _scrim->setGeometry(rect());
    // The drawer sits at the leading edge: x is 0 from left to right, and the screen's width less
    // the drawer's from right to left. openDrawer() calls this too, so a change of direction since
    // the last resize is picked up.
    _drawer->setGeometry(isRightToLeft() ? width() - WorkspaceDrawer::drawerWidth : 0, 0, WorkspaceDrawer::drawerWidth,
                         height());
}

void WorkspaceScreen::openDrawer()
{
    placeDrawer();
    _scrim->show();
    // The raising order counts: the scrim goes over the page and then the drawer over the scrim,
    // or the drawer itself would be dimmed and its clicks would close it.
    _scrim->raise();
    _drawer->show();
    _drawer->raise();
}

void WorkspaceScreen::closeDrawer()
{
    _drawer->hide();
    _scrim->hide();
}

bool WorkspaceScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The press is consumed, so a tap beside the drawer closes it without also hitting the page
    // beneath.
    if (watched == _scrim && event->type() == QEvent::MouseButtonPress) {
        closeDrawer();
        return true;
    }
    if (watched == _scroll->viewport()) {
        // The body can always be pulled down from its top; doing so reloads.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            _pullStart = static_cast<QMouseEvent *>(event)->position().toPoint();
            // A pull counts only if it began with the content at its very top; otherwise an
            // ordinary scroll back up would reload.
            _pulling = _scroll->verticalScrollBar()->value() == 0;
            break;
        case QEvent::MouseButtonRelease:
            // The release must be more than 80 pixels below the press: from y 100, letting go at
            // 180 does nothing and at 181 reloads. The event is still passed on afterwards, so
            // normal scrolling goes on.
            if (_pulling && static_cast<QMouseEvent *>(event)->position().toPoint().y() - _pullStart.y() > 80)
                _list->load();
            _pulling = false;
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Callers change their own copy, adding what one kind of screen needs, such as the history flag or
// the language. Without a service the address is left empty.
WorkspaceScreenArgs WorkspaceScreen::baseArgs() const
{
    WorkspaceScreenArgs args;
    args.service = _service;
    args.session = _session;
    args.serviceAddress = _service ? _service->uri().toString() : QString();
    return args;
}

// Opens a screen over the workspace and finishes with its answer once the route ends. An invalid
// QVariant means no answer: nothing plugged in, or a route destroyed before it finished. Several
// routes may be open at once, the newest on top.
QCoro::Task<QVariant> WorkspaceScreen::pushRoute(WorkspaceScreenKind kind, WorkspaceScreenArgs args)
{
    const auto factory = WorkspaceScreenFactories::screen(kind);
    WorkspaceRoute *route = factory ? factory(args) : nullptr;
    if (!route || !qobject_cast<QWidget *>(route->view())) {
        // Every screen is plugged in by the composition root; a kind without one opens
        // nothing and says so, and whoever waits gets no answer.
        delete route;
        if (_snackBar)
            _snackBar->showText(vlTr(u"Ainda não disponível."_s));
        co_return QVariant();
    }
    // The route, the screen and the widget can each be destroyed during the wait, independently of
    // one another. After it, members are reached through these pointers and not through this.
    QPointer<WorkspaceRoute> guard(route);
    QPointer<WorkspaceScreen> self(this);
    QPointer<QWidget> widget(qobject_cast<QWidget *>(route->view()));
    route->setParent(this);
    _routes.append(guard);
    _stack->addWidget(widget);
    _stack->setCurrentWidget(widget);
    // A route that has already finished will not signal again, so waiting for it would never end.
    if (!route->isFinished())
        co_await vlAwaitEnd(route, &WorkspaceRoute::finished);
    const QVariant answer = guard ? guard->answer() : QVariant();
    if (self) {
        // If the route was destroyed meanwhile, the guard is null, and this removes the null
        // entries it left in the list.
        self->_routes.removeAll(guard);
        if (widget) {
            self->_stack->removeWidget(widget);
            widget->deleteLater();
        }
        // Shows the newest route still open, or the main page when there is none. If A and then B
        // were opened and A ends first, B is still last and stays in front.
        self->_stack->setCurrentWidget(self->_routes.isEmpty() ? self->_main
                                                               : qobject_cast<QWidget *>(self->_routes.last()->view()));
    }
    if (guard)
        guard->deleteLater();
    co_return answer;
}

// The lambda captures nothing and takes its data as parameters, because captures would die with
// the temporary lambda at the first wait while parameters live in the coroutine. The task starts
// at once, so the screen is still there for the first call, and a dropped task runs on to its end.
void WorkspaceScreen::openPlainRoute(WorkspaceScreenKind kind, WorkspaceScreenArgs args)
{
    // The workspace neither waits for these screens nor acts when they close.
    [](QPointer<WorkspaceScreen> self, WorkspaceScreenKind k, WorkspaceScreenArgs a) -> QCoro::Task<> {
        try {
            co_await self->pushRoute(k, std::move(a));
        } catch (...) {
        }
    }(this, kind, std::move(args));
}

void WorkspaceScreen::_openAi()
{
    openPlainRoute(WorkspaceScreenKind::Ai, baseArgs());
}

void WorkspaceScreen::openHelp()
{
    WorkspaceScreenArgs args = baseArgs();
    // The language configured in the application comes first; the session's language is used when
    // none has been set.
    args.languageCode = PosLocaleController::configuredCode().value_or(_session.uiLanguageCode());
    openPlainRoute(WorkspaceScreenKind::Help, args);
}

void WorkspaceScreen::startOpenPos()
{
    [](QPointer<WorkspaceScreen> self) -> QCoro::Task<> {
        // The point of sale puts back the interface language it changed when it closes.
        QVariant answer;
        try {
            answer = co_await self->pushRoute(WorkspaceScreenKind::EmbeddedPos, self->baseArgs());
        } catch (...) {
            answer = QVariant();
        }
        // A true answer from the point of sale means that the session ended there. A failure was
        // turned into an invalid value above, which reads as false and leaves the workspace as it
        // is.
        if (self && answer.toBool())
            self->_state->_sessionEnded();
    }(this);
}

void WorkspaceScreen::startOpenQuoteHistory()
{
    [](QPointer<WorkspaceScreen> self) -> QCoro::Task<> {
        QVariant answer;
        try {
            WorkspaceScreenArgs args = self->baseArgs();
            args.history = true;
            answer = co_await self->pushRoute(WorkspaceScreenKind::Quote, std::move(args));
        } catch (...) {
            co_return;
        }
        // Closing the history without a choice gives an answer that is not a row, and nothing is
        // opened then.
        if (!self || !answer.canConvert<VelmoraRow>())
            co_return;
        self->_state->_openQuoteDocument(answer.value<VelmoraRow>());
    }(this);
}

void WorkspaceScreen::startSessionEnded()
{
    // Several requests can find the session ended at about the same time; the flag lets the first
    // one open the dialog and drops the others.
    if (_sessionEnding)
        return;
    _sessionEnding = true;
    [](QPointer<WorkspaceScreen> self) -> QCoro::Task<> {
        // Looked up before the dialog opens and over the whole screen, opened routes included.
        // With no unsaved form the cast of null gives null, and unsaved is false.
        const QWidget *form = vlUnsavedForm(self);
        const auto *guard = dynamic_cast<const VlLeaveGuard *>(form);
        const bool unsaved = guard && guard->hasUnsavedChanges();
        QPointer<SessionEndedDialog> dialog = new SessionEndedDialog(unsaved, bool(self->_renewSession), self);
        // The dialog may have no such button, in which case leaving is the way out and nothing is
        // connected.
        if (QPushButton *again = dialog->signInAgain())
            connect(again, &QPushButton::clicked, dialog, [self, dialog] {
                vlDetach([](QPointer<WorkspaceScreen> screen, QPointer<SessionEndedDialog> box) -> QCoro::Task<> {
                    box->setBusy(true);
                    // Clears the message of an earlier failed attempt before the new one starts.
                    box->showFailure({});
                    bool renewed = false;
                    try {
                        auto renewing = screen->_renewSession();
                        renewed = co_await std::move(renewing);
                    } catch (...) {
                        renewed = false;
                    }
                    // The dialog may have been destroyed while the sign-in was under way.
                    if (!box)
                        co_return;
                    box->setBusy(false);
                    if (!renewed) {
                        // The dialog stays open after a failure, so the user can try again or
                        // leave.
                        box->showFailure(
                            vlTr(u"Não foi possível entrar de novo. Tente outra vez ou saia sem gravar."_s));
                        co_return;
                    }
                    // Rejected is the code for having signed in again and staying; the waiting
                    // coroutine below reads it from the dialog's result.
                    box->done(QDialog::Rejected);
                }(self, dialog));
            });
        // open() returns at once, so the end of the dialog has to be awaited.
        dialog->open();
        co_await vlAwaitEnd(dialog.data(), &QDialog::finished);
        // Any other result, or a dialog destroyed before it could answer, counts as leaving.
        const bool stay = dialog && dialog->result() == QDialog::Rejected;
        if (dialog)
            dialog->deleteLater();
        if (!self)
            co_return;
        if (stay) {
            // Signed in again: the form is where it was, with what was typed; its save goes now.
            self->_sessionEnding = false;
            self->_snackBar->showText(vlTr(u"Entrou de novo. Grave o formulário para guardar as alterações."_s));
            co_return;
        }
        // The flag stays set on this path, so no second dialog appears while the workspace closes.
        Q_EMIT self->closed();
    }(this);
}

void WorkspaceScreen::startPasswordChange()
{
    if (!passwordChange())
        return;
    [](QPointer<WorkspaceScreen> self) -> QCoro::Task<> {
        bool changed = false;
        try {
            changed = co_await passwordChange()(self, self->_service, self->_session);
        } catch (...) {
            changed = false;
        }
        // A changed password leads to the state's logout. A failure during the change was taken as
        // unchanged, and the session goes on.
        if (changed && self)
            self->_state->_logout();
    }(this);
}

QCoro::Task<bool> WorkspaceScreen::mayBeLeft()
{
    // Asks about the forms of the whole screen, opened routes included, unlike leaveFormThen(),
    // which looks at the main page alone.
    return vlMayLeaveForms(QPointer<QWidget>(this));
}

void WorkspaceScreen::leaveFormThen(std::function<void()> step)
{
    // Only the workspace's own body: the screens opened over it are not dropped by its steps.
    if (!vlUnsavedForm(_main)) {
        // Without an unsaved form the step has run by the time this method returns. Otherwise it
        // runs later or not at all, so callers must put all that depends on it inside the step.
        step();
        return;
    }
    [](QPointer<WorkspaceScreen> self, std::function<void()> next) -> QCoro::Task<> {
        try {
            auto asking = vlMayLeaveForms(QPointer<QWidget>(self->_main));
            const bool leave = co_await std::move(asking);
            // The step works on the workspace's state, which goes with the screen, so it needs
            // both the user's consent and a screen that still exists.
            if (self && leave)
                next();
        } catch (...) {
            // The user stays in the form; nothing was dropped.
        }
    }(this, std::move(step));
}
