#pragma once

#include "foundation/formats/vl_outside_text.h"

#include <QString>
#include <QTextDocument>

// A tooltip that shows outside text (server fields, what the user typed) as the characters it
// holds: Qt decides a tooltip's format by looking at the text, so markup in a customer's name
// would otherwise render, pictures and local files included. It is a block held to a tooltip's
// bounds: a name of megabytes or without a place to break would make a tooltip wider or taller
// than any screen, and hold the window while Qt lays it out.
inline QString vlPlainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    return Qt::convertFromPlainText(
        vlOutsideBlock(text, VlOutsideText::toolTipLength, VlOutsideText::toolTipLines, VlOutsideText::toolTipRun),
        Qt::WhiteSpaceNormal);
}
