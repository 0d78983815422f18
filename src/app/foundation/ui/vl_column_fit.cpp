#include "foundation/ui/vl_column_fit.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace VlColumnFit {

QList<int> widths(const QList<int> &least, const QList<int> &wanted, int room, const QList<int> &fixed, Room left)
{
    const int count = int(std::min(least.size(), wanted.size()));
    QList<int> out(count);
    int total = 0;
    int slack = 0;
    int last = -1;
    int changing = 0;
    for (int c = 0; c < count; ++c) {
        out[c] = std::max(least.at(c), wanted.at(c));
        total += out.at(c);
        if (!fixed.contains(c)) {
            slack += out.at(c) - least.at(c);
            last = c;
            ++changing;
        }
    }
    if (total <= room) {
        // Everything fits: the columns that may change take the room left.
        if (last < 0)
            return out;
        if (left == Room::ToLast) {
            out[last] += room - total;
            return out;
        }
        const int each = (room - total) / changing;
        for (int c = 0; c < count; ++c)
            if (!fixed.contains(c))
                out[c] += each;
        out[last] += (room - total) - each * changing;
        return out;
    }
    // Too wide: the columns that may give way shrink, each by its share of what they can give.
    const int excess = std::min(total - room, slack);
    if (excess <= 0)
        return out;
    int given = 0;
    for (int c = 0; c < count && given < excess; ++c) {
        if (fixed.contains(c))
            continue;
        const int give = out.at(c) - least.at(c);
        const int share = std::min({give, excess - given, int((qint64(excess) * give + slack - 1) / slack)});
        out[c] -= share;
        given += share;
    }
    return out;
}

bool apply(QTableView *view, const QList<int> &least, const QList<int> &wanted, const QList<int> &fixed, Room left)
{
    QHeaderView *header = view->horizontalHeader();
    // The rule sets every width itself; a stretched last section would undo it.
    header->setStretchLastSection(false);
    const QList<int> sized = widths(least, wanted, view->viewport()->width(), fixed, left);
    for (int c = 0; c < sized.size(); ++c)
        if (view->columnWidth(c) != sized.at(c))
            view->setColumnWidth(c, sized.at(c));
    const int total = std::accumulate(sized.cbegin(), sized.cend(), 0);
    const bool scrolls = total > view->viewport()->width();
    if (!scrolls)
        view->horizontalScrollBar()->setValue(0);
    return scrolls;
}

int headingWidth(const QTableView *view, int column)
{
    return view->horizontalHeader()->sectionSizeHint(column);
}

} // namespace VlColumnFit
