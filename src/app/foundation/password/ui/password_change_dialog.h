#pragma once

#include "foundation/service/velmora_session.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class VelmoraService;

// "Alterar senha": current, new and confirmed password; after a confirmed change it
// shows "Alteração confirmada." and answers true through "Entrar".
class PasswordChangeDialog : public QDialog
{
    Q_OBJECT
public:
    PasswordChangeDialog(VelmoraService *service, VelmoraSession session, QWidget *parent = nullptr);

    bool saving() const { return _saving; }
    QString errorText() const;

    // Runs the save; the Gravar button calls it. Never throws.
    [[nodiscard]] QCoro::Task<> save();

    void reject() override;

private:
    bool validateFields();
    void setSaving(bool saving);
    void showDone();

    VelmoraService *_service;
    VelmoraSession _session;
    QStackedWidget *_pages = nullptr;
    QLineEdit *_current = nullptr;
    QLineEdit *_new = nullptr;
    QLineEdit *_confirm = nullptr;
    QLabel *_currentMessage = nullptr;
    QLabel *_newMessage = nullptr;
    QLabel *_confirmMessage = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_save = nullptr;
    bool _saving = false;
    bool _done = false;
};

// Shows the dialog and answers true after a confirmed change; false at once for a
// user who may not change the password.
[[nodiscard]] QCoro::Task<bool> showPasswordChangeDialog(QWidget *context, VelmoraService *service,
                                                         VelmoraSession session);
