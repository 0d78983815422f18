#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

// The few elements, attributes and style properties of outside HTML that a sealed view writes
// back, and the values each may take: text structure, emphasis, lists, simple tables and inert
// links, with colours, alignment, weight and a font size within a readable range. Nothing that
// sets a size, a margin, an indent or a spacing, names a picture or an address, or that Qt would
// read a file for is ever written. Values are read strictly and written in one plain form.
namespace VlHtmlAllowlist {

// How an element of outside HTML is written back.
enum class Kind {
    Hidden,           // left out with everything inside it (scripts, style sheets, pictures, forms)
    Unwrapped,        // its content is written, the element is not
    Inline,           // written as an element inside a line (emphasis, font, span)
    Block,            // written as an element that begins a line (paragraphs, headings, lists)
    LineBreak,        // <br>
    BreakOpportunity, // <wbr>: an invisible break; what the parser put inside it is written
    Rule,             // <hr>
    Link,             // written as a link that names no address
    Table,            // the table parts, written only in their place in a table
    TableSection,     // thead, tbody, tfoot
    Row,
    Cell,
    Caption,
};

struct Element
{
    Kind kind = Kind::Unwrapped;
    // The element written for it (blocks of other names become div, del becomes s, ...).
    QLatin1StringView written;
};

// The rule for an element, by its lower-case name.
Element element(QByteArrayView name);

// One attribute written back on the element `written` (as ` name="value"`), or nothing when
// the attribute or its value is not allowed there. Spans of cells are read by `span`.
QString attribute(QLatin1StringView written, QByteArrayView name, QStringView value);

// The allowed declarations of a style attribute, each value clamped ("color:#ff0000;..."),
// empty when none is allowed.
QString style(QStringView declarations);

// A colour written as #rrggbb: #rgb, #rrggbb, rgb(r, g, b) or a colour name; empty for
// anything else, and for a colour that cannot be seen (transparent).
QString colour(QStringView value);

// The number of rows or columns a cell spans: a plain count, 1 when absent or not a count, at
// most `most`.
int span(QStringView value, int most);

// The readable range of a font size, in pixels (points, em and % are held to the same range).
inline constexpr double SmallestFontPixels = 8;
inline constexpr double LargestFontPixels = 32;

} // namespace VlHtmlAllowlist
