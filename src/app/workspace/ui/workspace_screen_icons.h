#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// Outlined line icons of the workspace, drawn in code by subject ("house", "wallet" ...),
// so the screen needs no icon theme.
QIcon workspaceIcon(const QString &subject, const QColor &color = QColor(0x1F, 0x29, 0x37));
