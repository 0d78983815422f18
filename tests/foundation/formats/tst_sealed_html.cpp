// What the sealed views lay out of outside HTML: a header or an answer of ordinary shape stays
// HTML; nesting, style sheets, spans and length that would keep Qt's rich text busy for good
// are bounded or turn the text plain, and every result lays out within a second.
#include "hang_guard.h"
#include "text_document_probe.h"

#include "foundation/formats/vl_sealed_html.h"

#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QString nested(int levels, const QString &inside = u"x"_s)
{
    return u"<table><tr><td>"_s.repeated(levels) + inside + u"</td></tr></table>"_s.repeated(levels);
}

QString repeatedTo(const QString &unit, qsizetype length)
{
    return unit.repeated(length / unit.size());
}

QString lines(const QString &line, qsizetype count)
{
    return QStringList(count, line).join(u'\n');
}

} // namespace

class TestSealedHtml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bounds_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("tables");

        const QString header = u"<p><b>Velmora Demo, Lda</b><br>Rua Augusta 100</p>"_s;
        QTest::newRow("company header") << header << true << u"Velmora Demo, Lda\nRua Augusta 100"_s << 0;
        QTest::newRow("tables four deep") << nested(4) << true << u"x"_s << 4;
        QTest::newRow("tables five deep") << nested(5) << false << u"x"_s << 0;
        QTest::newRow("tables thirty deep (450 characters)") << nested(30) << false << u"x"_s << 0;
        // Qt makes a table of each cell it finds outside one, inside the last.
        QTest::newRow("cells outside a table") << u"<td></tr>"_s.repeated(30) + u"x"_s << true << u"x"_s << 1;
        QTest::newRow("rows and cells left open")
            << u"<table><tr><td>a<td>b<tr><td>c<td>d</table>"_s << true << u"a\nb\nc\nd"_s << 1;
        QTest::newRow("elements thirty-two deep") << u"<div>"_s.repeated(32) + u"x"_s << true << u"x"_s << 0;
        QTest::newRow("elements thirty-three deep") << u"<div>"_s.repeated(33) + u"x"_s << false << u"x"_s << 0;
        QTest::newRow("paragraphs left open") << u"<p>a"_s.repeated(40) << true << lines(u"a"_s, 40) << 0;
        QTest::newRow("style sheet") << u"<style>b * b{color:red}</style>"_s.repeated(100) + u"<b>"_s.repeated(30) +
                                            u"x"_s
                                     << true << u"x"_s << 0;
        QTest::newRow("tag cut short") << u"<p>Olá<b"_s << true << u"Olá"_s << 0;
        QTest::newRow("a lone angle bracket") << u"<p>1 < 2</p>"_s << true << u"1 < 2"_s << 0;

        // The plain text of what cannot be laid out: lines, cells apart, entities read,
        // hidden parts left out.
        QTest::newRow("plain text of a table")
            << nested(4, u"<table><tr><td>Nome</td><td>NIF</td></tr><tr><td>A &amp; B</td><td>123</td></tr></table>"_s)
            << false << u"Nome\tNIF\nA & B\t123"_s << 0;
        QTest::newRow("plain text without script or comments")
            << nested(5, u"<!-- <b>nota</b> --><script>alert(1)</script><title>t</title>Ol&aacute;"_s) << false
            << u"Olá"_s << 0;
        QTest::newRow("longer than allowed") << u"<p>"_s + u"a"_s.repeated(VlSealedHtml::MaxLength + 10) << false
                                             << u"a"_s.repeated(VlSealedHtml::MaxLength) + u"…"_s << 0;

        // At the bounds, as long as allowed: still HTML, laid out quickly.
        const QString lists = u"<ul><li>"_s.repeated(16) + u"x"_s + u"</li></ul>"_s.repeated(16);
        QTest::newRow("deepest lists, longest text") << repeatedTo(lists, VlSealedHtml::MaxLength) << true
                                                     << lines(u"x"_s, VlSealedHtml::MaxLength / lists.size()) << 0;
        const QString cells = nested(3, u"<b>a</b>"_s);
        const QString row = u"<table><tr>"_s +
                            repeatedTo(u"<td>"_s + cells + u"</td>"_s, VlSealedHtml::MaxLength - 30) +
                            u"</tr></table>"_s;
        QTest::newRow("deepest tables, longest text")
            << row << true << lines(u"a"_s, (VlSealedHtml::MaxLength - 30) / (cells.size() + 9)) << 4;
    }
    void bounds()
    {
        QFETCH(QString, outside);
        QFETCH(bool, html);
        QFETCH(QString, shown);
        QFETCH(int, tables);
        const VlHangGuard guard("reading and laying out the text", std::chrono::seconds(20));
        QElapsedTimer clock;
        clock.start();
        const VlSealedHtml sealed = vlSealedHtml(outside);
        QTextDocument document;
        if (sealed.html)
            document.setHtml(sealed.text);
        else
            document.setPlainText(sealed.text);
        document.setTextWidth(600);
        (void)document.size();
        QVERIFY2(clock.elapsed() < 1000 * vlSanitizerSlowdown, qPrintable(u"%1 ms"_s.arg(clock.elapsed())));
        QCOMPARE(sealed.html, html);
        QCOMPARE(vlShownLines(document), shown);
        QCOMPARE(vlTableNesting(document.rootFrame()), tables);
    }

    // A cell spans a few columns or rows at most, and only by a plain count: Qt makes a cell of
    // every place a span covers.
    void spans_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("two columns") << u"<td colspan=2>"_s << 40 << 2;
        QTest::newRow("many columns") << u"<td colspan=\"99999\">"_s << 40 << VlSealedHtml::MaxSpan;
        QTest::newRow("written with an entity") << u"<td colspan=\"&#57;9999\">"_s << 40 << 1;
        // Each row's cell goes beside the cells still spanning down from the rows above.
        QTest::newRow("many rows") << u"<td rowspan=99999>"_s << 100 << VlSealedHtml::MaxSpan;
    }
    void spans()
    {
        QFETCH(QString, cell);
        QFETCH(int, rows);
        QFETCH(int, columns);
        const VlHangGuard guard("reading the spans", std::chrono::seconds(20));
        const VlSealedHtml sealed =
            vlSealedHtml(u"<table>"_s + QString(u"<tr>"_s + cell + u"x</td></tr>"_s).repeated(rows) + u"</table>"_s);
        QVERIFY(sealed.html);
        QTextDocument document;
        document.setHtml(sealed.text);
        const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
        QCOMPARE(frames.size(), 1);
        auto *table = qobject_cast<QTextTable *>(frames.first());
        QVERIFY(table);
        QCOMPARE(table->columns(), columns);
    }

    // What the view is given holds nothing the outside wrote as markup of its own: attribute
    // values stay values, and names that are not names are left out.
    void attributesStayValues()
    {
        const VlSealedHtml sealed =
            vlSealedHtml(u"<p title='a\"><table><tr><td><table>' x<y=1 style=\"color:red\">Olá</p>"_s);
        QVERIFY(sealed.html);
        QTextDocument document;
        document.setHtml(sealed.text);
        QCOMPARE(document.rootFrame()->childFrames().size(), 0);
        QCOMPARE(vlShownLines(document), u"Olá"_s);
        QCOMPARE(document.begin().begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
    }
};

QTEST_MAIN(TestSealedHtml)
#include "tst_sealed_html.moc"
