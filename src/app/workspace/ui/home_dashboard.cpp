/*
 * Turns dashboard rows into hand-painted number tiles and bar charts laid out by width.
 * HomeDashboard::setRows asks DashboardModel for the tiles and charts, makes a child widget for
 * each and calls arrange, which runs again at each resize. A chart card fits its month labels and
 * amounts when it is resized and hands the results to its bar columns, which use them at the next
 * paint. Tiles are fitted while painting, through dashboardTileLayout. The height sums in
 * heightForWidth and arrange must stay equal, or the parent layout reserves a height the children
 * do not fill.
 */
#include "workspace/ui/home_dashboard.h"

#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/vl_translations.h"

#include <QPainter>
#include <QPainterPath>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QColor greyText(0x6B, 0x72, 0x80);

// Keeps the widget's font family and changes size and weight. Measuring and painting both take
// their fonts from here, so a measured height matches the text drawn.
QFont pointFont(const QWidget *w, double points, int weight = QFont::Normal)
{
    QFont f = w->font();
    f.setPointSizeF(points);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// A white card with a thin grey border over the whole widget; answers its outline.
QPainterPath paintCard(QPainter &p, const QRect &rect, double radius)
{
    // The half-pixel inset centres the one-pixel pen on pixel centres, so the border stays sharp
    // and inside the widget: a 100-wide card is outlined from 0.5 to 99.5.
    QPainterPath card;
    card.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(card, Qt::white);
    p.setPen(QPen(QColor(0xE5, 0xE7, 0xEB), 1));
    p.drawPath(card);
    return card;
}

// A tile showing one figure, with its title and an optional period line. It holds its own copy of
// the data, so it does not depend on the list it was built from.
class Tile : public QWidget
{
public:
    Tile(const DashboardTile &tile, int index, QWidget *parent) : QWidget(parent), _tile(tile)
    {
        setObjectName(u"dashboard-tile-"_s + QString::number(index));
        setAccessibleName(tile.title + u' ' + tile.valueText);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The card's outline becomes the clip, so that the 5-pixel colour strip follows the
        // rounded top corners. The clip is dropped before the texts are drawn.
        p.setClipPath(paintCard(p, rect(), 10));
        p.fillRect(QRectF(0, 0, width(), 5), _tile.color);
        p.setClipping(false);

        const DashboardTileLayout layout = dashboardTileLayout(_tile, size(), font());
        p.setPen(_tile.color);
        VlTextFit::draw(p, layout.valueBox, layout.value, Qt::AlignLeft | Qt::AlignVCenter);
        p.setPen(greyText);
        VlTextFit::draw(p, layout.titleBox, layout.title, Qt::AlignLeft | Qt::AlignTop);
        if (_tile.periodLabel) {
            // The painter starts with the widget's direction; the period line is set left to right
            // whatever that is.
            p.setLayoutDirection(Qt::LeftToRight);
            VlTextFit::draw(p, layout.periodBox, layout.period, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }

private:
    DashboardTile _tile;
};

// One bar column: value on top, the bar, the month label at the foot.
class BarColumn : public QWidget
{
public:
    BarColumn(const DashboardBar &bar, const QColor &color, double maximum, QWidget *parent)
        : QWidget(parent), _bar(bar), _color(color), _maximum(maximum)
    {
        setObjectName(bar.key);
        setAccessibleName(bar.monthLabel + u' ' + bar.valueText);
    }

    // The scaled line height of 10-point text, never below 2.
    static double labelAllowance(const QWidget *w) { return std::max(2.0, QFontMetricsF(pointFont(w, 10)).height()); }

    // The width a month label is fitted to: its column less the bars' side space, less the pixel a
    // glyph's ink may stand past its advance.
    static int monthRoom(double columnWidth) { return int(columnWidth - 2 * DashboardModel::barSideSpace) - 2; }

    // The month as the chart fits it, in the form every bar of the chart shares.
    void setMonthText(const QString &text)
    {
        // An unchanged text causes no repaint. The property makes the drawn month readable from
        // outside the widget.
        if (_monthText != text) {
            _monthText = text;
            setProperty("monthText", text);
            update();
        }
    }

    QString valueText() const { return _bar.valueText; }
    QFont valueFont() const
    {
        QFont font = pointFont(this, 10, QFont::Bold);
        // The shared size can shrink the 10-point bold font but not enlarge it. Zero means that no
        // size has been given yet.
        if (_valuePixelSize > 0 && _valuePixelSize < QFontInfo(font).pixelSize())
            font.setPixelSize(_valuePixelSize);
        return font;
    }
    // The amounts of one chart share a size, so that a long one does not stand out smaller.
    void setValuePixelSize(int size)
    {
        if (_valuePixelSize != size) {
            _valuePixelSize = size;
            update();
        }
    }

    // Scales the bar against the chart's maximum, in the area the model leaves for a column of
    // this height. It uses the same label allowance as paintEvent, so that bar and texts agree on
    // the room they take.
    double barHeight() const
    {
        const double area = DashboardModel::barAreaHeight(height(), labelAllowance(this));
        return DashboardModel::barHeight(_bar.magnitude, _maximum, area);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double allowance = labelAllowance(this);
        const QRectF column =
            QRectF(rect()).adjusted(DashboardModel::barSideSpace, 0, -DashboardModel::barSideSpace, 0);
        // The column is built upwards from its foot: month line, gap, bar, gap, amount. With an
        // allowance of 16 in a 200-high column, the month takes 184 to 200 and the bar stands one
        // gap above 184.
        const QRectF labelRect(column.left(), column.bottom() - allowance, column.width(), allowance);
        p.setPen(greyText);
        const QFont labelFont = pointFont(this, 10);
        p.setFont(labelFont);
        p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, _monthText);

        const double h = barHeight();
        const double base = labelRect.top() - DashboardModel::barLabelGap;
        const QRectF barRect(column.left(), base - h, column.width(), h);
        QPainterPath bar;
        // The corner radius never exceeds half the width or the bar's height, so the curves cannot
        // cross or reach below the base: a bar 3 high and 20 wide gets radius 3, not 5.
        const double r = std::min({5.0, barRect.width() / 2, h});
        bar.moveTo(barRect.bottomLeft());
        bar.lineTo(barRect.left(), barRect.top() + r);
        bar.quadTo(barRect.topLeft(), QPointF(barRect.left() + r, barRect.top()));
        bar.lineTo(barRect.right() - r, barRect.top());
        bar.quadTo(barRect.topRight(), QPointF(barRect.right(), barRect.top() + r));
        bar.lineTo(barRect.bottomRight());
        bar.closeSubpath();
        p.fillPath(bar, _color);

        p.setPen(QColor(0x1F, 0x29, 0x37));
        // The side space keeps bars apart, not their amounts: an amount takes the column's whole
        // width, so that it is read whole rather than cut.
        const QRectF valueBox(0, barRect.top() - DashboardModel::barLabelGap - allowance, width(), allowance);
        VlTextFit::draw(p, valueBox, VlTextFit::fit(_bar.valueText, valueFont(), valueBox.size()),
                        Qt::AlignHCenter | Qt::AlignVCenter);
    }

private:
    DashboardBar _bar;
    QColor _color;
    double _maximum;
    QString _monthText;
    int _valuePixelSize = 0;
};

// A card with the chart's title over a row of bar columns, which are its child widgets. Its height
// is fixed; the width comes from HomeDashboard::arrange.
class ChartCard : public QWidget
{
public:
    ChartCard(const DashboardChart &chart, QWidget *parent) : QWidget(parent), _chart(chart)
    {
        setObjectName(u"dashboard-chart-"_s + chart.code);
        setFixedHeight(DashboardModel::chartHeight);
        for (const DashboardBar &bar : chart.bars)
            _columns.append(new BarColumn(bar, chart.color, chart.maximum, this));
    }

    int barCount() const { return int(_columns.size()); }

protected:
    // The room under the title, inside the margins. The title height is measured with the same
    // font paintEvent draws it in, so the bars start below the title.
    QRectF area() const
    {
        const double m = DashboardModel::chartMargin;
        const double titleHeight = QFontMetricsF(pointFont(this, 16, QFont::Bold)).height();
        const double top = m + titleHeight + DashboardModel::chartTitleGap;
        return QRectF(m, top, width() - 2 * m, height() - m - top);
    }
    // Places the columns first, since the fitting below reads their real widths.
    void resizeEvent(QResizeEvent *) override
    {
        const QRectF a = area();
        // Without bars there is no width to share out, and paintEvent shows the "no data" text
        // instead.
        if (_columns.isEmpty())
            return;
        const double columnWidth = a.width() / _columns.size();
        // Each left edge is computed from the index rather than added up, so rounding to whole
        // pixels does not build up along the row. Widths can still differ by a pixel, hence the
        // search for the narrowest below.
        for (int i = 0; i < _columns.size(); ++i)
            _columns[i]->setGeometry(QRectF(a.left() + i * columnWidth, a.top(), columnWidth, a.height()).toRect());
        // One form of month for every bar, fitted to the narrowest column.
        int room = std::numeric_limits<int>::max();
        for (const BarColumn *column : std::as_const(_columns))
            room = std::min(room, BarColumn::monthRoom(column->width()));
        // Not yet laid out: nothing is drawn, so nothing is fitted (and no cut is told).
        if (room <= 0)
            return;
        const QStringList months =
            DashboardModel::fittedMonthLabels(_chart.bars, QFontMetrics(pointFont(this, 10)), room);
        // The amounts are measured against the full column width and one line's height, the same
        // box BarColumn::paintEvent gives them. The smallest fit then applies to the whole chart.
        QList<VlTextFit::RowEntry> values;
        for (const BarColumn *column : std::as_const(_columns))
            values.append({column->valueText(), pointFont(this, 10, QFont::Bold),
                           QSizeF(column->width(), BarColumn::labelAllowance(this))});
        const int valuePixelSize = VlTextFit::sharedPixelSize(values);
        for (int i = 0; i < _columns.size(); ++i) {
            // An index past the end of the list gives an empty label rather than a failed access.
            _columns[i]->setMonthText(months.value(i));
            _columns[i]->setValuePixelSize(valuePixelSize);
        }
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintCard(p, rect(), 12);
        const double m = DashboardModel::chartMargin;
        const QFont titleFont = pointFont(this, 16, QFont::Bold);
        const QRectF titleBox(m, m, width() - 2 * m, QFontMetricsF(titleFont).height());
        p.setPen(QColor(0x1F, 0x29, 0x37));
        // The title is fitted at each paint, so a long one follows the card's current width.
        VlTextFit::draw(p, titleBox, VlTextFit::fit(_chart.title, titleFont, titleBox.size()),
                        Qt::AlignLeft | Qt::AlignVCenter);
        if (_columns.isEmpty()) {
            p.setPen(greyText);
            p.setFont(font());
            p.drawText(area(), Qt::AlignCenter, vlTr(u"Sem dados"_s));
        }
    }

private:
    DashboardChart _chart;
    QList<BarColumn *> _columns;
};

} // namespace

// Works from its arguments alone, without a widget, so the same tile, size and font give the same
// layout. Boxes are in the tile's own coordinates.
DashboardTileLayout dashboardTileLayout(const DashboardTile &tile, const QSizeF &size, const QFont &font)
{
    const auto sized = [&font](double points, int weight) {
        QFont f = font;
        f.setPointSizeF(points);
        f.setWeight(QFont::Weight(weight));
        return f;
    };
    DashboardTileLayout layout;
    const double pad = 12;
    // The top inset is the 5-pixel colour strip plus 6 of air, and 8 stay free at the foot. A 200
    // by 100 tile leaves a box 176 wide and 81 high, from (12, 11) to (188, 92).
    const QRectF inner(pad, 5 + 6, size.width() - 2 * pad, size.height() - 5 - 6 - 8);
    // The value on its line, as large as the tile lets it be; the line keeps its height.
    const QFont valueFont = sized(31, QFont::Black);
    // Taken from the full 31-point font, not from the fitted value, so a long figure drawn smaller
    // does not move the title up.
    const double valueHeight = QFontMetricsF(valueFont).height();
    layout.value = VlTextFit::fit(tile.valueText, valueFont, QSizeF(inner.width(), 0));
    layout.valueBox = QRectF(inner.left(), inner.top(), inner.width(), valueHeight);
    // Stays 0 without a period, and the title then reaches down to the foot of the inner box.
    double labelHeight = 0;
    if (tile.periodLabel) {
        layout.period = VlTextFit::fit(*tile.periodLabel, sized(9, QFont::Normal), QSizeF(inner.width(), 0));
        labelHeight = layout.period.size.height();
        layout.periodBox = QRectF(inner.left(), inner.bottom() - labelHeight, inner.width(), labelHeight);
    }
    // The title fills what is left, wrapped in its size first and smaller only where its lines,
    // accents over capitals included, would not fit: nothing of it is clipped.
    layout.titleBox =
        QRectF(inner.left(), layout.valueBox.bottom(), inner.width(), inner.height() - valueHeight - labelHeight);
    VlTextFit::Options wrapped;
    wrapped.maxLines = 0;
    wrapped.oneLineFirst = false;
    layout.title = VlTextFit::fit(tile.title, sized(11, QFont::Bold), layout.titleBox.size(), wrapped);
    return layout;
}

HomeDashboard::HomeDashboard(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"home-dashboard"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Makes a parent layout ask heightForWidth, as fewer columns in a narrow window need more
    // height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Replaces the whole content. The old children are deleted at once and both lists cleared before
// anything is added, so that arrange meets no dangling pointer.
void HomeDashboard::setRows(const VelmoraRows &rows)
{
    qDeleteAll(_tiles);
    qDeleteAll(_charts);
    _tiles.clear();
    _charts.clear();
    const auto tiles = DashboardModel::tiles(rows);
    for (int i = 0; i < tiles.size(); ++i) {
        auto *tile = new Tile(tiles[i], i, this);
        // A child added to a parent already on screen stays hidden until it is shown.
        tile->show();
        _tiles.append(tile);
    }
    for (const DashboardChart &chart : DashboardModel::charts(rows)) {
        auto *card = new ChartCard(chart, this);
        card->show();
        _charts.append(card);
    }
    arrange();
    // The number of tiles or charts may have changed the height, so the parent layout has to ask
    // again.
    updateGeometry();
}

int HomeDashboard::heightForWidth(int w) const
{
    const int columns = DashboardModel::columnsForWidth(w);
    // Division rounded up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows, and no tiles give 0.
    // The column count must be at least 1.
    const int tileRows = (int(_tiles.size()) + columns - 1) / columns;
    int height =
        tileRows > 0 ? tileRows * DashboardModel::tileHeight + (tileRows - 1) * DashboardModel::tileSpacing : 0;
    height += DashboardModel::gridChartGap;
    if (DashboardModel::chartsSideBySide(w))
        height += DashboardModel::chartHeight;
    else
        height += int(_charts.size()) * (DashboardModel::chartHeight + DashboardModel::chartSpacing);
    return height;
}

QSize HomeDashboard::sizeHint() const
{
    // Before the first layout there is no width yet, so 900 stands in for it.
    const int w = width() > 0 ? width() : 900;
    return QSize(w, heightForWidth(w));
}

void HomeDashboard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void HomeDashboard::arrange()
{
    const int w = width();
    const int columns = DashboardModel::columnsForWidth(w);
    const double spacing = DashboardModel::tileSpacing;
    // The gaps between columns come off first: 3 columns in 632 pixels with a spacing of 16 leave
    // (632 - 32) / 3 = 200 for each tile.
    const double tileWidth = (w - (columns - 1) * spacing) / columns;
    int y = 0;
    for (int i = 0; i < _tiles.size(); ++i) {
        const int row = i / columns;
        const int col = i % columns;
        y = row * (DashboardModel::tileHeight + DashboardModel::tileSpacing);
        _tiles[i]->setGeometry(QRectF(col * (tileWidth + spacing), y, tileWidth, DashboardModel::tileHeight).toRect());
    }
    const int tileRows = (int(_tiles.size()) + columns - 1) / columns;
    // Starts again from the full height of the grid, because y still holds the top of the last
    // tile's row.
    y = tileRows > 0 ? tileRows * DashboardModel::tileHeight + (tileRows - 1) * DashboardModel::tileSpacing : 0;
    y += DashboardModel::gridChartGap;
    if (DashboardModel::chartsSideBySide(w)) {
        // The row is shared in thirds whatever the number of charts, so fewer than three leave the
        // right side empty.
        const double chartWidth = (w - 2.0 * DashboardModel::chartSpacing) / 3.0;
        for (int i = 0; i < _charts.size(); ++i)
            _charts[i]->setGeometry(
                QRectF(i * (chartWidth + DashboardModel::chartSpacing), y, chartWidth, DashboardModel::chartHeight)
                    .toRect());
    } else {
        for (QWidget *chart : std::as_const(_charts)) {
            chart->setGeometry(0, y, w, DashboardModel::chartHeight);
            y += DashboardModel::chartHeight + DashboardModel::chartSpacing;
        }
    }
}
