#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A quote line's drawing as the PDF may render it. The SVG comes from the editor page's stored
// state and ends up in a PDF that is mailed to customers, so before Qt Svg reads it the markup
// loses every image, script and foreignObject element and every href that does not point
// inside the drawing ("#id"): Qt Svg would otherwise read a local file named there into the
// PDF. DTDs, processing instructions and comments go too.
namespace QuoteDrawing {
// Drawings larger than this are not read at all.
inline constexpr qsizetype maximumBytes = 512 * 1024;
// The cleaned markup, or none when the text is too large or is not well-formed XML.
std::optional<QByteArray> sanitize(const QString &svg);
} // namespace QuoteDrawing
