/*
 * Draws an assistant answer's chart and builds the block it sits in. A JSON definition is read
 * once into labels, series and cells. The values go to a painter that works out its geometry again
 * at each paint, the series' names to a legend that fixes its own height for the width it is
 * given, and the cells to a table that a button opens and closes. In a line or bar chart series i
 * takes colour i in both drawing and legend, so both must keep the same order.
 */
#include "assistant/ui/vl_ai_chart.h"

#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_table_fit.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

_ChartPainter::_ChartPainter(QString type, QStringList labels, QList<QList<double>> values)
    : _type(std::move(type)), _labels(std::move(labels)), _values(std::move(values))
{}

bool _ChartPainter::shouldRepaint(const _ChartPainter &previous) const
{
    return _type != previous._type || _labels != previous._labels || _values != previous._values;
}

// Chooses the drawing by type, without regard to case. A type outside the three circular names
// goes to the axes, where all but "bar" is drawn as a line, so an unknown type still gives a
// chart.
void _ChartPainter::paint(QPainter &painter, const QSizeF &size) const
{
    // The circular drawing takes the first series without looking, so an empty list has to stop
    // here.
    if (_labels.isEmpty() || _values.isEmpty())
        return;
    const QString t = _type.toLower();
    if (t == "pie"_L1 || t == "doughnut"_L1 || t == "polararea"_L1)
        _paintCircular(painter, size);
    else
        _paintCartesian(painter, size);
}

void _ChartPainter::_label(QPainter &painter, const QString &text, QPointF at, double width, int pixelSize)
{
    // With many points the caller's slot - 4 can fall to 0 or below, so the width is held at 12 or
    // more.
    width = std::max(12.0, width);
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    const VlTextFit::Fit fit = VlTextFit::fit(text, font, QSizeF(width, 0));
    const double w = std::min(width, fit.size.width());
    painter.setPen(QColor(0x66, 0x78, 0x8A));
    VlTextFit::draw(painter, QRectF(at.x() - w / 2, at.y(), w + 1, fit.size.height()), fit,
                    Qt::AlignLeft | Qt::AlignTop);
}

void _ChartPainter::_axisLabel(QPainter &painter, const QString &text, QPointF at, double width)
{
    // At 10, the readable floor, a grouped value ("25 640,4") can be wider than the 42 centred on
    // its point: it takes the whole margin left of the axis, ending where that room ends, as numbers
    // stand at an axis; only a value wider still is cut (and announced), never drawn smaller.
    const double end = at.x() + width / 2;
    QFont font = painter.font();
    font.setPixelSize(10);
    // The fit gets the whole room from 0 to end: for a point at 25 and a width of 42, end is 46,
    // two short of the axis at 48.
    const VlTextFit::Fit fit = VlTextFit::fit(text, font, QSizeF(end, 0));
    painter.setPen(QColor(0x66, 0x78, 0x8A));
    VlTextFit::draw(painter, QRectF(0, at.y(), end, fit.size.height()), fit, Qt::AlignRight | Qt::AlignTop);
}

// Draws the axes, the grid with its values, the labels and then the series on top. The fixed 48
// and 12 here must match the left and top margins that VlAiCartesianGeometry takes off.
void _ChartPainter::_paintCartesian(QPainter &painter, const QSizeF &size) const
{
    const auto g = VlAiCartesianGeometry::of(_values, int(_labels.size()), size.width(), size.height());
    if (!g.drawable)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xB7, 0xC5, 0xD3), 1));
    painter.drawLine(QPointF(48, 12), QPointF(48, g.bottom));
    painter.drawLine(QPointF(48, g.bottom), QPointF(g.right, g.bottom));
    // k runs from the lowest value (0) to the highest (4) in quarters of the span: a range of 0 to
    // 10 gives 0, 2.5, 5, 7.5 and 10.
    for (int k = 0; k < 5; ++k) {
        const double v = g.gridValue(k);
        painter.setPen(QPen(QColor(0xE3, 0xE9, 0xEF), 0));
        painter.drawLine(QPointF(48, g.y(v)), QPointF(g.right, g.y(v)));
        _axisLabel(painter, vlAiAxisText(v), QPointF(25, g.y(v) - 7), 42);
    }
    for (int j = 0; j < _labels.size(); ++j)
        _label(painter, _labels.at(j), QPointF(g.pointX(j), g.bottom + 6), g.slot - 4);
    const bool bars = _type.toLower() == "bar"_L1;
    for (int i = 0; i < _values.size(); ++i) {
        const QColor colour = vlAiChartColour(i);
        const QList<double> &series = _values.at(i);
        // Labels and series reach the painter separately, so the shorter of the two sets how many
        // points are drawn and series.at(j) stays in range.
        const int count = int(std::min(_labels.size(), series.size()));
        QPolygonF points;
        // The line of the series before leaves its own pen and no brush, so both are set again for
        // each series.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        for (int j = 0; j < count; ++j) {
            if (bars) {
                painter.drawRect(g.bar(i, int(_values.size()), j, series.at(j)));
            } else {
                const QPointF p(g.pointX(j), g.y(series.at(j)));
                painter.drawEllipse(p, 3, 3);
                points.append(p);
            }
        }
        if (!bars && points.size() > 1) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colour, 2));
            painter.drawPolyline(points);
        }
    }
}

// Draws the first series only, and colours go by point here, not by series. No wedges means no
// value above 0 or no room, and then nothing is drawn.
void _ChartPainter::_paintCircular(QPainter &painter, const QSizeF &size) const
{
    const auto g = VlAiCircularGeometry::of(_type, _values.first(), size.width(), size.height());
    if (g.wedges.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const auto degrees = [](double radians) { return radians * 180 / M_PI; };
    for (int i = 0; i < g.wedges.size(); ++i) {
        const VlAiWedge &w = g.wedges.at(i);
        // Qt counts angles anticlockwise with y up; the wedges run clockwise on screen.
        QPainterPath path(g.centre);
        const QRectF box(g.centre.x() - w.radius, g.centre.y() - w.radius, 2 * w.radius, 2 * w.radius);
        // Both angles change sign for Qt: the first wedge starts at -90 degrees, which becomes
        // Qt's 90, straight up, and a negative sweep runs clockwise. The path began at the centre,
        // so closing it makes a slice.
        path.arcTo(box, -degrees(w.start), -degrees(w.sweep));
        path.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.fillPath(path, vlAiChartColour(i));
        if (i < _labels.size())
            _label(painter, _labels.at(i), w.labelCentre, 70);
    }
    // The hole is a white disc painted over the finished wedges, so it has to come after them.
    if (_type.toLower() == "doughnut"_L1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(g.centre, 0.53 * g.radius, 0.53 * g.radius);
    }
}

namespace {
class ChartCanvas : public QWidget
{
public:
    ChartCanvas(_ChartPainter painter, QWidget *parent) : QWidget(parent), _painter(std::move(painter))
    {
        setFixedHeight(280);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        _painter.paint(p, QSizeF(size()));
    }

private:
    _ChartPainter _painter;
};

// The series' names, each after a square of its colour; the entries flow in lines 14 apart, and
// a name wider than the whole legend wraps onto lines of its own (inside a word where it has no
// other place to break), up to kNameLines with "…".
class ChartLegend : public QWidget
{
public:
    static constexpr int kSwatch = 13, kGap = 6, kSpacing = 14, kNameLines = 8;

    ChartLegend(const QStringList &names, QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"ai-chart-legend"_s);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        for (int i = 0; i < names.size(); ++i) {
            auto *swatch = new QLabel(this);
            swatch->setObjectName(u"ai-chart-legend-swatch"_s);
            swatch->setFixedSize(kSwatch, kSwatch);
            swatch->setStyleSheet(u"background:%1;"_s.arg(vlAiChartColour(i).name()));
            auto *name = new QLabel(names.at(i), this);
            name->setObjectName(u"ai-chart-legend-name"_s);
            // The names come from the answer; plain text keeps markup in them from being read as
            // rich text.
            name->setTextFormat(Qt::PlainText);
            name->setWordWrap(true);
            name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // The whole name is kept apart because place() replaces the label's text with the
            // fitted one, and each new width must be measured from the full name.
            _entries.append(Entry{swatch, name, names.at(i)});
        }
    }

    // Asks for the width of all entries on one line and the height they take there. place() only
    // measures here, so asking for a hint leaves the labels alone.
    QSize sizeHint() const override
    {
        int width = 0;
        for (const Entry &e : _entries)
            width += (width ? kSpacing : 0) + kSwatch + kGap + textWidth(e);
        return {width, place(std::max(width, 1), false)};
    }
    QSize minimumSizeHint() const override { return {kSwatch + kGap + 40, place(kSwatch + kGap + 40, false)}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const int height = place(width(), true);
        // Fixing the height inside a resize can set off another one. That pass finds the same
        // height in minimumHeight(), which setFixedHeight() also sets, and stops.
        if (height != minimumHeight())
            setFixedHeight(height);
    }

private:
    struct Entry
    {
        QLabel *swatch;
        QLabel *name;
        QString whole;
    };

    static int textWidth(const Entry &e) { return e.name->fontMetrics().horizontalAdvance(e.whole) + 1; }

    // Lays the entries out in the given width; answers the height they take.
    int place(int width, bool apply) const
    {
        int x = 0, y = 0, line = 0;
        for (const Entry &e : _entries) {
            const QFontMetrics metrics = e.name->fontMetrics();
            int text = textWidth(e);
            // An entry that does not fit the rest of its line moves to the next, unless it already
            // stands first. In a width of 200, two texts measuring 100 take 119 each with their
            // swatches: the second would run from 133 to 252, so it goes down to x = 0.
            if (x > 0 && x + kSwatch + kGap + text > width) {
                x = 0;
                y += line + kSpacing;
                line = 0;
            }
            // After the wrap above this narrows only an entry at x = 0 that is wider than the
            // legend, and it leaves at least 1 so that the width stays positive.
            text = std::min(text, std::max(1, width - x - kSwatch - kGap));
            const QString shown = vlOutsideBlock(e.whole, e.name->font(), text, kNameLines);
            const int height =
                metrics.boundingRect(QRect(0, 0, text, 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, shown).height();
            if (apply) {
                e.name->setText(shown);
                e.swatch->setGeometry(x, y + std::max(0, (metrics.height() - kSwatch) / 2), kSwatch, kSwatch);
                e.name->setGeometry(x + kSwatch + kGap, y, text, height);
            }
            x += kSwatch + kGap + text + kSpacing;
            line = std::max({line, height, kSwatch});
        }
        return y + line;
    }

    QList<Entry> _entries;
};
} // namespace

VlAiChart::VlAiChart(const QJsonObject &definition, QWidget *parent)
    : QWidget(parent), _data(VlAiChartData::fromDefinition(definition))
{
    setObjectName(u"ai-chart"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A height fixed at 0 makes the block take no room of its own, and the early return leaves it
    // without children.
    if (_data.isEmpty()) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(0);
        return;
    }
    layout->addWidget(new ChartCanvas(_ChartPainter(_data.type, _data.labels, _data.values), this));
    layout->addWidget(new ChartLegend(_data.seriesLabels, this));
    auto *toggle = new QToolButton(this);
    toggle->setObjectName(u"ai-chart-data"_s);
    toggle->setText(vlTr(u"Dados"_s));
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    layout->addWidget(toggle);
    auto *table = new QTableWidget(int(_data.cells.size()), int(_data.seriesLabels.size()) + 1, this);
    table->setObjectName(u"ai-chart-table"_s);
    // xField is kept raw in the data because it is also the key into each row, so it is made into
    // a display line here; the series' names already are.
    table->setHorizontalHeaderLabels(QStringList{vlOutsideLine(_data.xField)} + _data.seriesLabels);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The label of each point gives way; its figures stand pinned at the right in a narrow window.
    QList<VlColumnSpec> kinds{{VlColumnKind::Text}};
    for (qsizetype c = 0; c < _data.seriesLabels.size(); ++c)
        kinds.append({VlColumnKind::Amount});
    // A few points as tall as their rows (the conversation scrolls); more in a box of their own
    // whose bar always stands, so that the columns' room does not hang on the height laid out.
    constexpr int kRowsWhole = 8;
    const bool whole = _data.cells.size() <= kRowsWhole;
    VlTableFit::Options options;
    options.toRows = whole;
    if (!whole) {
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        table->setFixedHeight(260);
    }
    VlTableFit::attach(table, kinds, options);
    for (int r = 0; r < _data.cells.size(); ++r)
        for (int c = 0; c < _data.cells.at(r).size(); ++c) {
            auto *item = new QTableWidgetItem(_data.cells.at(r).at(c));
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    // The table starts closed, in step with the unchecked button and its right arrow; after this
    // the button's state decides both.
    table->hide();
    layout->addWidget(table);
    connect(toggle, &QToolButton::toggled, table, [toggle, table](bool open) {
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        table->setVisible(open);
    });
}
