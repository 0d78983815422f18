#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "A sessão terminou. Volte a entrar.": only its buttons close it. Over a form that holds changes
// no save has sent, it says that they were not saved, and where the sign-in's credentials are kept,
// offers to sign in again ("Entrar de novo", the dialog then ends rejected): the workspace then
// stays, with the form and what was typed in it. Its other key ends it accepted.
class SessionEndedDialog : public QDialog
{
public:
    SessionEndedDialog(bool formUnsaved, bool canSignInAgain, QWidget *parent);

    void reject() override {} // neither Escape nor a tap outside closes it
    // "Entrar de novo", when offered.
    QPushButton *signInAgain() const { return _again; }
    void setBusy(bool busy);
    void showFailure(const QString &text);

private:
    QPushButton *_again = nullptr;
    QPushButton *_ok = nullptr;
    QLabel *_failure = nullptr;
};
