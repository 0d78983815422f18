/*
 * Asks the cashier for the type, series and number of the document to copy. The types come from a
 * loader that starts once the dialog runs and again on retry; _loading, _failed and _types then
 * decide, through render(), what is shown and enabled. submit() has checkCopyDocument() judge the
 * fields and accepts the dialog only when that yields a request. showCopyDocumentDialog() runs the
 * dialog and hands the request to its caller.
 */
#include "classic_copy_document_dialog.h"

#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/ui/vl_outside_choices.h"
#include "foundation/ui/vl_run_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// A field's caption by its meaning, in the cashier's language: the word every screen gives it.
QLabel *caption(QWidget *parent, const QString &source, QWidget *field)
{
    auto *label = new QLabel(parent);
    label->setText(vlLabelOn(label, source, PosText::of().translationCode()));
    label->setBuddy(field);
    return label;
}

QLabel *errorLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(u"color: #c62828;"_s);
    label->hide();
    return label;
}

// An empty key clears and hides the label, so the same call shows a new error and removes an old
// one.
void showError(QLabel *label, const QString &key)
{
    label->setText(key.isEmpty() ? QString() : PosText::of().ui(key));
    label->setVisible(!key.isEmpty());
}
} // namespace

_CopyDocumentDialog::_CopyDocumentDialog(Loader loader, QWidget *parent) : QDialog(parent), _loader(std::move(loader))
{
    const PosText text = PosText::of();
    setObjectName(u"copy-document-dialog"_s);
    setWindowTitle(text.ui(u"copyDocument"_s));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);

    _type = new QComboBox(this);
    _type->setObjectName(u"copy-type"_s);
    _type->setMinimumHeight(40);
    _typeError = errorLabel(this, u"copy-type-error"_s);
    auto *typeBox = new QVBoxLayout;
    typeBox->addWidget(_type);
    typeBox->addWidget(_typeError);
    form->addRow(caption(this, u"Tipo de documento"_s, _type), typeBox);
    // activated comes only from the user's own choice, not from the clear() and setCurrentIndex()
    // calls in render(), so a redraw does not alter _chosen. The code is kept rather than the
    // index, which may differ after another load.
    connect(_type, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < _types.size())
            _chosen = _types.at(index).first;
    });

    _progress = new QProgressBar(this);
    _progress->setObjectName(u"copy-progress"_s);
    // A range from 0 to 0 makes the bar show activity without a percentage.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setMaximumHeight(6);
    form->addRow(_progress);
    _state = new QLabel(this);
    _state->setObjectName(u"copy-state"_s);
    _state->setTextFormat(Qt::PlainText);
    _retry = new QPushButton(text.ui(u"retry"_s), this);
    _retry->setObjectName(u"copy-retry"_s);
    _retry->setAutoDefault(false);
    _retry->setMinimumHeight(40);
    connect(_retry, &QPushButton::clicked, this, [this] { (void)_loadDocumentTypes(); });
    auto *stateRow = new QHBoxLayout;
    stateRow->addWidget(_state, 1);
    stateRow->addWidget(_retry);
    form->addRow(stateRow);

    _series = new QLineEdit(this);
    _series->setObjectName(u"copy-series"_s);
    _series->setMinimumHeight(40);
    _seriesError = errorLabel(this, u"copy-series-error"_s);
    auto *seriesBox = new QVBoxLayout;
    seriesBox->addWidget(_series);
    seriesBox->addWidget(_seriesError);
    form->addRow(caption(this, u"Série"_s, _series), seriesBox);

    _number = new QLineEdit(this);
    _number->setObjectName(u"copy-number"_s);
    _number->setMinimumHeight(40);
    _number->setInputMethodHints(Qt::ImhDigitsOnly);
    _numberError = errorLabel(this, u"copy-number-error"_s);
    auto *numberBox = new QVBoxLayout;
    numberBox->addWidget(_number);
    numberBox->addWidget(_numberError);
    form->addRow(caption(this, vlFieldSource(VlField::DoorNumber), _number), numberBox);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(text.ui(u"cancel"_s), QDialogButtonBox::RejectRole);
    // The action role makes the button box emit neither accepted nor rejected, so submit() alone
    // decides whether the dialog closes with an answer.
    _copy = buttons->addButton(text.ui(u"copyDocument"_s), QDialogButtonBox::ActionRole);
    cancel->setObjectName(u"copy-cancel"_s);
    _copy->setObjectName(u"copy-submit"_s);
    for (QPushButton *b : {cancel, _copy}) {
        b->setMinimumHeight(44);
        // Push buttons in a QDialog are auto-default, so Enter in a text field would otherwise
        // press one of them.
        b->setAutoDefault(false);
    }
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_copy, &QPushButton::clicked, this, &_CopyDocumentDialog::submit);
    layout->addWidget(buttons);
    // Leaves 320 pixels for the content: with margins of 10 on each side the dialog is 340 wide.
    setFixedWidth(320 + layout->contentsMargins().left() + layout->contentsMargins().right());
    render();
    // Started once the dialog runs, so that a loader answering at once still finds it built.
    QTimer::singleShot(0, this, [this] { (void)_loadDocumentTypes(); });
}

QCoro::Task<> _CopyDocumentDialog::_loadDocumentTypes()
{
    _loading = true;
    _failed = false;
    // Shows the progress bar and hides the message and retry button of a former try.
    render();
    QPointer<_CopyDocumentDialog> self(this);
    std::optional<CopyDocumentTypes> loaded;
    try {
        // An empty loader and one that throws both leave loaded unset, which is shown as a failure
        // with a retry.
        if (_loader) {
            auto loading = _loader();
            loaded = co_await std::move(loading);
        }
    } catch (...) {
        loaded.reset();
    }
    // The dialog may have been closed and deleted while the types were loading.
    if (!self)
        co_return;
    _loading = false;
    if (!loaded) {
        _failed = true;
    } else {
        _types = *loaded;
        // A choice missing from the new list is dropped, so that submit() does not pass on a type
        // the box no longer offers. One still listed is kept, and render() selects it again.
        if (_chosen &&
            std::none_of(_types.begin(), _types.end(), [this](const auto &t) { return t.first == *_chosen; }))
            _chosen.reset();
    }
    render();
}

void _CopyDocumentDialog::submit()
{
    // The same conditions under which render() disables the copy button.
    if (_loading || _failed || _types.isEmpty())
        return;
    const CopyDocumentCheck check = checkCopyDocument(_types, _chosen, _series->text(), _number->text());
    // All three labels are set on each try, so that errors of a former try vanish from fields
    // since corrected.
    showError(_typeError, check.typeError);
    showError(_seriesError, check.seriesError);
    showError(_numberError, check.numberError);
    if (!check.request)
        return;
    // Stored before accept(), because the handler of accepted reads answer() at once.
    _answer = check.request;
    accept();
}

// Rebuilds the type box and sets the other controls from the load state. After a load that brought
// an empty list, _failed is false but problem is true: the noDocuments text and the retry button
// appear, and copying is off.
void _CopyDocumentDialog::render()
{
    const PosText text = PosText::of();
    _type->clear();
    for (const auto &[code, description] : std::as_const(_types))
        VlOutsideChoices::add(_type, description, code);
    int index = -1;
    for (int i = 0; _chosen && i < _types.size(); ++i) {
        if (_types.at(i).first == *_chosen)
            index = i;
    }
    // An empty combo box selects the first item added to it; -1 undoes that when nothing was
    // chosen, so the cashier has to pick a type.
    _type->setCurrentIndex(index);
    _type->setEnabled(!_loading && !_failed);
    _progress->setVisible(_loading);
    const bool problem = !_loading && (_failed || _types.isEmpty());
    _state->setText(problem ? text.ui(_failed ? u"serverError"_s : u"noDocuments"_s) : QString());
    _state->setVisible(problem);
    _retry->setVisible(problem);
    _copy->setEnabled(!_loading && !_failed && !_types.isEmpty());
}

QCoro::Task<std::optional<CopyDocumentRequest>> showCopyDocumentDialog(QWidget *parent,
                                                                       _CopyDocumentDialog::Loader loader)
{
    QPointer<_CopyDocumentDialog> dialog = new _CopyDocumentDialog(std::move(loader), parent);
    // The answer is kept outside the dialog, so that it can be read after the run even if the
    // dialog is gone by then. Cancelling leaves it empty.
    auto answer = std::make_shared<std::optional<CopyDocumentRequest>>();
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, answer] { *answer = dialog->answer(); });
    auto running = vlRunDialog(dialog);
    co_await std::move(running);
    co_return *answer;
}
