#pragma once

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

    // Longest outside HTML laid out as HTML (characters); the plain text is cut there too.
    static constexpr qsizetype MaxLength = 32 * 1024;
    // Elements open inside one another, and tables inside one another.
    static constexpr int MaxNesting = 32;
    static constexpr int MaxTableNesting = 4;
    // Cells of every table of the text together: rows times columns, after spans (Qt lays out
    // a cell for each place of a table's grid).
    static constexpr int MaxCells = 1024;
    // Combining marks kept on one character (no writing system uses more than a few).
    static constexpr int MaxMarks = 16;
    // Characters after which a run with no break opportunity gets an invisible one (U+200B):
    // Qt lays out such a run in a time that grows with the square of its length.
    static constexpr int MaxUnbrokenRun = 256;
};

VlSealedHtml vlSealedHtml(const QString &html);
