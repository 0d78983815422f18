/*
 * Flows items into rows for a given width. heightForWidth() and setGeometry() share place(), the
 * first as a dry run, so the height asked for and the rows laid follow one rule. The layout owns
 * its items until takeAt() gives them up.
 */
#pragma once

#include <QLayout>
#include <QList>

// Places children at their preferred sizes left to right, and onto new lines when narrow.
class VlFlowLayout : public QLayout
{
public:
    explicit VlFlowLayout(QWidget *parent = nullptr) : QLayout(parent) { setSpacing(12); }
    ~VlFlowLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { _items.append(item); }
    int count() const override { return int(_items.size()); }
    // value() answers null past the end, which is how Qt's walk over a layout knows to stop.
    QLayoutItem *itemAt(int i) const override { return _items.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < _items.size() ? _items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        place(rect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override
    {
        QSize size;
        for (QLayoutItem *item : _items)
            size = size.expandedTo(item->minimumSize());
        return size;
    }

private:
    int place(const QRect &rect, bool apply) const
    {
        int x = rect.x(), y = rect.y(), lineHeight = 0;
        for (QLayoutItem *item : _items) {
            const QSize hint = item->sizeHint();
            // right() is x + width - 1, hence the + 1. In a width of 100, items 50 and 38 wide
            // share a row (50 + 12 + 38), while 50 and 50 need two. An item too wide for the row
            // stays where it is when it comes first.
            if (x + hint.width() > rect.right() + 1 && lineHeight > 0) {
                x = rect.x();
                y += lineHeight + spacing();
                lineHeight = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            lineHeight = std::max(lineHeight, hint.height());
        }
        // Two rows 20 high give 20 + 12 + 20 = 52: no gap follows the last.
        return y + lineHeight - rect.y();
    }
    QList<QLayoutItem *> _items;
};
