/*
 * Shows an article's picture above its name, or an icon in its place. The constructor starts one
 * asynchronous read through the shared cache; when it ends, the state moves from pending to loaded
 * or failed, the widget repaints and stateChanged is emitted. Painting depends only on that state
 * and the decoded image.
 */
#include "classic_cached_article_image.h"

#include "classic_art.h"
#include "classic_buttons.h"
#include "foundation/formats/vl_outside_text.h"
#include "pos/core/product_image_cache.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

constexpr double nameFontSize = 11; // the article name under its picture, bold

// A framed landscape: the picture placeholder; crossed out when there is no picture.
void paintPictureIcon(QPainter &p, const QRectF &area, bool crossed)
{
    // The icon scales with the shorter side: an area of 100 x 80 gives a side of 48 and a frame of
    // 48 x 38.4.
    const double side = qMin(area.width(), area.height()) * 0.6;
    const QRectF box(area.center().x() - side / 2, area.center().y() - side / 2, side, side * 0.8);
    p.save();
    p.setPen(QPen(QColor(0x6b, 0x76, 0x84), qMax(1.2, side / 18)));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, side / 10, side / 10);
    QPainterPath hills;
    hills.moveTo(box.left() + side * 0.1, box.bottom() - side * 0.12);
    hills.lineTo(box.left() + side * 0.38, box.top() + side * 0.38);
    hills.lineTo(box.left() + side * 0.58, box.top() + side * 0.56);
    hills.lineTo(box.left() + side * 0.72, box.top() + side * 0.44);
    hills.lineTo(box.right() - side * 0.1, box.bottom() - side * 0.12);
    p.drawPath(hills);
    p.drawEllipse(QPointF(box.right() - side * 0.26, box.top() + side * 0.22), side * 0.07, side * 0.07);
    if (crossed)
        p.drawLine(box.topLeft() + QPointF(-side * 0.06, -side * 0.06),
                   box.bottomRight() + QPointF(side * 0.06, side * 0.06));
    p.restore();
}

} // namespace

ClassicCachedArticleImage::ClassicCachedArticleImage(QString scope, QString address, QString name, QWidget *parent)
    : QWidget(parent), _scope(std::move(scope)), _address(std::move(address))
      // The server's name, held to a line before it is fitted at each paint.
      ,
      _name(vlOutsideLine(name))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _loadImage();
}

// The lambda captures nothing and takes its values as parameters, which are kept in the
// coroutine's own frame and so outlast this call. If the read finishes without suspending,
// stateChanged is emitted inside the constructor, before anyone can connect, so users should look
// at state() too.
void ClassicCachedArticleImage::_loadImage()
{
    // The read belongs to the shared cache: a tile that goes away does not cancel it.
    [](QPointer<ClassicCachedArticleImage> self, QString scope, QString address) -> QCoro::Task<> {
        QByteArray bytes;
        bool ok = true;
        try {
            bytes = co_await ProductImageCache::shared().load(scope, address);
        } catch (...) {
            // A failed read ends here and becomes a state; no exception leaves the coroutine.
            ok = false;
        }
        // The widget may have been deleted during the wait, so no member may be touched before
        // this check.
        if (!self)
            co_return;
        QImage image;
        // Bytes that arrive but do not decode, empty ones included, also count as failed.
        if (ok)
            ok = image.loadFromData(bytes);
        self->_picture = image;
        self->_state = ok ? State::loaded : State::failed;
        self->update();
        Q_EMIT self->stateChanged();
    }(QPointer<ClassicCachedArticleImage>(this), _scope, _address);
}

void ClassicCachedArticleImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF names = nameArea();
    const QRectF pictureArea(0, 0, width(), names.top());
    if (_state == State::loaded) {
        // The picture fills the area as far as its proportions allow: 200 x 100 in an area of 90 x
        // 60 becomes 90 x 45, with 7.5 free above and below.
        const QSizeF size = QSizeF(_picture.size()).scaled(pictureArea.size(), Qt::KeepAspectRatio);
        const QRectF target(pictureArea.center().x() - size.width() / 2, pictureArea.center().y() - size.height() / 2,
                            size.width(), size.height());
        p.drawImage(target, _picture);
    } else {
        paintPictureIcon(p, pictureArea, _state == State::failed);
    }
    ClassicButton::paintCaption(p, names, _name, nameFontSize, 2);
}

QRectF ClassicCachedArticleImage::nameArea() const
{
    // Capped at the widget's height, so on a very low tile the name takes all the room and the
    // picture area shrinks to zero instead of going negative.
    const double nameHeight = qMin<double>(height(), ClassicButton::captionHeight(nameFontSize, 2));
    return QRectF(0, height() - nameHeight, width(), nameHeight);
}
