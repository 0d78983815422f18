#pragma once

#include <QString>

// What a sealed view (the company header, the assistant's answers) lays out of outside HTML.
// Qt's rich text has costs that grow out of all proportion with what the HTML holds: table
// layout doubles with each level of nesting, parsing slows with the depth of elements, a style
// sheet's rules are matched against every element's ancestors, and a cell's span makes as many
// cells. So the HTML is rebuilt from what it holds, with explicit ends, no style sheet, scripts
// or comments, and spans within a few cells, and it is laid out as HTML only within the bounds
// below; beyond them the view shows its plain text.
struct VlSealedHtml
{
    // The rebuilt HTML, or the plain text (lines of its paragraphs, cells apart by a tab).
    QString text;
    bool html = false;

    // Longest outside HTML laid out as HTML (characters); the plain text is cut there too.
    static constexpr qsizetype MaxLength = 32 * 1024;
    // Elements open inside one another, and tables inside one another.
    static constexpr int MaxNesting = 32;
    static constexpr int MaxTableNesting = 4;
    // Columns or rows one cell may span.
    static constexpr int MaxSpan = 64;
};

VlSealedHtml vlSealedHtml(const QString &html);
