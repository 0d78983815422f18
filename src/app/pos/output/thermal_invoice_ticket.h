#pragma once

#include "foundation/localisation/pos_document_language.h"
#include "foundation/settings/settings_enums.h"
#include "pos/core/invoice/pos_invoice.h"

#include <QByteArray>
#include <QStringList>

// The ESC/POS jobs of the receipt printer: an invoice as a 58 mm ticket (the 32-column
// receipt text line by line) or an 80 mm ticket (rows and styles), and a ticket of plain
// text lines. Pure: bytes in, bytes out; the link sends them.
class ThermalInvoiceTicket
{
public:
    static QByteArray buildInvoice(const PosInvoice &invoice, PrinterPaperSize paper, PosDocumentLanguage language);
    static QByteArray buildText(const QStringList &lines, PrinterPaperSize paper);
    // Characters per line of a text ticket: 48 on 80 mm, else 42.
    static int textLineWidth(PrinterPaperSize paper) { return paper == PrinterPaperSize::mm80 ? 48 : 42; }

    // The 80 mm number rules: read as an exact decimal, written with two decimals and a comma.
    static QString _decimalText(const QString &text);
    // QR module size: 6 for a table preview by its type, else 8.
    static int _qrSize(const PosInvoice &invoice);
};
