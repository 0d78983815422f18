#pragma once

#include <QFrame>
#include <QHash>

class QToolButton;
class QLabel;

// The workspace's drawer: the module menu by sections, then help, password change,
// configuration and sign-out. It only reports taps; the screen acts on them.
class WorkspaceDrawer : public QFrame
{
    Q_OBJECT
public:
    static constexpr int drawerWidth = 292;

    explicit WorkspaceDrawer(QWidget *parent = nullptr);

    // Marks the entry of the current module's navigation root as selected.
    void setCurrentModule(int index);
    // Disabled with the test-account subtitle when the user may not change the password.
    void setPasswordChangeAllowed(bool allowed);

Q_SIGNALS:
    void moduleChosen(int index);
    void helpRequested();
    void passwordChangeRequested();
    void configurationRequested();
    void logoutRequested();

private:
    // An entry labelled with the translation of `source`, kept in the language in force.
    QToolButton *entry(const QString &objectName, const QString &icon, const QString &source);
    void showPasswordEntry();

    QHash<int, QToolButton *> _entries;
    QToolButton *_password = nullptr;
};
