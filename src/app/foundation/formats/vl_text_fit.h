#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QString>
#include <functional>

// The one place where the program cuts a text short to fit a width. A cut text is one the user
// cannot read whole, so every cut is announced here: the system walk listens and fails on each
// one it sees on a screen, in every language. Code that draws a text into a box too small for it
// either steps its font down (fittedFont) or cuts it here, never silently.
namespace VlTextFit {

// The text cut to width with an ellipsis where mode says (Qt's eliding); a cut is announced.
QString elided(const QFontMetricsF &metrics, const QString &text, Qt::TextElideMode mode, qreal width);
QString elided(const QFontMetrics &metrics, const QString &text, Qt::TextElideMode mode, int width);

// A text drawn clipped instead of elided: announced like a cut, with what the user sees.
void reportCut(const QString &whole, const QString &shown);

// The font, stepped down a pixel at a time from its size to no smaller than floorPixels, at which
// text takes no more than width on one line; the floor when even that is too wide.
QFont fittedFont(const QString &text, QFont font, qreal width, int floorPixels);

// Told of every cut: the whole text and what is shown of it. One listener (tests); none by default.
using CutWatcher = std::function<void(const QString &whole, const QString &shown)>;
void setCutWatcher(CutWatcher watcher);

} // namespace VlTextFit
