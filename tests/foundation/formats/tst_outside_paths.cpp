// The paths by which every place shows outside text: a line, a few lines, a block (as laid out
// in a box), a field and a value inside the program's own sentence. Each keeps an ordinary text
// as it is, caps a long one and ends what it cut with "…", shows the line ends a reader sees, and
// keeps a directional override from turning what follows it.
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_text_fit.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString ellipsis(VlOutsideText::ellipsis);

// The characters of a text left to right as drawn on one line: whether `after` is drawn right of
// every character of `before` (in a left-to-right paragraph).
bool drawnRightOf(const QString &text, qsizetype after, qsizetype from, qsizetype to)
{
    QTextLayout layout(text, QGuiApplication::font());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const qreal x = line.cursorToX(int(after));
    for (qsizetype i = from; i < to; ++i)
        if (line.cursorToX(int(i)) > x)
            return false;
    return true;
}

} // namespace

class TestOutsidePaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void line_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an ordinary name") << u"Café Central, Lda."_s << u"Café Central, Lda."_s;
        QTest::newRow("line ends, tabs and page breaks")
            << u"Rua\nAugusta\r\n100\t2.º\u0085Lisboa\u000BPortugal\u000C!"_s
            << u"Rua Augusta 100 2.º Lisboa Portugal !"_s;
        QTest::newRow("controls and frame marks") << u"a\u0001b\uFDD0c\u009Fd"_s << u"abcd"_s;
        QTest::newRow("as long as the cap")
            << QString(VlOutsideText::lineCharacters, u'a') << QString(VlOutsideText::lineCharacters, u'a');
        QTest::newRow("longer than the cap") << QString(VlOutsideText::lineCharacters + 1, u'a')
                                             << QString(VlOutsideText::lineCharacters, u'a') + ellipsis;
        // Characters as a reader counts them: a letter and its mark are one.
        QTest::newRow("letters with marks, as long as the cap") << u"e\u0301"_s.repeated(VlOutsideText::lineCharacters)
                                                                << u"e\u0301"_s.repeated(VlOutsideText::lineCharacters);
        QTest::newRow("2 MB of words") << u"palavra "_s.repeated(256 * 1024)
                                       << u"palavra "_s.repeated(VlOutsideText::lineCharacters / 8) + ellipsis;
        QTest::newRow("an override left open is closed")
            << u"Café \u202E12 345,67"_s << u"Café \u202E12 345,67\u202C"_s;
        QTest::newRow("a stray closing mark is left out") << u"a\u2069b\u202Cc"_s << u"abc"_s;
    }
    void line()
    {
        QFETCH(QString, outside);
        QFETCH(QString, shown);
        QCOMPARE(vlOutsideLine(outside), shown);
    }

    // A line cut to a width says so, and the cut is announced like every cut.
    void lineInAWidth()
    {
        QStringList cuts;
        VlTextFit::setCutWatcher([&cuts](const QString &, const QString &shown) { cuts << shown; });
        const QFont font = QGuiApplication::font();
        QCOMPARE(vlOutsideLine(u"Café Central"_s, font, 400), u"Café Central"_s);
        QVERIFY(cuts.isEmpty());
        const QString cut = vlOutsideLine(QString(100000, u'a'), font, 200);
        VlTextFit::setCutWatcher({});
        QVERIFY(cut.endsWith(ellipsis));
        QVERIFY(QFontMetricsF(font).horizontalAdvance(cut) <= 200);
        QCOMPARE(cuts, QStringList{cut});
    }

    void lines()
    {
        QCOMPARE(vlOutsideLines(u"Série A\nAT: 123"_s), u"Série A\nAT: 123"_s);
        QCOMPARE(vlOutsideLines(u"a\nb\nc\nd"_s, 3), u"a\nb\nc"_s + ellipsis);
        QCOMPARE(vlOutsideLines(QString(QString(1000, u'x') + u"\ny"_s), 2, 10),
                 QString(10, u'x') + ellipsis + u"\ny"_s);
    }

    void block_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an ordinary message")
            << u"Não foi possível gravar.\nTente de novo."_s << u"Não foi possível gravar.\nTente de novo."_s;
        QTest::newRow("every line end Qt or a reader takes")
            << u"a\r\nb\rc\u0085d\u000Be\u000Cf\u2028g\u2029h"_s << u"a\nb\nc\nd\ne\nf\ng\nh"_s;
        const QString atTheCap = QString(VlOutsideText::blockLength, u'a').replace(200, 1, u' ');
        QTest::newRow("as long as the cap") << atTheCap << atTheCap;
        QTest::newRow("one more than the cap") << atTheCap + u'b' << atTheCap + ellipsis;
        QTest::newRow("past the lines") << QStringList(70, u"x"_s).join(u'\n')
                                        << QStringList(VlOutsideText::blockLines - 1, u"x"_s).join(u'\n') + u'\n' +
                                               QStringList(70 - VlOutsideText::blockLines + 1, u"x"_s).join(u' ');
        // A tab reaches the next stop, 80 px on: thousands of them laid a block out 28,620 px tall.
        QTest::newRow("32,000 tabs") << u"Tabulado"_s + QString(32000, u'\t') + u"fim"_s
                                     << u"Tabulado"_s + QString(VlOutsideText::blockTabs, u'\t') + u' ' + ellipsis;
        QTest::newRow("tabs counted in each line") << u"a\tb\tc\td\te\tf\ng\th"_s << u"a\tb\tc\td\te f\ng\th"_s;
    }
    void block()
    {
        QFETCH(QString, outside);
        QFETCH(QString, shown);
        // The breaks it adds never count against the cap.
        QCOMPARE(QString(vlOutsideBlock(outside)).remove(QChar(0x200B)), shown);
    }

    // In a box of a width, the lines as laid out there: no more than asked, the last ending in
    // "…" within the width, and a break wherever a line had to break inside a word.
    void blockInABox()
    {
        const QFont font = QGuiApplication::font();
        const QFontMetricsF metrics(font);
        VlTextFit::setCutWatcher([](const QString &, const QString &) {});
        const QString shown = vlOutsideBlock(u"palavra "_s.repeated(10000), font, 300, 4);
        QVERIFY(shown.endsWith(ellipsis));
        QTextLayout layout(shown, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(300);
            ++count;
            QVERIFY(line.naturalTextWidth() <= 300);
        }
        layout.endLayout();
        QCOMPARE(count, 4);
        const QString unbroken = vlOutsideBlock(QString(5000, u'a'), font, 300, 3);
        VlTextFit::setCutWatcher({});
        QVERIFY(unbroken.contains(QChar(0x200B)));
        QVERIFY(unbroken.endsWith(ellipsis));
        QCOMPARE(vlOutsideBlock(u"Ficheiro guardado."_s, font, 300, 3), u"Ficheiro guardado."_s);
    }

    void field()
    {
        const VlOutsideField ordinary = vlOutsideField(u"Quanto vendemos hoje?"_s);
        QCOMPARE(ordinary.text, u"Quanto vendemos hoje?"_s);
        QCOMPARE(ordinary.leftOut, 0);
        const VlOutsideField cut = vlOutsideField(QString(QString(5000, u'a') + u"\u0085b"_s), 4096);
        QCOMPARE(cut.text, QString(4096, u'a'));
        QCOMPARE(cut.leftOut, 5000 - 4096 + 2);
        // No invisible breaks in what the user edits and sends.
        QVERIFY(!vlOutsideField(QString(3000, u'a')).text.contains(QChar(0x200B)));
    }

    // A value isolated in a sentence: an override it leaves open, or its own direction, turns
    // none of the program's words; the question mark after it stays at the sentence's end.
    void valueInASentence_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("after");
        QTest::newRow("an override around digits") << u"Total a pagar: "_s << u"\u202E12 345,67"_s << u" €"_s;
        QTest::newRow("an override in a name")
            << u"Confirma a eliminação de Cliente "_s << u"\u202ECafé Central"_s << u"?"_s;
        QTest::newRow("a name in Hebrew") << u"Confirma a eliminação de "_s << u"\u05D0\u05D1\u05D2 1"_s << u"?"_s;
        QTest::newRow("an isolate closed early") << u"Cliente "_s << u"\u2069\u202Ex"_s << u"?"_s;
    }
    void valueInASentence()
    {
        QFETCH(QString, before);
        QFETCH(QString, value);
        QFETCH(QString, after);
        const QString isolated = vlOutsideValue(value);
        QVERIFY(isolated.startsWith(QChar(0x2068)) && isolated.endsWith(QChar(0x2069)));
        // A value that cannot turn anything is left as it is.
        QCOMPARE(vlOutsideValue(u"Café Central, Lda. 12"_s), u"Café Central, Lda. 12"_s);
        const QString sentence = before + isolated + after;
        // The program's words after the value are drawn right of it, those before it left of it.
        const qsizetype end = before.size() + isolated.size();
        QVERIFY(drawnRightOf(sentence, end, before.size(), end));
        QVERIFY(drawnRightOf(sentence, before.size(), 0, before.size()));
        // The words after the value read in their own order.
        QVERIFY(drawnRightOf(sentence, sentence.size() - 1, end, sentence.size() - 1));
    }
};

QTEST_MAIN(TestOutsidePaths)
#include "tst_outside_paths.moc"
