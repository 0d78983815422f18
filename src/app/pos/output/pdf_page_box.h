#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <optional>

// A page as QPdfWriter wrote it (whole points) and as it is meant (exact points).
struct PdfPageBox
{
    QSize whole;
    QSizeF exact;
};

// QPdfWriter keeps page sizes in whole points. This writes the exact size over every page box
// of the file (A4 is 595.28 x 841.89, not 595 x 842), keeping the top edge the content was
// drawn from and every byte offset: each new box is padded with blanks to the old one's length.
// None when a page box is not the whole size given or the exact one does not fit in its place.
std::optional<QByteArray> pdfWithExactPageBoxes(QByteArray pdf, QSize whole, QSizeF exact);
// The same for pages of their own sizes, in the order the file holds them.
std::optional<QByteArray> pdfWithExactPageBoxes(QByteArray pdf, const QList<PdfPageBox> &pages);
