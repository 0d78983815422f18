#pragma once

#include <QColor>
#include <QString>

class QPainter;
class QRect;
class QStyle;
class QWidget;

// The application's look: one seed colour (0, 103, 119); pale blue-grey pages, white outlined
// inputs, rounded filled buttons. Every screen is shown under the style sheet; the sign-in
// screen, the only one before it, draws the same look through a plain style of its own, so the
// style sheet engine (about a megabyte of code and caches) loads when the first other page opens.
namespace VlTheme {

inline const QColor seed{0x00, 0x67, 0x7a};
inline const QColor page{0xee, 0xf3, 0xf5};
inline const QColor fieldOutline{0x8a, 0x9b, 0xa1};
inline const QColor disabledButton{0xb9, 0xc9, 0xcd};
inline const QColor disabledButtonText{0xf4, 0xf7, 0xf8};
inline const QColor error{0xb3, 0x26, 0x1e};
// A highlighted row or selection: white text on the seed colour (a contrast of about 6.5 to 1).
inline const QColor highlight = seed;
inline const QColor highlightedText{Qt::white};

// The style sheet every page is shown under.
QString styleSheet();
// Gives the application's palette the theme's highlight, so that the highlighted row of every
// list, on every page and in every dialog, shows its text whatever the desktop's colours are.
void useThemeHighlight();

// Gives a line edit or a push button the theme's look without the style sheet:
// the plain style (one for the whole program) and, for a button, its text colours (a flat
// button shows the seed colour: make it flat first).
void usePlainLook(QWidget *widget);
// The plain style itself, made on first use and kept until the application ends.
QStyle *plainStyle();
// A field's white, outlined panel (thicker in the seed colour when it has the focus).
void drawField(QPainter *painter, const QRect &rect, bool focused);
// Where a field's text goes: inside its border and padding.
QRect fieldContents(const QRect &rect, bool focused);

} // namespace VlTheme
