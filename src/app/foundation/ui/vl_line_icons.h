#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// Outlined line icons drawn in code by subject ("house", "wallet", "eye" ...), so no screen needs
// an icon theme or a font that holds a symbol glyph.
QIcon vlLineIcon(const QString &subject, const QColor &color = QColor(0x1F, 0x29, 0x37));
