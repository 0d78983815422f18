/*
 * Draws a three-quarter arc and turns it with a timer that runs only between the show and hide
 * events.
 */
#include "vl_busy_ring.h"

#include <QPainter>
#include <QTimerEvent>

VlBusyRing::VlBusyRing(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void VlBusyRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::ButtonText), 3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt counts sixteenths of a degree, anticlockwise when positive, so the negated angle turns
    // the arc clockwise.
    p.drawArc(rect().adjusted(3, 3, -3, -3), -_angle * 16, 270 * 16);
}

void VlBusyRing::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _timer)
        return;
    // At 24 degrees per 40 ms tick, a full turn takes 15 ticks, nominally 600 ms.
    _angle = (_angle + 24) % 360;
    update();
}

void VlBusyRing::showEvent(QShowEvent *)
{
    if (!_timer)
        _timer = startTimer(40);
}

void VlBusyRing::hideEvent(QHideEvent *)
{
    if (_timer)
        killTimer(_timer);
    _timer = 0;
}
