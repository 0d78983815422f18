/*
 * Builds the document search screen: a filter form that rearranges itself by width, and a result
 * table with local filter, sorting, paging and print buttons. The panel renders when the filters,
 * the loader or the printer report a change, and hands rows, total and busy state to the results.
 * These keep an index of cell texts, derive from it the positions of the rows to show, and draw
 * one page of them. When they need more rows they ask through a callback, and the rows come back
 * through setData(). A new search generation resets filter, sorting and page.
 */
#include "documents/ui/document_search_panel.h"

#include "documents/finance_rows.h"
#include "documents/ui/document_search_company_header.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/localisation/document_amount_label.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_cell_delegate.h"
#include "foundation/ui/vl_date_dialog.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_table_fit.h"
#include "workspace/ui/vl_filter_panel.h"
#include "workspace/vl_document_search_filters.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_module_table.h"
#include "workspace/workspace_printer.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStateWidth = 38;
constexpr int kPdfWidth = 48;
constexpr int kRowHeight = 44;

// Runs a table flow from a tap; a failure of the rows request has already shown in the list.
void runQuietly(QCoro::Task<> task)
{
    // The task is a parameter of the inner coroutine, so it lives in that frame until the flow has
    // ended.
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(std::move(task));
}

// The box becomes the parent of the widgets. It has no parent itself until the caller places it.
QWidget *column(std::initializer_list<QWidget *> widgets)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    return box;
}

} // namespace

// ---------------------------------------------------------------- filters layout

DocumentSearchFiltersLayout::DocumentSearchFiltersLayout(QWidget *header, QWidget *startDate, QWidget *endDate,
                                                         QWidget *currency, QWidget *customer, QWidget *documentType,
                                                         QWidget *number, QWidget *searchButton, QWidget *parent)
    : QWidget(parent), _header(header), _start(startDate), _end(endDate), _currency(currency), _customer(customer),
      _type(documentType), _number(number), _search(searchButton)
{
    setObjectName(u"document-search-filters"_s);
    for (QWidget *w : {_header, _start, _end, _currency, _customer, _type, _number, _search})
        w->setParent(this);
    _to = new QLabel(this);
    _to->setFixedWidth(34);
    _to->setAlignment(Qt::AlignCenter);
    vlRetranslate(_to, [this] { _to->setText(vlTr(u"· a"_s)); });
    _search->setFixedWidth(128);
    // The real width is not known yet, so the form starts in the two-column arrangement;
    // resizeEvent() corrects it.
    arrangeFor(1024);
}

// At 900 all three are set. At 500 there is one column, with the dates in a row and the type
// beside the number; at 400 only the dates are in a row; at 300 everything is stacked.
DocumentSearchFiltersLayout::Mode DocumentSearchFiltersLayout::modeFor(int width)
{
    Mode mode;
    mode.twoColumns = width >= 800;
    mode.datesInRow = mode.twoColumns || width >= 336;
    mode.typeBesideNumber = width >= 460;
    return mode;
}

int DocumentSearchFiltersLayout::leftWidth(int width)
{
    // The 24 is the gap between the columns. A width of 800 gives 325, raised to 336, the width
    // from which modeFor() puts the dates in a row; 1024 gives 420; 1200 gives 493, cut to 460.
    return std::clamp(int((width - 24) * 0.42), 336, 460);
}

void DocumentSearchFiltersLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeFor(width());
}

// Builds the wrappers and layouts anew only when the mode changes, while the controls themselves
// live on with their contents. Most resizes stop at the comparison below.
void DocumentSearchFiltersLayout::arrangeFor(int width)
{
    _mode = modeFor(width);
    if (_arranged && *_arranged == _mode) {
        // Within the same mode only the left column's fixed width depends on the exact width.
        if (_left && _mode.twoColumns)
            _left->setFixedWidth(leftWidth(width));
        return;
    }
    _arranged = _mode;
    // The controls come back to this widget before the wrappers of the previous arrangement go.
    for (QWidget *w :
         {_header, _start, _end, _currency, _customer, _type, _number, _search, static_cast<QWidget *>(_to)})
        w->setParent(this);
    // A widget holds one layout at a time, so the old one has to go before the new one is
    // installed. Deleting a layout does not delete the widgets in it.
    delete layout();
    // Innermost first: the dates sit inside the left column.
    for (auto it = _wrappers.crbegin(); it != _wrappers.crend(); ++it)
        delete *it;
    _wrappers.clear();
    _left = nullptr;

    auto *dates = new QWidget(this);
    dates->setObjectName(u"document-search-dates"_s);
    auto *datesLayout = new QBoxLayout(_mode.datesInRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, dates);
    datesLayout->setContentsMargins(0, 0, 0, 0);
    datesLayout->addWidget(_start, 1);
    if (_mode.datesInRow)
        datesLayout->addWidget(_to, 0, Qt::AlignBottom);
    // When the dates are stacked this word is in no layout and would stay at some old place, so it
    // has to be hidden.
    _to->setVisible(_mode.datesInRow);
    datesLayout->addWidget(_end, 1);

    auto *selection = new QWidget(this);
    // What is listed here is what the next change of arrangement deletes; a new wrapper widget has
    // to be added to it.
    _wrappers = {dates, selection};
    auto *selectionLayout = new QVBoxLayout(selection);
    selectionLayout->setContentsMargins(0, 0, 0, 0);
    selectionLayout->addWidget(_customer);
    auto *typeNumber = new QBoxLayout(_mode.typeBesideNumber ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    typeNumber->addWidget(_type, 3);
    typeNumber->addWidget(_number, 2);
    selectionLayout->addLayout(typeNumber);
    auto *currencyRow = new QHBoxLayout;
    currencyRow->addWidget(_currency, 1);
    currencyRow->addWidget(_search, 0, Qt::AlignBottom);
    selectionLayout->addLayout(currencyRow);

    if (_mode.twoColumns) {
        auto *outer = new QHBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(24);
        _left = new QWidget(this);
        // Put in front, because the deletion runs from the back: the dates then go before the left
        // column that owns them. In the other order the column would delete the dates and the loop
        // would delete them a second time.
        _wrappers.prepend(_left);
        _left->setFixedWidth(leftWidth(width));
        auto *leftLayout = new QVBoxLayout(_left);
        leftLayout->setContentsMargins(0, 0, 0, 0);
        _header->setParent(_left);
        dates->setParent(_left);
        leftLayout->addWidget(_header);
        leftLayout->addWidget(dates);
        leftLayout->addStretch(1);
        outer->addWidget(_left, 0, Qt::AlignTop);
        outer->addWidget(selection, 1, Qt::AlignTop);
    } else {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(_header);
        outer->addWidget(dates);
        outer->addWidget(selection);
    }
    // setParent() hides a widget, so the controls have to be shown again after the move. The word
    // between the dates is left out, as its visibility depends on the mode.
    for (QWidget *w : {_header, _start, _end, _currency, _customer, _type, _number, _search})
        w->show();
    dates->show();
    selection->show();
    if (_left)
        _left->show();
}

// ---------------------------------------------------------------- state marker

DocumentSearchStateMarker::DocumentSearchStateMarker(const VelmoraRow &row, const QString &tooltip, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(u"document-search-state"_s);
    const QString path = picture(row);
    // Without a picture the label shrinks to nothing and the cell stays blank, with no tooltip
    // either.
    if (path.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    setFixedSize(18, 18);
    // Three pictures for every row of every page: read and scaled once.
    static QHash<QString, QPixmap> pictures;
    auto found = pictures.find(path);
    if (found == pictures.end())
        found = pictures.insert(path, QPixmap(path).scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    setPixmap(*found);
    setToolTip(vlPlainToolTip(tooltip));
    setAccessibleName(tooltip);
}

// The order of the tests decides: a row whose Documento is "0" has no marker, and one flagged both
// Anulado and Interno shows red, not blue. Green is what remains when neither flag is set.
QString DocumentSearchStateMarker::picture(const VelmoraRow &row)
{
    if (vlRowValue(row, u"Documento"_s).trimmed() == u"0"_s)
        return {};
    if (DocumentSearch::flag(row, u"Anulado"_s))
        return u":/assets/document_search/ball_glass_redS.gif"_s;
    if (DocumentSearch::flag(row, u"Interno"_s))
        return u":/assets/document_search/ball_blueS.gif"_s;
    return u":/assets/document_search/ball_greenS.gif"_s;
}

// ---------------------------------------------------------------- results

DocumentSearchResults::DocumentSearchResults(RequireRows onRequireRows, Print onPrint, ValueOf valueOf, QWidget *parent)
    : QWidget(parent), _onRequireRows(std::move(onRequireRows)), _onPrint(std::move(onPrint)),
      _valueOf(std::move(valueOf))
{
    setObjectName(u"document-search-results"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    _filterField = new QLineEdit;
    _filterField->setObjectName(u"document-search-local-filter"_s);
    _filterField->setFixedWidth(260);
    _filterField->setClearButtonEnabled(true);
    vlRetranslate(_filterField, [this] { _filterField->setPlaceholderText(vlTr(u"Digite o texto a pesquisar"_s)); });
    connect(_filterField, &QLineEdit::textEdited, this, &DocumentSearchResults::setFilter);
    top->addWidget(_filterField);
    layout->addLayout(top);
    _progress = new QProgressBar;
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(3);
    layout->addWidget(_progress);

    _table = new QTableWidget;
    _table->setObjectName(u"document-search-table"_s);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->verticalHeader()->hide();
    _table->setFrameShape(QFrame::NoFrame);
    // The two extra columns hold the state marker and the PDF button. They come after the data
    // columns, and a click on their headers does not sort.
    _table->setColumnCount(int(DocumentSearch::resultColumns().size()) + 2);
    connect(_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (c < DocumentSearch::resultColumns().size())
            runQuietly(_sortBy(c));
    });
    // The document's identity first, the amounts with the state and PDF cells pinned at the
    // right edge; the description and the customer give way first, down to two lines.
    VlTableFit::Options options;
    options.rowHeight = kRowHeight;
    options.toRows = true;
    // One kind per column, in order, with the state and PDF columns last. A change in
    // resultColumns() needs the matching change here.
    _fit = VlTableFit::attach(_table,
                              {{VlColumnKind::Text},
                               {VlColumnKind::Key},
                               {VlColumnKind::Text},
                               {VlColumnKind::Fixed},
                               {VlColumnKind::Fixed},
                               {VlColumnKind::Amount},
                               {VlColumnKind::Amount},
                               {VlColumnKind::Action, kStateWidth},
                               {VlColumnKind::Action, kPdfWidth}},
                              options);
    layout->addWidget(_table);

    auto *paging = new QHBoxLayout;
    auto *perPage = new QLabel;
    vlRetranslate(perPage, [perPage] { perPage->setText(vlTr(u"Regs/pág.:"_s)); });
    paging->addWidget(perPage);
    _pageSizeField = new QComboBox;
    _pageSizeField->setObjectName(u"document-search-page-size"_s);
    for (int size : {10, 25, 50})
        _pageSizeField->addItem(QString::number(size), size);
    // The value 0 stands for a single page with all rows. The item's text is set below by its
    // index 3, so the three sizes have to stay in front of it.
    _pageSizeField->addItem(QString(), 0);
    vlRetranslate(_pageSizeField, [this] { _pageSizeField->setItemText(3, vlTr(u"Todos"_s)); });
    connect(_pageSizeField, &QComboBox::activated, this,
            [this](int index) { runQuietly(choosePageSize(_pageSizeField->itemData(index).toInt())); });
    paging->addWidget(_pageSizeField);
    _count = new QLabel;
    _count->setObjectName(u"document-search-count"_s);
    paging->addWidget(_count);
    paging->addStretch(1);
    _previous = vlButton(vlActionSource(VlAction::PreviousPage), true, true);
    _previous->setProperty(vlLabelSourceProperty, vlActionSource(VlAction::PreviousPage));
    _previous->setObjectName(u"document-search-previous"_s);
    connect(_previous, &QPushButton::clicked, this, &DocumentSearchResults::previous);
    paging->addWidget(_previous);
    _pageNumber = new QLabel;
    _pageNumber->setObjectName(u"document-search-page"_s);
    paging->addWidget(_pageNumber);
    _nextButton = vlButton(vlActionSource(VlAction::NextPage), true, true);
    _nextButton->setProperty(vlLabelSourceProperty, vlActionSource(VlAction::NextPage));
    _nextButton->setObjectName(u"document-search-next"_s);
    connect(_nextButton, &QPushButton::clicked, this, [this] { runQuietly(_next()); });
    paging->addWidget(_nextButton);
    layout->addLayout(paging);
    layout->addStretch(1);
    vlRetranslate(this, [this] {
        // The cell texts can change with the language, so the index made from them is dropped and
        // recompute() builds it again from the rows.
        _index.clear();
        recompute();
        render();
    });
}

// Feeds both the index and the table, so the local filter and the sorting work on the texts the
// user sees. Two columns have composed texts; the others come from the value function given to the
// constructor, or straight from the row without one.
QString DocumentSearchResults::cellText(int column, const VelmoraRow &row) const
{
    const QString label = DocumentSearch::resultColumns().value(column);
    if (label == u"Documento"_s)
        return DocumentSearch::documentSearchIdentity(row);
    if (label == u"Entidade"_s)
        return DocumentSearch::documentSearchEntity(row);
    return _valueOf ? _valueOf(label, row) : vlRowValue(row, label);
}

void DocumentSearchResults::setSearch(int generation)
{
    // The panel passes the number on each of its renders. Only a new one clears the table and
    // takes filter, sorting, page and page size back to their start.
    if (generation == _generation)
        return;
    _generation = generation;
    _filter.clear();
    _sortColumn = -1;
    _ascending = true;
    _pageSize = 10;
    _page = 0;
    _loadingMore = false;
    _rows.clear();
    _index.clear();
    {
        const QSignalBlocker block(_filterField);
        _filterField->clear();
    }
    recompute();
    render();
}

// Called on each render of the panel, mostly with rows already known, so only what was added is
// indexed. The page and the sorting stay as they are.
void DocumentSearchResults::setData(const VelmoraRows &rows, int total, bool loading,
                                    std::optional<QString> printingKey)
{
    // True when the known rows are an unchanged beginning of the new list. With 25 rows known and
    // 50 given, the first 25 equal, only the last 25 are indexed; if one of those 25 differs, all
    // 50 are. The size test has to come first, because std::equal reads as many new rows as there
    // are old ones.
    const bool grown = rows.size() >= _rows.size() && _index.size() == _rows.size() &&
                       std::equal(_rows.begin(), _rows.end(), rows.begin());
    if (!grown)
        _index.clear();
    // After a clear the index size is 0, so this takes the whole list; otherwise it takes the rows
    // behind the known ones.
    const VelmoraRows added = rows.mid(_index.size());
    _rows = rows;
    _total = total;
    _loading = loading;
    _printingKey = std::move(printingKey);
    // The second condition is for a list that became empty: nothing was added, yet the shown
    // positions must be computed again.
    if (!added.isEmpty() || !grown) {
        _index.append(added, [this](int c, const VelmoraRow &row) { return cellText(c, row); });
        recompute();
    }
    render();
}

int DocumentSearchResults::pages() const
{
    return DocumentSearch::pageCount(int(_shown.size()), _pageSize);
}

int DocumentSearchResults::shownPage() const
{
    // The list can become shorter than _page assumes, so the page is limited when read. With _page
    // at 3 and two pages left, this gives 1, the last page.
    return std::clamp(_page, 0, pages() - 1);
}

// _shown holds positions in _rows, already filtered and sorted, not rows. With 23 positions, a
// page size of 10 and page 2, it takes positions 20 to 22, so three rows.
VelmoraRows DocumentSearchResults::shownRows() const
{
    VelmoraRows rows;
    const int first = _pageSize == 0 ? 0 : _pageSize * shownPage();
    const int last = _pageSize == 0 ? int(_shown.size()) : std::min<int>(int(_shown.size()), first + _pageSize);
    for (int i = first; i < last; ++i)
        rows.append(_rows.at(_shown.at(i)));
    return rows;
}

// Has to run after a change of rows, filter or sorting and before render(), which reads _shown. It
// rebuilds the index when its size no longer matches the rows, and a sort column of -1 stands for
// no sorting.
void DocumentSearchResults::recompute()
{
    if (_index.size() != _rows.size()) {
        _index.clear();
        _index.append(_rows, [this](int c, const VelmoraRow &row) { return cellText(c, row); });
    }
    _shown = _index.filtered(_filter, _sortColumn, _ascending);
}

// Asks the callback for n rows; this class passes 0 when it needs the whole list. It answers false
// without asking when a request is running or no callback was given, and the callers then leave
// their state unchanged.
QCoro::Task<bool> DocumentSearchResults::_require(int n)
{
    if (_loadingMore || !_onRequireRows)
        co_return false;
    QPointer<DocumentSearchResults> self(this);
    _loadingMore = true;
    render();
    bool answer = false;
    std::exception_ptr failure;
    try {
        answer = co_await _onRequireRows(n);
    } catch (...) {
        // Kept until the busy state is taken back and drawn; only then does the failure go on to
        // the caller. It is passed on even when the widget is gone.
        failure = std::current_exception();
    }
    if (self) {
        _loadingMore = false;
        render();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

// Filters the loaded rows at once, then asks for the rest so that the filter covers the whole
// result. Rows that arrive later pass through setData(), which applies the same filter.
void DocumentSearchResults::setFilter(const QString &text)
{
    _filter = text;
    _page = 0;
    recompute();
    render();
    // While a request is running no second one is started.
    if (_rows.size() < _total && !_loadingMore) {
        [](QPointer<DocumentSearchResults> self) -> QCoro::Task<> {
            try {
                co_await self->_require(0);
            } catch (...) {
            }
        }(this);
    }
}

QCoro::Task<> DocumentSearchResults::_sortBy(int column)
{
    if (busy())
        co_return;
    QPointer<DocumentSearchResults> self(this);
    // Sorting part of the result would put the wrong rows on top, so the rest is loaded first. If
    // that does not succeed, the order stays as it was.
    if (_rows.size() < _total) {
        const bool loaded = co_await _require(0);
        if (!self || !loaded)
            co_return;
    }
    // A first click on a column sorts it upwards and a second one downwards; a click on another
    // column starts upwards again.
    if (_sortColumn == column) {
        _ascending = !_ascending;
    } else {
        _sortColumn = column;
        _ascending = true;
    }
    _page = 0;
    recompute();
    render();
}

QCoro::Task<> DocumentSearchResults::choosePageSize(int size)
{
    QPointer<DocumentSearchResults> self(this);
    // With 25 of 80 rows loaded, a size of 50 asks for 50 rows, 0 asks for all of them, and 10
    // asks for nothing.
    if ((size == 0 || _rows.size() < size) && _rows.size() < _total) {
        const bool loaded = co_await _require(size);
        if (!self)
            co_return;
        if (!loaded) {
            // The box already shows the user's new choice; this sets it back to the size still in
            // force.
            render();
            co_return;
        }
    }
    _pageSize = size;
    _page = 0;
    render();
}

void DocumentSearchResults::previous()
{
    if (busy() || shownPage() == 0)
        return;
    // Counts from the page on display and not from _page, which may lie beyond the end of a
    // shorter list.
    _page = shownPage() - 1;
    render();
}

QCoro::Task<> DocumentSearchResults::_next()
{
    if (busy() || _pageSize == 0)
        co_return;
    QPointer<DocumentSearchResults> self(this);
    // The rows needed to fill the next page as well. On the first page with size 10 that is 20, so
    // 10 loaded rows out of 37 lead to a request for 20.
    const int wanted = _pageSize * (shownPage() + 2);
    // With a local filter nothing is asked for here, because setFilter() has already requested the
    // whole list.
    if (_filter.isEmpty() && _rows.size() < wanted && _rows.size() < _total) {
        const bool loaded = co_await _require(wanted);
        if (!self || !loaded)
            co_return;
    }
    // Tested again on the list as it is after the await, so the page moves on only when it has at
    // least one row to show.
    if ((shownPage() + 1) * _pageSize < _shown.size()) {
        _page = shownPage() + 1;
        render();
    }
}

// Draws headers, the shown page and the paging row from the fields. It creates the page's cells
// anew each time, so nothing should keep a pointer to one of them.
void DocumentSearchResults::render()
{
    const bool isBusy = busy();
    _progress->setVisible(isBusy);
    const QStringList labels = DocumentSearch::resultColumns();
    for (int c = 0; c < labels.size(); ++c) {
        // The document's customer reads the word of the document list and of the filters.
        QString text =
            labels.at(c) == u"Entidade"_s ? vlFieldLabel(VlField::DocumentCustomer) : documentAmountLabel(labels.at(c));
        if (c == _sortColumn)
            text += _ascending ? u" ▲"_s : u" ▼"_s;
        auto *header = new QTableWidgetItem(text);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        _table->setHorizontalHeaderItem(c, header);
    }
    // The state and PDF columns have no title. An empty item is set once, in place of the column
    // number Qt would show.
    for (int c = int(labels.size()); c < _table->columnCount(); ++c)
        if (!_table->horizontalHeaderItem(c))
            _table->setHorizontalHeaderItem(c, new QTableWidgetItem);
    // The pinned columns are a table view with a header of its own, so while busy both headers
    // have to be locked against sorting clicks.
    _table->horizontalHeader()->setSectionsClickable(!isBusy);
    if (QTableView *part = _fit->pinnedPart())
        part->horizontalHeader()->setSectionsClickable(!isBusy);

    const VelmoraRows rows = shownRows();
    _table->setRowCount(int(rows.size()));
    const QPointer<DocumentSearchResults> self(this);
    const int state = int(labels.size());
    for (int r = 0; r < rows.size(); ++r) {
        const VelmoraRow &row = rows.at(r);
        const QColor shade = r % 2 == 0 ? QColor(0xF3, 0xF6, 0xFA) : QColor(Qt::white);
        for (int c = 0; c < labels.size(); ++c) {
            // The server's values: a cell's line each, which the columns are measured by.
            const QString text = vlOutsideLine(cellText(c, row), VlOutsideText::cellCharacters);
            auto *item = new QTableWidgetItem(text);
            item->setBackground(shade);
            // The tests use the column's source name and not its translated title, so alignment
            // and colour do not change with the language.
            if (labels.at(c).startsWith(u"Valor "_s))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            else
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            if (labels.at(c) == u"Valor Dívida"_s && DocumentSearch::documentSearchOwes(row))
                item->setForeground(QColor(0xC6, 0x28, 0x28));
            _table->setItem(r, c, item);
        }
        // Shaded through the palette: a style sheet per cell costs more than the whole filter.
        const auto shaded = [&shade](QWidget *cell) {
            QPalette palette = cell->palette();
            palette.setColor(QPalette::Window, shade);
            cell->setPalette(palette);
            cell->setAutoFillBackground(true);
        };
        auto *stateCell = new QWidget;
        stateCell->setObjectName(u"document-search-state"_s);
        shaded(stateCell);
        auto *stateLayout = new QHBoxLayout(stateCell);
        stateLayout->setContentsMargins(0, 0, 0, 0);
        stateLayout->addWidget(new DocumentSearchStateMarker(row, vlTr(DocumentSearch::documentSearchStatus(row))), 0,
                               Qt::AlignCenter);
        _fit->setCellWidget(r, state, stateCell);

        auto *pdfCell = new QWidget;
        shaded(pdfCell);
        auto *pdfLayout = new QHBoxLayout(pdfCell);
        pdfLayout->setContentsMargins(0, 0, 0, 0);
        // The row being printed shows a ring in place of its button. The other rows keep their
        // buttons, which are disabled until the printing has ended.
        if (_printingKey && *_printingKey == financePrintKey(row)) {
            pdfLayout->addWidget(new VlBusyRing, 0, Qt::AlignCenter);
        } else {
            auto *button = new QToolButton;
            button->setObjectName(u"document-search-pdf"_s);
            button->setAutoRaise(true);
            static const QIcon pdf(u":/assets/classic/document-pdf.png"_s);
            button->setIcon(pdf);
            button->setIconSize(QSize(18, 18));
            const bool canPrint = financeDocumentCanPrint(row);
            button->setToolTip(canPrint ? vlTr(u"Ver PDF"_s) : vlTr(u"PDF indisponível"_s));
            button->setEnabled(canPrint && !_printingKey);
            // The row is copied into the handler, because the list it comes from ends with this
            // call.
            connect(button, &QToolButton::clicked, this, [self, row] {
                if (self && self->_onPrint)
                    self->_onPrint(row);
            });
            pdfLayout->addWidget(button, 0, Qt::AlignCenter);
        }
        _fit->setCellWidget(r, state + 1, pdfCell);
    }
    // Comes after the cells are filled, as the columns are measured by their texts.
    _fit->refit();

    _pageSizeField->setEnabled(!isBusy);
    {
        // The size is looked up among the items' data, and the box is set without telling its
        // listeners, since this is no choice by the user.
        const QSignalBlocker block(_pageSizeField);
        _pageSizeField->setCurrentIndex(_pageSizeField->findData(_pageSize));
    }
    // The first number counts the loaded rows that pass the local filter, the second is the total
    // reported by the loader. With 10 of 37 rows loaded and no filter it reads 10 of 37.
    _count->setText(
        vlTr(u"{p0} de {p1} resultados"_s, {std::nullopt, {{u"p0"_s, int(_shown.size())}, {u"p1"_s, _total}}}));
    _previous->setEnabled(!isBusy && shownPage() > 0);
    _pageNumber->setText(QString::number(shownPage() + 1));
    // True when the page reaches the end of the rows that can be shown now. The button still stays
    // on while more can be loaded: 10 shown and loaded out of 37 keep it on, and page 4 with all
    // 37 loaded turns it off. The cast keeps the product from overflowing an int.
    const bool nextBeyond = qint64(shownPage() + 1) * _pageSize >= _shown.size();
    _nextButton->setEnabled(!isBusy && _pageSize != 0 && !(nextBeyond && _rows.size() >= _total));
}

// ---------------------------------------------------------------- panel

VlDocumentSearchPanel::VlDocumentSearchPanel(const VlModulePanelContext &context, QWidget *parent)
    : VlModulePanel(parent), _context(context),
      _filters(new VlDocumentSearchFilters(context.requests, context.session, context.loader, this))
{
    setObjectName(u"document-search-panel"_s);
    _header = new DocumentSearchCompanyHeader;
    // dateField() also fills the member given to it, so _start and _end are set from here on.
    QWidget *start = dateField(_start, vlTrNoop(u"Data inicial"_s), &VlDocumentSearchFilters::startDate);
    QWidget *end = dateField(_end, vlTrNoop(u"Data final"_s), &VlDocumentSearchFilters::endDate);
    _currency = new VlValueList(vlTrNoop(u"Moeda"_s), std::nullopt, {}, {});
    _currency->setObjectName(u"document-search-currency"_s);
    _customer = new VlValueList(vlFieldSource(VlField::DocumentCustomer), std::nullopt, {}, {});
    _customer->setObjectName(u"document-search-customer"_s);
    _type = new VlValueList(vlTrNoop(u"Tipo de documento"_s), std::nullopt, {}, {});
    _type->setObjectName(u"document-search-type"_s);
    _number = new QLineEdit;
    _number->setObjectName(u"document-search-number"_s);
    _number->setMaxLength(20);
    _number->setMinimumHeight(40);
    auto *numberLabel = new QLabel;
    vlRetranslate(numberLabel, [numberLabel] { numberLabel->setText(vlTr(u"Número"_s)); });
    QWidget *number = column({numberLabel, _number});
    connect(_number, &QLineEdit::textEdited, this, [this](const QString &text) { _filters->setNumber(text); });
    connect(_number, &QLineEdit::returnPressed, this, &VlDocumentSearchPanel::search);
    _search = vlButton(vlTrNoop(u"Pesquisar"_s), true);
    _search->setObjectName(u"document-search-submit"_s);
    connect(_search, &QPushButton::clicked, this, &VlDocumentSearchPanel::search);

    // Makes the change handler for one of the filters' text members, which is chosen by a member
    // pointer. An empty value is stored as "%", the value that render() gives to the entry for
    // all.
    const auto choose = [this](QString VlDocumentSearchFilters::*member) {
        return [filters = QPointer<VlDocumentSearchFilters>(_filters), member](const QString &value) {
            if (!filters)
                return;
            filters->*member = value.isEmpty() ? u"%"_s : value;
            filters->edited();
        };
    };
    _currency->setOnChanged(choose(&VlDocumentSearchFilters::currency));
    _customer->setOnChanged(choose(&VlDocumentSearchFilters::entity));
    _type->setOnChanged(choose(&VlDocumentSearchFilters::documentType));

    _layout = new DocumentSearchFiltersLayout(_header, start, end, _currency, _customer, _type, number, _search);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VlPaper(_layout));

    // The results call back later, possibly when the filters are gone, so the closure holds a
    // guarded pointer and then answers false.
    const QPointer<VlDocumentSearchFilters> filters(_filters);
    const auto printer = context.printer;
    _results = new DocumentSearchResults(
        [filters](int n) -> QCoro::Task<bool> {
            if (!filters)
                co_return false;
            co_return co_await filters->_requireDocumentSearchRows(n);
        },
        [printer](const VelmoraRow &row) {
            // The printer is asked for at each press instead of once here, because there may be
            // none yet; a press then does nothing.
            if (WorkspacePrinter *p = printer ? printer() : nullptr)
                (void)p->_printFinanceDocument(row);
        },
        [](const QString &label, const VelmoraRow &row) {
            // Finds the module's column by its label and lets the module table make the text, so
            // the cells read as that table defines them. An unknown label gives an empty text.
            for (const VlTableColumn &c : VlModuleTable::_moduleColumns(VlModule::DocumentSearch))
                if (c.label == label)
                    return VlModuleTable::_tableValue(VlModule::DocumentSearch, row, c);
            return QString();
        });
    _results->setSearch(_filters->resultsGeneration());
    // All these signals lead to the one render(), which reads the filters and the loader afresh.
    // It therefore does not matter which comes first, or whether one change causes several.
    connect(_filters, &VlDocumentSearchFilters::changed, this, &VlDocumentSearchPanel::render);
    connect(context.loader, &VlListLoader::changed, this, &VlDocumentSearchPanel::render);
    connect(context.loader, &VlListLoader::rowsReset, this, &VlDocumentSearchPanel::render);
    connect(context.loader, &VlListLoader::rowsAppended, this, &VlDocumentSearchPanel::render);
    vlRetranslate(this, [this] { render(); });
    render();
}

// Builds caption, field and calendar button in one box and hands the field back through the
// reference. The member pointer says whether the box reads and writes the start or the end date.
QWidget *VlDocumentSearchPanel::dateField(QLineEdit *&field, const QString &label,
                                          QString VlDocumentSearchFilters::*member)
{
    auto *caption = new QLabel;
    vlRetranslate(caption, [caption, label] { caption->setText(vlTr(label)); });
    field = new QLineEdit;
    field->setObjectName(member == &VlDocumentSearchFilters::startDate ? u"document-search-start"_s
                                                                       : u"document-search-end"_s);
    field->setInputMethodHints(Qt::ImhDate);
    field->setMinimumHeight(40);
    auto *pick = new QToolButton;
    pick->setIcon(vlLineIcon(u"calendar"_s));
    pick->setAutoRaise(true);
    vlRetranslate(pick, [pick, label] {
        pick->setToolTip(vlTr(u"Escolher {p0}"_s, {std::nullopt, {{u"p0"_s, vlTr(label)}}}));
    });
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(field, 1);
    row->addWidget(pick);
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption);
    layout->addLayout(row);
    QLineEdit *edit = field;
    // The text is stored as typed, half-written dates included; nothing is checked at this point.
    connect(edit, &QLineEdit::textEdited, this, [this, member](const QString &text) { _filters->*member = text; });
    connect(edit, &QLineEdit::returnPressed, this, &VlDocumentSearchPanel::search);
    connect(pick, &QToolButton::clicked, this, [this, member] {
        // Panel and member pointer are passed as parameters and not captured, because a lambda's
        // captures are not kept in its coroutine's frame and would be gone after the first
        // suspension.
        [](QPointer<VlDocumentSearchPanel> self, QString VlDocumentSearchFilters::*m) -> QCoro::Task<> {
            // A text that is not a date in this form opens the calendar on today. The picked day
            // is written back in the same form, so it can be read here again.
            const QDate given = QDate::fromString((self->_filters->*m).trimmed(), u"yyyy-MM-dd"_s);
            const auto picked = co_await VlDateDialog::pick(self, given.isValid() ? given : VlClock::current().today(),
                                                            QDate(1900, 1, 1), QDate(2099, 12, 31));
            // Leaving the calendar without a choice keeps the typed text.
            if (!self || !picked)
                co_return;
            self->_filters->*m = picked->toString(u"yyyy-MM-dd"_s);
            self->_filters->edited();
        }(this, member);
    });
    return box;
}

void VlDocumentSearchPanel::search()
{
    // Return in the number or a date field also leads here, so a search is refused by the same
    // condition that disables the button.
    if (!_search->isEnabled())
        return;
    vlRunPanelFlow(_context.loader, _filters->_searchDocuments());
}

void VlDocumentSearchPanel::selected()
{
    // The printer may not exist when the panel is built, so the connection is tried at each
    // selection until it succeeds. The flag prevents a second connection, which would render twice
    // for each change.
    if (!_printerConnected)
        if (WorkspacePrinter *printer = _context.printer ? _context.printer() : nullptr) {
            connect(printer, &WorkspacePrinter::changed, this, &VlDocumentSearchPanel::render);
            _printerConnected = true;
        }
    _number->clear();
    _filters->selected();
}

void VlDocumentSearchPanel::left()
{
    _filters->left();
}

QWidget *VlDocumentSearchPanel::results() const
{
    // The results are not placed in this panel's own layout; whoever takes them from here has to
    // place them.
    return _results;
}

std::optional<QString> VlDocumentSearchPanel::message() const
{
    // The hint shows only before a search was submitted, while nothing is loading and no rows are
    // there.
    if (!_filters->searchSubmitted() && !_context.loader->loading() && _context.loader->rows().isEmpty())
        return vlTr(u"Escolha os filtros e clique em Pesquisar."_s);
    return std::nullopt;
}

// Brings the form and the results in line with the filters and the loader. It may run at any time,
// also while the user is typing.
void VlDocumentSearchPanel::render()
{
    _header->setHeader(_filters->companyHeader());
    // Set only when it differs, because setText() moves the cursor to the end, which would disturb
    // typing in the middle of the text.
    if (_start->text() != _filters->startDate)
        _start->setText(_filters->startDate);
    if (_end->text() != _filters->endDate)
        _end->setText(_filters->endDate);
    if (_number->text() != _filters->number())
        _number->setText(_filters->number());
    const auto items = [](const QList<VlLookupValue> &values) {
        // The entry for all comes first and carries "%", the same value that an empty choice is
        // stored as, so that choice is found in the list again.
        QList<VlValueListItem> list{{u"%"_s, vlTr(u"<Todos>"_s)}};
        for (const VlLookupValue &value : values)
            list.append({value.code, value.description});
        return list;
    };
    _currency->rebuild(_filters->currency, items(_filters->currencies()));
    _customer->rebuild(_filters->entity, items(_filters->entities()));
    _type->rebuild(_filters->documentType, items(_filters->types()));
    _search->setEnabled(!_context.loader->loading() && !_filters->preparing());

    WorkspacePrinter *printer = _context.printer ? _context.printer() : nullptr;
    // Goes before setData(): a new search first has to drop the old rows, filter and page. In the
    // other order it would throw away the rows just handed over.
    _results->setSearch(_filters->resultsGeneration());
    _results->setData(_context.loader->rows(), _context.loader->total(), _context.loader->loading(),
                      printer ? printer->printKeyInProgress() : std::nullopt);
    // Sent last, so that listeners find the widgets and results already up to date.
    Q_EMIT changed();
}
