/*
 * Lists the price rules of one article and edits them in a dialog. In both widgets a state object
 * holds the data: the controls report what the user does to it, and render() copies it back into
 * the controls. The dialog renders at once, the panel through a queue. A rule goes from its table
 * row into the dialog, and the dialog's result goes to the state's write; a deletion passes a
 * question first. Those steps are coroutines that wait for the user, so they hold a guarded
 * pointer and test it before touching members again.
 */
#include "catalogue/ui/catalog_prices_panel.h"

#include "foundation/ui/vl_table_fit.h"

#include "catalogue/ui/catalog_panel_labels.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/ui/vl_date_dialog.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_run_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An error text as shown: its translation, else as it came.
QString shownError(const QString &text)
{
    const QString translated = vlTr(text);
    return translated.isEmpty() ? text : translated;
}

// Monday comes first, so day code n, from 1 to 7, has its name at index n - 1: code "7" reads
// entry 6, Domingo. The names pass through vlTr only when the dialog is built.
const QStringList kDayNames{vlTrNoop(u"Segunda"_s), vlTrNoop(u"Terça"_s),  vlTrNoop(u"Quarta"_s), vlTrNoop(u"Quinta"_s),
                            vlTrNoop(u"Sexta"_s),   vlTrNoop(u"Sábado"_s), vlTrNoop(u"Domingo"_s)};

} // namespace

// ---------------------------------------------------------------- the dialog

CatalogPriceEditorDialog::CatalogPriceEditorDialog(std::optional<VlRow> rule, VlRows rows, QWidget *parent)
    : QDialog(parent), _state(std::move(rule), std::move(rows))
{
    setObjectName(u"price-editor"_s);
    setWindowTitle(vlTr(_state.isNew() ? u"Novo preço"_s : u"Alterar preço"_s));
    // The width leaves 80 pixels of the screen free, within 280 and 780: a screen of 800 gives
    // 720, one of 1024 gives 944 and is cut to 780, one of 320 gives 240 and is raised to 280.
    const int screenWidth = screen() ? screen()->availableGeometry().width() : 1024;
    setFixedWidth(std::clamp(screenWidth - 80, 280, 780));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    _type = new QComboBox;
    _type->setObjectName(u"price-type"_s);
    for (const CatalogPriceType &type : catalogPriceTypes())
        _type->addItem(vlTr(type.label), type.code);
    // The type can be chosen only for a new rule; an existing one keeps the type it was opened
    // with.
    _type->setEnabled(_state.isNew());
    // activated fires for the user's choice only, so the setCurrentIndex in render() does not come
    // back here and apply the type again. The render is needed because the type decides the
    // captions and which fields can be edited.
    connect(_type, &QComboBox::activated, this, [this](int index) {
        _state.applyType(_type->itemData(index).toString());
        render();
    });
    grid->addWidget(catalogPlainLabel(vlTr(u"Tipo"_s)), 0, 0);
    grid->addWidget(_type, 1, 0, 1, 2);
    // The captions of Inicio and Fim are empty here because their wording depends on the type;
    // render() sets them. The order of the pairs decides the place of each field in the grid.
    const QList<std::pair<QString, QString>> fields{{u"Inicio"_s, QString()},
                                                    {u"Fim"_s, QString()},
                                                    {u"Preco_Venda"_s, vlTrNoop(u"Preço"_s)},
                                                    {u"Desconto"_s, vlTrNoop(u"Desconto (%)"_s)},
                                                    {u"Data_Inicio"_s, vlTrNoop(u"Data início (AAAA-MM-DD)"_s)},
                                                    {u"Data_Fim"_s, vlTrNoop(u"Data fim (AAAA-MM-DD)"_s)}};
    // Two fields stand side by side, each caption above its edit, below the two grid rows taken by
    // the type. Desconto has i = 3: its caption goes to row 2 + 1 * 2 = 4, column 1, and its edit
    // to row 5. A seventh field would start a new pair of rows.
    for (int i = 0; i < fields.size(); ++i) {
        const QString key = fields.at(i).first;
        auto *caption = catalogPlainLabel(vlTr(fields.at(i).second));
        auto *edit = new QLineEdit;
        edit->setObjectName(u"price-field-"_s + key);
        if (key.startsWith(u"Data"_s))
            edit->setPlaceholderText(u"AAAA-MM-DD"_s);
        // The hint reaches input methods such as an on-screen keyboard; it does not filter what a
        // hardware keyboard types.
        if (key == u"Preco_Venda"_s || key == u"Desconto"_s)
            edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // textEdited leaves out changes made by setText, so the texts written by render() are not
        // reported back to the state as input.
        connect(edit, &QLineEdit::textEdited, this, [this, key](const QString &text) { _state.setText(key, text); });
        _fields.insert(key, edit);
        _captions.insert(key, caption);
        grid->addWidget(caption, 2 + (i / 2) * 2, i % 2);
        if (!key.startsWith(u"Data"_s)) {
            grid->addWidget(edit, 3 + (i / 2) * 2, i % 2);
            continue;
        }
        // The dates are chosen in the calendar of the record panes, or typed.
        auto *line = new QHBoxLayout;
        line->addWidget(edit, 1);
        auto *pick = new QToolButton;
        pick->setObjectName(u"price-pick-"_s + key);
        pick->setIcon(vlLineIcon(u"calendar"_s));
        pick->setAutoRaise(true);
        pick->setToolTip(vlTr(u"Escolher data"_s));
        // The task is dropped on purpose: a QCoro task starts at once and runs on without its
        // handle. The key is passed by value because the coroutine still needs it after the
        // calendar has closed.
        connect(pick, &QToolButton::clicked, this, [this, key] { (void)_pickDate(key); });
        _calendars.insert(key, pick);
        line->addWidget(pick);
        grid->addLayout(line, 3 + (i / 2) * 2, i % 2);
    }
    layout->addWidget(catalogPlainLabel(vlTr(u"Dias semana"_s)));
    auto *days = new QHBoxLayout;
    for (int day = 1; day <= 7; ++day) {
        const QString code = QString::number(day);
        auto *chip = new QCheckBox(vlTr(kDayNames.at(day - 1)));
        chip->setObjectName(u"price-day-"_s + code);
        // toggled also fires when the code checks the box, unlike textEdited above, which is why
        // render() blocks the signals of the boxes while it sets them.
        connect(chip, &QCheckBox::toggled, this, [this, code](bool on) { _state.setDay(code, on); });
        _days.insert(code, chip);
        days->addWidget(chip);
    }
    layout->addLayout(days);
    _error = catalogErrorLabel();
    layout->addWidget(_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(vlTr(u"Cancelar"_s));
    cancel->setObjectName(u"price-cancel"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *save = new QPushButton(vlTr(u"Gravar"_s));
    save->setObjectName(u"price-save"_s);
    connect(save, &QPushButton::clicked, this, &CatalogPriceEditorDialog::_save);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    // The first render gives the fields their texts, the captions their wording and the controls
    // their enabled state; until here they are blank.
    render();
}

void CatalogPriceEditorDialog::_save()
{
    // A result closes the dialog as accepted, and _edit reads it afterwards through result().
    // Without one the dialog stays open with the input kept, and the render shows the state's
    // error.
    _result = _state.save();
    if (_result)
        accept();
    else
        render();
}

QCoro::Task<> CatalogPriceEditorDialog::_pickDate(QString key)
{
    QPointer<CatalogPriceEditorDialog> self(this);
    // A text that is not a real date in this form gives an invalid QDate, and the calendar then
    // opens on today: "2024-02-30" and an empty field both end there, while " 2024-02-28 " is
    // trimmed and used.
    const QDate given = QDate::fromString(_state.text(key).trimmed(), u"yyyy-MM-dd"_s);
    auto picking = VlDateDialog::pick(this, given.isValid() ? given : VlClock::current().today(), QDate(1900, 1, 1),
                                      QDate(2200, 1, 1));
    const std::optional<QDate> picked = co_await std::move(picking);
    // The dialog may have been destroyed while the calendar was open, so self is tested before any
    // member is used. Closing the calendar without a choice leaves the typed text as it was.
    if (!self || !picked)
        co_return;
    // The state has to change before the render, which copies its text into the edit.
    _state.setText(key, picked->toString(u"yyyy-MM-dd"_s));
    render();
}

void CatalogPriceEditorDialog::render()
{
    const CatalogPriceType &type = catalogPriceType(_state.type());
    _type->setCurrentIndex(_type->findData(_state.type()));
    _captions.value(u"Inicio"_s)->setText(vlTr(type.startLabel));
    _captions.value(u"Fim"_s)->setText(vlTr(type.endLabel));
    // Only a differing text is written, since setText moves the cursor to the end and clears the
    // undo history even when the text is the same.
    for (auto it = _fields.cbegin(); it != _fields.cend(); ++it) {
        if (it.value()->text() != _state.text(it.key()))
            it.value()->setText(_state.text(it.key()));
    }
    // The interval of an existing rule is locked whatever its type allows. Price, discount and
    // dates below follow the type alone, so they can also be open for an existing rule.
    const bool interval = _state.isNew() && type.intervalEditable;
    _fields.value(u"Inicio"_s)->setReadOnly(!interval);
    _fields.value(u"Fim"_s)->setReadOnly(!interval);
    _fields.value(u"Preco_Venda"_s)->setReadOnly(!type.priceEditable);
    _fields.value(u"Desconto"_s)->setReadOnly(!type.discountEditable);
    _fields.value(u"Data_Inicio"_s)->setReadOnly(!type.datesEditable);
    _fields.value(u"Data_Fim"_s)->setReadOnly(!type.datesEditable);
    for (QToolButton *pick : std::as_const(_calendars))
        pick->setEnabled(type.datesEditable);
    for (auto it = _days.cbegin(); it != _days.cend(); ++it) {
        // Without the blocker setChecked would fire toggled and call setDay on the state being
        // shown. It covers one box and ends with each turn of the loop.
        const QSignalBlocker quiet(it.value());
        it.value()->setChecked(_state.days().contains(it.key()));
        it.value()->setEnabled(type.days);
    }
    const auto error = _state.error();
    _error->setText(error ? shownError(*error) : QString());
    _error->setVisible(error.has_value());
}

// ---------------------------------------------------------------- the panel

CatalogPricesPanel::CatalogPricesPanel(CatalogPricesPanelState::Execute execute, CatalogPricesPanelState::Execute write,
                                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"catalog-prices"_s);
    _state = new CatalogPricesPanelState(std::move(execute), std::move(write), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // render() picks the page by index, so the order of the two addWidget calls matters: 0 is the
    // notice to save the article first, 1 is the list.
    _pages = new QStackedWidget;
    outer->addWidget(_pages);
    auto *saveFirst = catalogPlainLabel();
    saveFirst->setObjectName(u"catalog-prices-save-first"_s);
    vlRetranslate(saveFirst, [saveFirst] {
        saveFirst->setText(vlTr(u"Grave primeiro a ficha do artigo para definir os preços."_s));
    });
    _pages->addWidget(saveFirst);

    auto *list = new QWidget;
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(catalogPlainLabel(vlTr(u"Pesquisar"_s)));
    _search = new QLineEdit;
    _search->setObjectName(u"catalog-prices-search"_s);
    _search->setPlaceholderText(vlTr(u"Digite o texto a pesquisar"_s));
    connect(_search, &QLineEdit::textEdited, this, [this](const QString &text) { _state->setFilter(text); });
    layout->addWidget(_search);
    _error = catalogErrorLabel();
    layout->addWidget(_error);
    _progress = new QProgressBar;
    // A range of 0 to 0 makes the bar a running busy indicator without a percentage.
    _progress->setRange(0, 0);
    _progress->setFixedHeight(4);
    _progress->setTextVisible(false);
    layout->addWidget(_progress);
    // Nine value columns and a last one for the buttons. The kinds given to the fit below, and the
    // headers and cells in render(), follow this same order; a column added in one place must be
    // added in all of them.
    _table = new QTableWidget(0, 10);
    _table->setObjectName(u"catalog-prices-table"_s);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->verticalHeader()->hide();
    // Every value whole, the description giving way first; where even that is not enough, the
    // price, the discount and the row's keys stand pinned at the right. No taller than its rows,
    // so that NOVO and the paging keys stand right under them.
    VlTableFit::Options options;
    options.maxLines = 1;
    options.toRows = true;
    _fit = VlTableFit::attach(_table,
                              {{VlColumnKind::Fixed},
                               {VlColumnKind::Text},
                               {VlColumnKind::Fixed},
                               {VlColumnKind::Fixed},
                               {VlColumnKind::Amount},
                               {VlColumnKind::Amount},
                               {VlColumnKind::Fixed},
                               {VlColumnKind::Fixed},
                               {VlColumnKind::Fixed},
                               {VlColumnKind::Action}},
                              options);
    layout->addWidget(_table);
    _empty = catalogPlainLabel();
    layout->addWidget(_empty);
    auto *bar = new QHBoxLayout;
    bar->addWidget(catalogPlainLabel(vlTr(u"Regs/pág.:"_s)));
    _size = new QComboBox;
    for (int size : {10, 25, 50})
        _size->addItem(QString::number(size), size);
    // The item data carries the page size, and 0 stands for all rows. render() finds the entry
    // again by that number, so the translated text plays no part.
    _size->addItem(vlTr(u"Todos"_s), 0);
    connect(_size, &QComboBox::activated, this,
            [this](int index) { _state->setPageSize(_size->itemData(index).toInt()); });
    bar->addWidget(_size);
    _previous = new QPushButton;
    _previous->setObjectName(u"catalog-prices-previous"_s);
    _previous->setText(vlLabelOn(_previous, VlAction::PreviousPage));
    // Pages count from 0. Neither this key nor the next one checks the bounds itself: render()
    // disables them on the first and last page.
    connect(_previous, &QPushButton::clicked, this, [this] { _state->setPage(_state->shownPage() - 1); });
    _pageLabel = catalogPlainLabel();
    _next = new QPushButton;
    _next->setObjectName(u"catalog-prices-next"_s);
    _next->setText(vlLabelOn(_next, VlAction::NextPage));
    connect(_next, &QPushButton::clicked, this, [this] { _state->setPage(_state->shownPage() + 1); });
    _new = new QPushButton(vlTr(u"NOVO"_s));
    _new->setObjectName(u"catalog-prices-new"_s);
    connect(_new, &QPushButton::clicked, this, [this] { (void)_edit(std::nullopt); });
    bar->addWidget(_previous);
    bar->addWidget(_pageLabel);
    bar->addWidget(_next);
    bar->addStretch(1);
    bar->addWidget(_new);
    layout->addLayout(bar);
    // The page ends under the keys; any room left stays below them.
    layout->addStretch(1);
    _pages->addWidget(list);

    // A render replaces the buttons in the rows, so it is queued rather than run inside the
    // signal, where the button being clicked could be deleted during its own handler.
    connect(_state, &CatalogPricesPanelState::changed, this, &CatalogPricesPanel::queueRender);
    vlRetranslate(this, [this] { queueRender(); });
    // This one runs directly, so the widgets are in a valid state as soon as the constructor
    // returns.
    render();
}

void CatalogPricesPanel::setReference(const QString &reference)
{
    _state->setReference(reference);
    // If the state also signals a change for the new reference, both requests end in a single
    // render.
    queueRender();
}

QCoro::Task<> CatalogPricesPanel::_edit(std::optional<VlRow> rule)
{
    // One dialog at a time, and none while the state is busy. The guard is needed besides the
    // disabled buttons because _edit is public and can be called without them.
    if (_state->busy() || _editor)
        co_return;
    QPointer<CatalogPricesPanel> self(this);
    // The rule is copied, not moved, because the write below needs it again to tell which price is
    // changed. The dialog takes the rows as they are at this moment; later changes of the list do
    // not reach it.
    _editor = new CatalogPriceEditorDialog(rule, _state->rows(), this);
    QPointer<CatalogPriceEditorDialog> dialog(_editor);
    auto running = vlRunDialog(_editor);
    const int answer = co_await std::move(running);
    if (!self)
        co_return;
    // The result counts only if the dialog was accepted and still exists. Cancelling and a dialog
    // deleted in the meantime both give nullopt and write nothing.
    const auto result = answer == QDialog::Accepted && dialog ? dialog->result() : std::nullopt;
    // Cleared before the early return, so that cancelling also lets the next dialog open.
    _editor = nullptr;
    if (!result)
        co_return;
    // A rule without value marks a new price; with one, the result changes that rule.
    auto writing = _state->_write(std::move(rule), *result);
    co_await std::move(writing);
}

QCoro::Task<> CatalogPricesPanel::_delete(VlRow rule)
{
    if (_state->busy())
        co_return;
    QPointer<CatalogPricesPanel> self(this);
    auto *question = new QMessageBox(QMessageBox::Question, vlTr(u"Eliminar preço"_s), vlTr(u"Eliminar este preço?"_s),
                                     QMessageBox::NoButton, this);
    question->setTextFormat(Qt::PlainText);
    question->addButton(vlTr(u"Cancelar"_s), QMessageBox::RejectRole);
    QPushButton *remove = question->addButton(vlTr(u"Eliminar"_s), QMessageBox::AcceptRole);
    // Only "Eliminar" deletes: a message box's result does not tell its own buttons apart.
    auto confirmed = std::make_shared<bool>(false);
    // The flag is shared by the handler and the coroutine, so it stays valid whichever of them
    // ends first. Cancelar, Esc and closing the window leave it false.
    connect(remove, &QPushButton::clicked, question, [confirmed] { *confirmed = true; });
    auto asking = vlRunDialog(question);
    co_await std::move(asking);
    if (!self || !*confirmed)
        co_return;
    auto deleting = _state->_deleteRule(std::move(rule));
    co_await std::move(deleting);
}

void CatalogPricesPanel::queueRender()
{
    if (_renderQueued)
        return;
    // The flag stays up until the render runs: three changes in one turn of the event loop queue
    // one call and rebuild the table once. With this as context, Qt drops the call if the panel is
    // destroyed first.
    _renderQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { render(); }, Qt::QueuedConnection);
}

void CatalogPricesPanel::render()
{
    // Lowered first, so that a change arising during the render queues another one instead of
    // being lost.
    _renderQueued = false;
    _pages->setCurrentIndex(_state->reference().isEmpty() ? 0 : 1);
    const bool busy = _state->busy();
    const auto error = _state->error();
    _error->setText(error ? shownError(*error) : QString());
    _error->setVisible(error.has_value());
    _progress->setVisible(busy);
    // The headers are set at every render, which lets them follow a change of language; the column
    // of buttons has no title.
    _table->setHorizontalHeaderLabels({vlTr(u"Tipo"_s), vlTr(u"Descrição"_s), vlTr(u"Início do intervalo"_s),
                                       vlTr(u"Fim do intervalo"_s), vlTr(u"Preço"_s), vlTr(u"Desc.%"_s),
                                       vlTr(u"Data início"_s), vlTr(u"Data fim"_s), vlTr(u"Dias"_s), QString()});
    const VlRows rows = _state->pageRows();
    _table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const VlRow &row = rows.at(r);
        const QStringList cells{CatalogPricesPanelState::typeLabel(row),
                                row.value(u"Descricao"_s).trimmed(),
                                row.value(u"Inicio"_s).trimmed(),
                                row.value(u"Fim"_s).trimmed(),
                                CatalogPricesPanelState::moneyText(row.value(u"Preco_Venda"_s)),
                                CatalogPricesPanelState::moneyText(row.value(u"Desconto"_s)),
                                row.value(u"Data_Inicio"_s).trimmed(),
                                row.value(u"Data_Fim"_s).trimmed(),
                                CatalogPricesPanelState::daysText(row.value(u"Dia"_s))};
        for (int c = 0; c < cells.size(); ++c) {
            // One line of the server's text in each cell.
            auto *item = new QTableWidgetItem(vlOutsideLine(cells.at(c)));
            // Columns 4 and 5 are the price and the discount, aligned right so that their digits
            // line up.
            if (c == 4 || c == 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            _table->setItem(r, c, item);
        }
        auto *actions = new QWidget;
        auto *line = new QHBoxLayout(actions);
        line->setContentsMargins(2, 0, 2, 0);
        auto *remove = new QToolButton;
        remove->setText(u"✕"_s);
        remove->setToolTip(vlTr(u"Eliminar"_s));
        // Matches the guards in _delete and _edit, which return without doing anything while the
        // state is busy.
        remove->setEnabled(!busy);
        // The row is captured as a copy. The rows belong to this call of render(), so a reference
        // would dangle by the time of the click.
        connect(remove, &QToolButton::clicked, this, [this, row] { (void)_delete(row); });
        auto *change = new QToolButton;
        change->setText(u"✎"_s);
        change->setToolTip(vlTr(u"Alterar"_s));
        change->setEnabled(!busy);
        connect(change, &QToolButton::clicked, this, [this, row] { (void)_edit(row); });
        line->addWidget(remove);
        line->addWidget(change);
        _fit->setCellWidget(r, 9, actions);
    }
    // Comes after the last cell, because the table is kept as high as its rows.
    _fit->refit();
    // The message waits until the state is no longer busy, so that a running load does not look
    // like an empty list. It tests the filtered rows, so a search without a match shows it too.
    _empty->setText(!busy && _state->filteredRows().isEmpty() ? vlTr(u"Nenhum preço encontrado"_s) : QString());
    _empty->setVisible(!_empty->text().isEmpty());
    _size->setCurrentIndex(_size->findData(_state->pageSizeChoice()));
    _previous->setEnabled(_state->shownPage() > 0);
    // The page counted from 0 is shown from 1: page 0 reads "1".
    _pageLabel->setText(QString::number(_state->shownPage() + 1));
    _next->setEnabled(_state->shownPage() < _state->lastPage());
    _new->setEnabled(!busy);
}
