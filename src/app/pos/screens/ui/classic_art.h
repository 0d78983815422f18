#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

// The pictures of the classic POS screens, drawn in code: the 970 x 600 page background,
// the three-frame button sprites and the brand logo. Sprites are named by the file names
// the screens use ("pos_botoes_azul_peq.png", ...); an unknown name gets the grey face.
namespace ClassicArt {

inline constexpr double canvasWidth = 970.0;
inline constexpr double canvasHeight = 600.0;

// Paints the page background stretched into target (the brand header paints it shifted).
void paintBase(QPainter &painter, const QRectF &target);

// One sprite: three frames of the same face stacked vertically (normal, selected, pressed). The
// selected frame is a deep shade of the face's hue, at least 3:1 in contrast with the normal one.
QImage sprite(const QString &name);

// The brand logo outline, fitted into a box of the given size and centred in it.
QPainterPath logoPath(const QSizeF &size);

// The screens' text face: "Arial" in the given pixel size; where the machine has no Arial a
// face of the same proportions stands in (Liberation Sans, Roboto), never a wide fallback.
QFont font(double pixelSize, bool bold = false);

// Draws a text on one line in rect, fitted there (VlTextFit: stepped down to the readable floor
// when it is too wide, and only past that cut where `elide` says). Answers the font it used.
QFont drawFitted(QPainter &painter, const QRectF &rect, int alignment, const QString &text, double size, bool bold,
                 Qt::TextElideMode elide = Qt::ElideRight);

// Colour of the captions on the sprites: on the normal face, and on the deep selected face.
QColor captionColor();
QColor chosenCaptionColor();
QColor textColor();

} // namespace ClassicArt
