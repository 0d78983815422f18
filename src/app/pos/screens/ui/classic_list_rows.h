#pragma once

class QListWidget;

// Rows of a point-of-sale list whose items are widgets and which does not scroll sideways: each
// row as wide as the list and as tall as its texts need at that width, their long labels wrapped
// (a row as wide as its texts on one line would run past the list's edge, unseen). The rows' long
// labels wrap (QLabel::setWordWrap) before this is called, once the rows are set; the rows follow
// the list's width from then on.
namespace ClassicListRows {

// minimumHeight: the least height of a row (a row keeps the height it was first given when larger).
void fitToWidth(QListWidget *list, int minimumHeight);

} // namespace ClassicListRows
