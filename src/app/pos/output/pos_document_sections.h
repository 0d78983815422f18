#pragma once

#include "foundation/localisation/pos_document_language.h"
#include "pos/core/invoice/pos_invoice.h"

#include <QList>
#include <QString>
#include <QStringList>

// The type of a piece of document text; each painter maps it to its own font and size.
enum class PosDocumentStyle {
    company,     // first issuer header line
    header,      // other header lines
    title,       // document title and number
    secondTitle, // title in the second language
    body,
    bodyBold,
    small,
    smallBold,
    smallItalic,
    tiny,  // legal and issuer footer, thanks, brand
    total, // the total row
};

// One block of the document, top to bottom. Amount cells hold the plain amount ("12,50"):
// the paper adds the currency, the PDF does not.
struct PosDocumentBlock
{
    enum class Kind {
        text,       // cells[0], on its own line(s)
        keyValue,   // label, value at the right end (date row)
        itemHeader, // four equal columns
        itemRow,
        taxHeader, // three equal columns
        taxRow,
        amountRow,  // label taking the free width, then the amount
        paymentRow, // label, value (an amount unless it is the status)
        totalRule,  // the rule above the total
        totalRow,
        rule,
        thinLine,
        gap, // empty space of `gap` points
        qr,  // cells[0]: the data of the code
    };

    Kind kind = Kind::text;
    PosDocumentStyle style = PosDocumentStyle::body;
    bool centred = false;
    QStringList cells;
    unsigned amountCells = 0; // bit i set: cells[i] is an amount
    double gap = 0;
    // Outside text: the lines its text (or a row's label) may take at most, "…" where cut; 0 for
    // the program's own texts.
    int lines = 0;
    // Blocks of one group (the lines of one article) stay on one page; 0 for none.
    int group = 0;

    bool isAmount(int cell) const { return (amountCells >> cell) & 1u; }
    bool operator==(const PosDocumentBlock &) const = default;
};

// The sections of a POS document as the paper and the PDF show them, in their order, with the
// gaps of the PDF roll: the one layout both painters draw.
class PosDocumentSections
{
public:
    static QList<PosDocumentBlock> build(const PosInvoice &invoice, PosDocumentLanguage language);
    // One line per block, for reading a layout in a test or a diff.
    static QString toText(const QList<PosDocumentBlock> &blocks);
};
