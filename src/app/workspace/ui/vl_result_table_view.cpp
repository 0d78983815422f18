#include "workspace/ui/vl_result_table_view.h"

#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_cell_delegate.h"
#include "foundation/ui/vl_column_fit.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_result_table_model.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Header band: bold labels and, where the module sorts, the sort arrow of each column.
class SortHeader : public QHeaderView
{
public:
    explicit SortHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setMinimumHeight(40);
        QFont f = font();
        f.setWeight(QFont::ExtraBold);
        f.setPixelSize(13);
        setFont(f);
    }

    // The room the sort arrow takes at the right of a heading, its margins included.
    int arrowRoom() const { return fontMetrics().horizontalAdvance(u"\u21c5"_s) + 12; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        auto *m = qobject_cast<VlResultTableModel *>(model());
        if (!m || !m->headerSortEnabled()) {
            QHeaderView::paintSection(painter, rect, logicalIndex);
            return;
        }
        // The label keeps clear of the arrow, a right-aligned one (an amount's) included.
        QStyleOptionHeader option;
        initStyleOption(&option);
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = rect;
        painter->save();
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
        QStyleOptionHeader label = option;
        label.rect = rect.adjusted(0, 0, -arrowRoom(), 0);
        label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &label, this);
        style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
        painter->restore();
        const int state = m->headerData(logicalIndex, Qt::Horizontal, VlResultTableModel::SortStateRole).toInt();
        const QString arrow = state == 1 ? u"\u2191"_s : state == 2 ? u"\u2193"_s : u"\u21c5"_s;
        painter->save();
        painter->setPen(state ? palette().color(QPalette::WindowText) : QColor(0x9e, 0x9e, 0x9e));
        painter->drawText(rect.adjusted(0, 0, -6, 0), Qt::AlignVCenter | Qt::AlignRight, arrow);
        painter->restore();
    }
};

// One look for both parts of the table.
void styleTable(QTableView *table, VlResultTableModel *model)
{
    table->setModel(model);
    table->setHorizontalHeader(new SortHeader(table));
    table->verticalHeader()->hide();
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Free text takes a second line before it is cut (the rows are made tall enough for it).
    table->setWordWrap(true);
    VlCellDelegate::install(table);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setStyleSheet(u"QTableView { alternate-background-color: white; background: #f5f8fc; }"
                         u"QTableView::item { padding: 0 6px; }"_s);
}

} // namespace

VlResultTableView::VlResultTableView(VlListLoader *loader, VlResultTableModel *model, QWidget *parent)
    : QWidget(parent), _loader(loader), _model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame;
    panel->setObjectName(u"result-panel"_s);
    panel->setStyleSheet(
        u"QFrame#result-panel { background: white; border: 1px solid #dde3ea; border-radius: 14px; }"_s);
    auto *panelLayout = new QVBoxLayout(panel);
    _count = new QLabel;
    _count->setObjectName(u"results-line"_s);
    panelLayout->addWidget(_count);

    _table = new QTableView;
    _table->setObjectName(u"result-table"_s);
    styleTable(_table, _model);
    _oneLineRow = _table->verticalHeader()->defaultSectionSize();
    // The amounts, pinned at the table's right edge while the other columns scroll sideways.
    _pinned = new QTableView;
    _pinned->setObjectName(u"result-table-amounts"_s);
    styleTable(_pinned, _model);
    _pinned->setFocusPolicy(Qt::NoFocus);
    _pinned->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _pinned->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _pinned->hide();
    connect(_table->verticalScrollBar(), &QScrollBar::valueChanged, _pinned->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(_pinned->verticalScrollBar(), &QScrollBar::valueChanged, _table->verticalScrollBar(),
            &QScrollBar::setValue);
    QScroller::grabGesture(_pinned->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller::grabGesture(_table->viewport(), QScroller::LeftMouseButtonGesture);
    // The columns follow the table's width.
    _table->installEventFilter(this);
    for (QTableView *part : {static_cast<QTableView *>(_table), _pinned}) {
        connect(part->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
            if (_model->headerSortEnabled())
                _model->toggleSort(section);
        });
        connect(part, &QTableView::clicked, this,
                [this](const QModelIndex &index) { Q_EMIT rowTapped(_model->rowAt(index.row())); });
    }
    _parts = new QHBoxLayout;
    _parts->setSpacing(0);
    _parts->addWidget(_table, 1);
    _parts->addWidget(_pinned);
    panelLayout->addLayout(_parts, 1);
    layout->addWidget(panel, 1);

    _more = new QPushButton;
    vlRetranslate(_more, [this] { _more->setText(vlTr(u"Carregar mais"_s)); });
    _more->setObjectName(u"load-more"_s);
    _more->setMinimumHeight(40);
    connect(_more, &QPushButton::clicked, this, [this] { _loader->load(true); });
    layout->addWidget(_more, 0, Qt::AlignHCenter);

    connect(_loader, &VlListLoader::rowsReset, this, &VlResultTableView::syncRows);
    connect(_loader, &VlListLoader::rowsAppended, this, [this](int first, int count) {
        if (_model->module() != _loader->module() || _model->heldCount() != first) {
            syncRows();
            return;
        }
        _model->appendRows(_loader->rows().mid(first, count));
        fitColumns();
    });
    connect(_loader, &VlListLoader::changed, this, &VlResultTableView::refresh);
    // Headers and cell words are read through the catalogue when the rows are set.
    vlRetranslate(this, [this] { syncRows(); });
}

void VlResultTableView::syncRows()
{
    if (_model->module() != _loader->module())
        _model->setModule(_loader->module());
    _model->setRows(_loader->rows());
    // New rows are read from their left edge.
    _table->horizontalScrollBar()->setValue(0);
    fitColumns();
    refresh();
}

void VlResultTableView::fitColumns()
{
    const auto &columns = _model->columns();
    QHeaderView *header = _table->horizontalHeader();
    // The sort arrow stands at the right of a heading that sorts.
    const int arrow = _model->headerSortEnabled() ? static_cast<SortHeader *>(header)->arrowRoom() : 0;
    _least.clear();
    _wanted.clear();
    _fixed.clear();
    _oneLine.clear();
    for (int c = 0; c < columns.size(); ++c) {
        const int heading = VlColumnFit::headingWidth(_table, c) + arrow;
        int text = 0;
        // No column narrower than the header lets a section be.
        int least = std::max(heading, header->minimumSectionSize());
        // A column the table gives a set width holds short values (amounts, codes, numbers,
        // dates): each shown whole at the width its longest value needs, not at the width set.
        // The other columns hold free text, which gives way first, down to two lines at the
        // readable floor.
        const bool whole = columns.at(c).numeric || columns.at(c).width.has_value();
        for (int r = 0; r < _model->rowCount(); ++r) {
            const QString value = _model->index(r, c).data().toString();
            text = std::max(text, VlCellDelegate::neededWidth(_table, value, _table->font()));
            if (!whole)
                least = std::max(least, VlColumnFit::textLeastWidth(_table, value, _table->font(), 2));
        }
        // A heading stands on one line where there is room for it.
        const int headingLine = VlColumnFit::headingLineWidth(_table, c) + arrow;
        if (whole) {
            least = std::max(least, text);
            _fixed.append(c);
        }
        _least.append(least);
        _wanted.append(std::max({least, text, headingLine}));
        _oneLine.append(std::max(least, text));
    }
    layOutColumns();
}

void VlResultTableView::layOutColumns()
{
    const auto &columns = _model->columns();
    // The width both parts share inside the table's frame, less the rows' vertical bar when
    // the rows are taller than the room the table is given (read from the parts' own sizes, not
    // from the bars they show, so that a bar coming or going changes nothing here).
    const QHeaderView *header = _table->horizontalHeader();
    const int rowsRoom = _table->height() - 2 * _table->frameWidth() - header->height() -
                         (_sideways ? _table->horizontalScrollBar()->sizeHint().height() : 0);
    const int bar = _table->verticalHeader()->length() > rowsRoom ? _table->verticalScrollBar()->sizeHint().width() : 0;
    const int room = _parts->geometry().isValid() ? _parts->geometry().width() - 2 * _table->frameWidth() - bar
                                                  : _table->viewport()->width();
    // Only when even the least widths are too wide for the table do the amounts stand apart,
    // pinned at its right edge, and the other columns scroll sideways beside them.
    QList<int> numeric;
    for (int c = 0; c < _least.size() && c < columns.size(); ++c)
        if (columns.at(c).numeric)
            numeric.append(c);
    const QList<int> pinned = VlColumnFit::pinned(_least, numeric, room);
    int amounts = 0;
    for (const int c : pinned)
        amounts += _least.at(c);
    QList<int> least, wanted, fixed;
    for (int c = 0; c < _least.size(); ++c) {
        const bool aside = pinned.contains(c);
        _table->setColumnHidden(c, aside);
        _pinned->setColumnHidden(c, !aside);
        _pinned->setColumnWidth(c, _least.at(c));
        // A pinned column keeps no room among the others.
        least.append(aside ? 0 : _least.at(c));
        wanted.append(aside ? 0 : _wanted.at(c));
        if (aside || _fixed.contains(c))
            fixed.append(c);
    }
    const bool pinning = !pinned.isEmpty();
    const int pinnedWidth = amounts + 2 * _pinned->frameWidth() + bar;
    const int left = pinning ? room + bar - pinnedWidth : room;
    const QList<int> sized = VlColumnFit::widths(least, wanted, left, fixed, VlColumnFit::Room::Spread);
    _table->horizontalHeader()->setStretchLastSection(false);
    int shown = 0;
    for (int c = 0; c < sized.size(); ++c) {
        if (_table->isColumnHidden(c))
            continue;
        if (_table->columnWidth(c) != sized.at(c))
            _table->setColumnWidth(c, sized.at(c));
        shown += sized.at(c);
    }
    _sideways = shown > left;
    if (!_sideways)
        _table->horizontalScrollBar()->setValue(0);
    // While pinned, the amounts carry the rows' vertical bar; the sideways bar runs under both.
    _table->setVerticalScrollBarPolicy(pinning ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    _pinned->setHorizontalScrollBarPolicy(_sideways && pinning ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    _pinned->setVerticalScrollBarPolicy(pinning ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    _pinned->setFixedWidth(pinnedWidth);
    _pinned->setVisible(pinning);
    VlColumnFit::wrapHeadings(_table);
    // Rows take a second line only while a free text needs it.
    bool twoLines = false;
    for (int c = 0; c < _oneLine.size(); ++c)
        twoLines = twoLines || (!_table->isColumnHidden(c) && _table->columnWidth(c) < _oneLine.at(c));
    const int line = _table->fontMetrics().lineSpacing();
    const int rowHeight = twoLines ? 2 * line + 10 : std::max(line + 14, _oneLineRow);
    for (QTableView *part : {_table, _pinned})
        if (part->verticalHeader()->defaultSectionSize() != rowHeight)
            part->verticalHeader()->setDefaultSectionSize(rowHeight);
    if (pinning) {
        VlColumnFit::wrapHeadings(_pinned);
        // Both headers as tall as the taller.
        const int headings =
            std::max(_table->horizontalHeader()->minimumHeight(), _pinned->horizontalHeader()->minimumHeight());
        _table->horizontalHeader()->setMinimumHeight(headings);
        _pinned->horizontalHeader()->setMinimumHeight(headings);
        _pinned->verticalScrollBar()->setValue(_table->verticalScrollBar()->value());
    }
    keepToRows();
}

void VlResultTableView::keepToRows()
{
    // The count line, the heading, every row, the sideways bar when the columns scroll, and
    // "Carregar mais": no taller than that, so that a few rows end the page under them while
    // many scroll in the room the page gives.
    const int rows = VlColumnFit::rowsHeight(_table, _sideways);
    const int around = layout()->sizeHint().height() - _table->sizeHint().height();
    setMaximumHeight(std::max(rows + around, minimumSizeHint().height()));
}

bool VlResultTableView::eventFilter(QObject *watched, QEvent *event)
{
    // The parts' columns follow the width they share (the table's changes as the pinned part
    // comes and goes; that second pass finds the same widths and ends there).
    // Widths that flip the pinning at each pass (as a server's text can make them) stop after the
    // second pass instead of calling back without end.
    if (watched == _table && event->type() == QEvent::Resize && _passes < 2) {
        ++_passes;
        layOutColumns();
        --_passes;
    }
    return QWidget::eventFilter(watched, event);
}

void VlResultTableView::refresh()
{
    _count->setText(vlTr(u"{p0} de {p1} resultados"_s,
                         {std::nullopt, {{u"p0"_s, int(_loader->rows().size())}, {u"p1"_s, _loader->total()}}}));
    _more->setVisible(_loader->rows().size() < _loader->total());
    _more->setEnabled(!_loader->loading());
    keepToRows();
}
