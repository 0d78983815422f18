#pragma once

#include "foundation/localisation/pos_document_language.h"
#include "pos/core/invoice/pos_invoice.h"

#include <QString>
#include <QStringList>
#include <optional>

class PosInvoiceLabels;

// The 32-column fiscal receipt of a POS document, its two legal footer blocks and the
// check that keeps an incompletely identified Portuguese fiscal document off the printer.
// Stateless: the document rules here are also read by the 80 mm ticket.
class PosInvoicePortugalTextFormatter
{
public:
    static constexpr int width = 32;
    static constexpr auto qrPlaceholder = "__POS_INVOICE_QR_CODE__";

    static QStringList format(const PosInvoice &invoice, PosDocumentLanguage language);
    // Throws PosStateException ("Impressao fiscal bloqueada: faltam ...") when printing must not go on.
    static void validateFiscalPrint(const PosInvoice &invoice);
    static QStringList footerCertificationLines(int lineWidth);
    static QStringList footerAtSubmissionLines(const QString &text, int lineWidth, bool singleLine = false);
    // The deployment's closing line of every receipt (a build setting); may be empty.
    static QString brandLine();

    // Document rules shared with the 80 mm ticket.
    static bool _isCreditNote(const PosInvoice &invoice);
    static bool _isTablePreview(const PosInvoice &invoice);
    static bool _isDeliveryNote(const PosInvoice &invoice);
    static bool _isPortugueseFiscalDocument(const PosInvoice &invoice);
    static QString _cleanDetail(const QString &text);
    static bool _hasValue(const std::optional<QString> &value);
    static bool _hasValue(const QString &value) { return _hasValue(std::optional<QString>(value)); }
    static QString _formatDate(const QDateTime &date);
    static QString _atcudLine(const QString &text);
    static bool _looksLikeCompanyCode(const QString &name);
    static QString _emitterName(const PosInvoice &invoice);
    static QString _customerName(const PosInvoice &invoice);
    static QString _documentTitle(const PosInvoice &invoice);
    static QString _documentLabel(const PosInvoice &invoice);
    // The second title in bilingual mode; empty when there is none or it repeats the first.
    static QString _secondTitle(const PosInvoice &invoice, const PosInvoiceLabels &labels);
    // The same for a title as the caller displays it.
    static QString _secondTitleOf(const QString &title, const PosInvoiceLabels &labels);
    static bool _shouldShowTableNumber(const std::optional<QString> &table);
    static bool _isPositive(const QString &text);
    static std::optional<QString> _translatedLabel(const PosInvoiceLabels &labels, const QString &key,
                                                   const QString &portuguese);

    // Text helpers at the receipt's width.
    static QStringList _wrap(const QString &text, int lineWidth = width);
    static QString _center(const QString &text, int lineWidth = width);
    static QString _left(const QString &text, int n);
    static QString _right(const QString &text, int n);
    static bool _isRule(const QString &line);
    static QString _cleanText(const QString &text);
    static QString _extractDateTime(const QString &text);
};
