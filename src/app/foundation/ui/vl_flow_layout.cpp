#include "foundation/ui/vl_flow_layout.h"

#include <QWidget>

VlFlowLayout::VlFlowLayout(QWidget *parent, int spacing) : QLayout(parent)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

VlFlowLayout::~VlFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void VlFlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

int VlFlowLayout::count() const
{
    return int(_items.size());
}

QLayoutItem *VlFlowLayout::itemAt(int i) const
{
    return _items.value(i);
}

QLayoutItem *VlFlowLayout::takeAt(int i)
{
    return i >= 0 && i < _items.size() ? _items.takeAt(i) : nullptr;
}

Qt::Orientations VlFlowLayout::expandingDirections() const
{
    return {};
}

bool VlFlowLayout::hasHeightForWidth() const
{
    return true;
}

int VlFlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return place(QRect(0, 0, width, 0).marginsRemoved(m), false) + m.top() + m.bottom();
}

void VlFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect.marginsRemoved(contentsMargins()), true);
}

QSize VlFlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize VlFlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int VlFlowLayout::place(const QRect &rect, bool apply) const
{
    int x = rect.x(), y = rect.y(), lineHeight = 0;
    for (QLayoutItem *item : _items) {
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
