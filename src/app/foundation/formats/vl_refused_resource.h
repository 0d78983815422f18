#pragma once

#include <QByteArray>
#include <QImage>
#include <QTextDocument>
#include <QVariant>

// The answer of a rich-text view that shows outside HTML to every resource that HTML names, so
// that nothing is read. An empty answer makes QTextDocument read file: addresses itself, and a
// picture that does not decode makes Qt's image handler open the name as a local path: a
// picture is answered with one transparent dot, anything else with no bytes.
inline QVariant vlRefusedResource(int type)
{
    if (type == QTextDocument::ImageResource) {
        QImage dot(1, 1, QImage::Format_ARGB32);
        dot.fill(Qt::transparent);
        return dot;
    }
    return QVariant(QByteArray());
}
