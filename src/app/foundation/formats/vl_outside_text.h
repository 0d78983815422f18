#pragma once

#include <QFont>

class QPaintDevice;
#include <QString>
#include <QStringView>

#include <limits>

// Outside text (what a server, a file or another program wrote) as each kind of place shows it.
// Qt lays a text out in a time and a size that grow with it: a name of megabytes in a label,
// a tooltip or a list cell holds the window for seconds and draws a box a million pixels wide.
// So every place that shows outside text takes it through the one path of its kind: a line
// (labels, titles, buttons, list cells), a block (message boxes, snack bars, notes, tooltips,
// details) or a field (an editor filled from a server); the sealed views take HTML
// (vlSealedHtml). Each keeps the text's characters as plain text, without what Qt reads as its
// own structure, caps it in characters and lines, and says where it cut: "…" ends whatever was
// cut, and a text at or under a cap is shown whole (the invisible breaks a path adds never count
// against it).
namespace VlOutsideText {

inline constexpr QChar ellipsis(0x2026);

// Characters of one line, as a reader counts them (a letter with its marks, an emoji sequence):
// more than any label, button or cell shows at its width.
inline constexpr int lineCharacters = 256;

// Characters of a list's or table's cell: a cell is far narrower than a line of a label, and its
// tooltip reads further; the tables measure every cell's text to size their columns.
inline constexpr int cellCharacters = 96;

// A block: characters (UTF-16 units) and lines.
inline constexpr qsizetype blockLength = 4096;
inline constexpr int blockLines = 64;

// Tabs kept in one line of a block: a tab reaches the next stop (80 px apart), so that thousands
// of them lay a block out as tall as a building; past these a run of tabs is one space.
inline constexpr int blockTabs = 4;

// A tooltip is a block held smaller: it stands over the screen and cannot scroll. Qt wraps it at
// about 80 characters, so a run without a break opportunity is broken sooner.
inline constexpr qsizetype toolTipLength = 1024;
inline constexpr int toolTipLines = 16;
inline constexpr int toolTipRun = 64;

// A server's words inside an error message (a fault's text): read at a glance in the banners and
// labels that wrap it, where no one reads a page of it.
inline constexpr qsizetype messageLength = 1024;
inline constexpr int messageLines = 16;
// A run without a break opportunity that such a label still lays out across a page (a file's
// path, an address); a longer one is broken.
inline constexpr int messageRun = 128;

// A message box wraps its text at half the screen, and takes the screen's whole width for a
// word it cannot break: a run without a break opportunity is broken well within half of a
// tablet's screen.
inline constexpr int boxRun = 40;

// What a field filled from a server takes of the text (a question put in the question field).
inline constexpr qsizetype fieldLength = 4096;

// Combining marks kept on one character (no writing system uses more than a few).
inline constexpr int maxMarks = 16;
// UTF-16 units kept of one character as a line sees it (a grapheme cluster: the longest emoji
// sequences take 16, a letter with maxMarks marks 17); the rest is left out.
inline constexpr int maxCharacterUnits = 32;
// Characters after which a run with no break opportunity gets an invisible one (U+200B), put
// between two characters: Qt lays out such a run in a time that grows with the square of its
// length. A no-break space or a word joiner is no break opportunity: the run goes on across it.
inline constexpr int unbrokenRun = 256;
// What a character outside the basic plane (an emoji, half a flag, a rarer ideograph) counts
// for in such a run: Qt's layout may find no place of its own to break a run of them, and this
// many of the widest fill less than the narrowest view.
inline constexpr int outsideBasicPlaneRun = 16;
// No invisible breaks: a line, which never wraps.
inline constexpr int noRunLimit = std::numeric_limits<int>::max();

} // namespace VlOutsideText

// One line of outside text: every line end, tab and page break a space; controls,
// noncharacters and the marks Qt keeps for its frames left out; a character held to its marks
// and length; at most `characters` characters, "…" after a cut; the directional embeddings,
// overrides and isolates it leaves open closed at its end, so that it never turns what follows.
QString vlOutsideLine(QStringView text, int characters = VlOutsideText::lineCharacters);

// The line cut to `width` pixels of `font` as well, "…" where cut (a cut VlTextFit announces).
QString vlOutsideLine(QStringView text, const QFont &font, qreal width);

// Outside text inside one of the program's own sentences ("Confirma a eliminação de {p0}?"): one
// line, isolated from the words around it (first-strong isolate and its pop) when it holds
// anything that could turn them (a right-to-left letter, an Arabic digit, a directional mark), so
// that neither its direction nor an override it carries turns the program's words.
QString vlOutsideValue(QStringView text, int characters = VlOutsideText::lineCharacters);

// The value held to `width` pixels of `font` as well, for a sentence on one line of a bar or a
// title.
QString vlOutsideValue(QStringView text, const QFont &font, qreal width);

// The text between a first-strong isolate and its pop, with what it leaves open closed first and
// a stray closing mark (which would end the isolate early) left out.
QString vlIsolated(QStringView text);

// Outside text for a place that shows a few lines without wrapping them (a label of a list's
// entry): at most `lines` lines, each a line of outside text, "…" after the last when there are
// more.
QString vlOutsideLines(QStringView text, int lines = 8, int characters = VlOutsideText::lineCharacters);

// A block of outside text: its line ends as Qt would honour them (CR LF, CR, LF, NEL, VT, FF and
// the line and paragraph separators) each one "\n"; controls, noncharacters and frame marks left
// out; a character held to its marks and length and a run without a break opportunity broken
// every `run` characters; at most `length` characters and `lines` lines (the line ends past them
// become spaces: nothing is lost) and blockTabs tabs in a line (a run past them one space), "…" after a cut.
QString vlOutsideBlock(QStringView text, qsizetype length = VlOutsideText::blockLength,
                       int lines = VlOutsideText::blockLines, int run = VlOutsideText::unbrokenRun);

// The block as a box `width` pixels wide shows it in `font`, word-wrapped: at most `lines` lines
// as laid out there, the last ending in "…" when cut (a cut VlTextFit announces), and an
// invisible break wherever a line had to break inside a word, so that the box wraps it as
// counted here.
QString vlOutsideBlock(QStringView text, const QFont &font, qreal width, int lines,
                       qsizetype length = VlOutsideText::blockLength);
// The same laid out on a paint device (a PDF page: its resolution, not the screen's), and told to
// VlTextFit's listener only with `announce` (a paper laid out away from the interface thread
// shows its cut as its "…").
QString vlOutsideBlock(QStringView text, const QFont &font, qreal width, int lines, qsizetype length,
                       const QPaintDevice *device, bool announce);

// What an editor filled from a server is given: the block's characters, line ends and guards
// without its invisible breaks (the text is the user's to edit and send), at most `length`
// characters; `leftOut` counts the characters that did not fit, for the field to say so.
struct VlOutsideField
{
    QString text;
    qsizetype leftOut = 0;
};
VlOutsideField vlOutsideField(QStringView text, qsizetype length = VlOutsideText::fieldLength);

// Keeps the shapes Qt's line layout takes long over out of a text given in pieces (the cells and
// paragraphs of HTML): a character with more marks than any writing system puts on one, a
// character (a grapheme cluster) longer than any real one, of which the rest is left out and
// after which a break is put, and a run longer than `run` characters with no place to break it,
// broken between two characters, never inside one. The run, the marks and the character go on
// from one piece to the next until reset (a new line, a cell).
class VlTextGuard
{
public:
    explicit VlTextGuard(int run = VlOutsideText::unbrokenRun) : _most(run) {}
    void reset();
    QString operator()(QStringView text);

private:
    int _most;
    int _run = 0;
    int _marks = 0;
    // The end of the character in progress as it came, the units kept of it, and whether the
    // rest of it is left out.
    QString _read;
    qsizetype _units = 0;
    bool _cut = false;
};

// Whether a line can break at the character: the breaking spaces, line ends and the invisible
// break. A no-break space (U+00A0, U+2007, U+202F) is a space where no line breaks; a word
// joiner (U+2060, U+FEFF) and every other character joins.
bool vlBreaksLine(char32_t c);

// Whether no text should bring the character: controls other than tab and line ends (the C1
// controls too), noncharacters (U+FDD0-U+FDEF, U+FDD0/U+FDD1 being how Qt marks a frame's start
// and end in a document's text, and the last two of every plane) and the object replacement
// character Qt stands in an object's place. `at` and `next` are the UTF-16 units at a place and
// after it.
bool vlUnwantedCharacter(char16_t at, char16_t next);
