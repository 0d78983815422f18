/*
 * Shows a page of fixed design size as one scaled item in a graphics scene. Controls are children
 * of the canvas widget, embed() hands that widget to the scene, and fit() scales the view as a
 * whole, so the controls keep their design coordinates whatever the window size. Both place() and
 * resizeEvent() end in fit().
 */
#include "classic_canvas_view.h"

#include "classic_art.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QResizeEvent>

namespace {

// The page background, painted at design size under every control.
class Canvas : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        ClassicArt::paintBase(p, QRectF(0, 0, ClassicArt::canvasWidth, ClassicArt::canvasHeight));
    }
};

} // namespace

ClassicCanvasView::ClassicCanvasView(QWidget *parent) : QGraphicsView(new QGraphicsScene, parent), _canvas(new Canvas)
{
    scene()->setParent(this);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundBrush(QColor(0x3a, 0x3d, 0x42));
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_AcceptTouchEvents);
    _canvas->setFixedSize(int(ClassicArt::canvasWidth), int(ClassicArt::canvasHeight));
    scene()->setSceneRect(0, 0, ClassicArt::canvasWidth, ClassicArt::canvasHeight);
}

void ClassicCanvasView::embed()
{
    // The scene accepts only a widget without a parent, and owns the canvas through its proxy from
    // here on.
    scene()->addWidget(_canvas);
}

void ClassicCanvasView::place(const QRect &rect)
{
    setGeometry(rect);
    fit(rect.size());
}

void ClassicCanvasView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    fit(event->size());
}

void ClassicCanvasView::fit(const QSize &size)
{
    // One uniform scale that fits the whole page, centred (fitInView would leave a margin).
    const double s = qMin(size.width() / ClassicArt::canvasWidth, size.height() / ClassicArt::canvasHeight);
    // With a 970 x 600 page, a view of 1940 x 900 gives ratios of 2 and 1.5, so the scale is 1.5.
    // A view with a zero side gives 0, and the former transform is kept because a zero scale
    // cannot be inverted.
    if (s > 0) {
        setTransform(QTransform::fromScale(s, s));
        centerOn(sceneRect().center());
    }
}
