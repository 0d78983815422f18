#pragma once

#include <QList>

class QAbstractItemView;
class QFont;
class QString;
class QTableView;

// The one rule by which the workspace's tables size their columns: every column at least its
// least width (its heading's every word whole, its amounts and identifiers whole); when the
// wanted widths fit the view, the room left goes to the columns that may change and no sideways
// bar shows; when they do not, the columns that may give way (free text: names, descriptions,
// addresses) shrink toward their least width first, while amounts and identifiers keep the
// width their longest value needs; only when even the least widths do not fit does the table
// scroll sideways, and then it starts at its left edge.
namespace VlColumnFit {

// The widths for a view room pixels wide; least and wanted hold one entry per column
// (wanted below least counts as least). A column named in fixed keeps its wanted width while
// there is room and gives way last, after every other. The room left over goes to the last
// column that may change, or shared by them all with Spread.
enum class Room { ToLast, Spread };
QList<int> widths(const QList<int> &least, const QList<int> &wanted, int room, const QList<int> &fixed = {},
                  Room left = Room::ToLast);

// The amounts to pin at a table's right edge, beside the other columns scrolling sideways: those
// of `amounts` when the least widths of all the columns are wider than room, none otherwise
// (nor when every column is an amount).
QList<int> pinned(const QList<int> &least, const QList<int> &amounts, int room);

// Sets view's columns to widths(least, wanted, its viewport's width, fixed, left), lets its
// headings wrap where their columns are narrower than them (wrapHeadings) and, where the columns
// fit, brings the sideways bar back to the left. Answers whether the columns scroll sideways.
bool apply(QTableView *view, const QList<int> &least, const QList<int> &wanted, const QList<int> &fixed = {},
           Room left = Room::ToLast);

// The least width of column's heading in view: its longest word whole, in the header's own
// font and margins (a heading longer than its column goes on to more lines; see wrapHeadings).
int headingWidth(const QTableView *view, int column);
// The width of column's heading on one line.
int headingLineWidth(const QTableView *view, int column);
// Lets view's headings take more lines where their columns are narrower than their words, and
// makes the header as tall as its tallest heading then needs.
void wrapHeadings(QTableView *view);

// The height view needs to show its header and every row, with its sideways bar when the
// columns scroll: a table with few rows is no taller than them.
int rowsHeight(const QTableView *view, bool sideways);

// The least width of a cell of view showing text whole on at most `lines` lines in font, at
// the program's readable floor (free text gives way down to it), its margins included.
int textLeastWidth(const QAbstractItemView *view, const QString &text, const QFont &font, int lines);

} // namespace VlColumnFit
