/*
 * Builds the appointment dialog on top of an _AgendaEditorState, which holds the values and does
 * the saving. The controls write the user's input straight into the state's fields through
 * pointers, while render() carries the saving flag, the date and the error back to the widgets.
 * Saving runs from startSave() through the state and closes the dialog only on a confirmed write.
 * The close button and reject() both go through leave(), which asks first when something was
 * changed. run() shows the dialog and hands the caller its answer, so answered() must be emitted
 * before the dialog finishes.
 */
#include "agenda/ui/agenda_editor.h"

#include "documents/debt_selection.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_date_dialog.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_outside_field.h"
#include "foundation/ui/vl_run_dialog.h"
#include "foundation/ui/vl_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The column and its caption start without a parent; they get one when the caller adds the column
// to a layout installed on a widget.
QVBoxLayout *captioned(const QString &label, QWidget *control)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *caption = new QLabel;
    caption->setText(vlLabelOn(caption, label));
    // Plain text keeps a label containing "<" or "&lt;" from being read as markup.
    caption->setTextFormat(Qt::PlainText);
    caption->setStyleSheet(u"color:#5f6368;"_s);
    column->addWidget(caption);
    column->addWidget(control);
    return column;
}

QString elided(const QString &text, const QFont &font)
{
    return vlOutsideLine(text, font, 220);
}
} // namespace

// The state is a child of the dialog, so the field pointers held by the controls' handlers point
// into an object that lives as long as the dialog does.
_AgendaEditor::_AgendaEditor(VelmoraService *service, VelmoraSession session, VelmoraRows lookups,
                             std::optional<VelmoraRow> appointment, QDateTime slot, QWidget *parent)
    : QDialog(parent), _state(new _AgendaEditorState(service, std::move(session), std::move(lookups),
                                                     std::move(appointment), std::move(slot), this))
{
    setObjectName(u"agenda-editor"_s);
    setModal(true);
    setWindowTitle(vlTr(_state->title()));
    setFixedWidth(530);
    auto *outer = new QVBoxLayout(this);
    auto *heading = new QLabel(vlTr(_state->title()), this);
    heading->setObjectName(u"agenda-editor-title"_s);
    heading->setStyleSheet(u"font-size:18px; font-weight:600;"_s);
    outer->addWidget(heading);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);

    // "Data" | "Hora"
    auto *dateRow = new QWidget(body);
    auto *dateBox = new QHBoxLayout(dateRow);
    dateBox->setContentsMargins(0, 0, 0, 0);
    _date = new QLineEdit(_state->date, dateRow);
    _date->setObjectName(u"agenda-editor-date"_s);
    // Typing is shut off, so the date changes only through pickDate() and keeps the format written
    // there.
    _date->setReadOnly(true);
    _datePick = new QToolButton(dateRow);
    _datePick->setObjectName(u"agenda-editor-date-pick"_s);
    _datePick->setIcon(vlLineIcon(u"calendar"_s));
    _datePick->setToolTip(vlTr(u"Escolher data"_s));
    _datePick->setMinimumSize(40, 40);
    connect(_datePick, &QToolButton::clicked, this, [this] { vlDetach(pickDate()); });
    dateBox->addWidget(_date, 1);
    dateBox->addWidget(_datePick);
    _time = new QComboBox(body);
    _time->setObjectName(u"agenda-editor-time"_s);
    // The choices include the current time even when it is off the half-hour grid, so the next
    // line finds an entry to select: an appointment at 09:10 opens showing 09:10.
    _time->addItems(_state->hourChoices());
    _time->setCurrentText(_state->time);
    // activated fires for the user's choice only, so selecting the initial time above does not
    // write back to the state.
    connect(_time, &QComboBox::activated, this, [this](int index) { _state->time = _time->itemText(index); });
    column->addLayout(
        pair(captioned(vlFieldSource(VlField::Date), dateRow), captioned(vlFieldSource(VlField::Time), _time)));

    // "Atendente" | "Agenda"
    auto *attendantBox = new QVBoxLayout;
    choice(vlFieldSource(VlField::AppointmentStaff), u"Atendente"_s, &_state->attendant, attendantBox);
    auto *key = new QLineEdit(_state->agendaKey(), body);
    key->setObjectName(u"agenda-editor-key"_s);
    key->setReadOnly(true);
    column->addLayout(pair(attendantBox, captioned(vlFieldSource(VlField::AppointmentNumber), key)));

    auto *nameBox = new QVBoxLayout;
    field(vlFieldSource(VlField::CustomerName), &_state->name, 50, nameBox);
    column->addLayout(nameBox);
    auto *phoneBox = new QVBoxLayout;
    auto *mobileBox = new QVBoxLayout;
    field(vlFieldSource(VlField::Phone), &_state->phone, 50, phoneBox);
    field(vlFieldSource(VlField::Mobile), &_state->mobile, 50, mobileBox);
    column->addLayout(pair(phoneBox, mobileBox));
    auto *mailBox = new QVBoxLayout;
    auto *cardBox = new QVBoxLayout;
    field(vlFieldSource(VlField::Email), &_state->email, 100, mailBox);
    field(vlFieldSource(VlField::CustomerCard), &_state->card, 25, cardBox);
    column->addLayout(pair(mailBox, cardBox));
    auto *idBox = new QVBoxLayout;
    auto *positionBox = new QVBoxLayout;
    field(vlFieldSource(VlField::KeyId), &_state->keyId, 25, idBox);
    choice(vlFieldSource(VlField::Position), u"Posicao"_s, &_state->position, positionBox);
    column->addLayout(pair(idBox, positionBox));
    auto *stateBox = new QVBoxLayout;
    choice(vlFieldSource(VlField::Status), u"Estado"_s, &_state->state, stateBox);
    // Relies on the choice() call just before it having appended the "Estado" box as the last one;
    // another choice() in between would get the width instead.
    _choices.last()->setFixedWidth(259);
    column->addLayout(stateBox);
    auto *notesBox = new QVBoxLayout;
    // The last argument, 4, is what makes field() build a multi-line box here.
    field(vlFieldSource(VlField::Notes), &_state->notes, 2000, notesBox, 4);
    column->addLayout(notesBox);
    _error = new QLabel(body);
    _error->setObjectName(u"agenda-editor-error"_s);
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(u"color:#B3261E;"_s);
    column->addWidget(_error);
    column->addStretch(1);
    // Has to come before the two calls that turn background filling off: setWidget() switches it
    // on for the body, which would cover the dialog's white ground again.
    scroll->setWidget(body);
    // The dialog's own ground shows through the scrolling body (paintEvent).
    body->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _close = new QPushButton(vlTr(u"Fechar"_s), this);
    _close->setObjectName(u"agenda-editor-close"_s);
    _close->setMinimumSize(96, 44);
    // Passing true makes this button answer false to the caller, while Escape and the window's own
    // close leave the answer empty.
    connect(_close, &QPushButton::clicked, this, [this] { vlDetach(leave(true)); });
    _save = new QPushButton(vlTr(u"Gravar"_s), this);
    _save->setObjectName(u"agenda-editor-save"_s);
    _save->setMinimumSize(96, 44);
    // As the default button it is pressed by Enter in a single-line field; in the notes, Enter
    // starts a new line.
    _save->setDefault(true);
    _save->setStyleSheet(u"QPushButton { background:#08758A; color:white; border-radius:6px; padding:0 16px; }"
                         "QPushButton:disabled { background:#9bbfc6; }"_s);
    connect(_save, &QPushButton::clicked, this, &_AgendaEditor::startSave);
    actions->addWidget(_close);
    actions->addWidget(_save);
    outer->addLayout(actions);
    resize(530, 640);

    connect(_state, &_AgendaEditorState::changed, this, &_AgendaEditor::render);
    // Called once by hand because the state has not emitted changed() yet; among other things it
    // hides the empty error label.
    render();
}

void _AgendaEditor::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // A white ground of its own (in the window's grey it melted into the calendar under it) and
    // its own frame: not every desktop draws one around a dialog.
    QPainter painter(this);
    // Painted here and not through a style sheet on the dialog, which the child widgets would
    // inherit.
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(VlTheme::fieldOutline, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
    // reduced by 1; otherwise the right and bottom edges would fall outside the dialog.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Builds one text input bound to target, which must outlive the control. The starting text is set
// before the signal is connected, so filling the control does not write to the state; only later
// changes do.
QWidget *_AgendaEditor::field(const QString &label, QString *target, int maxLength, QLayout *into, int lines)
{
    QWidget *control = nullptr;
    if (lines > 1) {
        auto *edit = new QPlainTextEdit(this);
        vlSetOutsideText(edit, *target);
        // Room for the asked number of text lines plus 16 pixels: with a line spacing of 17, four
        // lines give 84.
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 16);
        connect(edit, &QPlainTextEdit::textChanged, this, [edit, target, maxLength] {
            QString text = edit->toPlainText();
            // Typing stops at the limit, as a single-line field's does.
            if (text.size() > maxLength) {
                text.truncate(maxLength);
                // setPlainText() would emit textChanged again and re-enter this handler, so the
                // signals are held back for this block. With a limit of 2000, a paste that brings
                // the text to 2100 keeps the first 2000 characters.
                const QSignalBlocker block(edit);
                edit->setPlainText(text);
                // Replacing the text puts the caret at the start, so it is moved to the end for
                // typing to go on there.
                edit->moveCursor(QTextCursor::End);
            }
            *target = text;
        });
        control = edit;
    } else {
        auto *edit = new QLineEdit(this);
        edit->setMaxLength(maxLength);
        // The server's value, whole or said to be cut, never cut to the field's length silently.
        vlSetOutsideText(edit, *target);
        // textEdited reports the user's edits only, so the state keeps the value it was opened
        // with until something is typed, even if the control shows it differently.
        connect(edit, &QLineEdit::textEdited, this, [target](const QString &text) { *target = text; });
        control = edit;
    }
    control->setObjectName(u"agenda-editor-field-"_s + label);
    // The cast is unchecked, so callers must pass a box layout, as the constructor does.
    static_cast<QBoxLayout *>(into)->addLayout(captioned(label, control));
    return control;
}

// Binds a drop-down to a code in the state. The label may be shortened for display, but the code
// travels as the item's data, so two entries with the same visible text still store different
// codes.
QComboBox *_AgendaEditor::choice(const QString &label, const QString &kind, QString *value, QLayout *into)
{
    auto *box = new QComboBox(this);
    box->setObjectName(u"agenda-editor-choice-"_s + kind);
    for (const auto &item : _state->choice(kind, *value))
        box->addItem(elided(item.label, box->font()), item.value);
    // Looked up by code, not by label. The state puts the current value in the list even when no
    // lookup row has it, so an old code stays selected and is not replaced by the first entry.
    box->setCurrentIndex(box->findData(*value));
    connect(box, &QComboBox::activated, this, [box, value](int index) { *value = box->itemData(index).toString(); });
    // Collected so that render() can lock the drop-downs during a save.
    _choices.append(box);
    static_cast<QBoxLayout *>(into)->addLayout(captioned(label, box));
    return box;
}

QLayout *_AgendaEditor::pair(QLayout *left, QLayout *right)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // Equal stretch on both sides shares the row evenly, whatever each side contains.
    row->addLayout(left, 1);
    row->addLayout(right, 1);
    return row;
}

// Brings the widgets in line with the state and can be called at any time. It runs on each
// changed() of the state, which is how the buttons lock when a save starts and unlock when it
// ends.
void _AgendaEditor::render()
{
    const bool saving = _state->saving;
    // The casts give the braced list one element type, which the loop needs because the four
    // controls are of different classes.
    for (QWidget *control : {static_cast<QWidget *>(_save), static_cast<QWidget *>(_close),
                             static_cast<QWidget *>(_datePick), static_cast<QWidget *>(_time)})
        control->setEnabled(!saving);
    for (QComboBox *box : std::as_const(_choices))
        box->setEnabled(!saving);
    // Set only when it changed: setting a line edit's text moves its caret and drops its selection.
    if (_date->text() != _state->date)
        _date->setText(_state->date);
    _error->setVisible(_state->error.has_value());
    _error->setText(_state->error.value_or(QString()));
}

QCoro::Task<> _AgendaEditor::pickDate()
{
    QPointer<_AgendaEditor> self(this);
    const auto given = debtParseDate(_state->date);
    // A date that cannot be read opens the calendar on today.
    auto picking = VlDateDialog::pick(this, given ? given->date() : VlClock::current().today(), QDate(1900, 1, 1),
                                      QDate(2100, 1, 1));
    const std::optional<QDate> picked = co_await std::move(picking);
    // The editor may have been destroyed while the calendar was open, and an empty result means no
    // day was picked; both leave the date as it was.
    if (!self || !picked)
        co_return;
    self->_state->date = picked->toString(u"yyyy-MM-dd"_s);
    // Writing the field directly emits no changed(), so the new date has to be shown from here.
    self->render();
}

void _AgendaEditor::startSave()
{
    if (_state->saving)
        return;
    // The pointer is passed as a parameter and not captured: parameters are copied into the
    // coroutine, while captures live in the lambda object, which is gone once this statement ends
    // although the save is still waiting.
    vlDetach([](QPointer<_AgendaEditor> self) -> QCoro::Task<> {
        auto saving = self->_state->save();
        const bool saved = co_await std::move(saving);
        // Without a confirmed save the dialog stays open with its fields as they are, and the
        // state's error is shown by render().
        if (!self || !saved)
            co_return;
        // The answer goes out before accept(), so run() already holds true when the dialog
        // finishes.
        Q_EMIT self->answered(true);
        self->accept();
    }(this));
}

// Qt calls this for Escape and for closing the window. It starts the question and returns with the
// dialog still open if there are changes; leave() does the actual closing.
void _AgendaEditor::reject()
{
    if (_state->saving)
        return;
    vlDetach(leave(false));
}

bool _AgendaEditor::hasUnsavedChanges() const
{
    return _state->hasUnsavedChanges();
}

bool _AgendaEditor::saving() const
{
    return _state->saving;
}

QCoro::Task<bool> _AgendaEditor::askLeave()
{
    return vlAskLeaveUnsaved(this, u"agenda-editor"_s);
}

QCoro::Task<> _AgendaEditor::leave(bool answer)
{
    // _asking keeps a second Escape or click from opening another question while the first waits
    // for its reply.
    if (_state->saving || _asking)
        co_return;
    QPointer<_AgendaEditor> self(this);
    if (_state->hasUnsavedChanges()) {
        _asking = true;
        auto asking = askLeave();
        const bool leaving = co_await std::move(asking);
        if (!self)
            co_return;
        _asking = false;
        // Saving is tested again because the state may have changed during the wait; a running
        // save must not lose its dialog.
        if (!leaving || _state->saving)
            co_return;
    }
    if (answer) {
        Q_EMIT answered(false);
        // Uses done() because reject() is overridden here and would lead back into leave().
        done(QDialog::Rejected);
    } else {
        // Names the base class for the same reason: it closes without asking again. No answer is
        // emitted, so run() returns an empty one.
        QDialog::reject();
    }
}

// Gives true after a confirmed save, false after the close button and nothing when the dialog was
// dismissed another way.
QCoro::Task<std::optional<bool>> _AgendaEditor::run(QWidget *parent, VelmoraService *service, VelmoraSession session,
                                                    VelmoraRows lookups, std::optional<VelmoraRow> appointment,
                                                    QDateTime slot)
{
    auto *dialog =
        new _AgendaEditor(service, std::move(session), std::move(lookups), std::move(appointment), slot, parent);
    // Shared between the handler and this coroutine, so the answer can be read after the dialog
    // has ended without touching the dialog.
    auto answer = std::make_shared<std::optional<bool>>();
    connect(dialog, &_AgendaEditor::answered, dialog, [answer](bool saved) { *answer = saved; });
    auto running = vlRunDialog(dialog);
    co_await std::move(running);
    co_return *answer;
}
