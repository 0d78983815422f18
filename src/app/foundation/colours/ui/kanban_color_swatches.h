#pragma once

#include <QColor>
#include <QPixmap>
#include <QScrollArea>
#include <functional>
#include <optional>

// A 20 x 20 rounded swatch of a colour (an empty outline for none), as the colour lists lead
// their items.
QPixmap kanbanSwatchPixmap(const std::optional<QColor> &color);

// A scrollable, wrapping grid of one 40 x 40 swatch per palette value; a tap
// hands the swatch's "#RRGGBB" text to the callback.
class KanbanColorSwatches : public QScrollArea
{
    Q_OBJECT
public:
    explicit KanbanColorSwatches(std::function<void(const QString &hex)> onSelected, QWidget *parent = nullptr);

    // 35 % of the screen height, kept between 120 and 260.
    static int preferredHeight(const QWidget *context);

private:
    std::function<void(const QString &)> _onSelected;
};
