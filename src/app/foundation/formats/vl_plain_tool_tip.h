#pragma once

#include <QString>
#include <QTextDocument>

// A tooltip that shows outside text (server fields, what the user typed) as the characters it
// holds: Qt decides a tooltip's format by looking at the text, so markup in a customer's name
// would otherwise render, pictures and local files included.
inline QString vlPlainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
