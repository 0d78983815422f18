/*
 * Draws small line icons with QPainter instead of loading them from files. The public function
 * opens a fresh painter on a transparent pixmap for each of two pixel densities, sets pen and
 * brush, and hands it to the drawing routine, which picks the strokes by comparing the subject
 * string. Both passes share the same 24-unit coordinates, since the pixmap's device pixel ratio
 * does the scaling. Nothing is cached: each call paints both pixmaps again.
 */
#include "foundation/ui/vl_line_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

// Expects a painter with its pen already set and a 24-unit square to draw in. Names are matched
// exactly, case included, except for the thumbs, which go by prefix and suffix. Shapes stay about
// one unit or more inside the square, because a stroke spreads 0.9 to each side of its line: one
// at 23 paints up to 23.9. Transform and brush may be left changed on return, so a painter serves
// one call.
void drawSubject(QPainter &p, const QString &s)
{
    // Shapes on a 24 x 24 grid.
    if (s == u"house"_s) {
        p.drawPolyline(QPolygonF({{3, 11}, {12, 3}, {21, 11}}));
        p.drawPolyline(QPolygonF({{5, 10}, {5, 21}, {19, 21}, {19, 10}}));
        p.drawRect(QRectF(10, 14, 4, 7));
    } else if (s == u"menu"_s) {
        for (int y : {6, 12, 18})
            p.drawLine(QPointF(4, y), QPointF(20, y));
    } else if (s == u"logout"_s) {
        p.drawPolyline(QPolygonF({{10, 4}, {4, 4}, {4, 20}, {10, 20}}));
        p.drawLine(QPointF(9, 12), QPointF(21, 12));
        p.drawPolyline(QPolygonF({{17, 8}, {21, 12}, {17, 16}}));
    } else if (s == u"refresh"_s) {
        // QPainter counts arc angles in sixteenths of a degree, counter-clockwise from three
        // o'clock. This one runs from 30 to 330 degrees, leaving a 60 degree gap at the right, and
        // the arrowhead sits at its upper end, near (19, 8).
        p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 300 * 16);
        p.drawPolyline(QPolygonF({{20, 4}, {20, 9}, {15, 9}}));
    } else if (s == u"document"_s || s == u"long-receipt"_s) {
        p.drawPolygon(QPolygonF({{6, 3}, {15, 3}, {19, 7}, {19, 21}, {6, 21}}));
        for (int y : {10, 14, 18})
            p.drawLine(QPointF(9, y), QPointF(16, y));
    } else if (s == u"people"_s || s == u"person"_s) {
        p.drawEllipse(QRectF(8, 3, 8, 8));
        // Only the upper half of the ellipse is drawn: its box reaches down to 29, outside the
        // grid, but the shoulders end at its middle, y = 21.
        p.drawArc(QRectF(4, 13, 16, 16), 0, 180 * 16);
        if (s == u"people"_s)
            p.drawArc(QRectF(16, 11, 7, 10), 0, 180 * 16);
    } else if (s == u"inventory-box"_s) {
        p.drawRect(QRectF(3, 4, 18, 5));
        p.drawRect(QRectF(5, 9, 14, 11));
        p.drawLine(QPointF(10, 13), QPointF(14, 13));
    } else if (s == u"category-shapes"_s) {
        p.drawEllipse(QRectF(3, 3, 8, 8));
        p.drawRect(QRectF(13, 3, 8, 8));
        p.drawPolygon(QPolygonF({{7, 13}, {11, 21}, {3, 21}}));
        p.drawEllipse(QRectF(13, 13, 8, 8));
    } else if (s == u"wallet"_s) {
        p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
        p.drawRect(QRectF(14, 11, 7, 4));
    } else if (s == u"search-list"_s) {
        for (int y : {6, 11, 16})
            p.drawLine(QPointF(3, y), QPointF(10, y));
        p.drawEllipse(QRectF(12, 8, 7, 7));
        p.drawLine(QPointF(18, 14), QPointF(21, 18));
    } else if (s == u"window"_s) {
        p.drawRect(QRectF(3, 4, 18, 16));
        p.drawLine(QPointF(3, 8), QPointF(21, 8));
    } else if (s == u"bank-building"_s) {
        p.drawPolygon(QPolygonF({{3, 8}, {12, 3}, {21, 8}}));
        for (int x : {6, 10, 14, 18})
            p.drawLine(QPointF(x, 10), QPointF(x, 18));
        p.drawLine(QPointF(3, 20), QPointF(21, 20));
    } else if (s.startsWith(u"thumb-"_s)) {
        // A hand with its thumb raised, at the left its cuff; the down thumb is the same turned
        // over. "-filled" marks a choice made.
        if (s.endsWith(u"-filled"_s))
            p.setBrush(p.pen().color());
        if (s.startsWith(u"thumb-down"_s)) {
            // Mirrors top to bottom within the grid: y becomes 24 - y, so the thumb's tip at 3.5
            // lands at 20.5. The translate must come first, or the flipped shape would fall above
            // the pixmap.
            p.translate(0, 24);
            p.scale(1, -1);
        }
        p.drawRoundedRect(QRectF(2.5, 10, 3.5, 11), 1, 1);
        QPainterPath hand;
        hand.moveTo(8.5, 10.5);
        hand.lineTo(11.5, 3.5);
        hand.quadTo(14.2, 3, 14.2, 6);
        hand.lineTo(13.6, 9);
        hand.lineTo(18.8, 9);
        hand.quadTo(21.3, 9.3, 20.8, 11.8);
        hand.lineTo(19.5, 19);
        hand.quadTo(19.1, 21, 17, 21);
        hand.lineTo(8.5, 21);
        hand.closeSubpath();
        p.drawPath(hand);
    } else if (s == u"stopwatch"_s) {
        p.drawEllipse(QRectF(4.5, 6.5, 15, 15));
        p.drawLine(QPointF(10, 2.5), QPointF(14, 2.5));
        p.drawLine(QPointF(12, 2.5), QPointF(12, 6.5));
        p.drawLine(QPointF(18, 6), QPointF(19.5, 7.5));
        p.drawLine(QPointF(12, 14), QPointF(14.5, 10.5));
    } else if (s == u"history-clock"_s) {
        p.drawEllipse(QRectF(4, 4, 16, 16));
        p.drawPolyline(QPolygonF({{12, 7}, {12, 12}, {15, 14}}));
    } else if (s == u"point-of-sale"_s) {
        p.drawRect(QRectF(4, 9, 16, 11));
        p.drawRect(QRectF(7, 3, 10, 6));
        p.drawLine(QPointF(8, 14), QPointF(16, 14));
    } else if (s == u"delivery-truck"_s) {
        p.drawRect(QRectF(2, 6, 12, 10));
        p.drawPolyline(QPolygonF({{14, 9}, {19, 9}, {22, 13}, {22, 16}, {14, 16}}));
        p.drawEllipse(QRectF(5, 16, 4, 4));
        p.drawEllipse(QRectF(16, 16, 4, 4));
    } else if (s == u"calendar"_s) {
        p.drawRect(QRectF(3, 5, 18, 16));
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
    } else if (s == u"kanban-board"_s) {
        p.drawRect(QRectF(3, 4, 5, 16));
        p.drawRect(QRectF(10, 4, 5, 11));
        p.drawRect(QRectF(17, 4, 4, 7));
    } else if (s == u"assistant"_s) {
        p.drawRoundedRect(QRectF(3, 5, 18, 13), 4, 4);
        // The tail starts and ends on the bubble's lower edge, y = 18, so the two outlines join.
        p.drawPolyline(QPolygonF({{8, 18}, {7, 22}, {12, 18}}));
        // A point is painted as a round dot as wide as the pen, thanks to the round cap.
        p.drawPoint(QPointF(8, 11.5));
        p.drawPoint(QPointF(12, 11.5));
        p.drawPoint(QPointF(16, 11.5));
    } else if (s == u"help"_s) {
        p.drawEllipse(QRectF(3, 3, 18, 18));
        // Starts at the bottom of the circle, (12, 13), and runs counter-clockwise over the right
        // and the top to the left, (9, 10), which gives the hook of the question mark.
        p.drawArc(QRectF(9, 7, 6, 6), -90 * 16, 270 * 16);
        p.drawPoint(QPointF(12, 17));
    } else if (s == u"key"_s) {
        p.drawEllipse(QRectF(3, 8, 8, 8));
        p.drawLine(QPointF(11, 12), QPointF(21, 12));
        p.drawLine(QPointF(18, 12), QPointF(18, 16));
    } else if (s == u"settings"_s) {
        // A gear: eight teeth around a ring with a hole.
        for (int i = 0; i < 8; ++i) {
            // Each tooth turns from an unrotated painter; without save and restore the angles
            // would add up. For i = 2 the turn is 90 degrees, and the tooth's outer end goes from
            // (12, 2) to (22, 12).
            p.save();
            p.translate(12, 12);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, -7), QPointF(0, -10));
            p.restore();
        }
        p.drawEllipse(QRectF(5, 5, 14, 14));
        p.drawEllipse(QRectF(9.5, 9.5, 5, 5));
    } else if (s == u"open-external"_s) {
        p.drawPolyline(QPolygonF({{11, 5}, {5, 5}, {5, 19}, {19, 19}, {19, 13}}));
        p.drawPolyline(QPolygonF({{14, 4}, {20, 4}, {20, 10}}));
        p.drawLine(QPointF(20, 4), QPointF(11, 13));
    } else if (s == u"printer"_s) {
        p.drawPolyline(QPolygonF({{7, 9}, {7, 3}, {17, 3}, {17, 9}}));
        p.drawRoundedRect(QRectF(3, 9, 18, 8), 1.5, 1.5);
        p.drawRect(QRectF(7, 14, 10, 7));
    } else if (s == u"pdf-file"_s) {
        // One stroke draws the outline and then the folded corner: it returns to (14, 3) and goes
        // on through (14, 7) to (18, 7).
        p.drawPolyline(QPolygonF({{14, 3}, {6, 3}, {6, 21}, {18, 21}, {18, 7}, {14, 3}, {14, 7}, {18, 7}}));
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
        p.drawLine(QPointF(9, 16), QPointF(15, 16));
    } else if (s == u"mail"_s) {
        p.drawRoundedRect(QRectF(3, 6, 18, 12), 1.5, 1.5);
        p.drawPolyline(QPolygonF({{3, 7}, {12, 13}, {21, 7}}));
    } else if (s == u"lock"_s) {
        p.drawRoundedRect(QRectF(5, 11, 14, 10), 1.5, 1.5);
        // The half arc ends at the middle of its box, y = 10, so two short lines carry the shackle
        // down to the body at 11.
        p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
        p.drawLine(QPointF(8, 10), QPointF(8, 11));
        p.drawLine(QPointF(16, 10), QPointF(16, 11));
        p.drawLine(QPointF(12, 15), QPointF(12, 17));
    } else if (s == u"eye"_s || s == u"eye-off"_s) {
        QPainterPath lid;
        lid.moveTo(2, 12);
        // A quadratic curve goes only halfway to its control point: with the control at y = 2 the
        // lid peaks at 7, and the lower one reaches 17, leaving room for the iris from 9 to 15.
        lid.quadTo(12, 2, 22, 12);
        lid.quadTo(12, 22, 2, 12);
        p.drawPath(lid);
        p.drawEllipse(QRectF(9, 9, 6, 6));
        if (s == u"eye-off"_s)
            p.drawLine(QPointF(4, 20), QPointF(20, 4));
    } else if (s == u"pencil"_s) {
        p.drawPolygon(QPolygonF({{4, 20}, {5, 15}, {16, 4}, {20, 8}, {9, 19}}));
        p.drawLine(QPointF(13, 7), QPointF(17, 11));
    } else if (s == u"close"_s) {
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (s == u"link"_s) {
        p.drawRoundedRect(QRectF(2, 8, 11, 8), 4, 4);
        p.drawRoundedRect(QRectF(11, 8, 11, 8), 4, 4);
    } else if (s == u"back"_s) {
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({{10, 6}, {4, 12}, {10, 18}}));
    } else if (s == u"chevron-down"_s) {
        p.drawPolyline(QPolygonF({{6, 9}, {12, 15}, {18, 9}}));
    } else if (s == u"search"_s) {
        p.drawEllipse(QRectF(4, 4, 12, 12));
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
    } else if (s == u"barcode"_s) {
        for (qreal x : {4.0, 7.0, 11.0, 13.0, 17.0, 20.0})
            p.drawLine(QPointF(x, 5), QPointF(x, 19));
    } else if (s == u"map-pin"_s) {
        QPainterPath pin;
        pin.moveTo(12, 21);
        // The two cubics mirror each other around x = 12; each bulges to about 6.75 or 17.25 at y
        // = 9, not out to its control points.
        pin.cubicTo(5, 13, 5, 3, 12, 3);
        pin.cubicTo(19, 3, 19, 13, 12, 21);
        p.drawPath(pin);
        p.drawEllipse(QRectF(9.5, 7.5, 5, 5));
    } else if (s == u"paperclip"_s) {
        QPainterPath clip;
        clip.moveTo(16, 9);
        clip.lineTo(16, 17);
        // Negative sweeps run clockwise. Each arc begins exactly where the line before it ended,
        // here (16, 17), and leaves at (8, 17); arcTo would otherwise add a connecting line.
        clip.arcTo(QRectF(8, 13, 8, 8), 0, -180);
        clip.lineTo(8, 5);
        clip.arcTo(QRectF(8, 2, 6, 6), 180, -180);
        clip.lineTo(14, 15);
        clip.arcTo(QRectF(11, 13.5, 3, 3), 0, -180);
        clip.lineTo(11, 8);
        p.drawPath(clip);
    } else {
        // An unknown or empty subject gets a plain circle, so a mistyped name still shows an icon.
        p.drawEllipse(QRectF(5, 5, 14, 14));
    }
}

} // namespace

// Returns an icon holding a 24 and a 48 pixel pixmap, both 24 units wide in layout, so
// high-density screens get a sharp drawing.
QIcon vlLineIcon(const QString &subject, const QColor &color)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(24 * scale, 24 * scale);
        // Set before the painter opens, so that it works in units, not pixels: at scale 2, x = 12
        // falls on pixel 24 and the 1.8 pen is 3.6 pixels wide.
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap's content is undefined until it is filled.
        pixmap.fill(Qt::transparent);
        // A new painter for each scale: a transform kept from the first pass would flip the down
        // thumb back up in the second.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        drawSubject(p, subject);
        // Painting has to end before the icon takes the pixmap, which must not be copied while a
        // painter is active on it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
