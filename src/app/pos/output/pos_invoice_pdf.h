#pragma once

#include "foundation/localisation/pos_document_language.h"
#include "pos/core/invoice/pos_invoice.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMarginsF>
#include <QSizeF>

// The roll width of an invoice PDF.
enum class PosInvoicePdfPaperSize { mm58, mm80 };

// A PDF page of the roll: width in points, height unbounded (0), margins 0.
struct PosInvoicePdfPageFormat
{
    double width = 0;
    double height = 0;
    QMarginsF margins;
};

PosInvoicePdfPageFormat posInvoicePdfPageFormat(PosInvoicePdfPaperSize paper);

// The POS document as a one-page PDF shaped like a receipt roll: the sections of the paper
// in Roboto, as tall as its content. Fonts come only from the resources.
class PosInvoicePdf
{
public:
    // Narrow pages (58 mm) are at most this wide, in points.
    static constexpr double narrowLimit = 165.5748031496063;

    // The finished file; fails (PosException) when a font cannot be read or the writer fails.
    [[nodiscard]] static QCoro::Task<QByteArray> _buildPosInvoicePdf(PosInvoice invoice, PosInvoicePdfPaperSize paper,
                                                                     PosDocumentLanguage language);
    // The same, at once.
    static QByteArray build(const PosInvoice &invoice, const PosInvoicePdfPageFormat &format,
                            PosDocumentLanguage language);
};
