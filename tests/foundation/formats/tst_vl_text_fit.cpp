#include "foundation/formats/vl_text_fit.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QFont font(int pixels, bool bold = true)
{
    QFont f;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

double advance(const QString &text, int pixels)
{
    return QFontMetricsF(font(pixels)).horizontalAdvance(text);
}

double lineHeight(int pixels)
{
    return QFontMetricsF(font(pixels)).height();
}

// Every cut announced while it lives.
struct CutLog
{
    QList<QPair<QString, QString>> cuts;
    CutLog()
    {
        VlTextFit::setCutWatcher([this](const QString &whole, const QString &shown) { cuts.append({whole, shown}); });
    }
    ~CutLog() { VlTextFit::setCutWatcher({}); }
};

// The rows of image that hold ink (any pixel not white).
QPair<int, int> inkRows(const QImage &image)
{
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}

} // namespace

class TestVlTextFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { VlTextFit::setCutWatcher({}); }

    // The one order of steps: own size on one line, a pixel smaller down to the floor, then more
    // lines between words, and only then a cut at the floor, announced.
    void stepsDownThenWrapsThenCuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height"); // 0: unbounded
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("oneLineFirst");
        QTest::addColumn<int>("expectedSize");
        QTest::addColumn<QStringList>("expectedLines"); // empty: a cut (checked apart)
        QTest::addColumn<bool>("whole");

        const QString word = u"Schließen"_s;
        QTest::newRow("fits in its own size")
            << word << 15 << advance(word, 15) << 0.0 << 1 << true << 15 << QStringList{word} << true;
        QTest::newRow("one pixel smaller")
            << word << 15 << advance(word, 14) << 0.0 << 1 << true << 14 << QStringList{word} << true;
        QTest::newRow("down to the floor")
            << word << 15 << advance(word, 10) << 0.0 << 1 << true << 10 << QStringList{word} << true;
        QTest::newRow("past the floor: cut")
            << word << 15 << advance(word, 10) - 4 << 0.0 << 1 << true << 10 << QStringList() << false;
        QTest::newRow("a font below the floor keeps its size")
            << word << 8 << advance(word, 8) - 4 << 0.0 << 1 << true << 8 << QStringList() << false;

        const QString two = u"Transport Schein"_s;
        const double room = advance(u"Transport"_s, 14) + 1;
        QTest::newRow("two lines in its size once one line at the floor is too wide")
            << two << 14 << room << 3 * lineHeight(14) << 2 << true << 14 << QStringList{u"Transport"_s, u"Schein"_s}
            << true;
        QTest::newRow("never more lines than allowed")
            << u"Transport Schein Lieferung"_s << 14 << room << 0.0 << 2 << true << 10 << QStringList() << false;
        QTest::newRow("lines no taller than the room")
            << two << 14 << room << 1.1 * lineHeight(14) << 0 << true << 10 << QStringList() << false;
        const double oneLineAt12 = advance(two, 12);
        QTest::newRow("a key: smaller on one line before two")
            << two << 14 << oneLineAt12 << 3 * lineHeight(14) << 2 << true << 12 << QStringList{two} << true;
        QTest::newRow("a title: two lines in its size before smaller")
            << two << 14 << oneLineAt12 << 3 * lineHeight(14) << 0 << false << 14
            << QStringList{u"Transport"_s, u"Schein"_s} << true;
    }
    void stepsDownThenWrapsThenCuts()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, maxLines);
        QFETCH(bool, oneLineFirst);
        QFETCH(int, expectedSize);
        QFETCH(QStringList, expectedLines);
        QFETCH(bool, whole);
        // A key's rows above hold only where the room is narrower than the whole text at the floor.
        if (expectedLines.size() > 1 && oneLineFirst)
            QVERIFY(advance(text, 10) > width);

        CutLog log;
        VlTextFit::Options options;
        options.maxLines = maxLines;
        options.oneLineFirst = oneLineFirst;
        const VlTextFit::Fit fit = VlTextFit::fit(text, font(size), QSizeF(width, height), options);
        QCOMPARE(fit.font.pixelSize(), expectedSize);
        QCOMPARE(fit.whole, whole);
        if (whole) {
            QCOMPARE(fit.lines, expectedLines);
            QVERIFY(log.cuts.isEmpty());
        } else {
            // A cut shows what it can with an ellipsis, inside the room, and says so once.
            QVERIFY(!fit.lines.isEmpty());
            QVERIFY2(fit.lines.last().endsWith(u"…"_s), qPrintable(fit.lines.join(u'|')));
            for (const QString &line : fit.lines)
                QVERIFY(QFontMetricsF(fit.font).horizontalAdvance(line) <= width + 0.5);
            if (maxLines > 0)
                QVERIFY(fit.lines.size() <= maxLines);
            QCOMPARE(log.cuts.size(), 1);
            QCOMPARE(log.cuts.first().first, text);
            QCOMPARE(log.cuts.first().second, fit.lines.join(u' '));
        }
        QVERIFY(fit.size.width() <= width + 0.5 || fit.font.pixelSize() <= VlTextFit::readableFloor);
    }

    // A number being typed keeps its last digits; a probe that only measures announces nothing.
    void cutKeepsWhatTheModeSaysAndProbesStaySilent()
    {
        CutLog log;
        VlTextFit::Options left;
        left.elide = Qt::ElideLeft;
        const QString digits = u"1234567890123"_s;
        const VlTextFit::Fit kept = VlTextFit::fit(digits, font(12), QSizeF(advance(u"8888"_s, 10), 0), left);
        QVERIFY2(kept.lines.value(0).startsWith(u"…"_s) && kept.lines.value(0).endsWith(u"3"_s),
                 qPrintable(kept.lines.value(0)));
        QCOMPARE(log.cuts.size(), 1);

        VlTextFit::Options probe;
        probe.announce = false;
        const VlTextFit::Fit measured = VlTextFit::fit(digits, font(12), QSizeF(10, 0), probe);
        QVERIFY(!measured.whole);
        QCOMPARE(VlTextFit::fittedFont(digits, font(12), 10).pixelSize(), VlTextFit::readableFloor);
        QCOMPARE(log.cuts.size(), 1);
    }

    // Accents over capitals (and the descenders) are part of the room a text takes: drawn in a
    // box of its size, no ink leaves the box, in the languages whose titles have them.
    void accentsStayInsideTheBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::newRow("ga") << u"DÍOLACHÁIN DÚNTA IOMLÁNA"_s << 0;
        QTest::newRow("ga one line") << u"TÁIRGÍ"_s << 1;
        QTest::newRow("ga kanban") << u"CÁRTAÍ KANBAN OSCAILTE"_s << 0;
        QTest::newRow("fr") << u"MONTANT DÛ"_s << 1;
        QTest::newRow("de") << u"ÜBERFÄLLIGE BETRÄGE"_s << 0;
        QTest::newRow("descenders") << u"Ágúst, júlí"_s << 1;
    }
    void accentsStayInsideTheBox()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        VlTextFit::Options options;
        options.maxLines = maxLines;
        options.oneLineFirst = false;
        const VlTextFit::Fit fit = VlTextFit::fit(text, font(15), QSizeF(160, 80), options);
        QVERIFY(fit.whole);
        // The box exactly as tall as the fit, 30 pixels below the top of an image.
        const QRectF box(10, 30, 160, fit.size.height());
        QImage image(180, int(box.bottom()) + 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setPen(Qt::black);
            VlTextFit::draw(painter, box, fit, Qt::AlignLeft | Qt::AlignTop);
        }
        const auto [top, bottom] = inkRows(image);
        QVERIFY(top >= 0);
        QVERIFY2(top >= int(box.top()), qPrintable(u"ink at %1 above the box at %2"_s.arg(top).arg(box.top())));
        QVERIFY2(bottom <= int(std::ceil(box.bottom())),
                 qPrintable(u"ink at %1 below the box at %2"_s.arg(bottom).arg(box.bottom())));
        // And the accents are there: the ink rises above the capitals' own tops.
        QVERIFY(top <
                box.top() + fit.inkAbove + QFontMetricsF(fit.font).ascent() - QFontMetricsF(fit.font).capHeight());
    }

    // A row of keys shares one size: the smallest any of its texts needs, never below the floor.
    void rowSharesOneSize_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("decides"); // the text whose own fit gives the row's size
        const double key = advance(u"Schnell"_s, 14) + 1;
        QTest::newRow("close beside quick")
            << QStringList{u"Schließen"_s, u"Schnell"_s} << QList<int>{15, 14} << key << u"Schließen"_s;
        QTest::newRow("all fit: the smallest own size")
            << QStringList{u"Fechar"_s, u"Quick"_s} << QList<int>{15, 14} << advance(u"Fechar"_s, 15) + 1 << u"Quick"_s;
        const double document = advance(u"Lieferschein"_s, 12) + 1;
        QTest::newRow("delivery note beside transport guide")
            << QStringList{u"Lieferschein"_s, u"Transportsch."_s, u"Fatura"_s} << QList<int>{12, 12, 12} << document
            << u"Transportsch."_s;
        QTest::newRow("a text cut even at the floor holds the row at the floor")
            << QStringList{u"Transportschein"_s, u"FS"_s} << QList<int>{12, 12} << advance(u"Transport"_s, 10)
            << u"Transportschein"_s;
        QTest::newRow("an empty key does not count")
            << QStringList{QString(), u"FS"_s} << QList<int>{12, 14} << 60.0 << u"FS"_s;
    }
    void rowSharesOneSize()
    {
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, sizes);
        QFETCH(double, width);
        QFETCH(QString, decides);
        CutLog log;
        QList<VlTextFit::RowEntry> row;
        for (int i = 0; i < texts.size(); ++i)
            row.append({texts[i], font(sizes[i]), QSizeF(width, 0)});
        const int shared = VlTextFit::sharedPixelSize(row);
        // Measuring a row shows nothing, so it announces nothing either.
        QVERIFY(log.cuts.isEmpty());
        const int own = VlTextFit::fittedFont(decides, font(sizes[int(texts.indexOf(decides))]), width).pixelSize();
        QCOMPARE(shared, own);
        QVERIFY(shared >= VlTextFit::readableFloor);
        for (int i = 0; i < texts.size(); ++i) {
            if (texts[i].isEmpty() || texts[i] == decides)
                continue;
            // Every other text is whole at the shared size.
            const VlTextFit::Fit fit = VlTextFit::fit(texts[i], font(std::min(sizes[i], shared)), QSizeF(width, 0));
            QCOMPARE(fit.font.pixelSize(), std::min(sizes[i], shared));
            QVERIFY2(fit.whole, qPrintable(texts[i]));
        }
    }
};

QTEST_MAIN(TestVlTextFit)
#include "tst_vl_text_fit.moc"
