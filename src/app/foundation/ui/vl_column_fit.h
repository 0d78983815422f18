#pragma once

#include <QList>

class QTableView;

// The one rule by which the workspace's tables size their columns: every column at least its
// least width (its heading whole, its amounts whole); when the wanted widths fit the view, the
// room left goes to the columns that may change and no sideways bar shows; when they do not, the
// columns that may give way shrink toward their least width first; only when even the least
// widths do not fit does the table scroll sideways, and then it starts at its left edge.
namespace VlColumnFit {

// The widths for a view room pixels wide; least and wanted hold one entry per column
// (wanted below least counts as least). A column named in fixed keeps its wanted width. The room
// left over goes to the last column that may change, or shared by them all with Spread.
enum class Room { ToLast, Spread };
QList<int> widths(const QList<int> &least, const QList<int> &wanted, int room, const QList<int> &fixed = {},
                  Room left = Room::ToLast);

// Sets view's columns to widths(least, wanted, its viewport's width, fixed, left) and, where
// they fit, brings the sideways bar back to the left. Answers whether the columns scroll sideways.
bool apply(QTableView *view, const QList<int> &least, const QList<int> &wanted, const QList<int> &fixed = {},
           Room left = Room::ToLast);

// The least width of column's heading in view: its words whole, in the header's own font.
int headingWidth(const QTableView *view, int column);

} // namespace VlColumnFit
