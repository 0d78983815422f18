/*
 * Fits a table's columns to its width and keeps amount and action columns in view when they are
 * too wide for it together. Measuring and laying out are separate steps: measure() reads the
 * model, headings and cell widgets into three lists of widths, and layOut() turns those lists and
 * the room left in the table into column widths, column order and row height. The columns from the
 * first amount or action onwards are shown by a second table view, the part, laid over the first
 * and sharing its model and selection. A change in the model or font runs both steps, a resize
 * only the second, and a scroll just moves the part.
 */
#include "foundation/ui/vl_table_fit.h"

#include "foundation/ui/vl_cell_delegate.h"
#include "foundation/ui/vl_column_fit.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QScroller>
#include <QSet>
#include <QTableView>

#include <algorithm>
#include <limits>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Set on the table and on its part alike, so that of() finds the same fit from either view.
constexpr auto fitProperty = "vlTableFit";

// Adds the widths of the listed columns: widths 80, 50, 30 with columns 0 and 2 give 110. A column
// beyond the list counts as 0.
int sum(const QList<int> &widths, const QList<int> &columns)
{
    int total = 0;
    for (const int c : columns)
        total += widths.value(c);
    return total;
}

} // namespace

// Matches the key exactly, case and accents included, which is why some names stand in a set in
// two spellings. A key found in no set is Text, the one kind whose cells may be wrapped to save
// width, so a column that must stay whole on one line has to be listed here.
VlColumnKind vlColumnKindOf(const QString &serverKey)
{
    static const QSet<QString> keys{u"Codigo"_s,    u"Codigo_Morada"_s,    u"Referencia"_s,     u"Referência"_s,
                                    u"Documento"_s, u"Numero_Documento"_s, u"Numero_Visivel"_s, u"Linha"_s,
                                    u"Artigo"_s,    u"Entidade"_s,         u"Orcamento"_s};
    static const QSet<QString> amounts{u"Valor"_s,       u"Preco"_s,        u"Preço"_s,      u"Desconto"_s,
                                       u"Quantidade"_s,  u"Inicio"_s,       u"Fim"_s,        u"Total"_s,
                                       u"Valor_Total"_s, u"Valor_Divida"_s, u"Debito"_s,     u"Credito"_s,
                                       u"Subtotal"_s,    u"Imposto"_s,      u"Taxa_IVA"_s,   u"IVA"_s,
                                       u"Total_Linha"_s, u"Existencia"_s,   u"Preco_Venda"_s};
    static const QSet<QString> fixed{u"Data"_s,
                                     u"Data_Documento"_s,
                                     u"Data_Vencimento"_s,
                                     u"Nivel"_s,
                                     u"Activo"_s,
                                     u"Ativo"_s,
                                     u"Numero"_s,
                                     u"N"_s,
                                     u"Serie"_s,
                                     u"Tipo"_s,
                                     u"Codigo_Postal"_s,
                                     u"Extensao"_s,
                                     u"X"_s,
                                     u"Y"_s,
                                     u"Estado"_s,
                                     u"Correspondencia"_s};
    if (keys.contains(serverKey))
        return VlColumnKind::Key;
    if (amounts.contains(serverKey))
        return VlColumnKind::Amount;
    if (fixed.contains(serverKey))
        return VlColumnKind::Fixed;
    return VlColumnKind::Text;
}

VlTableFit *VlTableFit::attach(QTableView *table, QList<VlColumnSpec> columns)
{
    return attach(table, std::move(columns), Options());
}

// A table has one fit. Attaching again replaces the columns and refits, but the options of the
// first call stay in force and the new ones are ignored. The fit is a child of the table and goes
// with it.
VlTableFit *VlTableFit::attach(QTableView *table, QList<VlColumnSpec> columns, const Options &options)
{
    if (VlTableFit *fit = of(table)) {
        fit->setColumns(std::move(columns));
        return fit;
    }
    return new VlTableFit(table, std::move(columns), options);
}

// Null for a null view and for one that has no fit, since an unset property casts to null.
VlTableFit *VlTableFit::of(const QWidget *view)
{
    return view ? qobject_cast<VlTableFit *>(view->property(fitProperty).value<QObject *>()) : nullptr;
}

// The table should have its model by now: the signals that trigger a refit are connected here, to
// the model it has at this moment. The constructor ends with a first refit, so the table is laid
// out when attach() returns.
VlTableFit::VlTableFit(QTableView *table, QList<VlColumnSpec> columns, const Options &options)
    : QObject(table), _table(table), _columns(std::move(columns)), _options(options)
{
    table->setProperty(fitProperty, QVariant::fromValue<QObject *>(this));
    // Texts are fitted by the program's one fitting, never cut silently by Qt's own eliding.
    if (!qobject_cast<VlCellDelegate *>(table->itemDelegate()))
        VlCellDelegate::install(table);
    if (_options.maxLines > 1)
        table->setWordWrap(true);
    // A column wider than the view could not be read to its end if the table scrolled by whole
    // columns.
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *header = table->horizontalHeader();
    // The fit sets every width itself: a stretched or self-sizing section would undo it.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setTextElideMode(Qt::ElideNone);
    // Read once, before the first layout: layOut() overwrites the default row height, and reading
    // it again later would make a wrapped row's height the new minimum.
    _oneLineRow = _options.rowHeight > 0 ? _options.rowHeight : table->verticalHeader()->defaultSectionSize();
    // The table is made as tall as its rows in layOut(), so room() need not keep width for a
    // vertical bar.
    if (_options.toRows)
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _viewport = table->viewport();
    _header = header;
    table->installEventFilter(this);
    table->viewport()->installEventFilter(this);
    header->installEventFilter(this);
    // The part is placed from where the table draws its columns, so a scroll or a new column width
    // must place it again.
    connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, this, &VlTableFit::placePart);
    connect(header, &QHeaderView::sectionResized, this, &VlTableFit::placePart);
    if (QAbstractItemModel *model = table->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &VlTableFit::scheduleRefit);
        connect(model, &QAbstractItemModel::layoutChanged, this, &VlTableFit::scheduleRefit);
        // These four signals have the same signature, so one loop can connect them.
        for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                                  &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
            connect(model, signal, this, &VlTableFit::scheduleRefit);
        connect(model, &QAbstractItemModel::dataChanged, this, &VlTableFit::scheduleRefit);
        connect(model, &QAbstractItemModel::headerDataChanged, this, &VlTableFit::scheduleRefit);
    }
    refit();
}

// Refits at once. A refit still waiting in the event queue then finds its flag cleared and does
// nothing.
void VlTableFit::setColumns(QList<VlColumnSpec> columns)
{
    _columns = std::move(columns);
    refit();
}

// A model column without a spec counts as Text.
VlColumnKind VlTableFit::kind(int column) const
{
    return column >= 0 && column < _columns.size() ? _columns.at(column).kind : VlColumnKind::Text;
}

// Only stores the value: it takes effect at the next measure(), and only on columns that have a
// heading text.
void VlTableFit::setHeadingExtra(int pixels)
{
    _headingExtra = pixels;
}

// These kinds are moved to the end when the table scrolls, and their cell widgets live in the part
// instead of the table.
bool VlTableFit::pinnedKind(int column) const
{
    const VlColumnKind k = kind(column);
    return k == VlColumnKind::Amount || k == VlColumnKind::Action;
}

// The part covers the table's own cells in the pinned columns, so a widget for such a cell must be
// put in the part to be seen, and the part is created here if need be. Without a model nothing
// happens and the widget stays with the caller. No refit is started: the widget's width counts
// from the next measure().
void VlTableFit::setCellWidget(int row, int column, QWidget *widget)
{
    QAbstractItemModel *model = _table->model();
    if (!model)
        return;
    const QModelIndex index = model->index(row, column);
    if (pinnedKind(column)) {
        ensurePart();
        _part->setIndexWidget(index, widget);
    } else {
        _table->setIndexWidget(index, widget);
    }
}

// The column's kind picks the view, as in setCellWidget(), so a widget is found only while its
// column keeps the kind it was set under.
QWidget *VlTableFit::cellWidget(int row, int column) const
{
    const QAbstractItemModel *model = _table->model();
    if (!model)
        return nullptr;
    const QModelIndex index = model->index(row, column);
    if (pinnedKind(column))
        return _part ? _part->indexWidget(index) : nullptr;
    return _table->indexWidget(index);
}

// Creates the part on first need and leaves it alone afterwards. The table's look and behaviour
// are copied once, at this moment, so they should be set on the table before the fit needs a part.
void VlTableFit::ensurePart()
{
    if (_part)
        return;
    // Laid over the table's right edge, inside its frame: its header beside the table's header,
    // its rows beside the table's rows, its scroll the table's.
    auto *part = new QTableView(_table);
    _part = part;
    part->setObjectName(_table->objectName() + u"-pinned"_s);
    part->setProperty(fitProperty, QVariant::fromValue<QObject *>(this));
    // Comes before the header is configured below, so that those settings reach the header that
    // stays.
    if (_options.header)
        part->setHorizontalHeader(_options.header(part));
    part->setModel(_table->model());
    // Must follow setModel(), which gives the view a fresh selection model of its own. With the
    // shared one, a row selected in either view shows as selected in both.
    part->setSelectionModel(_table->selectionModel());
    part->setItemDelegate(_table->itemDelegate());
    // A frame would push the part's header and rows out of line with the table's.
    part->setFrameShape(QFrame::NoFrame);
    part->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    part->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    part->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    part->setVerticalScrollMode(_table->verticalScrollMode());
    part->setSelectionMode(_table->selectionMode());
    part->setEditTriggers(_table->editTriggers());
    part->setAlternatingRowColors(_table->alternatingRowColors());
    part->setWordWrap(_table->wordWrap());
    part->setTextElideMode(_table->textElideMode());
    part->setShowGrid(_table->showGrid());
    part->setGridStyle(_table->gridStyle());
    // Keyboard focus stays with the table, so the two views act as one.
    part->setFocusPolicy(Qt::NoFocus);
    part->setStyleSheet(_table->styleSheet());
    part->setPalette(_table->palette());
    part->setFont(_table->font());
    part->verticalHeader()->hide();
    part->verticalHeader()->setDefaultSectionSize(_table->verticalHeader()->defaultSectionSize());
    QHeaderView *ours = part->horizontalHeader();
    QHeaderView *theirs = _table->horizontalHeader();
    ours->setSectionsClickable(theirs->sectionsClickable());
    ours->setHighlightSections(theirs->highlightSections());
    ours->setDefaultAlignment(theirs->defaultAlignment());
    ours->setFont(theirs->font());
    ours->setStyleSheet(theirs->styleSheet());
    ours->setMinimumSectionSize(theirs->minimumSectionSize());
    ours->setStretchLastSection(false);
    ours->setSectionResizeMode(QHeaderView::Interactive);
    ours->setTextElideMode(Qt::ElideNone);
    // A tap on the part is a tap on the table, for whoever listens to it; the sort the table
    // shows is shown over the pinned columns too.
    connect(ours, &QHeaderView::sectionClicked, theirs, &QHeaderView::sectionClicked);
    ours->setSortIndicator(theirs->sortIndicatorSection(), theirs->sortIndicatorOrder());
    connect(theirs, &QHeaderView::sortIndicatorChanged, ours, &QHeaderView::setSortIndicator);
    connect(part, &QAbstractItemView::clicked, _table, &QAbstractItemView::clicked);
    connect(part, &QAbstractItemView::pressed, _table, &QAbstractItemView::pressed);
    connect(part, &QAbstractItemView::doubleClicked, _table, &QAbstractItemView::doubleClicked);
    connect(part, &QAbstractItemView::activated, _table, &QAbstractItemView::activated);
    // One vertical scroll for both, and each row as tall in both.
    connect(_table->verticalScrollBar(), &QScrollBar::valueChanged, part->verticalScrollBar(), &QScrollBar::setValue);
    // The two connections do not chase each other: a scroll bar emits nothing when it is set to
    // the value it already has.
    connect(part->verticalScrollBar(), &QScrollBar::valueChanged, _table->verticalScrollBar(), &QScrollBar::setValue);
    connect(_table->verticalHeader(), &QHeaderView::sectionResized, part,
            [part](int row, int, int size) { part->setRowHeight(row, size); });
    // Checked only now, so touch scrolling must be set up on the table before the part is created
    // for the part to have it too.
    if (QScroller::hasScroller(_table->viewport()) ||
        QScroller::grabbedGesture(_table->viewport()) != Qt::GestureType(0))
        QScroller::grabGesture(part->viewport(), QScroller::LeftMouseButtonGesture);
    // Stays hidden until placePart() knows where it belongs.
    part->hide();
}

// Gathers a burst of model signals into one refit on a later pass of the event loop. By then the
// other receivers of the signal have run, and cell widgets the caller set straight after a reset
// are measured too.
void VlTableFit::scheduleRefit()
{
    if (_refitQueued)
        return;
    _refitQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct refit() in the meantime has already done the work and cleared the flag.
            if (_refitQueued)
                refit();
        },
        Qt::QueuedConnection);
}

// The flag is cleared first, so that a change arriving during the work queues another refit
// instead of being lost.
void VlTableFit::refit()
{
    _refitQueued = false;
    measure();
    layOut();
}

// Fills three widths for each column: _least, the narrowest it may get; _wanted, where its heading
// fits on one line too; and _oneLine, below which a text cell has to wrap. It reads every cell,
// which is why a mere resize does not come here. Without a model the lists stay empty and layOut()
// does nothing.
void VlTableFit::measure()
{
    _least.clear();
    _wanted.clear();
    _oneLine.clear();
    const QAbstractItemModel *model = _table->model();
    if (!model)
        return;
    const QHeaderView *header = _table->horizontalHeader();
    const QFont font = _table->font();
    const int rows = model->rowCount();
    const int grid = _table->showGrid() ? 1 : 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        const VlColumnKind k = kind(c);
        const bool titled = !model->headerData(c, Qt::Horizontal).toString().isEmpty();
        const int extra = titled ? _headingExtra : 0;
        int least = std::max(VlColumnFit::headingWidth(_table, c) + extra, header->minimumSectionSize());
        const int headingLine = VlColumnFit::headingLineWidth(_table, c) + extra;
        int widest = 0;
        int lines = 0;
        // The width in the spec counts as that of a widget, so it is a minimum even for a column
        // with no rows.
        int widgets = c < _columns.size() ? _columns.at(c).width : 0;
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = model->index(r, c);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (!text.isEmpty()) {
                const QVariant own = index.data(Qt::FontRole);
                const QFont cellFont = own.isValid() ? own.value<QFont>() : font;
                widest = std::max(widest, VlCellDelegate::neededWidth(_table, text, cellFont));
                // Only free text may be spread over several lines; the other kinds need their
                // widest text whole.
                if (k == VlColumnKind::Text)
                    lines = std::max(lines, VlColumnFit::textLeastWidth(_table, text, cellFont, _options.maxLines));
            }
            if (const QWidget *widget = cellWidget(r, c)) {
                // In the font its style sheet gives it (a bold number), not the one it had before,
                // and beside the grid's line, which the cell's widget does not cover.
                widget->ensurePolished();
                widgets = std::max(widgets, widget->sizeHint().width() + grid);
            }
        }
        if (k == VlColumnKind::Text) {
            least = std::max({least, lines, widgets});
            _least.append(least);
            _wanted.append(std::max({least, widest, headingLine}));
            _oneLine.append(std::max(least, widest));
        } else {
            least = std::max({least, widest, widgets});
            _least.append(least);
            _wanted.append(std::max(least, headingLine));
            _oneLine.append(least);
        }
    }
}

// The width left for columns, reckoned from the table's own size and not from its viewport: on a
// resize the event filter runs before the table has laid out its viewport, whose size would still
// be the old one.
int VlTableFit::room() const
{
    int width = _table->width() - 2 * _table->frameWidth();
    if (!_table->verticalHeader()->isHidden())
        width -= _table->verticalHeader()->width();
    const Qt::ScrollBarPolicy policy = _table->verticalScrollBarPolicy();
    const int bar = _table->verticalScrollBar()->sizeHint().width();
    if (policy == Qt::ScrollBarAlwaysOn)
        return width - bar;
    if (policy == Qt::ScrollBarAsNeeded) {
        // Read from the rows' own height, not from the bar shown now, so that a bar coming or
        // going changes nothing here.
        const QHeaderView *header = _table->horizontalHeader();
        // With a height of 400, a frame of 1 and a header of 40, the rows have 358: twelve rows of
        // 30 make 360, so the vertical bar's width is taken off. _scrolls is still the result of
        // the previous layout here.
        const int rowsRoom = _table->height() - 2 * _table->frameWidth() -
                             std::max(header->height(), header->minimumHeight()) -
                             (_scrolls ? _table->horizontalScrollBar()->sizeHint().height() : 0);
        if (_table->verticalHeader()->length() > rowsRoom)
            return width - bar;
    }
    return width;
}

// Brings the header into the given order, from the first place to the last. A move shifts only
// sections at or after the place being filled, so those already placed stay put: for order 2, 0, 1
// a single move of column 2 to the front is enough. Only the visual order changes; column numbers
// in the model stay the same.
void VlTableFit::arrange(QHeaderView *header, const QList<int> &order)
{
    for (int visual = 0; visual < order.size(); ++visual) {
        const int from = header->visualIndex(order.at(visual));
        if (from != visual && from >= 0)
            header->moveSection(from, visual);
    }
}

void VlTableFit::layOut()
{
    // Changing widths, bars or the table's height can send a resize back here through the event
    // filter. One nested pass is let through, so that the layout can settle at the new size, and
    // deeper ones are stopped, or it could go on without end.
    const int count = int(_least.size());
    if (count == 0 || _layouts > 1)
        return;
    ++_layouts;
    const int width = room();
    // Every column but the free texts goes into this list.
    QList<int> fixed;
    QList<int> pinned;
    for (int c = 0; c < count; ++c) {
        if (kind(c) != VlColumnKind::Text)
            fixed.append(c);
        if (pinnedKind(c))
            pinned.append(c);
    }
    const QList<int> widths = VlColumnFit::widths(_least, _wanted, width, fixed, VlColumnFit::Room::Spread);
    _scrolls = std::accumulate(widths.cbegin(), widths.cend(), 0) > width;
    // Where the table scrolls, the identifiers stand first and the amounts and keys last.
    QList<int> order;
    // For columns Text, Amount, Key, Text (0 to 3) the scrolling order is 2, 0, 3, 1. When
    // everything fits, the model's order is restored.
    if (_scrolls) {
        for (int c = 0; c < count; ++c)
            if (kind(c) == VlColumnKind::Key)
                order.append(c);
        for (int c = 0; c < count; ++c)
            if (kind(c) != VlColumnKind::Key && !pinnedKind(c))
                order.append(c);
        order += pinned;
    } else {
        for (int c = 0; c < count; ++c)
            order.append(c);
    }
    // The pinned part shows the columns from the first amount or key to the end.
    _tail.clear();
    // In the example above the tail is column 1 alone when scrolling, but 1, 2 and 3 when not,
    // since the part then covers everything from the first amount to the end.
    for (qsizetype visual = 0; visual < order.size() && _tail.isEmpty(); ++visual)
        if (pinnedKind(order.at(visual)))
            _tail = order.mid(visual);
    const int tailWidth = sum(widths, _tail);
    const int before = _tail.size() < order.size() ? widths.value(order.first()) : 0;
    // The tail is held at the edge only if the first column still fits beside it. In a room of 400
    // with a first column of 120, a tail of 180 leaves 220 and is pinned; a tail of 300 leaves
    // 100, so it scrolls along with the rest.
    _pinning = _scrolls && !_tail.isEmpty() && width - tailWidth >= before;
    QHeaderView *header = _table->horizontalHeader();
    arrange(header, order);
    for (int c = 0; c < count; ++c)
        if (_table->columnWidth(c) != widths.at(c))
            _table->setColumnWidth(c, widths.at(c));
    VlColumnFit::wrapHeadings(_table);
    // Needed even when nothing scrolls, because the part is where the widgets of pinned columns
    // are shown.
    if (!_tail.isEmpty()) {
        ensurePart();
        _part->horizontalHeader()->setSortIndicatorShown(header->isSortIndicatorShown());
        arrange(_part->horizontalHeader(), order);
        // The part holds the whole model and hides what is not in the tail, so a column has the
        // same number in both views.
        for (int c = 0; c < count; ++c) {
            _part->setColumnHidden(c, !_tail.contains(c));
            if (_part->columnWidth(c) != widths.at(c))
                _part->setColumnWidth(c, widths.at(c));
        }
    }
    // Rows take more lines only while a free text needs them.
    bool wrapped = false;
    for (int c = 0; c < count; ++c)
        wrapped = wrapped || (kind(c) == VlColumnKind::Text && widths.at(c) < _oneLine.at(c));
    const int line = _table->fontMetrics().lineSpacing();
    // With a line spacing of 18, two lines at most and a one-line row of 40, wrapped rows get 46
    // (2 * 18 + 10), and unwrapped ones stay at 40, since 18 + 14 is less.
    const int rowHeight = std::max(_oneLineRow, wrapped ? _options.maxLines * line + 10 : line + 14);
    for (QTableView *view : {_table, _part.data()})
        if (view && view->verticalHeader()->defaultSectionSize() != rowHeight)
            view->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Comes after the row height and _scrolls are settled, as the total is worked out from them. A
    // changed height sends a resize, which runs the nested pass.
    if (_options.toRows)
        _table->setFixedHeight(rowsHeight());
    placePart();
    // Counted down before the signal, so that a receiver that causes another layout is not turned
    // away.
    --_layouts;
    Q_EMIT laidOut();
}

int VlTableFit::rowsHeight() const
{
    return VlColumnFit::rowsHeight(_table, _scrolls);
}

// Lays the part over the tail columns, either where the table draws them or held at the edge when
// pinning. It changes no widths and measures nothing, so it is cheap enough to run on every scroll
// step.
void VlTableFit::placePart()
{
    if (!_part)
        return;
    if (_tail.isEmpty()) {
        _part->hide();
        return;
    }
    const QHeaderView *header = _table->horizontalHeader();
    const QRect viewport = _table->viewport()->geometry();
    // The span of the part's columns where the table draws them now.
    int left = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min();
    // Takes the outermost edges instead of the first and last column, so it holds for
    // right-to-left tables as well.
    for (const int c : std::as_const(_tail)) {
        const int at = _table->columnViewportPosition(c);
        left = std::min(left, at);
        right = std::max(right, at + _table->columnWidth(c));
    }
    const int width = right - left;
    // In a viewport of 400 with a tail of 180 that the table draws at 350, pinning puts the part
    // at 220, fully in view. Without pinning it starts at 350 and only 50 of it shows.
    int x = left;
    if (_pinning)
        x = _table->isRightToLeft() ? std::max(0, left) : std::min(viewport.width() - width, left);
    // What of the part lies inside the table's viewport.
    const int from = std::max(0, x);
    const int to = std::min(viewport.width(), x + width);
    if (to <= from) {
        _part->hide();
        return;
    }
    // The same height that room() reckons with. The part's header must match it exactly, or its
    // rows would sit higher or lower than the table's.
    const int headerHeight = std::max(header->height(), header->minimumHeight());
    if (_part->horizontalHeader()->height() != headerHeight ||
        _part->horizontalHeader()->minimumHeight() != headerHeight)
        _part->horizontalHeader()->setFixedHeight(headerHeight);
    // In the table's coordinates, as the part is its child. It ends where the viewport ends, so
    // the horizontal scroll bar below stays free, and the rows get the same height in both views.
    const QRect place(viewport.x() + from, header->geometry().y(), to - from, headerHeight + viewport.height());
    if (_part->geometry() != place)
        _part->setGeometry(place);
    // Skips what lies left of the viewport: an unpinned tail at -50 is placed at 0 and scrolled by
    // 50.
    _part->horizontalScrollBar()->setValue(_table->isRightToLeft() ? 0 : from - x);
    // The scroll bar connections carry only changes, so a part that has just been created takes
    // the current position here.
    _part->verticalScrollBar()->setValue(_table->verticalScrollBar()->value());
    _part->show();
    _part->raise();
}

// A new size leaves the measured widths valid, so only the layout runs again; a new font or style
// changes what the texts need and calls for a full refit. Events are only observed here and go on
// to their receiver.
bool VlTableFit::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == _table && type == QEvent::Resize) {
        // The columns follow the table's width (and its height, which decides the rows' bar).
        layOut();
    } else if ((watched == _viewport || watched == _header) && (type == QEvent::Resize || type == QEvent::Move)) {
        placePart();
    } else if (watched == _table && (type == QEvent::StyleChange || type == QEvent::FontChange)) {
        scheduleRefit();
    }
    return QObject::eventFilter(watched, event);
}
