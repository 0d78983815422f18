/*
 * Runs the workspace's flows without widgets: it tracks the current module, drives the list
 * through WorkspaceListBody and asks the screen for drawers, routes and dialogs by signal. A
 * module choice enters at _select, which either emits a request for a separate screen or passes
 * through leaveForm to selectModule. Steps given to leaveForm may run later or not at all, so they
 * hold a QPointer to this object. The screen has to call initState to set the default dates and
 * start the first load.
 */
#include "workspace/workspace_state.h"

#include "foundation/runtime/vl_clock.h"
#include "workspace/vl_record_host.h"

using namespace Qt::StringLiterals;

namespace {
QString isoDate(const QDate &date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}
} // namespace

WorkspaceScreenState::WorkspaceScreenState(WorkspaceListBody *list, QObject *parent) : QObject(parent), _list(list)
{
    connect(_list, &WorkspaceListBody::changed, this, &WorkspaceScreenState::changed);
    connect(_list, &WorkspaceListBody::sessionEnded, this, &WorkspaceScreenState::_sessionEnded);
}

void WorkspaceScreenState::initState()
{
    const QDate today = VlClock::current().today();
    _setDefaultAccountDates();
    debtEndDate = isoDate(today);
    documentSearchStartDate = isoDate(documentSearchDefaultStart(today));
    documentSearchEndDate = isoDate(today);
    // The module goes first, because load works on whichever module the list has current.
    _list->setModule(_currentModule);
    _list->load();
}

void WorkspaceScreenState::_setDefaultAccountDates()
{
    const QDate today = VlClock::current().today();
    accountStartDate = isoDate(today.addDays(-90));
    accountEndDate = isoDate(today);
}

QDate WorkspaceScreenState::documentSearchDefaultStart(const QDate &today)
{
    // Same day, month minus 3; a day the target month lacks runs on into the next month.
    int year = today.year();
    // January to March fall to zero or below and wrap into the previous year: 15 January 2024
    // gives month -2, then 10, so 15 October 2023.
    int month = today.month() - 3;
    if (month < 1) {
        month += 12;
        --year;
    }
    // Counting days from the first of the month avoids an invalid date: 31 May 2024 becomes 1
    // February plus 30 days, which is 2 March 2024.
    return QDate(year, month, 1).addDays(today.day() - 1);
}

bool WorkspaceScreenState::panesOpen() const
{
    return _list->records() && _list->records()->panes().anyOpen();
}

void WorkspaceScreenState::setSearchSubmitted(bool submitted)
{
    _searchSubmitted = submitted;
    Q_EMIT changed();
}

// An index out of range is ignored before the drawer is touched. Entries that open a screen of
// their own return early, so the current module and the open form stay as they are.
void WorkspaceScreenState::_select(int index, bool drawer)
{
    if (index < 0 || index >= WorkspaceModules::count())
        return;
    if (drawer)
        Q_EMIT closeDrawerRequested();
    if (index == WorkspaceModules::_quoteHistoryModuleIndex()) {
        Q_EMIT openQuotesRequested(true);
        return;
    }
    switch (index) {
    case WorkspaceModules::Pos:
        Q_EMIT openPosRequested();
        return;
    case WorkspaceModules::Quotes:
        // Taken by position, so reordering the top shortcuts changes what this entry opens.
        _openShortcut(WorkspaceModules::topShortcuts().at(3));
        return;
    case WorkspaceModules::AdminTypes:
    case WorkspaceModules::AdminUser:
        Q_EMIT openAdminRequested(index == WorkspaceModules::AdminTypes);
        return;
    default:
        break;
    }
    leaveForm([self = QPointer<WorkspaceScreenState>(this), index] {
        if (self)
            self->selectModule(index);
    });
}

void WorkspaceScreenState::leaveForm(std::function<void()> step)
{
    if (leaveFormThen)
        leaveFormThen(std::move(step));
    else
        step();
}

// Runs only once the open form may be dropped, since setModule closes the record panes. Choosing
// the current module again is not filtered out: it clears the search fields and prepares or loads
// anew.
void WorkspaceScreenState::selectModule(int index)
{
    _list->cancelDebounce();
    _list->clearSearchFields();

    const int documentSearch = WorkspaceModules::DocumentSearch;
    // Applies both on entering and on leaving the document search, so replies still on their way
    // cannot land in the other view and a stored search does not survive the change.
    if (_currentModule == documentSearch || index == documentSearch) {
        _list->raiseGeneration();
        ++_resultsGeneration;
        storedSearchFields.reset();
        _searchSubmitted = false;
    }
    // Set before changed is emitted, so that listeners asking for the current module get the new
    // one.
    _currentModule = index;
    _list->setModule(index);
    Q_EMIT changed();
    Q_EMIT scrollToTopRequested();

    // These two modules start no list load here; only a loading flag or error left by the previous
    // module is cleared.
    if (index == WorkspaceModules::_fiscalModuleIndex() || index == WorkspaceModules::DebtReceipt) {
        _list->clearLoadingAndError();
    } else if (index == WorkspaceModules::Documents || index == WorkspaceModules::Catalogue) {
        _list->prepare(index);
    } else if (index == WorkspaceModules::CurrentAccount) {
        // Dates the user has set survive a module change; if either one is blank, both go back to
        // the default 90 days.
        if (accountStartDate.trimmed().isEmpty() || accountEndDate.trimmed().isEmpty())
            _setDefaultAccountDates();
        _list->prepare(index);
    } else if (index == documentSearch) {
        _searchSubmitted = false;
        _list->clearRows();
        _list->prepare(index);
    } else {
        _list->load();
    }
}

void WorkspaceScreenState::_openShortcut(const WorkspaceTopShortcut &shortcut)
{
    if (shortcut.title == u"Orçamentos"_s)
        Q_EMIT openQuotesRequested(false);
    else if (shortcut.title == u"Agenda"_s)
        Q_EMIT openAgendaRequested();
    else if (shortcut.title == u"Kanban"_s)
        Q_EMIT openKanbanRequested();
    else if (shortcut.module)
        _select(*shortcut.module);
}

void WorkspaceScreenState::_logout(bool drawer)
{
    // The drawer goes first, so the question about an open form is not asked under it.
    if (drawer)
        Q_EMIT closeDrawerRequested();
    leaveForm([self = QPointer<WorkspaceScreenState>(this)] {
        if (self)
            self->logoutNow();
    });
}

void WorkspaceScreenState::logoutNow()
{
    if (clearEntitySessionLists)
        clearEntitySessionLists();
    // Late replies and a pending delayed search are dropped before the screen is asked to close.
    _list->raiseGeneration();
    _list->cancelDebounce();
    Q_EMIT closeRequested();
}

void WorkspaceScreenState::_openQuoteDocument(const VelmoraRow &row)
{
    if (row.isEmpty())
        return;
    leaveForm([self = QPointer<WorkspaceScreenState>(this), row] {
        if (!self)
            return;
        // The order matters: selecting the module closes the record panes, so a document opened
        // before it would be closed again.
        self->selectModule(WorkspaceModules::Documents);
        self->_list->openDocument(row);
    });
}

// Unlike sign-out, this does not go through leaveForm, so unsaved changes raise no question here.
void WorkspaceScreenState::_sessionEnded()
{
    if (clearEntitySessionLists)
        clearEntitySessionLists();
    Q_EMIT sessionEndedDialogRequested();
}
