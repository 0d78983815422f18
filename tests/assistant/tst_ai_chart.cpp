// The assistant's charts: reading values, the geometry of each kind and safe painting.
#include "assistant/ui/vl_ai_chart.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QTableWidget>
#include <QtTest>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
QJsonObject definition(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

class TestAiChart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numbers_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("grouped thousands") << QJsonValue(u"1.234"_s) << 1234.0;
        QTest::newRow("grouped with decimals") << QJsonValue(u"1.234,5"_s) << 1234.5;
        QTest::newRow("decimal comma") << QJsonValue(u"12,5"_s) << 12.5;
        QTest::newRow("negative millions") << QJsonValue(u"-1.000.000"_s) << -1000000.0;
        QTest::newRow("English grouping") << QJsonValue(u"1,234.56"_s) << 0.0;
        QTest::newRow("JSON true") << QJsonValue(true) << 0.0;
        QTest::newRow("JSON number") << QJsonValue(7.25) << 7.25;
        QTest::newRow("blanks around") << QJsonValue(u" 3 "_s) << 3.0;
        QTest::newRow("exponent") << QJsonValue(u"1e3"_s) << 1000.0;
        QTest::newRow("words") << QJsonValue(u"muito"_s) << 0.0;
        QTest::newRow("absent") << QJsonValue() << 0.0;
    }

    void numbers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(double, expected);
        QCOMPARE(chartNumber(value), expected);
    }

    void notFinite()
    {
        QVERIFY(std::isnan(chartNumber(QJsonValue(u"NaN"_s))));
        QVERIFY(std::isinf(chartNumber(QJsonValue(u"-Infinity"_s))));
        // Painted as 0, shown in the table as received.
        const auto data = VlAiChartData::fromDefinition(definition(
            R"({"type":"line","x_field":"m","data":[{"m":"a","v":"NaN"},{"m":"b","v":"Infinity"},{"m":"c","v":2}],)"
            R"("series":[{"field":"v"}]})"));
        QCOMPARE(data.cells.at(0), (QStringList{u"a"_s, u"NaN"_s}));
        const auto g = VlAiCartesianGeometry::of(data.values, 3, 400, 280);
        QCOMPARE(g.high, 2.0);
        QCOMPARE(g.y(data.values[0][0]), g.y(0));
        for (const QString &type : {u"line"_s, u"bar"_s, u"pie"_s, u"polararea"_s}) {
            QImage image(400, 280, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            _ChartPainter(type, data.labels, data.values).paint(p, QSizeF(image.size()));
        }
    }

    void axisRanges()
    {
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
        QCOMPARE(g.gridValue(2), 0.5);
        QVERIFY(!VlAiCartesianGeometry::of({{1}}, 1, 60, 280).drawable);
    }

    void twoSeriesBars()
    {
        // Slot 100: each bar 0.375 of it, drawn 1 narrower, the second beside the first.
        const auto g = VlAiCartesianGeometry::of({{10, -10}, {5, 5}}, 2, 263, 315);
        QCOMPARE(g.slot, 100.0);
        const QRectF first = g.bar(0, 2, 0, 10);
        const QRectF second = g.bar(1, 2, 0, 5);
        QCOMPARE(first.left(), 48 + 12.5);
        QCOMPARE(first.width(), 36.5);
        QCOMPARE(second.left(), 48 + 12.5 + 37.5);
        QCOMPARE(first.bottom(), g.y(0));
        const QRectF hanging = g.bar(0, 2, 1, -10);
        QCOMPARE(hanging.top(), g.y(0));
        QCOMPARE(hanging.bottom(), g.y(-10));
        // Many series: at least 2 wide.
        QCOMPARE(VlAiCartesianGeometry::of({{1}}, 40, 263, 315).bar(0, 30, 0, 1).width(), 1.0);
    }

    void circular()
    {
        auto g = VlAiCircularGeometry::of(u"Pie"_s, {3, -2, 1}, 600, 400);
        QCOMPARE(g.radius, 172.0);
        QCOMPARE(g.centre, QPointF(300, 192));
        QCOMPARE(g.wedges.size(), 3);
        QCOMPARE(g.wedges[0].start, -M_PI / 2);
        QCOMPARE(g.wedges[0].sweep, 1.5 * M_PI);
        QCOMPARE(g.wedges[1].sweep, 0.0);
        // The empty slice's label stands at its angle, R + 15 from the centre.
        QVERIFY(qFuzzyCompare(g.wedges[1].labelCentre.x(), 300 - 187.0));
        QCOMPARE(g.wedges[2].start, M_PI);
        g = VlAiCircularGeometry::of(u"polarArea"_s, {4, 1}, 600, 400);
        QCOMPARE(g.wedges[0].radius, g.radius);
        QCOMPARE(g.wedges[1].radius, g.radius / 2);
        QVERIFY(VlAiCircularGeometry::of(u"pie"_s, {-1, 0}, 600, 400).wedges.isEmpty());
    }

    void seriesAndColours()
    {
        QJsonArray series;
        QJsonObject row{{u"m"_s, u"jan"_s}};
        for (int i = 0; i < 11; ++i) {
            series.append(QJsonObject{{u"field"_s, u"s%1"_s.arg(i)}});
            row.insert(u"s%1"_s.arg(i), i);
        }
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

    void block()
    {
        VlAiChart chart(definition(R"({"type":"bar","x_field":"mes","data":[{"mes":"Jan","v":"1.250,5"}],)"
                                   R"("series":[{"field":"v","name":"2026"}]})"));
        auto *table = chart.findChild<QTableWidget *>(u"ai-chart-table"_s);
        QVERIFY(table);
        QVERIFY(table->isHidden());
        QCOMPARE(table->horizontalHeaderItem(0)->text(), u"mes"_s);
        QCOMPARE(table->horizontalHeaderItem(1)->text(), u"2026"_s);
        QCOMPARE(table->item(0, 1)->text(), u"1.250,5"_s);
        QCOMPARE(chart.data().values, (QList<QList<double>>{{1250.5}}));
        VlAiChart empty(definition(R"({"data":[],"series":[]})"));
        QCOMPARE(empty.height(), 0);
        QVERIFY(!empty.findChild<QTableWidget *>());
    }
};

QTEST_MAIN(TestAiChart)
#include "tst_ai_chart.moc"
