#pragma once

#include "pos/core/invoice/pos_invoice_labels.h"
#include "pos/output/pos_document_painter.h"

#include <QList>

// The document's blocks over pages no taller than a given height (a PDF viewer shows pages of
// at most 200 inches). A page that ends among the lines of goods closes with what they come to
// so far ("A transportar", and its second language's word) and the next opens with it
// ("Transporte") under the lines' heading, so that a reader still adds up from the lines to the
// total across the pages. One page when the document fits.
QList<QList<PosDocumentBlock>> posDocumentPages(const PosDocumentPainter &whole, const PosDocumentLook &look,
                                                const QPaintDevice *device, double pageWidth, double maxHeight,
                                                const PosInvoiceLabels &labels);
