/*
 * Builds labels without a parent and fixed to plain text, so that markup in a string is shown
 * literally.
 */
#include "catalogue/ui/catalog_panel_labels.h"

#include <QLabel>

using namespace Qt::StringLiterals;

QLabel *catalogPlainLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *catalogErrorLabel()
{
    auto *label = catalogPlainLabel();
    label->setWordWrap(true);
    label->setStyleSheet(u"color: #c62828;"_s);
    label->hide();
    return label;
}
