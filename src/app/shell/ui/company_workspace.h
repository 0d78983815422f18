#pragma once

#include "foundation/service/velmora_session.h"
#include "workspace/ui/workspace_screen.h"

#include <QComboBox>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QTimer;
class VelmoraService;
class WorkspaceScreen;

// The page an ordinary sign-in opens: the workspace for one of the user's company
// sessions and, with several companies, the company selector. Choosing another
// company signs in again and rebuilds the workspace for that company's new session.
class CompanyWorkspace : public QWidget
{
    Q_OBJECT
public:
    // Signs in again with the user name and password of the sign-in.
    using ReSignIn = std::function<QCoro::Task<QList<VelmoraSession>>()>;

    CompanyWorkspace(VelmoraService *service, QList<VelmoraSession> sessions, ReSignIn reSignIn,
                     QWidget *parent = nullptr);

    const QList<VelmoraSession> &sessions() const { return _sessions; }
    const VelmoraSession &current() const { return _current; }
    bool switching() const { return _switching; }
    WorkspaceScreen *workspace() const { return _workspace; }
    // The company drop-down; nullptr with one session.
    QComboBox *selector() const { return _selector; }
    // The short message shown after a failed change ("" when none).
    QString message() const;

    // Switches to the session of a company; failures end in the page's message.
    [[nodiscard]] QCoro::Task<> _select(QString companyCode);
    // Signs in again for the company shown after its session ended, keeping its workspace (and an
    // open form's typed input): true when the server opened a session for it again. A failure of
    // the sign-in goes to the caller.
    [[nodiscard]] QCoro::Task<bool> _renew();

Q_SIGNALS:
    // Sign-out or the end of the session inside the workspace: back to sign-in.
    void closed();
    // A company change ended (with or without success).
    void switchFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void setSwitching(bool switching);
    void showMessage(const QString &text);

    VelmoraService *_service;
    QList<VelmoraSession> _sessions;
    VelmoraSession _current;
    ReSignIn _reSignIn;
    bool _switching = false;
    QPointer<WorkspaceScreen> _workspace;
    QPointer<QComboBox> _selector;
    QWidget *_barrier = nullptr;
    QLabel *_message = nullptr;
    QTimer *_messageTimer = nullptr;
};
