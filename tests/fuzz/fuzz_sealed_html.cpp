// Outside text as the sealed views take it: as HTML written back from the allowlist and as plain
// text, then laid out as the views lay it out, at the widths of the answer card and of the
// company header, and its first screen painted. A text that takes longer than the bound (the
// sanitizers' slower work allowed for), whose height is negative or more than a widget can be,
// whose plain text has a line wider than the view, or whose written HTML breaks the bounds it
// was written within, is a finding: the blocks, the table cells and the tables inside tables
// that Qt built from it are counted against the caps, and its plain text against the length
// cap.
#include "fuzz_input.h"

#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_sealed_html.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// One second for a user's build, times five for the sanitizers this target always runs under,
// of the time this thread ran, for each view's layout: a busy machine that lets it wait makes
// no finding.
constexpr qint64 boundMs = 5000;

qint64 threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
// The tallest a widget can be (QWIDGETSIZE_MAX): the assistant's answer is as tall as its text.
constexpr qreal tallestWidget = (1 << 24) - 1;

// Qt's own count of what it built: the cells of every table (rows times columns) and how deep
// tables lie inside one another.
struct Built
{
    qint64 cells = 0;
    int tableDepth = 0;
};

Built built(const QTextFrame *frame)
{
    Built all;
    for (const QTextFrame *child : frame->childFrames()) {
        const Built inside = built(child);
        const auto *table = qobject_cast<const QTextTable *>(child);
        all.cells += inside.cells + (table ? qint64(table->rows()) * table->columns() : 0);
        all.tableDepth = std::max(all.tableDepth, inside.tableDepth + (table ? 1 : 0));
    }
    return all;
}

void finding(const char *what, qint64 ms, qreal height, size_t size)
{
    std::fprintf(stderr, "fuzz_sealed_html: %s (%lld ms, height %.0f, %zu bytes)\n", what, static_cast<long long>(ms),
                 height, size);
    std::abort();
}

// The text laid out as a sealed view lays it out: a text browser wraps at word boundaries, or
// anywhere in a word longer than the line, at the width of its viewport; then its first
// screen painted. Its height, and the width of its widest line (what a view without a
// sideways scroll bar shows), as laid out.
struct Laid
{
    qreal height = 0;
    qreal widest = 0;
};

Laid layOut(const VlSealedHtml &sealed, qreal width)
{
    QTextDocument document;
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    if (sealed.html)
        document.setHtml(sealed.text);
    else
        document.setPlainText(sealed.text);
    document.setTextWidth(width);
    // The widest line of text, up to its last character that is not a space (spaces at a
    // line's end hang past it, and are nothing to reach).
    qreal widest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QString text = block.text();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            int end = line.textStart() + line.textLength();
            while (end > line.textStart() && text.at(end - 1).isSpace())
                --end;
            if (end > line.textStart())
                widest = std::max(widest, line.cursorToX(end) + document.documentMargin());
        }
    }
    const Laid laid{document.size().height(), widest};
    QImage screen(int(width), 480, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    document.drawContents(&painter, QRectF(0, 0, width, 480));
    painter.end();
    if (sealed.html) {
        const Built parts = built(document.rootFrame());
        if (parts.cells > VlSealedHtml::MaxCells)
            finding("more table cells than allowed", 0, laid.height, 0);
        if (parts.tableDepth > VlSealedHtml::MaxTableNesting)
            finding("tables nested deeper than allowed", 0, laid.height, 0);
        // Each block written costs BlockCost of the budget, but a cell of a table's grid that
        // no cell of the text fills, which the cell cap bounds.
        if (document.blockCount() > VlSealedHtml::MaxLayoutCost / VlSealedHtml::BlockCost + VlSealedHtml::MaxCells + 2)
            finding("more blocks than allowed", 0, laid.height, 0);
    }
    return laid;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Layout needs fonts, and so an application; no display is needed for it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput input(data, size);
    // The answer card's view is 716 to 730 pixels wide as the window goes, the company header's
    // 446 to 460: a width of each, from the input.
    const qreal card = 716 + qreal(size % 15);
    const qreal header = 446 + qreal((size / 15) % 15);
    // As HTML (the header, an answer with tags) and as plain text (a question, an answer
    // without tags), each at both widths as a view that turns narrower lays it out again; each
    // view's layout held to the bound.
    qint64 ms = 0;
    const auto timed = [&ms](auto work) {
        const qint64 start = threadMs();
        auto result = work();
        ms = std::max(ms, threadMs() - start);
        return result;
    };
    const VlSealedHtml sealed = timed([&input] { return vlSealedHtml(input.text); });
    const VlSealedHtml plain = timed([&input] { return vlSealedPlainText(input.text); });
    const Laid laid[4] = {timed([&] { return layOut(sealed, card); }), timed([&] { return layOut(sealed, header); }),
                          timed([&] { return layOut(plain, card); }), timed([&] { return layOut(plain, header); })};
    qreal tallest = 0;
    for (const Laid &l : laid) {
        if (!(l.height >= 0) || l.height >= tallestWidget)
            finding("height out of range", ms, l.height, size);
        tallest = std::max(tallest, l.height);
    }
    if (ms > boundMs)
        finding("laid out too slowly", ms, tallest, size);
    // The invisible breaks the guard puts in, and the marks that close what the text left open,
    // never count against the cap.
    const auto length = [](const QString &text) {
        return text.size() - text.count(QChar(0x200B)) - text.count(QChar(0x202C)) - text.count(QChar(0x2069));
    };
    if (!sealed.html && length(sealed.text) > VlSealedHtml::MaxLength + 1)
        finding("plain text longer than allowed", ms, tallest, size);
    if (plain.html || length(plain.text) > VlSealedHtml::MaxLength + 1)
        finding("plain text longer than allowed", ms, tallest, size);
    // The same text as a line, and as a block laid out in a box, of the other places that show
    // outside text: within their caps and the bound.
    const QString line = timed([&input] { return vlOutsideLine(input.text); });
    if (line.size() > VlOutsideText::lineCharacters * VlOutsideText::maxCharacterUnits + 130 || line.contains(u'\n'))
        finding("a line longer than allowed", ms, 0, size);
    const QString block = timed([&input] { return vlOutsideBlock(input.text, QGuiApplication::font(), 420, 4); });
    if (length(block) > VlOutsideText::blockLength + 130 || block.count(u'\n') > 3)
        finding("a block longer than allowed", ms, 0, size);
    if (ms > boundMs)
        finding("laid out too slowly", ms, tallest, size);
    // A plain text wraps within every view: no line of it is out of reach.
    if (laid[2].widest > card + 1 || laid[3].widest > header + 1)
        finding("a line of plain text wider than the view", ms, std::max(laid[2].widest, laid[3].widest), size);
    // Nor is the text of HTML (but what scrolls sideways: a line of a pre, a wide table) when it
    // has neither.
    if (sealed.html && !sealed.text.contains(QLatin1StringView("<pre")) &&
        !sealed.text.contains(QLatin1StringView("<table")) && laid[1].widest > header + 1)
        finding("a line of HTML wider than the view", ms, laid[1].widest, size);
    return 0;
}
