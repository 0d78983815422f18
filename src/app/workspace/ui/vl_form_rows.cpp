/*
 * Lays out form widgets whose total height depends on the width they get. Measuring and placing
 * run through the same place() code, with apply telling them apart, so the height reported for a
 * width is the height used when the geometry is set. Hidden items are skipped in both layouts. The
 * group row shares its width equally, while the field flow scales nominal widths and wraps.
 */
#include "workspace/ui/vl_form_rows.h"

#include <QWidget>
#include <algorithm>

// ---------------------------------------------------------------- placing

VlPlacingLayout::~VlPlacingLayout()
{
    // Frees the layout items only; the widgets they wrap belong to their parent widget.
    qDeleteAll(_items);
}

void VlPlacingLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
    // _items and _widths run in parallel, so every insertion or removal must touch both. A width
    // of 0 means none was given.
    _widths.append(0);
}

int VlPlacingLayout::count() const
{
    return int(_items.size());
}

QLayoutItem *VlPlacingLayout::itemAt(int index) const
{
    // value() gives nullptr past the end, which is how Qt's loops over a layout know to stop.
    return _items.value(index);
}

QLayoutItem *VlPlacingLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    _widths.removeAt(index);
    return _items.takeAt(index);
}

void VlPlacingLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

QSize VlPlacingLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int width = VlFieldFlowLayout::designWidth + m.left() + m.right();
    return {width, heightForWidth(width)};
}

int VlPlacingLayout::itemHeight(QLayoutItem *item, int width)
{
    if (item->hasHeightForWidth())
        return item->heightForWidth(width);
    return std::max(item->sizeHint().height(), item->minimumSize().height());
}

// ---------------------------------------------------------------- groups

VlGroupRowLayout::VlGroupRowLayout(QWidget *parent) : VlPlacingLayout(parent)
{
    setContentsMargins(0, 0, 0, 14);
}

VlGroupRowLayout::VlGroupRowLayout(QWidget *parent, int from, int gap, int below)
    : VlPlacingLayout(parent), _from(from), _gap(gap)
{
    setContentsMargins(0, 0, 0, below);
}

int VlGroupRowLayout::place(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect inner = rect.marginsRemoved(m);
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : _items)
        if (!item->isEmpty())
            shown.append(item);
    // With everything hidden the row drops its margins too and leaves no gap.
    if (shown.isEmpty())
        return 0;
    int height = 0;
    if (inner.width() >= _from) {
        const int gap = _gap;
        // Three groups in 900 with a gap of 14 get (900 - 28) / 3 = 290 each; the division's
        // remainder stays free at the right.
        const int each = (inner.width() - gap * int(shown.size() - 1)) / int(shown.size());
        int x = inner.x();
        for (QLayoutItem *item : shown) {
            const int h = itemHeight(item, each);
            if (apply)
                item->setGeometry(QRect(x, inner.y(), each, h));
            height = std::max(height, h);
            x += each + gap;
        }
    } else {
        int y = inner.y();
        for (QLayoutItem *item : shown) {
            const int h = itemHeight(item, inner.width());
            if (apply)
                item->setGeometry(QRect(inner.x(), y, inner.width(), h));
            y += h + 12;
        }
        // The loop adds 12 after the last item as well, so it is taken off: heights 100 and 80 end
        // at 204 and give 192.
        height = y - 12 - inner.y();
    }
    return height + m.top() + m.bottom();
}

// ---------------------------------------------------------------- fields

VlFieldFlowLayout::VlFieldFlowLayout(QWidget *parent) : VlPlacingLayout(parent)
{
    setContentsMargins(14, 14, 14, 14);
}

void VlFieldFlowLayout::addField(QWidget *field, int nominalWidth)
{
    // Makes the field a child of the layout's widget; the item is appended here rather than
    // through addItem(), which would record a width of 0.
    addChildWidget(field);
    _items.append(new QWidgetItem(field));
    _widths.append(nominalWidth);
    invalidate();
}

int VlFieldFlowLayout::place(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect inner = rect.marginsRemoved(m);
    // An inner width of 315 gives s = 0.5, so a nominal 300 is drawn 150 wide and the gap is 6.
    const double s = std::clamp(double(inner.width()) / designWidth, 0.0, 1.0);
    const int gap = int(12 * s);
    int x = inner.x();
    int y = inner.y();
    int lineHeight = 0;
    bool lineEmpty = true;
    for (qsizetype i = 0; i < _items.size(); ++i) {
        QLayoutItem *item = _items[i];
        if (item->isEmpty())
            continue;
        const int nominal = _widths[i] > 0 ? _widths[i] : designWidth;
        const int w = std::max(1, int(std::clamp(nominal, 0, designWidth) * s));
        // A field may pass the right edge by one pixel before it wraps, and the first field of a
        // line never wraps.
        if (!lineEmpty && x + w > inner.x() + inner.width() + 1) {
            x = inner.x();
            y += lineHeight + 10;
            lineHeight = 0;
            lineEmpty = true;
        }
        const int h = itemHeight(item, w);
        if (apply)
            item->setGeometry(QRect(x, y, w, h));
        x += w + gap;
        lineHeight = std::max(lineHeight, h);
        lineEmpty = false;
    }
    return y + lineHeight - inner.y() + m.top() + m.bottom();
}
