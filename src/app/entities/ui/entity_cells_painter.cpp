#include "entities/ui/entity_cells_painter.h"

#include "entities/entity_list_cells.h"

#include <QColor>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

using namespace Qt::StringLiterals;

namespace {

QPixmap asset(const QString &path, const QSize &size)
{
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
    p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    QPen pen(Qt::white, s * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{QPointF(s * 0.27, s * 0.52), QPointF(s * 0.44, s * 0.69), QPointF(s * 0.74, s * 0.34)});
}

// Open documents: a sheet with a folded corner and two lines of text.
void paintDocument(QPainter &p, double s)
{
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
    const int step = qBound(0, days / 30, 4);
    const QColor colour = statusColour(colours[step]);
    const QRectF face(s * 0.08, s * 0.08, s * 0.84, s * 0.84);
    p.setPen(QPen(colour, s * 0.1));
    p.setBrush(Qt::white);
    p.drawEllipse(face);
    if (step > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPie(face, 90 * 16, -step * 90 * 16);
    }
    p.setPen(QPen(step == 0 ? colour : QColor(Qt::white), s * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.5, s * 0.24));
}

// Flags drawn from their bands and crosses: the countries a shop here mostly invoices.
struct FlagDesign
{
    enum Kind { Vertical, Horizontal, NordicCross, SwissCross, Disc } kind;
    QList<QRgb> colours; // bands in order; for crosses and the disc: field, then mark (then inner mark)
    QList<int> weights;  // relative band sizes; empty means equal
};

const QHash<QString, FlagDesign> &flagDesigns()
{
    using K = FlagDesign::Kind;
    static const QHash<QString, FlagDesign> designs{
        {u"PT"_s, {K::Vertical, {0x006600, 0xFF0000}, {2, 3}}},
        {u"ES"_s, {K::Horizontal, {0xAA151B, 0xF1BF00, 0xAA151B}, {1, 2, 1}}},
        {u"FR"_s, {K::Vertical, {0x002395, 0xFFFFFF, 0xED2939}, {}}},
        {u"IT"_s, {K::Vertical, {0x009246, 0xFFFFFF, 0xCE2B37}, {}}},
        {u"IE"_s, {K::Vertical, {0x169B62, 0xFFFFFF, 0xFF883E}, {}}},
        {u"BE"_s, {K::Vertical, {0x000000, 0xFAE042, 0xED2939}, {}}},
        {u"RO"_s, {K::Vertical, {0x002B7F, 0xFCD116, 0xCE1126}, {}}},
        {u"DE"_s, {K::Horizontal, {0x000000, 0xDD0000, 0xFFCE00}, {}}},
        {u"NL"_s, {K::Horizontal, {0xAE1C28, 0xFFFFFF, 0x21468B}, {}}},
        {u"AT"_s, {K::Horizontal, {0xED2939, 0xFFFFFF, 0xED2939}, {}}},
        {u"LU"_s, {K::Horizontal, {0xED2939, 0xFFFFFF, 0x00A1DE}, {}}},
        {u"PL"_s, {K::Horizontal, {0xFFFFFF, 0xDC143C}, {}}},
        {u"HU"_s, {K::Horizontal, {0xCD2A3E, 0xFFFFFF, 0x436F4D}, {}}},
        {u"BG"_s, {K::Horizontal, {0xFFFFFF, 0x00966E, 0xD62612}, {}}},
        {u"LT"_s, {K::Horizontal, {0xFDB913, 0x006A44, 0xC1272D}, {}}},
        {u"EE"_s, {K::Horizontal, {0x0072CE, 0x000000, 0xFFFFFF}, {}}},
        {u"UA"_s, {K::Horizontal, {0x0057B7, 0xFFD700}, {}}},
        {u"RU"_s, {K::Horizontal, {0xFFFFFF, 0x0039A6, 0xD52B1E}, {}}},
        {u"DK"_s, {K::NordicCross, {0xC8102E, 0xFFFFFF}, {}}},
        {u"SE"_s, {K::NordicCross, {0x006AA7, 0xFECC00}, {}}},
        {u"FI"_s, {K::NordicCross, {0xFFFFFF, 0x002F6C}, {}}},
        {u"NO"_s, {K::NordicCross, {0xBA0C2F, 0xFFFFFF, 0x00205B}, {}}},
        {u"IS"_s, {K::NordicCross, {0x02529C, 0xFFFFFF, 0xDC1E35}, {}}},
        {u"CH"_s, {K::SwissCross, {0xDA291C, 0xFFFFFF}, {}}},
        {u"JP"_s, {K::Disc, {0xFFFFFF, 0xBC002D}, {}}},
        {u"BD"_s, {K::Disc, {0x006A4E, 0xF42A41}, {}}},
    };
    return designs;
}

void paintFlag(QPainter &p, const QRectF &r, const FlagDesign &d)
{
    p.save();
    p.setPen(Qt::NoPen);
    const auto colour = [&](int i) { return QColor::fromRgb(d.colours.value(i, d.colours.constLast())); };
    if (d.kind == FlagDesign::Vertical || d.kind == FlagDesign::Horizontal) {
        const bool vertical = d.kind == FlagDesign::Vertical;
        int total = 0;
        for (int i = 0; i < d.colours.size(); ++i)
            total += d.weights.value(i, 1);
        double at = 0;
        for (int i = 0; i < d.colours.size(); ++i) {
            const double share = double(d.weights.value(i, 1)) / total;
            p.setBrush(colour(i));
            if (vertical)
                p.drawRect(QRectF(r.left() + at * r.width(), r.top(), share * r.width() + 0.5, r.height()));
            else
                p.drawRect(QRectF(r.left(), r.top() + at * r.height(), r.width(), share * r.height() + 0.5));
            at += share;
        }
    } else {
        p.setBrush(colour(0));
        p.drawRect(r);
        p.setBrush(colour(1));
        const double h = r.height();
        if (d.kind == FlagDesign::NordicCross) {
            const double bar = h * 0.25;
            const double x = r.left() + r.width() * 0.33;
            p.drawRect(QRectF(x, r.top(), bar, h));
            p.drawRect(QRectF(r.left(), r.top() + (h - bar) / 2, r.width(), bar));
            if (d.colours.size() > 2) {
                p.setBrush(colour(2));
                const double inner = bar / 2;
                p.drawRect(QRectF(x + inner / 2, r.top(), inner, h));
                p.drawRect(QRectF(r.left(), r.top() + (h - inner) / 2, r.width(), inner));
            }
        } else if (d.kind == FlagDesign::SwissCross) {
            const QPointF c = r.center();
            p.drawRect(QRectF(c.x() - h * 0.1, c.y() - h * 0.32, h * 0.2, h * 0.64));
            p.drawRect(QRectF(c.x() - h * 0.32, c.y() - h * 0.1, h * 0.64, h * 0.2));
        } else {
            p.setRenderHint(QPainter::Antialiasing);
            const double d2 = h * 0.6;
            p.drawEllipse(QRectF(r.center().x() - d2 / 2, r.center().y() - d2 / 2, d2, d2));
        }
    }
    p.setPen(QPen(QColor(0, 0, 0, 50), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
}

void drawElided(QPainter &painter, const QRect &rect, const QString &text, const QFont &font,
                Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeft)
{
    painter.setFont(font);
    const QString elided = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(align), elided);
}

} // namespace

int EntityCellsPainter::statusIconsWidth(const VlRow &row)
{
    const int n = int(EntityStatusIcons::icons(row).size());
    return n == 0 ? 0 : n * 16 + (n - 1) * 4;
}

QImage EntityCellsPainter::flagPicture(const QString &code, const QSize &size)
{
    const auto design = flagDesigns().constFind(code);
    if (design == flagDesigns().cend())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintFlag(p, QRectF(QPointF(0, 0), QSizeF(size)), *design);
    return image;
}

QImage EntityCellsPainter::statusPicture(const QString &asset, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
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
    const int y = rect.center().y() - 8;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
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
    const QString code = EntityTaxIdentity::countryCode(row);
    if (!code.isEmpty()) {
        const QImage flag = flagPicture(code, {22, 16});
        if (!flag.isNull()) {
            painter.drawImage(QRect(r.left(), r.center().y() - 8, 22, 16), flag);
            r.setLeft(r.left() + 22 + 6);
        } else {
            QFont small = base;
            small.setPixelSize(12);
            const int w = QFontMetrics(small).horizontalAdvance(code);
            drawElided(painter, QRect(r.left(), r.top(), w + 1, r.height()), code, small);
            r.setLeft(r.left() + w + 6);
        }
    }
    drawElided(painter, r, EntityTaxIdentity::vatNumber(row), base);
}

void EntityCellsPainter::paintAddress(QPainter &painter, const QRect &rect, const VlRow &row, const QFont &base)
{
    QFont small = base;
    small.setPixelSize(12);
    painter.save();
    painter.setPen(QColor(0x6b, 0x72, 0x80));
    QStringList lines;
    for (const QString &line : {EntityIdentity::address(row), EntityIdentity::locality(row)})
        if (!line.isEmpty())
            lines.append(line);
    const int lineHeight = QFontMetrics(small).height();
    int y = rect.center().y() - (lineHeight * int(lines.size())) / 2;
    for (const QString &line : lines) {
        drawElided(painter, QRect(rect.left(), y, rect.width(), lineHeight), line, small);
        y += lineHeight;
    }
    painter.restore();
}
