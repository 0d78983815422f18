/*
 * Edits one category. The state object holds the values: controls write to it as the user acts,
 * and its changed signal queues render(), which brings back errors, lookups, the order and what is
 * enabled. The line edits, check boxes and notes are different: they are filled once when built
 * and render() never rewrites their values. The constructor connects the signal and renders before
 * it starts the load, so nothing the load reports is missed. Widths are set apart from this, after
 * each render and resize, and leave() is the way out that asks about unsaved changes.
 */
#include "catalogue/ui/category_form.h"

#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_flow_layout.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kAccent = u"#1e63b5"_s;

QLabel *caption(const QString &label)
{
    auto *text = new QLabel;
    text->setTextFormat(Qt::PlainText);
    // The untranslated label is captured, so each call starts from the original wording and not
    // from a text already translated.
    vlRetranslate(text, [text, label] { text->setText(vlLabelOn(text, label)); });
    text->setStyleSheet(u"color: #455a64; font-size: 11px;"_s);
    return text;
}

QLabel *errorText(const QString &name)
{
    auto *error = new QLabel;
    error->setObjectName(name);
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    error->setStyleSheet(u"color: #c62828; font-size: 10px;"_s);
    error->hide();
    return error;
}

QWidget *stacked(const QList<QWidget *> &parts)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QWidget *part : parts)
        layout->addWidget(part);
    return box;
}

QHBoxLayout *row(QVBoxLayout *into)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(16);
    into->addLayout(line);
    return line;
}

// The shown value of a lookup: the "—" item first, then the options, labels elided to fit.
QList<VlValueListItem> lookupItems(const QList<VlLookupValue> &options, const QFontMetrics &metrics, int width)
{
    // The first item has an empty code, so choosing it clears the field.
    QList<VlValueListItem> items{{QString(), u"—"_s}};
    for (const VlLookupValue &option : options)
        items.append(
            {option.code, VlTextFit::elided(metrics, option.description, Qt::ElideRight, std::max(width, 80))});
    return items;
}

} // namespace

VlCategoryForm::VlCategoryForm(VlCategoryFormInputs inputs, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"category-form"_s);
    _state = new VlCategoryFormState(std::move(inputs), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 12, 18, 12);
    layout->setSpacing(12);

    auto *first = row(layout);
    // The code can be typed only while the category is new; for an existing one the field is
    // read-only.
    first->addWidget(input(u"Categoria"_s, vlTrNoop(u"Código"_s), 25, !_state->isNew()));
    first->addWidget(input(u"Descricao"_s, vlTrNoop(u"Descrição"_s), 250, false));
    first->addStretch(1);

    auto *flags = row(layout);
    _active = new QCheckBox;
    _active->setObjectName(u"category-check-Activo"_s);
    vlRetranslate(_active, [this] { _active->setText(vlLabelOn(_active, VlField::Active)); });
    // Set before the connect, so that the initial value is not reported to the state as a change
    // by the user. The POS box below keeps the same order.
    _active->setChecked(_state->active());
    connect(_active, &QCheckBox::toggled, this, [this](bool on) { _state->setActive(on); });
    _pos = new QCheckBox;
    _pos->setObjectName(u"category-check-POS"_s);
    vlRetranslate(_pos, [this] { _pos->setText(vlLabelOn(_pos, u"POS"_s)); });
    _pos->setChecked(_state->pos());
    connect(_pos, &QCheckBox::toggled, this, [this](bool on) { _state->setPos(on); });
    flags->addWidget(_active);
    flags->addWidget(_pos);
    flags->addStretch(1);

    auto *order = row(layout);
    QList<VlValueListItem> numbers;
    for (int i = 0; i < 100; ++i)
        numbers.append({QString::number(i), QString::number(i)});
    _order = new VlValueList(vlTrNoop(u"Ordem"_s), QString::number(_state->shownOrder()), numbers, {});
    _order->setObjectName(u"category-lookup-Ordem"_s);
    _order->setSearchable(false);
    _order->setFixedWidth(150);
    order->addWidget(_order, 0, Qt::AlignTop);
    // A length of 0 means no limit of its own. This field is read-only and only shows the state's
    // text.
    order->addWidget(input(u"Pos.Descricao"_s, vlTrNoop(u"POS nome"_s), 0, true));
    order->addStretch(1);

    _parent = new QLabel;
    _parent->setObjectName(u"category-parent"_s);
    _parent->setTextFormat(Qt::PlainText);
    _parent->setStyleSheet(u"background: #eceff1; border-radius: 4px; padding: 8px;"_s);
    _parentBox = stacked({caption(vlTrNoop(u"Pai"_s)), _parent});
    // Whether the parent is shown is decided once, here; render() updates its text but not its
    // visibility.
    _parentBox->setVisible(!_state->parentCode().isEmpty());
    layout->addWidget(_parentBox);

    // IVA and the related category, then the two tax data, two to a row when wide enough.
    const QStringList shownOrder{u"Codigo_Iva_Empresa"_s, u"Categoria_Relacionada"_s, u"Dado_Tributario_Entrada"_s,
                                 u"Dado_Tributario_Saida"_s};
    auto *lookups = new QWidget;
    auto *flow = new VlFlowLayout(lookups, 16);
    flow->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lookups);
    for (const QString &field : shownOrder) {
        QString label;
        for (const auto &lookup : VlCategoryFormState::lookupFields())
            if (lookup.field == field)
                label = lookup.label;
        // The list starts without options, since they come with the load; render() fills them in.
        // A field not found among lookupFields() would get an empty label.
        auto *list = new VlValueList(label, _state->selected(field), {}, {});
        list->setObjectName(u"category-lookup-"_s + field);
        // The validator ignores the value it is given and answers with the state's error for this
        // field, if there is one. Calling validate() on the list is therefore how an error of the
        // state gets shown or removed.
        list->setValidator([this, field](const std::optional<QString> &) -> std::optional<QString> {
            const auto found = _state->fieldErrors().constFind(field);
            return found == _state->fieldErrors().constEnd() ? std::nullopt : std::optional<QString>(*found);
        });
        vlRetranslate(list, [this] { queueRender(); });
        _lookups.insert(field, list);
        flow->addWidget(list);
    }

    _notes = new QPlainTextEdit(_state->text(u"Observacoes"_s));
    _notes->setObjectName(u"category-field-Observacoes"_s);
    _notes->setFixedHeight(QFontMetrics(_notes->font()).lineSpacing() * 4 + 16);
    connect(_notes, &QPlainTextEdit::textChanged, this, [this] {
        QString text = _notes->toPlainText();
        // QPlainTextEdit has no maximum length, so the limit is applied here. The cut takes the
        // end of the text: a letter typed in the middle of 4000 characters stays and the last one
        // goes. setPlainText fires textChanged again, and that inner call stores the shortened
        // text; the outer one then stores the same text. The cursor ends up at the end of the
        // text, wherever the typing was.
        if (text.size() > 4000) {
            text.truncate(4000);
            _notes->setPlainText(text);
            _notes->moveCursor(QTextCursor::End);
        }
        _state->setText(u"Observacoes"_s, text);
    });
    layout->addWidget(stacked({caption(vlTrNoop(u"Observações"_s)), _notes}));

    _progress = new QProgressBar;
    _progress->setObjectName(u"category-progress"_s);
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    layout->addWidget(_progress);
    auto *failure = row(layout);
    _error = new QLabel;
    _error->setObjectName(u"category-error"_s);
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(u"color: #c62828;"_s);
    _retry = new QPushButton;
    _retry->setObjectName(u"category-retry"_s);
    vlRetranslate(_retry, [this] { _retry->setText(vlTr(u"Tentar novamente"_s)); });
    connect(_retry, &QPushButton::clicked, this, [this] { (void)_state->load(); });
    failure->addWidget(_error, 1);
    failure->addWidget(_retry);

    auto *buttons = row(layout);
    buttons->addStretch(1);
    _back = new QPushButton;
    _back->setObjectName(u"category-back"_s);
    _back->setProperty("secondary", true);
    _back->setMinimumSize(140, 40);
    vlRetranslate(_back, [this] { _back->setText(vlLabelOn(_back, u"VOLTAR"_s)); });
    // Leaving may wait for an answer, so the click starts the task and returns at once.
    connect(_back, &QPushButton::clicked, this, [this] { vlDetach(leave()); });
    _save = new QPushButton;
    _save->setObjectName(u"category-save"_s);
    _save->setMinimumSize(140, 40);
    _save->setStyleSheet(u"QPushButton { background: %1; color: white; border-radius: 6px; }"
                         u"QPushButton:disabled { background: #90a4ae; }"_s.arg(kAccent));
    vlRetranslate(_save, [this] { _save->setText(vlTr(_state->isNew() ? u"CRIAR"_s : u"SALVAR"_s)); });
    connect(_save, &QPushButton::clicked, this, [this] { (void)_state->save(); });
    buttons->addWidget(_back);
    buttons->addWidget(_save);
    buttons->addStretch(1);
    layout->addStretch(1);

    connect(_state, &VlCategoryFormState::changed, this, &VlCategoryForm::queueRender);
    render();
    // The task keeps itself alive until it ends; it catches everything it can meet.
    (void)_state->load();
}

QWidget *VlCategoryForm::input(const QString &field, const QString &label, int maxLength, bool readOnly)
{
    // The text is read from the state only here. A later change of this field in the state, not
    // made by typing, would not appear, because render() updates just the error below the edit.
    auto *edit = new QLineEdit(_state->text(field));
    edit->setObjectName(u"category-field-"_s + field);
    edit->setReadOnly(readOnly);
    if (readOnly)
        edit->setStyleSheet(u"QLineEdit { background: #eceff1; color: #455a64; }"_s);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString &text) { _state->setText(field, text); });
    _lines.insert(field, edit);
    auto *error = errorText(u"category-error-"_s + field);
    _fieldErrors.insert(field, error);
    auto *box = stacked({caption(label), edit, error});
    // placeWidths() looks up the boxes by field name and uses them without a null check, so the
    // names there must match the ones passed to input().
    _boxes.insert(field, box);
    return box;
}

void VlCategoryForm::queueRender()
{
    _render.request();
}

void VlCategoryForm::render()
{
    const bool saving = _state->saving();
    const bool loading = _state->loading();
    // A field without an error yields an empty message, which also hides a label left from an
    // earlier attempt.
    for (auto it = _fieldErrors.cbegin(); it != _fieldErrors.cend(); ++it) {
        const QString message = _state->fieldErrors().value(it.key());
        it.value()->setText(message);
        it.value()->setVisible(!message.isEmpty());
    }
    _active->setEnabled(!saving);
    _pos->setEnabled(!saving);
    // The same numbers from 0 to 99 are handed over again because rebuild() takes the selected
    // value and the items together.
    _order->rebuild(QString::number(_state->shownOrder()), [this] {
        QList<VlValueListItem> numbers;
        for (int i = 0; i < 100; ++i)
            numbers.append({QString::number(i), QString::number(i)});
        return numbers;
    }());
    // While a save runs the list has no handler, so a choice made then does not reach the state.
    // The lookups below do the same, and also during a load.
    _order->setOnChanged(saving ? VlValueList::OnChanged()
                                : [this](const QString &value) { _state->setText(u"Ordem"_s, value); });
    for (auto it = _lookups.cbegin(); it != _lookups.cend(); ++it) {
        const QString field = it.key();
        VlValueList *list = it.value();
        list->rebuild(_state->selected(field),
                      lookupItems(_state->options(field), list->fontMetrics(), list->width() - 40));
        list->setOnChanged(loading || saving ? VlValueList::OnChanged()
                                             : [this, field](const QString &code) { _state->select(field, code); });
        // The second condition is for clearing: once the state has no errors left, a list still
        // showing one is validated once more and loses it. Lists without an error are left alone.
        if (!_state->fieldErrors().isEmpty() || !list->errorText().isEmpty())
            list->validate();
    }
    _parent->setText(_state->parentLabel());
    _progress->setVisible(loading);
    const auto error = _state->error();
    _error->setText(error.value_or(QString()));
    _error->setVisible(error.has_value());
    _retry->setVisible(error.has_value());
    _retry->setEnabled(!loading);
    _back->setEnabled(!saving);
    _save->setEnabled(_state->saveEnabled());
    // Also needed here, not just on resize, so that the widths are already set by the first
    // render.
    placeWidths();
}

void VlCategoryForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeWidths();
}

void VlCategoryForm::placeWidths()
{
    // 36 is the left and right margin of the layout, 18 each; below 200 the content no longer
    // shrinks with the form.
    const int w = std::max(width() - 36, 200);
    const bool wide = w > 400;
    _boxes.value(u"Categoria"_s)->setFixedWidth(wide ? 150 : w);
    // 166 is the fixed 150 of the neighbour plus the row's spacing of 16. A form 836 wide gives w
    // = 800, so the code takes 150 and the description 634, which fill the row exactly.
    _boxes.value(u"Descricao"_s)->setFixedWidth(wide ? w - 166 : w);
    _boxes.value(u"Pos.Descricao"_s)->setFixedWidth(wide ? w - 166 : w);
    // Above 650 two lookups share a row with the flow's gap of 16 between them: w = 800 gives 392
    // each, and 392 + 16 + 392 = 800. At 650 or less each takes the full width.
    const int lookupWidth = w > 650 ? (w - 16) / 2 : w;
    for (VlValueList *list : std::as_const(_lookups))
        list->setFixedWidth(lookupWidth);
    _parentBox->setFixedWidth(w);
    _notes->setFixedWidth(w);
}

QCoro::Task<bool> VlCategoryForm::askLeave()
{
    return vlAskLeaveUnsaved(this, u"category-form"_s);
}

QCoro::Task<> VlCategoryForm::leave()
{
    // A running save must end first; the back button is disabled then, but leave() can also be
    // called without it.
    if (_state->saving())
        co_return;
    if (hasUnsavedChanges()) {
        QPointer<VlCategoryForm> self(this);
        auto asking = askLeave();
        const bool leaving = co_await std::move(asking);
        // The form may be gone once the question is answered, so self is tested before the answer.
        // Staying leaves the form and its input untouched.
        if (!self || !leaving)
            co_return;
    }
    // Closing removes this form: nothing of it is touched afterwards.
    _state->close();
}
