#pragma once

#include "pos/core/invoice/pos_invoice.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// Outside text (what the server wrote: names, descriptions, notes, addresses, identifiers) as a
// paper of a document prints it. A receipt stays a receipt: each field takes at most a few lines
// of the paper it is printed on, "…" at the end of what was cut, whatever the server sent; only
// a document long in its own right (many lines of goods) makes a long paper.
namespace PosPaperText {

// Lines a field may take on any paper: a name or an identifier, and a text (an article's
// description, details and law, the notes, an address, a reason).
inline constexpr int nameLines = 2;
inline constexpr int textLines = 4;
// Lines of the company's header.
inline constexpr int headerLines = 8;
// Characters read of a field before it is laid out: more than its lines ever show.
inline constexpr int fieldCharacters = 480;

// A field as one line of plain text: line ends and tabs as spaces, what no text should bring
// left out, at most fieldCharacters, "…" after a cut; directional embeddings it leaves open are
// closed at its end.
QString field(QStringView text);

// A field for a paper of fixed columns (the receipt printer): its words in lines of at most
// `width` characters (a word longer than a line cut into pieces), at most `lines` of them, the
// last ending in "…" when anything was left out. The marks the printer cannot print and that show
// nothing (directional marks, joiners) are left out.
QStringList columns(QStringView text, int width, int lines);
// A field in one column of `width` characters, cut where the column ends, "…" after a cut (a
// column of a table, where a second line would break the rows).
QString cut(QStringView text, int width);
// The same lines of `columns` joined by blanks, for a cell that the printer wraps itself at `width`.
QString cell(QStringView text, int width, int lines);

// The company's header lines, at most headerLines of them ("…" after the last when there were
// more), each a field.
QStringList headerLinesOf(const PosInvoice &invoice);

} // namespace PosPaperText
