/*
 * Shows a round picture loaded from an address, or a drawn person while there is none. Setting a
 * source clears the old picture, raises a generation counter and starts a detached coroutine. When
 * the fetch ends, its result is kept only if the widget still exists and the counter has not
 * moved. Painting uses just the stored image and the fixed size, so each change is followed by
 * update().
 */
#include "foundation/colours/ui/vl_user_image.h"

#include "foundation/colours/vl_user_image_url.h"
#include "foundation/colours/vl_user_picture_loader.h"
#include "foundation/formats/vl_plain_tool_tip.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

using namespace Qt::StringLiterals;

VlUserImage::VlUserImage(const QString &source, int size, const QString &semanticLabel, QWidget *parent)
    : QWidget(parent), _size(size)
{
    setFixedSize(size, size);
    setAccessibleName(semanticLabel);
    setAccessibleDescription(semanticLabel);
    setToolTip(vlPlainToolTip(semanticLabel));
    setSource(source);
}

void VlUserImage::setSource(const QString &source)
{
    _source = source;
    _picture = QImage();
    // Raised even when the new source has no usable address; otherwise a load still running for
    // the old source would put its picture back.
    ++_loadGeneration;
    _loading = false;
    update();
    startLoad();
}

void VlUserImage::startLoad()
{
    const auto url = vlUserImageUrl(_source);
    if (!url)
        return;
    _loading = true;
    // Asks for device pixels, to stay sharp on dense screens: size 40 at a ratio of 1.5 requests
    // 60.
    const int pixels = int(std::ceil(_size * devicePixelRatioF()));
    const quint64 generation = _loadGeneration;
    // The load must not outlive the widget nor overwrite a newer source.
    [](QPointer<VlUserImage> self, QUrl address, int width, quint64 gen) -> QCoro::Task<> {
        // The lambda captures nothing on purpose. Parameters are copied into the coroutine frame,
        // while captures would be lost with the temporary lambda at the end of the statement.
        QImage image;
        try {
            image = co_await VlUserPictureLoader::fetch(address, width);
        } catch (...) {
            // A failed fetch takes the same path as an empty one, so _loading is still reset and
            // loadFinished(false) is emitted.
            image = QImage();
        }
        // A load that has been overtaken ends silently; _loading now belongs to the newer one.
        if (!self || self->_loadGeneration != gen)
            co_return;
        self->_loading = false;
        self->_picture = image;
        self->update();
        Q_EMIT self->loadFinished(!image.isNull());
    }(QPointer<VlUserImage>(this), *url, pixels, generation);
}

void VlUserImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, _size, _size);
    QPainterPath clip;
    clip.addEllipse(circle);
    p.setClipPath(clip);
    if (!_picture.isNull()) {
        // Cover the circle, cropping the longer side.
        const QSizeF scaled = QSizeF(_picture.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        // A 200 x 100 picture in a circle of 40 becomes 80 x 40, placed at x = -20, so 20 pixels
        // are clipped on each side.
        const QRectF target(circle.center().x() - scaled.width() / 2, circle.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        p.drawImage(target, _picture);
        return;
    }
    p.fillPath(clip, Qt::white);
    // Person outline, 0.6 of the diameter: a head and the shoulders.
    const double icon = 0.6 * _size;
    // Centres the icon's box: size 40 gives a box of 24 starting at 8. The points below are
    // fractions of that box, so the figure scales with the widget.
    const QPointF origin((_size - icon) / 2, (_size - icon) / 2);
    QPen pen(QColor(0x80, 0x93, 0x9A), qMax(1.0, icon / 14));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(origin.x() + icon * 0.32, origin.y() + icon * 0.08, icon * 0.36, icon * 0.36));
    QPainterPath shoulders;
    shoulders.moveTo(origin.x() + icon * 0.12, origin.y() + icon * 0.92);
    shoulders.cubicTo(origin.x() + icon * 0.12, origin.y() + icon * 0.55, origin.x() + icon * 0.88,
                      origin.y() + icon * 0.55, origin.x() + icon * 0.88, origin.y() + icon * 0.92);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
}
