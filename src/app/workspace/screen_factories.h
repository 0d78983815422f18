#pragma once

#include "foundation/service/velmora_row.h"
#include "foundation/service/velmora_session.h"
#include "pos/core/global_data.h"
#include "pos/core/invoice/pos_invoice.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;
class VelmoraService;

// Screens that the workspace opens but that other parts of the application build.
// Each has a factory slot that the composition root fills; a screen plugs in by setting
// its factory, without touching the workspace. An empty slot opens nothing (the workspace
// says "Ainda não disponível.").
enum class WorkspaceScreenKind {
    Quote,          // QuoteScreen(service, session, history)
    Agenda,         // AgendaScreen(service, session)
    Kanban,         // KanbanScreen(service, session)
    Ai,             // AiScreen(session, service address)
    EmbeddedPos,    // EmbeddedPosScreen(session, service address); answers true when its session expired
    TabletAdmin,    // TabletAdminScreen(service, session, types and series)
    Config,         // ConfigScreen()
    Help,           // AppHelpScreen(language code)
    InvoicePreview, // PosInvoicePreviewScreen(invoice, POS session data), a full page
};

// Everything a screen opened from the workspace may be built with.
struct WorkspaceScreenArgs
{
    VelmoraService *service = nullptr;
    std::optional<VelmoraSession> session;
    QString serviceAddress;
    bool history = false;        // QuoteScreen: the quote history instead of the editor
    bool typesAndSeries = false; // TabletAdminScreen: types and series instead of user settings
    QString languageCode;        // AppHelpScreen
    // PosInvoicePreviewScreen: a ticket's invoice rebuilt from the server and the POS session data.
    std::optional<PosInvoice> invoice;
    std::optional<GlobalData> posData;
};

// A screen shown over the workspace. Its factory wires the screen's own close
// controls to finish(); the answer is a row map (quote history), a flag (point of
// sale) or nothing.
class WorkspaceRoute : public QObject
{
    Q_OBJECT
public:
    // view: the screen's widget (a QWidget; the route does not own it).
    explicit WorkspaceRoute(QObject *view, QObject *parent = nullptr);

    QObject *view() const { return _view; }
    void setView(QObject *view) { _view = view; }
    bool isFinished() const { return _finished; }
    QVariant answer() const { return _answer; }

    // Closes the route with its answer; later calls are ignored.
    void finish(const QVariant &answer = {});

Q_SIGNALS:
    void finished(const QVariant &answer);

private:
    QPointer<QObject> _view;
    bool _finished = false;
    QVariant _answer;
};

// Views shown inside the workspace's body by two modules ("EFactura", "Dívida / Recibo").
enum class WorkspaceViewKind {
    Fiscal,      // FiscalView(service, session, record callback, selection callback)
    DebtReceipt, // DebtReceiptView(service, session, print callback)
};

struct WorkspaceViewArgs
{
    VelmoraService *service = nullptr;
    std::optional<VelmoraSession> session;
    // FiscalView: one fiscal record to print, and a prepared print selection.
    std::function<QCoro::Task<>(VelmoraRow)> openRecord;
    std::function<QCoro::Task<>(VelmoraRow)> openSelection;
    // DebtReceiptView: one finance row to print.
    std::function<QCoro::Task<>(VelmoraRow)> printRow;
};

// A body view and the search the list loader asks it for (FiscalViewState.search,
// DebtReceiptViewState.refresh). The search never fails to the caller.
struct WorkspaceBodyView
{
    QWidget *widget = nullptr;
    std::function<QCoro::Task<>()> search;
};

class WorkspaceScreenFactories
{
public:
    using ScreenFactory = std::function<WorkspaceRoute *(const WorkspaceScreenArgs &)>;
    using ViewFactory = std::function<WorkspaceBodyView(const WorkspaceViewArgs &)>;

    static void setScreen(WorkspaceScreenKind kind, ScreenFactory factory);
    static ScreenFactory screen(WorkspaceScreenKind kind);
    static void setView(WorkspaceViewKind kind, ViewFactory factory);
    static ViewFactory view(WorkspaceViewKind kind);
    // Empties every slot (tests).
    static void clear();
};
