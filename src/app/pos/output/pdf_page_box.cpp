#include "pos/output/pdf_page_box.h"

#include <QList>

std::optional<QByteArray> pdfWithExactPageBoxes(QByteArray pdf, QSize whole, QSizeF exact)
{
    const QByteArray key("/MediaBox [");
    const QByteArray box = key + "0 " + QByteArray::number(whole.height() - exact.height(), 'f', 4) + ' ' +
                           QByteArray::number(exact.width(), 'f', 4) + ' ' + QByteArray::number(whole.height());
    qsizetype from = pdf.indexOf(key);
    if (from < 0)
        return std::nullopt;
    for (; from >= 0; from = pdf.indexOf(key, from + 1)) {
        const qsizetype to = pdf.indexOf(']', from);
        const QList<QByteArray> numbers =
            to < 0 ? QList<QByteArray>() : pdf.mid(from + key.size(), to - from - key.size()).simplified().split(' ');
        if (numbers.size() != 4 || numbers.at(2).toDouble() != whole.width() ||
            numbers.at(3).toDouble() != whole.height())
            return std::nullopt;
        const qsizetype length = to - from;
        if (box.size() > length)
            return std::nullopt;
        pdf.replace(from, length, box.leftJustified(length, ' '));
    }
    return pdf;
}
