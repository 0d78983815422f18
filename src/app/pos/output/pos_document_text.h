#pragma once

#include "pos/core/invoice/pos_invoice.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <gmpxx.h>
#include <optional>

class PosInvoiceLabels;

// The text rules of the invoice as a document (the on-screen paper and the PDF): how its
// numbers, titles, names and fiscal marks read. Stateless; the receipt keeps its own
// 32-column forms of some of them.
class PosDocumentText
{
public:
    // Trimmed, without leading and trailing commas, semicolons and blanks; empty when only
    // dashes, points, commas, semicolons and blanks are left.
    static QString _cleanDetail(const QString &text);
    static bool _has(const QString &text) { return !_cleanDetail(text).isEmpty(); }
    static bool _has(const std::optional<QString> &text) { return text && _has(*text); }
    static QString _or(const QString &first, const QString &second) { return _has(first) ? first.trimmed() : second; }
    // Exact: blanks removed; with both marks the points group and the comma is decimal; a lone
    // comma or a lone point is the decimal mark; blank is 0. What does not read as an amount
    // refuses the paper (PosPaperAmount).
    static mpq_class _number(const QString &text);
    // Two decimals, a decimal comma, no grouping, no currency ("1234,50"); refuses as _number.
    static QString _money(const QString &text);
    static QString _qty(const QString &text) { return _money(text); }
    // _money and "%", or empty for an empty rate.
    static QString _rate(const QString &text);
    // "2026-03-05"; empty for an invalid date.
    static QString _date(const QDateTime &date);
    // The VAT number trimmed, with "PT " in front unless it already carries a country prefix.
    static QString _countryPrefix(const QString &vat);
    // "ATCUD: " in front unless the text already starts with ATCUD (any case).
    static QString _atcud(const QString &text);
    // The unique id, else the document number, trimmed; empty with neither.
    static QString _documentNumber(const PosInvoice &invoice);
    // "Fatura Simplificada" for the simplified invoice, else each word capitalised.
    static QString _documentTitle(const PosInvoice &invoice);
    // The second title in a second language; empty when none or it repeats the first.
    static QString _secondTitle(const PosInvoice &invoice, const PosInvoiceLabels &labels);
    static QStringList _companyHeaderLines(const PosInvoice &invoice);
    static QString _emitterName(const PosInvoice &invoice);
    static QString _customerName(const PosInvoice &invoice);
    // Type "TL": quantities only; no tax, total or payment.
    static bool _isDeliveryNote(const PosInvoice &invoice);

    // The label a shared PDF is named after: unique id, else number, else title (trimmed).
    static QString _documentLabel(const PosInvoice &invoice);
    // "pos_" + the label with every run of other signs as one "_" + ".pdf" ("pos_FS_A_123.pdf").
    static QString _pdfFileName(const PosInvoice &invoice);
};
