/*
 * Shows the customer model as a list whose rows a delegate paints in four columns, under filter
 * chips and four sort headings. Chips and headings change the model and then call refresh(), which
 * copies the model's filter, sort and row count back onto the widgets. fitColumns() measures the
 * rows and headings and gives one set of widths to both the delegate and the headings, so the two
 * stay aligned. It runs at the end of each refresh, when rows are reset, inserted or reordered,
 * and when the list's viewport is resized. A click on a row leaves the widget as a signal and
 * changes nothing here.
 */
#include "workspace/ui/vl_customer_list.h"

#include "entities/ui/entity_cells_painter.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_column_fit.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScroller>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "entities/entity_list_cells.h"

using namespace Qt::StringLiterals;

namespace {

// The code column's width until fitColumns() first measures the rows.
constexpr int kCodeWidth = 160;
// The gap after the name and after the tax column. fitColumns() takes two of them off the room and
// adds one to each of those two headings, so all three places must use this value.
constexpr int kMargin = 12;
// The rows' inset at each end.
constexpr int kInset = 10;

// The widths of a row's columns; the address takes what is left.
struct ColumnWidths
{
    int code = kCodeWidth;
    int name = 0;
    int tax = 0;
};

// Column rectangles of one row: code, name (+12 end margin), tax (+12), address.
struct RowGeometry
{
    // The columns run left to right from the given rectangle's left edge. With r starting at x =
    // 10 and widths of 160, 300 and 100, the code starts at 10, the name at 170, the tax at 482
    // (170 + 300 + 12) and the address at 594 (482 + 100 + 12).
    QRect code, name, tax, address;
    RowGeometry(const QRect &r, const ColumnWidths &w)
    {
        int x = r.left();
        code = QRect(x, r.top(), w.code, r.height());
        x += w.code;
        name = QRect(x, r.top(), w.name, r.height());
        x += w.name + kMargin;
        tax = QRect(x, r.top(), w.tax, r.height());
        x += w.tax + kMargin;
        // A list narrower than the first three columns leaves nothing for the address: the width
        // stops at 0 instead of turning negative.
        address = QRect(x, r.top(), std::max(0, r.right() - x), r.height());
    }
};

// Paints a customer's row and answers its tool tips. Both build RowGeometry from the same inset
// rectangle and the same widths, so the tip under the mouse belongs to the column drawn there.
class CustomerRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Set by the list from its rows and its width (VlColumnFit).
    ColumnWidths widths;

    // A row is as wide as the list shows it (its columns share that width), so it asks for no
    // width of its own: the option's box is the whole list, frame and scroll bar included, and
    // asking for it would make the list scroll sideways by their width.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {0, 56}; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const VlRow row = index.data(VlCustomerListModel::RowRole).value<VlRow>();
        painter->save();
        // Even rows get a tint; the hover colour is painted after it and so covers it.
        if (index.row() % 2 == 0)
            painter->fillRect(option.rect, QColor(0xf5, 0xf8, 0xfc));
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, QColor(0xe8, 0xf0, 0xfe));
        painter->setPen(option.palette.color(QPalette::Text));
        const RowGeometry g(option.rect.adjusted(kInset, 0, -kInset, 0), widths);
        EntityCellsPainter::paintStatusIcons(*painter, g.code, row);
        const int iconsWidth = EntityCellsPainter::statusIconsWidth(row);
        QRect codeRect = g.code;
        // The code starts 6 pixels after the icons, or at the column's edge when the row has none.
        // fitColumns() counts the same 6 pixels, so a change here must be made there too.
        codeRect.setLeft(codeRect.left() + (iconsWidth ? iconsWidth + 6 : 0));
        painter->setFont(option.font);
        painter->drawText(codeRect, Qt::AlignVCenter | Qt::AlignLeft,
                          vlOutsideLine(VlCustomerListModel::codeText(row), option.font, codeRect.width()));
        EntityCellsPainter::paintIdentity(*painter, g.name, row, option.font);
        EntityCellsPainter::paintTaxIdentity(*painter, g.tax, row, option.font);
        EntityCellsPainter::paintAddress(*painter, g.address, row, option.font);
        painter->restore();
    }

    // Picks the tip by the column under the mouse: the labels of the status icons, one per line,
    // the name, or the country over the tax number. Any other point of the row, the gaps between
    // columns included, gives the address and locality.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        const VlRow row = index.data(VlCustomerListModel::RowRole).value<VlRow>();
        const RowGeometry g(option.rect.adjusted(kInset, 0, -kInset, 0), widths);
        QString tip;
        if (g.code.contains(event->pos())) {
            QStringList labels;
            for (const auto &icon : EntityStatusIcons::icons(row))
                labels.append(icon.label);
            tip = labels.join(u'\n');
        } else if (g.name.contains(event->pos())) {
            tip = EntityIdentity::name(row);
        } else if (g.tax.contains(event->pos())) {
            const QString country = EntityTaxIdentity::countryName(row);
            // Without a country the tax number stands alone, with no blank line above it.
            tip = country.isEmpty() ? EntityTaxIdentity::vatNumber(row)
                                    : country + u"\n"_s + EntityTaxIdentity::vatNumber(row);
        } else {
            tip = EntityIdentity::address(row) + u"\n"_s + EntityIdentity::locality(row);
        }
        QToolTip::showText(event->globalPos(), vlPlainToolTip(tip.trimmed()), view);
        // Reports the event as handled, so the view does not go on to the default tool tip.
        return true;
    }
};

} // namespace

// Builds the chips, the headings, the list and the empty label, and connects the model last, when
// the widgets that refresh() and fitColumns() touch exist.
VlCustomerList::VlCustomerList(VlCustomerListModel *model, QWidget *parent) : QWidget(parent), _model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *top = new QHBoxLayout;
    auto *title = new QLabel;
    // The label before the document filters names them; "Pesquisar" is the search key's word.
    vlRetranslate(title, [title] { title->setText(vlTr(u"Filtro"_s)); });
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    top->addWidget(title);
    // The order must follow the numeric values of DocumentFilter: refresh() checks the chip whose
    // position equals int(documentFilter()).
    const QList<std::pair<VlCustomerListModel::DocumentFilter, QString>> chips{
        {VlCustomerListModel::DocumentFilter::All, vlTrNoop(u"Tudo"_s)},
        {VlCustomerListModel::DocumentFilter::Open, vlTrNoop(u"Abertos"_s)},
        {VlCustomerListModel::DocumentFilter::Debt, vlTrNoop(u"Dívida"_s)},
        {VlCustomerListModel::DocumentFilter::Overdue, vlTrNoop(u"Vencidos"_s)}};
    for (const auto &[filter, text] : chips) {
        auto *chip = new QPushButton;
        vlRetranslate(chip, [chip, source = text] { chip->setText(vlTr(source)); });
        chip->setCheckable(true);
        chip->setObjectName(u"entity-filter-"_s + QString::number(int(filter)));
        chip->setMinimumHeight(36);
        // A checkable button toggles itself when clicked, so a second tap on the current chip
        // would uncheck it. refresh() sets the marks again from the model.
        connect(chip, &QPushButton::clicked, this, [this, f = filter] {
            _model->setDocumentFilter(f);
            refresh();
        });
        _chips.append(chip);
        top->addWidget(chip);
    }
    top->addStretch();
    auto *add = new QPushButton(QIcon::fromTheme(u"list-add"_s), QString());
    vlRetranslate(add, [add] { add->setText(vlTr(u"NOVO"_s)); });
    add->setObjectName(u"entity-new"_s);
    add->setMinimumHeight(36);
    connect(add, &QPushButton::clicked, this, &VlCustomerList::newEntityRequested);
    top->addWidget(add);
    layout->addLayout(top);

    auto *band = new QHBoxLayout;
    band->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        // Column i sorts by key i, so sortKeys() needs at least four entries, in the order code,
        // name, tax number, address.
        const QString key = VlCustomerListModel::sortKeys().at(i);
        auto *header = new QPushButton;
        header->setObjectName(u"entity-sort-"_s + key);
        header->setCheckable(true);
        header->setFlat(true);
        header->setFixedHeight(40);
        QFont f = header->font();
        f.setBold(true);
        header->setFont(f);
        // As with the chips, refresh() follows at once to undo the button's own toggle and to
        // redraw the arrows.
        connect(header, &QPushButton::clicked, this, [this, key] {
            _model->tapSortHeader(key);
            refresh();
        });
        _headers.append(header);
        // Each heading as wide as its column (fitColumns); the address's takes what is left.
        band->addWidget(header, i == 3 ? 1 : 0);
    }
    layout->addLayout(band);

    _list = new QListView;
    _list->setObjectName(u"entity-list"_s);
    _list->setModel(_model);
    // The view does not take ownership of a delegate; the list as its parent deletes it.
    _delegate = new CustomerRowDelegate(_list);
    _list->setItemDelegate(_delegate);
    // The view may measure one row and use its height for all, which holds because sizeHint()
    // gives every row 56 pixels.
    _list->setUniformItemSizes(true);
    _list->setMouseTracking(true);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The rows' columns share the list's width, like the heading band above them, which does not scroll.
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Dragging with the left button scrolls the rows, as a finger would.
    QScroller::grabGesture(_list->viewport(), QScroller::LeftMouseButtonGesture);
    connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        Q_EMIT entityTapped(_model->rowAt(index.row()), _model->customerOpenGeneration());
    });
    layout->addWidget(_list, 1);

    _empty = new QLabel;
    vlRetranslate(_empty, [this] { _empty->setText(vlTr(u"Sem resultados para esta consulta."_s)); });
    _empty->setObjectName(u"entity-empty"_s);
    _empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(_empty);

    connect(_model, &VlCustomerListModel::stateChanged, this, &VlCustomerList::refresh);
    // The columns follow the rows and the list's width.
    connect(_model, &QAbstractItemModel::modelReset, this, &VlCustomerList::fitColumns);
    connect(_model, &QAbstractItemModel::layoutChanged, this, &VlCustomerList::fitColumns);
    connect(_model, &QAbstractItemModel::rowsInserted, this, &VlCustomerList::fitColumns);
    // The viewport is watched, not this widget, because its width also changes when the vertical
    // scroll bar comes or goes.
    _list->viewport()->installEventFilter(this);
    vlRetranslate(this, [this] { refresh(); });
}

bool VlCustomerList::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is only observed: the event goes on to the base class and is not swallowed.
    if (watched == _list->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QWidget::eventFilter(watched, event);
}

// Measures each row for the code and tax columns and each heading for its own column, lets
// VlColumnFit share the room, then hands the result to the delegate and the headings. It goes
// through all rows on every call, resizes included.
void VlCustomerList::fitColumns()
{
    // The code below reads four headings by index.
    if (_headers.size() < 4)
        return;
    // The code and the tax number are identifiers: each column as wide as its longest value
    // (or its heading), never cut; the name and the address are free text and share the rest.
    const QFont font = _list->font();
    const QFontMetrics metrics(font);
    int code = 0;
    int tax = 0;
    for (int r = 0; r < _model->rowCount(); ++r) {
        const VlRow row = _model->index(r, 0).data(VlCustomerListModel::RowRole).value<VlRow>();
        const int icons = EntityCellsPainter::statusIconsWidth(row);
        // Icons 40 pixels wide and a text of 90 give 40 + 6 + 90 + 1 = 137; without icons the same
        // text needs 91.
        code = std::max(code, (icons ? icons + 6 : 0) +
                                  metrics.horizontalAdvance(vlOutsideLine(VlCustomerListModel::codeText(row))) + 1);
        tax = std::max(tax, EntityCellsPainter::taxIdentityWidth(row, font));
    }
    // The size hint depends on the heading's text and arrow, so refresh() must set the texts
    // before it calls this method.
    const auto heading = [this](int i) { return _headers.at(i)->sizeHint().width(); };
    // Each heading is wider than its column by the inset or margin beside it, so that part is
    // taken off first. A code heading that needs 100 pixels asks for a column of 90 and gets 90 +
    // 10 back below.
    const QList<int> least{std::max(code, heading(0) - kInset), heading(1) - kMargin,
                           std::max(tax, heading(2) - kMargin), heading(3) - kInset};
    // What the four columns may share: a viewport of 800 leaves 800 - 20 - 24 = 756.
    const int room = _list->viewport()->width() - 2 * kInset - 2 * kMargin;
    const QList<int> sized = VlColumnFit::widths(least, least, room, {0, 2}, VlColumnFit::Room::Spread);
    // The address width is not kept: RowGeometry and the stretch of the last heading both give it
    // the remainder.
    ColumnWidths widths{sized.at(0), sized.at(1), sized.at(2)};
    // The cast holds because the constructor installs this delegate type and nothing here replaces
    // it.
    static_cast<CustomerRowDelegate *>(_delegate)->widths = widths;
    _headers.at(0)->setFixedWidth(widths.code + kInset);
    _headers.at(1)->setFixedWidth(widths.name + kMargin);
    _headers.at(2)->setFixedWidth(widths.tax + kMargin);
    // The view does not notice a change inside its delegate, so the rows are repainted by hand.
    _list->viewport()->update();
}

// Brings the widgets in line with the model. It only reads the model, so it can run at any time
// after construction.
void VlCustomerList::refresh()
{
    for (int i = 0; i < _chips.size(); ++i)
        _chips.at(i)->setChecked(int(_model->documentFilter()) == i);
    for (int i = 0; i < _headers.size(); ++i) {
        const bool current = VlCustomerListModel::sortKeys().at(i) == _model->sortKey();
        QPushButton *header = _headers.at(i);
        header->setChecked(current);
        // An up or down arrow marks the current key's direction; the double arrow marks a column
        // that can be sorted but is not the current one.
        const QString arrow = current ? (_model->ascending() ? u" \u2191"_s : u" \u2193"_s) : u" \u21c5"_s;
        // The customer's fields under the words its form gives them.
        static const QList<VlField> fields{VlField::CustomerCode, VlField::CustomerName, VlField::TaxNumber,
                                           VlField::Street};
        // The fields stand in the order of sortKeys(). The list is built once, but the label is
        // looked up on each call, so it follows a change of language.
        header->setText(vlFieldLabel(fields.at(i)) + arrow);
    }
    fitColumns();
    // Either the list or the message is visible, never both.
    const bool empty = _model->rowCount() == 0;
    _empty->setVisible(empty);
    _list->setVisible(!empty);
}
