#pragma once

#include <QString>

class QLabel;
class QWidget;

// The bold title line at the top of the workspace's alert-style dialogs (plain text: titles
// may carry what a caller was given).
QLabel *vlDialogHeading(const QString &text, QWidget *parent);
