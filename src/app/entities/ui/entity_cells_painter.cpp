#include "entities/ui/entity_cells_painter.h"

#include "entities/entity_list_cells.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QColor>
#include <QHash>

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

void EntityCellsPainter::paintStatusIcons(QPainter &painter, const QRect &rect, const VlRow &row)
{
    int x = rect.left();
    const int y = rect.center().y() - 8;
    for (const auto &icon : EntityStatusIcons::icons(row)) {
        const QPixmap pixmap = asset(icon.asset, {16, 16});
        if (!pixmap.isNull()) {
            painter.drawPixmap(x, y, pixmap);
        } else {
            // Without the picture a small dot keeps the state visible.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(0x60, 0x7d, 0x8b));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRect(x + 3, y + 3, 10, 10));
            painter.restore();
        }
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
        const QPixmap flag = EntityTaxIdentity::isFlagCode(code) ? asset(EntityTaxIdentity::flagAsset(code), {22, 16})
                                                                 : QPixmap();
        if (!flag.isNull()) {
            painter.drawPixmap(r.left(), r.center().y() - flag.height() / 2, flag);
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
