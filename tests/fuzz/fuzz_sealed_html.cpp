// Outside HTML as the sealed views take it: written back from the allowlist, then laid out at an
// answer's width and its first screen painted, as the views do. A text that takes longer than
// the bound (the sanitizers' slower work allowed for), whose height is negative or more than a
// widget can be, or whose written HTML breaks the bounds it was written within, is a finding:
// the blocks, the table cells and the tables inside tables that Qt built from it are counted
// against the caps, and its plain text against the length cap.
#include "fuzz_input.h"

#include "foundation/formats/vl_sealed_html.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// One second for a user's build, times five for the sanitizers this target always runs under,
// of the time this thread ran: a busy machine that lets it wait makes no finding.
constexpr qint64 boundMs = 5000;

qint64 threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
// The tallest a widget can be (QWIDGETSIZE_MAX): the assistant's answer is as tall as its text.
constexpr qreal tallest = (1 << 24) - 1;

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
    const qint64 start = threadMs();
    const VlSealedHtml sealed = vlSealedHtml(input.text);
    QTextDocument document;
    if (sealed.html)
        document.setHtml(sealed.text);
    else
        document.setPlainText(sealed.text);
    document.setTextWidth(780);
    const qreal height = document.size().height();
    QImage screen(780, 480, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    document.drawContents(&painter, QRectF(0, 0, 780, 480));
    painter.end();
    const qint64 ms = threadMs() - start;
    if (ms > boundMs)
        finding("laid out too slowly", ms, height, size);
    if (!(height >= 0) || height >= tallest)
        finding("height out of range", ms, height, size);
    if (!sealed.html && sealed.text.size() > VlSealedHtml::MaxLength + 1)
        finding("plain text longer than allowed", ms, height, size);
    if (sealed.html) {
        const Built parts = built(document.rootFrame());
        if (parts.cells > VlSealedHtml::MaxCells)
            finding("more table cells than allowed", ms, height, size);
        if (parts.tableDepth > VlSealedHtml::MaxTableNesting)
            finding("tables nested deeper than allowed", ms, height, size);
        // Each block written costs BlockCost of the budget, but a cell of a table's grid that
        // no cell of the text fills, which the cell cap bounds.
        if (document.blockCount() > VlSealedHtml::MaxLayoutCost / VlSealedHtml::BlockCost + VlSealedHtml::MaxCells + 2)
            finding("more blocks than allowed", ms, height, size);
    }
    return 0;
}
