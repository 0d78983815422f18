/*
 * Makes a word-wrapped bold label a quarter larger than its own font, so 12 points become 15.
 */
#include "foundation/ui/vl_dialog_heading.h"

#include <QLabel>

QLabel *vlDialogHeading(const QString &text, QWidget *parent)
{
    auto *heading = new QLabel(text, parent);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    big.setBold(true);
    heading->setFont(big);
    return heading;
}
