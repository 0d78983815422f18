#pragma once

#include <QImage>
#include <QWidget>

class QMovie;

// The animated picture the point of sale lays over its screen while it is busy: a square of
// `size` pixels, the animation scaled to fit inside without cropping, at 80 % opacity, centred
// in the space it is given. It takes no mouse or touch input, so whatever lies below stays
// reachable, and it keeps showing the last frame while the picture reloads.
class PosLoadingGif : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kOpacity = 0.8;
    static QString assetPath();

    explicit PosLoadingGif(qreal size = 430, QWidget *parent = nullptr);
    ~PosLoadingGif() override;

    qreal pictureSize() const { return _size; }
    // A new size reloads the picture at that size; the frame on screen stays until the next one.
    void setPictureSize(qreal size);
    // Starts the animation again from its first frame; the frame on screen stays until then.
    void reload();

    QMovie *movie() const { return _movie; }
    // The frame painted now (null before the first one arrived).
    const QImage &currentFrame() const { return _frame; }
    // Where the picture is painted: the fitted frame, centred in the widget.
    QRectF pictureRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void takeFrame();

    qreal _size;
    QMovie *_movie = nullptr;
    QImage _frame;
};
