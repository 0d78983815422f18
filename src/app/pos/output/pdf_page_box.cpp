/*
 * Rewrites the page boxes of a finished PDF in place. Both public functions hand a per-page size
 * lookup to one scan, which checks each box against its whole size before overwriting it and gives
 * up on the entire file at the first mismatch.
 */
#include "pos/output/pdf_page_box.h"

#include <QList>
#include <functional>

namespace {

// Every page box of the file in turn, given the whole and the exact size of the i-th.
std::optional<QByteArray> exactBoxes(QByteArray pdf, const std::function<std::optional<PdfPageBox>(int)> &sizeOf)
{
    const QByteArray key("/MediaBox [");
    qsizetype from = pdf.indexOf(key);
    if (from < 0)
        return std::nullopt;
    // The rewritten box still starts with the key at from, so the search resumes one byte later.
    for (int page = 0; from >= 0; from = pdf.indexOf(key, from + 1), ++page) {
        const std::optional<PdfPageBox> size = sizeOf(page);
        if (!size)
            return std::nullopt;
        const QSize whole = size->whole;
        const QSizeF exact = size->exact;
        // The lower edge takes up the rounding: for A4, 842 - 841.89 gives "0 0.1100 595.2800
        // 842".
        const QByteArray box = key + "0 " + QByteArray::number(whole.height() - exact.height(), 'f', 4) + ' ' +
                               QByteArray::number(exact.width(), 'f', 4) + ' ' + QByteArray::number(whole.height());
        const qsizetype to = pdf.indexOf(']', from);
        const QList<QByteArray> numbers =
            to < 0 ? QList<QByteArray>() : pdf.mid(from + key.size(), to - from - key.size()).simplified().split(' ');
        if (numbers.size() != 4 || numbers.at(2).toDouble() != whole.width() ||
            numbers.at(3).toDouble() != whole.height())
            return std::nullopt;
        // The length stops short of the closing bracket, which stays where it was.
        const qsizetype length = to - from;
        if (box.size() > length)
            return std::nullopt;
        pdf.replace(from, length, box.leftJustified(length, ' '));
    }
    return pdf;
}

} // namespace

std::optional<QByteArray> pdfWithExactPageBoxes(QByteArray pdf, QSize whole, QSizeF exact)
{
    return exactBoxes(std::move(pdf), [&](int) { return std::optional<PdfPageBox>(PdfPageBox{whole, exact}); });
}

std::optional<QByteArray> pdfWithExactPageBoxes(QByteArray pdf, const QList<PdfPageBox> &pages)
{
    // A box beyond the end of the list gets no size, which ends the scan with none.
    std::optional<QByteArray> exact = exactBoxes(std::move(pdf), [&](int page) {
        return page < pages.size() ? std::optional<PdfPageBox>(pages.at(page)) : std::nullopt;
    });
    // Every page has its box: a file with fewer is not the one written.
    if (exact && exact->count("/MediaBox [") != pages.size())
        return std::nullopt;
    return exact;
}
