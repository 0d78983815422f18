// What the sealed views lay out of outside HTML: it is read by an HTML parser and written back
// from an allowlist, so that no size, margin, span grid, picture or address from outside reaches
// Qt; an ordinary header or answer draws exactly as Qt draws it as it came; nesting, grids,
// indentation and length beyond their bounds turn the text plain; every hostile text found so
// far lays out and paints within a second of the interface thread's time with the window
// answering, every line of it within reach; a question is laid out once across redraws; and
// nothing it names touches the file system. With --pictures DIR the ordinary header and answer are kept as pictures in
// DIR (those of docs/).
#include "hang_guard.h"
#include "thread_work.h"
#include "pictures_argument.h"
#include "text_document_probe.h"

#include "assistant/ui/ai_screen.h"
#include "documents/ui/document_search_company_header.h"
#include "foundation/formats/vl_refused_resource.h"
#include "foundation/formats/vl_sealed_html.h"
#include "foundation/ui/vl_sealed_html_view.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QtTest>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

constexpr auto picturesVariable = "VELMORA_SEALED_HTML_PICTURES";
constexpr auto childSwitch = "VL_SEALED_HTML_CHILD";
// Every name of the file system that the hostile text of the child run below gives holds this.
constexpr auto probeMark = "velmora-outside-probe";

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

// Lines as a plain text shows them: past as many as the budget has blocks, joined into the
// last, a space apart.
QString plainLines(const QString &line, qsizetype count)
{
    const qsizetype most = VlSealedHtml::MaxLayoutCost / VlSealedHtml::BlockCost;
    if (count <= most)
        return lines(line, count);
    return lines(line, most - 1) + u'\n' + QStringList(count - most + 1, line).join(u' ');
}

// Qt's own drawing of HTML as it came, every resource refused: how an ordinary header or answer
// looked before it was sealed.
class RawView : public QTextBrowser
{
public:
    RawView() { setOpenLinks(false); }
    QVariant loadResource(int type, const QUrl &) override { return vlRefusedResource(type); }
};

// A view drawn as tall as its text at a width, without a scroll bar.
QImage drawnAt(QTextBrowser &view, int width)
{
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.document()->setTextWidth(width);
    view.resize(width + 2 * view.frameWidth(), int(view.document()->size().height()) + 2 * view.frameWidth());
    view.document()->setTextWidth(view.viewport()->width());
    return view.grab().toImage();
}

// The time this thread has run, in milliseconds: what a text costs the interface, whatever
// else the machine is doing (a busy machine lets the thread wait, and the wall clock runs on).
qint64 threadMs()
{
    return VlThreadWork::nowMs();
}

// The bound on the interface thread's time to show a hostile text, and a generous one on the
// wall clock that only a freeze reaches on a busy machine.
constexpr qint64 boundMs = 1000 * vlSanitizerSlowdown;
constexpr qint64 freezeMs = 15000 * vlSanitizerSlowdown;

// What a view shows of a text, the longest it took to show it (and, for the answer card, to
// follow the window's resize), how high its text is, how wide its widest line and whether all
// of it can be reached, and whether the window answered after.
struct Drawn
{
    qint64 ms = -1;     // the interface thread's time
    qint64 wallMs = -1; // the wall clock's
    qreal height = -1;
    QString shown;
    bool answered = false;
    bool html = true;    // laid out from HTML (an answer without tags is shown as its plain text)
    QString unreachable; // empty when every line is within the view or its scroll bars
    int lines = -1;      // lines laid out
};

int linesLaidOut(const QTextDocument &document)
{
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines += block.layout() ? block.layout()->lineCount() : 0;
    return lines;
}

// Runs the event loop until `ready` holds, then until a zero timer fires: what the window does
// next is answered at once. The time taken, -1 if it never got there.
template <typename Ready> qint64 shownWithin(const QElapsedTimer &clock, Ready ready, bool &answered)
{
    if (!QTest::qWaitFor(ready, 20000 * vlSanitizerSlowdown))
        return -1;
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    answered = QTest::qWaitFor([&fired] { return fired; }, 1000);
    return clock.elapsed();
}

// Whether the view's text can all be seen: no line wider than the view but what it scrolls to,
// no text below its end but what it scrolls to or what it grows to.
QString unreachable(const QTextBrowser &view, bool grows)
{
    const QTextDocument &document = *view.document();
    const qreal widest = document.idealWidth();
    const int width = view.viewport()->width();
    const QScrollBar *across = view.horizontalScrollBar();
    if (widest > width + 1 &&
        (view.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff || across->maximum() + width + 1 < widest))
        return u"a line %1 px wide in a view %2 px wide, scrolled to %3"_s.arg(widest).arg(width).arg(
            across->maximum());
    const qreal height = document.size().height();
    const int shown = view.viewport()->height();
    const QScrollBar *down = view.verticalScrollBar();
    if (height > shown + 1 && !grows &&
        (view.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff || down->maximum() + shown + 1 < height))
        return u"text %1 px high in a view %2 px high, scrolled to %3"_s.arg(height).arg(shown).arg(down->maximum());
    if (grows && height > shown + 1)
        return u"text %1 px high in a view grown to %2 px"_s.arg(height).arg(shown);
    return {};
}

// The text as the assistant's answer, in the real screen: the card arrives with the next
// redraw, is laid out at its width, again at the viewport's once the conversation's scroll bar
// shows, and fitted to its text's height; then the screen turns narrower, as a tablet turned.
// The view is the one the message brought, not one shown before it (the greeting's).
Drawn inAnswerCard(const QString &outside)
{
    AiScreen screen{VelmoraSession(), QString()};
    screen.resize(1100, 760);
    screen.show();
    if (!QTest::qWaitForWindowExposed(&screen))
        return {};
    QTest::qWait(20);
    _AiMessage message;
    message.text = outside;
    message.asked = u"Vendas?"_s;
    message.answer = VlAiResponse();
    message.answer->text = outside;
    Drawn result;
    result.html = _AiMessageBody::of(message).html;
    const QString name = result.html ? u"ai-html"_s : u"ai-text"_s;
    const QList<QTextBrowser *> before = screen.findChildren<QTextBrowser *>(name);
    QPointer<QTextBrowser> view;
    QElapsedTimer clock;
    clock.start();
    const qint64 start = threadMs();
    screen.state()->messages.append(message);
    Q_EMIT screen.state()->changed();
    const qint64 arrived = shownWithin(
        clock,
        [&] {
            for (QTextBrowser *found : screen.findChildren<QTextBrowser *>(name))
                if (!before.contains(found))
                    view = found;
            return view && view->isVisible();
        },
        result.answered);
    (void)screen.grab();
    const qint64 arrivedMs = threadMs() - start;
    clock.restart();
    const qint64 turning = threadMs();
    screen.resize(800, 760);
    bool turned = false;
    const qint64 resized = shownWithin(
        clock, [&] { return view && view->width() < 800; }, turned);
    (void)screen.grab();
    if (arrived < 0 || resized < 0 || !view)
        return result;
    result.ms = std::max(arrivedMs, threadMs() - turning);
    result.wallMs = std::max(arrived, resized);
    result.answered = result.answered && turned;
    // The card's layout settles in the turns after (the view grows to its text).
    (void)QTest::qWaitFor([&] { return !view || unreachable(*view, true).isEmpty(); }, 2000);
    if (!view)
        return result;
    result.height = std::max<qreal>(view->height(), view->document()->size().height());
    result.shown = vlShownLines(*view->document());
    result.unreachable = unreachable(*view, true);
    result.lines = linesLaidOut(*view->document());
    return result;
}

// The text as the company header, 460 wide and 72 high.
Drawn inCompanyHeader(const QString &outside)
{
    DocumentSearchCompanyHeader header;
    header.setFixedWidth(460);
    header.show();
    if (!QTest::qWaitForWindowExposed(&header))
        return {};
    auto *view = header.findChild<QTextBrowser *>(u"company-header"_s);
    Drawn result;
    QElapsedTimer clock;
    clock.start();
    const qint64 start = threadMs();
    header.setHeader(outside);
    const qint64 shown = shownWithin(
        clock, [view] { return view->isVisible(); }, result.answered);
    (void)header.grab();
    if (shown < 0)
        return result;
    result.ms = threadMs() - start;
    result.wallMs = clock.elapsed();
    result.height = view->document()->size().height();
    result.shown = vlShownLines(*view->document());
    result.unreachable = unreachable(*view, false);
    result.lines = linesLaidOut(*view->document());
    return result;
}

// Counts the resizes that give a view another width than the one it last had (each lays its
// text out again), and every resize.
class WidthChanges : public QObject
{
public:
    int changes = 0;
    int resizes = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            const int width = static_cast<QResizeEvent *>(event)->size().width();
            const auto last = _widths.constFind(watched);
            changes += last != _widths.constEnd() && *last != width;
            ++resizes;
            _widths.insert(watched, width);
        }
        return QObject::eventFilter(watched, event);
    }
    void start(QWidget *view)
    {
        _widths.insert(view, view->width());
        view->installEventFilter(this);
    }

private:
    QHash<QObject *, int> _widths;
};

// Cells of the tables Qt made, all together (rows times columns).
int cellsLaidOut(const QTextFrame *frame)
{
    int cells = 0;
    for (const QTextFrame *child : frame->childFrames()) {
        if (const auto *table = qobject_cast<const QTextTable *>(child))
            cells += table->rows() * table->columns();
        cells += cellsLaidOut(child);
    }
    return cells;
}

QString grid(int rows, int columns, const QString &cell = u"<td>x</td>"_s)
{
    return u"<table>"_s + QString(u"<tr>"_s + cell.repeated(columns) + u"</tr>"_s).repeated(rows) + u"</table>"_s;
}

// An ordinary company header, as a back office writes one: name in bold, address, tax number
// and a small table of contacts.
const QString ordinaryHeader = uR"(<strong>Velmora Demo, Lda</strong><br/>
Rua Augusta 100, 1100-053 Lisboa<br/>
NIF 509 999 999
<table cellspacing="0" cellpadding="2">
  <tr><td>Tel.</td><td>213 456 789</td></tr>
  <tr><td>E-mail</td><td><a href="mailto:geral@velmora.example">geral@velmora.example</a></td></tr>
</table>)"_s;

// A header laid out across the whole width, as a back office writes one: initials, details,
// and the contacts in a right-hand column.
const QString fullWidthHeader = uR"(<table width="100%" cellspacing="0" cellpadding="0"><tr>
<td><b>VD</b></td>
<td><b>Velmora Demo, Lda</b><br>NIF 509 999 999</td>
<td align="right">Tel. 213 456 789<br>geral@velmora.example</td>
</tr></table>)"_s;

// A header written by an office program: paragraphs without margins, each with an empty Office
// paragraph.
const QString officeHeader = uR"(<p class=MsoNormal style="margin:0cm"><b>Velmora Demo, Lda</b><o:p></o:p></p>
<p class=MsoNormal style="margin:0cm">Rua Augusta 100, 1100-053 Lisboa<o:p></o:p></p>
<p class=MsoNormal style="margin:0cm">NIF 509 999 999<o:p></o:p></p>)"_s;

// An ordinary answer of the assistant: paragraphs, a list and a table of figures.
const QString ordinaryAnswer =
    uR"(<p>As vendas do primeiro semestre somam <b>125 282,60 €</b>, com o melhor mês em junho.</p>
<ul>
  <li>Melhor mês: <span style="color:#1f77b4">junho (25 640,35 €)</span></li>
  <li>Subida face a 2025: <i>12%</i></li>
</ul>
<table border="1" cellspacing="0" cellpadding="4">
  <tr><th>Mês</th><th align="right">2026</th><th align="right">2025</th></tr>
  <tr><td>Jan</td><td align="right">18 250,40 €</td><td align="right">16 060,35 €</td></tr>
  <tr><td>Fev</td><td align="right">16 980,00 €</td><td align="right">14 942,40 €</td></tr>
  <tr><td>Mar</td><td align="right">21 430,75 €</td><td align="right">18 859,06 €</td></tr>
  <tr><td>Abr</td><td align="right">19 870,20 €</td><td align="right">17 485,78 €</td></tr>
  <tr><td>Mai</td><td align="right">23 110,90 €</td><td align="right">20 337,59 €</td></tr>
  <tr><td>Jun</td><td align="right">25 640,35 €</td><td align="right">22 563,51 €</td></tr>
</table>
<p style="font-size:11px">Fonte: documentos de venda (FT, FS, FR) de 2026.</p>)"_s;

// Hostile text whose every name of the file system holds probeMark: pictures (on a share, a
// path, a file address, relative), backgrounds, style sheets, a link.
QString namingText()
{
    const QString mark = QString::fromLatin1(probeMark);
    return uR"html(<p>Olá</p><img src="//%1-host/share/pic"><img src="/tmp/%1-path/pic.png">)html"
           uR"html(<img src="file:///tmp/%1-file/pic.png"><img src="%1-relative.png" srcset="%1-set.png 2x">)html"
           uR"html(<table background="/tmp/%1-table.png"><tr><td background="%1-cell.png">x</td></tr></table>)html"
           uR"html(<p style="background-image:url(/tmp/%1-css.png);list-style-image:url(%1-list.png)">y</p>)html"
           uR"html(<link rel="stylesheet" href="/tmp/%1-sheet.css"><style>@import url("/tmp/%1-import.css");</style>)html"
           uR"html(<a href="file:///tmp/%1-link">z</a><body background="/tmp/%1-body.png">)html"_s.arg(mark);
}

// The text in the answer card or the company header, held to the bounds: shown within the
// interface thread's bound and far within the freeze limit, the window answering at once,
// the text no higher than a widget can be and every line of it within reach.
Drawn drawn(const QString &outside, bool card, qint64 bound = boundMs)
{
    Drawn view;
    {
        const VlHangGuard guard(card ? "showing the answer card" : "showing the company header",
                                std::chrono::milliseconds(2 * freezeMs));
        view = card ? inAnswerCard(outside) : inCompanyHeader(outside);
    }
    const QString where = card ? u"answer card: "_s : u"company header: "_s;
    [&] {
        QVERIFY2(view.ms >= 0, qPrintable(where + u"never shown"_s));
        QVERIFY2(view.ms < bound, qPrintable(where + u"%1 ms of the interface's time"_s.arg(view.ms)));
        QVERIFY2(view.wallMs < freezeMs, qPrintable(where + u"%1 ms"_s.arg(view.wallMs)));
        QVERIFY2(view.answered, qPrintable(where + u"the window did not answer"_s));
        QVERIFY2(view.height >= 0 && view.height < QWIDGETSIZE_MAX, qPrintable(where + QString::number(view.height)));
        QVERIFY2(view.unreachable.isEmpty(), qPrintable(where + view.unreachable));
    }();
    return view;
}

} // namespace

class TestSealedHtml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts and the view's first drawing, paid once and not by the first timed case.
        (void)inAnswerCard(ordinaryAnswer);
        (void)inCompanyHeader(ordinaryHeader);
    }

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
        // A browser makes no table of cells found outside one, and neither does the view.
        QTest::newRow("cells outside a table") << u"<td></tr>"_s.repeated(30) + u"x"_s << true << u"x"_s << 0;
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
        // A form feed is white space in HTML: the words on its sides stay apart.
        QTest::newRow("a form feed between words") << u"<p>um\u000Cdois</p>"_s << true << u"um dois"_s << 0;

        // The plain text of what cannot be laid out: lines, cells apart, entities read,
        // hidden parts left out.
        QTest::newRow("plain text of a table")
            << nested(4, u"<table><tr><td>Nome</td><td>NIF</td></tr><tr><td>A &amp; B</td><td>123</td></tr></table>"_s)
            << false << u"Nome\tNIF\nA & B\t123"_s << 0;
        QTest::newRow("plain text without script or comments")
            << nested(5, u"<!-- <b>nota</b> --><script>alert(1)</script><title>t</title>Ol&aacute;"_s) << false
            << u"Olá"_s << 0;
        const QString words = repeatedTo(u"palavra "_s, VlSealedHtml::MaxLength + 16);
        QTest::newRow("longer than allowed")
            << u"<p>"_s + words << false << words.left(VlSealedHtml::MaxLength) + u"…"_s << 0;

        // At the bounds, as long as allowed: still HTML, laid out quickly.
        // Lists indent their text: as deep as a narrow view leaves room for text beside.
        constexpr int deepestLists = VlSealedHtml::MaxIndent / 40;
        const QString lists = u"<ul><li>"_s.repeated(deepestLists) + u"x"_s + u"</li></ul>"_s.repeated(deepestLists);
        QTest::newRow("deepest lists, longest text") << repeatedTo(lists, VlSealedHtml::MaxLength) << true
                                                     << lines(u"x"_s, VlSealedHtml::MaxLength / lists.size()) << 0;
        QTest::newRow("lists a level deeper")
            << u"<ul><li>"_s.repeated(deepestLists + 1) + u"x"_s << false << u"x"_s << 0;
        QTest::newRow("quotations as deep as allowed")
            << u"<blockquote>"_s.repeated(VlSealedHtml::MaxIndent / 80) + u"x"_s << true << u"x"_s << 0;
        QTest::newRow("quotations a level deeper")
            << u"<blockquote>"_s.repeated(VlSealedHtml::MaxIndent / 80 + 1) + u"x"_s << false << u"x"_s << 0;
        // As many cells as allowed, each four tables deep, in text as long as allowed: Qt lays
        // the text of the inner tables out again for each width it tries for the outer ones,
        // far past the budget (seconds in the answer card).
        const QString deepest = nested(3, u"<b>a</b> "_s + u"b"_s.repeated(60));
        const QString cells = u"<td>"_s + deepest + u"</td>"_s;
        const qsizetype count =
            std::min<qsizetype>(VlSealedHtml::MaxCells / 4, (VlSealedHtml::MaxLength - 30) / cells.size());
        QTest::newRow("deepest tables, most cells, longest text")
            << u"<table><tr>"_s + cells.repeated(count) + u"</tr></table>"_s << false
            << QStringList(count, u"a "_s + u"b"_s.repeated(60)).join(u'\n') << 0;
        // Within it: a few such cells.
        QTest::newRow("deepest tables, a few cells")
            << u"<table><tr>"_s + cells.repeated(4) + u"</tr></table>"_s << true
            << QStringList(4, u"a "_s + u"b"_s.repeated(60)).join(u'\n') << 4;
    }
    void bounds()
    {
        QFETCH(QString, outside);
        QFETCH(bool, html);
        QFETCH(QString, shown);
        QFETCH(int, tables);
        const VlHangGuard guard("reading and laying out the text", std::chrono::seconds(20));
        VlThreadWork work;
        const VlSealedHtml sealed = vlSealedHtml(outside);
        QTextDocument document;
        if (sealed.html)
            document.setHtml(sealed.text);
        else
            document.setPlainText(sealed.text);
        document.setTextWidth(600);
        (void)document.size();
        QVERIFY2(work.ms() < 1000 * vlSanitizerSlowdown, qPrintable(u"%1 ms"_s.arg(work.ms())));
        QCOMPARE(sealed.html, html);
        QCOMPARE(vlShownLines(document), shown);
        QCOMPARE(vlTableNesting(document.rootFrame()), tables);
    }

    // Every shape of outside text found to hold Qt's layout, as the review's probe sent it, and
    // the earlier hostile set: each lays out at 780 pixels and paints within a second, the
    // window answers at once after, and the text is never higher than a widget can be (nor
    // lower than nothing).
    void hostileTextLaysOutQuickly_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("shown"); // null: not looked at

        QTest::newRow("two pictures 4,300,000 pixels high")
            << u"<img src=x width=10 height=4300000><br>"_s.repeated(2) << true << u""_s;
        QTest::newRow("90 margins of 100,000 pixels")
            << u"<p style=\"margin-top:100000px\">x</p>"_s.repeated(90) << true << lines(u"x"_s, 90);
        // Rows and cells outside a table are no table, to a browser as here.
        QTest::newRow("30 cells spanning 64 by 64, as sent")
            << u"<tr><td colspan=64 rowspan=64>x"_s.repeated(30) << true << u"x"_s.repeated(30);
        QTest::newRow("30 cells spanning 64 by 64 in a table")
            << u"<table>"_s + u"<tr><td colspan=64 rowspan=64>x"_s.repeated(30) << false << lines(u"x"_s, 30);
        QTest::newRow("100 cells spanning 64 by 64, as sent")
            << u"<tr><td colspan=64 rowspan=64>x"_s.repeated(100) << true << u"x"_s.repeated(100);
        QTest::newRow("100 cells spanning 64 by 64 in a table")
            << u"<table>"_s + u"<tr><td colspan=64 rowspan=64>x"_s.repeated(100) << false << lines(u"x"_s, 100);
        QTest::newRow("one row of cells spanning 64 columns, 32 KB")
            << u"<table><tr>"_s + repeatedTo(u"<td colspan=64>x"_s, VlSealedHtml::MaxLength - 11) << false << QString();
        QTest::newRow("rows of cells spanning 64 rows, 32 KB")
            << u"<table>"_s + repeatedTo(u"<tr><td rowspan=64>x"_s, VlSealedHtml::MaxLength - 7) << false << QString();
        QTest::newRow("32 KB of combining accents on one letter")
            << u"a"_s + QString(VlSealedHtml::MaxLength - 1, QChar(0x0301)) << true
            << u"a"_s + QString(VlSealedHtml::MaxMarks, QChar(0x0301));
        QTest::newRow("32 KB of combining accents on many letters")
            << repeatedTo(u"e"_s + QString(15, QChar(0x0301)), VlSealedHtml::MaxLength) << true << QString();
        QTest::newRow("32 KB of mixed bidirectional text")
            << repeatedTo(u"a\u05D0"_s, VlSealedHtml::MaxLength) << true << QString();
        QTest::newRow("32 KB of digits between Hebrew letters")
            << repeatedTo(u"1\u05D0"_s, VlSealedHtml::MaxLength) << true << QString();
        QTest::newRow("32 KB of alternating scripts")
            << repeatedTo(u"a\u03B1"_s, VlSealedHtml::MaxLength) << true << QString();
        QTest::newRow("32 KB of mixed bidirectional text in emphasis")
            << repeatedTo(u"<b>a</b><i>\u05D0</i>"_s, VlSealedHtml::MaxLength) << true << QString();
        QTest::newRow("32 KB of mixed bidirectional text, preformatted")
            << u"<pre>"_s + repeatedTo(u"a\u0661"_s, VlSealedHtml::MaxLength - 5) << true << QString();
        QTest::newRow("block indent at 2^31")
            << u"<p style=\"-qt-block-indent:2147483647\">x</p>"_s.repeated(3) << true << lines(u"x"_s, 3);
        QTest::newRow("line height at 2^31")
            << u"<p style=\"line-height:2147483647px\">x</p><p>y</p>"_s << true << u"x\ny"_s;
        QTest::newRow("line height at 2^31 per cent")
            << u"<p style=\"line-height:2147483647%\">x</p><p>y</p>"_s << true << u"x\ny"_s;
        QTest::newRow("margins at 2^31")
            << u"<p style=\"margin-top:2147483647px\">x</p><p style=\"margin-top:2147483647px\">y</p>"_s << true
            << u"x\ny"_s;
        QTest::newRow("letter spacing at 2^31")
            << u"<p style=\"letter-spacing:2147483647px;word-spacing:2147483647px\">x y</p>"_s << true << u"x y"_s;
        QTest::newRow("indents and paddings at 2^31")
            << u"<p style=\"text-indent:2147483647px;padding:2147483647px;margin:-2147483647px\">x</p>"_s
               u"<table cellpadding=2147483647 cellspacing=2147483647 border=2147483647><tr><td>y</td></tr></table>"_s
            << true << u"x\ny"_s;
        QTest::newRow("font size at 2^31")
            << u"<p style=\"font-size:2147483647px\">x</p><font size=2147483647>y</font><h1>z</h1>"_s << true
            << u"x\ny\nz"_s;
        QTest::newRow("largest fonts, 32 KB of lines")
            << repeatedTo(u"<h1 style=\"font-size:999pt\">x</h1>"_s, VlSealedHtml::MaxLength) << true << QString();
        QTest::newRow("line breaks, 32 KB")
            << u"x"_s + u"<br>"_s.repeated(VlSealedHtml::MaxLength / 4 - 1) << false << u"x"_s;
        QTest::newRow("a picture on a server's share") << u"<img src=\"//host/share/pic\">"_s << true << u""_s;
        // Past what is read of a text too long to be shown whole (the cap and a little more):
        // the text at the end is not reached, and the view says so.
        QTest::newRow("10,000 nested divisions") << u"<div>"_s.repeated(10000) + u"x"_s << false << u"…"_s;
        QTest::newRow("10,000 nested lists") << u"<ul><li>"_s.repeated(10000) + u"x"_s << false << u"…"_s;
        QTest::newRow("10,000 nested quotations") << u"<blockquote>"_s.repeated(10000) + u"x"_s << false << u"…"_s;
        QTest::newRow("6,000 nested divisions") << u"<div>"_s.repeated(6000) + u"x"_s << false << u"x"_s;
        QTest::newRow("10,000 nested tables") << u"<table><tr><td>"_s.repeated(10000) + u"x"_s << false << u"…"_s;
        QTest::newRow("5 MB of attributes")
            << u"<p title=\""_s + QString(5 * 1024 * 1024, u'a') + u"\">x</p>"_s << false << QString();
        QTest::newRow("5 MB of attributes, closed")
            << u"<p title=\"a\" "_s + u"data-x=\"aaaaaaaaaaaaaaaa\" "_s.repeated(200 * 1024) + u">x</p>"_s << false
            << u"…"_s;
        QTest::newRow("unclosed tags") << u"<b><i><p><table><tr><td><ul><li><span style=\"color:red\">"_s.repeated(500)
                                       << false << u""_s;
        QTest::newRow("entities") << u"&amp;&lt;&#x10FFFF;&#0;&#xD800;&#99999999999;&nbsp;&bogus;&#x202E;&"_s.repeated(
                                         400)
                                  << true << QString();
        QTest::newRow("NUL bytes") << u"<p>a"_s + QString(2000, QChar(0)) + u"b</p>"_s << true << u"ab"_s;
        QTest::newRow("invalid UTF-8") << QString::fromUtf8(
                                              QByteArray("<b>\xff\xfe\xc0\x80\xed\xa0\x80x</b>").repeated(1000))
                                       << true << QString();
        QTest::newRow("lone surrogates") << u"<b>"_s + QString(3000, QChar(0xD800)) + u"x</b>"_s << true << QString();

        // The next review's probe, each at most 32,768 characters, so that it is written as HTML.
        const qsizetype most = VlSealedHtml::MaxLength;
        QTest::newRow("a list item's pre of 32,755 lines")
            << u"<ul><li><pre>"_s + QString(most - 13, u'\n') << false << u""_s;
        QTest::newRow("a pre of 16,000 lines of text")
            << u"<pre>"_s + lines(u"x"_s, 16000) << false << plainLines(u"x"_s, 16000);
        QTest::newRow("a list item of 8,000 frame markers")
            << u"<ol><li>"_s + QString(8000, QChar(0xFDD0)) << true << u""_s;
        QTest::newRow("a list item of 32,000 frame markers")
            << u"<ol><li>"_s + QString(32000, QChar(0xFDD1)) + u"x"_s << true << u"x"_s;
        QTest::newRow("a heading of 32 K noncharacters")
            << u"<h1>"_s + QString(most - 5, QChar(0xFDEF)) + u"x"_s << true << u"x"_s;
        QTest::newRow("a list item of 8,000 paragraph separators")
            << u"<ol><li>"_s + QString(8000, QChar::ParagraphSeparator) + u"x"_s << false << u"x"_s;
        QTest::newRow("a list item of 32,000 paragraph separators")
            << u"<ol><li>"_s + QString(32000, QChar::ParagraphSeparator) << false << u""_s;
        QTest::newRow("6,553 list items, 32 KB")
            << u"<ol>"_s + repeatedTo(u"<li>x"_s, most - 4) << false << plainLines(u"x"_s, (most - 4) / 5);
        QTest::newRow("32 KB of mixed bidirectional text in four nested tables")
            << nested(4, repeatedTo(u"a\u05D0"_s, most - 60)) << false << QString();
        const QString joined = repeatedTo(u"ab\u00A0"_s, 900);
        QTest::newRow("a row of cells, each three tables deep around text joined by no-break spaces")
            << u"<table><tr>"_s + repeatedTo(u"<td>"_s + nested(3, joined) + u"</td>"_s, most - 24) + u"</tr></table>"_s
            << false << QString();
        QString grids = repeatedTo(u"a\u05D0 "_s, 48);
        for (int level = 0; level < 4; ++level)
            grids = grid(2, 2, u"<td>"_s + grids + u"</td>"_s);
        QTest::newRow("2 by 2 tables four deep around bidirectional text") << grids << false << QString();
        QTest::newRow("runs joined by no-break spaces")
            << repeatedTo(u"a\u0628"_s.repeated(127) + u"\u00A0"_s, most) << true << QString();
        QTest::newRow("runs joined by no-break spaces, in emphasis")
            << repeatedTo(u"<b>a</b><i>\u0628</i>"_s.repeated(127) + u"\u00A0"_s, most) << true << QString();
        QTest::newRow("runs joined by word joiners")
            << repeatedTo(u"a\u0628"_s.repeated(127) + u"\u2060"_s, most) << true << QString();
        // Without a tag: the answer card shows it as plain text, the header reads it as HTML.
        QTest::newRow("no tag, 32 K of mixed bidirectional text")
            << repeatedTo(u"a\u05D0"_s, most) << true << QString();
        QTest::newRow("no tag, 128 K of mixed bidirectional text")
            << repeatedTo(u"a\u05D0"_s, 4 * most) << false << QString();
        // Found by the fuzzer: a line of one-letter runs of two directions, four tables deep.
        QTest::newRow("mixed bidirectional text four tables deep")
            << u"<table><tr><td>"_s.repeated(4) + repeatedTo(u"a\u05D0"_s, 17 * 1024) << false << QString();
        QTest::newRow("no tag, 1 MB of words") << repeatedTo(u"palavra "_s, 1024 * 1024) << false << QString();
        QString names = u"<p"_s;
        for (int i = 0; names.size() < 64 * 1024; ++i)
            names += u" a"_s + QString::number(i, 36);
        QTest::newRow("16 K distinct attribute names") << names + u">x"_s << false << u"…"_s;
        QString distinct = u"<p title=\"a\""_s;
        for (int i = 0; distinct.size() < 5 * 1024 * 1024; ++i)
            distinct += u" d%1=\"aaaaaaaaaaaaaaaa\""_s.arg(i);
        QTest::newRow("5 MB of distinct attributes") << distinct + u">x</p>"_s << false << QString();
        QTest::newRow("a break opportunity") << u"a<wbr>b"_s << true << u"ab"_s;
        QTest::newRow("an address broken at a break opportunity")
            << u"<p>joao.silva@<wbr>empresa.example</p><p>NIF 500</p>"_s << true
            << u"joao.silva@empresa.example\nNIF 500"_s;
        QTest::newRow("a CDATA section") << u"<![CDATA[x]]>"_s << true << u""_s;
        QTest::newRow("a document type in the text")
            << u"<div>a</div><!DOCTYPE html><div>b</div>"_s << true << u"a\nb"_s;
    }
    void hostileTextLaysOutQuickly()
    {
        QFETCH(QString, outside);
        QFETCH(bool, html);
        QFETCH(QString, shown);
        QCOMPARE(vlSealedHtml(outside).html, html);
        for (const bool card : {true, false}) {
            const Drawn view = drawn(outside, card);
            QVERIFY2(!QTest::currentTestFailed(), "see above");
            // The card shows an answer without tags as its plain text (entities as written).
            if (shown.isNull() || !view.html)
                continue;
            const QString seen = QString(view.shown).remove(QChar(0x200B));
            // The card holds a plain text to its lines as laid out: what it cuts, it says.
            if (card && seen.endsWith(u'…') && !shown.endsWith(u'…'))
                QVERIFY2(shown.startsWith(seen.chopped(1).trimmed()), qPrintable(seen.right(80)));
            else
                QCOMPARE(seen, shown);
        }
    }

    // Characters that come back through references, every line end Qt honours, characters of
    // many code points and runs of wide ones: in both views, within the bound, no higher than
    // the lines allowed, every line within reach.
    void hostileCharactersInBothViews_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<int>("mostLines"); // in either view
        QTest::addColumn<QString>("shown"); // null: not looked at

        const int most = int(VlSealedHtml::MaxLayoutCost / VlSealedHtml::BlockCost);
        QTest::newRow("a list item of 4,094 frame markers by reference")
            << u"<ol><li>"_s + u"&#xFDD0;"_s.repeated(4094) << 2 << u""_s;
        QTest::newRow("noncharacters and frame markers by reference")
            << u"<p>"_s + u"&#64976;&#xFFFC;&#x1FFFE;&#xFFFF;&#xFDEF;&#x10FFFF;"_s.repeated(500) + u"x</p>"_s << 2
            << u"x"_s;
        // A next-line control is white space in HTML, as a line end is there; the other C1
        // controls go.
        QTest::newRow("C1 controls by reference")
            << u"<p>a"_s + u"&#x85;&#133;&#x9F;&#x80;"_s.repeated(1000) + u"b</p>"_s << 2 << u"a b"_s;
        QTest::newRow("a list of frame markers in attribute values")
            << u"<ol>"_s + u"<li title=\"&#xFDD0;\" style=\"color:&#xFDD0;red\">x"_s.repeated(400) << 500 << QString();
        QTest::newRow("16 K line separators")
            << u"a"_s + QString(16 * 1024, QChar::LineSeparator) << most + 16 << QString();
        QTest::newRow("16 K paragraph separators")
            << u"a"_s + QString(16 * 1024, QChar::ParagraphSeparator) << most + 16 << QString();
        QTest::newRow("16 K carriage returns") << u"a"_s + QString(16 * 1024, u'\r') << most + 16 << QString();
        QTest::newRow("16 K line separators between letters")
            << repeatedTo(u"a\u2028"_s, 32 * 1024) << 3000 << QString();
        QTest::newRow("an emoji sequence of 10,900 joined women")
            << u"x"_s + u"\U0001F469\u200D"_s.repeated(10900) << 4 << QString();
        QTest::newRow("an emoji sequence of joined women in emphasis")
            << u"x"_s + u"<b>\U0001F469</b><i>\u200D</i>"_s.repeated(2000) << 4 << QString();
        QTest::newRow("10,000 emoji") << u"x"_s + u"\U0001F600"_s.repeated(10000) << most + 16 << QString();
        QTest::newRow("4,000 family emoji")
            << u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s.repeated(4000) << most + 16 << QString();
        QTest::newRow("10,000 conjoining jamo") << QString(10000, QChar(0x1100)) + u"\u1161"_s << 4 << QString();
        QTest::newRow("5,000 wide ligatures") << QString(5000, QChar(0xFDFD)) << most + 16 << QString();
        QTest::newRow("10,000 flags") << u"\U0001F1F5\U0001F1F9"_s.repeated(10000) << most + 16 << QString();
        // The line ends Qt would not honour: in a plain text the line ends they stand for, in
        // HTML the white space a line end is there.
        QTest::newRow("a next-line control, a vertical tab and a form feed")
            << u"um\u0085dois\u000Btrês\u000Cquatro"_s << 4 << QString();
        QTest::newRow("a next-line control, a vertical tab and a form feed in HTML")
            << u"<p>um\u0085dois\u000Btrês\u000Cquatro</p>"_s << 1 << u"um dois três quatro"_s;
    }
    void hostileCharactersInBothViews()
    {
        QFETCH(QString, outside);
        QFETCH(int, mostLines);
        QFETCH(QString, shown);
        for (const bool card : {true, false}) {
            const Drawn view = drawn(outside, card);
            QVERIFY2(!QTest::currentTestFailed(), "see above");
            const QString where = card ? u"answer card: "_s : u"company header: "_s;
            QVERIFY2(view.lines <= mostLines,
                     qPrintable(where + u"%1 lines, %2 px high"_s.arg(view.lines).arg(view.height)));
            if (!shown.isNull())
                QCOMPARE(QString(view.shown).remove(QChar(0x200B)), shown);
            // A plain text's line ends: lines in the answer card; in the header, which reads HTML,
            // the white space they are there.
            if (outside.startsWith(u"um\u0085"_s))
                QCOMPARE(view.shown, card ? u"um\ndois\ntrês\nquatro"_s : u"um dois três quatro"_s);
            const QString text = view.shown;
            for (const QChar c : text)
                QVERIFY2(!(c.unicode() >= 0x80 && c.unicode() <= 0x9F) && c != QChar(0xFFFC) &&
                             !(c.unicode() >= 0xFDD0 && c.unicode() <= 0xFDEF) && !c.isNonCharacter(),
                         qPrintable(where + u"U+%1 shown"_s.arg(int(c.unicode()), 4, 16, QChar(u'0'))));
        }
    }

    // What is written back of outside HTML: the allowed elements with the allowed attributes and
    // style properties, values in one plain form and clamped; everything else left out.
    void allowlist_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("written");

        QTest::newRow("text and emphasis")
            << u"<p>Olá <b>mundo</b>, <i>a</i> <u>b</u> <s>c</s> <del>d</del> <ins>e</ins></p>"_s
            << u"<p>Olá <b>mundo</b>, <i>a</i> <u>b</u> <s>c</s> <s>d</s> <u>e</u></p>"_s;
        QTest::newRow("characters escaped") << u"<p>1 &lt; 2 &amp;&amp; \"3\" &gt; 0&nbsp;€</p>"_s
                                            << u"<p>1 &lt; 2 &amp;&amp; &quot;3&quot; &gt; 0\u00A0€</p>"_s;
        QTest::newRow("style clamped")
            << u"<p style=\"COLOR: Red; margin-top:100000px; font-size: 200px; line-height:9px; font-weight: bold "
               u"!important; "
               "text-align:center; letter-spacing:2px; -qt-block-indent:9; font-family:x\">x</p>"_s
            << u"<p style=\"color:#ff0000;font-size:32px;font-weight:bold;text-align:center\">x</p>"_s;
        QTest::newRow("font sizes held readable")
            << u"<span style=\"font-size:1px\">a</span><span style=\"font-size:100pt\">b</span>"
               "<span style=\"font-size:13.5px\">c</span><span style=\"font-size:300%\">d</span>"
               "<span style=\"font-size:2em\">e</span><span style=\"font-size:large\">f</span>"_s
            << u"<span style=\"font-size:8px\">a</span><span style=\"font-size:24pt\">b</span>"
               "<span style=\"font-size:13.5px\">c</span>de<span style=\"font-size:large\">f</span>"_s;
        QTest::newRow("colours")
            << u"<font color=\"#aBc\">a</font><font color=\"rgb(300, 0, 50%)\">b</font><font color=\"url(x)\">c</font>"
               "<span style=\"background-color:transparent;color:navy\">d</span><font color=\"#12345\">e</font>"_s
            << u"<font color=\"#aabbcc\">a</font><font color=\"#ff007f\">b</font>c"
               "<span style=\"color:#000080\">d</span>e"_s;
        QTest::newRow("weights and decorations")
            << u"<span style=\"font-weight:700;text-decoration:underline line-through;font-style:italic\">a</span>"
               "<span style=\"font-weight:950;text-decoration:blink\">b</span>"_s
            << u"<span style=\"font-weight:700;text-decoration:underline line-through;font-style:italic\">a</span>b"_s;
        QTest::newRow("alignment") << u"<div align=\"CENTER\">a</div><p align=\"javascript:x\" dir=\"rtl\">b</p>"
                                      "<h2 align=justify>c</h2><center>d</center>"_s
                                   << u"<div align=\"center\">a</div><p dir=\"rtl\">b</p><h2 align=\"justify\">c</h2>"
                                      "<center>d</center>"_s;
        // A table's width as a share of the line is kept (see "table widths as shares").
        QTest::newRow("pictures and sizes left out")
            << u"<img src=\"x\" width=\"10\" height=\"4300000\"><table background=\"x\" width=\"100%\" height=\"9\" "
               "cellpadding=\"999\" border=\"1\" align=\"center\" bgcolor=\"#eee\"><tr bgcolor=\"red\" height=\"5\">"
               "<td width=\"9999\" background=\"y\" valign=\"top\" nowrap>x</td></tr></table><hr width=\"5000\" size=\"900\">"_s
            << u"<table width=\"100%\" cellpadding=\"10\" border=\"1\" align=\"center\" bgcolor=\"#eeeeee\">"
               "<tr bgcolor=\"#ff0000\">"
               "<td valign=\"top\">x</td></tr></table><hr>"_s;
        QTest::newRow("links name no address")
            << u"<a href=\"file:///etc/passwd\" title=\"t\" onclick=\"x()\">link</a> <a name=\"n\">anchor</a>"
               " <a href=\"\">empty</a>"_s
            << u"<a href=\"#\">link</a> anchor empty"_s;
        QTest::newRow("scripts, style sheets and forms hidden")
            << u"<script>alert(1)</script><style>p{}</style><select><option>o</option></select>"
               "<textarea>t</textarea><input value=\"v\"><button>ok</button><svg><text>s</text></svg>"_s
            << u"ok"_s;
        QTest::newRow("other elements") << u"<section><article>a</article></section><abbr title=\"x\">b</abbr>"
                                           "<marquee>c</marquee><span>d</span><font face=\"x\">e</font>"_s
                                        << u"<div><div>a</div></div>bcde"_s;
        QTest::newRow("lists") << u"<ol type=\"a\" start=\"5\"><li>x<li>y</ol><ul type=\"square\"><li>z</ul>"
                                  "<dl><dt>t<dd>d</dl>"_s
                               << u"<ol type=\"a\"><li>x</li><li>y</li></ol><ul type=\"square\"><li>z</li></ul>"
                                  "<dl><dt>t</dt><dd>d</dd></dl>"_s;
        QTest::newRow("tags left open or crossed")
            << u"<p>a<p>b<ul><li>1<li>2</ul><b><i>q</b>r</i>"_s
            << u"<p>a</p><p>b</p><ul><li>1</li><li>2</li></ul><b><i>q</i></b>r"_s;
        QTest::newRow("table sections and caption")
            << u"<table><caption>Vendas</caption><thead><tr><th>h</th></tr></thead><tbody><tr><td>d</td></tr>"
               "</tbody></table>"_s
            << u"<div>Vendas</div><table><tr><th>h</th></tr><tr><td>d</td></tr></table>"_s;
        QTest::newRow("text in a table outside its cells shown before it")
            << u"<table>x<tr>y<td>a</td></tr><p>z</p></table>"_s << u"xy<p>z</p><table><tr><td>a</td></tr></table>"_s;
        QTest::newRow("spans")
            << u"<table><tr><td colspan=\"2\" rowspan=\"0\">a</td><td colspan=\"x\">b</td></tr></table>"_s
            << u"<table><tr><td colspan=\"2\">a</td><td>b</td></tr></table>"_s;

        // Elements that hold nothing keep the text after them; a break opportunity stays one.
        QTest::newRow("a break opportunity keeps what follows")
            << u"<p>joao.silva@<wbr>empresa.example</p><p>NIF 500</p>"_s
            << u"<p>joao.silva@\u200Bempresa.example</p><p>NIF 500</p>"_s;
        QTest::newRow("empty elements keep what follows")
            << u"<p>a<embed src=\"x\">b<image src=\"y\">c<source src=\"z\">d<track>e<keygen>f<bgsound>g</p>"_s
            << u"<p>abcdefg</p>"_s;
        QTest::newRow("Office paragraphs")
            << u"<p class=MsoNormal style=\"margin:0cm;margin-bottom:.0001pt\">Velmora<o:p></o:p></p>"
               "<p class=MsoNormal style=\"margin: 0cm 0cm 0pt\"><o:p>&nbsp;</o:p></p>"_s
            << u"<p style=\"margin:0;margin-bottom:0\">Velmora</p><p style=\"margin:0\">\u00A0</p>"_s;
        QTest::newRow("names with a prefix are not the element after it")
            << u"<x:table><x:tr><x:td>a</x:td></x:tr></x:table><v:p>b</v:p>"_s << u"ab"_s;
        QTest::newRow("margins other than none left out")
            << u"<p style=\"margin:1px\">a</p><p style=\"margin-top:0;margin-left:-0px;margin-right:0 0 0 0 0\">b</p>"
               "<div style=\"margin:0 2px\">c</div>"_s
            << u"<p>a</p><p style=\"margin-top:0\">b</p><div>c</div>"_s;
        QTest::newRow("CDATA, document types and instructions")
            << u"<p>a<![CDATA[x]]>b<!DOCTYPE html>c<?xml version=\"1.0\"?>d<!x>e<!-- <!y> -->f</p>"_s
            << u"<p>abcdef</p>"_s;
        QTest::newRow("table widths as shares")
            << u"<table width=\"100%\"><tr><td>a</td></tr></table><table width=\" 50% \"><tr><td>b</td></tr></table>"
               "<table width=\"0%\"><tr><td>c</td></tr></table><table width=\"101%\"><tr><td>d</td></tr></table>"
               "<table width=\"5000\"><tr><td>e</td></tr></table><table width=\"50.5%\"><tr><td>f</td></tr></table>"_s
            << u"<table width=\"100%\"><tr><td>a</td></tr></table><table width=\"50%\"><tr><td>b</td></tr></table>"
               "<table><tr><td>c</td></tr></table><table><tr><td>d</td></tr></table>"
               "<table><tr><td>e</td></tr></table><table><tr><td>f</td></tr></table>"_s;
        QTest::newRow("noncharacters, frame markers and C1 controls by reference")
            << u"<p>a&#xFDD0;b&#64976;c&#xFFFC;d&#x1FFFE;e&#x85;f&#133;g&#x9F;h&#xFFFF;i&#xfdef;j&#1114111;k</p>"_s
            << u"<p>abcde f ghijk</p>"_s;
        QTest::newRow("frame markers by reference in attribute values")
            << u"<p style=\"color:&#xFDD0;red\" dir=\"&#xFFFC;rtl\">x</p>"_s
            << u"<p style=\"color:#ff0000\" dir=\"rtl\">x</p>"_s;
        QTest::newRow("noncharacters and Qt's frame markers")
            << u"<p>a\uFDD0b\uFDD1c\uFDEFd\uFFFEe\uFFFFf\uFFFCg\U0001FFFEh\U0010FFFFi\uFDF0j\U0001F600k</p>"_s
            << u"<p>abcdefghi\uFDF0j\U0001F600k</p>"_s;
    }
    void allowlist()
    {
        QFETCH(QString, outside);
        QFETCH(QString, written);
        const VlSealedHtml sealed = vlSealedHtml(outside);
        QVERIFY(sealed.html);
        QCOMPARE(sealed.text, written);
    }

    // One budget on what Qt builds for the whole text: at it the text is HTML, one character or
    // block more and it is plain. Each shape fills it with what Qt finds costly: list items,
    // lines of a pre, paragraph separators, line breaks, text in tables inside tables.
    void budget_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<bool>("html");
        constexpr qint64 budget = VlSealedHtml::MaxLayoutCost;
        constexpr qint64 block = VlSealedHtml::BlockCost;
        // A list item: the block and its character.
        const qsizetype items = budget / (block + 1);
        QTest::newRow("list items at the budget") << u"<ol>"_s + u"<li>x"_s.repeated(items) << true;
        QTest::newRow("list items past it") << u"<ol>"_s + u"<li>x"_s.repeated(items + 1) << false;
        // The pre's own block, then a character and a line for each line.
        const qsizetype pre = (budget - block) / (block + 1);
        QTest::newRow("lines of a pre at the budget") << u"<pre>"_s + u"x\n"_s.repeated(pre) << true;
        QTest::newRow("lines of a pre past it") << u"<pre>"_s + u"x\n"_s.repeated(pre + 1) << false;
        QTest::newRow("paragraph separators at the budget") << u"<p>"_s + u"x\u2029"_s.repeated(pre) << true;
        QTest::newRow("paragraph separators past it") << u"<p>"_s + u"x\u2029"_s.repeated(pre + 1) << false;
        QTest::newRow("line breaks at the budget") << u"<p>"_s + u"x<br>"_s.repeated(pre) << true;
        QTest::newRow("line breaks past it") << u"<p>"_s + u"x<br>"_s.repeated(pre + 1) << false;
        // Four tables deep: each table and cell a block, those of the second table three times
        // the cost, the third's nine, the fourth's and its text twenty-seven.
        const qint64 innermost = 27;
        const qsizetype text = (budget - 2 * block * (1 + 3 + 9 + 27)) / innermost;
        const QString words = u"abc "_s.repeated(text / 4) + u"x"_s.repeated(text % 4);
        QTest::newRow("text four tables deep at the budget") << nested(4, words) << true;
        QTest::newRow("text four tables deep past it") << nested(4, words + u"y"_s) << false;
    }
    void budget()
    {
        QFETCH(QString, outside);
        QFETCH(bool, html);
        QCOMPARE(vlSealedHtml(outside).html, html);
    }

    // What Qt builds of any written text stays within the caps: blocks, table cells and tables
    // inside tables.
    void builtWithinCaps_data()
    {
        QTest::addColumn<QString>("outside");
        const qsizetype most = VlSealedHtml::MaxLength;
        QTest::newRow("list items") << u"<ol>"_s + u"<li>x"_s.repeated(VlSealedHtml::MaxLayoutCost / 33);
        QTest::newRow("cells at the cap") << grid(32, 32);
        QTest::newRow("short rows under a long one")
            << u"<table><tr>"_s + u"<td>x"_s.repeated(VlSealedHtml::MaxCells / 2) + u"<tr><td>y</table>"_s;
        QTest::newRow("pre lines") << u"<pre>"_s + u"x\n"_s.repeated(most / 2 - 3);
        QTest::newRow("nested tables with lists")
            << nested(3, u"<table><tr>"_s + u"<td><ul><li>a<li>b</ul>"_s.repeated(40) + u"</table>"_s);
    }
    void builtWithinCaps()
    {
        QFETCH(QString, outside);
        const VlSealedHtml sealed = vlSealedHtml(outside);
        QTextDocument document;
        if (sealed.html)
            document.setHtml(sealed.text);
        else
            document.setPlainText(sealed.text);
        QVERIFY(sealed.html || sealed.text.size() <= VlSealedHtml::MaxLength + 1);
        if (sealed.html) {
            QVERIFY2(document.blockCount() <=
                         VlSealedHtml::MaxLayoutCost / VlSealedHtml::BlockCost + VlSealedHtml::MaxCells + 2,
                     qPrintable(QString::number(document.blockCount())));
            QVERIFY(cellsLaidOut(document.rootFrame()) <= VlSealedHtml::MaxCells);
            QVERIFY(vlTableNesting(document.rootFrame()) <= VlSealedHtml::MaxTableNesting);
        }
    }

    // An answer without tags takes the same caps and guards: cut at the cap, no noncharacter or
    // frame marker, marks held, a run without a break opportunity broken.
    void plainAnswers_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("shown");
        const QString words = repeatedTo(u"palavra "_s, 1024 * 1024);
        QTest::newRow("1 MB of words") << words << words.left(VlSealedHtml::MaxLength) + u"…"_s;
        QTest::newRow("lines kept") << u"Vendas: 10 €\r\n\nTotal: 20 €"_s << u"Vendas: 10 €\n\nTotal: 20 €"_s;
        QTest::newRow("lines past the budget") << lines(u"a"_s, 3000) << plainLines(u"a"_s, 3000);
        QTest::newRow("paragraph separators past the budget")
            << QStringList(3000, u"a"_s).join(QChar::ParagraphSeparator) << plainLines(u"a"_s, 3000);
        QTest::newRow("noncharacters and frame markers")
            << u"a\uFDD0b\uFDD1c\uFFFEd\U0010FFFFe\uFFFCf\u0001g"_s << u"abcdefg"_s;
        QTest::newRow("marks on one letter")
            << u"a"_s + QString(100, QChar(0x0301)) << u"a"_s + QString(VlSealedHtml::MaxMarks, QChar(0x0301));
        QTest::newRow("a run across no-break spaces")
            << u"a"_s.repeated(200) + u"\u00A0"_s + u"b"_s.repeated(100)
            << u"a"_s.repeated(200) + u"\u00A0"_s + u"b"_s.repeated(55) + u"\u200B"_s + u"b"_s.repeated(45);
        const QString spaced = u"abc "_s.repeated((VlSealedHtml::MaxLength - 1) / 4) + u"abc"_s;
        QTest::newRow("cut before a pair") << spaced + u"\U0001F600"_s << spaced + u"…"_s;
        // Every line end Qt honours counts as one.
        QTest::newRow("line separators past the budget")
            << QStringList(3000, u"a"_s).join(QChar::LineSeparator) << plainLines(u"a"_s, 3000);
        QTest::newRow("carriage returns past the budget")
            << QStringList(3000, u"a"_s).join(u'\r') << plainLines(u"a"_s, 3000);
        // A next-line control is the line end it stands for; the other C1 controls go.
        QTest::newRow("C1 controls") << u"a\u0085b\u009Fc\u0080d\u007Fe"_s << u"a\nbcde"_s;
        // A character of many code points is held to its length, and a run is broken between
        // characters, never inside one.
        const QString woman = u"\U0001F469"_s;
        const QString joined = woman + u"\u200D"_s;
        QTest::newRow("an emoji sequence held to its length")
            << u"x"_s + joined.repeated(10900) << u"x"_s + joined.repeated(10) + woman;
        QTest::newRow("a break after a character held to its length")
            << u"x"_s + joined.repeated(20) + u" y"_s << u"x"_s + joined.repeated(10) + woman + u"\u200B y"_s;
        QTest::newRow("conjoining jamo held to a character's length")
            << QString(100, QChar(0x1100)) + u" a"_s << QString(32, QChar(0x1100)) + u"\u200B a"_s;
        // Characters outside the basic plane count for more in a run: as many of them as the
        // narrowest view holds.
        const auto runs = [](const QString &unit, int perRun, int count) {
            QStringList all(count / perRun, unit.repeated(perRun));
            if (count % perRun)
                all << unit.repeated(count % perRun);
            return all.join(QChar(0x200B));
        };
        const int wide = VlSealedHtml::MaxUnbrokenRun / VlSealedHtml::OutsideBasicPlaneRun;
        const QString smile = u"\U0001F600"_s;
        QTest::newRow("a run of emoji broken between them") << smile.repeated(300) << runs(smile, wide, 300);
        // Each of three emoji and two joiners: a run of six.
        const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
        QTest::newRow("a run of family emoji broken between them")
            << family.repeated(100) << runs(family, wide / 3 + 1, 100);
        const QString flag = u"\U0001F1F5\U0001F1F9"_s;
        QTest::newRow("a run of flags broken between them") << flag.repeated(200) << runs(flag, wide / 2, 200);
        // A flag's halves out of step (Qt's layout breaks no line among them): paired from the
        // first, the last alone.
        const QString outOfStep = u"\U0001F1F9"_s + flag.repeated(200);
        QTest::newRow("a run of flags out of step broken between them")
            << outOfStep << runs(outOfStep.left(4 * (wide / 2)), 1, 400 / (2 * (wide / 2))) + u"\u200B\U0001F1F9"_s;
        // The line ends Qt would not honour show as the line ends they stand for.
        QTest::newRow("a next-line control") << u"um\u0085dois"_s << u"um\ndois"_s;
        QTest::newRow("a vertical tab") << u"um\u000Bdois"_s << u"um\ndois"_s;
        QTest::newRow("a form feed") << u"um\u000Cdois"_s << u"um\ndois"_s;
    }
    void plainAnswers()
    {
        QFETCH(QString, outside);
        QFETCH(QString, shown);
        const VlSealedHtml sealed = vlSealedPlainText(outside);
        QVERIFY(!sealed.html);
        QCOMPARE(sealed.text, shown);
    }

    // The guard counts a run across every character where a line cannot break, and a line
    // of such runs wraps within the width.
    void noBreakRunsWrap_data()
    {
        QTest::addColumn<QChar>("joiner");
        QTest::newRow("no-break space") << QChar(0x00A0);
        QTest::newRow("figure space") << QChar(0x2007);
        QTest::newRow("narrow no-break space") << QChar(0x202F);
        QTest::newRow("word joiner") << QChar(0x2060);
        QTest::newRow("zero width no-break space") << QChar(0xFEFF);
    }
    void noBreakRunsWrap()
    {
        QFETCH(QChar, joiner);
        const QString run = u"<b>a</b><i>\u0628</i>"_s.repeated(127) + joiner;
        constexpr int runs = 12;
        const VlSealedHtml sealed = vlSealedHtml(u"<p>"_s + run.repeated(runs) + u"</p>"_s);
        QVERIFY(sealed.html);
        QCOMPARE(sealed.text.count(QChar(0x200B)), (runs * 255 - 1) / VlSealedHtml::MaxUnbrokenRun);
        QTextDocument document;
        document.setHtml(sealed.text);
        document.setTextWidth(460);
        QVERIFY2(document.idealWidth() <= 460, qPrintable(QString::number(document.idealWidth())));
    }

    // One cap on the cells of all tables together, counted as Qt lays them out: rows times
    // columns after spans. Within it the text is HTML with the grid counted; one more cell and
    // the text is plain.
    void cellGrid_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<int>("cells"); // laid out by Qt; 0 for plain text
        const int most = VlSealedHtml::MaxCells;
        QTest::newRow("32 by 32") << grid(32, most / 32) << most;
        QTest::newRow("33 by 32") << grid(33, most / 32) << 0;
        QTest::newRow("two tables at the cap") << grid(16, most / 32) + grid(16, most / 32) << most;
        QTest::newRow("two tables past it") << grid(16, most / 32) + grid(16, most / 32 + 1) << 0;
        // A table in a cell costs thrice the budget of one outside: a grid of 31 by 33 cells in
        // a cell is past it before it reaches the cell cap.
        QTest::newRow("a table in a cell, at the cap") << nested(1, grid(31, 33)) << 0;
        QTest::newRow("a table in a cell, within the budget") << nested(1, grid(20, 20)) << 1 + 20 * 20;
        QTest::newRow("a table in a cell, past it") << nested(1, grid(32, 32)) << 0;
        QTest::newRow("columns spanned at the cap") << grid(2, 1, u"<td colspan=%1>x</td>"_s.arg(most / 2)) << most;
        QTest::newRow("columns spanned past it") << grid(2, 1, u"<td colspan=%1>x</td>"_s.arg(most / 2 + 1)) << 0;
        QTest::newRow("a span of thousands of millions") << grid(1, 1, u"<td colspan=99999999999>x</td>"_s) << 0;
        // Each row's cell goes beside the cells spanning down from the rows above: 32 rows of
        // one cell spanning 32 rows make 32 columns.
        QTest::newRow("a cell running into a span from above")
            << u"<table><tr><td>a<td colspan=51 rowspan=2>b<tr><td colspan=26>c<td>d</table>"_s << 2 * 78;
        QTest::newRow("a cell running into a span from above, past the cap")
            << u"<table><tr><td>a<td colspan=510 rowspan=2>b<tr><td colspan=256>c<td>d</table>"_s << 0;
        QTest::newRow("rows spanned at the cap") << grid(32, 1, u"<td rowspan=32>x</td>"_s) << 32 * 32;
        QTest::newRow("rows spanned past it") << grid(33, 1, u"<td rowspan=33>x</td>"_s) << 0;
    }
    void cellGrid()
    {
        QFETCH(QString, outside);
        QFETCH(int, cells);
        const VlSealedHtml sealed = vlSealedHtml(outside);
        QCOMPARE(sealed.html, cells > 0);
        if (!sealed.html)
            return;
        QTextDocument document;
        document.setHtml(sealed.text);
        QCOMPARE(cellsLaidOut(document.rootFrame()), cells);
    }

    // The assistant's screen seals and lays an answer out once: each redraw moves the same view,
    // its text laid out, into the new card; an answer no longer shown goes with its card.
    void answerSealedOnceAcrossRedraws()
    {
        AiScreen screen{VelmoraSession(), QString()};
        screen.resize(1100, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const auto answer = [](const QString &text) {
            _AiMessage message;
            message.text = text;
            message.answer = VlAiResponse();
            message.answer->text = text;
            return message;
        };
        screen.state()->messages = {answer(ordinaryAnswer), answer(u"Sem etiquetas: 10 €"_s)};
        Q_EMIT screen.state()->changed();
        QPointer<QTextBrowser> html;
        QPointer<QTextBrowser> text;
        QTRY_VERIFY((html = screen.findChild<QTextBrowser *>(u"ai-html"_s)) && html->isVisible());
        QTRY_VERIFY((text = screen.findChild<QTextBrowser *>(u"ai-text"_s)) && text->isVisible());
        QVERIFY(qobject_cast<VlSealedHtmlView *>(text.data()));
        QCOMPARE(vlShownLines(*text->document()), u"Sem etiquetas: 10 €"_s);
        QTest::qWait(50);
        QTextDocument *document = html->document();
        int layouts = 0;
        connect(document->documentLayout(), &QAbstractTextDocumentLayout::update, this, [&layouts] { ++layouts; });
        for (int redraw = 0; redraw < 5; ++redraw) {
            Q_EMIT screen.state()->changed();
            QTest::qWait(20);
        }
        QVERIFY(html && text);
        QVERIFY(html->isVisible() && text->isVisible());
        QCOMPARE(html->document(), document);
        QCOMPARE(html->parentWidget()->objectName(), u"ai-answer"_s);
        QCOMPARE(screen.findChildren<QTextBrowser *>(u"ai-html"_s).size(), 1);
        QCOMPARE(screen.findChildren<QTextBrowser *>(u"ai-text"_s).size(), 1);
        QCOMPARE(layouts, 0);
        // The count above sees a layout when there is one.
        document->setTextWidth(document->textWidth());
        (void)document->size();
        QVERIFY(layouts > 0);

        screen.state()->messages.clear();
        Q_EMIT screen.state()->changed();
        QTRY_VERIFY(!html && !text);
    }

    // A question (one of the server's previous questions, a long paste) shows through the same
    // sealed view as an answer, within its caps, and is laid out once: each redraw after it (a
    // status note, the answer's arrival, the answer's rating) moves the same view, laid out,
    // into the new card, within the interface thread's bound.
    void questionCardLaidOutOnce_data()
    {
        QTest::addColumn<QString>("question");
        QTest::newRow("128 KB of Latin and Hebrew") << repeatedTo(u"a\u05D0"_s, 128 * 1024);
        QTest::newRow("128 KB of words") << repeatedTo(u"palavra "_s, 128 * 1024);
        QTest::newRow("16 K line separators") << u"a"_s + QString(16 * 1024, QChar::LineSeparator);
        QTest::newRow("an ordinary question") << u"Quanto vendemos em junho?"_s;
    }
    void questionCardLaidOutOnce()
    {
        QFETCH(QString, question);
        AiScreen screen{VelmoraSession(), QString()};
        screen.resize(1100, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const VlHangGuard guard("showing the question and redrawing", std::chrono::milliseconds(4 * freezeMs));
        QPointer<QTextBrowser> view;
        const QList<QTextBrowser *> before = screen.findChildren<QTextBrowser *>(u"ai-text"_s);
        // Each step: a change of the state, the redraw it brings, and the window answering.
        const auto step = [&screen](const QString &what, const std::function<void()> &change,
                                    const std::function<bool()> &done) {
            QElapsedTimer clock;
            clock.start();
            const qint64 start = threadMs();
            change();
            Q_EMIT screen.state()->changed();
            bool answered = false;
            const qint64 wall = shownWithin(clock, done, answered);
            (void)screen.grab();
            const qint64 ms = threadMs() - start;
            QVERIFY2(wall >= 0 && answered, qPrintable(what + u": never shown"_s));
            QVERIFY2(ms < boundMs, qPrintable(what + u": %1 ms of the interface's time"_s.arg(ms)));
            QVERIFY2(wall < freezeMs, qPrintable(what + u": %1 ms"_s.arg(wall)));
        };
        step(
            u"the question"_s,
            [&screen, &question] {
                _AiMessage asked;
                asked.question = true;
                asked.text = question;
                screen.state()->messages.append(asked);
                screen.state()->busy = true;
            },
            [&] {
                for (QTextBrowser *found : screen.findChildren<QTextBrowser *>(u"ai-text"_s))
                    if (!before.contains(found))
                        view = found;
                return view && view->isVisible();
            });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(view->parentWidget()->objectName(), u"ai-question"_s);
        QVERIFY(qobject_cast<VlSealedHtmlView *>(view.data()));
        QTextDocument *document = view->document();
        // The invisible breaks of the guard are not counted.
        const qsizetype characters = document->characterCount() - document->toPlainText().count(QChar(0x200B));
        QVERIFY2(characters <= VlSealedHtml::MaxLength + 2, qPrintable(QString::number(characters)));
        QVERIFY(document->blockCount() <= VlSealedHtml::MaxLayoutCost / VlSealedHtml::BlockCost);
        QVERIFY2(unreachable(*view, true).isEmpty(), qPrintable(unreachable(*view, true)));
        if (question.size() < 100)
            QCOMPARE(vlShownLines(*document), question);
        int layouts = 0;
        connect(document->documentLayout(), &QAbstractTextDocumentLayout::update, this, [&layouts] { ++layouts; });
        const auto note = [&screen](const QString &name, const QString &text) {
            for (QLabel *label : screen.findChildren<QLabel *>(name))
                if (label->isVisible() && label->text() == text)
                    return true;
            return false;
        };
        for (const QString &status : {u"A ler as vendas"_s, u"A somar"_s})
            step(
                u"the status note "_s + status, [&screen, status] { screen.state()->status = status; },
                [&note, status] { return note(u"ai-status"_s, status); });
        step(
            u"the answer's arrival"_s,
            [&screen, &question] {
                _AiMessage answer;
                answer.text = u"Vendas: 10 €"_s;
                answer.asked = question;
                answer.answer = VlAiResponse();
                answer.answer->text = answer.text;
                screen.state()->messages.append(answer);
                screen.state()->busy = false;
                screen.state()->status.clear();
            },
            [&screen] { return screen.findChild<QWidget *>(u"ai-like"_s) != nullptr; });
        step(
            u"the answer's rating"_s,
            [&screen] {
                screen.state()->messages.last().rating = _AiMessage::Rating::Liked;
                screen.state()->messages.last().note = u"Obrigado pela sua avaliação."_s;
            },
            [&screen] { return screen.findChild<QWidget *>(u"ai-note"_s) != nullptr; });
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(view && view->isVisible());
        QCOMPARE(view->document(), document);
        QCOMPARE(view->parentWidget()->objectName(), u"ai-question"_s);
        QCOMPARE(layouts, 0);
    }

    // A text as long as the cap, or shorter, is shown whole: the breaks the view puts in never
    // count against it. One character longer, it is cut with "…".
    void atTheCapShownWhole_data()
    {
        QTest::addColumn<QString>("outside");
        const qsizetype most = VlSealedHtml::MaxLength;
        QTest::newRow("Latin letters") << QString(most, u'a');
        QTest::newRow("CJK characters") << QString(most, QChar(0x4E2D));
        QTest::newRow("Thai letters") << QString(most, QChar(0x0E01));
        QTest::newRow("emoji") << u"\U0001F600"_s.repeated(most / 2);
        QTest::newRow("words") << u"palavra "_s.repeated(most / 8 - 1) + u"palavra."_s;
    }
    void atTheCapShownWhole()
    {
        QFETCH(QString, outside);
        QVERIFY(outside.size() <= VlSealedHtml::MaxLength);
        const QString shown = vlSealedPlainText(outside).text;
        QCOMPARE(QString(shown).remove(QChar(0x200B)), outside);
        const QString longer = outside + outside.right(outside.at(outside.size() - 1).isLowSurrogate() ? 2 : 1);
        const QString cut = QString(vlSealedPlainText(longer).text).remove(QChar(0x200B));
        QVERIFY(cut.endsWith(u'…'));
        QCOMPARE(cut.chopped(1), outside);
        // As the answer card shows it: whole, without an ellipsis. The system's Thai word breaker
        // grows its buffers by reallocation, which the sanitizer's allocator makes far slower
        // than the rest of the work (about 19 s here); the user's build holds Thai to the bound.
        const bool thai = outside.startsWith(QChar(0x0E01));
        const Drawn view = drawn(outside, true, thai && vlSanitizerSlowdown > 1 ? 10 * boundMs : boundMs);
        QVERIFY2(!QTest::currentTestFailed(), "see above");
        QVERIFY(!view.shown.endsWith(u'…'));
        QCOMPARE(QString(view.shown).remove(QChar(0x200B)), outside.trimmed());
    }

    // Whatever is left out of a text (past the cap, past what is read of a longer HTML, past the
    // characters that are filtered out) is said by an ellipsis; a text whose filtered characters
    // leave it within the cap is shown whole; a character reference cut at the end of what is
    // read is not read as another character.
    void nothingCutSilently_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("shown");
        QString table = u"<table><tr><th>Artigo</th><th>Valor</th></tr>"_s;
        for (int row = 1; row <= 700; ++row)
            table +=
                u"<tr><td>Artigo de venda número %1</td><td align=\"right\">%2,00 €</td></tr>"_s.arg(row).arg(row * 3);
        table += u"<tr><td><b>Total geral</b></td><td>735 000,00 €</td></tr></table>"_s;
        QTest::newRow("a table of 700 rows") << table << true << QString();
        QTest::newRow("2 MB of HTML") << u"<p>"_s + repeatedTo(u"palavra <b>forte</b> "_s, 2 * 1024 * 1024) << true
                                      << QString();
        const QString visible = repeatedTo(u"abc "_s, 60000);
        QString withNul;
        for (QChar c : visible)
            withNul += QString(c) + QChar(0);
        QTest::newRow("120,000 characters, half of them NUL")
            << withNul << false << visible.left(VlSealedHtml::MaxLength) + u"…"_s;
        const QString fewer = repeatedTo(u"abc "_s, 20000);
        QString fewerWithNul;
        for (QChar c : fewer)
            fewerWithNul += QString(c) + QChar(0) + QChar(0);
        QTest::newRow("60,000 characters, two thirds of them NUL") << fewerWithNul << false << fewer;
        const QString head = u"<p>"_s + QString(VlSealedHtml::ReadLength - 3 - 5, u'a');
        QTest::newRow("a character reference cut at the end of what is read")
            << head + u"&#xDF0;"_s + QString(100, u'b') << true << QString(VlSealedHtml::MaxLength, u'a') + u"…"_s;
    }
    void nothingCutSilently()
    {
        QFETCH(QString, outside);
        QFETCH(bool, html);
        QFETCH(QString, shown);
        const VlSealedHtml sealed = html ? vlSealedHtml(outside) : vlSealedPlainText(outside);
        QVERIFY(!sealed.html);
        const QString text = QString(sealed.text).remove(QChar(0x200B));
        QVERIFY2(!text.contains(QChar(0xDF)), "a cut reference read as another character");
        if (shown.isNull())
            QVERIFY2(text.endsWith(u'…'), qPrintable(text.right(60)));
        else
            QCOMPARE(text, shown);
        // As the assistant's answer card shows it: the same, its end said.
        const Drawn view = drawn(outside, true);
        QVERIFY2(!QTest::currentTestFailed(), "see above");
        const QString card = QString(view.shown).remove(QChar(0x200B));
        QVERIFY2(!card.contains(QChar(0xDF)), "a cut reference read as another character");
        if (shown.isNull())
            QVERIFY2(card.endsWith(u'…'), qPrintable(card.right(60)));
        else
            QCOMPARE(card, shown.trimmed());
    }

    // A line of tabs wraps into as many lines as its width holds of them: the answer card holds
    // a plain text to its lines as laid out, "…" after the last.
    void tabsHeldToTheLinesLaidOut()
    {
        const QString outside = u"a"_s + QString(32000, u'\t') + u"b"_s;
        const Drawn view = drawn(outside, true);
        QVERIFY2(!QTest::currentTestFailed(), "see above");
        const int most = int(VlSealedHtml::MaxLayoutCost / VlSealedHtml::BlockCost);
        QVERIFY2(view.lines <= most + 1, qPrintable(u"%1 lines, %2 px high"_s.arg(view.lines).arg(view.height)));
        // A block keeps a few tabs of a line and writes a longer run as one space: both words are
        // shown, apart, and nothing else is left out.
        QVERIFY(view.shown.startsWith(u'a'));
        QVERIFY2(view.shown.trimmed().endsWith(u'b'), qPrintable(view.shown.right(40)));
        QVERIFY(view.shown.count(u'\t') <= VlOutsideText::blockTabs);
    }

    // A long conversation is laid out once: each redraw (a status note, an answer's arrival, a
    // rating) keeps every card already laid out, and takes a small part of a second even with
    // twenty long answers.
    void longConversationLaidOutOnce()
    {
        AiScreen screen{VelmoraSession(), QString()};
        screen.resize(1100, 760);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const VlHangGuard guard("holding a long conversation", std::chrono::milliseconds(8 * freezeMs));
        const QString longAnswer =
            u"<p>"_s + repeatedTo(u"As vendas de junho somam <b>25 640,35 €</b>, mais 12% que em 2025. "_s, 30000);
        for (int pair = 0; pair < 20; ++pair) {
            _AiMessage asked;
            asked.question = true;
            asked.text = u"Quanto vendemos no mês %1?"_s.arg(pair + 1);
            _AiMessage answer;
            answer.text = pair % 2 ? longAnswer : repeatedTo(u"Vendas de junho: 25 640,35 €. "_s, 30000);
            answer.asked = asked.text;
            answer.answer = VlAiResponse();
            answer.answer->text = answer.text;
            // Asked and answered in turn, as a user holds a conversation.
            screen.state()->messages.append(asked);
            screen.state()->busy = true;
            Q_EMIT screen.state()->changed();
            QTest::qWait(20);
            screen.state()->messages.append(answer);
            screen.state()->busy = false;
            Q_EMIT screen.state()->changed();
            Q_EMIT screen.state()->toBottomRequested();
            QTest::qWait(20);
        }
        QTRY_COMPARE_WITH_TIMEOUT(screen.findChildren<QTextBrowser *>().size(), 41, 20000);
        QTest::qWait(200);
        (void)screen.grab();
        int layouts = 0;
        WidthChanges widths;
        for (QTextBrowser *view : screen.findChildren<QTextBrowser *>()) {
            connect(view->document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
                    [&layouts] { ++layouts; });
            widths.start(view);
        }
        const auto redraw = [&screen](const QString &what, const std::function<void()> &change) {
            const qint64 start = threadMs();
            change();
            Q_EMIT screen.state()->changed();
            // Drawn as soon as the redraw is done, then again once the window has settled.
            for (int turn = 0; turn < 10; ++turn) {
                QCoreApplication::processEvents();
                (void)screen.grab();
            }
            QTest::qWait(50);
            (void)screen.grab();
            const qint64 ms = threadMs() - start;
            QVERIFY2(ms < boundMs / 4, qPrintable(what + u": %1 ms of the interface's time"_s.arg(ms)));
        };
        redraw(u"a status note"_s, [&screen] {
            screen.state()->busy = true;
            screen.state()->status = u"A ler as vendas"_s;
        });
        redraw(u"another status note"_s, [&screen] { screen.state()->status = u"A somar"_s; });
        redraw(u"a rating"_s, [&screen] {
            screen.state()->busy = false;
            screen.state()->status.clear();
            screen.state()->messages[3].rating = _AiMessage::Rating::Liked;
            screen.state()->messages[3].note = u"Obrigado pela sua avaliação."_s;
        });
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(layouts, 0);
        QVERIFY2(widths.changes == 0, qPrintable(u"views took another width %1 times"_s.arg(widths.changes)));
        // Nor is a card already laid out resized at all (each resize lays its text out again),
        // but the one whose rating changed, shown in its new card.
        QVERIFY2(widths.resizes <= 2, qPrintable(u"views resized %1 times"_s.arg(widths.resizes)));
    }

    // What is wider than a view is within reach: a line of a pre or a wide table scrolls
    // sideways inside the answer card (as in the header), and indentation counts, so that deep
    // quotations leave room for their text.
    void wideTextWithinReach_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<bool>("html");
        QTest::newRow("a line of SQL in a pre")
            << uR"(<p>A consulta usada:</p><pre>SELECT d.Numero, d.Data, c.Nome, SUM(l.Quantidade * l.Preco) AS Total FROM Documentos d JOIN Linhas l ON l.Documento = d.Id JOIN Clientes c ON c.Id = d.Cliente WHERE d.Data BETWEEN '2026-01-01' AND '2026-06-30' GROUP BY d.Numero, d.Data, c.Nome ORDER BY Total DESC</pre><p>Total: 10 €</p>)"_s
            << true;
        QTest::newRow("a table of one row")
            << u"<table border=\"1\"><tr>"_s + u"<td>Janeiro&nbsp;2026</td>"_s.repeated(24) + u"</tr></table>"_s
            << true;
        QTest::newRow("31 nested quotations")
            << u"<blockquote>"_s.repeated(31) + u"As vendas de junho somam 25 640,35 €."_s << false;
        QTest::newRow("lists as deep as allowed")
            << u"<ul><li>"_s.repeated(VlSealedHtml::MaxIndent / 40) + u"As vendas de junho somam 25 640,35 €."_s
            << true;
    }
    void wideTextWithinReach()
    {
        QFETCH(QString, outside);
        QFETCH(bool, html);
        QCOMPARE(vlSealedHtml(outside).html, html);
        for (const bool card : {true, false}) {
            (void)drawn(outside, card);
            QVERIFY2(!QTest::currentTestFailed(), "see above");
        }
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

    // An ordinary header and answer draw exactly as Qt draws them as they came, pixel for pixel.
    void ordinaryTextDrawsAsBefore_data()
    {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("picture");
        QTest::newRow("company header") << ordinaryHeader << 460 << u"sealed-company-header.png"_s;
        QTest::newRow("assistant answer") << ordinaryAnswer << 780 << u"sealed-assistant-answer.png"_s;
        QTest::newRow("full-width company header") << fullWidthHeader << 460 << QString();
        QTest::newRow("Office company header") << officeHeader << 460 << QString();
    }
    void ordinaryTextDrawsAsBefore()
    {
        QFETCH(QString, outside);
        QFETCH(int, width);
        QFETCH(QString, picture);
        QVERIFY(vlSealedHtml(outside).html);
        VlSealedHtmlView sealed;
        sealed.setOutsideHtml(outside);
        RawView raw;
        raw.setHtml(outside);
        const QImage pictures[2] = {drawnAt(sealed, width), drawnAt(raw, width)};
        QCOMPARE(pictures[0].size(), pictures[1].size());
        QVERIFY(pictures[0] == pictures[1]);
        if (const QString folder = qEnvironmentVariable(picturesVariable); !folder.isEmpty() && !picture.isEmpty())
            QVERIFY(pictures[0].save(QDir(folder).filePath(picture)));
    }

    // An ordinary question, as the question card shows it, draws exactly as Qt draws the same
    // plain text as it came.
    void ordinaryQuestionDrawsAsBefore()
    {
        const QString question = u"Quanto vendemos em junho, por loja e por vendedor?"_s;
        VlSealedHtmlView sealed;
        sealed.setOutsideText(question);
        RawView raw;
        raw.setPlainText(question);
        const QImage pictures[2] = {drawnAt(sealed, 600), drawnAt(raw, 600)};
        QVERIFY(pictures[0] == pictures[1]);
        if (const QString folder = qEnvironmentVariable(picturesVariable); !folder.isEmpty())
            QVERIFY(pictures[0].save(QDir(folder).filePath(u"sealed-question.png"_s)));
    }

    // Nothing outside text names is looked up on the file system, at a scale factor of 2 where
    // Qt would look for a picture's @2x file first: no name reaches what Qt is given, and a
    // child run that draws text naming pictures, backgrounds, style sheets and links under
    // strace makes no call on a file that holds one.
    void outsideNamesTouchNoFile()
    {
        QVERIFY(!vlSealedHtml(namingText()).text.contains(QLatin1StringView(probeMark)));
        const QString strace = QStandardPaths::findExecutable(u"strace"_s);
        if (strace.isEmpty())
            QSKIP("strace is not installed (scripts/bootstrap installs it)");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString log = folder.filePath(u"trace"_s);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childSwitch), u"1"_s);
        environment.insert(u"QT_SCALE_FACTOR"_s, u"2"_s);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setWorkingDirectory(folder.path());
        child.start(strace, {u"-f"_s, u"-qq"_s, u"-e"_s, u"trace=%file"_s, u"-o"_s, log,
                             QCoreApplication::applicationFilePath(), u"namesChild"_s});
        QVERIFY(child.waitForStarted(10000));
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QFile trace(log);
        if (output.contains("PTRACE_TRACEME") || !trace.open(QIODevice::ReadOnly) || trace.size() == 0)
            QSKIP(qPrintable(u"strace cannot trace here: "_s + QString::fromLocal8Bit(output.left(200))));
        const QByteArray calls = trace.readAll();
        QVERIFY2(calls.contains("execve("), "the trace holds no calls");
        QList<QByteArray> touched;
        for (const QByteArray &call : calls.split('\n'))
            if (call.contains(probeMark))
                touched.append(call);
        QVERIFY2(touched.isEmpty(), touched.join('\n').constData());
        QVERIFY2(output.contains("PASS   : TestSealedHtml::namesChild()"), output.constData());
    }

    // Run by the test above in a process of its own.
    void namesChild()
    {
        if (qEnvironmentVariableIsEmpty(childSwitch))
            QSKIP("run in a child at a scale factor of 2 by outsideNamesTouchNoFile");
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        VlSealedHtmlView view;
        view.resize(780, 480);
        view.setOutsideHtml(namingText());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        (void)view.grab();
        QCOMPARE(vlShownLines(*view.document()), u"Olá\nx\ny\nz"_s);
    }
};

// "--pictures DIR" keeps the pictures of the ordinary header and answer in DIR; the other
// arguments are Qt Test's.
int main(int argc, char **argv)
{
    QList<char *> arguments = vlTakePicturesArgument(argc, argv, picturesVariable);
    int count = int(arguments.size());
    QApplication app(count, arguments.data());
    TestSealedHtml test;
    return QTest::qExec(&test, count, arguments.data());
}
#include "tst_sealed_html.moc"
