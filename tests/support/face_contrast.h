#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cmath>

// Contrast of painted faces as WCAG measures it: relative luminance of colours, and the ratio
// (lighter + 0.05) / (darker + 0.05) of two of them.
namespace FaceContrast {

inline double luminance(const QColor &colour)
{
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

inline double ratio(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The luminance most of the face has: the median of its pixels inside a margin of 4 pixels (the
// frame, and the caption, which covers less than half of a face, do not move it).
inline double faceLuminance(const QImage &image)
{
    QList<double> values;
    const QRect inner = image.rect().adjusted(4, 4, -4, -4);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            values << luminance(image.pixelColor(x, y));
    if (values.isEmpty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values.at(values.size() / 2);
}

inline double faceLuminance(QWidget *w)
{
    return faceLuminance(w->grab().toImage());
}

} // namespace FaceContrast
