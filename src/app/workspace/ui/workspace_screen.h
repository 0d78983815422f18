#pragma once

#include "foundation/service/velmora_session.h"
#include "workspace/screen_factories.h"
#include "workspace/workspace_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class HomeDashboard;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class VelmoraService;
class VlSnackBar;
class WorkspaceDrawer;
class WorkspacePrinter;
class WorkspaceTopBar;

// The screen every user lands on after sign-in: side rail, drawer, top bar, section
// tabs and the body, drawn from WorkspaceScreenState. Screens of other parts open over
// it as routes built by WorkspaceScreenFactories. Emits closed() when sign-out or the
// end of the session returns the user to sign-in.
class WorkspaceScreen : public QWidget
{
    Q_OBJECT
public:
    // Builds the list side (loader, search fields, filter panels) for one session.
    using ListBodyFactory = std::function<WorkspaceListBody *(VelmoraService *, const VelmoraSession &, QObject *)>;
    // Widgets of the list side for the current module: its filter panel and its list
    // (the result table, the customer list or an open pane). nullptr: nothing shown.
    using ListWidgetFactory = std::function<QWidget *(WorkspaceListBody *, int module, QWidget *parent)>;
    // The privacy footer for a language code.
    using FooterFactory = std::function<QWidget *(const QString &languageCode, QWidget *parent)>;
    // The password-change dialog: answers true after a confirmed change.
    using PasswordChange = std::function<QCoro::Task<bool>(QWidget *, VelmoraService *, VelmoraSession)>;

    static void setListBodyFactory(ListBodyFactory factory);
    static void setFilterPanelFactory(ListWidgetFactory factory);
    static void setListWidgetFactory(ListWidgetFactory factory);
    static void setFooterFactory(FooterFactory factory);
    static void setPasswordChange(PasswordChange change);
    // Whether the session's user may change the password (the drawer entry's state).
    static void setPasswordChangeAllowed(std::function<bool(const VelmoraSession &)> allowed);

    // companySelector: the company drop-down of the company workspace, or nullptr.
    WorkspaceScreen(VelmoraService *service, VelmoraSession session, QWidget *companySelector,
                    QWidget *parent = nullptr);
    ~WorkspaceScreen() override;

    WorkspaceScreenState *state() const { return _state; }
    const VelmoraSession &session() const { return _session; }
    // The screen shown over the workspace, or nullptr.
    WorkspaceRoute *topRoute() const { return _routes.isEmpty() ? nullptr : _routes.last().data(); }
    void openDrawer();
    void closeDrawer();
    HomeDashboard *dashboard() const { return _dashboard; }
    // The print routines the shell plugged in, or nullptr.
    WorkspacePrinter *printer() const { return _printer; }
    // The text of the message bar at the foot of the screen (the last one shown).
    QString lastMessage() const;
    // Whether the workspace may be replaced (another company's): true at once when no open form
    // holds unsaved changes, else the user's answer to the form's question.
    [[nodiscard]] QCoro::Task<bool> mayBeLeft();
    // Signs in again for this workspace's company with the credentials of the sign-in, so that
    // the requests of this workspace go under the new session; true when it did. Set by the
    // company workspace (a demonstration sign-in keeps no credentials and sets none).
    using RenewSession = std::function<QCoro::Task<bool>()>;
    void setRenewSession(RenewSession renew) { _renewSession = std::move(renew); }

Q_SIGNALS:
    // The workspace's route closed: back to the sign-in screen.
    void closed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildRail();
    QWidget *buildBody();
    void render();
    void renderTabs();
    void renderBody();
    void placeDrawer();
    void ensureModuleWidgets(int module);
    // Animates the body to its top (220 ms, ease-out).
    void scrollToTop();

    // Flows started from taps; each catches everything at its top.
    void startOpenPos();
    void startOpenQuoteHistory();
    void startSessionEnded();
    void startPasswordChange();
    void openPlainRoute(WorkspaceScreenKind kind, WorkspaceScreenArgs args);
    void _openAi();
    void openHelp();
    [[nodiscard]] QCoro::Task<QVariant> pushRoute(WorkspaceScreenKind kind, WorkspaceScreenArgs args);
    WorkspaceScreenArgs baseArgs() const;
    [[nodiscard]] static QCoro::Task<QVariant> pushRouteOf(QPointer<WorkspaceScreen> self, WorkspaceScreenKind kind,
                                                           WorkspaceScreenArgs args);
    void createPrinter();
    // Runs step once the form open in the body may be dropped (the state's leaveFormThen).
    void leaveFormThen(std::function<void()> step);

    VelmoraService *_service;
    VelmoraSession _session;
    WorkspaceListBody *_list = nullptr;
    WorkspaceScreenState *_state = nullptr;

    QStackedLayout *_stack = nullptr;
    QWidget *_main = nullptr;
    WorkspaceTopBar *_topBar = nullptr;
    QWidget *_tabs = nullptr;
    QFrame *_panel = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    QProgressBar *_progress = nullptr;
    QFrame *_errorCard = nullptr;
    QLabel *_errorText = nullptr;
    QLabel *_message = nullptr;
    HomeDashboard *_dashboard = nullptr;
    QPointer<QWidget> _filterPanel;
    QPointer<QWidget> _listWidget;
    int _moduleWidgetsFor = -1;
    QPointer<QWidget> _bodyView;
    int _bodyViewFor = -1;
    std::function<QCoro::Task<>()> _bodyViewSearch;
    WorkspaceDrawer *_drawer = nullptr;
    QWidget *_scrim = nullptr;
    QList<QPointer<WorkspaceRoute>> _routes;
    bool _sessionEnding = false;
    RenewSession _renewSession;
    WorkspacePrinter *_printer = nullptr;
    VlSnackBar *_snackBar = nullptr;
    QPoint _pullStart;
    bool _pulling = false;
};
