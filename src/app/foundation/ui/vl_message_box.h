#pragma once

class QMessageBox;

// A message box that shows outside text (a server's words, a record's description) holds it as
// a block: its title one line, its texts capped in characters and lines, and a text too tall for
// the screen scrolled inside the box, which keeps the box on the screen with its buttons in view
// and its text's start shown first. Called once the box has its texts, before it is shown.
void vlHoldOutsideText(QMessageBox *box);
