#include "documents/ui/document_form_dialog.h"

#include "documents/document_form_values.h"
#include "documents/ui/document_form_parts.h"
#include "documents/ui/document_line_dialog.h"
#include "documents/ui/document_preview_dialog.h"
#include "documents/ui/documents_widgets.h"
#include "entities/ui/entity_google_map.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/ui/vl_date_dialog.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_run_dialog.h"
#include "foundation/ui/vl_snack_bar.h"
#include "workspace/ui/vl_document_search_dialog.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
namespace V = VlDocumentValues;

using namespace DocumentFormParts;

VlDocumentFormDialog::VlDocumentFormDialog(VlDocumentFormArgs args, QWidget *parent)
    : QWidget(parent), _state(new VlDocumentFormState(std::move(args), this))
{
    setObjectName(u"document-form"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(_scroll);
    _snack = new VlSnackBar(this);
    _productSearchTimer = new QTimer(this);
    _productSearchTimer->setSingleShot(true);
    connect(_productSearchTimer, &QTimer::timeout, this, [this] {
        if (!_state->busy() && !_productSearchOpen)
            DocumentsWidgets::start(_pickInlineProduct());
    });
    QPointer<VlDocumentFormDialog> self(this);
    _state->setPrintPreview(
        [self](VelmoraRow row, DocumentQuery query, VlDocumentFormState::PreviewSender send) -> QCoro::Task<> {
            if (!self)
                throw std::runtime_error("closed");
            auto showing = openDocumentPrint(self.data(), std::move(row), std::move(query), std::move(send));
            co_await std::move(showing);
        });
    _state->setLineEditor([self](VlRow line, bool stockArticle) -> QCoro::Task<std::optional<VlRow>> {
        if (!self)
            co_return std::nullopt;
        const VlDocumentFormState::Lookups &lookups = self->_state->lookups();
        auto editing = VlDocumentLineDialog::edit(self.data(), std::move(line), stockArticle, lookups.vatCodes,
                                                  lookups.warehouses);
        co_return co_await std::move(editing);
    });
    _state->setConfirmer([self](QString title) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto asking =
            DocumentFormParts::confirm(self.data(), vlTr(title), vlTr(u"Confirma a operação neste documento?"_s));
        co_return co_await std::move(asking);
    });
    connect(_state, &VlDocumentFormState::changed, this, &VlDocumentFormDialog::scheduleRender);
    connect(_state, &VlDocumentFormState::notice, this, [this](const QString &text) { _snack->showText(text); });
    renderNow();
    _state->open();
}

void VlDocumentFormDialog::scheduleRender()
{
    DocumentsWidgets::renderSoon(this, _renderQueued, [this] { renderNow(); });
}

void VlDocumentFormDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _snack->place();
    if (std::abs(event->size().width() - _lastWidth) > 8)
        scheduleRender();
}

double VlDocumentFormDialog::fit(double width) const
{
    const double screen = window() ? window()->width() : 1280;
    return VlFormHelpers::_vlFitWidth(screen, width, 190);
}

void VlDocumentFormDialog::renderNow()
{
    _lastWidth = width();
    const int scrollY = _scroll->verticalScrollBar() ? _scroll->verticalScrollBar()->value() : 0;
    QWidget *old = _scroll->takeWidget();
    // The map outlives the drawing it sat in.
    if (_map) {
        _map->hide();
        _map->setParent(this);
    }
    if (old)
        old->deleteLater();
    _content = _documentForm();
    _scroll->setWidget(_content);
    _scroll->verticalScrollBar()->setValue(scrollY);
    updateGeometry();
}

QSize VlDocumentFormDialog::sizeHint() const
{
    const QSize own = QWidget::sizeHint();
    if (!_content)
        return own;
    return {own.width(), std::max(own.height(), _content->sizeHint().height() + 2)};
}

// ---------------------------------------------------------------- frame

QWidget *VlDocumentFormDialog::_documentForm()
{
    auto *outer = new QWidget;
    auto *centre = new QHBoxLayout(outer);
    centre->setContentsMargins(8, 8, 8, 8);
    auto *card = new QFrame;
    card->setObjectName(u"document-card"_s);
    card->setStyleSheet(u"#document-card { background: white; border: 1.4px solid #0F766E; border-radius: 14px; }"_s);
    card->setMinimumWidth(1120);
    card->setMaximumWidth(1240);
    centre->addStretch(1);
    centre->addWidget(card, 100);
    centre->addStretch(1);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(12);
    if (!_state->isNew())
        layout->addWidget(_documentActions());
    if (const auto &error = _state->errorText()) {
        auto *label = plainLabel(VelmoraErrorText::localize(*error));
        label->setObjectName(u"document-error"_s);
        label->setStyleSheet(u"color: #B91C1C;"_s);
        layout->addWidget(label);
    }
    for (auto it = _state->sectionErrors().cbegin(); it != _state->sectionErrors().cend(); ++it) {
        auto *label = plainLabel(it.key() + u": "_s + it.value());
        label->setObjectName(u"section-error"_s);
        label->setStyleSheet(u"color: #B91C1C;"_s);
        layout->addWidget(label);
    }
    if (_state->isNew())
        layout->addWidget(_createDocumentBody());
    else if (_state->tabKey() == 0)
        layout->addWidget(_documentMainTab());
    else
        layout->addWidget(_complementBody());
    layout->addStretch(1);
    return outer;
}

QPushButton *VlDocumentFormDialog::_vlTopTab(const QString &label, int key)
{
    auto *button = new QPushButton(vlTr(label));
    button->setObjectName(u"top-tab-"_s + QString::number(key));
    button->setMinimumHeight(40);
    const bool selected = _state->tabKey() == key;
    button->setStyleSheet(selected ? u"QPushButton { background: #0F766E; color: white; border-radius: 4px;"
                                     u" padding: 0 16px; font-weight: 600; }"_s
                                   : u"QPushButton { background: white; color: #1F2937; border: 1px solid #CBD5E1;"
                                     u" border-radius: 4px; padding: 0 16px; }"_s);
    QPointer<VlDocumentFormState> state(_state);
    connect(button, &QPushButton::clicked, this, [state, key] {
        if (state)
            state->setTabKey(key);
    });
    return button;
}

QWidget *VlDocumentFormDialog::_tabs()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(_vlTopTab(u"DOCUMENTOS"_s, 0));
    row->addWidget(_vlTopTab(u"DADOS COMPLEMENTARES"_s, 2));
    return box;
}

QWidget *VlDocumentFormDialog::_documentActions()
{
    const bool busy = _state->busy();
    QPointer<VlDocumentFormState> state(_state);
    auto *back = outlinedButton(u"action-back"_s, vlTr(u"VOLTAR"_s));
    back->setEnabled(!busy);
    connect(back, &QPushButton::clicked, this, [state] {
        if (state && state->args().close) {
            const auto close = state->args().close;
            close();
        }
    });
    auto *save = filledButton(u"action-save"_s, vlTr(u"GRAVAR"_s));
    save->setEnabled(!busy && !_state->locked());
    connect(save, &QPushButton::clicked, this, [state] {
        if (state)
            DocumentsWidgets::start(state->_save());
    });
    auto *finish = filledButton(u"action-close"_s, vlTr(u"FINALIZAR"_s));
    finish->setEnabled(!busy && !_state->locked());
    connect(finish, &QPushButton::clicked, this, [state] {
        if (state)
            DocumentsWidgets::start(state->_documentAction(u"Document.Close"_s));
    });
    QList<QWidget *> buttons{back, save, finish};
    if (_state->value(u"Estado"_s) == u"Fechado"_s) {
        auto *a4 = new QPushButton(vlTr(u"A4"_s));
        a4->setObjectName(u"action-a4"_s);
        a4->setFlat(true);
        a4->setMinimumHeight(40);
        a4->setEnabled(!busy);
        connect(a4, &QPushButton::clicked, this, [state]() {
            if (state)
                DocumentsWidgets::start([](QPointer<VlDocumentFormState> s) -> QCoro::Task<> {
                    auto printing = s->_printDocument();
                    co_await std::move(printing);
                }(state));
        });
        buttons.append(a4);
    }
    auto *bar = new QWidget;
    bar->setObjectName(u"document-actions"_s);
    const bool wide = width() >= 1100;
    if (wide) {
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(_tabs(), 1);
        row->addSpacing(4);
        for (QWidget *button : buttons)
            row->addWidget(button);
    } else {
        auto *column = new QVBoxLayout(bar);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(_tabs());
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        for (QWidget *button : buttons)
            row->addWidget(button);
        column->addLayout(row);
    }
    return bar;
}

// ---------------------------------------------------------------- builders

QWidget *VlDocumentFormDialog::fieldError(const QString &key)
{
    const auto found = _state->fieldErrors().constFind(key);
    if (found == _state->fieldErrors().cend())
        return nullptr;
    auto *label = smallLabel(found.value());
    label->setObjectName(u"field-error-"_s + key);
    label->setStyleSheet(u"color: #B91C1C; font-size: 12px;"_s);
    return label;
}

QWidget *VlDocumentFormDialog::_lookup(const QString &key, const QString &label, const QList<VlLookupValue> &choices,
                                       double width, LookupOptions options)
{
    const QString current = _state->value(key).trimmed();
    // An editable departure address offers only the company's addresses.
    const bool asGiven = key == u"Codigo_Morada_Carga"_s && !options.readOnly;
    const QList<VlLookupValue> offered = asGiven ? choices : V::withCurrent(choices, current);
    const double fitted = fit(width);
    if (options.readOnly) {
        QString shown = vlTr(u"Sem descrição"_s);
        for (const VlLookupValue &choice : offered)
            if (choice.code.toLower() == current.toLower()) {
                shown = choice.description;
                break;
            }
        auto *box = new QLabel;
        box->setObjectName(u"lookup-"_s + key);
        box->setTextFormat(Qt::PlainText);
        box->setMinimumHeight(36);
        box->setStyleSheet(u"QLabel { border: 1px solid #CBD5E1; border-radius: 4px; padding: 0 8px;"
                           u" background: #F8FAFC; color: #1F2937; }"_s);
        box->setText(box->fontMetrics().elidedText(shown, Qt::ElideRight, int(fitted) - 20));
        box->setToolTip(shown);
        return captioned(vlTr(label), box, fieldError(key), width >= kFullWidth ? width : fitted);
    }
    QList<VlValueListItem> items;
    for (const VlLookupValue &choice : offered)
        items.append({choice.code, choice.description});
    QPointer<VlDocumentFormState> state(_state);
    VlValueList::OnChanged onChanged;
    if (!_state->busy())
        onChanged = [state, key, extra = options.onChangedExtra](const QString &value) {
            if (!state)
                return;
            state->setValue(key, value);
            if (extra)
                extra();
            if (key == u"Serie"_s)
                (void)state->_loadDocumentContext();
        };
    auto *list = new VlValueList(vlTr(label), current.isEmpty() ? std::nullopt : std::optional(current), items,
                                 std::move(onChanged));
    list->setObjectName(u"lookup-"_s + key);
    list->setSearchable(false);
    if (width < kFullWidth)
        list->setFixedWidth(int(fitted));
    return list;
}

QWidget *VlDocumentFormDialog::_addressLookup(const QString &key, const QString &label, double width, bool readOnly,
                                              std::optional<QList<VlLookupValue>> values)
{
    return _lookup(key, label, values.value_or(_state->customerAddresses()), width,
                   {.onChangedExtra = {}, .readOnly = readOnly});
}

QWidget *VlDocumentFormDialog::_input(const QString &key, const QString &label, double width, InputOptions options)
{
    QPointer<VlDocumentFormState> state(_state);
    QWidget *control = nullptr;
    if (options.maxLines > 1) {
        auto *edit = new QPlainTextEdit(_state->value(key));
        edit->setFixedHeight(22 * options.maxLines + 14);
        edit->setReadOnly(options.readOnly);
        connect(edit, &QPlainTextEdit::textChanged, this, [state, key, edit] {
            if (state)
                state->setValue(key, edit->toPlainText(), false);
        });
        control = edit;
    } else {
        auto *edit = new QLineEdit(_state->value(key));
        edit->setMinimumHeight(36);
        edit->setInputMethodHints(options.keyboard);
        edit->setReadOnly(options.readOnly);
        connect(edit, &QLineEdit::textEdited, this, [state, key](const QString &text) {
            if (state)
                state->setValue(key, text, false);
        });
        control = edit;
    }
    control->setObjectName(u"input-"_s + key);
    control->setStyleSheet(kReadOnlyEdit);
    return captioned(vlTr(label), control, fieldError(key), width >= kFullWidth ? width : fit(width));
}

QWidget *VlDocumentFormDialog::pickerField(const QString &key, const QString &label, double width, bool date,
                                           bool readOnly)
{
    QPointer<VlDocumentFormState> state(_state);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *edit = new QLineEdit(_state->value(key));
    edit->setObjectName((date ? u"date-"_s : u"time-"_s) + key);
    edit->setMinimumHeight(36);
    edit->setInputMethodHints(date ? Qt::ImhDate | Qt::ImhTime : Qt::ImhTime);
    edit->setReadOnly(readOnly);
    edit->setStyleSheet(kReadOnlyEdit);
    connect(edit, &QLineEdit::textEdited, this, [state, key](const QString &text) {
        if (state)
            state->setValue(key, text, false);
    });
    auto *pick = new QToolButton;
    pick->setObjectName((date ? u"pick-date-"_s : u"pick-time-"_s) + key);
    pick->setIcon(vlLineIcon(date ? u"calendar"_s : u"history-clock"_s));
    pick->setToolTip(vlTr(date ? u"Escolher data"_s : u"Escolher hora"_s));
    pick->setEnabled(!_state->busy() && !readOnly);
    QPointer<VlDocumentFormDialog> self(this);
    connect(pick, &QToolButton::clicked, this, [self, key, date] {
        if (self)
            DocumentsWidgets::start(date ? self->_pickDate(key) : self->_pickTime(key));
    });
    layout->addWidget(edit, 1);
    layout->addWidget(pick);
    return captioned(vlTr(label), row, fieldError(key), fit(width));
}

QWidget *VlDocumentFormDialog::_dateInput(const QString &key, const QString &label, double width, bool required,
                                          bool readOnly)
{
    Q_UNUSED(required); // checked by the state's validation, shown under the field
    return pickerField(key, label, width, true, readOnly);
}

QWidget *VlDocumentFormDialog::_timeInput(const QString &key, const QString &label)
{
    return pickerField(key, label, 120, false, false);
}

QCoro::Task<> VlDocumentFormDialog::_pickDate(QString key)
{
    QPointer<VlDocumentFormDialog> self(this);
    const QDate initial = V::pickerDate(_state->value(key)).value_or(VlClock::current().today());
    auto picking = VlDateDialog::pick(this, initial, QDate(2000, 1, 1), QDate(2100, 1, 1));
    const std::optional<QDate> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    _state->setValue(key, picked->toString(u"yyyy-MM-dd"_s));
    scheduleRender();
}

QCoro::Task<> VlDocumentFormDialog::_pickTime(QString key)
{
    QPointer<VlDocumentFormDialog> self(this);
    const auto [hour, minute] = V::pickerTime(_state->value(key), VlClock::current().now().time());
    auto *dialog = new QDialog(this);
    dialog->setWindowTitle(vlTr(u"Escolher hora"_s));
    auto *layout = new QVBoxLayout(dialog);
    auto *edit = new QTimeEdit(QTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59)), dialog);
    edit->setDisplayFormat(u"HH:mm"_s);
    edit->setMinimumHeight(48);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    QPointer<QTimeEdit> time(edit);
    auto running = vlRunDialog(dialog);
    const int result = co_await std::move(running);
    const QString chosen = time ? time->time().toString(u"HH:mm"_s) : QString();
    if (dialog)
        dialog->deleteLater();
    if (!self || result != QDialog::Accepted || chosen.isEmpty())
        co_return;
    _state->setValue(key, chosen);
    scheduleRender();
}

// ---------------------------------------------------------------- creation body

QWidget *VlDocumentFormDialog::_createDocumentBody()
{
    const bool busy = _state->busy();
    QPointer<VlDocumentFormState> state(_state);
    auto *body = new QWidget;
    body->setObjectName(u"create-body"_s);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->addStretch(1);
    auto *documents = outlinedButton(u"action-documents"_s, vlTr(u"DOCUMENTOS"_s));
    documents->setEnabled(!busy);
    connect(documents, &QPushButton::clicked, this, [state] {
        if (state && state->args().close) {
            const auto close = state->args().close;
            close();
        }
    });
    top->addWidget(documents);
    layout->addLayout(top);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(16);
    columns->addWidget(letterhead(72), 1);
    columns->addWidget(rule(true, 180));
    auto *customer = new QVBoxLayout;
    customer->addWidget(_input(u"Nome"_s, u"Cliente"_s, 2000, {.readOnly = true}));
    customer->addStretch(1);
    columns->addLayout(customer, 1);
    layout->addLayout(columns);
    layout->addWidget(rule(false));

    const double available = std::max(600, width() - 100);
    layout->addWidget(wrapRow({_lookup(u"Moeda"_s, u"Moeda"_s, _state->lookups().currencies, 250, {}),
                               _lookup(u"Tipo"_s, u"Tipo de documento"_s, _state->lookups().documentTypes, 320,
                                       {.onChangedExtra =
                                            [state] {
                                                if (state)
                                                    DocumentsWidgets::start(
                                                        [](QPointer<VlDocumentFormState> s) -> QCoro::Task<> {
                                                            try {
                                                                auto reloading = s->_reloadSeriesForType();
                                                                co_await std::move(reloading);
                                                            } catch (...) {
                                                                // The series list stays as it was.
                                                            }
                                                        }(state));
                                            },
                                        .readOnly = false}),
                               _lookup(u"Serie"_s, u"Série"_s, _state->lookups().series, 180, {}),
                               _dateInput(u"Data"_s, u"Data documento"_s, 170, true, false)},
                              12, available));
    layout->addWidget(rule(false));
    auto *create = filledButton(u"action-create"_s, vlTr(u"CRIAR DOCUMENTO"_s));
    create->setFixedSize(160, 48);
    create->setEnabled(!busy);
    connect(create, &QPushButton::clicked, this, [state] {
        if (state)
            DocumentsWidgets::start(state->_save());
    });
    layout->addWidget(
        wrapRow({_input(u"DescontoGeral1"_s, u"Desconto geral 1 (%)"_s, 150, {.keyboard = Qt::ImhFormattedNumbersOnly}),
                 _input(u"DescontoGeral2"_s, u"Desconto geral 2 (%)"_s, 150, {.keyboard = Qt::ImhFormattedNumbersOnly}),
                 _input(u"Referencia"_s, u"Referência externa"_s, 220, {}),
                 _input(u"Observacoes"_s, u"Observações"_s, 330, {.maxLines = 2}), create},
                12, available));
    return body;
}

// ---------------------------------------------------------------- main view

QWidget *VlDocumentFormDialog::_documentMainTab()
{
    auto *body = new QWidget;
    body->setObjectName(u"main-tab"_s);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(_documentHeader());
    layout->addWidget(rule(false));
    layout->addWidget(_linesTable());
    auto *creatorTitle = plainLabel(vlTr(u"Linhas do documento"_s));
    creatorTitle->setStyleSheet(u"font-size: 16px; font-weight: 600; color: #0F172A;"_s);
    layout->addWidget(creatorTitle);
    layout->addWidget(_lineCreatorInline());
    layout->addWidget(twoEnds(_deliverySummaryReadonly(), _summaryBox(), std::max(600, width() - 100)));
    return body;
}

QWidget *VlDocumentFormDialog::_linesTable()
{
    // Fixed columns in pixels; a negative width is a share of the free width.
    struct Column
    {
        QString label;
        int width;
    };
    static const QList<Column> columns{{u"#"_s, 52},     {u"Tipo"_s, 112}, {u"Referência"_s, -2}, {u"Descrição"_s, -4},
                                       {u"Qtd."_s, 76},  {u"Preço"_s, 86}, {u"Desc.%"_s, 70},     {u"IVA%"_s, 70},
                                       {u"Total"_s, 95}, {QString(), 104}};
    const auto place = [](QHBoxLayout *row, QWidget *cell, const Column &column) {
        if (column.width > 0) {
            cell->setFixedWidth(column.width);
            row->addWidget(cell);
        } else {
            cell->setMinimumWidth(40);
            row->addWidget(cell, -column.width);
        }
    };
    auto *box = new QWidget;
    box->setObjectName(u"lines-table"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *title = plainLabel(vlTr(u"Linhas do documento"_s));
    title->setStyleSheet(u"font-size: 16px; font-weight: 600; color: #0F172A;"_s);
    layout->addWidget(title);
    layout->addSpacing(8);
    auto *header = new QWidget;
    header->setObjectName(u"lines-header"_s);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(u"#lines-header { background: #F1F5F9; }"_s);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 8, 4, 8);
    headerRow->setSpacing(6);
    for (const Column &column : columns) {
        auto *label = plainLabel(column.label == u"#"_s || column.label.isEmpty() ? column.label : vlTr(column.label));
        label->setStyleSheet(u"font-weight: 600; color: #334155;"_s);
        place(headerRow, label, column);
    }
    layout->addWidget(header);
    const VlRows &lines = _state->lines();
    if (lines.isEmpty()) {
        auto *empty = plainLabel(vlTr(u"Nenhuma linha criada."_s));
        empty->setObjectName(u"lines-empty"_s);
        empty->setContentsMargins(4, 12, 4, 12);
        empty->setStyleSheet(u"color: #64748B;"_s);
        layout->addWidget(empty);
        return box;
    }
    const auto firstOf = [](const VlRow &line, const QString &key, const QString &alias) {
        return line.contains(key) ? line.value(key) : line.value(alias);
    };
    QPointer<VlDocumentFormState> state(_state);
    for (int index = 0; index < lines.size(); ++index) {
        const VlRow &line = lines.at(index);
        if (index > 0)
            layout->addWidget(rule(false));
        auto *rowBox = new QWidget;
        rowBox->setObjectName(u"line-row-"_s + QString::number(index));
        auto *row = new QHBoxLayout(rowBox);
        row->setContentsMargins(4, 4, 4, 4);
        row->setSpacing(6);
        const QStringList texts{line.value(u"Linha"_s),
                                _state->_lineTypeDescription(line),
                                line.value(u"Referencia"_s),
                                line.value(u"Descricao"_s),
                                V::displayNumber(line.value(u"Quantidade"_s), 3),
                                V::displayNumber(line.value(u"Preco"_s), 2),
                                V::displayNumber(firstOf(line, u"Desconto"_s, u"Desconto1"_s), 2),
                                V::displayNumber(firstOf(line, u"Taxa_IVA"_s, u"IVA"_s), 2),
                                V::displayNumber(line.value(u"Total_Linha"_s), 2)};
        for (int c = 0; c < texts.size(); ++c) {
            auto *cell = plainLabel(texts.at(c));
            cell->setObjectName(u"line-cell-"_s + QString::number(c));
            if (c >= 4)
                cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            place(row, cell, columns.at(c));
        }
        const bool enabled = !_state->busy() && !_state->lineDeleting(line);
        auto *buttons = new QWidget;
        auto *buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(0, 0, 0, 0);
        buttonRow->setSpacing(4);
        const auto lineButton = [enabled](const QString &name, const QString &icon, const QColor &colour,
                                          const QString &tip) {
            auto *button = new QToolButton;
            button->setObjectName(name);
            button->setIcon(vlLineIcon(icon, colour));
            button->setToolTip(tip);
            button->setMinimumSize(40, 40);
            button->setEnabled(enabled);
            return button;
        };
        auto *edit = lineButton(u"line-edit"_s, u"pencil"_s, QColor(0x0F, 0x76, 0x6E), vlTr(u"Editar linha"_s));
        connect(edit, &QToolButton::clicked, this, [state, line] {
            if (state)
                DocumentsWidgets::start(state->_openLine(line));
        });
        auto *remove = lineButton(u"line-delete"_s, u"close"_s, QColor(0xB9, 0x1C, 0x1C), vlTr(u"Eliminar linha"_s));
        connect(remove, &QToolButton::clicked, this, [state, index] {
            if (state)
                DocumentsWidgets::start(state->_deleteLine(index));
        });
        buttonRow->addWidget(edit);
        buttonRow->addWidget(remove);
        buttonRow->addStretch(1);
        place(row, buttons, columns.last());
        layout->addWidget(rowBox);
    }
    return box;
}

QWidget *VlDocumentFormDialog::_lineCreatorInline()
{
    const bool busy = _state->busy();
    QPointer<VlDocumentFormState> state(_state);
    auto *box = new QWidget;
    box->setObjectName(u"line-creator"_s);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const Qt::InputMethodHints decimal = Qt::ImhFormattedNumbersOnly;
    row->addWidget(_input(u"LinhaEAN"_s, u"EAN"_s, 110, {}), 0, Qt::AlignBottom);

    // The article field with its search button; typing waits for a pause before searching.
    auto *product = new QWidget;
    auto *productRow = new QHBoxLayout(product);
    productRow->setContentsMargins(0, 0, 0, 0);
    productRow->setSpacing(4);
    QWidget *productInput = _input(u"LinhaProduto"_s, u"Produto/Serviço"_s, kFullWidth, {});
    if (auto *edit = productInput->findChild<QLineEdit *>(u"input-LinhaProduto"_s))
        connect(edit, &QLineEdit::textEdited, this,
                [this](const QString &text) { _scheduleInlineProductSearch(text); });
    productRow->addWidget(productInput, 1);
    auto *search = new QToolButton;
    search->setObjectName(u"line-product-search"_s);
    search->setIcon(vlLineIcon(u"search"_s, QColor(0x0F, 0x76, 0x6E)));
    search->setToolTip(vlTr(u"Pesquisar produto/serviço"_s));
    search->setMinimumSize(40, 40);
    search->setEnabled(!busy);
    QPointer<VlDocumentFormDialog> self(this);
    connect(search, &QToolButton::clicked, this, [self] {
        if (self)
            DocumentsWidgets::start(self->_pickInlineProduct());
    });
    productRow->addWidget(search, 0, Qt::AlignBottom);
    row->addWidget(product, 1, Qt::AlignBottom);

    QWidget *description = _input(u"LinhaDescricao"_s, u"Descrição"_s, kFullWidth, {});
    description->setMinimumWidth(int(fit(260)));
    row->addWidget(description, 1, Qt::AlignBottom);
    QWidget *quantity = _input(u"LinhaQuantidade"_s, u"Qtd."_s, kFullWidth, {.keyboard = decimal});
    quantity->setFixedWidth(70);
    row->addWidget(quantity, 0, Qt::AlignBottom);
    QWidget *price = _input(u"LinhaPreco"_s, u"Preço"_s, kFullWidth, {.keyboard = decimal});
    price->setFixedWidth(90);
    row->addWidget(price, 0, Qt::AlignBottom);
    QWidget *discount = _input(u"LinhaDesconto"_s, u"Desconto"_s, kFullWidth, {.keyboard = decimal});
    discount->setFixedWidth(90);
    row->addWidget(discount, 0, Qt::AlignBottom);
    row->addWidget(_lookup(u"LinhaIVA"_s, u"IVA"_s, _state->lookups().vatCodes, 120, {}), 0, Qt::AlignBottom);

    auto *create = filledButton(u"line-create"_s, vlTr(u"CRIAR LINHA"_s));
    create->setEnabled(!busy);
    connect(create, &QPushButton::clicked, this, [state] {
        if (state)
            DocumentsWidgets::start(state->_saveLine(state->_lineFromInputs(), true));
    });
    row->addWidget(create, 0, Qt::AlignBottom);
    auto *clear = outlinedButton(u"line-clear"_s, vlTr(u"LIMPAR"_s));
    clear->setEnabled(!busy);
    connect(clear, &QPushButton::clicked, this, [state] {
        if (state)
            state->_clearLineInputs();
    });
    row->addWidget(clear, 0, Qt::AlignBottom);
    return box;
}

void VlDocumentFormDialog::_scheduleInlineProductSearch(const QString &text)
{
    _productSearchTimer->stop();
    if (text.trimmed().size() >= 3)
        _productSearchTimer->start(VlTimings::current().pickerDebounce);
}

QCoro::Task<> VlDocumentFormDialog::_pickInlineProduct()
{
    if (_productSearchOpen)
        co_return;
    const QString text = _state->value(u"LinhaProduto"_s).trimmed();
    if (text.size() < 3) {
        _snack->showText(VelmoraErrorText::localize(u"Digite pelo menos 3 caracteres."_s, u"INVALID_REQUEST"_s));
        co_return;
    }
    _productSearchTimer->stop();
    _productSearchOpen = true;
    QPointer<VlDocumentFormDialog> self(this);
    const VlFormLookup query = _state->args().query;
    VlDocumentSearchOptions options;
    options.title = u"Pesquisar produto/serviço"_s;
    options.label = u"Referência ou descrição"_s;
    options.initialQuery = text;
    options.minimumCharacters = 3;
    options.search = [query](QString typed) { return query(u"Catalog.Query"_s, std::move(typed)); };
    options.columns = {
        {vlTrNoop(u"Referência"_s), {u"Referencia"_s, u"Codigo"_s}},
        {vlTrNoop(u"Descrição"_s), {u"Descricao"_s, u"Nome"_s}},
        {vlTrNoop(u"Preço"_s), {u"Preco"_s, u"Preco_Venda"_s, u"Valor"_s}},
        {vlTrNoop(u"Existência"_s), {u"Existencia"_s, u"Existências"_s, u"Stock"_s, u"Quantidade_Stock"_s}}};
    std::optional<VlRow> picked;
    try {
        auto picking = VlDocumentSearchDialog::pick(this, std::move(options));
        picked = co_await std::move(picking);
    } catch (...) {
        // The dialog reports its own failures; nothing is picked.
    }
    if (!self)
        co_return;
    _productSearchOpen = false;
    if (picked)
        _state->_applyPickedProduct(*picked);
}

QWidget *VlDocumentFormDialog::letterhead(int emptyHeight)
{
    const QString plain = V::plainHeaderText(_state->companyHeader());
    QStringList lines = plain.split(u'\n');
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    auto *box = new QWidget;
    box->setObjectName(u"letterhead"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!lines.isEmpty()) {
        auto *name = plainLabel(vlTr(lines.first().trimmed()));
        name->setAlignment(Qt::AlignCenter);
        name->setStyleSheet(u"font-weight: 700;"_s);
        layout->addWidget(name);
        const QString rest = lines.mid(1).join(u'\n').trimmed();
        if (!rest.isEmpty())
            layout->addWidget(smallLabel(rest));
        layout->addStretch(1);
        return box;
    }
    box->setFixedHeight(emptyHeight);
    if (!_state->companyHeader()) {
        auto *progress = new QProgressBar;
        progress->setRange(0, 0);
        progress->setFixedSize(120, 6);
        layout->addWidget(progress, 0, Qt::AlignCenter);
    } else {
        auto *missing = plainLabel(vlTr(u"Cabeçalho da empresa não recebido."_s));
        missing->setAlignment(Qt::AlignCenter);
        missing->setStyleSheet(u"color: #B91C1C;"_s);
        layout->addWidget(missing);
    }
    return box;
}

QWidget *VlDocumentFormDialog::contextLines()
{
    auto *box = new QWidget;
    box->setObjectName(u"context-lines"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (const auto &error = _state->contextError()) {
        layout->addWidget(smallLabel(*error));
        return box;
    }
    const VlRows &rows = _state->contextRows();
    if (rows.isEmpty()) {
        auto *progress = new QProgressBar;
        progress->setRange(0, 0);
        progress->setFixedSize(80, 4);
        layout->addWidget(progress);
        return box;
    }
    for (const VlRow &row : rows)
        layout->addWidget(smallLabel(vlTr(u"Documentos vencidos"_s) + u": "_s +
                                     V::contextDebt(row.value(u"Cliente_Valor_Divida"_s)) + u' ' +
                                     row.value(u"Moeda_Divida"_s)));
    const VlRow &first = rows.first();
    QString type = vlTr(u"Tipo de documento"_s);
    for (const VlLookupValue &choice : _state->lookups().documentTypes)
        if (choice.code == first.value(u"Tipo_Documento"_s)) {
            type = choice.description;
            break;
        }
    const auto last = V::pickerDate(first.value(u"Ultimo_Documento_Data"_s).left(10));
    layout->addWidget(smallLabel(vlTr(u"Último documento fechado"_s) + u" ("_s + type + u" / "_s +
                                 first.value(u"Serie"_s) + u"): "_s +
                                 (last ? last->toString(u"dd/MM/yyyy"_s) : u"—"_s)));
    return box;
}

QWidget *VlDocumentFormDialog::_documentHeader()
{
    const bool locked = _state->tabKey() == 0;
    const VlDocumentFormState::Lookups &lookups = _state->lookups();
    QPointer<VlDocumentFormState> state(_state);
    auto *header = new QWidget;
    header->setObjectName(u"document-header"_s);
    auto *columns = new QHBoxLayout(header);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);

    auto *left = new QVBoxLayout;
    left->setSpacing(8);
    left->addWidget(letterhead(72));
    QList<QWidget *> dates{_dateInput(u"Data"_s, u"Data documento"_s, 175, false, locked),
                           _dateInput(u"Data_Vencimento"_s, u"Vencimento"_s, 175, true, locked)};
    if (_state->_canSetDocumentToday()) {
        auto *today = outlinedButton(u"action-today"_s, vlTr(u"Hoje"_s));
        today->setIcon(vlLineIcon(u"calendar"_s, QColor(0x0F, 0x76, 0x6E)));
        today->setEnabled(!_state->busy());
        connect(today, &QPushButton::clicked, this, [state] {
            if (state)
                DocumentsWidgets::start(state->_setDocumentToday());
        });
        dates.append(today);
    }
    left->addWidget(wrapRow(dates, 8, 560));
    left->addWidget(
        _lookup(u"Vendedor"_s, u"Vendedor"_s, lookups.sellers, 330, {.onChangedExtra = {}, .readOnly = locked}));
    if (!_state->value(u"Documento"_s).trimmed().isEmpty())
        left->addWidget(contextLines());
    left->addStretch(1);
    columns->addLayout(left, 1);
    columns->addWidget(rule(true, 210));

    auto *right = new QVBoxLayout;
    right->setSpacing(8);
    right->addWidget(smallLabel(vlTr(u"Cliente"_s)));
    const QString name = _state->value(u"Nome"_s);
    auto *customer = plainLabel(name.isEmpty() ? vlTr(u"Selecione um cliente"_s) : name);
    customer->setObjectName(u"customer-name"_s);
    customer->setStyleSheet(u"font-size: 20px; font-weight: 700; color: #0F172A;"_s);
    right->addWidget(customer);
    right->addWidget(_addressLookup(u"Morada"_s, u"Morada"_s, 2000, locked));
    right->addWidget(_input(u"Referencia"_s, u"- Referência externa"_s, 2000,
                            {.keyboard = Qt::ImhNone, .maxLines = 1, .readOnly = locked}));
    const auto percent = [this](const QString &key) {
        const QString value = _state->value(key);
        return value.isEmpty() ? u"0,00%"_s : value + u'%';
    };
    auto *discounts = smallLabel(vlTr(u"Desc. 1"_s) + u" "_s + percent(u"DescontoGeral1"_s) + u"   "_s +
                                 vlTr(u"Desc. 2"_s) + u" "_s + percent(u"DescontoGeral2"_s));
    discounts->setObjectName(u"discounts"_s);
    right->addWidget(discounts);
    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(8);
    typeRow->addWidget(_lookup(u"Tipo"_s, u"Tipo de documento"_s, lookups.documentTypes, 210,
                               {.onChangedExtra = {}, .readOnly = true}));
    typeRow->addWidget(
        _lookup(u"Serie"_s, u"Série"_s, lookups.series, 110, {.onChangedExtra = {}, .readOnly = locked}));
    typeRow->addStretch(1);
    right->addLayout(typeRow);
    right->addStretch(1);
    columns->addLayout(right, 1);
    return header;
}
