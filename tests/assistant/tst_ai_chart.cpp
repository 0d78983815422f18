// The assistant's charts: reading values, the geometry of each kind and safe painting.
#include "assistant/ui/vl_ai_chart.h"
#include "shipped_assets.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// A text that does not parse gives an empty object and no error, so a slip in a test's JSON shows
// up as an empty definition, not as a parse failure.
QJsonObject definition(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// A paint device that keeps the texts painted on it, in order, and draws nothing.
class TextRecorder : public QPaintDevice
{
public:
    explicit TextRecorder(QSize size) : _size(size) {}
    QPaintEngine *paintEngine() const override { return &_engine; }
    QStringList texts() const { return _engine.texts; }

protected:
    // At 96 dots per inch a dot is 25.4 / 96 mm, kept in whole numbers as 254 / 960: 500 dots give
    // 127000 / 960, so 132 mm.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return _size.width();
        case PdmHeight: return _size.height();
        case PdmWidthMM: return _size.width() * 254 / 960;
        case PdmHeightMM: return _size.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        // QPaintDevice divides this by the same scale to get its fractional pixel ratio, so the
        // bare scale means a ratio of 1; the 0 returned at the end would make it 0.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // Every feature claimed, so that the painter hands texts over as texts, not as outlines.
    struct Engine : QPaintEngine
    {
        Engine() : QPaintEngine(AllFeatures) {}
        // With false here QPainter::begin would fail and no text would reach drawTextItem.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        // The base class turns rectangles, lines and ellipses into paths or polygons, so these two
        // empty bodies swallow those shapes too.
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        // Called as the painter draws, so the list follows the painting order;
        // axisNumbersInTheLanguage relies on that to tell grid values from row labels.
        void drawTextItem(const QPointF &, const QTextItem &item) override { texts.append(item.text()); }
        Type type() const override { return User; }
        QStringList texts;
    };
    // Mutable because paintEngine() is const but has to hand out an engine that QPainter can
    // change.
    mutable Engine _engine;
    QSize _size;
};
} // namespace

// Qt Test runs the private slots in the order they stand here. A slot ending in _data only fills
// the table for the slot it is named after, which then runs once for each row.
class TestAiChart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numbers_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("expected");
        // A dot before three digits groups thousands, so this is 1234 and not 1.234.
        QTest::newRow("grouped thousands") << QJsonValue(u"1.234"_s) << 1234.0;
        QTest::newRow("grouped with decimals") << QJsonValue(u"1.234,5"_s) << 1234.5;
        QTest::newRow("decimal comma") << QJsonValue(u"12,5"_s) << 12.5;
        QTest::newRow("negative millions") << QJsonValue(u"-1.000.000"_s) << -1000000.0;
        // A comma before a dot does not fit the accepted form, so the whole text counts as 0
        // instead of being read as 1234.56 or cut short.
        QTest::newRow("English grouping") << QJsonValue(u"1,234.56"_s) << 0.0;
        QTest::newRow("JSON true") << QJsonValue(true) << 0.0;
        QTest::newRow("JSON number") << QJsonValue(7.25) << 7.25;
        QTest::newRow("blanks around") << QJsonValue(u" 3 "_s) << 3.0;
        QTest::newRow("exponent") << QJsonValue(u"1e3"_s) << 1000.0;
        QTest::newRow("words") << QJsonValue(u"muito"_s) << 0.0;
        QTest::newRow("absent") << QJsonValue() << 0.0;
    }

    // QCOMPARE allows doubles a tiny relative difference, but against 0.0 that tolerance is nil:
    // the refused rows must give exactly 0.
    void numbers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(double, expected);
        QCOMPARE(chartNumber(value), expected);
    }

    void notFinite()
    {
        // chartNumber itself lets these values through, so the geometry and the painter have to
        // cope with them.
        QVERIFY(std::isnan(chartNumber(QJsonValue(u"NaN"_s))));
        QVERIFY(std::isinf(chartNumber(QJsonValue(u"-Infinity"_s))));
        // Painted as 0, shown in the table as received.
        const auto data = VlAiChartData::fromDefinition(definition(
            R"({"type":"line","x_field":"m","data":[{"m":"a","v":"NaN"},{"m":"b","v":"Infinity"},{"m":"c","v":2}],)"
            R"("series":[{"field":"v"}]})"));
        QCOMPARE(data.cells.at(0), (QStringList{u"a"_s, u"NaN"_s}));
        // The values are one list per series, so [0][0] is the first row of v. The infinity must
        // not stretch the scale: the highest value that counts is 2.
        const auto g = VlAiCartesianGeometry::of(data.values, 3, 400, 280);
        QCOMPARE(g.high, 2.0);
        QCOMPARE(g.y(data.values[0][0]), g.y(0));
        // Nothing is compared in this loop; it passes when each of the four kinds gets through
        // painting the non-finite values.
        for (const QString &type : {u"line"_s, u"bar"_s, u"pie"_s, u"polararea"_s}) {
            QImage image(400, 280, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            _ChartPainter(type, data.labels, data.values).paint(p, QSizeF(image.size()));
        }
    }

    void axisRanges()
    {
        // Of 463 x 315 the margins take 48 left, 15 right, 12 above and 35 below, which leaves a
        // plot of 400 x 268. With only negative values the scale still reaches up to 1, so the
        // span is 1 - (-9) = 10.
        auto g = VlAiCartesianGeometry::of({{-5, -2, -9}}, 3, 463, 315);
        QCOMPARE(g.low, -9.0);
        QCOMPARE(g.high, 1.0);
        QCOMPARE(g.span, 10.0);
        QCOMPARE(g.plotWidth, 400.0);
        QCOMPARE(g.plotHeight, 268.0);
        QCOMPARE(g.y(-9), g.bottom);
        QCOMPARE(g.y(1), 12.0);
        g = VlAiCartesianGeometry::of({{0.2, 0.9}}, 2, 463, 315);
        QCOMPARE(g.low, 0.0);
        QCOMPARE(g.high, 1.0);
        // Grid values count from 0 at the low end to 4 at the high end, so number 2 is halfway:
        // 0.5.
        QCOMPARE(g.gridValue(2), 0.5);
        // The side margins alone need 63, more than the 60 given, so no plot is left.
        QVERIFY(!VlAiCartesianGeometry::of({{1}}, 1, 60, 280).drawable);
    }

    void twoSeriesBars()
    {
        // Slot 100: each bar 0.375 of it, drawn 1 narrower, the second beside the first.
        const auto g = VlAiCartesianGeometry::of({{10, -10}, {5, 5}}, 2, 263, 315);
        QCOMPARE(g.slot, 100.0);
        // The arguments are the series, the number of series, the row and the value. Two bars of
        // 37.5 fill 75 of the slot, so the pair starts (100 - 75) / 2 = 12.5 after the plot's left
        // edge at 48.
        const QRectF first = g.bar(0, 2, 0, 10);
        const QRectF second = g.bar(1, 2, 0, 5);
        QCOMPARE(first.left(), 48 + 12.5);
        QCOMPARE(first.width(), 36.5);
        QCOMPARE(second.left(), 48 + 12.5 + 37.5);
        QCOMPARE(first.bottom(), g.y(0));
        // A negative bar hangs from the zero line, so top and bottom change roles and the
        // rectangle keeps a positive height.
        const QRectF hanging = g.bar(0, 2, 1, -10);
        QCOMPARE(hanging.top(), g.y(0));
        // The slot is 200 / 40 = 5, which leaves 30 bars less than 0.2 each. The minimum of 2
        // applies instead, and drawn 1 narrower it gives 1.
        QCOMPARE(hanging.bottom(), g.y(-10));
        // Many series: at least 2 wide.
        QCOMPARE(VlAiCartesianGeometry::of({{1}}, 40, 263, 315).bar(0, 30, 0, 1).width(), 1.0);
    }

    void circular()
    {
        // The kind is matched whatever its case. The negative value counts as 0, so the total is 3
        // + 1 = 4 and the first slice takes three quarters of the circle, 1.5 pi.
        auto g = VlAiCircularGeometry::of(u"Pie"_s, {3, -2, 1}, 600, 400);
        QCOMPARE(g.radius, 172.0);
        QCOMPARE(g.centre, QPointF(300, 192));
        // The empty slice keeps its place in the list, so that wedge indexes still match value
        // indexes.
        QCOMPARE(g.wedges.size(), 3);
        QCOMPARE(g.wedges[0].start, -M_PI / 2);
        QCOMPARE(g.wedges[0].sweep, 1.5 * M_PI);
        QCOMPARE(g.wedges[1].sweep, 0.0);
        // The empty slice's label stands at its angle, R + 15 from the centre.
        QVERIFY(qFuzzyCompare(g.wedges[1].labelCentre.x(), 300 - 187.0));
        // -pi / 2 plus 1.5 pi is pi; the empty slice in between adds nothing.
        QCOMPARE(g.wedges[2].start, M_PI);
        g = VlAiCircularGeometry::of(u"polarArea"_s, {4, 1}, 600, 400);
        QCOMPARE(g.wedges[0].radius, g.radius);
        // The value 1 is a quarter of the largest but gets half its radius, the square root of 1 /
        // 4: the area follows the value, not the radius.
        QCOMPARE(g.wedges[1].radius, g.radius / 2);
        QVERIFY(VlAiCircularGeometry::of(u"pie"_s, {-1, 0}, 600, 400).wedges.isEmpty());
    }

    void seriesAndColours()
    {
        QJsonArray series;
        QJsonObject row{{u"m"_s, u"jan"_s}};
        // Eleven series are one more than there are colours, so the last one takes the first
        // colour again.
        for (int i = 0; i < 11; ++i) {
            series.append(QJsonObject{{u"field"_s, u"s%1"_s.arg(i)}});
            row.insert(u"s%1"_s.arg(i), i);
        }
        // The bare 5 among the rows is not an object and is passed over, which leaves one label.
        // The x field is accepted as xField as well as x_field, and a missing type means a line
        // chart.
        const auto data = VlAiChartData::fromDefinition(
            QJsonObject{{u"xField"_s, u"m"_s}, {u"data"_s, QJsonArray{row, 5}}, {u"series"_s, series}});
        QCOMPARE(data.seriesLabels.size(), 11);
        QCOMPARE(data.labels, QStringList{u"jan"_s});
        QCOMPARE(data.type, u"line"_s);
        QCOMPARE(vlAiChartColour(10), vlAiChartColour(0));
        QCOMPARE(vlAiChartColour(0), QColor(0x1F, 0x77, 0xB4));
        QCOMPARE(vlAiChartColour(9), QColor(0x17, 0xBE, 0xCF));
        // Without field or name, without x field: empty labels, values 0.
        const auto bare = VlAiChartData::fromDefinition(definition(R"({"data":[{"a":1}],"series":[{}]})"));
        QCOMPARE(bare.labels, QStringList{QString()});
        QCOMPARE(bare.values, (QList<QList<double>>{{0}}));
        QVERIFY(VlAiChartData::fromDefinition(definition(R"({"data":[],"series":[{"field":"a"}]})")).isEmpty());
        QVERIFY(VlAiChartData::fromDefinition(definition(R"({"data":"x","series":[{"field":"a"}]})")).isEmpty());
    }

    // The axis' values with one decimal in the interface language's form, whole in their place.
    void axisNumbersInTheLanguage_data()
    {
        // The grid divides 0 to 40000.4 into quarters, in steps of 10000.1, so that one text shows
        // both the grouping and the decimal mark.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("axis");
        QTest::addColumn<QString>("huge"); // 2.5 x 10^21
        QTest::newRow("pt") << u"pt-PT"_s
                            << QStringList{u"0,0"_s, u"10\u00a0000,1"_s, u"20\u00a0000,2"_s, u"30\u00a0000,3"_s,
                                           u"40\u00a0000,4"_s}
                            << u"2,5e+21"_s;
        QTest::newRow("en") << u"en-GB"_s
                            << QStringList{u"0.0"_s, u"10,000.1"_s, u"20,000.2"_s, u"30,000.3"_s, u"40,000.4"_s}
                            << u"2.5e+21"_s;
        QTest::newRow("de") << u"de-DE"_s
                            << QStringList{u"0,0"_s, u"10.000,1"_s, u"20.000,2"_s, u"30.000,3"_s, u"40.000,4"_s}
                            << u"2,5e+21"_s;
        QTest::newRow("it") << u"it-IT"_s
                            << QStringList{u"0,0"_s, u"10.000,1"_s, u"20.000,2"_s, u"30.000,3"_s, u"40.000,4"_s}
                            << u"2,5e+21"_s;
    }
    void axisNumbersInTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, axis);
        QFETCH(QString, huge);
        // Kept in a named variable to the end of the test, because the vlAiAxisText call at the
        // bottom depends on the language as much as the painting does.
        const auto restore = vlShippedCatalogueIn(language);
        TextRecorder device(QSize(500, 280));
        {
            QPainter painter(&device);
            _ChartPainter(u"bar"_s, {u"Jan"_s, u"Fev"_s}, {{40000.4, 0.0}}).paint(painter, QSizeF(500, 280));
        }
        // The five values of the grid, then the row labels.
        QCOMPARE(device.texts().mid(0, 5), axis);
        QCOMPARE(device.texts().mid(5), (QStringList{u"Jan"_s, u"Fev"_s}));
        // Beyond 10^21 in exponent form, with the language's decimal mark.
        QCOMPARE(vlAiAxisText(2.5e21), huge);
    }

    // Six long series names: each reads whole beside a square of its colour, the entries flowing
    // in lines 14 apart; a name wider than the whole legend wraps instead of being cut.
    void legendKeepsEveryName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("width");
        QStringList shops;
        for (int n = 1; n <= 6; ++n)
            shops.append(u"Faturação mensal da loja %1"_s.arg(n));
        QTest::newRow("six shops, card width") << shops << 560;
        QTest::newRow("six shops, narrow") << shops << 300;
        QTest::newRow("a name wider than the card")
            << QStringList{u"2026"_s, QString(u"Faturação acumulada das lojas do norte "_s.repeated(4)).trimmed()}
            << 320;
    }
    void legendKeepsEveryName()
    {
        QFETCH(QStringList, names);
        QFETCH(int, width);
        QJsonArray series;
        QJsonObject row{{u"mes"_s, u"Jan"_s}};
        for (int i = 0; i < names.size(); ++i) {
            series.append(QJsonObject{{u"field"_s, u"v%1"_s.arg(i)}, {u"name"_s, names.at(i)}});
            row.insert(u"v%1"_s.arg(i), i + 1);
        }
        QWidget card;
        auto *column = new QVBoxLayout(&card);
        auto *chart = new VlAiChart(
            QJsonObject{{u"x_field"_s, u"mes"_s}, {u"data"_s, QJsonArray{row}}, {u"series"_s, series}}, &card);
        column->addWidget(chart);
        column->addStretch();
        // As in a conversation card: the width is the card's, whatever the chart would like.
        column->setSizeConstraint(QLayout::SetNoConstraint);
        card.resize(width, 1200);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Laying out can post further layout requests, hence the second pass before any position
        // is measured.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        QList<QLabel *> shown, swatches;
        // Squares and names are both labels, and an empty text marks a square. The loop below
        // pairs the two lists by index, so both must come in the order of the series.
        for (QLabel *label : chart->findChildren<QLabel *>()) {
            if (label->isHidden())
                continue;
            (label->text().isEmpty() ? swatches : shown).append(label);
        }
        QCOMPARE(shown.size(), names.size());
        QCOMPARE(swatches.size(), names.size());
        const QRect area = card.contentsRect();
        QList<int> lineTops;
        for (int i = 0; i < names.size(); ++i) {
            QLabel *name = shown.at(i);
            QCOMPARE(name->text(), names.at(i));
            const QRect box(name->mapTo(&card, QPoint(0, 0)), name->size());
            QVERIFY2(area.contains(box), qPrintable(names.at(i) + u" runs out of the card"_s));
            // Whole: the text's own wrapped extent fits the label.
            const QRect needed = name->fontMetrics().boundingRect(QRect(0, 0, box.width(), 1 << 20),
                                                                  Qt::TextWordWrap | Qt::AlignLeft, names.at(i));
            QVERIFY2(needed.width() <= box.width() && needed.height() <= box.height(),
                     qPrintable(names.at(i) + u" is cut"_s));
            // The 19 stands for the square's 13 and 6 beside it. A name that fits in the rest of
            // the row has to stay on one line, so its height must be below two line spacings.
            if (name->fontMetrics().horizontalAdvance(names.at(i)) < chart->width() - 19)
                QVERIFY2(needed.height() == name->fontMetrics().boundingRect(names.at(i)).height() ||
                             needed.height() < 2 * name->fontMetrics().lineSpacing(),
                         qPrintable(names.at(i) + u" wraps though it fits a line"_s));
            // Its square, in its series' colour, just before it on the same line.
            QLabel *swatch = swatches.at(i);
            const QRect square(swatch->mapTo(&card, QPoint(0, 0)), swatch->size());
            QCOMPARE(square.size(), QSize(13, 13));
            // QRect::right() is the last pixel inside the square, so a difference of 8 means 7
            // free pixels at most.
            QVERIFY(square.right() < box.left() && box.left() - square.right() <= 8);
            // Beside a wrapped name the square stands at the first line of text, not at the middle
            // of the block.
            QVERIFY(square.top() >= box.top() && square.top() < box.top() + name->fontMetrics().height());
            QVERIFY(swatch->styleSheet().contains(vlAiChartColour(i).name()));
            for (int j = 0; j < i; ++j) {
                const QRect other(shown.at(j)->mapTo(&card, QPoint(0, 0)), shown.at(j)->size());
                QVERIFY2(!other.intersects(box) && !other.intersects(square),
                         qPrintable(names.at(i) + u" covers "_s + names.at(j)));
            }
            // Entries come in reading order, so a top further down than the last one opens a new
            // line.
            if (lineTops.isEmpty() || box.top() > lineTops.last())
                lineTops.append(box.top());
        }
        // Lines 14 apart: each line starts 14 below the lowest entry of the line before.
        for (qsizetype l = 1; l < lineTops.size(); ++l) {
            // Top plus height is the first pixel below a label: a line at 100 whose tallest name
            // is 34 high ends at 134, and the next must start at 148.
            int bottom = 0;
            for (QLabel *name : std::as_const(shown)) {
                const int top = name->mapTo(&card, QPoint(0, 0)).y();
                if (top == lineTops.at(l - 1))
                    bottom = std::max(bottom, top + name->height());
            }
            QCOMPARE(lineTops.at(l) - bottom, 14);
        }
        if (width < 400)
            QVERIFY(lineTops.size() > 1);
    }

    void block()
    {
        // The table shows the cell as received, while the chart works with the number read from
        // it, 1250.5.
        VlAiChart chart(definition(R"({"type":"bar","x_field":"mes","data":[{"mes":"Jan","v":"1.250,5"}],)"
                                   R"("series":[{"field":"v","name":"2026"}]})"));
        auto *table = chart.findChild<QTableWidget *>(u"ai-chart-table"_s);
        QVERIFY(table);
        QVERIFY(table->isHidden());
        QCOMPARE(table->horizontalHeaderItem(0)->text(), u"mes"_s);
        QCOMPARE(table->horizontalHeaderItem(1)->text(), u"2026"_s);
        QCOMPARE(table->item(0, 1)->text(), u"1.250,5"_s);
        QCOMPARE(chart.data().values, (QList<QList<double>>{{1250.5}}));
        // Without rows the chart takes up no height and builds no table at all, not even a hidden
        // one.
        VlAiChart empty(definition(R"({"data":[],"series":[]})"));
        QCOMPARE(empty.height(), 0);
        QVERIFY(!empty.findChild<QTableWidget *>());
    }
};

// The widgets need the QApplication that QTEST_MAIN sets up. The moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAiChart)
#include "tst_ai_chart.moc"
