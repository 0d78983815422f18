#include "foundation/formats/vl_sealed_html.h"

#include "foundation/formats/vl_html_allowlist.h"
#include "foundation/formats/vl_outside_text.h"

#include <QList>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace VlHtmlAllowlist;

namespace {

constexpr QChar breakOpportunity(0x200B);

// The characters of outside HTML as the parser is given them: the unwanted ones left out, but
// a form feed, which HTML takes as white space, and the line ends HTML does not know (a
// next-line control, a vertical tab), white space where a line ends, each a space, so that the
// words on each side stay apart. At most `most` units: whether more would follow.
bool readCharacters(QStringView text, qsizetype most, QString &kept)
{
    kept.reserve(std::min(text.size(), most));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t at = text.at(i).unicode();
        const char16_t next = i + 1 < text.size() ? text.at(i + 1).unicode() : 0;
        const bool pair = QChar::isHighSurrogate(at) && QChar::isLowSurrogate(next);
        const bool space = at == 0x0C || at == 0x0B || at == 0x85;
        if (!space && vlUnwantedCharacter(at, next)) {
            i += pair ? 1 : 0;
            continue;
        }
        if (kept.size() + (pair ? 2 : 1) > most)
            return true;
        kept.append(space ? QChar(u' ') : QChar(at));
        if (pair)
            kept.append(QChar(next));
        i += pair ? 1 : 0;
    }
    return false;
}

QString withoutUnwanted(QStringView text)
{
    QString kept;
    readCharacters(text, text.size(), kept);
    return kept;
}

bool isNameStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Outside HTML as the parser is given it, read as a browser reads it where libxml2's HTML 4
// parser would not: a CDATA section, a document type or processing instruction met anywhere,
// or any other "<!" that opens no comment, is a comment up to the next ">" and left out; and a
// tag with a prefix ("o:p", "x:table") keeps its whole name, which the parser would cut to the
// part after the colon (an Office paragraph made a paragraph, a table from another name).
QString asBrowserReads(QStringView html)
{
    QString read;
    read.reserve(html.size());
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        if (c != u'<' || i + 1 >= html.size()) {
            read.append(c);
            ++i;
            continue;
        }
        const QStringView rest = html.mid(i);
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = html.indexOf(u"-->", i + 4);
            const qsizetype after = end < 0 ? html.size() : end + 3;
            read.append(html.mid(i, after - i));
            i = after;
            continue;
        }
        if (rest.startsWith(u"<!") || rest.startsWith(u"<?")) {
            const qsizetype end = html.indexOf(u'>', i + 2);
            i = end < 0 ? html.size() : end + 1;
            continue;
        }
        // A start or end tag: its name as written, a colon in it made a hyphen.
        qsizetype name = i + 1;
        if (html.at(name) == u'/')
            ++name;
        if (name >= html.size() || !isNameStart(html.at(name))) {
            read.append(c);
            ++i;
            continue;
        }
        qsizetype end = name;
        while (end < html.size() && !html.at(end).isSpace() && html.at(end) != u'/' && html.at(end) != u'>' &&
               html.at(end) != u'<')
            ++end;
        read.append(html.mid(i, name - i));
        for (QChar n : html.mid(name, end - name))
            read.append(n == u':' ? u'-' : n);
        i = end;
    }
    return read;
}

// The outside HTML as far as it is read, in UTF-8 for the parser, and whether more of it was
// left unread: a tag or a character reference the cut goes through is left out, not shown as
// text or read as another character ("&#xDF" of "&#xDF0;").
struct Readable
{
    QByteArray utf8;
    qsizetype length = 0; // characters read
    bool cut = false;
};

Readable readable(QStringView html)
{
    QString read;
    Readable readable;
    readable.cut = readCharacters(html, VlSealedHtml::ReadLength, read);
    readable.length = read.size();
    if (readable.cut) {
        const qsizetype open = read.lastIndexOf(u'<');
        if (open > read.lastIndexOf(u'>'))
            read.truncate(open);
        const qsizetype reference = read.lastIndexOf(u'&');
        if (reference >= 0 && !read.mid(reference).contains(u';') &&
            std::all_of(read.begin() + reference + 1, read.end(),
                        [](QChar c) { return c.isLetterOrNumber() || c == u'#'; }))
            read.truncate(reference);
    }
    readable.utf8 = asBrowserReads(read).toUtf8();
    return readable;
}

// Outside HTML as libxml2's HTML parser reads it: in UTF-8 whatever it says of its encoding,
// without reports on the console, without network or files (its HTML reader loads nothing in
// any case), and without a bound on depth, so that deep nesting still gives the whole text
// (the walk below never recurses).
class ParsedHtml
{
public:
    explicit ParsedHtml(const QByteArray &utf8)
    {
        static const bool initialised = [] {
            xmlInitParser();
            return true;
        }();
        Q_UNUSED(initialised);
        if (utf8.isEmpty())
            return;
        constexpr int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                HTML_PARSE_NODEFDTD | HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE;
        _document = htmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8", options);
    }
    ~ParsedHtml()
    {
        if (_document)
            xmlFreeDoc(_document);
    }
    ParsedHtml(const ParsedHtml &) = delete;
    ParsedHtml &operator=(const ParsedHtml &) = delete;

    const xmlNode *root() const { return _document ? reinterpret_cast<const xmlNode *>(_document) : nullptr; }

private:
    htmlDocPtr _document = nullptr;
};

QByteArrayView nameOf(const xmlNode *node)
{
    return QByteArrayView(reinterpret_cast<const char *>(node->name));
}

// What the parser hands over, held to the same characters as what it read: a character
// reference ("&#xFDD0;", "&#133;") brings back what the text could not.
QString textOf(const xmlNode *node)
{
    return withoutUnwanted(QString::fromUtf8(reinterpret_cast<const char *>(node->content)));
}

QString valueOf(const xmlAttr *attribute)
{
    QString value;
    for (const xmlNode *part = attribute->children; part; part = part->next)
        if (part->type == XML_TEXT_NODE && part->content)
            value += textOf(part);
    return value;
}

const xmlAttr *attributeNamed(const xmlNode *node, QByteArrayView name)
{
    for (const xmlAttr *a = node->properties; a; a = a->next)
        if (QByteArrayView(reinterpret_cast<const char *>(a->name)) == name)
            return a;
    return nullptr;
}

Kind kindOf(const xmlNode *node)
{
    return node->type == XML_ELEMENT_NODE ? element(nameOf(node)).kind : Kind::Unwrapped;
}

bool blank(const xmlNode *node)
{
    if (node->type != XML_TEXT_NODE)
        return node->type != XML_ELEMENT_NODE;
    const QString text = node->content ? textOf(node) : QString();
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// A table as its cells are laid out: its rows (rows of cells found outside one make one of
// their own), its captions, and what stands in it outside any cell, which is shown before it,
// as a browser does.
struct TableParts
{
    QList<QList<const xmlNode *>> rows;
    QList<const xmlNode *> captions;
    QList<const xmlNode *> before;

    explicit TableParts(const xmlNode *table)
    {
        bool looseRow = false;
        for (const xmlNode *child = table->children; child; child = child->next) {
            const Kind kind = kindOf(child);
            if (kind == Kind::TableSection) {
                for (const xmlNode *row = child->children; row; row = row->next)
                    part(row, kindOf(row), looseRow);
            } else if (kind == Kind::Caption) {
                captions.append(child);
            } else {
                part(child, kind, looseRow);
            }
        }
    }

    // Rows times columns as Qt lays the grid out: a cell takes the first column that no cell
    // of a row above still spans. Qt steps over a span by its whole width from wherever it meets
    // it (a cell that ran into it partway went on past its end), and the last cell placed on a
    // column is the span it remembers there.
    qint64 cells(int most) const
    {
        struct Span
        {
            qint64 until = 0; // the first row it no longer covers
            qint64 across = 1;
        };
        QList<Span> spans; // per column, the span last placed on it
        qint64 columns = 0;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            qint64 column = 0;
            for (const xmlNode *cell : rows.at(r)) {
                while (column < spans.size() && spans.at(column).until > r)
                    column += spans.at(column).across;
                const int across = spanOf(cell, "colspan", most);
                const int down = spanOf(cell, "rowspan", most);
                if (column + across > most)
                    return qint64(most) + 1;
                if (spans.size() < column + across)
                    spans.resize(column + across);
                for (qint64 c = column; c < column + across; ++c)
                    spans[c] = Span{r + down, across};
                column += across;
            }
            columns = std::max(columns, column);
        }
        return columns * rows.size();
    }

    static int spanOf(const xmlNode *cell, QByteArrayView name, int most)
    {
        const xmlAttr *a = attributeNamed(cell, name);
        return a ? span(valueOf(a), most + 1) : 1;
    }

private:
    void part(const xmlNode *node, Kind kind, bool &looseRow)
    {
        if (kind == Kind::Row) {
            rows.append(QList<const xmlNode *>());
            for (const xmlNode *cell = node->children; cell; cell = cell->next) {
                if (kindOf(cell) == Kind::Cell)
                    rows.last().append(cell);
                else
                    outside(cell);
            }
            looseRow = false;
        } else if (kind == Kind::Cell) {
            if (!looseRow)
                rows.append(QList<const xmlNode *>());
            rows.last().append(node);
            looseRow = true;
        } else {
            outside(node);
        }
    }

    void outside(const xmlNode *node)
    {
        if (!blank(node) && kindOf(node) != Kind::Hidden)
            before.append(node);
    }
};

// One walk over the parsed text, without recursion: the HTML written back from the allowlist,
// and the text with only line and cell breaks, for its plain text.
class Sealing
{
public:
    // Without `html`, only the plain text is gathered.
    Sealing(const xmlNode *root, bool html) : _building(html)
    {
        if (root)
            push(Task::Children, root);
        while (!_tasks.isEmpty())
            run(_tasks.takeLast());
    }

    bool withinBounds() const { return _building; }
    const QString &html() const { return _html; }
    const QString &flat() const { return _flat; }

private:
    // What a written element does to the plain text: begins a line, a cell, or nothing.
    enum class Line { None, Block, Cell };

    struct Task
    {
        enum Type { Walk, Children, Open, Close, EndTable } type;
        const xmlNode *node = nullptr;
        QLatin1StringView tag;
        QString attributes;
        Line line = Line::None;
    };

    void push(Task::Type type, const xmlNode *node) { _tasks.append({type, node, {}, {}, Line::None}); }

    void run(const Task &task)
    {
        switch (task.type) {
        case Task::Walk:
            walk(task.node);
            break;
        case Task::Children:
            for (const xmlNode *child = task.node->last; child; child = child->prev)
                push(Task::Walk, child);
            break;
        case Task::Open:
            open(task.tag, task.attributes, task.line);
            break;
        case Task::Close:
            close(task.tag, task.line);
            break;
        case Task::EndTable:
            --_tableDepth;
            close("table"_L1, Line::Block);
            break;
        }
    }

    void walk(const xmlNode *node)
    {
        if (node->type == XML_TEXT_NODE) {
            if (node->content)
                text(textOf(node));
            return;
        }
        if (node->type != XML_ELEMENT_NODE && node->type != XML_DOCUMENT_NODE && node->type != XML_HTML_DOCUMENT_NODE)
            return; // comments, processing instructions, document types
        const Element rule = node->type == XML_ELEMENT_NODE ? VlHtmlAllowlist::element(nameOf(node)) : Element{};
        switch (rule.kind) {
        case Kind::Hidden:
            return;
        case Kind::LineBreak:
            lineBreak("<br>"_L1);
            return;
        case Kind::BreakOpportunity:
            text(QString(breakOpportunity));
            push(Task::Children, node);
            return;
        case Kind::Rule:
            lineBreak("<hr>"_L1);
            return;
        case Kind::Table:
            table(node);
            return;
        case Kind::Inline:
        case Kind::Block:
        case Kind::Caption:
            allowed(node, rule.kind == Kind::Caption ? "div"_L1 : rule.written,
                    rule.kind == Kind::Inline ? Line::None : Line::Block);
            return;
        case Kind::Link: {
            const xmlAttr *href = attributeNamed(node, "href");
            if (href && !valueOf(href).trimmed().isEmpty()) {
                // Drawn as a link, naming nothing: a tap on it opens nothing.
                later(node, "a"_L1, u" href=\"#\""_s, Line::None);
                return;
            }
            break;
        }
        // Parts of a table met outside one.
        case Kind::Row:
            later(node, {}, {}, Line::Block);
            return;
        case Kind::Cell:
            later(node, {}, {}, Line::Cell);
            return;
        case Kind::TableSection:
        case Kind::Unwrapped:
            break;
        }
        push(Task::Children, node);
    }

    // An allowed element with its allowed attributes; a span or font that keeps none of them
    // is not written at all.
    void allowed(const xmlNode *node, QLatin1StringView tag, Line line)
    {
        QString attributes = attributesOf(node, tag);
        if (attributes.isEmpty() && (tag == "span"_L1 || tag == "font"_L1))
            tag = {};
        later(node, tag, std::move(attributes), line);
    }

    static QString attributesOf(const xmlNode *node, QLatin1StringView tag)
    {
        QString written;
        for (const xmlAttr *a = node->properties; a; a = a->next)
            written += attribute(tag, QByteArrayView(reinterpret_cast<const char *>(a->name)), valueOf(a));
        return written;
    }

    // The element opens now, its content follows, and it closes after.
    void later(const xmlNode *node, QLatin1StringView tag, QString attributes, Line line)
    {
        _tasks.append({Task::Close, nullptr, tag, {}, line});
        push(Task::Children, node);
        _tasks.append({Task::Open, nullptr, tag, std::move(attributes), line});
    }

    void table(const xmlNode *node)
    {
        const TableParts parts(node);
        _cells += parts.cells(VlSealedHtml::MaxCells);
        if (++_tableDepth > VlSealedHtml::MaxTableNesting || _cells > VlSealedHtml::MaxCells)
            stop();
        _tasks.append({Task::EndTable, nullptr, {}, {}, Line::Block});
        for (qsizetype r = parts.rows.size() - 1; r >= 0; --r) {
            const QList<const xmlNode *> &row = parts.rows.at(r);
            _tasks.append({Task::Close, nullptr, "tr"_L1, {}, Line::Block});
            for (qsizetype c = row.size() - 1; c >= 0; --c) {
                const xmlNode *cell = row.at(c);
                const QLatin1StringView tag = VlHtmlAllowlist::element(nameOf(cell)).written;
                QString attributes = attributesOf(cell, tag);
                for (const char *name : {"colspan", "rowspan"})
                    if (const int cells = TableParts::spanOf(cell, name, VlSealedHtml::MaxCells); cells > 1)
                        attributes += u" %1=\"%2\""_s.arg(QLatin1StringView(name)).arg(cells);
                later(cell, tag, std::move(attributes), Line::Cell);
            }
            const xmlNode *rowNode = row.isEmpty() ? nullptr : row.first()->parent;
            const bool ownRow = rowNode && kindOf(rowNode) == Kind::Row;
            _tasks.append(
                {Task::Open, nullptr, "tr"_L1, ownRow ? attributesOf(rowNode, "tr"_L1) : QString(), Line::Block});
        }
        _tasks.append({Task::Open, nullptr, "table"_L1, attributesOf(node, "table"_L1), Line::Block});
        for (qsizetype i = parts.captions.size() - 1; i >= 0; --i)
            later(parts.captions.at(i), "div"_L1, attributesOf(parts.captions.at(i), "div"_L1), Line::Block);
        for (qsizetype i = parts.before.size() - 1; i >= 0; --i)
            push(Task::Walk, parts.before.at(i));
    }

    void open(QLatin1StringView tag, const QString &attributes, Line line)
    {
        breakLine(line);
        if (tag.isEmpty())
            return;
        if (tag == "pre"_L1)
            ++_pre;
        _indent += indentOf(tag);
        if (_indent > VlSealedHtml::MaxIndent)
            stop();
        // A list or a row makes no block of its own: its items and cells do, and so does text
        // standing in it outside them.
        if (line != Line::None) {
            if (tag == "ul"_L1 || tag == "ol"_L1 || tag == "dl"_L1 || tag == "tr"_L1) {
                _afterBlock = true;
            } else {
                spend(VlSealedHtml::BlockCost);
                _afterBlock = false;
            }
        }
        if (!_building)
            return;
        if (_depth >= VlSealedHtml::MaxNesting) {
            stop();
            return;
        }
        ++_depth;
        _html += u'<' + tag + attributes + u'>';
    }

    void close(QLatin1StringView tag, Line line)
    {
        if (line == Line::Block)
            breakLine(line);
        if (tag.isEmpty())
            return;
        if (tag == "pre"_L1)
            --_pre;
        _indent -= indentOf(tag);
        // Text after a block begins another.
        if (line == Line::Block)
            _afterBlock = true;
        if (!_building)
            return;
        --_depth;
        _html += u"</"_s + tag + u'>';
    }

    // How far Qt indents the text inside a written element, its two sides together.
    static int indentOf(QLatin1StringView tag)
    {
        if (tag == "blockquote"_L1)
            return 80;
        if (tag == "ul"_L1 || tag == "ol"_L1)
            return 40;
        return tag == "dd"_L1 ? 30 : 0;
    }

    void lineBreak(QLatin1StringView tag)
    {
        breakLine(Line::Block);
        spend(VlSealedHtml::BlockCost);
        if (_building)
            _html += tag;
    }

    void breakLine(Line line)
    {
        if (line == Line::None)
            return;
        _guard.reset();
        if (line == Line::Cell)
            _flat += u'\t';
        else if (!_flat.isEmpty() && !_flat.endsWith(u'\n'))
            _flat += u'\n';
    }

    void text(const QString &text)
    {
        const QString kept = _guard(text);
        // A line of a pre and a paragraph or line separator anywhere are blocks of their own.
        qint64 cost = 0;
        bool space = _flat.isEmpty() || _flat.back().isSpace();
        for (QChar c : kept) {
            const bool line =
                c == QChar::ParagraphSeparator || c == QChar::LineSeparator || (_pre > 0 && (c == u'\n' || c == u'\r'));
            cost += line ? VlSealedHtml::BlockCost : 1;
            if (_afterBlock && !c.isSpace()) {
                cost += VlSealedHtml::BlockCost;
                _afterBlock = false;
            }
            if (line) {
                if (!_flat.isEmpty() && !_flat.endsWith(u'\n'))
                    _flat += u'\n';
                space = true;
            } else if (c.isSpace()) {
                if (!space)
                    _flat += u' ';
                space = true;
            } else {
                _flat += c;
                space = false;
            }
        }
        spend(cost);
        if (_building)
            _html += kept.toHtmlEscaped();
    }

    // Takes what Qt's layout of more written HTML costs from the budget; past it, the text is
    // plain.
    void spend(qint64 cost)
    {
        if (!_building)
            return;
        for (int t = 1; t < _tableDepth && cost <= VlSealedHtml::MaxLayoutCost; ++t)
            cost *= VlSealedHtml::TableFactor;
        _cost += cost;
        if (_cost > VlSealedHtml::MaxLayoutCost)
            stop();
    }

    void stop()
    {
        _building = false;
        _html.clear();
    }

    QList<Task> _tasks;
    QString _html;
    QString _flat;
    bool _building;
    int _depth = 0;
    int _tableDepth = 0;
    qint64 _cells = 0;
    qint64 _cost = 0;
    int _pre = 0;
    int _indent = 0;
    bool _afterBlock = false;
    VlTextGuard _guard;
};

// At most MaxLength characters of the plain text of HTML (the invisible breaks the guard put in
// not counted), an ellipsis after a cut (or after a text that was not read whole), in no more
// lines than the budget has blocks: the lines past them are joined into the last, a space apart.
VlSealedHtml plainText(const QString &flat, bool cut)
{
    QStringList lines;
    for (QStringView line : QStringView(flat).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed.toString());
    }
    QString text = lines.join(u'\n');
    qsizetype counted = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == breakOpportunity)
            continue;
        if (++counted > VlSealedHtml::MaxLength) {
            text.truncate(i - (text.at(i).isLowSurrogate() ? 1 : 0));
            cut = true;
            break;
        }
    }
    constexpr qsizetype mostLines = VlSealedHtml::MaxLayoutCost / VlSealedHtml::BlockCost;
    qsizetype count = 1;
    for (QChar &c : text)
        if (c == u'\n' && ++count > mostLines)
            c = u' ';
    if (cut)
        text += VlOutsideText::ellipsis;
    return {text, false};
}

} // namespace

VlSealedHtml vlSealedHtml(const QString &html)
{
    // What is shown of a longer text is cut anyway: it is read only as far as that can reach.
    const Readable read = readable(html);
    const bool tooLong = read.length > VlSealedHtml::MaxLength;
    const ParsedHtml parsed(read.utf8);
    const Sealing sealed(parsed.root(), !tooLong);
    if (tooLong || !sealed.withinBounds())
        return plainText(sealed.flat(), read.cut);
    return {sealed.html(), true};
}

VlSealedHtml vlSealedPlainText(const QString &text)
{
    return {vlOutsideBlock(text, VlSealedHtml::MaxLength, int(VlSealedHtml::MaxLayoutCost / VlSealedHtml::BlockCost),
                           VlSealedHtml::MaxUnbrokenRun),
            false};
}
