/*
 * Shows one series as a form and saves it through the operation the opener passed in. The
 * constructor lays out the text, flag and read-only fields that DocumentSeriesForm lists, and
 * keeps each widget in a hash under its field name. On save, submit checks the lines with
 * validateAll, locks the form, hands the collected values to _save and waits; success accepts the
 * dialog, while a failure unlocks it and shows the error. The _busy flag ties this together:
 * submit, reject and closeEvent all consult it, so a running save can be neither repeated nor
 * abandoned.
 */
#include "workspace/ui/document_series_dialog.h"

#include "entities/ui/vl_value_list.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "workspace/ui/form_dialog_frame.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Plain text format matters here, because field values and error messages pass through these
// labels and any markup in them must appear literally.
QLabel *smallLabel(const QString &text, QWidget *parent, const QString &style)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

} // namespace

DocumentSeriesDialog::DocumentSeriesDialog(VelmoraRow row, bool create, Save save, QWidget *parent)
    : QDialog(parent), _form(std::move(row), create), _save(std::move(save))
{
    setObjectName(u"document-series-dialog"_s);
    const QString title = create ? vlTr(u"Criar série"_s) : vlTr(u"Alterar série"_s);
    setModal(true);
    setMinimumWidth(520);
    resize(560, 640);
    // The returned layout belongs to an inner widget. The fields take that widget as parent, while
    // the button row goes into the dialog's own layout at the end.
    QVBoxLayout *layout = vlFormDialogFrame(this, title);
    QWidget *content = layout->parentWidget();
    _error = smallLabel(QString(), content, u"color: #B91C1C; font-weight: 600;"_s);
    _error->setObjectName(u"document-series-error"_s);
    _error->hide();
    layout->addWidget(_error);

    for (const auto &field : DocumentSeriesForm::textFields()) {
        layout->addWidget(smallLabel(VlTranslations::translate(field.label), content, u"color: #374151;"_s));
        auto *line = new QLineEdit(_form.startText(field.name), content);
        line->setObjectName(u"document-series-"_s + field.name);
        line->setMinimumHeight(44);
        // A locked field stays visible, and its text is still collected with the others for
        // checking and saving.
        line->setReadOnly(!_form.editable(field.name));
        // Hints only steer an on-screen keyboard; other characters can still be typed or pasted,
        // so validateAll does the real check.
        if (field.keyboard == DocumentSeriesForm::Keyboard::Digits)
            line->setInputMethodHints(Qt::ImhDigitsOnly);
        else if (field.keyboard == DocumentSeriesForm::Keyboard::Decimal)
            line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        layout->addWidget(line);
        auto *message = smallLabel(QString(), content, u"color: #B91C1C; font-size: 11px;"_s);
        message->hide();
        layout->addWidget(message);
        _lines.insert(field.name, line);
        _fieldErrors.insert(field.name, message);
    }

    const QList<VlValueListItem> yesNo{{u"0"_s, vlTr(u"Não"_s)}, {u"1"_s, vlTr(u"Sim"_s)}};
    for (const auto &field : DocumentSeriesForm::flagFields()) {
        const QString name = field.name;
        // The start value is stored before any choice is made, since the callback below records
        // changes only. Without this, an untouched flag would be missing from the saved values.
        _flagValues.insert(name, _form.startFlag(name));
        auto *list = new VlValueList(
            VlTranslations::translate(field.label), _form.startFlag(name), yesNo,
            [this, name](const QString &value) { _flagValues.insert(name, value); }, content);
        list->setObjectName(u"document-series-"_s + name);
        list->setSearchable(false);
        layout->addWidget(list);
        _flags.insert(name, list);
    }

    auto *readOnly = new QFormLayout;
    for (const auto &field : DocumentSeriesForm::readOnlyFields()) {
        auto *value = smallLabel(_form.readOnlyText(field.name), content, QString());
        value->setObjectName(u"document-series-"_s + field.name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        readOnly->addRow(smallLabel(VlTranslations::translate(field.label), content, u"color: #4B5563;"_s), value);
        _readOnly.insert(field.name, value);
    }
    layout->addLayout(readOnly);
    layout->addWidget(
        smallLabel(vlTr(u"A gravação pode comunicar a série à AT automaticamente, conforme a configuração fiscal."_s),
                   content, u"color: #4B5563;"_s));
    layout->addStretch(1);

    auto *buttons = new QDialogButtonBox(this);
    _cancel = buttons->addButton(vlTr(u"Cancelar"_s), QDialogButtonBox::RejectRole);
    _cancel->setObjectName(u"document-series-cancel"_s);
    // ActionRole makes the button box emit neither accepted nor rejected, so a click only runs
    // submit, which alone decides whether the dialog closes.
    _saveButton = buttons->addButton(vlTr(u"Gravar"_s), QDialogButtonBox::ActionRole);
    _saveButton->setObjectName(u"document-series-save"_s);
    _cancel->setMinimumHeight(44);
    _saveButton->setMinimumHeight(44);
    connect(_cancel, &QPushButton::clicked, this, &DocumentSeriesDialog::reject);
    connect(_saveButton, &QPushButton::clicked, this, [this] { submit(); });
    // The cast relies on vlFormDialogFrame having given the dialog a QVBoxLayout as its top
    // layout.
    static_cast<QVBoxLayout *>(this->layout())->addWidget(buttons);
}

QString DocumentSeriesDialog::errorText() const
{
    return _error->text();
}

QString DocumentSeriesDialog::fieldError(const QString &field) const
{
    // An unknown field name yields a null pointer from the hash, and so an empty text.
    const QLabel *label = _fieldErrors.value(field);
    return label ? label->text() : QString();
}

QString DocumentSeriesDialog::readOnlyText(const QString &field) const
{
    const QLabel *label = _readOnly.value(field);
    return label ? label->text() : QString();
}

// Collects all texts first, because the check of one field also receives the values of the others.
// It does not stop at the first error, so the user sees each wrong field at once, and messages
// left from an earlier attempt are cleared.
bool DocumentSeriesDialog::validateAll()
{
    QHash<QString, QString> texts;
    for (auto it = _lines.cbegin(); it != _lines.cend(); ++it)
        texts.insert(it.key(), it.value()->text());
    bool ok = true;
    for (const auto &field : DocumentSeriesForm::textFields()) {
        const auto message = _form.validate(field.name, texts.value(field.name), texts);
        QLabel *label = _fieldErrors.value(field.name);
        label->setText(message.value_or(QString()));
        label->setVisible(message.has_value());
        ok = ok && !message;
    }
    return ok;
}

void DocumentSeriesDialog::setBusy(bool busy)
{
    _busy = busy;
    for (QLineEdit *line : std::as_const(_lines))
        line->setEnabled(!busy);
    for (VlValueList *list : std::as_const(_flags))
        list->setEnabled(!busy);
    _cancel->setEnabled(!busy);
    _saveButton->setEnabled(!busy);
}

QCoro::Task<> DocumentSeriesDialog::submit()
{
    if (_busy || !validateAll())
        co_return;
    // The dialog can be destroyed while the save is awaited, so this pointer is tested before any
    // member is touched again.
    QPointer<DocumentSeriesDialog> self(this);
    setBusy(true);
    _error->clear();
    _error->hide();
    QHash<QString, QString> texts;
    for (auto it = _lines.cbegin(); it != _lines.cend(); ++it)
        texts.insert(it.key(), it.value()->text());
    const VelmoraFields values = _form.values(texts, _flagValues);
    std::optional<QString> failure;
    try {
        auto saving = _save(values);
        co_await std::move(saving);
    } catch (...) {
        failure = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    // Unlocked on both outcomes: after a failure the fields keep what was typed and can be
    // corrected and saved again.
    setBusy(false);
    if (!failure) {
        accept();
        co_return;
    }
    _error->setText(*failure);
    _error->show();
}

// The Escape key arrives here as well as the cancel button, so disabling the button alone would
// not be enough.
void DocumentSeriesDialog::reject()
{
    // Going back is refused while the save runs.
    if (_busy)
        return;
    QDialog::reject();
}

// The window's own close button comes this way; ignoring the event keeps the dialog open.
void DocumentSeriesDialog::closeEvent(QCloseEvent *event)
{
    if (_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
