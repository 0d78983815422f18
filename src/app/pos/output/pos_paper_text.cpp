#include "pos/output/pos_paper_text.h"

#include "foundation/formats/vl_outside_text.h"
#include "pos/output/pos_invoice_portugal_text_formatter.h"

using namespace Qt::StringLiterals;

namespace PosPaperText {

namespace {

// The line with "…" at its end, within `width` characters.
QString ended(QString line, int width)
{
    while (!line.isEmpty() && (line.size() + 1 > width || line.endsWith(u' ')))
        line.chop(1);
    if (!line.endsWith(VlOutsideText::ellipsis))
        line += VlOutsideText::ellipsis;
    return line;
}

} // namespace

QString field(QStringView text)
{
    return vlOutsideLine(text, fieldCharacters);
}

QStringList columns(QStringView text, int width, int lines)
{
    QString printable = field(text);
    printable.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    QStringList wrapped = PosInvoicePortugalTextFormatter::_wrap(printable, width);
    if (wrapped.size() > std::max(lines, 1)) {
        wrapped.resize(std::max(lines, 1));
        wrapped.last() = ended(wrapped.last(), width);
    }
    return wrapped;
}

QString cell(QStringView text, int width, int lines)
{
    return columns(text, width, lines).join(u' ');
}

QStringList headerLinesOf(const PosInvoice &invoice)
{
    const QStringList all = invoice.company.displayHeaderLines();
    QStringList lines;
    for (const QString &line : all) {
        if (lines.size() == headerLines) {
            lines.last() = ended(lines.last(), lines.last().size() + 1);
            break;
        }
        lines.append(field(line));
    }
    return lines;
}

} // namespace PosPaperText
