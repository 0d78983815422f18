#pragma once

#include "foundation/formats/vl_text_fit.h"

#include <QWidget>

class QMovie;

// The start-up picture shown while the translation catalogues load (and while the
// sign-in screen reads its configuration).
class AppStartupSplash : public QWidget
{
    Q_OBJECT
public:
    explicit AppStartupSplash(QString title = QStringLiteral("Velmora Pardeno"), QWidget *parent = nullptr);

    const QString &title() const { return _title; }
    // Where the title band and the animation sit for the current size (tests).
    QRectF bandRect() const;
    QRectF animationRect() const;
    // How the title sits in its band: the program's one fitting, from a size set by the height.
    VlTextFit::Fit titleFit() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The picture and the animation are decoded when the splash is first painted: most
    // start-ups replace it before it ever reaches the screen.
    void loadPictures();

    QString _title;
    QPixmap _art;
    QMovie *_movie = nullptr;
};
