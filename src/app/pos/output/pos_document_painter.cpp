/*
 * Measures and draws document blocks with the same code. The constructor first cuts outside text
 * to its allowed lines; after that, run() walks the blocks down from the top inset and block()
 * picks a layout for each kind. The layout helpers return the height they take and draw only when
 * given a painter, so a null painter measures. The look is held by reference and the device by
 * pointer, so both must outlive this object.
 */
#include "pos/output/pos_document_painter.h"

#include "foundation/formats/vl_outside_text.h"
#include "pos/output/pos_qr_code.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

using Kind = PosDocumentBlock::Kind;
using Style = PosDocumentStyle;

// The width is kept at 1 or more even when the insets use up the page: a page of 10 with sides of
// 8 would give -6. Later divisions and wrapping rely on a positive width.
PosDocumentPainter::PosDocumentPainter(const QList<PosDocumentBlock> &blocks, const PosDocumentLook &look,
                                       const QPaintDevice *device, double pageWidth)
    : _blocks(blocks), _look(look), _device(device), _left(look.side), _width(std::max(pageWidth - 2 * look.side, 1.0))
{
    fit();
}

void PosDocumentPainter::fit()
{
    for (PosDocumentBlock &b : _blocks) {
        // Blocks with no line limit hold the program's own wording or amounts and may wrap freely.
        if (b.lines <= 0 || b.cells.isEmpty())
            continue;
        // The text, or a row's label, across the whole width; the painter may be away from the
        // interface thread, so the cut is shown by its "…" alone.
        b.cells[0] = vlOutsideBlock(b.cells.at(0), _look.font(b.style), _width, b.lines, VlOutsideText::blockLength,
                                    _device, false);
        b.lines = 0; // fitted: a painter of these blocks draws them as they are
    }
}

double PosDocumentPainter::height() const
{
    return run(nullptr);
}

QList<double> PosDocumentPainter::blockHeights() const
{
    QList<double> heights;
    heights.reserve(_blocks.size());
    // A block's height does not depend on y, so 0 will do. These heights plus the top and bottom
    // insets add up to height().
    for (const PosDocumentBlock &b : _blocks)
        heights.append(block(nullptr, 0, b));
    return heights;
}

void PosDocumentPainter::paint(QPainter *painter) const
{
    run(painter);
}

double PosDocumentPainter::run(QPainter *painter) const
{
    double y = _look.top;
    for (const PosDocumentBlock &b : _blocks)
        y += block(painter, y, b);
    return y + _look.bottom;
}

QString PosDocumentPainter::cell(const PosDocumentBlock &b, int i) const
{
    // A missing cell reads as empty. The currency is joined here, before any measuring, so the
    // widths used for layout include it.
    const QString text = b.cells.value(i);
    return b.isAmount(i) ? text + _look.currency : text;
}

// Height of the text wrapped at the given width. Empty text still takes one line, so a blank cell
// does not collapse its row.
double PosDocumentPainter::textHeight(const QFont &font, Style style, double width, const QString &text) const
{
    const QFontMetricsF metrics(font, const_cast<QPaintDevice *>(_device));
    const double natural = text.isEmpty()
                               ? metrics.height()
                               : metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
    const double lineHeight = _look.lineHeights.at(size_t(style));
    if (lineHeight <= 0)
        return natural;
    // The look's line height for every line the text wraps into.
    const double lines = std::max(1.0, std::round(natural / metrics.height()));
    // A font 12 high with text wrapped to 24 gives 2 lines; with a look's line height of 10 the
    // result is 20, not 24.
    return lines * lineHeight;
}

// The box height is a minimum: callers with no row height yet pass 0 and get the text's own height
// back, while columns() passes the finished row height so that vertical alignment has room to work
// in.
double PosDocumentPainter::textBox(QPainter *painter, const QFont &font, Style style, const QRectF &box, int flags,
                                   const QString &text) const
{
    const double height = std::max(textHeight(font, style, box.width(), text), box.height());
    if (painter && !text.isEmpty()) {
        painter->setFont(font);
        // The look's line height may be shorter than the font's own: a row keeps its text within
        // its column, but never cuts a glyph at its top or foot (a comma's tail, an accent).
        const QRectF row(box.left(), box.top(), box.width(), height);
        const double reach = QFontMetricsF(font, const_cast<QPaintDevice *>(_device)).height();
        painter->save();
        // The clip is widened by one font height above and below but not at the sides.
        // Intersecting respects a clip the caller has set, and restore() brings that one back.
        painter->setClipRect(row.adjusted(0, -reach, 0, reach), Qt::IntersectClip);
        painter->drawText(row, flags | Qt::TextWordWrap | Qt::TextDontClip, text);
        painter->restore();
    }
    return height;
}

// Lays the cells out in equal columns: 4 cells across 200 get 50 each. A first pass finds the
// tallest cell and a second draws all of them at that height, so they line up. align needs an
// entry for each cell.
double PosDocumentPainter::columns(QPainter *painter, double y, const PosDocumentBlock &b,
                                   const QList<Qt::Alignment> &align) const
{
    const int count = int(b.cells.size());
    const double column = _width / count;
    const bool itemRow = b.kind == Kind::itemRow;
    const auto fontOf = [&](int i) {
        // A default-constructed itemTotalFont counts as not set, and the last cell then takes the
        // row's own font. The line height still comes from the block's style.
        return itemRow && i == count - 1 && _look.itemTotalFont != QFont() ? _look.itemTotalFont : _look.font(b.style);
    };
    double height = 0;
    for (int i = 0; i < count; ++i)
        height = std::max(height, textHeight(fontOf(i), b.style, column, cell(b, i)));
    if (painter) {
        const Qt::Alignment vertical = itemRow && _look.itemRowTop ? Qt::AlignTop : Qt::AlignVCenter;
        for (int i = 0; i < count; ++i)
            textBox(painter, fontOf(i), b.style, QRectF(_left + i * column, y, column, height),
                    int(align.at(i) | vertical), cell(b, i));
    }
    return height;
}

double PosDocumentPainter::labelValue(QPainter *painter, double y, const PosDocumentBlock &b) const
{
    const QFont font = _look.font(b.style);
    const QString label = cell(b, 0);
    const QString value = cell(b, 1);
    const double valueWidth = naturalWidth(font, value);
    // The value takes its natural width and the label gets the rest. With width 200, value 60 and
    // gap 4 the label has 136; a longer one sends both to stacked(). A value wider than the page
    // makes this negative, which also stacks.
    const double labelWidth = _width - valueWidth - _look.cellGap;
    if (naturalWidth(font, label) > labelWidth)
        return stacked(painter, y, b.style, label, value);
    const double height =
        std::max(textHeight(font, b.style, labelWidth, label), textHeight(font, b.style, valueWidth, value));
    if (painter) {
        textBox(painter, font, b.style, QRectF(_left, y, labelWidth, height), Qt::AlignLeft | Qt::AlignVCenter, label);
        textBox(painter, font, b.style, QRectF(_left + _width - valueWidth, y, valueWidth, height),
                Qt::AlignRight | Qt::AlignVCenter, value);
    }
    return height;
}

double PosDocumentPainter::halves(QPainter *painter, double y, const PosDocumentBlock &b) const
{
    const QFont font = _look.font(b.style);
    const double half = _width / 2;
    const QString label = cell(b, 0);
    const QString value = cell(b, 1);
    // Each half must hold its text on one line, or the pair is stacked. With two cells, columns()
    // divides the width at the same middle point used here.
    if (naturalWidth(font, label) > half || naturalWidth(font, value) > half)
        return stacked(painter, y, b.style, label, value);
    return columns(painter, y, b, {Qt::AlignLeft, Qt::AlignRight});
}

double PosDocumentPainter::naturalWidth(const QFont &font, const QString &text) const
{
    // Rounding up and adding one unit keeps a text from wrapping in a box of exactly its own
    // width: 40.2 becomes 42.
    return std::ceil(QFontMetricsF(font, const_cast<QPaintDevice *>(_device)).horizontalAdvance(text)) + 1;
}

double PosDocumentPainter::stacked(QPainter *painter, double y, PosDocumentStyle style, const QString &label,
                                   const QString &value) const
{
    const QFont font = _look.font(style);
    // The boxes have no height of their own, so the label may wrap and the value starts right
    // below its last line.
    const double labelHeight =
        textBox(painter, font, style, QRectF(_left, y, _width, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
    const double valueHeight = textBox(painter, font, style, QRectF(_left, y + labelHeight, _width, 0),
                                       Qt::AlignRight | Qt::AlignVCenter, value);
    return labelHeight + valueHeight;
}

// The value is measured first and may take the whole width; the label gets what is left, at least
// 1. Height comes from the fonts alone, so the look's line height for the total style has no
// effect here.
double PosDocumentPainter::totalRow(QPainter *painter, double y, const PosDocumentBlock &b) const
{
    const QFont valueFont = _look.font(b.style);
    const QString label = cell(b, 0);
    const QString value = cell(b, 1);
    const QFontMetricsF valueMetrics(valueFont, const_cast<QPaintDevice *>(_device));
    const double valueWidth = std::min(std::ceil(valueMetrics.horizontalAdvance(value)) + 1, _width);
    const double labelWidth = std::max(_width - valueWidth - _look.totalGap, 1.0);
    QFont labelFont = valueFont;
    if (_look.shrinkTotalLabel) {
        const double natural = QFontMetricsF(labelFont, const_cast<QPaintDevice *>(_device)).horizontalAdvance(label);
        // With 104 left, a label 130 wide at 20 points becomes 20 * 104 / 130 = 16, then 15.68
        // after the 2% margin. This needs a font sized in points, as Qt reports -1 for one sized
        // in pixels.
        if (natural > labelWidth)
            labelFont.setPointSizeF(labelFont.pointSizeF() * labelWidth / natural * 0.98);
    }
    // A shrunk label stays on one line; one that is not shrunk wraps and can make the row taller.
    const int labelFlags = _look.shrinkTotalLabel ? 0 : int(Qt::TextWordWrap);
    const QFontMetricsF labelMetrics(labelFont, const_cast<QPaintDevice *>(_device));
    const double labelHeight = labelMetrics.boundingRect(QRectF(0, 0, labelWidth, 1e6), labelFlags, label).height();
    const double height = std::max(valueMetrics.height(), labelHeight);
    if (painter) {
        // Label and amount share their lower edge.
        painter->setFont(labelFont);
        painter->drawText(QRectF(_left, y, labelWidth, height), int(Qt::AlignLeft | Qt::AlignBottom) | labelFlags,
                          label);
        painter->setFont(valueFont);
        painter->drawText(QRectF(_left + _width - valueWidth, y, valueWidth, height), Qt::AlignRight | Qt::AlignBottom,
                          value);
    }
    return height;
}

// The returned height must be the same with and without a painter, since page breaks and the
// positions of later blocks rest on it. A new kind needs its height returned outside the painter
// check.
double PosDocumentPainter::block(QPainter *painter, double y, const PosDocumentBlock &b) const
{
    constexpr auto centre = Qt::AlignHCenter;
    constexpr auto left = Qt::AlignLeft;
    constexpr auto right = Qt::AlignRight;
    switch (b.kind) {
    case Kind::text:
        return textBox(painter, _look.font(b.style), b.style, QRectF(_left, y, _width, 0),
                       int(b.centred ? centre : left) | Qt::AlignVCenter, b.cells.value(0));
    case Kind::keyValue:
    case Kind::amountRow:
        return labelValue(painter, y, b);
    case Kind::paymentRow:
        return _look.paymentHalves ? halves(painter, y, b) : labelValue(painter, y, b);
    case Kind::itemHeader:
    case Kind::itemRow:
        // The alignment list sets the most cells a row of this kind may have: four here, three for
        // the tax rows.
        return columns(painter, y, b, {centre, centre, centre, right});
    case Kind::taxHeader:
    case Kind::taxRow:
        return columns(painter, y, b, {left, right, right});
    case Kind::totalRow:
        return totalRow(painter, y, b);
    case Kind::rule:
        if (painter)
            painter->fillRect(QRectF(_left, y, _width, _look.rule), Qt::black);
        return _look.rule;
    case Kind::totalRule:
        if (painter) {
            if (_look.totalRulePiece > 0) {
                // With width 200, piece 80 and gap 10, the left part runs from 0 to 110 and the
                // right piece from 120 to 200. A piece as wide as the page leaves no left part.
                const double piece = std::min(_look.totalRulePiece, _width);
                const double free = std::max(_width - piece - _look.totalRuleGap, 0.0);
                painter->fillRect(QRectF(_left, y, free, _look.rule), Qt::black);
                painter->fillRect(QRectF(_left + _width - piece, y, piece, _look.rule), Qt::black);
            } else {
                painter->fillRect(QRectF(_left, y, _width, _look.rule), Qt::black);
            }
        }
        return _look.rule;
    case Kind::thinLine:
        if (painter)
            painter->fillRect(QRectF(_left, y + _look.thinLinePadding, _width, _look.thinLine), Qt::black);
        // Padding counts on both sides: a line of 0.45 with padding 2 takes 4.45 and is drawn 2
        // below the block's top.
        return _look.thinLine + 2 * _look.thinLinePadding;
    case Kind::gap:
        return b.gap;
    case Kind::qr:
        if (painter) {
            // The square shrinks to the available width. Encoding waits until there is a painter,
            // as the height does not depend on the data.
            const double side = std::min(_look.qrSide, _width);
            PosQrCode::encode(b.cells.value(0)).paint(painter, QRectF(_left + (_width - side) / 2, y, side, side));
        }
        return std::min(_look.qrSide, _width);
    }
    return 0;
}
