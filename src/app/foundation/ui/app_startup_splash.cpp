/*
 * Paints a picture stretched over the widget, a pale band with the title and a translucent
 * animation in the middle. Positions are worked out from the current size at each paint, so a
 * resize needs no handling. The first paint loads the pictures; after that each movie frame
 * requests a repaint of the animation's square alone.
 */
#include "app_startup_splash.h"

#include <QMovie>
#include <QPainter>

using namespace Qt::StringLiterals;

AppStartupSplash::AppStartupSplash(QString title, QWidget *parent) : QWidget(parent), _title(std::move(title))
{
    setObjectName(u"app-startup-splash"_s);
}

void AppStartupSplash::loadPictures()
{
    // The movie pointer doubles as the mark that loading was done, even when a picture could not
    // be read.
    if (_movie)
        return;
    _art = QPixmap(u":/assets/classic/pos_loading_art_clean.png"_s);
    _movie = new QMovie(u":/assets/classic/pos_loading_paga.gif"_s, QByteArray(), this);
    connect(_movie, &QMovie::frameChanged, this, [this] { update(animationRect().toAlignedRect()); });
    _movie->start();
}

QRectF AppStartupSplash::bandRect() const
{
    const qreal w = width();
    const qreal h = height();
    // At 480 by 240 the band is at 120, 79 and measures 240 by 14.
    return QRectF(w / 4, h * 79 / 240, w / 2, h * 14 / 240);
}

QRectF AppStartupSplash::animationRect() const
{
    return QRectF((width() - 260) / 2.0, (height() - 260) / 2.0, 260, 260);
}

VlTextFit::Fit AppStartupSplash::titleFit() const
{
    QFont font = this->font();
    font.setWeight(QFont::ExtraBold);
    // Heights under 24 divide to 0, which is no valid pixel size, hence the minimum of 1.
    font.setPixelSize(qMax(1, height() / 24));
    return VlTextFit::fit(_title, font, bandRect().adjusted(4, 0, -4, 0).size());
}

void AppStartupSplash::paintEvent(QPaintEvent *)
{
    loadPictures();
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!_art.isNull())
        p.drawPixmap(rect(), _art);
    else
        p.fillRect(rect(), QColor(0xd9, 0xee, 0xf1));

    const QRectF band = bandRect();
    p.fillRect(band, QColor(0xfa, 0xfb, 0xfc));
    p.setPen(QColor(0x1b, 0x2b, 0x30));
    VlTextFit::draw(p, band.adjusted(4, 0, -4, 0), titleFit(), Qt::AlignCenter);

    const QPixmap frame = _movie->currentPixmap();
    if (!frame.isNull()) {
        p.setOpacity(0.86);
        p.drawPixmap(animationRect().toRect(), frame);
    }
}
