/*
 * Edits one sub-record of a customer in a dialog built from the field list of a
 * PosEntityTabEditor. The constructor makes a control for each field and keeps it in _fields, from
 * which _values() reads the record back in the same order. Saving and deleting both pass through
 * _write(), which locks the buttons, awaits the given write, and then closes the dialog on success
 * or shows the error and stays open. These steps are coroutines, so they check that the dialog
 * still exists after each wait before they use it.
 */
#include "pos_entity_tab_dialog.h"

#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_outside_field.h"
#include "foundation/ui/vl_run_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PosEntityTabDialog::PosEntityTabDialog(const PosEntityTabEditor &editor, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"entity-tab-dialog"_s);
    setWindowTitle(vlTr(editor.label));
    setFixedWidth(520);
    // At most nine tenths of the free screen height, 900 of 1000 pixels for example; fields that
    // do not fit are reached through the scroll area, while the buttons stay in view.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setMaximumHeight(int(screen->availableGeometry().height() * 0.9));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(vlTr(editor.label), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *form = new QFormLayout(content);
    // These fields are shown but cannot be changed, even if the editor has a lookup for them.
    // _values() still returns them with the others.
    static const QStringList readOnly{u"Entidade"_s, u"Sistema"_s, u"Data"_s};
    // A contact's and an address's fields read the words of their tables and of the customer's form.
    const auto labelOf = [tab = editor.tab, content](const QString &name, QWidget *control) {
        auto *caption = new QLabel(content);
        caption->setText(vlLabelOn(caption, tab == 1 ? vlContactFieldSource(name) : vlAddressFieldSource(name)));
        caption->setBuddy(control);
        return caption;
    };
    for (const auto &[name, initial] : editor.fields) {
        Field field{name, nullptr, nullptr, initial};
        const bool fixed = readOnly.contains(name);
        const auto options = editor.lookups.constFind(name);
        if (options != editor.lookups.cend() && !fixed) {
            PosLookupValues list = *options;
            const QString current = initial.trimmed();
            bool listed = false;
            for (const PosLookupValue &option : std::as_const(list))
                listed = listed || option.code == current;
            // A code missing from the list is added in front, so the box can show it and does not
            // silently lose it: "ZZ" with the options PT and ES gives ZZ, PT, ES. Codes are
            // compared with the trimmed value, so "PT " counts as listed.
            if (!current.isEmpty() && !listed)
                list.prepend({current, name == "Pais"_L1 ? vlTr(u"Sem descrição"_s) : current});
            field.box = new QComboBox(content);
            field.box->setObjectName(u"tab-field-"_s + name);
            for (const PosLookupValue &option : std::as_const(list))
                field.box->addItem(vlOutsideLine(option.description), option.code);
            // Adding the first item makes a combo box select it. Index -1 undoes that for an empty
            // value, which would otherwise look as if the first option had been chosen.
            field.box->setCurrentIndex(current.isEmpty() ? -1 : field.box->findData(current));
            // The position this field gets at the append below. The handler keeps the index and
            // not a pointer, because later appends may move the list's elements.
            const qsizetype index = _fields.size();
            // activated comes only from the user's choice, not from setCurrentIndex() above. Until
            // then the field keeps its initial text exactly as received, blanks included.
            connect(field.box, &QComboBox::activated, this, [this, index](int chosen) {
                _fields[index].text = chosen < 0 ? QString() : _fields[index].box->itemData(chosen).toString();
            });
            form->addRow(labelOf(name, field.box), field.box);
        } else {
            field.edit = new QLineEdit(content);
            field.edit->setObjectName(u"tab-field-"_s + name);
            field.edit->setReadOnly(fixed);
            // The server's value as a field holds it: cut with "…" and read-only when too long.
            vlSetOutsideText(field.edit, initial);
            form->addRow(labelOf(name, field.edit), field.edit);
        }
        _fields.append(field);
    }
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    _message = new QLabel(this);
    _message->setObjectName(u"entity-tab-dialog-message"_s);
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setStyleSheet(u"background: #323232; color: white; padding: 8px; border-radius: 4px;"_s);
    _message->hide();
    layout->addWidget(_message);

    auto *buttons = new QHBoxLayout;
    // Without this right the button is never made, which is why setSaving() tests _deleteButton
    // for null.
    if (editor.canDelete) {
        _deleteButton = new QPushButton(vlTr(u"Eliminar"_s), this);
        _deleteButton->setObjectName(u"tab-delete"_s);
        // A QCoro task starts at once and runs on when its Task object is dropped, so the result
        // can be discarded; _write() reports the errors of the write itself.
        connect(_deleteButton, &QPushButton::clicked, this, [this] { (void)_delete(); });
        buttons->addWidget(_deleteButton);
    }
    buttons->addStretch(1);
    _closeButton = new QPushButton(vlTr(u"Fechar"_s), this);
    _closeButton->setObjectName(u"tab-close"_s);
    _closeButton->setFlat(true);
    connect(_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(_closeButton);
    _saveButton = new QPushButton(vlTr(u"Gravar"_s), this);
    _saveButton->setObjectName(u"tab-save"_s);
    // Enter in one of the line edits then presses this button.
    _saveButton->setDefault(true);
    connect(_saveButton, &QPushButton::clicked, this, [this] { (void)_save(); });
    buttons->addWidget(_saveButton);
    layout->addLayout(buttons);
}

PosEntityTabDialog::~PosEntityTabDialog() = default;

PosVlEntityService::Fields PosEntityTabDialog::_values() const
{
    PosVlEntityService::Fields values;
    // A line edit is read through vlOutsideFieldText(), since its visible text may be a cut form
    // of the value; a lookup gives the stored code, not the description on screen.
    for (const Field &field : _fields)
        values.append({field.name, field.edit ? vlOutsideFieldText(field.edit) : field.text});
    return values;
}

QString PosEntityTabDialog::messageText() const
{
    return _message->isHidden() ? QString() : _message->text();
}

// Locks or frees the controls around a write. The _saving flag matters as well as the disabled
// buttons: _write() and _delete() test it and refuse to start while a write is running.
void PosEntityTabDialog::setSaving(bool saving)
{
    _saving = saving;
    if (_deleteButton)
        _deleteButton->setEnabled(!saving);
    _closeButton->setEnabled(!saving);
    _saveButton->setEnabled(!saving);
    _saveButton->setText(saving ? u"…"_s : vlTr(u"Gravar"_s));
    for (const Field &field : std::as_const(_fields))
        if (field.box)
            field.box->setEnabled(!saving);
}

// Takes the function by value so that it lives in the coroutine's frame until the write ends; a
// reference could dangle after the first suspension. An empty function does nothing and leaves the
// dialog open.
QCoro::Task<> PosEntityTabDialog::_write(std::function<QCoro::Task<>()> write)
{
    if (_saving || !write)
        co_return;
    // The dialog may be deleted while the write is awaited. The pointer then turns null, and the
    // check after the wait returns before any member is touched.
    QPointer<PosEntityTabDialog> self(this);
    setSaving(true);
    std::optional<QString> failure;
    try {
        auto writing = write();
        co_await std::move(writing);
    } catch (...) {
        // The exception is turned into text here, where it is still the current one, and shown
        // later, once the dialog is known to exist.
        failure = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    // Freed before the outcome is looked at, so after a failure the user can correct the values
    // and save again.
    setSaving(false);
    if (failure) {
        _message->setText(*failure);
        _message->show();
        co_return;
    }
    accept();
}

QCoro::Task<> PosEntityTabDialog::_save()
{
    // Values and callback are copied before the write begins, so the function handed to _write()
    // does not depend on the dialog's members.
    const PosVlEntityService::Fields values = _values();
    const Write save = _onSave;
    auto writing = _write([save, values] { return save(values); });
    co_await std::move(writing);
}

QCoro::Task<> PosEntityTabDialog::_delete()
{
    if (_saving || !_onDelete)
        co_return;
    QPointer<PosEntityTabDialog> self(this);
    // A deleted record cannot be brought back from here: ask first.
    auto *box = new QMessageBox(QMessageBox::Question, vlTr(u"Eliminar"_s), vlTr(u"Eliminar registo?"_s),
                                QMessageBox::NoButton, this);
    box->setObjectName(u"tab-delete-confirm"_s);
    box->addButton(vlTr(u"Cancelar"_s), QMessageBox::RejectRole);
    QPushButton *confirm = box->addButton(vlTr(u"Eliminar"_s), QMessageBox::AcceptRole);
    confirm->setObjectName(u"tab-delete-yes"_s);
    // Shared by this coroutine and the click handler, so it stays valid whichever ends first. It
    // starts as false, so leaving the question in any way but the confirm button deletes nothing.
    auto accepted = std::make_shared<bool>(false);
    connect(confirm, &QPushButton::clicked, box, [accepted] { *accepted = true; });
    auto asking = vlRunDialog(box);
    co_await std::move(asking);
    // The dialog is tested first, as it may have gone while the question was open. _write() then
    // tests _saving again, because the check at the top was made before that wait.
    if (!self || !*accepted)
        co_return;
    auto deleting = _write(_onDelete);
    co_await std::move(deleting);
}
