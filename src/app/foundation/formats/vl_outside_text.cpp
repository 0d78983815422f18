#include "foundation/formats/vl_outside_text.h"

#include "foundation/formats/vl_text_fit.h"

#include <QFontMetricsF>
#include <QList>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr QChar breakOpportunity(0x200B);

// Directional formatting: what opens an embedding or override (closed by PDF), an isolate
// (closed by PDI), and the two closing marks.
constexpr char16_t pdf = 0x202C;
constexpr char16_t fsi = 0x2068;
constexpr char16_t pdi = 0x2069;
// The deepest embedding the bidirectional algorithm honours.
constexpr qsizetype maxDepth = 125;

bool opensEmbedding(char16_t c)
{
    return c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E; // LRE, RLE, LRO, RLO
}

bool opensIsolate(char16_t c)
{
    return c == 0x2066 || c == 0x2067 || c == fsi; // LRI, RLI, FSI
}

// Whether a text's unit at i ends a line as Qt or a reader takes it: CR (alone or before LF),
// LF, NEL, VT, FF, the line and paragraph separators.
bool endsLine(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// The text as a place reads it: line ends one "\n" each (or, for a line, a space), tabs kept (or
// a space), the unwanted characters left out; at most `length` units, never half a pair.
struct Read
{
    QString text;
    bool cut = false;
    qsizetype stopped = 0; // where in the outside text the reading stopped
};

Read readOutside(QStringView text, qsizetype length, bool oneLine)
{
    Read read;
    read.text.reserve(std::min(text.size(), length));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t at = text.at(i).unicode();
        const char16_t next = i + 1 < text.size() ? text.at(i + 1).unicode() : 0;
        QChar kept;
        qsizetype units = 1;
        if (at == u'\r' && next == u'\n') {
            continue; // the line feed ends the line
        } else if (endsLine(at)) {
            kept = oneLine ? u' ' : u'\n';
        } else if (at == u'\t') {
            kept = oneLine ? u' ' : u'\t';
        } else if (vlUnwantedCharacter(at, next)) {
            i += QChar::isHighSurrogate(at) && QChar::isLowSurrogate(next) ? 1 : 0;
            continue;
        } else {
            kept = QChar(at);
            units = QChar::isHighSurrogate(at) && QChar::isLowSurrogate(next) ? 2 : 1;
        }
        if (read.text.size() + units > length) {
            read.cut = true;
            read.stopped = i;
            return read;
        }
        read.text.append(kept);
        if (units == 2)
            read.text.append(QChar(next));
        i += units - 1;
    }
    read.stopped = text.size();
    return read;
}

// Past `lines` lines, the line ends become spaces: the text is all there, in fewer lines.
void holdLines(QString &text, int lines)
{
    qsizetype count = 1;
    for (QChar &c : text)
        if (c == u'\n' && ++count > lines)
            c = u' ';
}

// Closes what the text leaves open (an embedding or override by PDF, an isolate by PDI) and
// leaves out a closing mark that closes nothing of its own.
QString balanced(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    QList<char16_t> open; // what is open, innermost last: PDF or PDI closes it
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (opensEmbedding(u) || opensIsolate(u)) {
            // Past the deepest the bidirectional algorithm honours, an opening does nothing.
            if (open.size() < maxDepth)
                open.append(opensIsolate(u) ? pdi : pdf);
        } else if (u == pdf) {
            // Closes the innermost embedding, only within the isolate it stands in.
            if (open.isEmpty() || open.last() != pdf)
                continue;
            open.removeLast();
        } else if (u == pdi) {
            // Closes the innermost isolate and whatever was opened inside it.
            const qsizetype isolate = open.lastIndexOf(pdi);
            if (isolate < 0)
                continue;
            open.resize(isolate);
        }
        out.append(c);
    }
    while (!open.isEmpty())
        out.append(QChar(open.takeLast()));
    return out;
}

// At most `characters` grapheme clusters of the text; whether any was left out.
bool holdCharacters(QString &text, int characters)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (++count == characters) {
            if (at >= text.size())
                return false;
            text.truncate(at);
            return true;
        }
    }
    return false;
}

QString withEllipsis(QString text, bool cut)
{
    if (cut)
        text += VlOutsideText::ellipsis;
    return text;
}

// Past blockTabs tabs in a line, a run of tabs is one space: the words stay apart, and a
// thousand tabs take no more room than one.
void holdTabs(QString &text)
{
    QString held;
    held.reserve(text.size());
    int tabs = 0;
    for (const QChar c : std::as_const(text)) {
        if (c == u'\n')
            tabs = 0;
        if (c == u'\t' && ++tabs > VlOutsideText::blockTabs) {
            if (!held.endsWith(u' '))
                held.append(u' ');
            continue;
        }
        held.append(c);
    }
    text = held;
}

// The block's text before its guard: line ends, characters, lines and tabs held; whether cut.
Read readBlock(QStringView text, qsizetype length, int lines)
{
    Read read = readOutside(text, length, false);
    holdLines(read.text, lines);
    holdTabs(read.text);
    return read;
}

} // namespace

bool vlUnwantedCharacter(char16_t at, char16_t next)
{
    if (at < 0x20)
        return at != u'\t' && at != u'\n' && at != u'\r';
    if (at >= 0x7F && at <= 0x9F)
        return true;
    if ((at >= 0xFDD0 && at <= 0xFDEF) || at == 0xFFFE || at == 0xFFFF || at == 0xFFFC)
        return true;
    // A supplementary plane's U+xFFFE and U+xFFFF: a high surrogate ending in 3F and a low
    // one of DFFE or DFFF.
    return QChar::isHighSurrogate(at) && (at & 0x3F) == 0x3F && (next == 0xDFFE || next == 0xDFFF);
}

bool vlBreaksLine(char32_t c)
{
    if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == breakOpportunity.unicode() || c == 0x2028 ||
        c == 0x2029)
        return true;
    return QChar::category(c) == QChar::Separator_Space && c != 0x00A0 && c != 0x2007 && c != 0x202F;
}

void VlTextGuard::reset()
{
    _run = 0;
    _marks = 0;
    _read.clear();
    _units = 0;
    _cut = false;
}

QString VlTextGuard::operator()(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    // The character in progress is read with the piece, as it came: whether the piece goes on
    // with it.
    const qsizetype offset = _read.size();
    const QString joined = _read + text.toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, joined);
    finder.setPosition(offset);
    qsizetype boundary = finder.isAtBoundary() ? offset : finder.toNextBoundary();
    qsizetype begun = 0; // where the character in progress begins in `joined`
    for (qsizetype i = offset; i < joined.size(); ++i) {
        const bool pair = joined.at(i).isHighSurrogate() && i + 1 < joined.size() && joined.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(joined.at(i), joined.at(i + 1)) : joined.at(i).unicode();
        const qsizetype units = pair ? 2 : 1;
        const qsizetype at = i;
        i += units - 1;
        if (at >= boundary) {
            // A character begins: a line may break before it.
            while (boundary >= 0 && boundary <= at)
                boundary = finder.toNextBoundary();
            if (boundary < 0)
                boundary = joined.size();
            begun = at;
            _units = 0;
            if (_cut) {
                if (_most != VlOutsideText::noRunLimit)
                    kept += breakOpportunity;
                _cut = false;
                _run = 0;
            } else if (!vlBreaksLine(c) && _run >= _most) {
                kept += breakOpportunity;
                _run = 0;
            }
        }
        if (QChar::isMark(c)) {
            if (++_marks > VlOutsideText::maxMarks)
                continue;
        } else {
            _marks = 0;
        }
        if (_cut)
            continue;
        if (_units + units > VlOutsideText::maxCharacterUnits) {
            _cut = true;
            continue;
        }
        _units += units;
        kept += QStringView(joined).mid(at, units);
        if (_most != VlOutsideText::noRunLimit)
            _run = vlBreaksLine(c) ? 0 : _run + (c > 0xFFFF ? VlOutsideText::outsideBasicPlaneRun : 1);
    }
    // Enough of the character in progress to tell whether the next piece goes on with it.
    qsizetype from = std::max(begun, joined.size() - 2 * VlOutsideText::maxCharacterUnits);
    if (from < joined.size() && joined.at(from).isLowSurrogate())
        ++from;
    _read = joined.mid(from);
    return kept;
}

QString vlOutsideLine(QStringView text, int characters)
{
    // Enough units for as many characters as the longest the guard keeps.
    const qsizetype most = qsizetype(std::max(characters, 1)) * VlOutsideText::maxCharacterUnits;
    Read read = readOutside(text, most, true);
    VlTextGuard guard(VlOutsideText::noRunLimit);
    QString line = guard(read.text);
    const bool cut = holdCharacters(line, std::max(characters, 1)) || read.cut;
    return withEllipsis(balanced(line), cut);
}

QString vlOutsideLine(QStringView text, const QFont &font, qreal width)
{
    return VlTextFit::elided(QFontMetricsF(font), vlOutsideLine(text), Qt::ElideRight, width);
}

QString vlIsolated(QStringView text)
{
    return QChar(fsi) + balanced(text) + QChar(pdi);
}

namespace {
// Whether a value can turn the words around it: a right-to-left letter, an Arabic digit or a
// directional mark. A value of left-to-right letters, digits and neutrals keeps the sentence's
// order as it is, and is left without the isolate's marks (which may be drawn with another font,
// of another line height).
bool turnsWords(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        i += pair ? 1 : 0;
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
}

QString isolatedWhereNeeded(const QString &line)
{
    return turnsWords(line) ? vlIsolated(line) : line;
}
} // namespace

QString vlOutsideValue(QStringView text, int characters)
{
    return isolatedWhereNeeded(vlOutsideLine(text, characters));
}

QString vlOutsideValue(QStringView text, const QFont &font, qreal width)
{
    return isolatedWhereNeeded(vlOutsideLine(text, font, width));
}

QString vlOutsideLines(QStringView text, int lines, int characters)
{
    // Each line read only as far as a line shows it; the line ends found as a block finds them.
    QStringList shown;
    bool more = false;
    qsizetype at = 0;
    while (at <= text.size()) {
        qsizetype end = at;
        while (end < text.size() && !endsLine(text.at(end).unicode()))
            ++end;
        if (shown.size() == std::max(lines, 1)) {
            more = true;
            break;
        }
        shown.append(vlOutsideLine(text.mid(at, end - at), characters));
        if (end >= text.size())
            break;
        at = end + (text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n' ? 2 : 1);
    }
    if (more && !shown.last().endsWith(VlOutsideText::ellipsis))
        shown.last() += VlOutsideText::ellipsis;
    return shown.join(u'\n');
}

QString vlOutsideBlock(QStringView text, qsizetype length, int lines, int run)
{
    const Read read = readBlock(text, length, lines);
    VlTextGuard guard(run);
    return withEllipsis(balanced(guard(read.text)), read.cut);
}

QString vlOutsideBlock(QStringView text, const QFont &font, qreal width, int lines, qsizetype length)
{
    return vlOutsideBlock(text, font, width, lines, length, nullptr, true);
}

QString vlOutsideBlock(QStringView text, const QFont &font, qreal width, int lines, qsizetype length,
                       const QPaintDevice *device, bool announce)
{
    const Read read = readBlock(text, length, lines);
    VlTextGuard guard;
    const QString block = guard(read.text);
    bool cut = read.cut;
    // Laid out as a word-wrapped box lays it out, a line end a forced break of the layout.
    QString laid = block;
    laid.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laid, font, const_cast<QPaintDevice *>(device));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<qsizetype> inside; // where a line broke inside a word
    qsizetype end = block.size();
    qsizetype lastLine = 0;
    int count = 0;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, laid);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        if (++count > std::max(lines, 1)) {
            end = line.textStart();
            cut = true;
            break;
        }
        lastLine = line.textStart();
        const qsizetype after = line.textStart() + line.textLength();
        breaks.setPosition(after);
        if (after < laid.size() && !breaks.isAtBoundary())
            inside.append(after);
    }
    layout.endLayout();
    QString shown = block.left(end);
    while (shown.endsWith(u'\n') || shown.endsWith(u' '))
        shown.chop(1);
    if (cut) {
        // The last line with its ellipsis within the width: characters go from its end until both fit.
        const QFontMetricsF metrics(font, device);
        while (shown.size() > lastLine &&
               metrics.horizontalAdvance(shown.mid(lastLine) + VlOutsideText::ellipsis) > width) {
            QTextBoundaryFinder grapheme(QTextBoundaryFinder::Grapheme, shown);
            grapheme.setPosition(shown.size());
            shown.truncate(std::max(grapheme.toPreviousBoundary(), lastLine));
        }
    }
    for (qsizetype i = inside.size() - 1; i >= 0; --i)
        if (inside.at(i) < shown.size())
            shown.insert(inside.at(i), breakOpportunity);
    shown = withEllipsis(balanced(shown), cut);
    if (cut && announce)
        VlTextFit::reportCut(text.left(length).toString(), shown);
    return shown;
}

VlOutsideField vlOutsideField(QStringView text, qsizetype length)
{
    Read read = readOutside(text, length, false);
    VlTextGuard guard(VlOutsideText::noRunLimit);
    return {guard(read.text), text.size() - read.stopped};
}
