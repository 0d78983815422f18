/*
 * Paints the status, name, tax and address cells of one list row straight into rectangles handed
 * in by the caller. Values are read from the row through the Entity helpers, turned into pictures
 * or single lines of text and drawn from the left, a picture or code pushing the text after it to
 * the right. Pictures go through the application-wide QPixmapCache, keyed by name and by size or
 * density, so a repaint can reuse them. The two width methods repeat the measures used while
 * painting and must change together with them.
 */
#include "entities/ui/entity_cells_painter.h"

#include "entities/entity_list_cells.h"
#include "foundation/formats/vl_outside_text.h"

#include <QColor>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

using namespace Qt::StringLiterals;

namespace {

// Scales the picture to fit inside the size with its proportions kept, so the result can be
// narrower or lower than asked. A file that cannot be loaded gives a null pixmap, which
// paintIdentity answers with a plain disc.
QPixmap asset(const QString &path, const QSize &size)
{
    // The size is part of the key, so one path asked for in two sizes gives two entries, for
    // example "path@15x15".
    const QString key = path + u'@' + QString::number(size.width()) + u'x' + QString::number(size.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap(path);
    if (!pixmap.isNull())
        pixmap = pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QColor statusColour(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

// A round badge of the given colour with a white check mark.
void paintCheck(QPainter &p, double s, QColor fill)
{
    p.setBrush(fill);
    p.setPen(Qt::NoPen);
    // The half-pixel inset keeps the smoothed edge inside the image: at 16 the disc runs from 0.5
    // to 15.5.
    p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    QPen pen(Qt::white, s * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{QPointF(s * 0.27, s * 0.52), QPointF(s * 0.44, s * 0.69), QPointF(s * 0.74, s * 0.34)});
}

// Open documents: a sheet with a folded corner and two lines of text.
void paintDocument(QPainter &p, double s)
{
    // The coordinates are fractions of s, so one shape serves every pixel size: at 16 the sheet
    // spans 3.2 to 13.12 across, with a pen 1.28 wide.
    const QColor blue = statusColour(0x1E63D6);
    QPainterPath sheet;
    sheet.moveTo(s * 0.2, s * 0.06);
    sheet.lineTo(s * 0.62, s * 0.06);
    sheet.lineTo(s * 0.82, s * 0.26);
    sheet.lineTo(s * 0.82, s * 0.94);
    sheet.lineTo(s * 0.2, s * 0.94);
    sheet.closeSubpath();
    p.setPen(QPen(blue, s * 0.08));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setPen(QPen(blue, s * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.34, s * 0.5), QPointF(s * 0.68, s * 0.5));
    p.drawLine(QPointF(s * 0.34, s * 0.7), QPointF(s * 0.68, s * 0.7));
}

// Documents in debt: an amber warning triangle with an exclamation mark.
void paintDebt(QPainter &p, double s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(statusColour(0xF29900));
    p.drawPolygon(QPolygonF{QPointF(s * 0.5, s * 0.05), QPointF(s * 0.97, s * 0.92), QPointF(s * 0.03, s * 0.92)});
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(s * 0.44, s * 0.32, s * 0.12, s * 0.34), s * 0.05, s * 0.05);
    p.drawEllipse(QRectF(s * 0.43, s * 0.72, s * 0.14, s * 0.14));
}

// Overdue documents: a red disc with a white cross.
void paintOverdue(QPainter &p, double s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(statusColour(0xD32F2F));
    p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    p.setPen(QPen(Qt::white, s * 0.14, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.32, s * 0.32), QPointF(s * 0.68, s * 0.68));
    p.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.32, s * 0.68));
}

// Time without invoicing: a clock face filled by a quarter per 30 days, from green to red.
void paintBand(QPainter &p, double s, int days)
{
    static const QRgb colours[] = {0x2E7D32, 0xC0CA33, 0xF9A825, 0xEF6C00, 0xC62828};
    // Whole periods of 30 days, held to the five colours: 45 days give step 1, 120 and more give
    // step 4, and a negative count gives 0.
    const int step = qBound(0, days / 30, 4);
    const QColor colour = statusColour(colours[step]);
    const QRectF face(s * 0.08, s * 0.08, s * 0.84, s * 0.84);
    p.setPen(QPen(colour, s * 0.1));
    p.setBrush(Qt::white);
    p.drawEllipse(face);
    if (step > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // Qt counts angles in sixteenths of a degree from three o'clock, anticlockwise. The pie
        // therefore starts at 90 * 16, twelve o'clock, and its negative span runs clockwise: step
        // 3 fills 270 degrees.
        p.drawPie(face, 90 * 16, -step * 90 * 16);
    }
    // At step 0 the face is still white, so a white hand would not show and the band's colour is
    // used.
    p.setPen(QPen(step == 0 ? colour : QColor(Qt::white), s * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.5, s * 0.24));
}

void drawElided(QPainter &painter, const QRect &rect, const QString &text, const QFont &font,
                Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeft)
{
    // The font stays set on the painter afterwards; a caller that needs the old one saves and
    // restores around the call, as paintAddress does.
    painter.setFont(font);
    // The server's text as one line of outside text, then cut to the cell.
    painter.drawText(rect, int(align), vlOutsideLine(text, font, rect.width()));
}

} // namespace

// Counts 16 for each icon and 4 between neighbours, the same step of 20 that paintStatusIcons
// takes: three icons need 56. No icons is a case of its own, as the formula would give -4.
int EntityCellsPainter::statusIconsWidth(const VlRow &row)
{
    const int n = int(EntityStatusIcons::icons(row).size());
    return n == 0 ? 0 : n * 16 + (n - 1) * 4;
}

QImage EntityCellsPainter::flagPicture(const QString &code, qreal ratio)
{
    const QString path = EntityTaxIdentity::flagAsset(code);
    if (path.isEmpty())
        return {};
    // The 44 x 32 picture on dense screens, so the flag stays sharp there.
    const bool dense = ratio >= 1.5;
    // The dense picture's name is made by replacing the last four characters, so the asset path
    // must end in a three-letter extension such as ".png".
    QImage image(dense ? path.chopped(4) + u"@2x.png"_s : path);
    if (!image.isNull())
        image.setDevicePixelRatio(dense ? 2 : 1);
    return image;
}

QImage EntityCellsPainter::statusPicture(const QString &asset, int size)
{
    // A new QImage holds undefined pixels, so it is filled with transparency before the shape is
    // drawn.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Keeps what lies between the last slash and the first dot, so "icons/45.png" gives "45". A
    // name that reads as a number is a count of days for paintBand; one not known below gets the
    // grey check.
    const QString name = asset.section(u'/', -1).section(u'.', 0, 0);
    const double s = size;
    bool isBand = false;
    const int days = name.toInt(&isBand);
    if (isBand)
        paintBand(p, s, days);
    else if (name == u"pic"_s)
        paintDocument(p, s);
    else if (name == u"marc_green"_s)
        paintCheck(p, s, statusColour(0x2E7D32));
    else if (name == u"marc"_s)
        paintDebt(p, s);
    else if (name == u"marc_blue"_s)
        paintCheck(p, s, statusColour(0x1E63D6));
    else if (name == u"x"_s)
        paintOverdue(p, s);
    else
        paintCheck(p, s, statusColour(0x9E9E9E));
    return image;
}

void EntityCellsPainter::paintStatusIcons(QPainter &painter, const QRect &rect, const VlRow &row)
{
    int x = rect.left();
    // The icons are not clipped to the rectangle: a cell narrower than statusIconsWidth would have
    // them run into its neighbour.
    const int y = rect.center().y() - 8;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Icons are drawn at the device's own resolution, 24 pixels at a ratio of 1.5, then placed in
    // a 16 x 16 logical square. The pixel count is in the key so that screens of different density
    // do not share a picture.
    const int pixels = qRound(16 * ratio);
    for (const auto &icon : EntityStatusIcons::icons(row)) {
        const QString key = u"entity-status:"_s + icon.asset + u'@' + QString::number(pixels);
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
            pixmap = QPixmap::fromImage(statusPicture(icon.asset, pixels));
            QPixmapCache::insert(key, pixmap);
        }
        painter.drawPixmap(QRect(x, y, 16, 16), pixmap);
        x += 20;
    }
}

void EntityCellsPainter::paintIdentity(QPainter &painter, const QRect &rect, const VlRow &row, const QFont &base)
{
    QRect r = rect;
    const auto colour = EntityIdentity::colour(row);
    if (colour != EntityIdentity::Colour::None) {
        const QRect mark(r.left(), r.center().y() - 7, 15, 15);
        const QPixmap pixmap = asset(EntityIdentity::colourAsset(colour), {15, 15});
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // Black is drawn as a disc even when its picture loads; the other colours fall back to one
        // only when theirs does not.
        if (colour == EntityIdentity::Colour::Black || pixmap.isNull()) {
            static const QHash<int, QColor> fills{{int(EntityIdentity::Colour::Black), Qt::black},
                                                  {int(EntityIdentity::Colour::Blue), QColor(0x1e, 0x63, 0xd6)},
                                                  {int(EntityIdentity::Colour::Red), QColor(0xd3, 0x2f, 0x2f)},
                                                  {int(EntityIdentity::Colour::Green), QColor(0x2e, 0x7d, 0x32)},
                                                  {int(EntityIdentity::Colour::Yellow), QColor(0xf9, 0xa8, 0x25)}};
            painter.setBrush(fills.value(int(colour)));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(mark);
        } else {
            painter.drawPixmap(mark.topLeft(), pixmap);
        }
        // Must come before the name is drawn: with the disc's NoPen still set, drawText would
        // paint nothing.
        painter.restore();
        r.setLeft(r.left() + 15 + 6);
    }
    QFont bold = base;
    bold.setWeight(QFont::DemiBold);
    drawElided(painter, r, EntityIdentity::name(row), bold);
}

void EntityCellsPainter::paintTaxIdentity(QPainter &painter, const QRect &rect, const VlRow &row, const QFont &base)
{
    QRect r = rect;
    // A country code is two letters: what is longer is not one, and is held to a few.
    const QString code = vlOutsideLine(EntityTaxIdentity::countryCode(row), 8);
    if (!code.isEmpty()) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // The density switch at 1.5 is the one flagPicture uses, so each cached flag matches the
        // picture file it came from.
        const QString key = u"entity-flag:"_s + code + (ratio >= 1.5 ? u"@2x"_s : QString());
        QPixmap flag;
        if (!QPixmapCache::find(key, &flag)) {
            flag = QPixmap::fromImage(flagPicture(code, ratio));
            QPixmapCache::insert(key, flag);
        }
        if (!flag.isNull()) {
            painter.drawPixmap(QRect(r.left(), r.center().y() - 8, 22, 16), flag);
            r.setLeft(r.left() + 22 + 6);
        } else {
            QFont small = base;
            small.setPixelSize(12);
            const int w = QFontMetrics(small).horizontalAdvance(code);
            // One spare pixel keeps the code from being cut at exactly its own measured width.
            drawElided(painter, QRect(r.left(), r.top(), w + 1, r.height()), code, small);
            r.setLeft(r.left() + w + 6);
        }
    }
    drawElided(painter, r, EntityTaxIdentity::vatNumber(row), base);
}

// Follows paintTaxIdentity part by part. With a flag and a number measuring 80, it gives 80 + 1 +
// 22 + 6 = 109, and painting into that leaves 81 for the number.
int EntityCellsPainter::taxIdentityWidth(const VlRow &row, const QFont &base)
{
    // Measured as painted: one line of the server's text.
    int width = QFontMetrics(base).horizontalAdvance(vlOutsideLine(EntityTaxIdentity::vatNumber(row))) + 1;
    const QString code = vlOutsideLine(EntityTaxIdentity::countryCode(row), 8);
    if (!code.isEmpty()) {
        QFont small = base;
        small.setPixelSize(12);
        width += (EntityTaxIdentity::flagAsset(code).isEmpty() ? QFontMetrics(small).horizontalAdvance(code) : 22) + 6;
    }
    return width;
}

void EntityCellsPainter::paintAddress(QPainter &painter, const QRect &rect, const VlRow &row, const QFont &base)
{
    QFont small = base;
    small.setPixelSize(12);
    painter.save();
    painter.setPen(QColor(0x6b, 0x72, 0x80));
    QStringList lines;
    // An empty part is dropped instead of leaving a blank line, so a single remaining line sits in
    // the middle of the cell.
    for (const QString &line : {EntityIdentity::address(row), EntityIdentity::locality(row)})
        if (!line.isEmpty())
            lines.append(line);
    const int lineHeight = QFontMetrics(small).height();
    // Centres the block as a whole: two lines of 15 start 15 above the centre. Lines taller
    // together than the cell spill over equally above and below.
    int y = rect.center().y() - (lineHeight * int(lines.size())) / 2;
    for (const QString &line : lines) {
        drawElided(painter, QRect(rect.left(), y, rect.width(), lineHeight), line, small);
        y += lineHeight;
    }
    painter.restore();
}
