#pragma once

#include <QStringList>

class QWidget;

// The walk's check that every text on screen can be read whole: none drawn cut short (with an
// ellipsis, or clipped by its box), none running into another control, and no character that no
// installed font draws (shown as a box). It looks at every widget a user sees now or by scrolling
// (not one a page stands over), those on the point of sale's scaled pages included:
// the texts the toolkit draws (labels, buttons, check boxes, tabs, headings, a drop-down's every
// choice, a field's value or hint, a list's or a tree's items) are measured against their boxes
// and against every box around them that does not scroll, a label under a panel laid over it is
// found by what the panel paints, and every widget is painted once on its own while the
// program's one place of cutting (VlTextFit) is listened to, so that what a widget paints itself
// (the point of sale's keys, a list's cells) is judged as well.
namespace WalkFit {

// Listens to the program's cuts from now on; call once, before the first screen shows.
void watch();

// What is wrong with the texts shown now, one line each; `within` limits the look to one window
// (nullptr: every window shown).
QStringList faults(QWidget *within = nullptr);

// What of the texts the toolkit draws for one widget its own box, or a box around it, cuts
// across (a label's, a button's, a drop-down's choices, a tab's, a heading's; a field's value
// scrolls and is left out): one line each, none when every text shows in its place. A widget
// narrower than its text cuts it without a sign, whatever the text ends with.
QStringList clipped(const QWidget *w);

} // namespace WalkFit
