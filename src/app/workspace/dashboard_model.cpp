/*
 * Turns the server's dashboard rows into tiles and charts ready to draw, and works out the sizes
 * and labels that fit the space given. Rows of type "Grafico" are left out of the tiles, while
 * charts() picks its rows by their code. Each chart carries the largest magnitude of its bars,
 * which barHeight() takes as the full height. Values pass through parseValue(), so unreadable text
 * counts as 0.
 */
#include "workspace/dashboard_model.h"

#include "foundation/formats/vl_dashboard_labels.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/vl_translations.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct Series
{
    QString code;
    QString title;
    QColor color;
};

const QList<Series> &chartSeries()
{
    // The list is built once, so it holds untranslated titles; charts() translates them on each
    // call and so follows a change of language.
    static const QList<Series> series = {
        {u"VendasMensaisData"_s, vlTrNoop(u"Vendas mensais"_s), QColor(0x1F, 0x4E, 0x79)},
        {u"DividasMensaisData"_s, vlTrNoop(u"Facturas em dívida"_s), QColor(0xC2, 0x41, 0x4B)},
        {u"ClientesNovosData"_s, vlTrNoop(u"Clientes novos"_s), QColor(0x16, 0x86, 0x5B)},
    };
    return series;
}

} // namespace

// An unknown or empty group gets the blue of the last line. The debt and entities chart groups
// share their colours with the matching series in chartSeries().
QColor DashboardModel::_color(const QString &group)
{
    if (group == u"debt"_s || group == u"credit"_s || group == u"debtChart"_s)
        return QColor(0xC2, 0x41, 0x4B);
    if (group == u"sales"_s || group == u"entitiesChart"_s)
        return QColor(0x16, 0x86, 0x5B);
    if (group == u"warn"_s)
        return QColor(0xD9, 0x77, 0x06);
    if (group == u"work"_s)
        return QColor(0x6D, 0x5B, 0xD0);
    return QColor(0x1F, 0x4E, 0x79);
}

// Accepts only a whole number text with a decimal point: ".5" gives 0.5 and "1e3" gives 1000,
// while "12,5", "nan" and empty text give 0.
double DashboardModel::parseValue(const QString &text)
{
    static const QRegularExpression number(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"_s);
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return 0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // "1e999" passes the pattern but overflows a double, so it ends as 0 here.
    return ok && std::isfinite(value) ? value : 0;
}

QString DashboardModel::_number(const QString &text, bool withUnit)
{
    return vlFormatNumber(parseValue(text), withUnit ? 2 : 0);
}

QString DashboardModel::_value(const VelmoraRow &row)
{
    const QString value = row.value(u"Valor"_s);
    // Only an empty value shows the dash; unreadable text is formatted as zero.
    if (value.isEmpty())
        return u"—"_s;
    const QString unit = row.value(u"Unidade"_s);
    // The server's unit, a few letters at most: the amount before it is never cut.
    return QString(_number(value, !unit.isEmpty()) + u' ' + vlOutsideLine(unit, 16)).trimmed();
}

QList<DashboardTile> DashboardModel::tiles(const VelmoraRows &rows)
{
    QList<DashboardTile> out;
    for (const VelmoraRow &row : rows) {
        if (row.value(u"Tipo"_s) == u"Grafico"_s)
            continue;
        DashboardTile tile;
        tile.valueText = _value(row);
        // The server's words, as lines of outside text.
        tile.title = vlOutsideLine(vlDashboardTitle(row)).toUpper();
        tile.color = _color(row.value(u"Grupo"_s));
        const QString label = row.value(u"Etiqueta"_s);
        // Other tiles keep periodLabel at its default, even when their row has a label.
        if (row.value(u"Codigo"_s).startsWith(u"Orcamentos"_s) && !label.isEmpty())
            tile.periodLabel = vlOutsideLine(label);
        out.append(tile);
    }
    return out;
}

QList<DashboardChart> DashboardModel::charts(const VelmoraRows &rows)
{
    QList<DashboardChart> out;
    // Every series yields a chart, in this fixed order; without rows it has no bars and a maximum
    // of 0.
    for (const Series &series : chartSeries()) {
        DashboardChart chart{series.code, vlTr(series.title), series.color, {}, 0};
        for (const VelmoraRow &row : rows) {
            if (row.value(u"Codigo"_s) != series.code)
                continue;
            const QString label = vlOutsideLine(row.value(u"Etiqueta"_s));
            DashboardBar bar;
            bar.key = u"dashboard-bar-"_s + series.code + u'-' + label;
            bar.monthLabel = vlDashboardMonthLabel(label);
            if (const int month = vlDashboardMonth(label); month > 0)
                bar.shortMonth = QLocale().standaloneMonthName(month, QLocale::ShortFormat);
            bar.valueText = _value(row);
            // The bar's height ignores the sign, which only the text can show: -40 beside 100 is
            // drawn as 40 of 100.
            bar.magnitude = std::abs(parseValue(row.value(u"Valor"_s)));
            chart.maximum = std::max(chart.maximum, bar.magnitude);
            chart.bars.append(bar);
        }
        out.append(chart);
    }
    return out;
}

// The limits are inclusive: 850 gives 5 columns and 849 gives 3.
int DashboardModel::columnsForWidth(double width)
{
    if (width >= 850)
        return 5;
    if (width >= 580)
        return 3;
    if (width >= 330)
        return 2;
    return 1;
}

double DashboardModel::barAreaHeight(double chartAreaHeight, double labelAllowance)
{
    const double allowance = std::max(2.0, labelAllowance);
    // A height of 100 with an allowance of 15 leaves 100 - 12 - 30 = 58, subject to the cap; too
    // small a height gives 0, never a negative one.
    return std::clamp(chartAreaHeight - 12 - 2 * allowance, 0.0, maxBarAreaHeight);
}

double DashboardModel::barHeight(double magnitude, double maximum, double areaHeight)
{
    // Avoids a division by zero and leaves a thin line of at most 2. Otherwise 50 of 200 in an
    // area of 120 gives 30.
    if (maximum == 0)
        return std::min(areaHeight, 2.0);
    return magnitude * areaHeight / maximum;
}

// "2024 Maio" becomes "Maio"; a year alone does not match and is returned unchanged.
QString DashboardModel::withoutYear(const QString &label)
{
    static const QRegularExpression yearFirst(u"^\\d{4}\\s+(\\S.*)$"_s);
    const QRegularExpressionMatch match = yearFirst.match(label.trimmed());
    return match.hasMatch() ? match.captured(1) : label;
}

QStringList DashboardModel::fittedMonthLabels(const QList<DashboardBar> &bars, const QFontMetrics &metrics, int width)
{
    QStringList whole, bare, shortNames;
    for (const DashboardBar &bar : bars) {
        whole.append(bar.monthLabel);
        bare.append(withoutYear(bar.monthLabel));
        shortNames.append(bar.shortMonth.isEmpty() ? bare.last() : bar.shortMonth);
    }
    const auto fits = [&metrics, width](const QString &label) { return metrics.horizontalAdvance(label) <= width; };
    // One form serves all bars: if a single label is too wide with its year, every label loses the
    // year.
    for (const QStringList *form : {&whole, &bare})
        if (std::all_of(form->cbegin(), form->cend(), fits))
            return *form;
    // In this last form only the names still too wide are cut.
    for (QString &label : shortNames)
        if (!fits(label))
            label = VlTextFit::elided(metrics, label, Qt::ElideRight, width);
    return shortNames;
}
