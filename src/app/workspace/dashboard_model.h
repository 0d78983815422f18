#pragma once

#include "foundation/service/velmora_row.h"

#include <QColor>
#include <QFontMetrics>
#include <QList>
#include <QString>
#include <optional>

// One indicator tile of the Home dashboard.
struct DashboardTile
{
    QString valueText;
    QString title; // already translated and in capitals
    QColor color;
    std::optional<QString> periodLabel; // quote indicators only
};

// One bar of a dashboard chart.
struct DashboardBar
{
    QString key; // "dashboard-bar-<series>-<Etiqueta>"
    QString monthLabel;
    QString shortMonth; // the month's short name in the interface language; empty: no month
    QString valueText;
    double magnitude = 0;
};

struct DashboardChart
{
    QString code;
    QString title; // translated
    QColor color;
    QList<DashboardBar> bars;
    double maximum = 0;
};

// Turns the rows of a Home.Read reply into tiles and charts. No state: the
// dashboard is rebuilt from the rows each time the body is drawn.
class DashboardModel
{
public:
    static constexpr int tileHeight = 110;
    static constexpr int tileSpacing = 12;
    static constexpr int gridChartGap = 16;
    static constexpr int chartHeight = 250;
    static constexpr int chartMargin = 16;
    static constexpr int chartSpacing = 14;
    static constexpr int chartTitleGap = 12;
    static constexpr int barLabelGap = 6;
    static constexpr int barSideSpace = 4;
    static constexpr double maxBarAreaHeight = 130;

    static QColor _color(const QString &group);
    static QString _value(const VelmoraRow &row);
    static QString _number(const QString &text, bool withUnit);
    // The decimal a server value holds; 0 when absent or unreadable.
    static double parseValue(const QString &text);

    static QList<DashboardTile> tiles(const VelmoraRows &rows);
    // The three chart series, always in the same order.
    static QList<DashboardChart> charts(const VelmoraRows &rows);

    static int columnsForWidth(double width);
    static bool chartsSideBySide(double width) { return width > 800; }

    // The height the bars may use in a chart area of the given height; labelAllowance is
    // the scaled 10-point line height (never less than 2).
    static double barAreaHeight(double chartAreaHeight, double labelAllowance);
    static double barHeight(double magnitude, double maximum, double areaHeight);

    // The month labels of one chart as they fit its bars' width, all in one form: whole when
    // every one fits; else every month without the year before it ("2026 Julho" -> "Julho"),
    // since a cut after the year leaves only the year, the same under every bar; else every
    // month's short name in the interface language ("jul."); only then each cut with an ellipsis.
    static QStringList fittedMonthLabels(const QList<DashboardBar> &bars, const QFontMetrics &metrics, int width);
    // The month of a year-and-month label without its year ("2026 Julho" -> "Julho"); any other
    // label as it is.
    static QString withoutYear(const QString &label);
};
