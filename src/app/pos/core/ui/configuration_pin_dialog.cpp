/*
 * Shows two modal PIN dialogs, one that checks the configuration PIN and one that creates it, and
 * answers true only when the service has confirmed or stored the PIN. verify and create build the
 * same frame, connect the button and the Enter key to a step coroutine, then wait for the dialog's
 * result code. verifyStep and saveStep check the input, call the service and either close the
 * dialog with code 1 or show an error and leave it open. A shared busy flag lets one step run at a
 * time, and a guarded pointer tells a step whether the dialog still exists after its wait.
 */
#include "configuration_pin_dialog.h"

#include "foundation/ui/vl_run_dialog.h"
#include "pos/core/configuration_pin_service.h"

#include <QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QString ConfigurationPinTexts::portugueseConfig(const QString &key)
{
    static const QHash<QString, QString> texts = {
        {u"enterPinTitle"_s, u"PIN da configuração"_s},
        {u"createPinTitle"_s, u"Criar PIN da configuração"_s},
        {u"pin"_s, u"PIN"_s},
        {u"newPin"_s, u"Novo PIN"_s},
        {u"confirmPin"_s, u"Confirmar PIN"_s},
        {u"confirm"_s, u"Confirmar"_s},
        {u"pinFourDigits"_s, u"O PIN deve ter exatamente 4 dígitos."_s},
        {u"pinMismatch"_s, u"Os PIN não coincidem."_s},
        {u"pinInvalid"_s, u"PIN incorreto."_s},
        {u"pinLocked"_s, u"Aguarde {seconds} segundos antes de tentar novamente."_s},
    };
    // An unknown key comes back as its own text, so a missing entry shows up on screen instead of
    // leaving a blank.
    return texts.value(key, key);
}

// With the Portuguese texts, 12 seconds gives "Aguarde 12 segundos antes de tentar novamente."
QString ConfigurationPinTexts::pinLocked(int seconds) const
{
    return config(u"pinLocked"_s).replace(u"{seconds}"_s, QString::number(seconds));
}

namespace {

// A four-digit field whose characters show as "●".
QLineEdit *pinField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setMaxLength(4);
    // Accepts zero to four digits so that typing and deleting work; whether all four are there is
    // checked by the step that reads the field.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,4}"_s), field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setAlignment(Qt::AlignCenter);
    QFont font = field->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    field->setFont(font);
    field->setStyleSheet(u"lineedit-password-character: 9679;"_s);
    return field;
}

// Frame shared by both dialogs: fields, a red error line, cancel and confirm.
struct PinDialogFrame
{
    // The widgets all belong to the dialog and die with it. Copies of the frame are cheap and
    // point to the same widgets, so a copy may be used only while the dialog lives.
    QDialog *dialog;
    QVBoxLayout *layout;
    QLabel *error;
    QPushButton *confirm;
    QPushButton *cancel;

    PinDialogFrame(QWidget *context, const QString &title, const ConfigurationPinTexts &texts)
    {
        dialog = new QDialog(context);
        dialog->setObjectName(u"configuration-pin-dialog"_s);
        dialog->setModal(true);
        dialog->setWindowTitle(title);
        dialog->setMaximumWidth(320);
        layout = new QVBoxLayout(dialog);
        error = new QLabel(dialog);
        error->setObjectName(u"configuration-pin-error"_s);
        error->setTextFormat(Qt::PlainText);
        error->setStyleSheet(u"color: red; font-weight: bold;"_s);
        error->setWordWrap(true);
        error->hide();
        auto *buttons = new QDialogButtonBox(dialog);
        cancel = buttons->addButton(QDialogButtonBox::Cancel);
        // The button box's accepted signal is not connected to the dialog, so pressing confirm
        // does not close it; the step decides that.
        confirm = buttons->addButton(texts.config(u"confirm"_s), QDialogButtonBox::AcceptRole);
        confirm->setObjectName(u"configuration-pin-confirm"_s);
        confirm->setDefault(true);
        // Result 0 means cancelled; the steps use 1 for success.
        QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog] { d->done(0); });
        // The stretch sits directly above the error line, and addField relies on that position.
        layout->addStretch();
        layout->addWidget(error);
        layout->addWidget(buttons);
    }
    void addField(const QString &label, QLineEdit *field)
    {
        // Inserts above the stretch, so fields keep the order in which they are added. At first
        // the error is at 1, so the label goes to 0 and the field to 1; for the second pair the
        // error is at 3, and they go to 2 and 3.
        const int at = layout->indexOf(error) - 1;
        layout->insertWidget(at, new QLabel(label, dialog));
        layout->insertWidget(at + 1, field);
    }
    // An empty text hides the line, which is how a step clears the previous error before it calls
    // the service.
    void showError(const QString &text)
    {
        error->setText(text);
        error->setVisible(!text.isEmpty());
    }
    // Locks both buttons while the service works. The caller passes the normal label because the
    // button's own text is replaced by "…" meanwhile.
    void setBusy(bool busy, const QString &label)
    {
        confirm->setEnabled(!busy);
        cancel->setEnabled(!busy);
        confirm->setText(busy ? u"…"_s : label);
    }
};

QCoro::Task<> verifyStep(PinDialogFrame frameCopy, QPointer<QDialog> dialog, QLineEdit *field,
                         std::shared_ptr<bool> busy, ConfigurationPinService *service, ConfigurationPinTexts texts,
                         QString confirmLabel);
QCoro::Task<> saveStep(PinDialogFrame frameCopy, QPointer<QDialog> dialog, QLineEdit *newPin, QLineEdit *confirmPin,
                       std::shared_ptr<bool> busy, ConfigurationPinService *service, ConfigurationPinTexts texts,
                       QString confirmLabel);

} // namespace

QCoro::Task<bool> ConfigurationPinDialog::verify(QWidget *context, ConfigurationPinService *service,
                                                 ConfigurationPinTexts texts)
{
    PinDialogFrame frame(context, texts.config(u"enterPinTitle"_s), texts);
    QPointer<QDialog> dialog = frame.dialog;
    QLineEdit *field = pinField(dialog);
    frame.addField(texts.config(u"pin"_s), field);
    // Shared by both connections below, so the button and the Enter key cannot start two checks at
    // once.
    auto busy = std::make_shared<bool>(false);
    const QString confirmLabel = texts.config(u"confirm"_s);

    // The step runs as a coroutine of its own with its state copied in: a dialog closed while
    // it waits takes the connection (and any lambda state) with it.
    QObject::connect(frame.confirm, &QPushButton::clicked, dialog,
                     [=] { verifyStep(frame, dialog, field, busy, service, texts, confirmLabel); });
    QObject::connect(field, &QLineEdit::returnPressed, dialog,
                     [=] { verifyStep(frame, dialog, field, busy, service, texts, confirmLabel); });
    field->setFocus();
    auto running = vlRunDialog(dialog);
    const int code = co_await std::move(running);
    // Any result other than 1, such as the 0 of cancel, counts as not verified.
    co_return code == 1;
}

namespace {

// Runs one attempt from reading the field to showing its outcome. Its parameters are taken by
// value, so they stay usable after the wait even if the dialog and its connections are gone; the
// widgets they point to do not.
QCoro::Task<> verifyStep(PinDialogFrame frameCopy, QPointer<QDialog> dialog, QLineEdit *field,
                         std::shared_ptr<bool> busy, ConfigurationPinService *service, ConfigurationPinTexts texts,
                         QString confirmLabel)
{
        if (*busy)
            co_return;
        // Checked before the service is called, so an incomplete entry is never sent to it as an
        // attempt.
        if (!ConfigurationPinService::isValidPin(field->text())) {
            frameCopy.showError(texts.config(u"pinFourDigits"_s));
            co_return;
        }
        *busy = true;
        frameCopy.setBusy(true, confirmLabel);
        frameCopy.showError({});
        ConfigurationPinResult result;
        // The failure is only noted here, so that the test for a closed dialog comes before any
        // widget is touched on both outcomes. Nobody awaits this task, so a rethrown exception
        // would not reach the caller of verify.
        bool failed = false;
        try {
            auto verifying = service->verify(field->text());
            result = co_await std::move(verifying);
        } catch (...) {
            failed = true;
        }
        // If the dialog was destroyed during the wait, field and the frame's widgets went with it
        // and must not be used.
        if (!dialog)
            co_return;
        *busy = false;
        frameCopy.setBusy(false, confirmLabel);
        if (failed) {
            // The typed PIN stays in the field after a service failure, so the user can simply
            // confirm again.
            frameCopy.showError(texts.serverError);
            co_return;
        }
        switch (result.status) {
        case ConfigurationPinStatus::valid:
            dialog->done(1);
            co_return;
        case ConfigurationPinStatus::locked: {
            // Keeps the displayed wait between 1 and 30: a count of 12500 shows 12, 400 would
            // round down to 0 and shows 1, and 45000 shows 30.
            const int seconds = std::clamp(int(result.remaining.count() / 1000), 1, 30);
            field->clear();
            frameCopy.showError(texts.pinLocked(seconds));
            co_return;
        }
        // A PIN that was never configured gives the same message as a wrong one.
        case ConfigurationPinStatus::invalid:
        case ConfigurationPinStatus::notConfigured:
            field->clear();
            frameCopy.showError(texts.config(u"pinInvalid"_s));
            co_return;
        }
}

} // namespace

QCoro::Task<bool> ConfigurationPinDialog::create(QWidget *context, ConfigurationPinService *service,
                                                 ConfigurationPinTexts texts)
{
    PinDialogFrame frame(context, texts.config(u"createPinTitle"_s), texts);
    QPointer<QDialog> dialog = frame.dialog;
    QLineEdit *newPin = pinField(dialog);
    QLineEdit *confirmPin = pinField(dialog);
    frame.addField(texts.config(u"newPin"_s), newPin);
    frame.addField(texts.config(u"confirmPin"_s), confirmPin);
    // One flag for the confirm button and the Enter key of the second field, as in verify.
    auto busy = std::make_shared<bool>(false);
    const QString confirmLabel = texts.config(u"confirm"_s);

    QObject::connect(frame.confirm, &QPushButton::clicked, dialog,
                     [=] { saveStep(frame, dialog, newPin, confirmPin, busy, service, texts, confirmLabel); });
    QObject::connect(newPin, &QLineEdit::returnPressed, confirmPin, [confirmPin] { confirmPin->setFocus(); });
    QObject::connect(confirmPin, &QLineEdit::returnPressed, dialog,
                     [=] { saveStep(frame, dialog, newPin, confirmPin, busy, service, texts, confirmLabel); });
    newPin->setFocus();
    auto running = vlRunDialog(dialog);
    const int code = co_await std::move(running);
    // True only after saveStep has closed the dialog with 1, which happens once the service has
    // stored the PIN.
    co_return code == 1;
}

namespace {

// Follows the same course as verifyStep: check, lock the buttons, wait for the service, make sure
// the dialog still exists, then unlock and show the outcome.
QCoro::Task<> saveStep(PinDialogFrame frameCopy, QPointer<QDialog> dialog, QLineEdit *newPin, QLineEdit *confirmPin,
                       std::shared_ptr<bool> busy, ConfigurationPinService *service, ConfigurationPinTexts texts,
                       QString confirmLabel)
{
        if (*busy)
            co_return;
        // The format is tested before the match, so "12" typed in both fields is refused for its
        // length instead of being stored.
        if (!ConfigurationPinService::isValidPin(newPin->text())) {
            frameCopy.showError(texts.config(u"pinFourDigits"_s));
            co_return;
        }
        // Neither field is cleared on a mismatch, so the user can correct just one of them.
        if (confirmPin->text() != newPin->text()) {
            frameCopy.showError(texts.config(u"pinMismatch"_s));
            co_return;
        }
        *busy = true;
        frameCopy.setBusy(true, confirmLabel);
        frameCopy.showError({});
        bool failed = false;
        try {
            auto storing = service->setPin(newPin->text());
            co_await std::move(storing);
        } catch (...) {
            failed = true;
        }
        // Must stay ahead of every use of the frame below, whose widgets vanish with the dialog.
        if (!dialog)
            co_return;
        *busy = false;
        frameCopy.setBusy(false, confirmLabel);
        if (failed) {
            frameCopy.showError(texts.serverError);
            co_return;
        }
        // Reached only when setPin ended without an exception; after a failure the dialog stays
        // open with both entries for another try.
        dialog->done(1);
}

} // namespace
