#pragma once

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

// A value of an answer's chart: a JSON number, or text in Portuguese or plain notation
// ("1.234,5"); anything else reads 0.
double chartNumber(const QJsonValue &value);

// The chart an answer's "chart_spec" describes, read once: labels, series and the table cells.
struct VlAiChartData
{
    QString type; // as sent ("line" when absent)
    QString xField;
    QStringList seriesLabels;
    QStringList labels;          // one per row
    QList<QList<double>> values; // one list per series, one value per row
    QList<QStringList> cells;    // the table: per row, the label then each series' value as received

    static VlAiChartData fromDefinition(const QJsonObject &definition);
    bool isEmpty() const { return labels.isEmpty() || values.isEmpty(); }
    // "cartesian bar", "circular" and the rest are lines.
    bool isBar() const { return type.toLower() == QLatin1String("bar"); }
    bool isCircular() const;
};

QColor vlAiChartColour(int index);

// A value of the chart's axis: one decimal, in the number format of the interface language
// (exponent form from a magnitude of 10^21, where the plain form would run to 22 digits).
QString vlAiAxisText(double value);

// The geometry of a line or bar chart in an area w by h (y grows downwards). Values that are
// not finite count as 0.
struct VlAiCartesianGeometry
{
    double right = 0, plotWidth = 0, bottom = 0, plotHeight = 0;
    double low = 0, high = 1, span = 1;
    double slot = 0;
    bool drawable = false;

    static VlAiCartesianGeometry of(const QList<QList<double>> &values, int labelCount, double w, double h);
    double y(double value) const;
    double gridValue(int k) const { return low + k * span / 4; }
    double pointX(int j) const { return 48 + (j + 0.5) * slot; }
    QRectF bar(int series, int seriesCount, int j, double value) const;
};

// One wedge of a pie, doughnut or polar-area chart; angles in radians, clockwise on screen
// from straight up.
struct VlAiWedge
{
    double start = 0;
    double sweep = 0;
    double radius = 0;
    QPointF labelCentre;
};

struct VlAiCircularGeometry
{
    QPointF centre;
    double radius = 0;
    QList<VlAiWedge> wedges; // empty when the values add up to 0 or less

    static VlAiCircularGeometry of(const QString &type, const QList<double> &values, double w, double h);
};

double vlAiFinite(double value);
