#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;
class QRectF;

// The one place where the program fits a text into its room and, when nothing else helps, cuts
// it short. A cut text is one the user cannot read whole, so every cut is announced here: the
// system walk listens and fails on each one it sees on a screen, in every language. Code that
// draws a text into a box fits it here (one step-down, one floor, then more lines, then a cut),
// never with a loop of its own.
namespace VlTextFit {

// The smallest text size, in pixels, that is still read at arm's length on a tablet. Every text
// steps its font down to it, never below, before it takes more lines or is cut.
inline constexpr int readableFloor = 10;

struct Options
{
    // How many lines the text may take, broken only between words; 0: as many as the height holds.
    int maxLines = 1;
    // Lines go one under another this many font heights apart.
    qreal lineSpacing = 1.0;
    // Where a text that fits in no readable form is cut (ElideLeft keeps the end of a number being typed).
    Qt::TextElideMode elide = Qt::ElideRight;
    // Every size on one line before more lines (a key); false: more lines at each size first (a title
    // that wraps in its own size).
    bool oneLineFirst = true;
    // False only for a probe that measures and shows nothing: its cuts are not announced.
    bool announce = true;
};

// How a text sits in its room.
struct Fit
{
    QFont font;        // pixel-sized
    QStringList lines; // what is drawn, one entry per line
    bool whole = true; // false: the lines hold a cut text, and the cut was announced
    qreal lineHeight = 0;
    // Ink of the first line that rises above its line's slot (an accent over a capital), drawn
    // inside the room by draw().
    qreal inkAbove = 0;
    QSizeF size; // the room the lines take, their accents and descenders included
};

// The text in its font's own size on one line, then a pixel smaller at a time down to the floor
// (a font already below it keeps its size), then on up to maxLines lines at those sizes; only a
// text that fits none of them is cut, at the floor, and the cut is announced. One line is held by
// any height (draw() centres it on the box); more lines need their height within room.height(),
// which bounds nothing when it is 0 or less.
Fit fit(const QString &text, const QFont &font, const QSizeF &room, const Options &options = {});

// Draws the lines of a fit in box, stacked and placed by alignment (horizontal and vertical),
// never clipped; the accents of the first line stay inside box when fit.size fits it.
void draw(QPainter &painter, const QRectF &box, const Fit &fit, Qt::Alignment alignment);

// One text of a row whose texts share a size (a row of keys).
struct RowEntry
{
    QString text;
    QFont font; // the text's own font and size
    QSizeF room;
    int maxLines = 1; // its own Options::maxLines
};
// The size a row of texts shares: the smallest pixel size that fit() picks for any of them (so
// that every one fits), never below the floor. Each text is then fitted in its font capped at it.
// options holds what the row's texts have in common (their line spacing, order of steps).
int sharedPixelSize(const QList<RowEntry> &row, const Options &options = {});

// The font of fit() for one line in width, cutting nothing.
QFont fittedFont(const QString &text, const QFont &font, qreal width);

// The text cut to width with an ellipsis where mode says (Qt's eliding); a cut is announced.
QString elided(const QFontMetricsF &metrics, const QString &text, Qt::TextElideMode mode, qreal width);
QString elided(const QFontMetrics &metrics, const QString &text, Qt::TextElideMode mode, int width);

// A text drawn clipped instead of elided: announced like a cut, with what the user sees.
void reportCut(const QString &whole, const QString &shown);

// Told of every cut: the whole text and what is shown of it. One listener (tests); none by default.
using CutWatcher = std::function<void(const QString &whole, const QString &shown)>;
void setCutWatcher(CutWatcher watcher);

} // namespace VlTextFit
