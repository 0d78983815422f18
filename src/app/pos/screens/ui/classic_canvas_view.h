#pragma once

#include <QGraphicsView>

// The fixed 970 x 600 page of the classic POS screens inside a view that scales it as a whole,
// keeping its proportions, centred on a dark background. Controls are made on canvas() at
// their design places; embed() puts the page in the view once they exist.
class ClassicCanvasView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit ClassicCanvasView(QWidget *parent = nullptr);

    QWidget *canvas() const { return _canvas; }
    void embed();
    // Takes the rectangle in its parent and fits the page into it at once (a hidden view gets
    // its resize events only when shown).
    void place(const QRect &rect);
    // The uniform scale that fits the page into the view's size.
    double scale() const { return transform().m11(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit(const QSize &size);

    QWidget *_canvas;
};
