#pragma once

#include "foundation/formats/vl_outside_text.h"

#include <QString>

// What a sealed view (the company header, the assistant's answers) lays out of outside HTML.
// Qt's rich text can be held for good by what HTML says: a height, a margin or an indent of
// millions of pixels, a grid of spanned cells, tables nested in tables, a resource it looks for
// on disk. So outside HTML is read by a parser made for HTML (libxml2's) and written back from
// an allowlist (VlHtmlAllowlist): a few elements, with a few attributes and style properties
// whose values are clamped, and nothing that sizes, spaces or names anything. It is laid out
// as HTML only within the bounds below; beyond them the view shows its plain text. Either way
// the text itself is kept from the shapes Qt's line layout takes long over.
struct VlSealedHtml
{
    // The written HTML, or the plain text (lines of its paragraphs, cells apart by a tab).
    QString text;
    bool html = false;

    // Longest outside HTML laid out as HTML (characters); the plain text is cut there too, and
    // holds no more lines than the budget below has blocks.
    static constexpr qsizetype MaxLength = 32 * 1024;
    // What is read of a longer text, for its plain text: the cap and a little more, so that a
    // tag cut at the cap is still read whole. Nothing past it reaches the parser.
    static constexpr qsizetype ReadLength = MaxLength + 1024;
    // Elements open inside one another, and tables inside one another.
    static constexpr int MaxNesting = 32;
    static constexpr int MaxTableNesting = 4;
    // Cells of every table of the text together: rows times columns, after spans (Qt lays out
    // a cell for each place of a table's grid).
    static constexpr int MaxCells = 1024;
    // One budget on what Qt builds and lays out, for the whole text, in characters laid out
    // once. A character costs one; each block Qt begins (a paragraph, a heading, a list item, a
    // line of a pre, a paragraph or line separator, a line break, a rule, text after a block, a
    // table and each of its cells) costs BlockCost, about what Qt spends on one, the items of
    // a long list more; and whatever stands inside a table that is inside another costs
    // TableFactor times as much for each table around it but the outermost, as Qt lays a
    // cell's content out again for each width it tries for the cells around it (lists in such
    // cells included). Past the budget the text is plain.
    static constexpr qint64 MaxLayoutCost = 64 * 1024;
    static constexpr int BlockCost = 32;
    static constexpr int TableFactor = 3;
    // The guards on characters and runs, as every block of outside text holds them
    // (VlOutsideText).
    static constexpr int MaxMarks = VlOutsideText::maxMarks;
    static constexpr int MaxCharacterUnits = VlOutsideText::maxCharacterUnits;
    static constexpr int MaxUnbrokenRun = VlOutsideText::unbrokenRun;
    static constexpr int OutsideBasicPlaneRun = VlOutsideText::outsideBasicPlaneRun;
    // Pixels by which the elements open at once indent their text, together (a list 40, a
    // quotation 40 on each side, a definition 30): indented further, the text is plain, as no
    // view is wide enough to show it beside such an indent.
    static constexpr int MaxIndent = 240;
};

VlSealedHtml vlSealedHtml(const QString &html);

// Outside text that holds no markup (an answer without tags), within the same cap and guards:
// cut at MaxLength, without the characters Qt reads as its own structure, with the combining
// marks and unbroken runs held as in HTML. Always plain.
VlSealedHtml vlSealedPlainText(const QString &text);
