#pragma once

#include <QString>

class QDialog;
class QVBoxLayout;

// The frame of a form dialog of the workspace: its title in bold over a body that scrolls.
// Answers the body's layout; the dialog's own layout (under the body) takes the buttons.
QVBoxLayout *vlFormDialogFrame(QDialog *dialog, const QString &title);
