#pragma once

#include "foundation/service/velmora_row.h"
#include "workspace/module_table.h"
#include "workspace/workspace_panes.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

// What the shell of the workspace needs of its list side (the paged list loader,
// its search fields and the filter panels). The workspace talks to the list only
// through this, so the list side can grow without touching the shell.
class QWidget;
class VlRecordHost;
class WorkspacePrinter;

class WorkspaceListBody : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // ---- list state the body shows
    virtual bool loading() const = 0;
    virtual std::optional<QString> errorText() const = 0;
    virtual const VelmoraRows &rows() const = 0;
    virtual QString searchText() const = 0;
    virtual bool customerServerSearch() const = 0;

    // ---- operations the shell starts
    // The module choice; closes every record pane and drops the opens on their way.
    virtual void setModule(int index) = 0;
    // Clears the main search text and the catalogue category text.
    virtual void clearSearchFields() = 0;
    virtual void cancelDebounce() = 0;
    // Replies still on their way are dropped.
    virtual void raiseGeneration() = 0;
    // Starts a load of the current module; failures never escape.
    virtual void load(bool refreshEntities = false) = 0;
    // Loading flag and error text cleared in one update.
    virtual void clearLoadingAndError() = 0;
    // Loading flag, error text, rows and total cleared in one update.
    virtual void clearRows() = 0;
    // The module's filter panel prepares its filters and loads (Documento,
    // Catálogo, Conta Corrente, Pesquisa Documento).
    virtual void prepare(int index) = 0;
    // The search of the view shown in the body ("EFactura", "Dívida / Recibo"), which the
    // loader runs instead of a list request; empty while no such view is shown.
    virtual void setBodyViewSearch(std::function<QCoro::Task<>()> search) { Q_UNUSED(search); }
    // Opens a document in the document form (a quote turned into an invoice).
    virtual void openDocument(const VelmoraRow &row) { Q_UNUSED(row); }
    // The workspace's print routines, lent to the rows' print buttons (nullptr: none).
    virtual void setPrinter(WorkspacePrinter *printer) { Q_UNUSED(printer); }
    // The record host of the list side: the inline panes, their openers and the hosted forms'
    // callbacks. nullptr for a list side that hosts no records.
    virtual VlRecordHost *records() const { return nullptr; }
    // A list side that draws itself (its filter panel, list, error card and messages) answers
    // its widget; the shell then shows it for every list module instead of its own parts.
    virtual QWidget *view() const { return nullptr; }

Q_SIGNALS:
    void changed();
    // A list request failed because the session ended.
    void sessionEnded();
    // A short message for the foot of the workspace ("Entidade criada.").
    void messageRequested(const QString &text);
    // A record opened: the body shows its top.
    void scrollToTopRequested();
};

// The workspace's own state and flows, without widgets: the current module, module
// selection, the screens opened over the workspace, sign-out and session end.
// The screen renders it and performs what it asks for (drawer, routes, dialogs).
class WorkspaceScreenState : public QObject
{
    Q_OBJECT
public:
    explicit WorkspaceScreenState(WorkspaceListBody *list, QObject *parent = nullptr);

    WorkspaceListBody *list() const { return _list; }
    int currentModuleIndex() const { return _currentModule; }
    // Whether a record pane is open in the list area (the list side's record host holds them).
    bool panesOpen() const;

    // Filter dates set when the state starts ("yyyy-MM-dd" of the local date).
    QString accountStartDate, accountEndDate;
    QString debtStartDate{QStringLiteral("1900-01-01")}, debtEndDate;
    QString documentSearchStartDate, documentSearchEndDate;

    // Document search bookkeeping that module changes reset.
    int resultsGeneration() const { return _resultsGeneration; }
    bool searchSubmitted() const { return _searchSubmitted; }
    std::optional<QList<QPair<QString, QString>>> storedSearchFields;
    void setSearchSubmitted(bool submitted);

    // Sets the default dates and starts the first load of "Início".
    void initState();
    // Start 90 days before today, end today.
    void _setDefaultAccountDates();
    // Three calendar months before today, the document search's first day.
    static QDate documentSearchDefaultStart(const QDate &today);

    // A module choice drops the open record form: one with unsaved changes is asked first
    // (leaveFormThen), and the choice happens only once the user lets it go. Choices that open
    // a screen over the workspace leave the form in place and ask nothing.
    void _select(int index, bool drawer = false);
    void _openShortcut(const WorkspaceTopShortcut &shortcut);
    void _logout(bool drawer = false);
    // The quote history's created invoice: Documento, then that document in its form.
    void _openQuoteDocument(const VelmoraRow &row);
    // Drops the cached entity lists and asks the screen for the session-ended dialog.
    void _sessionEnded();

    // Supplied by the screen: drops the cached initial entity lists of every session.
    std::function<void()> clearEntitySessionLists;
    // Supplied by the screen: runs step once the open form may be dropped (at once when it holds
    // nothing unsaved, after the user's "Continuar" otherwise, never when the user stays in it).
    // Without it every step runs at once.
    std::function<void(std::function<void()> step)> leaveFormThen;

Q_SIGNALS:
    void changed();
    void closeDrawerRequested();
    void scrollToTopRequested();
    // A module that opens a screen of its own (TPV, Orçamentos, Tipos / Séries,
    // Utilizador, Histórico de orçamentos) or a shortcut without a module.
    void openPosRequested();
    void openQuotesRequested(bool history);
    void openAdminRequested(bool typesAndSeries);
    void openAgendaRequested();
    void openKanbanRequested();
    // Sign-out: the workspace's route closes.
    void closeRequested();
    // Session end: the screen shows the dialog, then closes.
    void sessionEndedDialogRequested();

private:
    void leaveForm(std::function<void()> step);
    void selectModule(int index);
    void logoutNow();

    WorkspaceListBody *_list;
    int _currentModule = WorkspaceModules::Home;
    int _resultsGeneration = 0;
    bool _searchSubmitted = false;
};
