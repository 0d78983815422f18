#include "workspace/ui/vl_result_table_view.h"

#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_cell_delegate.h"
#include "foundation/ui/vl_table_fit.h"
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
    QScroller::grabGesture(_table->viewport(), QScroller::LeftMouseButtonGesture);
    // The amounts stand pinned at the table's right edge while the other columns scroll sideways.
    VlTableFit::Options options;
    options.header = [](QWidget *owner) { return new SortHeader(owner); };
    _fit = VlTableFit::attach(_table, {}, options);
    connect(_fit, &VlTableFit::laidOut, this, &VlResultTableView::keepToRows);
    connect(_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (_model->headerSortEnabled())
            _model->toggleSort(section);
    });
    connect(_table, &QTableView::clicked, this,
            [this](const QModelIndex &index) { Q_EMIT rowTapped(_model->rowAt(index.row())); });
    panelLayout->addWidget(_table, 1);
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
        _fit->refit();
    });
    connect(_loader, &VlListLoader::changed, this, &VlResultTableView::refresh);
    // Headers and cell words are read through the catalogue when the rows are set.
    vlRetranslate(this, [this] { syncRows(); });
}

QTableView *VlResultTableView::pinnedAmounts() const
{
    return _fit->pinnedPart();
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
    // What each column holds: amounts, the record's identifier, short values of a set width, or
    // free text.
    static const QStringList identifiers{u"Documento"_s, u"Referencia"_s, u"Codigo"_s};
    QList<VlColumnSpec> kinds;
    for (const VlTableColumn &column : _model->columns()) {
        if (column.numeric)
            kinds.append({VlColumnKind::Amount});
        else if (!column.width)
            kinds.append({VlColumnKind::Text});
        else if (identifiers.contains(column.keys.value(0)))
            kinds.append({VlColumnKind::Key});
        else
            kinds.append({VlColumnKind::Fixed});
    }
    // The sort arrow stands at the right of a heading that sorts.
    auto *header = static_cast<SortHeader *>(_table->horizontalHeader());
    _fit->setHeadingExtra(_model->headerSortEnabled() ? header->arrowRoom() : 0);
    _fit->setColumns(kinds);
}

void VlResultTableView::keepToRows()
{
    // The count line, the heading, every row, the sideways bar when the columns scroll, and
    // "Carregar mais": no taller than that, so that a few rows end the page under them while
    // many scroll in the room the page gives.
    const int rows = _fit->rowsHeight();
    const int around = layout()->sizeHint().height() - _table->sizeHint().height();
    setMaximumHeight(std::max(rows + around, minimumSizeHint().height()));
}

void VlResultTableView::refresh()
{
    _count->setText(vlTr(u"{p0} de {p1} resultados"_s,
                         {std::nullopt, {{u"p0"_s, int(_loader->rows().size())}, {u"p1"_s, _loader->total()}}}));
    _more->setVisible(_loader->rows().size() < _loader->total());
    _more->setEnabled(!_loader->loading());
    keepToRows();
}
