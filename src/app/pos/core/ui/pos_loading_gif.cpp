/*
 * Paints frames copied out of a QMovie, so a stopped movie leaves the last one on screen. Each
 * frameChanged signal reaches takeFrame, which stores the image and asks for a repaint; paintEvent
 * then draws the stored image inside pictureRect. Showing and hiding the widget run and pause the
 * movie.
 */
#include "pos/core/ui/pos_loading_gif.h"

#include <QMovie>
#include <QPainter>
#include <QtMath>

using namespace Qt::StringLiterals;

QString PosLoadingGif::assetPath()
{
    return u":/assets/classic/pos_loading_paga.gif"_s;
}

PosLoadingGif::PosLoadingGif(qreal size, QWidget *parent) : QWidget(parent), _size(qMax<qreal>(0, size))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    _movie = new QMovie(assetPath(), QByteArray(), this);
    _movie->setCacheMode(QMovie::CacheAll);
    connect(_movie, &QMovie::frameChanged, this, &PosLoadingGif::takeFrame);
}

PosLoadingGif::~PosLoadingGif() = default;

void PosLoadingGif::setPictureSize(qreal size)
{
    size = qMax<qreal>(0, size);
    // qFuzzyCompare is unreliable against zero, and a size of 0 is allowed, so both sides are
    // shifted by 1.
    if (qFuzzyCompare(size + 1, _size + 1))
        return;
    _size = size;
    updateGeometry();
    reload();
}

void PosLoadingGif::reload()
{
    // The frame held stays painted until the restarted animation delivers its first one.
    _movie->stop();
    // While hidden the movie stays stopped; showEvent then starts it from the first frame.
    if (isVisible())
        _movie->start();
    update();
}

void PosLoadingGif::takeFrame()
{
    const QImage image = _movie->currentImage();
    if (image.isNull())
        return;
    _frame = image;
    update();
}

QRectF PosLoadingGif::pictureRect() const
{
    const QSizeF frame = _frame.isNull() ? QSizeF(_movie->currentImage().size()) : QSizeF(_frame.size());
    QSizeF fitted(_size, _size);
    // A 200 x 100 frame at size 430 becomes 430 x 215; with no frame known, the full square is
    // answered.
    if (frame.width() > 0 && frame.height() > 0)
        fitted = frame.scaled(fitted, Qt::KeepAspectRatio);
    const QPointF centre = QRectF(rect()).center();
    return {centre.x() - fitted.width() / 2, centre.y() - fitted.height() / 2, fitted.width(), fitted.height()};
}

QSize PosLoadingGif::sizeHint() const
{
    const int side = qCeil(_size);
    return {side, side};
}

void PosLoadingGif::paintEvent(QPaintEvent *)
{
    if (_frame.isNull())
        return;
    QPainter painter(this);
    painter.setOpacity(kOpacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), _frame);
}

void PosLoadingGif::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // start() also resumes a movie that hideEvent paused, at the frame it had reached.
    if (_movie->state() != QMovie::Running)
        _movie->start();
}

void PosLoadingGif::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _movie->setPaused(true);
}
