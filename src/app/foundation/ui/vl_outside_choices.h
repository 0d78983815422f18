#pragma once

#include <QString>
#include <QVariant>

class QComboBox;

// The choices of a drop-down that are outside text (the server's descriptions). Qt draws the
// chosen one cut at the box's edge without a sign, so each is shown as a line fitted to the
// box's field in its font, "…" where cut, and fitted again when the box is resized or its font
// changes; before the box is laid out, to `widest` pixels.
namespace VlOutsideChoices {

// Adds a choice of outside text with its data.
void add(QComboBox *box, const QString &text, const QVariant &data, int widest = 320);

} // namespace VlOutsideChoices
