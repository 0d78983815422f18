#pragma once

#include "pos/core/global_data.h"
#include "pos/core/settings/pos_terminal.h"
#include "pos/screens/classic_workspace_host.h"

#include <QWidget>

class ClassicKeypad;
class ClassicWorkspaceController;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

// The classic point of sale's working surface on its ticket controller: the ticket panel, the
// keypad with its four entry fields and the status line. It renders the controller's state and
// forwards taps; the controller owns every flow. The sales screen builds on it.
class ClassicWorkspace : public QWidget, public ClassicWorkspaceHost
{
    Q_OBJECT
public:
    ClassicWorkspace(GlobalData sessionData, PosTerminal terminal, QWidget *parent = nullptr);
    ~ClassicWorkspace() override;

    ClassicWorkspaceController *controller() const { return _controller; }
    ClassicKeypad *keypad() const { return _keypad; }
    // The table or command-card number the screen shows.
    QString positionText() const { return _positionText; }
    void setPositionText(const QString &text);

    // Forwards a button of the screen to the controller.
    void action(const QString &name);

    void showSnackBar(const QString &text) override;
    QCoro::Task<> notice(QString title, QString text) override;
    QCoro::Task<bool> confirm(QString title, QString cancelLabel, QString acceptLabel) override;
    QCoro::Task<std::optional<QString>> chooseOption(QString title, QList<QPair<QString, QString>> options) override;

private:
    void _renderTicket();
    void _renderState();
    void _renderKeypad();

    ClassicWorkspaceController *_controller;
    ClassicKeypad *_keypad;
    QString _positionText;
    QTableWidget *_ticketLines;
    QLabel *_amounts;
    QLabel *_status;
    QLabel *_snackBar;
    QTimer *_snackTimer;
    QList<QPair<int, QPushButton *>> _fieldButtons;
    QList<QPushButton *> _keys;
};
