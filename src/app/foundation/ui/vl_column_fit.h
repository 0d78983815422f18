#pragma once

#include <QList>

class QAbstractItemView;
class QFont;
class QString;
class QTableView;

// The arithmetic of the one rule by which the program's tables size their columns (VlTableFit
// applies it): every column at least its least width (its heading's every word whole, its
// amounts and identifiers whole); when the wanted widths fit the view, the room left goes to the
// columns that may change; when they do not, the columns that may give way (free text: names,
// descriptions, addresses) shrink toward their least width first, while amounts and identifiers
// keep the width their longest value needs; only when even the least widths do not fit does the
// table scroll sideways.
namespace VlColumnFit {

// The widths for a view room pixels wide; least and wanted hold one entry per column
// (wanted below least counts as least). A column named in fixed keeps its wanted width while
// there is room and gives way last, after every other. The room left over goes to the last
// column that may change, or shared by them all with Spread.
enum class Room { ToLast, Spread };
QList<int> widths(const QList<int> &least, const QList<int> &wanted, int room, const QList<int> &fixed = {},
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
