/*
 * Builds a modal notice whose texts and buttons follow two flags: a second label when the form is
 * unsaved, and a sign-in button when signing in again is possible as well. The leave button is
 * wired here to accept; the sign-in button is left to whoever takes it from signInAgain(), with
 * setBusy and showFailure to show how the attempt goes.
 */
#include "workspace/ui/session_ended_dialog.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SessionEndedDialog::SessionEndedDialog(bool formUnsaved, bool canSignInAgain, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"session-ended-dialog"_s);
    setModal(true);
    // A window close would go through reject(), which does nothing here, so the title bar is asked
    // to leave that button out.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    auto *text =
        new QLabel(VelmoraErrorText::localize(u"A sessão terminou. Volte a entrar."_s, u"SESSION_INVALID"_s), this);
    text->setObjectName(u"session-ended-text"_s);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    if (formUnsaved) {
        auto *unsaved = new QLabel(vlTr(canSignInAgain ? u"As alterações do formulário aberto não foram gravadas. "
                                                         u"Entre de novo para as gravar, ou saia sem elas."_s
                                                       : u"As alterações do formulário aberto não foram gravadas."_s),
                                   this);
        unsaved->setObjectName(u"session-ended-unsaved"_s);
        unsaved->setTextFormat(Qt::PlainText);
        unsaved->setWordWrap(true);
        layout->addWidget(unsaved);
    }
    _failure = new QLabel(this);
    _failure->setObjectName(u"session-ended-error"_s);
    _failure->setTextFormat(Qt::PlainText);
    _failure->setWordWrap(true);
    _failure->setStyleSheet(u"color: #B91C1C;"_s);
    _failure->hide();
    layout->addWidget(_failure);
    auto *buttons = new QDialogButtonBox(this);
    // Both flags are needed: with formUnsaved alone, _again stays null and the one button reads
    // "OK".
    if (formUnsaved && canSignInAgain) {
        _again = buttons->addButton(vlTr(u"Entrar de novo"_s), QDialogButtonBox::ActionRole);
        _again->setObjectName(u"session-ended-sign-in"_s);
        // Without a default set here, the button box would give Enter to its first accept button,
        // which leaves without saving.
        _again->setDefault(true);
    }
    _ok = buttons->addButton(vlTr(formUnsaved && canSignInAgain ? u"Sair sem gravar"_s : u"OK"_s),
                             QDialogButtonBox::AcceptRole);
    _ok->setObjectName(u"session-ended-ok"_s);
    connect(_ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void SessionEndedDialog::setBusy(bool busy)
{
    if (_again)
        _again->setEnabled(!busy);
    _ok->setEnabled(!busy);
}

void SessionEndedDialog::showFailure(const QString &text)
{
    _failure->setText(text);
    // An empty text hides the line again, which clears an earlier failure.
    _failure->setVisible(!text.isEmpty());
}
