/*
 * Tests the home dashboard at two levels. The DashboardModel functions are called directly, with
 * hand-made rows, for colours, value texts, tiles, charts, bar heights and month labels. The
 * HomeDashboard widget is then filled with sample records, sized by its own heightForWidth, shown,
 * and measured once exposed, its parts being found by object name. The language is process-wide
 * state: initTestCase sets Portuguese, and a test that needs another one holds a guard that puts
 * it back.
 */
#include "fake_workspace_data.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "shipped_assets.h"
#include "workspace/dashboard_model.h"
#include "workspace/ui/home_dashboard.h"

#include <QPainter>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
VelmoraRow row(std::initializer_list<QPair<QString, QString>> fields)
{
    return VelmoraRow(fields);
}
// The search is recursive and the pattern is anchored, with a hyphen after the series, so a longer
// series name with the same beginning is not counted. The series goes into the pattern unescaped
// and must hold no regular expression signs.
int barsOf(const QWidget &dashboard, const QString &series)
{
    return int(dashboard.findChildren<QWidget *>(QRegularExpression(u"^dashboard-bar-"_s + series + u"-"_s)).size());
}
} // namespace

// QtTest pairs each slot ending in _data with the test of the same name and runs that test once
// per row. A failing check returns from the test function at once, so cleanup in these tests rests
// on scope guards, not on closing lines.
class TestWorkspaceDashboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Moves the writable standard paths to test locations. It comes first so that paths looked
        // up later in the run do not point at the user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    }

    void groupColours_data()
    {
        // Matching is exact: "Sales" with a capital misses the green of "sales" and gets the
        // default blue, as a null group does.
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("colour");
        QTest::newRow("debt") << u"debt"_s << u"#c2414b"_s;
        QTest::newRow("credit") << u"credit"_s << u"#c2414b"_s;
        QTest::newRow("debtChart") << u"debtChart"_s << u"#c2414b"_s;
        QTest::newRow("sales") << u"sales"_s << u"#16865b"_s;
        QTest::newRow("entitiesChart") << u"entitiesChart"_s << u"#16865b"_s;
        QTest::newRow("warn") << u"warn"_s << u"#d97706"_s;
        QTest::newRow("work") << u"work"_s << u"#6d5bd0"_s;
        QTest::newRow("other") << u"Sales"_s << u"#1f4e79"_s;
        QTest::newRow("none") << QString() << u"#1f4e79"_s;
    }
    void groupColours()
    {
        QFETCH(QString, group);
        QFETCH(QString, colour);
        QCOMPARE(DashboardModel::_color(group).name(), colour);
        // name() gives only the red, green and blue parts, so opacity needs a check of its own.
        QCOMPARE(DashboardModel::_color(group).alpha(), 255);
    }

    void valueTexts_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("expected");
        // Taken from QLocale, not typed in, because the grouping character comes from Qt's locale
        // data.
        const QString nbsp = QLocale(QLocale::Portuguese, QLocale::Portugal).groupSeparator();
        // A null value here means that the row has no Valor at all, which shows as a dash. Text
        // that cannot be read as a number shows as 0 instead.
        QTest::newRow("empty") << QString() << u"€"_s << u"—"_s;
        QTest::newRow("unit two decimals") << u"1234.5"_s << u"€"_s << (u"1"_s + nbsp + u"234,50 €"_s);
        // Without a unit the amount is rounded to whole numbers, so 1234.5 becomes 1235 before
        // grouping; with a unit it keeps two decimals.
        QTest::newRow("no unit no decimals") << u"1234.5"_s << QString() << (u"1"_s + nbsp + u"235"_s);
        QTest::newRow("unreadable") << u"abc"_s << QString() << u"0"_s;
        QTest::newRow("negative") << u"-7"_s << u"€"_s << u"-7,00 €"_s;
    }
    void valueTexts()
    {
        QFETCH(QString, valor);
        QFETCH(QString, unit);
        QFETCH(QString, expected);
        VelmoraRow r{{u"Codigo"_s, u"X"_s}};
        // Tests null, not empty, so that the "empty" data row leaves the key out of the row rather
        // than storing a blank text.
        if (!valor.isNull())
            r.insert(u"Valor"_s, valor);
        r.insert(u"Unidade"_s, unit);
        QCOMPARE(DashboardModel::_value(r), expected);
    }

    void tilesAndSeries()
    {
        const VelmoraRows rows = {
            row({{u"Tipo"_s, u"Indicador"_s},
                 {u"Codigo"_s, u"OrcamentosAbertos"_s},
                 {u"Valor"_s, u"3"_s},
                 {u"Etiqueta"_s, u"30 dias"_s}}),
            row({{u"Codigo"_s, u"VendasTotal"_s}, {u"Valor"_s, u"1"_s}, {u"Etiqueta"_s, u"ignored"_s}}),
            row({{u"Codigo"_s, u"Desconhecido"_s}, {u"Descricao"_s, u"Do servidor"_s}, {u"Valor"_s, u"2"_s}}),
            row({{u"Tipo"_s, u"Grafico"_s},
                 {u"Codigo"_s, u"VendasMensaisData"_s},
                 {u"Etiqueta"_s, u"2026 Jan"_s},
                 {u"Valor"_s, u"-50"_s}}),
            // A point belongs to its series by code alone.
            row({{u"Tipo"_s, u"Indicador"_s}, {u"Codigo"_s, u"ClientesNovosData"_s}, {u"Valor"_s, u"0"_s}}),
            row({{u"Tipo"_s, u"Grafico"_s},
                 {u"Codigo"_s, u"VendasMensaisData"_s},
                 {u"Etiqueta"_s, u"2026 Fev"_s},
                 {u"Valor"_s, u"100"_s}}),
        };
        const auto tiles = DashboardModel::tiles(rows);
        // Six rows give four tiles: the two Grafico rows drop out, while rows without a Tipo stay.
        // The ClientesNovosData row, typed Indicador, counts both as a tile and as a point of its
        // chart.
        QCOMPARE(tiles.size(), 4);
        QCOMPARE(tiles[0].periodLabel, std::optional<QString>(u"30 dias"_s));
        // This row carries an Etiqueta too, so having one is not enough to get a period label.
        QVERIFY(!tiles[1].periodLabel);
        // A code the model does not know takes its title from Descricao, in capitals.
        QCOMPARE(tiles[2].title, u"DO SERVIDOR"_s);
        const auto charts = DashboardModel::charts(rows);
        // The rows have points for two series, yet three charts come back. The series without
        // points keeps its place as an empty chart, so positions in the list stay fixed.
        QCOMPARE(charts.size(), 3);
        QCOMPARE(charts[0].code, u"VendasMensaisData"_s);
        QCOMPARE(charts[0].bars.size(), 2);
        QCOMPARE(charts[0].bars[0].key, u"dashboard-bar-VendasMensaisData-2026 Jan"_s);
        // The scale comes from magnitudes: the larger of |-50| and |100| is 100.
        QCOMPARE(charts[0].maximum, 100.0);
        QCOMPARE(charts[0].bars[0].magnitude, 50.0); // negative values stand as tall as positive ones
        QCOMPARE(charts[1].bars.size(), 0);
        QCOMPARE(charts[2].bars.size(), 1);
        // A series whose only point is zero has a maximum of zero, the case barHeight has to
        // handle without dividing by it.
        QCOMPARE(charts[2].maximum, 0.0);
    }

    void barHeights()
    {
        // The area is the height less 12 and twice the second argument, held between 0 and 130.
        // For 400 that is 400 - 12 - 28 = 360, capped to 130; for 20 it is -20, raised to 0. An
        // argument of 0.5 takes off 4 rather than 1, so the text allowance has a floor.
        QCOMPARE(DashboardModel::barAreaHeight(400, 14), 130.0);
        QCOMPARE(DashboardModel::barAreaHeight(100, 14), 100.0 - 12 - 28);
        QCOMPARE(DashboardModel::barAreaHeight(20, 14), 0.0);
        QCOMPARE(DashboardModel::barAreaHeight(100, 0.5), 100.0 - 12 - 4);
        // Heights are proportional: 50 / 100 * 130 = 65. With a zero maximum a stub of 2 remains,
        // so that the bar still shows, but never taller than the area: an area of 1 gives 1.
        QCOMPARE(DashboardModel::barHeight(50, 100, 130), 65.0);
        QCOMPARE(DashboardModel::barHeight(0, 0, 130), 2.0);
        QCOMPARE(DashboardModel::barHeight(0, 0, 1), 1.0);
    }

    // A narrow bar keeps the month, not the year that every bar shares; narrower still, the
    // month's short name; only a bar too narrow even for that cuts it. Every bar of a chart takes
    // the same form: one label too long for its bar takes the others to the next form too.
    void monthLabelsFitTheirBar()
    {
        QFont font;
        font.setPointSize(10);
        const QFontMetrics metrics(font);
        const auto bar = [](const QString &label, const QString &shortMonth) {
            DashboardBar b;
            b.monthLabel = label;
            b.shortMonth = shortMonth;
            return b;
        };
        const QList<DashboardBar> bars{bar(u"2026 Julho"_s, u"jul."_s), bar(u"2026 Setembro"_s, u"set."_s)};
        // The room is given as a text whose measured width is the space available, so the cases
        // hold for whatever font the machine supplies.
        const auto fitted = [&](const QList<DashboardBar> &chart, const QString &room) {
            return DashboardModel::fittedMonthLabels(chart, metrics, metrics.horizontalAdvance(room));
        };
        QCOMPARE(fitted(bars, u"2026 Setembro"_s), (QStringList{u"2026 Julho"_s, u"2026 Setembro"_s}));
        // "2026 Julho" would fit, "2026 Setembro" does not: neither keeps its year.
        QCOMPARE(fitted(bars, u"2026 Julho"_s), (QStringList{u"Julho"_s, u"Setembro"_s}));
        // "Julho" would fit exactly, but "Setembro" does not, so both bars fall to their short
        // names.
        QCOMPARE(fitted(bars, u"Julho"_s), (QStringList{u"jul."_s, u"set."_s}));
        const QStringList cut = fitted(bars, u"s…"_s);
        QVERIFY2(cut.at(1).endsWith(u"…"_s), qPrintable(cut.join(u' ')));
        // A label without a month is only cut.
        const QStringList other = fitted({bar(u"Semana 12"_s, QString())}, u"Sem…"_s);
        QVERIFY2(other.first().startsWith(u"Sem"_s) && other.first().endsWith(u"…"_s), qPrintable(other.first()));
    }

    // The charts name their months in one form at every width, as a person sees them: with the
    // year, without it, or by the short name, never a mix, in German as in Portuguese.
    void chartMonthsInOneFormAtEveryWidth_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("de") << u"de-DE"_s;
        QTest::newRow("pt") << u"pt-PT"_s;
    }
    void chartMonthsInOneFormAtEveryWidth()
    {
        QFETCH(QString, language);
        // The result must be kept in a named variable: it lives to the end of the test, so the
        // records and every dashboard below are built in this language.
        const auto restore = vlShippedCatalogueIn(language);
        const VelmoraRows rows = FakeWorkspaceData::homeRecords();
        // Fifty widths, 320 to 1300, which take in both stacked and side by side charts. Each gets
        // a new dashboard, so no label form is carried over from the width before.
        for (int width = 320; width <= 1300; width += 20) {
            HomeDashboard dashboard;
            dashboard.setRows(rows);
            dashboard.resize(width, dashboard.heightForWidth(width));
            dashboard.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dashboard));
            for (const QString &series : {u"VendasMensaisData"_s, u"DividasMensaisData"_s}) {
                QStringList shown;
                // With the accessible name "2026 Juli" plus amount, the second word is "Juli": a
                // bar showing "Juli" counts, while "Jul" or "2026 Juli" does not. The check for 0
                // or 6 needs sample months whose short and whole names differ; German "Mai" is the
                // same in both.
                int wholeMonths = 0; // bars that show their month's whole name without the year
                for (const QWidget *bar : dashboard.findChildren<QWidget *>())
                    if (bar->objectName().startsWith(u"dashboard-bar-"_s + series)) {
                        // A bar without this property yields an empty text, which the isEmpty
                        // check below reports.
                        shown.append(bar->property("monthText").toString());
                        // Its accessible name: the whole label ("2026 Juli"), then the amount.
                        wholeMonths += shown.last() == bar->accessibleName().section(u' ', 1, 1) ? 1 : 0;
                    }
                // Must come before first() below, which needs a list that is not empty; on a
                // mismatch the test ends here.
                QCOMPARE(shown.size(), 6);
                // The first bar sets the form that the others are held to. The test relies on
                // sample labels that begin with 2026.
                const bool withYear = shown.first().startsWith(u"2026"_s);
                for (const QString &month : std::as_const(shown))
                    QVERIFY2(month.startsWith(u"2026"_s) == withYear && !month.isEmpty(),
                             qPrintable(u"%1 at %2: %3"_s.arg(series).arg(width).arg(shown.join(u", "_s))));
                // Without the year, all whole month names or all short ones.
                QVERIFY2(withYear || wholeMonths == 0 || wholeMonths == 6,
                         qPrintable(u"%1 at %2: %3"_s.arg(series).arg(width).arg(shown.join(u", "_s))));
            }
        }
    }

    // The short name follows the interface language.
    void barsCarryTheMonthsShortName()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(u"de_DE"_s));
        // Runs even when a check below returns early, so the German default does not leak into
        // later tests.
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        const QList<DashboardChart> charts = DashboardModel::charts(
            {row({{u"Codigo"_s, u"VendasMensaisData"_s}, {u"Etiqueta"_s, u"2026 Set"_s}, {u"Valor"_s, u"10"_s}})});
        QVERIFY(!charts.isEmpty() && !charts.first().bars.isEmpty());
        // The label has the Portuguese "Set" while the default locale is German, so the month must
        // be recognised as the ninth and then named anew. The expected name comes from Qt, not
        // from a literal.
        QCOMPARE(charts.first().bars.first().shortMonth,
                 QLocale(u"de_DE"_s).standaloneMonthName(9, QLocale::ShortFormat));
    }

    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("900") << 900 << 5 << true;
        QTest::newRow("700") << 700 << 3 << false;
        QTest::newRow("300") << 300 << 1 << false;
    }
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(bool, sideBySide);
        const VelmoraRows rows = FakeWorkspaceData::homeRecords();
        HomeDashboard dashboard;
        dashboard.setRows(rows);
        // The width decides how tiles and charts wrap, so the height is asked of the dashboard for
        // that same width; a fixed height could squeeze the sizes checked below.
        dashboard.resize(width, dashboard.heightForWidth(width));
        dashboard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dashboard));

        QCOMPARE(dashboard.tileCount(), 7);
        QCOMPARE(dashboard.columns(), columns);
        QCOMPARE(dashboard.chartsSideBySide(), sideBySide);
        QCOMPARE(barsOf(dashboard, u"VendasMensaisData"_s), 6);
        QCOMPARE(barsOf(dashboard, u"DividasMensaisData"_s), 6);
        QCOMPARE(barsOf(dashboard, u"ClientesNovosData"_s), 0);

        // Tiles wrap by the column count: the last tile sits on row ceil(7 / columns).
        const auto *first = dashboard.findChild<QWidget *>(u"dashboard-tile-0"_s);
        const auto *last = dashboard.findChild<QWidget *>(u"dashboard-tile-6"_s);
        QCOMPARE(first->height(), 110);
        // Whole-number rounding up: 5 columns give 11 / 5 = 2 rows, 3 give 9 / 3 = 3, and 1 gives
        // 7.
        const int rowsOfTiles = (7 + columns - 1) / columns;
        // Each row takes a 110 tile and a 12 gap, and the first starts at 0, so the last tile sits
        // at 122, 244 or 732 for 5, 3 or 1 columns.
        QCOMPARE(last->y(), (rowsOfTiles - 1) * (110 + 12));
        const auto *sales = dashboard.findChild<QWidget *>(u"dashboard-chart-VendasMensaisData"_s);
        const auto *debts = dashboard.findChild<QWidget *>(u"dashboard-chart-DividasMensaisData"_s);
        QCOMPARE(sales->height(), 250);
        // Charts beside each other share a top edge; stacked ones must not.
        QCOMPARE(sales->y() == debts->y(), sideBySide);
        QVERIFY(dashboard.heightForWidth(width) >= debts->geometry().bottom());
    }

    // Every tile's title, value and period label is drawn whole, accents over capitals included:
    // the tile shows every pixel of its title as the title drawn with nothing clipped, the title
    // keeps clear of the value line above it, and nothing is cut (announced). Widths of five and
    // three columns, in the languages whose capitals carry accents.
    void tileTextsWholeWithTheirAccents_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("accented"); // titles that must show their accents
        QTest::newRow("ga") << u"ga-IE"_s << 1150 << QStringList{u"DÍOLACHÁIN"_s, u"TÁIRGÍ"_s, u"CÁRTAÍ"_s};
        QTest::newRow("ga narrow") << u"ga-IE"_s << 620 << QStringList{u"TÁIRGÍ"_s};
        QTest::newRow("fr") << u"fr-FR"_s << 1150 << QStringList{u"MONTANT DÛ"_s};
        QTest::newRow("fr narrow") << u"fr-FR"_s << 620 << QStringList{u"MONTANT DÛ"_s};
        QTest::newRow("pt") << u"pt-PT"_s << 1150 << QStringList{u"DÍVIDA"_s};
    }
    void tileTextsWholeWithTheirAccents()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(QStringList, accented);
        const auto restore = vlShippedCatalogueIn(language);
        QStringList cuts;
        // Set before the dashboard exists, so that cuts made in its first layout and painting are
        // recorded too.
        VlTextFit::setCutWatcher([&cuts](const QString &whole, const QString &) { cuts << whole; });
        // The watcher refers to the local list. This guard is declared after the list and so is
        // destroyed first, which removes the watcher before the list is gone.
        const auto unwatch = qScopeGuard([] { VlTextFit::setCutWatcher({}); });

        const VelmoraRows rows = FakeWorkspaceData::homeRecords();
        // Built from the same rows and in the same language as the widget, so tile i here matches
        // the child named dashboard-tile-i.
        const QList<DashboardTile> tiles = DashboardModel::tiles(rows);
        HomeDashboard dashboard;
        dashboard.setRows(rows);
        dashboard.resize(width, dashboard.heightForWidth(width));
        dashboard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dashboard));

        QStringList seen;
        for (int i = 0; i < tiles.size(); ++i) {
            auto *tile = dashboard.findChild<QWidget *>(u"dashboard-tile-"_s + QString::number(i));
            QVERIFY(tile);
            // Worked out afresh from the tile's real size and font, not read from the widget; the
            // pixel comparison below ties it to what is really drawn.
            const DashboardTileLayout layout = dashboardTileLayout(tiles[i], tile->size(), tile->font());
            QVERIFY2(layout.title.whole && layout.value.whole, qPrintable(tiles[i].title));
            QVERIFY2(layout.title.size.height() <= layout.titleBox.height() + 0.5, qPrintable(tiles[i].title));
            // Joining the wrapped lines with spaces must give back the title, so no word is lost
            // or broken in two.
            QCOMPARE(layout.title.lines.join(u' '), tiles[i].title);
            // Shrinking to fit has a lower limit. The layout's font must be sized in pixels, as
            // pixelSize() is -1 for a font sized in points.
            QVERIFY(layout.title.font.pixelSize() >= VlTextFit::readableFloor);
            if (tiles[i].periodLabel)
                QVERIFY(layout.period.whole && layout.periodBox.top() >= layout.titleBox.bottom() - 0.5);

            // The title alone, drawn where the tile draws it with nothing clipped.
            QImage alone(tile->size(), QImage::Format_RGB32);
            // A new QImage holds undefined pixels, so the white ground has to be painted before
            // ink can be told from it.
            alone.fill(Qt::white);
            {
                // The inner block ends the painter before the image is read.
                QPainter p(&alone);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::black);
                VlTextFit::draw(p, layout.titleBox, layout.title, Qt::AlignLeft | Qt::AlignTop);
            }
            const QImage shown = tile->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Pixels are compared one to one, so the grab must have the tile's logical size; a
            // screen scale other than 1 would stop the test here.
            QCOMPARE(shown.size(), alone.size());
            int inkTop = alone.height();
            for (int y = 0; y < alone.height(); ++y)
                for (int x = 0; x < alone.width(); ++x) {
                    // Only solid ink below 96 is followed, leaving out soft edges. The tile's
                    // pixel need only be darker than near-white 235, since its title may have
                    // another colour: 40 against 120 passes, 40 against 250 fails.
                    if (qGray(alone.pixel(x, y)) >= 96)
                        continue;
                    inkTop = std::min(inkTop, y);
                    QVERIFY2(qGray(shown.pixel(x, y)) < 235,
                             qPrintable(u"%1: pixel %2,%3 of the title missing"_s.arg(tiles[i].title).arg(x).arg(y)));
                }
            // Its ink stays in its box, below the value line; the accents rise above the capitals.
            QVERIFY2(inkTop >= int(layout.titleBox.top()), qPrintable(tiles[i].title));
            for (const QString &word : accented)
                if (tiles[i].title.contains(word)) {
                    const QFontMetricsF metrics(layout.title.font);
                    // The top of a plain capital: box top, plus the space kept for ink above, plus
                    // ascent, gives the first baseline, less the capital height. With 40, 3, 15
                    // and 11 that is 47, so accent ink must start above 46.
                    const double capitals =
                        layout.titleBox.top() + layout.title.inkAbove + metrics.ascent() - metrics.capHeight();
                    // The one pixel of margin keeps a letter's own soft or rounded top from
                    // passing as an accent.
                    QVERIFY2(inkTop < capitals - 1, qPrintable(tiles[i].title));
                    seen << word;
                }
        }
        // One word can stand in several titles. Once repeats are gone, equal sizes prove that each
        // listed word was met, so a changed translation cannot skip the accent check unnoticed.
        seen.removeDuplicates();
        QCOMPARE(seen.size(), accented.size());
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u" | "_s)));
    }

    void emptyRowsDrawNothing()
    {
        // Never shown, so the counts must already hold after setRows. The pattern names no series
        // and so covers the bars of every chart.
        HomeDashboard dashboard;
        dashboard.setRows({});
        dashboard.resize(900, 600);
        QCOMPARE(dashboard.tileCount(), 0);
        QCOMPARE(dashboard.findChildren<QWidget *>(QRegularExpression(u"^dashboard-bar-"_s)).size(), 0);
    }
};

// Supplies main() with the application object that widgets need. The moc include must follow the
// class, because Q_OBJECT is used in a source file and its generated code needs the full
// definition.
QTEST_MAIN(TestWorkspaceDashboard)
#include "tst_workspace_dashboard.moc"
