#pragma once

#include <QString>

class QLabel;

// The labels of the article form's panels: plain text (what they show may come from the server)
// and the red, wrapping error line, hidden until it has a text.
QLabel *catalogPlainLabel(const QString &text = {});
QLabel *catalogErrorLabel();
