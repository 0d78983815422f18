#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// One named colour of the shared palette; the label is what tooltips show.
struct KanbanCardColor
{
    QString code;
    QString label;
    QString hex; // "#RRGGBB", upper case
};

// The 140 named colours, ordered by value from white down to black.
const QList<KanbanCardColor> &kanbanCardColors();

// The distinct hex values of the palette, in palette order (138 values).
const QList<QString> &kanbanColumnColors();

// Every label sharing the given hex value, joined by " / " (Fuchsia / Magenta).
QString kanbanColorLabels(const QString &hex);

// Reads a stored colour text: "#RRGGBB", six hex digits, or a palette name
// (any case, "grey" read as "gray"). Answers nothing for anything else.
std::optional<QColor> kanbanColorValue(const QString &text);

// "#RRGGBB" in upper case, the form colour texts are stored in.
QString kanbanHexText(const QColor &color);
