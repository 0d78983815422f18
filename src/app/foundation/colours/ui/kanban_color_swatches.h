#pragma once

#include <QScrollArea>
#include <functional>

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
