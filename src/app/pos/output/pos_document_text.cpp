/*
 * Turns raw invoice fields into the strings a document prints: amounts, rates, dates, titles,
 * fiscal marks and the name of the PDF file. The functions keep no state between calls and need no
 * order. Parsing of amounts and much of the cleaning go to the shared paper and Portugal helpers,
 * so the same field reads alike wherever those are used. Whether a field counts as present is
 * mostly decided by _has, which treats a text of dashes and points as empty.
 */
#include "pos/output/pos_document_text.h"

#include "pos/core/invoice/pos_invoice_labels.h"
#include "pos/output/pos_invoice_portugal_text_formatter.h"
#include "pos/output/pos_paper_amount.h"
#include "pos/output/pos_paper_text.h"
#include "pos/output/thermal_invoice_ticket.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// ASCII only, so an accented letter is not taken for part of a country code.
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

QString PosDocumentText::_cleanDetail(const QString &text)
{
    return PosInvoicePortugalTextFormatter::_cleanDetail(text);
}

mpq_class PosDocumentText::_number(const QString &text)
{
    return PosPaperAmount::read(text);
}

QString PosDocumentText::_money(const QString &text)
{
    // The same reading and rounding as the 80 mm ticket, so paper, PDF and ticket agree.
    return ThermalInvoiceTicket::_decimalText(text);
}

// A blank rate gives an empty text rather than "0,00%", and the amount reader is not asked to
// parse it.
QString PosDocumentText::_rate(const QString &text)
{
    return _has(text) ? PosPaperAmount::money(PosPaperAmount::rateAsWritten(text)) + u'%' : QString();
}

QString PosDocumentText::_date(const QDateTime &date)
{
    return date.isValid() ? date.date().toString(u"yyyy-MM-dd"_s) : QString();
}

// Precondition: the caller has a number to show, as blank text comes back as "PT " alone.
QString PosDocumentText::_countryPrefix(const QString &vat)
{
    const QString trimmed = vat.trimmed();
    // A number that already names its country ("ESB12345678", "PT 123") keeps it: "PT " in
    // front of a foreign number would print a number that does not exist.
    if (trimmed.size() >= 2 && isAsciiLetter(trimmed.at(0)) && isAsciiLetter(trimmed.at(1)))
        return trimmed;
    return u"PT "_s + trimmed;
}

QString PosDocumentText::_atcud(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith("ATCUD"_L1, Qt::CaseInsensitive))
        return trimmed;
    return u"ATCUD: "_s + trimmed;
}

QString PosDocumentText::_documentNumber(const PosInvoice &invoice)
{
    if (_has(invoice.uniqueId))
        return invoice.uniqueId.trimmed();
    if (_has(invoice.number))
        return invoice.number->trimmed();
    return {};
}

QString PosDocumentText::_documentTitle(const PosInvoice &invoice)
{
    const QString title = invoice.title.trimmed();
    if (title.compare("FATURA SIMPLIFICADA"_L1, Qt::CaseInsensitive) == 0)
        return u"Fatura Simplificada"_s;
    static const QRegularExpression blanks(u"\\s+"_s);
    // Lowercasing comes first, so "FATURA-RECIBO" reads "Fatura-recibo". Skipping empty parts
    // guarantees that each word has a first letter to raise.
    QStringList words = title.toLower().split(blanks, Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word.at(0).toUpper();
    return words.join(u' ');
}

QString PosDocumentText::_secondTitle(const PosInvoice &invoice, const PosInvoiceLabels &labels)
{
    if (!labels.hasSecondDocumentTitle())
        return {};
    return PosInvoicePortugalTextFormatter::_secondTitleOf(_documentTitle(invoice), labels);
}

QStringList PosDocumentText::_companyHeaderLines(const PosInvoice &invoice)
{
    if (const QStringList lines = PosPaperText::headerLinesOf(invoice); !lines.isEmpty())
        return lines;
    return {_or(invoice.company.name, u"Empresa"_s)};
}

QString PosDocumentText::_emitterName(const PosInvoice &invoice)
{
    return PosInvoicePortugalTextFormatter::_emitterName(invoice);
}

QString PosDocumentText::_customerName(const PosInvoice &invoice)
{
    return invoice.customer.displayName();
}

bool PosDocumentText::_isDeliveryNote(const PosInvoice &invoice)
{
    return invoice.documentType.trimmed().toUpper() == "TL"_L1;
}

// Tests trimmed text only, not _has: an id of "-" is taken here, while _documentNumber passes over
// it.
QString PosDocumentText::_documentLabel(const PosInvoice &invoice)
{
    if (const QString id = invoice.uniqueId.trimmed(); !id.isEmpty())
        return id;
    if (invoice.number) {
        if (const QString number = invoice.number->trimmed(); !number.isEmpty())
            return number;
    }
    return invoice.title.trimmed();
}

QString PosDocumentText::_pdfFileName(const PosInvoice &invoice)
{
    static const QRegularExpression others(u"[^A-Za-z0-9_-]+"_s);
    static const QRegularExpression underscores(u"_+"_s);
    // Of a label of any length, what a file name holds.
    constexpr qsizetype longest = 64;
    // Cuts to 256 characters before the replacements, so a huge label costs little.
    QString label = _documentLabel(invoice).left(4 * longest);
    label.replace(others, u"_"_s);
    // An underscore already in the label may now stand beside a new one: "A _B" has become "A__B"
    // and shrinks to "A_B".
    label.replace(underscores, u"_"_s);
    label.truncate(longest);
    // Must follow the truncation, which can leave an underscore at the end. After the collapse one
    // removal per side is enough.
    if (label.startsWith(u'_'))
        label.remove(0, 1);
    if (label.endsWith(u'_'))
        label.chop(1);
    // "FS A/123" gives "pos_FS_A_123.pdf"; "///" shrinks to nothing and gives "pos_documento.pdf".
    return u"pos_"_s + (label.isEmpty() ? u"documento"_s : label) + u".pdf"_s;
}
