/*
 * Splits a document into pages by the measured height of its blocks. A document that fits comes
 * back as one page; otherwise the fitted blocks are walked once in order, each going on the
 * current page or opening the next. Item rows add to a running sum on the way, and a break that
 * falls between them writes that sum at the foot of one page and the head of the next.
 */
#include "pos/output/pos_document_pages.h"

#include "pos/core/invoice/pos_invoice_amount.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Block = PosDocumentBlock;
using Kind = PosDocumentBlock::Kind;

Block carried(const QString &label, const mpq_class &sum)
{
    return {Kind::amountRow, PosDocumentStyle::body, false, {label, PosInvoiceAmount::format(sum)}, 0b10, 0, 0, 0};
}

} // namespace

QList<QList<PosDocumentBlock>> posDocumentPages(const PosDocumentPainter &whole, const PosDocumentLook &look,
                                                const QPaintDevice *device, double pageWidth, double maxHeight,
                                                const PosInvoiceLabels &labels)
{
    const QList<Block> &blocks = whole.blocks();
    if (whole.height() <= maxHeight)
        return {blocks};
    const QList<double> heights = whole.blockHeights();
    // The insets are taken off because whoever paints a page adds them again.
    const double room = maxHeight - look.top - look.bottom;
    const auto heightOf = [&](const Block &b) {
        return PosDocumentPainter({b}, look, device, pageWidth).height() - look.top - look.bottom;
    };
    const double carriedHeight =
        std::max(heightOf(carried(labels.carriedForward(), 0)), heightOf(carried(labels.broughtForward(), 0)));
    std::optional<Block> heading;
    qsizetype lastItem = -1;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks.at(i).kind == Kind::itemHeader && !heading)
            heading = blocks.at(i);
        if (blocks.at(i).kind == Kind::itemRow)
            lastItem = i;
    }
    const double headingHeight = heading ? heightOf(*heading) : 0;
    // The height of the blocks from i to the end of i's group: what must fit for i to start here.
    const auto together = [&](qsizetype i) {
        double height = heights.at(i);
        for (qsizetype j = i + 1;
             blocks.at(i).group != 0 && j < blocks.size() && blocks.at(j).group == blocks.at(i).group; ++j)
            height += heights.at(j);
        return height;
    };

    QList<QList<Block>> pages;
    QList<Block> page;
    double used = 0;
    mpq_class sum = 0;
    bool anyItem = false;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // Before the first item row there is no sum to carry, and after the last one the
        // document's own totals follow.
        const bool amongItems = anyItem && i <= lastItem;
        // Among the lines, room is kept for the row that carries their sum to the next page.
        const bool groupGoesOn = i > 0 && blocks.at(i).group != 0 && blocks.at(i).group == blocks.at(i - 1).group;
        // Only the first block of a group is tested, so a group stays whole; on an empty page even
        // one taller than the room is placed. With room 100, used 70, a group of 25 and a carried
        // row of 10, 105 is over and a new page starts.
        if (!page.isEmpty() && !groupGoesOn && used + together(i) + (amongItems ? carriedHeight : 0) > room) {
            if (amongItems)
                page.append(carried(labels.carriedForward(), sum));
            pages.append(page);
            page.clear();
            used = 0;
            if (amongItems) {
                page.append(carried(labels.broughtForward(), sum));
                used += carriedHeight;
                if (heading) {
                    page.append(*heading);
                    used += headingHeight;
                }
            }
        }
        page.append(blocks.at(i));
        used += heights.at(i);
        if (blocks.at(i).kind == Kind::itemRow) {
            // Cell 3 is the line total. It is added after the break test, so a carried sum covers
            // just the rows already placed.
            sum += PosInvoiceAmount::read(blocks.at(i).cells.value(3));
            anyItem = true;
        }
    }
    pages.append(page);
    return pages;
}
