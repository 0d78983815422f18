#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

// The box of the sign a key draws: its dark ink (the key's face and frame are light), as the key
// shows itself, in pixels. Empty when the key draws no sign.
inline QRect keySignInk(QWidget *key)
{
    const QImage image = key->grab().toImage();
    QRect ink;
    // The frame and its shadow stay out of the count.
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            if (qGray(image.pixel(x, y)) < 110)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// The same on a key that draws a light sign on a dark ground (the scanner's bar).
inline QRect keySignLightInk(QWidget *key)
{
    const QImage image = key->grab().toImage();
    QRect ink;
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            if (qGray(image.pixel(x, y)) > 150)
                ink |= QRect(x, y, 1, 1);
    return ink;
}
