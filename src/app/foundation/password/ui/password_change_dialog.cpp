/*
 * Shows a modal dialog with a form page and a confirmation page, and runs the password change from
 * it. Saving validates the fields, locks the form, awaits the change and then either shows the
 * error on the form or switches to the confirmation page. Two flags steer this: one blocks a
 * second save and closing while a request runs, the other does the same once the change is
 * confirmed. The dialog can be destroyed during a wait, so the coroutines hold guarded pointers
 * and test them before touching it again.
 */
#include "foundation/password/ui/password_change_dialog.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/password/password_change.h"
#include "foundation/runtime/vl_await_end.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLineEdit *passwordInput(QWidget *parent, const QString &objectName)
{
    auto *input = new QLineEdit(parent);
    input->setObjectName(objectName);
    input->setEchoMode(QLineEdit::Password);
    // The field itself stops at the limit that PasswordChange checks, so a longer text cannot be
    // typed.
    input->setMaxLength(PasswordChange::maxLength);
    // Asks on-screen keyboards not to store, predict or capitalise what is typed.
    input->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase |
                               Qt::ImhNoPredictiveText);
    input->setMinimumHeight(40);
    return input;
}

QLabel *fieldMessage(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    // Error texts can come from the server; as plain text, any markup in them is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(u"color: #B3261E;"_s);
    label->setWordWrap(true);
    label->hide();
    return label;
}

// An empty text hides the label, so clearing a message also gives its space back to the layout.
void setMessage(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

// Builds both pages up front. The form is added first and the confirmation second, and showDone()
// relies on that order when it selects index 1.
PasswordChangeDialog::PasswordChangeDialog(VelmoraService *service, VelmoraSession session, QWidget *parent)
    : QDialog(parent), _service(service), _session(std::move(session))
{
    setObjectName(u"password-change-dialog"_s);
    setWindowTitle(vlTr(u"Alterar senha"_s));
    setFixedWidth(430);
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(vlTr(u"Alterar senha"_s), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    outer->addWidget(title);
    _pages = new QStackedWidget(this);
    outer->addWidget(_pages);

    auto *form = new QWidget(_pages);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    // Fills the member pointers passed by reference. Captions arrive untranslated and are
    // translated here, and the message label takes its object name from the key: "password-new"
    // gives "password-new-message".
    const auto addField = [&](const QString &label, const QString &key, QLineEdit *&input, QLabel *&message) {
        auto *caption = new QLabel(vlTr(label), form);
        layout->addWidget(caption);
        input = passwordInput(form, key);
        caption->setBuddy(input);
        layout->addWidget(input);
        message = fieldMessage(form, key + u"-message"_s);
        layout->addWidget(message);
    };
    addField(vlTrNoop(u"Senha atual"_s), u"password-current"_s, _current, _currentMessage);
    addField(vlTrNoop(u"Nova senha"_s), u"password-new"_s, _new, _newMessage);
    addField(vlTrNoop(u"Confirmar palavra-passe"_s), u"password-confirm"_s, _confirm, _confirmMessage);
    _progress = new QProgressBar(form);
    _progress->setObjectName(u"password-progress"_s);
    // A range of 0 to 0 makes Qt show a busy indicator without a percentage.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    _progress->hide();
    layout->addWidget(_progress);
    _error = fieldMessage(form, u"password-error"_s);
    layout->addWidget(_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _cancel = new QPushButton(vlTr(u"Cancelar"_s), form);
    _cancel->setObjectName(u"password-cancel"_s);
    _save = new QPushButton(vlTr(u"Gravar"_s), form);
    _save->setObjectName(u"password-save"_s);
    // Enter in a field triggers this button.
    _save->setDefault(true);
    buttons->addWidget(_cancel);
    buttons->addWidget(_save);
    layout->addLayout(buttons);
    _pages->addWidget(form);

    auto *donePage = new QWidget(_pages);
    auto *doneLayout = new QVBoxLayout(donePage);
    auto *confirmed = new QLabel(vlTr(u"Alteração confirmada."_s), donePage);
    confirmed->setObjectName(u"password-confirmed"_s);
    doneLayout->addWidget(confirmed);
    auto *enter = new QPushButton(vlTr(u"Entrar"_s), donePage);
    enter->setObjectName(u"password-enter"_s);
    doneLayout->addWidget(enter, 0, Qt::AlignRight);
    _pages->addWidget(donePage);

    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (!_saving)
            QDialog::done(QDialog::Rejected);
    });
    // The task is dropped on purpose: the coroutine runs on without it, and save() turns
    // exceptions into a message in the dialog.
    connect(_save, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto task = save(); });
    // Calls done() directly because reject() refuses to close after a confirmed change.
    connect(enter, &QPushButton::clicked, this, [this] { QDialog::done(QDialog::Accepted); });
}

QString PasswordChangeDialog::errorText() const
{
    // isVisible() also depends on the parents, so the answer is empty while the dialog or the form
    // page is hidden, even if a text is set.
    return _error->isVisible() ? _error->text() : QString();
}

// Checks all three fields before returning, so the user sees every problem at once, with at most
// one message per field. A new password equal to the current one passes here; PasswordChange
// refuses it, and that text goes to the general error label.
bool PasswordChangeDialog::validateFields()
{
    const QString required = vlTr(u"Indique a palavra-passe."_s);
    const auto requiredCheck = [&](QLineEdit *input) {
        return input->text().trimmed().isEmpty() ? required : QString();
    };
    QString currentMessage = requiredCheck(_current);
    QString newMessage = requiredCheck(_new);
    QString confirmMessage = requiredCheck(_confirm);
    if (newMessage.isEmpty()) {
        // Length comes before spaces: " abc " trims to 3 characters and is too short, while "
        // abcd" is long enough and gets the message about spaces.
        if (_new->text().trimmed().size() < PasswordChange::minLength)
            newMessage = vlTr(u"Digite pelo menos {p0} caracteres."_s).replace(u"{p0}"_s, u"4"_s);
        else if (_new->text() != _new->text().trimmed())
            // Sign-in sends the password exactly as typed; a stored trimmed password would lock the user out.
            newMessage = vlTr(u"A palavra-passe não pode começar nem terminar com espaços."_s);
    }
    if (confirmMessage.isEmpty() && _confirm->text() != _new->text())
        confirmMessage = vlTr(u"As palavras-passe não coincidem."_s);
    setMessage(_currentMessage, currentMessage);
    setMessage(_newMessage, newMessage);
    setMessage(_confirmMessage, confirmMessage);
    return currentMessage.isEmpty() && newMessage.isEmpty() && confirmMessage.isEmpty();
}

// The fields are locked together with the buttons, so what is on screen stays what was sent.
void PasswordChangeDialog::setSaving(bool saving)
{
    _saving = saving;
    for (QWidget *w : {static_cast<QWidget *>(_current), static_cast<QWidget *>(_new), static_cast<QWidget *>(_confirm),
                       static_cast<QWidget *>(_cancel), static_cast<QWidget *>(_save)})
        w->setEnabled(!saving);
    _progress->setVisible(saving);
}

QCoro::Task<> PasswordChangeDialog::save()
{
    // The flags are tested before validation, so a repeated call changes no messages and sends no
    // second request.
    if (_saving || _done || !validateFields())
        co_return;
    QPointer<PasswordChangeDialog> self(this);
    setSaving(true);
    setMessage(_error, {});
    // Everything needed is copied before the first co_await; after it, members are off limits
    // until self has been checked.
    const QString current = _current->text();
    const QString next = _new->text();
    const QString confirmation = _confirm->text();
    VelmoraService *service = _service;
    const VelmoraSession session = _session;
    QString error;
    try {
        // Returns only when the change is confirmed; otherwise it throws and the remembered
        // credentials stay as they are.
        co_await PasswordChange::changePassword(service, session, current, next, confirmation);
        const QString address = service ? service->uriText() : QString();
        co_await PasswordChange::rememberNewPassword(address, session, next);
    } catch (const VelmoraException &e) {
        error = VelmoraErrorText::localize(e.text(), e.code(), e.fromServer());
    } catch (...) {
        error = vlTr(u"A alteração não foi confirmada pelo servidor."_s);
    }
    // The dialog was destroyed during the wait, so there is nothing left to update.
    if (!self)
        co_return;
    // The form is unlocked on failure too, with the typed texts kept for another try.
    setSaving(false);
    if (!error.isEmpty()) {
        setMessage(_error, error);
        co_return;
    }
    showDone();
}

// Empties the password fields as soon as they are no longer needed; the flag then makes save() and
// reject() do nothing.
void PasswordChangeDialog::showDone()
{
    _current->clear();
    _new->clear();
    _confirm->clear();
    _done = true;
    _pages->setCurrentIndex(1);
}

// QDialog also sends the window's close button through here, so an early return keeps the window
// open in that case as well.
void PasswordChangeDialog::reject()
{
    // Escape is refused while saving and after a confirmed change (only "Entrar" closes then).
    if (_saving || _done)
        return;
    QDialog::reject();
}

QCoro::Task<bool> showPasswordChangeDialog(QWidget *context, VelmoraService *service, VelmoraSession session)
{
    if (!PasswordChange::canChangePassword(session))
        co_return false;
    // The context is the parent and may delete the dialog while this coroutine waits; the guarded
    // pointer turns null then.
    QPointer<PasswordChangeDialog> dialog = new PasswordChangeDialog(service, session, context);
    // open() returns at once, without the nested event loop of exec().
    dialog->open();
    // Ends also when the dialog dies with its parent before answering.
    co_await vlAwaitEnd(dialog.data(), &QDialog::finished);
    // A dialog that was destroyed counts as not accepted.
    const bool accepted = dialog && dialog->result() == QDialog::Accepted;
    // Deletion is deferred because this code can be running inside the dialog's own finished
    // signal.
    if (dialog)
        dialog->deleteLater();
    co_return accepted;
}
