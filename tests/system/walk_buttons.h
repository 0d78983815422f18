#pragma once

#include <QStringList>

// The walk's check for dead buttons on the screen now shown. Every visible, enabled button (and
// every tap widget of this code base that announces its taps with a signal) must have something
// listening: a receiver of one of its signals, a menu or an action that is heard, a heard button
// group or dialog button box, or a checked state that a form reads later. A button with none is
// tapped once (only once per run) to see whether something answers anyway, through an override or
// an event filter: a new window or dialog (closed again at once), or a visible change of its
// window outside the button itself and outside what changes on its own (a clock). What answers
// nothing is a dead button; each one is reported once, named by its object name, class, text and
// the nearest named widget around it.
namespace WalkButtons {

QStringList deadButtons();

} // namespace WalkButtons
