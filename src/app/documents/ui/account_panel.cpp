/*
 * Shows the current account of a customer: a filter panel on top and a grid of movements that the
 * panel creates and hands out through results(). User input goes to VlAccountFilters, and the
 * panel is redrawn from the filters' state whenever they or the list loader report a change, so
 * the widgets hold no state of their own that matters. The grid listens to the same loader and
 * rebuilds its table only when the rows or the running print differ from what it last drew.
 * Long-running flows guard against the panel being closed while they wait.
 */
#include "documents/ui/account_panel.h"

#include "documents/finance_rows.h"
#include "documents/ui/document_preview_dialog.h"
#include "documents/ui/document_search_company_header.h"
#include "documents/ui/finance_row_actions.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_date_dialog.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_outside_choices.h"
#include "foundation/ui/vl_table_fit.h"
#include "workspace/ui/vl_filter_panel.h"
#include "workspace/vl_account_filters.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_module_table.h"
#include "workspace/workspace_printer.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// The widest a choice of the server's is shown in a drop-down.
constexpr int choiceWidth = 320;
} // namespace

namespace {

constexpr int kRowHeight = 56;
constexpr int kStatusWidth = 96;

// Numbers are aligned right so their digits line up; other text goes left. Shading is set on each
// item because the caller decides it by row.
QTableWidgetItem *cell(const QString &text, bool numeric, bool shaded)
{
    // One line of the server's text, held to a cell's bounds: the table fits its columns to
    // every cell, and a line's worth of ideographs held it a second.
    auto *item = new QTableWidgetItem(vlOutsideLine(text, VlOutsideText::cellCharacters));
    item->setTextAlignment(numeric ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    if (shaded)
        item->setBackground(QColor(0xF3, 0xF6, 0xFA));
    return item;
}

} // namespace

// Builds the table once and leaves its content to render(). The printer is passed as a function
// and asked for at each use, so it may be absent or change during the grid's life.
VlAccountGrid::VlAccountGrid(VlListLoader *loader, std::function<WorkspacePrinter *()> printer, QWidget *parent)
    : QWidget(parent), _loader(loader), _printer(std::move(printer))
{
    setObjectName(u"account-grid"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *line = new QHBoxLayout;
    line->setObjectName(u"account-results-line"_s);
    _count = new QLabel;
    _count->setObjectName(u"account-results-count"_s);
    line->addWidget(_count);
    line->addStretch(1);
    line->addWidget(new FinanceStatusLegend);
    layout->addLayout(line);
    _table = new QTableWidget;
    _table->setObjectName(u"account-grid-table"_s);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->verticalHeader()->hide();
    _table->horizontalHeader()->setSectionsClickable(false);
    _table->setFrameShape(QFrame::NoFrame);
    // The dates and amounts whole, the description giving way first; where even that is not
    // enough, the debit, credit and running balance stand pinned at the right with the row's
    // state and print key, and the rest scrolls sideways.
    QList<VlColumnSpec> kinds;
    // One kind per column, in the order render() fills them: the module's columns, then the status
    // column. Both places read _moduleColumns, and a column added to only one of them would shift
    // the widths. Numeric wins over a set width, and a column with neither is treated as text.
    for (const VlTableColumn &column : VlModuleTable::_moduleColumns(VlModule::CurrentAccount))
        kinds.append({column.numeric ? VlColumnKind::Amount : column.width ? VlColumnKind::Fixed : VlColumnKind::Text});
    kinds.append({VlColumnKind::Action, kStatusWidth});
    VlTableFit::Options options;
    options.rowHeight = kRowHeight;
    options.toRows = true;
    _fit = VlTableFit::attach(_table, kinds, options);
    layout->addWidget(_table);
    layout->addStretch(1);
    connect(loader, &VlListLoader::changed, this, &VlAccountGrid::render);
    vlRetranslate(this, [this] {
        _shown.clear();
        render();
    });
}

// Redraws the result count each time but the table only when needed, since rebuilding it creates
// an item per cell and a widget per row.
void VlAccountGrid::render()
{
    const VelmoraRows &rows = _loader->rows();
    // Set before the early return below, because the total can change while the loaded rows stay
    // the same.
    _count->setText(
        vlTr(u"{p0} de {p1} resultados"_s, {std::nullopt, {{u"p0"_s, int(rows.size())}, {u"p1"_s, _loader->total()}}}));
    WorkspacePrinter *printer = _printer ? _printer() : nullptr;
    const std::optional<QString> printing = printer ? printer->printKeyInProgress() : std::nullopt;
    // The column count covers the first pass: an empty list equals the empty _shown, yet the
    // headers still have to be made.
    if (rows == _shown && printing == _shownKey && _table->columnCount() > 0)
        return;
    _shown = rows;
    _shownKey = printing;
    const QList<VlTableColumn> columns = VlModuleTable::_moduleColumns(VlModule::CurrentAccount);
    // The status column comes after the module's columns, so its index equals their number: with 7
    // columns it is index 7 and the table has 8.
    const int status = int(columns.size());
    _table->clear();
    _table->setColumnCount(status + 1);
    _table->setRowCount(int(rows.size()));
    for (int c = 0; c < columns.size(); ++c)
        _table->setHorizontalHeaderItem(
            c, new QTableWidgetItem(VlModuleTable::headerText(VlModule::CurrentAccount, columns.at(c))));
    auto *statusHeader = new QTableWidgetItem(vlTr(u"Estado / imprimir"_s));
    QFont small = statusHeader->font();
    // A header of 10 pt becomes 8 pt, so the longer caption fits the narrow status column.
    small.setPointSizeF(small.pointSizeF() * 0.8);
    statusHeader->setFont(small);
    _table->setHorizontalHeaderItem(status, statusHeader);
    for (int r = 0; r < rows.size(); ++r) {
        const VelmoraRow &row = rows.at(r);
        // Counting starts at 0, so the first, third and fifth rows are shaded.
        const bool shaded = r % 2 == 0;
        for (int c = 0; c < columns.size(); ++c)
            _table->setItem(r, c,
                            cell(VlModuleTable::_tableValue(VlModule::CurrentAccount, row, columns.at(c)),
                                 columns.at(c).numeric, shaded));
        const QPointer<VlAccountGrid> self(this);
        // The click handler keeps its own copy of the row, as the loader may have replaced its
        // rows by then. It looks up the printer at the moment of the click and does nothing if the
        // grid or printer is gone.
        auto *actions = new FinanceRowActions(row, true, printing && *printing == financePrintKey(row), [self, row] {
            WorkspacePrinter *p = self && self->_printer ? self->_printer() : nullptr;
            if (p)
                (void)p->_printFinanceDocument(row);
        });
        // While any document is printing, the print button of every row is disabled, not just that
        // of the row concerned. A row may have no such button, hence the test.
        if (printing)
            if (QToolButton *button = actions->printButton())
                button->setEnabled(false);
        _fit->setCellWidget(r, status, actions);
    }
    // Runs once all cells and row widgets are in place, because the column widths depend on their
    // content.
    _fit->refit();
}

// Builds the two blocks of filters, then the grid, then the connections. The first render() comes
// last because it touches nearly every widget made here. The filters object is a child of the
// panel and goes away with it.
VlAccountPanel::VlAccountPanel(const VlModulePanelContext &context, QWidget *parent)
    : VlModulePanel(parent), _context(context),
      _filters(new VlAccountFilters(context.requests, context.session, context.loader, this))
{
    setObjectName(u"account-filter-panel"_s);
    auto *content = new QWidget;
    _blocks = new QBoxLayout(QBoxLayout::LeftToRight, content);
    _blocks->setContentsMargins(0, 0, 0, 0);
    // arrange() subtracts this same 18 when it works out the width of one block; change both
    // together.
    _blocks->setSpacing(18);

    auto *first = new QWidget;
    auto *firstLayout = new QVBoxLayout(first);
    firstLayout->setContentsMargins(0, 0, 0, 0);
    // Filled by render() from the filters' company data; nothing is set here.
    _header = new DocumentSearchCompanyHeader;
    firstLayout->addWidget(_header);
    auto *period = new QHBoxLayout;
    period->addWidget(dateField(_start, vlTrNoop(u"Data inicial"_s), true));
    period->addWidget(dateField(_end, vlTrNoop(u"Data final"_s), false));
    auto *currencyBox = new QWidget;
    currencyBox->setFixedWidth(160);
    auto *currencyLayout = new QVBoxLayout(currencyBox);
    currencyLayout->setContentsMargins(0, 0, 0, 0);
    auto *currencyLabel = new QLabel;
    vlRetranslate(currencyLabel, [currencyLabel] { currencyLabel->setText(vlTr(u"Moeda"_s)); });
    currencyLayout->addWidget(currencyLabel);
    auto *currencyRow = new QHBoxLayout;
    _currency = new QComboBox;
    _currency->setObjectName(u"account-currency"_s);
    _currency->setMinimumHeight(40);
    _currencyBusy = new VlBusyRing;
    currencyRow->addWidget(_currency, 1);
    currencyRow->addWidget(_currencyBusy);
    currencyLayout->addLayout(currencyRow);
    // activated is emitted for a choice made by the user, not for setCurrentIndex, so refilling
    // the list in render() is not taken for a new choice. The item's data is the currency code
    // that goes to the filters.
    connect(_currency, &QComboBox::activated, this,
            [this](int index) { _filters->_changeAccountCurrency(_currency->itemData(index).toString()); });
    period->addWidget(currencyBox);
    period->addStretch(1);
    firstLayout->addLayout(period);
    firstLayout->addStretch(1);
    _blocks->addWidget(first, 1);

    auto *second = new QWidget;
    auto *secondLayout = new QVBoxLayout(second);
    secondLayout->setContentsMargins(0, 0, 0, 0);
    _customerRow = new QBoxLayout(QBoxLayout::LeftToRight);
    auto *customerBox = new QWidget;
    auto *customerLayout = new QHBoxLayout(customerBox);
    customerLayout->setContentsMargins(0, 0, 0, 0);
    // Starts empty; render() supplies the customers, the chosen code and the change handler.
    _customer = new VlValueList(vlTrNoop(u"Cliente"_s), std::nullopt, {}, {});
    _customer->setObjectName(u"account-customer"_s);
    _customerRefresh = new QToolButton;
    _customerRefresh->setObjectName(u"account-customer-refresh"_s);
    _customerRefresh->setIcon(vlLineIcon(u"refresh"_s));
    _customerRefresh->setMinimumSize(44, 44);
    _customerRefresh->setAutoRaise(true);
    _customerBusy = new VlBusyRing;
    // Reloads the customers through the same flow runner as search and print, tied to the list
    // loader.
    connect(_customerRefresh, &QToolButton::clicked, this,
            [this] { vlRunPanelFlow(_context.loader, _filters->_prepareAccountCurrent()); });
    customerLayout->addWidget(_customer, 1);
    customerLayout->addWidget(_customerRefresh, 0, Qt::AlignBottom);
    customerLayout->addWidget(_customerBusy, 0, Qt::AlignBottom);
    _customerRow->addWidget(customerBox, 1);
    auto *buttons = new QHBoxLayout;
    _search = vlButton(vlTrNoop(u"Pesquisar"_s), true);
    _search->setObjectName(u"account-search"_s);
    connect(_search, &QPushButton::clicked, this,
            [this] { vlRunPanelFlow(_context.loader, _filters->_searchAccount()); });
    _print = vlButton(vlTrNoop(u"Imprimir"_s), true, true);
    _print->setObjectName(u"account-print"_s);
    connect(_print, &QPushButton::clicked, this,
            [this] { vlRunPanelFlow(_context.loader, _filters->_printAccount()); });
    buttons->addWidget(_search);
    buttons->addWidget(_print);
    buttons->addStretch(1);
    _customerRow->addLayout(buttons);
    secondLayout->addLayout(_customerRow);
    auto *addressLabel = new QLabel;
    vlRetranslate(addressLabel, [addressLabel] { addressLabel->setText(vlTr(u"Morada"_s)); });
    secondLayout->addWidget(addressLabel);
    auto *addressRow = new QHBoxLayout;
    _address = new QComboBox;
    _address->setObjectName(u"account-address"_s);
    _address->setMinimumHeight(40);
    _addressBusy = new VlBusyRing;
    addressRow->addWidget(_address, 1);
    addressRow->addWidget(_addressBusy);
    secondLayout->addLayout(addressRow);
    // The item's data is the address code, or "%" for the entry that covers all addresses.
    connect(_address, &QComboBox::activated, this,
            [this](int index) { _filters->_changeAccountAddress(_address->itemData(index).toString()); });
    secondLayout->addStretch(1);
    _blocks->addWidget(second, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VlPaper(content));

    // The grid is not part of this panel's layout: results() hands it to the caller, who places
    // it.
    _grid = new VlAccountGrid(context.loader, context.printer);
    // Called by the filters when a print is to be shown. The guarded pointer turns the call into
    // nothing if the panel has been destroyed in the meantime.
    _filters->openPrint = [self = QPointer<VlAccountPanel>(this)](VlRow row) -> QCoro::Task<> {
        if (self)
            co_await openCurrentAccountPrint(self, std::move(row));
    };
    connect(_filters, &VlAccountFilters::changed, this, &VlAccountPanel::render);
    connect(context.loader, &VlListLoader::changed, this, &VlAccountPanel::render);
    vlRetranslate(this, [this] { render(); });
    render();
}

QWidget *VlAccountPanel::results() const
{
    return _grid;
}

// Creates a caption, an input and a calendar button, and stores the input in the member passed by
// reference, so _start and _end are valid only after this call. The label arrives untranslated and
// is translated again at each change of language.
QWidget *VlAccountPanel::dateField(QLineEdit *&field, const QString &label, bool start)
{
    auto *box = new QWidget;
    box->setFixedWidth(150);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel;
    vlRetranslate(caption, [caption, label] { caption->setText(vlTr(label)); });
    layout->addWidget(caption);
    auto *row = new QHBoxLayout;
    field = new QLineEdit;
    field->setObjectName(start ? u"account-start"_s : u"account-end"_s);
    field->setInputMethodHints(Qt::ImhDate);
    field->setMinimumHeight(40);
    auto *pick = new QToolButton;
    pick->setObjectName(start ? u"account-start-pick"_s : u"account-end-pick"_s);
    pick->setIcon(vlLineIcon(u"calendar"_s));
    pick->setAutoRaise(true);
    vlRetranslate(pick, [pick] { pick->setToolTip(vlTr(u"Escolher data"_s)); });
    row->addWidget(field, 1);
    row->addWidget(pick);
    layout->addLayout(row);
    QLineEdit *edit = field;
    // textEdited reports typing only, not setText, so the text that render() writes back does not
    // return here. What is typed goes to the filters as it stands, even half a date.
    connect(edit, &QLineEdit::textEdited, this, [this, start](const QString &text) {
        if (start)
            _filters->setStartDate(text);
        else
            _filters->setEndDate(text);
    });
    connect(pick, &QToolButton::clicked, this, [this, edit, start] {
        // The coroutine has no captures and takes all it needs as parameters. Parameters are kept
        // in its own frame, whereas captures would vanish with this temporary lambda at the first
        // wait.
        [](QPointer<VlAccountPanel> self, QPointer<QLineEdit> e, bool isStart) -> QCoro::Task<> {
            // Only the first ten characters count, so "2024-03-05T00:00:00" opens the dialog on
            // 2024-03-05. An empty or unreadable field opens it on today.
            const QDate given = QDate::fromString(e->text().trimmed().left(10), Qt::ISODate);
            const auto picked = co_await VlDateDialog::pick(self, given.isValid() ? given : VlClock::current().today(),
                                                            QDate(1900, 1, 1), QDate(2100, 1, 1));
            // The panel may have been closed while the dialog was open, and a cancelled dialog
            // gives no date; either way the filter stays as it was.
            if (!self || !picked)
                co_return;
            // The date goes to the filters and not to the field, which takes it from them in
            // render().
            const QString text = picked->toString(u"yyyy-MM-dd"_s);
            if (isStart)
                self->_filters->setStartDate(text);
            else
                self->_filters->setEndDate(text);
        }(this, edit, start);
    });
    return box;
}

void VlAccountPanel::selected()
{
    _filters->selected();
}

// The base class handles the event first, then the blocks are laid out for the new width.
void VlAccountPanel::resizeEvent(QResizeEvent *event)
{
    VlModulePanel::resizeEvent(event);
    arrange();
}

// From 1000 pixels the blocks stand side by side, each with half the width less the gap. The
// customer row follows the width of its block, not the panel's: at 1000 a block has 491 and the
// buttons drop below the customer, at 1058 it has 520 and they fit beside it, and at 999 the
// stacked block has the full 999 and they fit again.
void VlAccountPanel::arrange()
{
    _blocks->setDirection(width() >= 1000 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    const int blockWidth = width() >= 1000 ? (width() - 18) / 2 : width();
    _customerRow->setDirection(blockWidth >= 520 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Copies the whole state of the filters into the widgets. It may run at any moment, also while the
// user is typing, so it must not disturb input or set off change handlers.
void VlAccountPanel::render()
{
    _header->setHeader(_filters->companyHeader());
    // setText moves the cursor to the end, so a field that already shows the filter's text is left
    // alone; otherwise typing in the middle of a date would lose its place.
    if (_start->text() != _filters->startDate())
        _start->setText(_filters->startDate());
    if (_end->text() != _filters->endDate())
        _end->setText(_filters->endDate());

    {
        // Clearing and refilling changes the current index several times; the blocker keeps those
        // signals from reaching listeners.
        const QSignalBlocker block(_currency);
        _currency->clear();
        for (const VlLookupValue &value : _filters->currencies())
            VlOutsideChoices::add(_currency, value.description, value.code, choiceWidth);
        int index = _currency->findData(_filters->currency().trimmed());
        // A currency missing from the list falls back to EUR. If that is missing too, for instance
        // while the list is still empty, the index stays -1 and nothing is shown as chosen.
        if (index < 0)
            index = _currency->findData(u"EUR"_s);
        _currency->setCurrentIndex(index);
        _currency->setEnabled(!_filters->currenciesLoading());
        _currencyBusy->setVisible(_filters->currenciesLoading());
    }

    QList<VlValueListItem> customers;
    for (const VlLookupValue &value : _filters->customers())
        customers.append({value.code, value.description});
    const QString entity = _filters->entity().trimmed();
    // A code is passed on as chosen only when the customer list holds it; otherwise the list is
    // shown without a choice.
    const bool known = std::any_of(_filters->customers().begin(), _filters->customers().end(),
                                   [&entity](const VlLookupValue &v) { return v.code == entity; });
    _customer->rebuild(known ? std::optional<QString>(entity) : std::nullopt, customers);
    const QPointer<VlAccountFilters> filters(_filters);
    const QPointer<VlListLoader> loader(_context.loader);
    // While customers are loading the handler is empty, so no choice is acted on from a list about
    // to be replaced. Otherwise it holds guarded pointers, because it can outlive this call and is
    // replaced at the next render.
    _customer->setOnChanged(
        _filters->customersLoading() ? VlValueList::OnChanged() : [filters, loader](const QString &v) {
            if (filters)
                vlRunPanelFlow(loader, filters->_changeAccountEntity(v));
        });
    // The refresh button and the busy ring take turns in the same place, so a second refresh
    // cannot be started from here while one is running.
    _customerRefresh->setVisible(!_filters->customersLoading());
    _customerRefresh->setToolTip(vlTr(u"Atualizar entidades"_s));
    _customerBusy->setVisible(_filters->customersLoading());

    {
        const QSignalBlocker block(_address);
        _address->clear();
        // Added on every render, since clear() has removed it, and placed first so it stands above
        // the customer's own addresses.
        _address->addItem(vlTr(u"Todas"_s), u"%"_s);
        for (const VlLookupValue &value : _filters->addresses())
            VlOutsideChoices::add(_address, value.description, value.code, choiceWidth);
        const QString address = _filters->address().trimmed();
        // No address chosen gives -1, which makes the combo box show its placeholder. An address
        // that is not in the list ends the same way, because findData answers -1.
        _address->setCurrentIndex(address.isEmpty() ? -1 : _address->findData(address));
        _address->setPlaceholderText(vlTr(u"Selecione uma morada"_s));
        // Addresses belong to a customer, so the list stays closed until one is set.
        _address->setEnabled(!_filters->addressesLoading() && !entity.isEmpty());
        _addressBusy->setVisible(_filters->addressesLoading());
    }

    const bool loading = _context.loader->loading();
    _search->setEnabled(!loading);
    // Printing needs more than an idle list: no other print may be running, and the filters must
    // be able to give complete print parameters.
    _print->setEnabled(!loading && !_filters->printing() && _filters->printParameters().has_value());
    // Repeated here because render() also runs without a resize, as at the end of construction.
    arrange();
}
