#include "pos/output/pos_paper_text.h"

#include "foundation/formats/vl_outside_text.h"
#include "pos/output/pos_invoice_portugal_text_formatter.h"

using namespace Qt::StringLiterals;

namespace PosPaperText {

namespace {

// The line with "…" at its end, within `width` characters.
QString ended(QString line, int width)
{
    while (!line.isEmpty() && (line.size() + 1 > width || line.endsWith(u' ') || line.back().isHighSurrogate()))
        line.chop(1);
    if (!line.endsWith(VlOutsideText::ellipsis))
        line += VlOutsideText::ellipsis;
    return line;
}

// Whether a text is one line of at most `width` characters that print as themselves, single
// spaced: what reading it as outside text and wrapping it would give back unchanged.
bool plainLine(QStringView text, int width)
{
    if (text.size() > width)
        return false;
    QChar before;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Controls, the soft hyphen, the general punctuation's marks and spaces, surrogates, the
        // specials and any other mark that shows nothing are read the long way.
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD || (u >= 0x2000 && u <= 0x206F) || u >= 0xD800 ||
            (u >= 0x0300 && c.category() == QChar::Other_Format))
            return false;
        if (c == u' ' && before == u' ')
            return false;
        before = c;
    }
    return true;
}

// The field as the printer prints it: one line, without the marks it cannot print.
QString printable(QStringView text)
{
    QString line = field(text);
    line.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return line;
}

} // namespace

QString field(QStringView text)
{
    return vlOutsideLine(text, fieldCharacters);
}

QStringList columns(QStringView text, int width, int lines)
{
    // Most fields of most documents are a few plain words that fit a line: they need no reading.
    const QStringView trimmed = text.trimmed();
    if (plainLine(trimmed, width))
        return {trimmed.toString()};
    QStringList wrapped = PosInvoicePortugalTextFormatter::_wrap(printable(text), width);
    if (wrapped.size() > std::max(lines, 1)) {
        wrapped.resize(std::max(lines, 1));
        wrapped.last() = ended(wrapped.last(), width);
    }
    return wrapped;
}

QString cut(QStringView text, int width)
{
    const QStringView trimmed = text.trimmed();
    if (plainLine(trimmed, width))
        return trimmed.toString();
    const QString line = printable(text);
    return line.size() <= width ? line : ended(line.left(width), width);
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
