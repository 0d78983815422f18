/*
 * Builds and runs the modal dialog that edits one row of an entity's tab, addresses included. A
 * VlEntityTabEditor owned by the dialog holds the values, the locks and the busy state; user input
 * goes into it, and its changed signal calls render(), which copies that state back into the
 * widgets. Save and delete are coroutines that accept the dialog on success, which is how open()
 * comes to answer true. The two search fields open a nested search dialog, by button or after a
 * typing pause, and pass the picked row to the editor. A coroutine that waits holds a QPointer to
 * the dialog and tests it before touching members again.
 */
#include "workspace/ui/vl_entity_tab_dialog.h"

#include "entities/entity_address_rules.h"
#include "entities/ui/address_location_picker.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/entity_search.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_message_box.h"
#include "foundation/ui/vl_run_dialog.h"
#include "workspace/ui/vl_document_search_dialog.h"
#include "workspace/ui/vl_form_rows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A contact's and an address's fields read the words of their tables and of the customer's form.
QString fieldSource(const VlEntityTabEditor &editor, const QString &name)
{
    if (editor.isAddress())
        return vlAddressFieldSource(name);
    if (editor.isContact())
        return vlContactFieldSource(name);
    return vlEntityFieldSource(name);
}

// Matches three exact spellings, so "TRUE", "yes" and an empty text all count as not ticked. The
// check box itself writes back "true" or "false".
bool ticked(const QString &text)
{
    return text == "1"_L1 || text == "true"_L1 || text == "True"_L1;
}

// A blank text becomes no value at all, so that a list shows no choice instead of an empty code: "
// " gives nothing, " A1 " gives "A1".
std::optional<QString> valueOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QList<VlValueListItem> itemsOf(const QList<VlLookupValue> &options, const QString &current)
{
    QList<VlValueListItem> items;
    for (const VlLookupValue &option : VlFormHelpers::_lookupWithCurrent(options, current))
        items.append({option.code, option.description});
    return items;
}

} // namespace

// Resolves to true only after a click on "Eliminar". Cancelling or closing the box in any other
// way leaves the answer false.
QCoro::Task<bool> vlConfirmDeletion(QWidget *parent, QString title, QString text)
{
    auto *box = new QMessageBox(QMessageBox::Question, title, title, QMessageBox::NoButton, parent);
    box->setObjectName(u"entity-delete-confirm"_s);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(text);
    // The informative text holds the row's description: characters only, within the screen.
    vlHoldOutsideText(box);
    box->addButton(vlTr(u"Cancelar"_s), QMessageBox::RejectRole);
    QPushButton *yes = box->addButton(vlTr(u"Eliminar"_s), QMessageBox::AcceptRole);
    yes->setObjectName(u"entity-delete-yes"_s);
    // The flag is shared between the click handler and this coroutine, so the answer is read after
    // the wait without touching the box.
    auto accepted = std::make_shared<bool>(false);
    QObject::connect(yes, &QPushButton::clicked, box, [accepted] { *accepted = true; });
    auto asking = vlRunDialog(box);
    co_await std::move(asking);
    co_return *accepted;
}

// Creates each widget once; later changes go through render(). The arguments are moved into the
// editor first, so from here on they are read through _editor->args(). The editor is a child of
// the dialog and is destroyed with it.
_VlEntityTabDialog::_VlEntityTabDialog(VlEntityTabDialogArgs args, QWidget *parent)
    : QDialog(parent), _editor(new VlEntityTabEditor(std::move(args), this))
{
    setObjectName(u"entity-tab-dialog"_s);
    setWindowTitle(vlTr(_editor->label()));
    setModal(true);
    setStyleSheet(u"QDialog#entity-tab-dialog { background: white; border: 1px solid #CBD5E1; border-radius: 12px; }"
                  u"QLineEdit[readOnly=\"true\"], QPlainTextEdit[readOnly=\"true\"] { background: #F3F4F6; "
                  u"color: #4B5563; }"_s);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1280 x 800 area is assumed, which keeps the width and height
    // limits below usable.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    setFixedWidth(int(VlFormHelpers::_vlFitWidth(available.width(), _editor->nominalWidth(), 32)));
    // This limit is also what fitHeight() works with: 800 available pixels allow a dialog of 720.
    setMaximumHeight(int(available.height() * 0.9));

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(vlTr(_editor->label()), this);
    title->setObjectName(u"entity-tab-dialog-title"_s);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    // Viewport and content paint no background of their own, so the dialog's white from the style
    // sheet shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 8, 0);
    fields->setSpacing(10);
    if (_editor->isAddress()) {
        fields->addWidget(_addressForm());
    } else {
        // One widget per field, in the order keys() gives, leaving out the hidden ones. Addresses
        // take the other branch because their order and grouping come from
        // EntityAddressRules::rows().
        for (const QString &name : _editor->args().fields.keys())
            if (!_editor->args().hiddenFields.contains(name))
                fields->addWidget(_field(name));
    }
    // The strip starts empty; render() fills it with suggestion buttons and hides it while there
    // are none.
    _chips = new QWidget(content);
    _chips->setObjectName(u"entity-tab-chips"_s);
    new QHBoxLayout(_chips);
    _chips->layout()->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(_chips);
    fields->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    _scroll = scroll;

    _error = new QLabel(this);
    _error->setObjectName(u"entity-tab-dialog-error"_s);
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(u"color: #B3261E;"_s);
    layout->addWidget(_error);
    if (_editor->label() == "Acesso"_L1 && _editor->args().readOnly) {
        auto *note =
            new QLabel(vlTr(u"A alteração do nível aguarda uma operação oficial disponível no servidor."_s), this);
        note->setWordWrap(true);
        note->setStyleSheet(u"color: #6B7280; font-size: 11px;"_s);
        layout->addWidget(note);
    }
    _message = new QLabel(this);
    _message->setObjectName(u"entity-tab-dialog-message"_s);
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setStyleSheet(u"background: #323232; color: white; padding: 8px; border-radius: 4px;"_s);
    _message->hide();
    layout->addWidget(_message);

    auto *buttons = new QHBoxLayout;
    if (_editor->args().canDelete) {
        _deleteButton = new QPushButton(vlTr(u"Eliminar"_s), this);
        _deleteButton->setObjectName(u"entity-tab-dialog-delete"_s);
        _deleteButton->setStyleSheet(u"color: #B3261E;"_s);
        connect(_deleteButton, &QPushButton::clicked, this, [this] { (void)_delete(); });
        buttons->addWidget(_deleteButton);
    }
    buttons->addStretch(1);
    _closeButton = new QPushButton(vlTr(u"Fechar"_s), this);
    _closeButton->setObjectName(u"entity-tab-dialog-close"_s);
    _closeButton->setFlat(true);
    connect(_closeButton, &QPushButton::clicked, this, [this] {
        // Calls the base class directly after making the same busy test as the override of
        // reject().
        if (!_editor->busy())
            QDialog::reject();
    });
    buttons->addWidget(_closeButton);
    if (!_editor->args().readOnly) {
        _saveButton = new QPushButton(vlTr(u"Gravar"_s), this);
        _saveButton->setObjectName(u"entity-tab-dialog-save"_s);
        // The minimum width keeps the button from collapsing while a write runs, when render()
        // removes its text and shows only the ring.
        _saveButton->setMinimumWidth(110);
        auto *saveLayout = new QHBoxLayout(_saveButton);
        saveLayout->setContentsMargins(0, 0, 0, 0);
        _saveRing = new VlBusyRing(_saveButton);
        _saveRing->hide();
        saveLayout->addWidget(_saveRing, 0, Qt::AlignCenter);
        connect(_saveButton, &QPushButton::clicked, this, [this] { (void)_save(); });
        buttons->addWidget(_saveButton);
    }
    layout->addLayout(buttons);

    _referenceTimer = new QTimer(this);
    _referenceTimer->setSingleShot(true);
    // The state is tested when the timer fires, not when it is started: a write or a picker may
    // have begun in the meantime. The search is then dropped, not postponed, and the next edit
    // starts the timer again.
    connect(_referenceTimer, &QTimer::timeout, this, [this] {
        if (!_editor->busy() && !_pickingReference)
            (void)_pickReference();
    });
    _relatedTimer = new QTimer(this);
    _relatedTimer->setSingleShot(true);
    connect(_relatedTimer, &QTimer::timeout, this, [this] {
        if (!_editor->busy() && !_pickingRelated)
            (void)_pickRelated();
    });

    // Connected only after the widgets exist, since render() uses several of them, such as _error,
    // _chips and _closeButton, without a null check.
    connect(_editor, &VlEntityTabEditor::changed, this, &_VlEntityTabDialog::render);
    connect(_editor, &VlEntityTabEditor::message, this, &_VlEntityTabDialog::showMessage);
    // The first call does more than refresh: the ordinary line edits and the value lists were
    // created empty and get their texts, options and locks here.
    render();
    // Sized before it is placed, so that it opens centred at its full height.
    fitHeight();
    adjustSize();
}

_VlEntityTabDialog::~_VlEntityTabDialog() = default;

// Answers true when the dialog was accepted, which _save() and _delete() do after the editor
// reports success. Closing it, or a write that does not succeed, gives no true, so the caller can
// take true as a sign that the data changed.
QCoro::Task<bool> _VlEntityTabDialog::open(QWidget *parent, VlEntityTabDialogArgs args)
{
    auto *dialog = new _VlEntityTabDialog(std::move(args), parent);
    auto running = vlRunDialog(dialog);
    const int result = co_await std::move(running);
    co_return result == QDialog::Accepted;
}

QString _VlEntityTabDialog::messageText() const
{
    // Tests isHidden() and not isVisible(): a label inside a dialog that is not on screen yet is
    // not visible, though its message is already set.
    return _message->isHidden() ? QString() : _message->text();
}

// An empty text hides the bar. render() leaves this label alone, so a message stays until the next
// call replaces it.
void _VlEntityTabDialog::showMessage(const QString &text)
{
    _message->setText(text);
    _message->setVisible(!text.isEmpty());
}

// Sets the minimum height of the scroll area, which in turn drives the height of the dialog. Runs
// before the first showing and again, queued, when the map is added.
void _VlEntityTabDialog::fitHeight()
{
    // As tall as the fields need, up to 90 % of the screen; beyond that they scroll.
    QWidget *content = _scroll->widget();
    // Before the first showing the viewport has no width yet: the dialog's, less its margins.
    const int width = std::max(200, _scroll->isVisible() ? _scroll->viewport()->width() : this->width() - 48);
    // Wrapped labels and the address rows get taller as they get narrower, so their height must be
    // asked for at the real width; the plain size hint would assume another one.
    const int wanted = content->layout()->hasHeightForWidth() ? content->layout()->totalHeightForWidth(width)
                                                              : content->sizeHint().height();
    // The height taken by everything around the scroll area: title, error and message lines,
    // buttons, margins and spacing.
    const int chrome = sizeHint().height() - _scroll->sizeHint().height();
    // With a maximum of 720 and 150 around the fields, at most 720 - 150 - 24 = 546 pixels go to
    // the scroll area. Fields wanting 400 get 400, fields wanting 900 get 546 and scroll, and very
    // few fields still get 120.
    _scroll->setMinimumHeight(std::max(120, std::min(wanted, maximumHeight() - chrome - 24)));
}

void _VlEntityTabDialog::reject()
{
    // Escape and a tap outside wait for a running write.
    if (_editor->busy())
        return;
    QDialog::reject();
}

void _VlEntityTabDialog::closeEvent(QCloseEvent *event)
{
    // Closing the window itself arrives here; ignoring the event keeps the dialog, and the editor
    // it owns, alive until the write ends.
    if (_editor->busy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------- fields

QWidget *_VlEntityTabDialog::captioned(const QString &name, QWidget *control, QWidget *below)
{
    auto *box = new QWidget;
    box->setObjectName(u"entity-tab-box-"_s + name);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *caption = new QLabel(box);
    caption->setText(vlLabelOn(caption, fieldSource(*_editor, name)));
    caption->setStyleSheet(u"color: #6B7280; font-size: 11px;"_s);
    caption->setBuddy(control);
    column->addWidget(caption);
    column->addWidget(control);
    if (below)
        column->addWidget(below);
    return box;
}

// Builds the field for a reference or a related entity. What is typed goes to a search text of its
// own in the editor, not to setText(), so the edit stays out of _edits and render() refreshes it
// separately.
QWidget *_VlEntityTabDialog::searchField(const QString &name, bool related)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *edit = new QLineEdit(related ? _editor->relatedText() : _editor->referenceText(), row);
    edit->setObjectName(u"entity-tab-field-"_s + name);
    edit->setMinimumHeight(36);
    line->addWidget(edit, 1);
    auto *search = new QToolButton(row);
    search->setObjectName(u"entity-tab-search-"_s + name);
    search->setIcon(vlLineIcon(u"search"_s));
    search->setToolTip(vlTr(related ? u"Pesquisar entidade relacionada"_s : u"Pesquisar artigo"_s));
    search->setMinimumSize(36, 36);
    line->addWidget(search);
    // Being in this list is what makes render() disable the button during a write.
    _toolButtons.append(search);
    if (related) {
        _relatedEdit = edit;
        connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) {
            _editor->setRelatedText(text);
            _scheduleRelatedSearch(text);
        });
        connect(search, &QToolButton::clicked, this, [this] { (void)_pickRelated(); });
    } else {
        _referenceEdit = edit;
        connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) {
            _editor->setReferenceText(text);
            _scheduleReferenceSearch(text);
        });
        connect(search, &QToolButton::clicked, this, [this] { (void)_pickReference(); });
    }
    auto *hint = new QLabel(vlTr(u"Pesquisa após 3 caracteres"_s));
    hint->setStyleSheet(u"color: #6B7280; font-size: 11px;"_s);
    _controls.insert(name, edit);
    return captioned(name, row, hint);
}

// Picks the widget for a field by testing the special cases first; the order matters, since a name
// that fails one test falls through to the next. "Relacionado" without a search function, for
// example, becomes a value list if the editor has a lookup for it, and otherwise a plain edit. The
// widget has no parent until the caller adds it to a layout.
QWidget *_VlEntityTabDialog::_field(const QString &name)
{
    const VlEntityTabDialogArgs &args = _editor->args();
    const bool address = _editor->isAddress();
    if (address && name == "Correspondencia"_L1) {
        _correspondence = new QCheckBox;
        _correspondence->setText(vlLabelOn(_correspondence, fieldSource(*_editor, name)));
        _correspondence->setObjectName(u"entity-tab-field-Correspondencia"_s);
        _correspondence->setMinimumHeight(36);
        connect(_correspondence, &QCheckBox::toggled, this, [this](bool on) {
            // toggled also fires when render() sets the box, so without this test a refresh would
            // write back into the editor as if the user had clicked.
            if (!_rendering)
                _editor->setText(u"Correspondencia"_s, on ? u"true"_s : u"false"_s);
        });
        _controls.insert(name, _correspondence);
        return _correspondence;
    }
    if (args.readOnly && _editor->label() == "Acesso"_L1 && name == "Activo"_L1) {
        // Shows the translated word and is deliberately not put in _edits: render() would replace
        // it with the untranslated value.
        auto *edit = new QLineEdit(vlTr(_editor->text(name)));
        edit->setObjectName(u"entity-tab-field-Activo"_s);
        edit->setReadOnly(true);
        _controls.insert(name, edit);
        return captioned(name, edit);
    }
    if (name == "Nome_Ficheiro"_L1) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *edit = new QLineEdit(row);
        edit->setObjectName(u"entity-tab-field-Nome_Ficheiro"_s);
        edit->setReadOnly(true);
        line->addWidget(edit, 1);
        auto *attach = new QToolButton(row);
        attach->setObjectName(u"entity-tab-attach"_s);
        attach->setIcon(vlLineIcon(u"paperclip"_s));
        attach->setToolTip(vlTr(u"Escolher ficheiro"_s));
        attach->setMinimumSize(36, 36);
        attach->setEnabled(!args.readOnly);
        connect(attach, &QToolButton::clicked, this, [this] { (void)_editor->_chooseFile(); });
        line->addWidget(attach);
        // A read-only row's button must stay out of the list, because render() would enable it
        // again as soon as nothing is busy. The setEnabled() above then remains in force.
        if (!args.readOnly)
            _toolButtons.append(attach);
        // The edit cannot be typed in; render() brings in the name from the editor's value for
        // this field.
        _edits.insert(name, edit);
        _controls.insert(name, edit);
        return captioned(name, row);
    }
    if (name == "Relacionado"_L1 && args.searchRelated)
        return searchField(name, true);
    if (name == "Referencia"_L1 && args.searchReference)
        return searchField(name, false);
    if (_editor->lookup(name)) {
        // Created without value, options or callback; render() supplies all three.
        auto *list = new VlValueList(fieldSource(*_editor, name), std::nullopt, {}, {});
        list->setObjectName(u"entity-tab-field-"_s + name);
        _lists.insert(name, list);
        _controls.insert(name, list);
        return list;
    }
    if (name == "Observacoes"_L1) {
        _notes = new QPlainTextEdit;
        _notes->setObjectName(u"entity-tab-field-Observacoes"_s);
        // Room for four lines plus 14 pixels: a line spacing of 16 gives 4 * 16 + 14 = 78.
        _notes->setFixedHeight(4 * _notes->fontMetrics().lineSpacing() + 14);
        _notes->setPlainText(_editor->text(name));
        connect(_notes, &QPlainTextEdit::textChanged, this, [this] {
            // textChanged has no variant for user input only, so the flag separates typing from
            // the setPlainText() in render().
            if (!_rendering)
                _editor->setText(u"Observacoes"_s, _notes->toPlainText());
        });
        _controls.insert(name, _notes);
        return captioned(name, _notes);
    }
    auto *edit = new QLineEdit;
    edit->setObjectName(u"entity-tab-field-"_s + name);
    edit->setMinimumHeight(36);
    if (name == "Password"_L1 || name == "ConfirmPassword"_L1)
        edit->setEchoMode(QLineEdit::Password);
    const bool numeric = (_editor->label() == u"Preço"_s &&
                          QStringList{u"Inicio"_s, u"Fim"_s, u"Valor"_s, u"Desconto"_s}.contains(name)) ||
                         (address && EntityAddressRules::isNumeric(name));
    if (numeric)
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (address && EntityAddressRules::maxLength(name) > 0)
        edit->setMaxLength(EntityAddressRules::maxLength(name));
    // textEdited fires for user input only, so the setText() in render() does not come back here
    // and no _rendering test is needed.
    connect(edit, &QLineEdit::textEdited, this, [this, name](const QString &text) { _editor->setText(name, text); });
    _edits.insert(name, edit);
    _controls.insert(name, edit);
    return captioned(name, edit);
}

// Lays the address out in the groups given by EntityAddressRules::rows(), followed by the note,
// the map button and an empty place for the map.
QWidget *_VlEntityTabDialog::_addressForm()
{
    auto *form = new QWidget;
    form->setObjectName(u"entity-address-form"_s);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const QStringList &names : EntityAddressRules::rows()) {
        auto *row = new QWidget(form);
        row->setObjectName(u"entity-address-row"_s);
        auto *rowLayout = new VlGroupRowLayout(row, 560, 12, 12);
        bool any = false;
        for (const QString &name : names)
            if (_editor->has(name)) {
                rowLayout->addWidget(_field(name));
                any = true;
            }
        // Tells the surrounding column to ask this row for its height at a given width; otherwise
        // a row whose fields wrap could be given too little height.
        QSizePolicy policy = row->sizePolicy();
        policy.setHeightForWidth(true);
        row->setSizePolicy(policy);
        if (any)
            column->addWidget(row);
        else
            delete row;
    }
    _addressNote = new QLabel(vlTr(u"O servidor não permite alterar todos os campos desta morada."_s), form);
    _addressNote->setObjectName(u"entity-address-note"_s);
    _addressNote->setWordWrap(true);
    _addressNote->setStyleSheet(u"color: #6B7280; font-size: 11px;"_s);
    // Decided once while building; render() does not revisit it.
    _addressNote->setVisible(!_editor->_addressCanEdit(u"Tipo_Morada"_s) || !_editor->_addressCanEdit(u"Codigo"_s));
    column->addWidget(_addressNote);
    _mapButton = new QPushButton(vlLineIcon(u"map-pin"_s), vlTr(u"Mapa"_s), form);
    _mapButton->setObjectName(u"entity-address-map"_s);
    _mapButton->setMinimumHeight(36);
    // Only flips the state in the editor; the map widget itself is created and removed in
    // render().
    connect(_mapButton, &QPushButton::clicked, this, [this] { _editor->toggleMap(); });
    column->addWidget(_mapButton, 0, Qt::AlignLeft);
    _mapHint = new QLabel(vlTr(u"Toque no mapa ou arraste o marcador. Grave para confirmar a posição."_s), form);
    _mapHint->setObjectName(u"entity-address-map-hint"_s);
    _mapHint->setWordWrap(true);
    _mapHint->setStyleSheet(u"color: #6B7280; font-size: 11px;"_s);
    _mapHint->hide();
    column->addWidget(_mapHint);
    // Keeps the place for the map below the hint, as the map comes and goes later.
    _mapBox = new QVBoxLayout;
    column->addLayout(_mapBox);
    return form;
}

// ---------------------------------------------------------------- rendering

void _VlEntityTabDialog::render()
{
    // Makes the change handlers of the check box and the notes ignore the updates made below. It
    // must be cleared on the way out, so an early return added to this method would leave those
    // two fields deaf to the user.
    _rendering = true;
    const bool busy = _editor->busy();
    for (auto it = _edits.cbegin(); it != _edits.cend(); ++it) {
        QLineEdit *edit = it.value();
        const QString text = _editor->text(it.key());
        // Setting an equal text would still move the cursor to the end, which would disturb typing
        // in the middle of a word, as a keystroke can lead back here through the editor.
        if (edit->text() != text)
            edit->setText(text);
        edit->setReadOnly(busy || _editor->locked(it.key()) || it.key() == "Nome_Ficheiro"_L1);
    }
    if (_notes) {
        if (_notes->toPlainText() != _editor->text(u"Observacoes"_s))
            _notes->setPlainText(_editor->text(u"Observacoes"_s));
        _notes->setReadOnly(busy || _editor->locked(u"Observacoes"_s));
    }
    if (_correspondence) {
        _correspondence->setChecked(ticked(_editor->text(u"Correspondencia"_s)));
        _correspondence->setEnabled(!busy && !_editor->locked(u"Correspondencia"_s));
    }
    // A row that came with a non-empty "Data" keeps its reference: both the edit and its search
    // button are locked below.
    const bool existing = !_editor->args().fields.value(u"Data"_s).isEmpty();
    if (_referenceEdit) {
        if (_referenceEdit->text() != _editor->referenceText())
            _referenceEdit->setText(_editor->referenceText());
        _referenceEdit->setReadOnly(busy || existing);
    }
    if (_relatedEdit) {
        if (_relatedEdit->text() != _editor->relatedText())
            _relatedEdit->setText(_editor->relatedText());
        _relatedEdit->setReadOnly(busy);
    }
    for (QToolButton *button : std::as_const(_toolButtons)) {
        const bool referenceLocked = button->objectName() == "entity-tab-search-Referencia"_L1 && existing;
        button->setEnabled(!busy && !referenceLocked);
    }
    // The list callbacks and the map callback capture this guarded pointer, since they can run
    // after the dialog is gone.
    QPointer<_VlEntityTabDialog> self(this);
    for (auto it = _lists.cbegin(); it != _lists.cend(); ++it) {
        const QString key = it.key();
        VlValueList *list = it.value();
        const QString text = _editor->text(key);
        const QList<VlLookupValue> options = _editor->lookup(key).value_or(QList<VlLookupValue>());
        list->rebuild(valueOrNone(text), itemsOf(options, text.trimmed()));
        const bool enabled = !busy && !_editor->locked(key);
        // While busy or locked the list gets an empty callback, so a choice has nowhere to go.
        // Since this is set on each pass, a list becomes active again with the first render()
        // after the write.
        list->setOnChanged(enabled ? VlValueList::OnChanged([self, key](const QString &code) {
            // The choice may rebuild this very list: applied once its callback has returned.
            QMetaObject::invokeMethod(
                self,
                [self, key, code] {
                    if (self)
                        self->_editor->choose(key, code);
                },
                Qt::QueuedConnection);
        })
                                   : VlValueList::OnChanged());
    }

    // Suggestions of a variable's value.
    if (_chipsShown != _editor->suggestions()) {
        _chipsShown = _editor->suggestions();
        // takeAt() hands over the layout item but not its widget, so both are deleted. For the
        // closing stretch widget() is null, and deleting null does nothing.
        while (QLayoutItem *item = _chips->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString &suggestion : _chipsShown) {
            auto *chip = new QPushButton(suggestion, _chips);
            chip->setObjectName(u"entity-tab-chip"_s);
            chip->setStyleSheet(
                u"QPushButton { border: 1px solid #CBD5E1; border-radius: 14px; padding: 4px 10px; }"_s);
            connect(chip, &QPushButton::clicked, this, [this, suggestion] {
                if (!_editor->busy())
                    _editor->setText(u"Valor"_s, suggestion);
            });
            _chips->layout()->addWidget(chip);
        }
        static_cast<QHBoxLayout *>(_chips->layout())->addStretch(1);
    }
    // Done outside the rebuild, because the busy state changes far more often than the suggestions
    // do.
    for (QPushButton *chip : _chips->findChildren<QPushButton *>())
        chip->setEnabled(!busy);
    _chips->setVisible(!_chipsShown.isEmpty());

    const auto &error = _editor->errorText();
    _error->setText(error ? VelmoraErrorText::localize(*error) : QString());
    _error->setVisible(bool(error));

    if (_mapButton) {
        _mapButton->setEnabled(!busy && !_editor->args().readOnly);
        _mapHint->setVisible(_editor->mapShown());
        // Built once per showing. Later edits of X and Y do not move an open map, as the
        // coordinates are read only here.
        if (_editor->mapShown() && !_picker) {
            // The page starts at the position the fields hold now.
            _picker = new AddressLocationPicker(
                EntityAddressRules::readNumber(_editor->text(u"X"_s)),
                EntityAddressRules::readNumber(_editor->text(u"Y"_s)),
                [self](double latitude, double longitude) {
                    if (self)
                        self->_editor->applyPosition(latitude, longitude);
                },
                this);
            _picker->setFixedHeight(320);
            _mapBox->addWidget(_picker);
            // Queued so that the height is measured after this pass, with the 320 pixels of the
            // map already in the layout.
            QMetaObject::invokeMethod(this, &_VlEntityTabDialog::fitHeight, Qt::QueuedConnection);
        } else if (!_editor->mapShown() && _picker) {
            // Hidden at once but deleted later, from the event loop. Clearing the pointer lets the
            // next showing build a new map from the coordinates held by then.
            _picker->hide();
            _picker->deleteLater();
            _picker = nullptr;
        }
    }

    if (_deleteButton)
        _deleteButton->setEnabled(!busy);
    _closeButton->setEnabled(!busy);
    if (_saveButton) {
        _saveButton->setEnabled(!busy);
        _saveButton->setText(busy ? QString() : vlTr(u"Gravar"_s));
        _saveRing->setVisible(busy);
    }
    _rendering = false;
}

// ---------------------------------------------------------------- writes

QCoro::Task<> _VlEntityTabDialog::_save()
{
    QPointer<_VlEntityTabDialog> self(this);
    try {
        auto saving = _editor->_save();
        const bool saved = co_await std::move(saving);
        if (self && saved)
            accept();
    } catch (...) {
        if (self)
            _editor->setError(VelmoraErrorText::forDisplay(std::current_exception()));
    }
}

QCoro::Task<> _VlEntityTabDialog::_delete()
{
    // Tested before asking, so that no question appears while another write is running.
    if (_editor->busy())
        co_return;
    QPointer<_VlEntityTabDialog> self(this);
    auto asking =
        vlConfirmDeletion(this, vlTr(u"Eliminar registo?"_s),
                          vlTr(u"Confirma a eliminação de {p0}?"_s,
                               VlTrOptions{std::nullopt, {{u"p0"_s, VlFormHelpers::_uiNoun(_editor->label())}}}));
    const bool yes = co_await std::move(asking);
    // The dialog may have been destroyed while the question was open, so the pointer is tested
    // before any member is used.
    if (!self || !yes)
        co_return;
    try {
        auto deleting = _editor->_delete();
        const bool deleted = co_await std::move(deleting);
        if (self && deleted)
            accept();
    } catch (...) {
        // Unlike a failed save, a failure here goes to the message bar and leaves the editor's
        // error text as it was.
        if (self)
            showMessage(VelmoraErrorText::forDisplay(std::current_exception()));
    }
}

// ---------------------------------------------------------------- pickers

void _VlEntityTabDialog::_scheduleReferenceSearch(const QString &text)
{
    // Stopped first, so each keystroke restarts the wait and a text that has become too short
    // cancels a pending search. Spaces at the ends do not count: " ab " has two characters and
    // starts nothing.
    _referenceTimer->stop();
    if (text.trimmed().size() >= 3 && _editor->args().searchReference)
        _referenceTimer->start(VlTimings::current().pickerDebounce);
}

void _VlEntityTabDialog::_scheduleRelatedSearch(const QString &text)
{
    _relatedTimer->stop();
    // Readiness is judged by the entity search rule instead of a plain count, the same test
    // _pickRelated() makes before it opens the dialog.
    if (entitySearchReady(text) && _editor->args().searchRelated)
        _relatedTimer->start(VlTimings::current().pickerDebounce);
}

QCoro::Task<> _VlEntityTabDialog::_pickReference()
{
    // The timer and the search button both lead here, so the flag keeps a second search dialog
    // from opening over the first.
    if (_pickingReference || !_editor->args().searchReference)
        co_return;
    const QString text = _editor->referenceText().trimmed();
    if (text.size() < 3) {
        showMessage(VelmoraErrorText::localize(u"Digite pelo menos 3 caracteres."_s, u"INVALID_REQUEST"_s));
        co_return;
    }
    QPointer<_VlEntityTabDialog> self(this);
    VlDocumentSearchOptions options;
    options.title = vlTrNoop(u"Pesquisar artigo"_s);
    options.label = vlTrNoop(u"Referência ou descrição"_s);
    options.initialQuery = text;
    options.minimumCharacters = 3;
    options.search = _editor->args().searchReference;
    // Each column lists several field names for one value, as the rows may name it differently.
    options.columns = {
        {vlTrNoop(u"Referência"_s), {u"Referencia"_s, u"Codigo"_s}},
        {vlTrNoop(u"Descrição"_s), {u"Descricao"_s, u"Nome"_s}},
        {vlTrNoop(u"Preço"_s), {u"Preco"_s, u"Preco_Venda"_s, u"Valor"_s}},
        {vlTrNoop(u"Existência"_s), {u"Existencia"_s, u"Existências"_s, u"Stock"_s, u"Quantidade_Stock"_s}}};
    auto picking = _pick(&_VlEntityTabDialog::_pickingReference, std::move(options));
    const std::optional<VlRow> picked = co_await std::move(picking);
    // Nothing picked leaves the typed text and the editor unchanged.
    if (self && picked)
        _editor->applyReference(*picked);
}

// Runs the search dialog with one of the two flags set, passed as a pointer to member so that both
// pickers share this code while keeping separate flags. A failure counts as nothing picked.
QCoro::Task<std::optional<VlRow>> _VlEntityTabDialog::_pick(bool _VlEntityTabDialog::*busy,
                                                            VlDocumentSearchOptions options)
{
    QPointer<_VlEntityTabDialog> self(this);
    // Set before the first wait, so a call arriving while the dialog is open already finds it.
    this->*busy = true;
    std::optional<VlRow> picked;
    try {
        auto picking = VlDocumentSearchDialog::pick(this, std::move(options));
        picked = co_await std::move(picking);
    } catch (...) {
        picked.reset();
    }
    // The flag is a member, so it may be cleared only if the dialog still exists.
    if (!self)
        co_return std::nullopt;
    this->*busy = false;
    co_return picked;
}

QCoro::Task<> _VlEntityTabDialog::_pickRelated()
{
    if (_pickingRelated || !_editor->args().searchRelated)
        co_return;
    const QString text = _editor->relatedText().trimmed();
    // Also reached from the search button, which applies no rule of its own; a text that is not
    // ready gets the hint instead of a dialog.
    if (!entitySearchReady(text)) {
        showMessage(VelmoraErrorText::entitySearchHint());
        co_return;
    }
    QPointer<_VlEntityTabDialog> self(this);
    VlDocumentSearchOptions options;
    options.title = vlTrNoop(u"Pesquisar entidade relacionada"_s);
    options.label = vlTrNoop(u"Código, nome ou NIF"_s);
    options.initialQuery = text;
    options.minimumCharacters = 3;
    options.forNewDocument = true;
    options.search = _editor->args().searchRelated;
    options.columns = {{vlTrNoop(u"Código"_s), {u"Entidade"_s, u"Codigo"_s, u"Entity"_s}},
                       {vlTrNoop(u"Nome"_s), {u"Nome"_s, u"Descricao"_s, u"Name"_s}},
                       {vlTrNoop(u"NIF"_s), {u"Contribuinte"_s, u"VatNumber"_s, u"NIF"_s}}};
    auto picking = _pick(&_VlEntityTabDialog::_pickingRelated, std::move(options));
    const std::optional<VlRow> picked = co_await std::move(picking);
    if (self && picked)
        _editor->applyRelated(*picked);
}
