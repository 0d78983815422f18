// The shared cell delegate: what a cell shows of its text (a smaller font, more lines where the
// view wraps, and only then a cut), that every cut is told to the program's listener, and that a
// cut cell, and only a cut one, answers its whole text as its tooltip.
#include "foundation/formats/vl_text_fit.h"
#include "foundation/ui/vl_cell_delegate.h"

#include <QHelpEvent>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QFont cellFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

int widthOf(const QString &text, int pixels)
{
    QFont font = cellFont();
    font.setPixelSize(pixels);
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace

class TestCellDelegate : public QObject
{
    Q_OBJECT
    QList<std::pair<QString, QString>> _cuts;

private Q_SLOTS:
    void init()
    {
        _cuts.clear();
        VlTextFit::setCutWatcher([this](const QString &whole, const QString &shown) { _cuts.append({whole, shown}); });
    }
    void cleanup() { VlTextFit::setCutWatcher({}); }

    // width and height in pixels; size: the pixel size shown; lines: how many; whole: nothing cut.
    void fits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("whole");
        const QString name = u"Fatura simplificada"_s;
        QTest::newRow("room enough") << name << widthOf(name, 12) + 1 << 30 << false << 12 << 1 << true;
        QTest::newRow("a pixel smaller") << name << widthOf(name, 11) << 30 << false << 11 << 1 << true;
        QTest::newRow("at the floor") << name << widthOf(name, 10) << 30 << false << 10 << 1 << true;
        QTest::newRow("below the floor: cut") << name << widthOf(name, 10) - 8 << 30 << false << 10 << 1 << false;
        QTest::newRow("a row of two lines")
            << name << widthOf(u"simplificada"_s, 12) + 2 << 40 << true << 12 << 2 << true;
        QTest::newRow("a row of one line: cut")
            << name << widthOf(u"simplificada"_s, 10) + 2 << 16 << true << 10 << 1 << false;
        QTest::newRow("an amount at the floor")
            << u"125 280,00 €"_s << widthOf(u"125 280,00 €"_s, 10) << 30 << false << 10 << 1 << true;
        // A text's own line breaks: blanks on one line, new lines where the row wraps.
        const QString address = u"Rua do Comércio 12\nLoja 3"_s;
        QTest::newRow("paragraphs on one line")
            << address << widthOf(u"Rua do Comércio 12 Loja 3"_s, 12) + 1 << 30 << false << 12 << 1 << true;
        QTest::newRow("paragraphs in a wrapping row")
            << address << widthOf(u"Rua do Comércio 12"_s, 12) + 1 << 40 << true << 12 << 2 << true;
        const QString small = u"Ok"_s;
        QTest::newRow("a font below the floor stays") << small << 100 << 30 << false << 12 << 1 << true;
    }
    void fits()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, wrap);
        QFETCH(int, size);
        QFETCH(int, lines);
        QFETCH(bool, whole);
        const VlCellDelegate::Fitted fitted = VlCellDelegate::fit(text, cellFont(), width, height, wrap, true);
        QCOMPARE(fitted.font.pixelSize(), size);
        QCOMPARE(fitted.text.split(QChar::LineSeparator).size(), lines);
        QCOMPARE(fitted.whole, whole);
        const QFontMetricsF metrics(fitted.font);
        for (const QString &line : fitted.text.split(QChar::LineSeparator)) {
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
            QVERIFY(!line.contains(u'\n'));
        }
        // A cut is told once, with the whole text; a whole text is told nothing.
        QCOMPARE(_cuts.size(), whole ? 0 : 1);
        if (!whole) {
            QCOMPARE(_cuts.first().first, text);
            QVERIFY(_cuts.first().second.endsWith(u"…"_s));
        }
        // A measure tells nothing.
        _cuts.clear();
        QCOMPARE(VlCellDelegate::fit(text, cellFont(), width, height, wrap, false).whole, whole);
        QVERIFY(_cuts.isEmpty());
    }

    // Painted in a real table: the cut cell is told, the whole one is not, and the column of an
    // amount given neededWidth shows it whole at the cell's own size.
    void paintsThroughTheFitting()
    {
        QTableWidget table(2, 2);
        table.setFont(cellFont());
        VlCellDelegate::install(&table);
        QCOMPARE(table.textElideMode(), Qt::ElideNone);
        const QString amount = u"1 125 280,00 €"_s;
        table.setItem(0, 0, new QTableWidgetItem(u"Fatura simplificada de balcão número dois"_s));
        table.setItem(1, 0, new QTableWidgetItem(u"FS"_s));
        table.setItem(0, 1, new QTableWidgetItem(amount));
        table.setColumnWidth(0, 60);
        table.setColumnWidth(1, VlCellDelegate::neededWidth(&table, amount, table.font()));
        table.resize(400, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        _cuts.clear();
        table.viewport()->repaint();
        QCOMPARE(_cuts.size(), 1);
        QCOMPARE(_cuts.first().first, u"Fatura simplificada de balcão número dois"_s);
    }

    // The tooltip of a cell: the whole text where it is cut, nothing where it is whole (unless the
    // item has its own).
    void cutCellsShowTheirWholeTextOnDemand()
    {
        QTableWidget table(2, 1);
        table.setFont(cellFont());
        VlCellDelegate::install(&table);
        table.setColumnWidth(0, 60);
        table.setItem(0, 0, new QTableWidgetItem(u"Fatura <b>simplificada</b> de balcão"_s));
        table.setItem(1, 0, new QTableWidgetItem(u"FS"_s));
        table.resize(300, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const auto tipAt = [&table](int row) {
            const QRect rect = table.visualRect(table.model()->index(row, 0));
            QHelpEvent event(QEvent::ToolTip, rect.center(), table.viewport()->mapToGlobal(rect.center()));
            QApplication::sendEvent(table.viewport(), &event);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        // Shown as the characters it holds, markup included.
        QCOMPARE(tipAt(1), QString());
        QCOMPARE(tipAt(0), Qt::convertFromPlainText(u"Fatura <b>simplificada</b> de balcão"_s, Qt::WhiteSpaceNormal));
        QVERIFY(_cuts.isEmpty() || _cuts.first().first.startsWith(u"Fatura"_s));
    }
};

QTEST_MAIN(TestCellDelegate)
#include "tst_cell_delegate.moc"
