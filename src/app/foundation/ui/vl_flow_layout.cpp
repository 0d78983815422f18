/*
 * Lays items in rows, breaking where the next one would pass the right edge. place() does the
 * walk, and setGeometry() has it move the items. minimumSize() asks for room for the largest item
 * alone, so the layout can narrow to one item a row.
 */
#include "foundation/ui/vl_flow_layout.h"

#include <algorithm>

VlFlowLayout::VlFlowLayout(QWidget *parent) : QLayout(parent)
{
    setSpacing(12);
}

VlFlowLayout::~VlFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

QLayoutItem *VlFlowLayout::takeAt(int index)
{
    // Null for an index out of range is what ends the destructor's loop.
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

void VlFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

QSize VlFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

int VlFlowLayout::place(const QRect &rect, bool apply) const
{
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem *item : _items) {
        // A hidden widget's item counts as empty; skipping it leaves no double gap.
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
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
    return y + lineHeight - rect.y();
}
