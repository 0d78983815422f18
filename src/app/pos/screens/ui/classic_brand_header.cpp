/*
 * Paints the brand strip and the mark on it. The mark fills the logo outline twice, in white and
 * then in grey through the clip from nuvexaDetailsPath, so both paths must be built for the same
 * size. The strip repaints its own cut of the page background and recentres the mark on a resize.
 */
#include "classic_brand_header.h"

#include "classic_art.h"

#include <QPainter>

QPainterPath nuvexaDetailsPath(const QSizeF &size)
{
    QPainterPath path;
    // The diamonds start at x 35 and overlap the bar, which ends at 43; the default odd-even rule
    // would leave holes there.
    path.setFillRule(Qt::WindingFill);
    path.addRect(QRectF(0, 0, 43, 183));
    for (double y : {67.0, 103.0}) {
        path.addPolygon(QPolygonF{{52, y - 17}, {69, y}, {52, y + 17}, {35, y}, {52, y - 17}});
        path.closeSubpath();
    }
    const double s = size.width() / 198.0;
    QTransform t;
    // Qt applies the last call first, so points are scaled and then shifted. At 48 x 48, s is
    // about 0.242, the shape is 44.4 high and starts 1.8 down.
    t.translate(0, (size.height() - 183.0 * s) / 2.0);
    t.scale(s, s);
    return t.map(path);
}

ClassicNuvexaMark::ClassicNuvexaMark(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(48, 48);
}

void ClassicNuvexaMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = this->size();
    const QPainterPath logo = ClassicArt::logoPath(size);
    painter.fillPath(logo, Qt::white);
    painter.setClipPath(nuvexaDetailsPath(size));
    painter.fillPath(logo, QColor(0x8a, 0x92, 0x9c));
}

ClassicBrandHeader::ClassicBrandHeader(QWidget *parent)
    : QWidget(parent)
    , _mark(new ClassicNuvexaMark(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Decoration only: nothing here for assistive technology to read.
    setAccessibleName(QString());
    setAccessibleDescription(QString());
    resize(270, 70);
}

void ClassicBrandHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _mark->move(14, (height() - _mark->height()) / 2);
}

void ClassicBrandHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    // The page background as it lies behind the header's place at 300, 4.
    ClassicArt::paintBase(painter, QRectF(-300, -4, ClassicArt::canvasWidth, ClassicArt::canvasHeight));
}
