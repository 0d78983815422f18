#include "foundation/formats/vl_plain_decimal.h"

#include <QLocale>

QString vlPlainDecimal(double value, bool withPoint)
{
    // 'f' with the shortest precision gives the fewest digits that read back as the same
    // double, in fixed notation.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (withPoint && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}
