/*
 * Builds a small modal-style form around one address field and lets QDialog's own accept and
 * reject carry the answer. The caller reads address() after acceptance, while the dialog still
 * exists.
 */
#include "quotes/ui/quote_email_dialog.h"

#include "foundation/ui/vl_dialog_heading.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QuoteEmailDialog::QuoteEmailDialog(const std::function<QString(const QString &)> &t, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"quote-email-dialog"_s);
    setWindowTitle(t(u"Enviar por email"_s));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(vlDialogHeading(t(u"Enviar por email"_s), this));
    auto *caption = new QLabel(t(u"Destinatário"_s), this);
    layout->addWidget(caption);
    _field = new QLineEdit(this);
    _field->setObjectName(u"quote-email-address"_s);
    // The caption is a separate label, so its text is repeated as the field's name for screen
    // readers.
    _field->setAccessibleName(caption->text());
    _field->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    _field->setMinimumSize(360, 44);
    caption->setBuddy(_field);
    layout->addWidget(_field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(t(u"Cancelar"_s), this);
    cancel->setObjectName(u"quote-email-cancel"_s);
    _send = new QPushButton(t(u"Enviar"_s), this);
    _send->setObjectName(u"quote-email-send"_s);
    // Return in the address field presses this button.
    _send->setDefault(true);
    for (QPushButton *button : {cancel, _send}) {
        button->setMinimumHeight(44);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Accepting does not look at the text, so address() can be empty and the caller must allow for
    // that.
    connect(_send, &QPushButton::clicked, this, &QDialog::accept);
}

QString QuoteEmailDialog::address() const
{
    return _field->text().trimmed();
}
