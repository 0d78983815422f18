/*
 * Turns the JSON description of a chart into plain data, and such data into shapes, without
 * painting anything. The definition becomes labels, one list of numbers per series and one list of
 * cell texts per row; the two geometry builders then map numbers and an area's size to points,
 * bars and wedges. A number that is not finite may stay in the data, since the geometry counts it
 * as 0.
 */
#include "assistant/vl_ai_chart_model.h"

#include "assistant/vl_ai_response.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/formats/vl_outside_text.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

double vlAiFinite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

double chartNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (const auto fraction = vlAiFractionNumber(value))
        return *fraction;
    QString text = vlAiJsonText(value).trimmed();
    static const QRegularExpression grouped(u"^-?[0-9]{1,3}(\\.[0-9]{3})+(,[0-9]+)?$"_s);
    if (grouped.match(text).hasMatch())
        text.remove(u'.');
    text.replace(u',', u'.');
    static const QRegularExpression decimal(u"^[+-]?(([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?|NaN|Infinity)$"_s);
    if (!decimal.match(text).hasMatch())
        return 0;
    if (text.endsWith("NaN"_L1))
        return std::nan("");
    if (text.endsWith("Infinity"_L1))
        return text.startsWith(u'-') ? -INFINITY : INFINITY;
    return text.toDouble();
}

bool VlAiChartData::isCircular() const
{
    const QString t = type.toLower();
    return t == "pie"_L1 || t == "doughnut"_L1 || t == "polararea"_L1;
}

VlAiChartData VlAiChartData::fromDefinition(const QJsonObject &definition)
{
    VlAiChartData d;
    d.type = definition.contains(u"type"_s) && !definition.value(u"type"_s).isNull()
                 ? vlAiJsonText(definition.value(u"type"_s))
                 : u"line"_s;
    const auto text = [&definition](const QString &name) { return vlAiJsonText(definition.value(name)); };
    const QJsonValue x = definition.value(u"x_field"_s);
    d.xField = x.isUndefined() || x.isNull() ? text(u"xField"_s) : vlAiJsonText(x);
    QList<QJsonObject> rows;
    for (const QJsonValue &row : definition.value(u"data"_s).toArray())
        if (row.isObject())
            rows.append(row.toObject());
    QStringList fields;
    for (const QJsonValue &s : definition.value(u"series"_s).toArray()) {
        if (!s.isObject())
            continue;
        const QJsonObject series = s.toObject();
        const auto member = [&series](const QString &first, const QString &second) {
            const QJsonValue v = series.value(first);
            return v.isUndefined() || v.isNull() ? vlAiJsonText(series.value(second)) : vlAiJsonText(v);
        };
        // Each name stands in for the other, so a series with only a name also uses it as the key
        // into the rows.
        fields.append(member(u"field"_s, u"name"_s));
        // What the chart shows of the server's words is one line of each (a legend's name, a
        // label under a bar, a cell of its table).
        d.seriesLabels.append(vlOutsideLine(member(u"name"_s, u"field"_s)));
    }
    if (rows.isEmpty() || fields.isEmpty()) {
        d.seriesLabels.clear();
        return d;
    }
    d.values.resize(fields.size());
    // Each row adds one value to each series, which keeps those lists as long as the labels. A
    // field missing from a row plots as 0; the cell is made from the received text, not from the
    // number.
    for (const QJsonObject &row : rows) {
        const QString label = vlOutsideLine(vlAiJsonText(row.value(d.xField)));
        d.labels.append(label);
        QStringList cells{label};
        for (qsizetype i = 0; i < fields.size(); ++i) {
            d.values[i].append(chartNumber(row.value(fields.at(i))));
            cells.append(vlOutsideLine(vlAiJsonText(row.value(fields.at(i)))));
        }
        d.cells.append(cells);
    }
    return d;
}

QColor vlAiChartColour(int index)
{
    static const QRgb palette[] = {0x1F77B4, 0xFF7F0E, 0x2CA02C, 0xD62728, 0x9467BD,
                                   0x8C564B, 0xE377C2, 0x7F7F7F, 0xBCBD22, 0x17BECF};
    // The second remainder brings a negative index back into the palette: 11 gives entry 1 and -1
    // gives entry 9.
    return QColor::fromRgb(palette[((index % 10) + 10) % 10]);
}

QString vlAiAxisText(double value)
{
    if (!std::isfinite(value) || std::fabs(value) < 1e21)
        return vlFormatNumber(value, 1);
    // The mantissa as the C formatter rounds it, in the language's form; the exponent as written.
    const QString plain = QString::number(value, 'e', 1);
    const qsizetype e = plain.indexOf(u'e');
    return vlFormatNumber(plain.left(e).toDouble(), 1) + plain.mid(e);
}

VlAiCartesianGeometry VlAiCartesianGeometry::of(const QList<QList<double>> &values, int labelCount, double w, double h)
{
    VlAiCartesianGeometry g;
    g.right = w - 15;
    g.plotWidth = g.right - 48;
    g.bottom = h - 35;
    g.plotHeight = g.bottom - 12;
    g.drawable = g.plotWidth > 0 && g.plotHeight > 0 && labelCount > 0 && !values.isEmpty();
    // The range starts as 0 to 1 and can only grow, so zero is in it and the span that y() divides
    // by is at least 1. Values of 0.2 and 0.4 still give an axis from 0 to 1.
    double low = 0, high = 1;
    for (const auto &series : values)
        for (double v : series) {
            low = std::min(low, vlAiFinite(v));
            high = std::max(high, vlAiFinite(v));
        }
    g.low = low;
    g.high = high;
    g.span = high - low;
    g.slot = labelCount > 0 ? g.plotWidth / labelCount : 0;
    return g;
}

double VlAiCartesianGeometry::y(double value) const
{
    return bottom - (vlAiFinite(value) - low) / span * plotHeight;
}

// The bars of one point share three quarters of its slot, starting an eighth in. With a slot of 80
// and two series each gets 30, and the second bar of the first point starts at 48 + 10 + 30 = 88,
// drawn 29 wide to leave a gap. A negative value hangs down from the zero line.
QRectF VlAiCartesianGeometry::bar(int series, int seriesCount, int j, double value) const
{
    const double width = std::max(2.0, 0.75 * slot / std::max(1, seriesCount));
    const double zero = y(0);
    const double top = y(value);
    return QRectF(48 + (j + 0.125) * slot + series * width, std::min(top, zero), width - 1, std::fabs(top - zero));
}

VlAiCircularGeometry VlAiCircularGeometry::of(const QString &type, const QList<double> &values, double w, double h)
{
    VlAiCircularGeometry g;
    g.centre = QPointF(w / 2, h / 2 - 8);
    g.radius = std::min(w / 3, h / 2 - 28);
    double total = 0, largest = 0;
    for (double v : values) {
        total += std::max(0.0, vlAiFinite(v));
        largest = std::max(largest, vlAiFinite(v));
    }
    if (total <= 0 || g.radius <= 0)
        return g;
    const bool polar = type.toLower() == "polararea"_L1;
    double angle = -M_PI / 2;
    for (double v : values) {
        // A value of 0 or less still gets a wedge, with no sweep, so that wedge i keeps label i
        // and colour i. Values 1 and 3 sweep 90 and 270 degrees.
        const double value = std::max(0.0, vlAiFinite(v));
        VlAiWedge wedge;
        wedge.start = angle;
        wedge.sweep = value / total * 2 * M_PI;
        // In a polar-area chart the radius follows the root of the value's share of the largest: 1
        // beside 4 reaches half the radius.
        wedge.radius = polar && largest > 0 ? std::sqrt(value / largest) * g.radius : g.radius;
        const double middle = angle + wedge.sweep / 2;
        wedge.labelCentre = g.centre + QPointF(std::cos(middle), std::sin(middle)) * (g.radius + 15);
        g.wedges.append(wedge);
        angle += wedge.sweep;
    }
    return g;
}
