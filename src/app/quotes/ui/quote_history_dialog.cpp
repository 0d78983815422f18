/*
 * Draws one page of the quote history and sends what the user does to _QuoteHistoryDialogState,
 * which holds the rows, filter, sort order, page, busy flag and error. Clicks and edits change
 * that state; its changed signal comes back through scheduleRender(), and render() rebuilds the
 * table from the state. Work started from a button goes through later(), so that it begins after
 * the click has been delivered. The widgets keep no data of their own that render() relies on.
 */
#include "quotes/ui/quote_history_dialog.h"

#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_outside_label.h"
#include "foundation/ui/vl_table_fit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// A row holds the quote's number over its state, and the row's keys.
constexpr int kRowHeight = 48;

// Plain text is forced because QLabel otherwise guesses the format and would render markup found
// in an error or other outside text.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QTableWidgetItem *textItem(const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    // Enabled without the selectable or editable flag: the cell is drawn normally but cannot be
    // selected or typed into.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}
} // namespace

// The state is a child of this widget and is destroyed with it. The constructor builds the
// widgets, connects the state's signal, draws once and then starts the first load.
QuoteHistoryDialog::QuoteHistoryDialog(QuoteHistoryActions actions, QWidget *parent)
    : QWidget(parent), _state(new _QuoteHistoryDialogState(std::move(actions), this))
{
    setObjectName(u"quote-history"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _error = plainLabel(QString(), this);
    _error->setObjectName(u"quote-history-error"_s);
    _error->setWordWrap(true);
    _error->setStyleSheet(u"color:#B3261E;"_s);
    column->addWidget(_error);
    _progress = new QProgressBar(this);
    // An empty range makes the bar run without showing a percentage, as the length of a load is
    // not known.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    // Its room is kept while hidden, so the search and the list do not jump as a load starts and ends.
    QSizePolicy keepRoom = _progress->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    _progress->setSizePolicy(keepRoom);
    column->addWidget(_progress);
    _search = new QLineEdit(this);
    _search->setObjectName(u"quote-history-search"_s);
    _search->setPlaceholderText(vlTr(u"Pesquisar"_s));
    _search->addAction(vlLineIcon(u"search"_s), QLineEdit::LeadingPosition);
    _search->setMinimumHeight(40);
    // textEdited fires for the user's typing only, so setting the text from code would not change
    // the filter.
    connect(_search, &QLineEdit::textEdited, this, [this](const QString &text) { _state->setFilter(text); });
    column->addWidget(_search);
    _empty = plainLabel(vlTr(u"Sem orçamentos."_s), this);
    _empty->setObjectName(u"quote-history-empty"_s);
    column->addWidget(_empty);

    auto *header = new QHBoxLayout;
    auto *title = plainLabel(vlTr(u"Histórico de orçamentos"_s), this);
    title->setStyleSheet(u"font-size:16px; font-weight:600;"_s);
    header->addWidget(title, 1);
    _refresh = new QToolButton(this);
    _refresh->setObjectName(u"quote-history-refresh"_s);
    _refresh->setIcon(vlLineIcon(u"refresh"_s));
    _refresh->setToolTip(vlTr(u"Atualizar"_s));
    _refresh->setMinimumSize(40, 40);
    connect(_refresh, &QToolButton::clicked, this, [this] { later([this] { return _state->load(); }); });
    header->addWidget(_refresh);
    column->addLayout(header);

    // The column positions are fixed by number elsewhere: the kinds given to VlTableFit, the sort
    // limit of 5, the cells set in render() and column 6 in rowButtons(). Moving or adding a
    // column means changing them all together.
    _table = new QTableWidget(0, 7, this);
    _table->setObjectName(u"quote-history-table"_s);
    _table->setHorizontalHeaderLabels({vlTr(u"Estado"_s), vlTr(u"Orçamento"_s), vlTr(u"Data"_s), vlTr(u"Valor"_s),
                                       vlTr(u"Janelas"_s), vlTr(u"Comunicação"_s), vlTr(u"Ações"_s)});
    _table->verticalHeader()->hide();
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setWordWrap(true);
    _table->horizontalHeader()->setSectionsClickable(true);
    // The quote's number first and whole, the communication giving way, and in a narrow window
    // the value, the windows and the row's keys pinned at the right while the rest scrolls.
    VlTableFit::Options options;
    options.rowHeight = kRowHeight;
    _fit = VlTableFit::attach(_table,
                              {{VlColumnKind::Fixed},
                               {VlColumnKind::Key},
                               {VlColumnKind::Fixed},
                               {VlColumnKind::Amount},
                               {VlColumnKind::Amount},
                               {VlColumnKind::Text},
                               {VlColumnKind::Action}},
                              options);
    connect(_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Sections 0 to 4 sort; the communication (5) and the row's keys (6) ignore the click.
        if (section < 5)
            _state->sortBy(section);
    });
    column->addWidget(_table, 1);

    auto *pager = new QHBoxLayout;
    pager->addStretch(1);
    _range = plainLabel(QString(), this);
    _range->setObjectName(u"quote-history-range"_s);
    pager->addWidget(_range);
    _previous = new QToolButton(this);
    _previous->setArrowType(Qt::LeftArrow);
    _previous->setMinimumSize(40, 40);
    connect(_previous, &QToolButton::clicked, this, [this] { _state->setPage(_state->page - 1); });
    _next = new QToolButton(this);
    _next->setArrowType(Qt::RightArrow);
    _next->setMinimumSize(40, 40);
    connect(_next, &QToolButton::clicked, this, [this] { _state->setPage(_state->page + 1); });
    pager->addWidget(_previous);
    pager->addWidget(_next);
    column->addLayout(pager);

    // Connected before load() starts, so a change made early in the load is not missed. The
    // render() in between shows the widgets in their initial state.
    connect(_state, &_QuoteHistoryDialogState::changed, this, &QuoteHistoryDialog::scheduleRender);
    render();
    vlDetach(_state->load());
}

// Runs the action from the event loop, once the click's own handling has returned. With this
// widget as the timer's context, an action still waiting is dropped if the widget is destroyed
// first.
void QuoteHistoryDialog::later(std::function<QCoro::Task<>()> action)
{
    // The tapped button lives in the table that the action's first change rebuilds.
    // The flow holds its own copy of the action for as long as it runs.
    QTimer::singleShot(0, this, [action = std::move(action)] {
        // The lambda captures nothing and takes the action as a parameter, because parameters are
        // copied into the coroutine's frame while captures stay in the closure, which may be gone
        // after the first suspension. Holding the action also keeps alive what it captured.
        vlDetach([](std::function<QCoro::Task<>()> held) -> QCoro::Task<> {
            auto running = held();
            co_await std::move(running);
        }(action));
    });
}

void QuoteHistoryDialog::scheduleRender()
{
    _render.request();
}

// The row counts within the page shown, not the whole list. A row with a cut sheet has five
// buttons, any other four, so the billing button's index varies.
QList<QAbstractButton *> QuoteHistoryDialog::rowButtons(int row) const
{
    QWidget *cell = _fit->cellWidget(row, 6);
    return cell ? cell->findChildren<QAbstractButton *>() : QList<QAbstractButton *>();
}

// Builds the keys of one row. Each handler copies the row itself rather than its index, so a click
// acts on the quote that was drawn even if sorting, filtering or paging has since moved it.
QWidget *QuoteHistoryDialog::actionsCell(const VelmoraRow &row)
{
    auto *cell = new QWidget;
    auto *line = new QHBoxLayout(cell);
    line->setContentsMargins(2, 2, 2, 2);
    line->setSpacing(4);
    // Read once for the whole cell; the buttons follow a later change of the flag only when
    // render() builds the cell again.
    const bool busy = _state->busy;
    const auto icon = [this, cell, line, busy](const QString &name, const QString &tip,
                                               std::function<QCoro::Task<>()> action) {
        auto *button = new QToolButton(cell);
        button->setIcon(vlLineIcon(name));
        button->setToolTip(vlTr(tip));
        button->setAccessibleName(button->toolTip());
        button->setMinimumSize(36, 36);
        button->setEnabled(!busy);
        connect(button, &QToolButton::clicked, this, [this, action] { later(action); });
        line->addWidget(button);
    };
    // Actions run after the click, so each checks this guarded pointer before touching the state.
    QPointer<_QuoteHistoryDialogState> state(_state);
    // Makes an action out of a pointer to one of the QuoteHistoryActions members. The member is
    // looked up when the action runs, and the call is wrapped in the state's run(); choose() and
    // bill() are called on the state directly instead.
    const auto runAction = [state, row](auto member) {
        return [state, row, member]() -> QCoro::Task<> {
            if (!state)
                co_return;
            const auto &act = state->actions().*member;
            auto running = state->run([act, row]() -> QCoro::Task<> {
                // A member that was never set makes the key do nothing; calling an empty
                // std::function would throw.
                if (!act)
                    co_return;
                auto acting = act(row);
                co_await std::move(acting);
            });
            co_await std::move(running);
        };
    };
    icon(u"pdf-file"_s, u"Ver PDF"_s, runAction(&QuoteHistoryActions::showPdf));
    icon(u"eye"_s, u"Consultar"_s, [state, row]() -> QCoro::Task<> {
        if (!state)
            co_return;
        auto choosing = state->choose(row, false);
        co_await std::move(choosing);
    });
    icon(u"document"_s, u"Copiar para novo"_s, [state, row]() -> QCoro::Task<> {
        if (!state)
            co_return;
        auto choosing = state->choose(row, true);
        co_await std::move(choosing);
    });
    // The key is left out, not disabled, when the row names no cut file.
    if (!row.value(u"Corte_Ficheiro").isEmpty())
        icon(u"window"_s, u"Folha de corte"_s, runAction(&QuoteHistoryActions::openCutSheet));
    auto *bill = new QPushButton(vlLineIcon(u"long-receipt"_s), vlTr(_QuoteHistoryDialogState::billingText(row)), cell);
    bill->setObjectName(u"quote-history-bill"_s);
    bill->setMinimumHeight(36);
    // The caption and the enabled state both come from the row, so a quote that cannot be billed
    // still shows its billing text on a disabled button.
    bill->setEnabled(!busy && _QuoteHistoryDialogState::canBill(row));
    connect(bill, &QPushButton::clicked, this, [this, state, row] {
        later([state, row]() -> QCoro::Task<> {
            if (!state)
                co_return;
            auto billing = state->bill(row);
            co_await std::move(billing);
        });
    });
    line->addWidget(bill);
    return cell;
}

// Redraws everything from the state and is the one place where the table is filled. Cell widgets
// are made anew each time, so no pointer to a row's button should be kept across a call.
void QuoteHistoryDialog::render()
{
    const bool busy = _state->busy;
    _error->setVisible(_state->error.has_value());
    _error->setText(_state->error.value_or(QString()));
    _progress->setVisible(busy);
    // Looks at rows and not at shown(), the list the range below counts. While busy the text stays
    // hidden, so a running load is not reported as an empty history.
    _empty->setVisible(!busy && _state->rows.isEmpty());
    _refresh->setEnabled(!busy);
    const VelmoraRows rows = _state->pageRows();
    _table->clearContents();
    _table->setRowCount(int(rows.size()));
    const auto numeric = Qt::AlignRight | Qt::AlignVCenter;
    for (int i = 0; i < rows.size(); ++i) {
        const VelmoraRow &row = rows.at(i);
        // The mark depends on the Anulado flag alone; the wording of Estado appears under the
        // number in the next column and does not affect it.
        const bool cancelled = _QuoteHistoryDialogState::flag(row, u"Anulado"_s);
        auto *mark = plainLabel(cancelled ? u"✖"_s : u"✔"_s, nullptr);
        mark->setObjectName(u"quote-history-mark"_s);
        mark->setAlignment(Qt::AlignCenter);
        mark->setToolTip(cancelled ? vlTr(u"Anulado"_s) : vlTr(u"OK"_s));
        mark->setStyleSheet(cancelled ? u"color:#C62828; font-size:18px;"_s : u"color:#2E7D32; font-size:18px;"_s);
        _fit->setCellWidget(i, 0, mark);
        // The number semi-bold over the quote's state, small; both plain text (the state is the server's).
        const QString number = _QuoteHistoryDialogState::quoteNumber(row);
        const QString state = vlTr(row.value(u"Estado"));
        auto *cell = new QWidget;
        cell->setObjectName(u"quote-history-number"_s);
        // The two labels are read as one name, number first, each part passed through
        // vlOutsideLine() before the line break is put between them.
        cell->setAccessibleName(vlOutsideLine(number) + u'\n' + vlOutsideLine(state));
        auto *lines = new QVBoxLayout(cell);
        lines->setContentsMargins(4, 2, 4, 2);
        lines->setSpacing(0);
        auto *numberLabel = new VlOutsideLabel(cell);
        numberLabel->setStyleSheet(u"font-weight:600;"_s);
        numberLabel->setOutsideText(number);
        auto *stateLabel = new VlOutsideLabel(cell);
        stateLabel->setObjectName(u"quote-history-state"_s);
        stateLabel->setStyleSheet(u"font-size:11px;"_s);
        stateLabel->setOutsideText(state);
        lines->addWidget(numberLabel);
        lines->addWidget(stateLabel);
        _fit->setCellWidget(i, 1, cell);
        _table->setItem(i, 2, textItem(_QuoteHistoryDialogState::dateText(row)));
        _table->setItem(i, 3, textItem(_QuoteHistoryDialogState::valueText(row), numeric));
        _table->setItem(i, 4, textItem(_QuoteHistoryDialogState::windowsText(row), numeric));
        // The communication's state and company may be the server's words: a cell's line.
        _table->setItem(
            i, 5, textItem(vlOutsideLine(_QuoteHistoryDialogState::communication(row), VlOutsideText::cellCharacters)));
        _fit->setCellWidget(i, 6, actionsCell(row));
    }
    const qsizetype total = _state->shown().size();
    // Pages count from 0 and the range from 1. With 45 quotes and a page size of 20, page 1 gives
    // first = 20 and shows "21–40 / 45"; page 2 holds 5 rows and shows "41–45 / 45". With nothing
    // to show the text is empty.
    const qsizetype first = qsizetype(_state->page) * _state->pageSize();
    _range->setText(total ? u"%1–%2 / %3"_s.arg(first + 1).arg(first + rows.size()).arg(total) : QString());
    _previous->setEnabled(_state->page > 0);
    // With three pages, page 1 allows a step forward (2 < 3) and page 2 does not (3 < 3 is false).
    _next->setEnabled(_state->page + 1 < _state->pageCount());
    _table->horizontalHeader()->setSortIndicatorShown(true);
    // This only moves the arrow, since the rows already come ordered from the state. The sort
    // handler listens to sectionClicked, which setting the indicator does not emit, so drawing
    // cannot start another sort.
    _table->horizontalHeader()->setSortIndicator(_state->sortColumn,
                                                 _state->ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Comes last, when the new cells and their texts are in place to be fitted.
    _fit->refit();
}
