#include "foundation/formats/vl_sealed_html.h"

#include "foundation/formats/vl_refused_resource.h"

#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>

using namespace Qt::StringLiterals;

namespace {

// The content of these is never shown; it is skipped whole (style sheets with it).
bool hiddenContent(const QString &name)
{
    return name == "style"_L1 || name == "script"_L1 || name == "title"_L1;
}

// Stands for the end of a cell in the text read for the plain text, where Qt would fold a tab
// into a space; a tab in the plain text.
constexpr QChar cellEnd(0xE000);

// The only elements Qt's reader never opens. Other elements that HTML keeps empty would hold
// whatever follows in Qt, so they are left out.
bool emptyElement(const QString &name)
{
    return name == "br"_L1 || name == "hr"_L1 || name == "img"_L1;
}

bool leftOut(const QString &name)
{
    static const QStringList names{u"meta"_s,  u"link"_s,   u"input"_s, u"col"_s,     u"area"_s,
                                   u"base"_s,  u"wbr"_s,    u"embed"_s, u"param"_s,   u"source"_s,
                                   u"track"_s, u"keygen"_s, u"frame"_s, u"basefont"_s};
    return names.contains(name);
}

// Elements that begin a line of the plain text.
bool breaksLine(const QString &name)
{
    static const QStringList names{u"p"_s,       u"div"_s,  u"tr"_s,      u"li"_s,         u"ul"_s,    u"ol"_s,
                                   u"dl"_s,      u"dt"_s,   u"dd"_s,      u"h1"_s,         u"h2"_s,    u"h3"_s,
                                   u"h4"_s,      u"h5"_s,   u"h6"_s,      u"table"_s,      u"thead"_s, u"tbody"_s,
                                   u"tfoot"_s,   u"hr"_s,   u"caption"_s, u"blockquote"_s, u"pre"_s,   u"center"_s,
                                   u"address"_s, u"body"_s, u"html"_s};
    return names.contains(name);
}

bool asciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool nameCharacter(QChar c)
{
    return asciiLetter(c) || (c >= u'0' && c <= u'9');
}

// An attribute name this system writes back: letters, digits, "-" and "_", from a letter.
bool attributeName(const QString &name)
{
    if (name.isEmpty() || !asciiLetter(name.front()))
        return false;
    for (QChar c : name)
        if (!nameCharacter(c) && c != u'-' && c != u'_')
            return false;
    return true;
}

QString escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'<')
            out += "&lt;"_L1;
        else if (c == u'>')
            out += "&gt;"_L1;
        else if (c == u'"')
            out += "&quot;"_L1;
        else
            out += c;
    }
    return out;
}

struct Attribute
{
    QString name;
    QString value;
};

// One reading of outside HTML, in one pass: the HTML written again with every element ended
// in order (so Qt reads exactly this structure, never a deeper one), and the text with only
// paragraph and line breaks, for its plain text.
class Rebuild
{
public:
    explicit Rebuild(QString source) : _s(std::move(source)) { read(); }

    bool withinNesting() const { return _building; }
    const QString &html() const { return _html; }
    const QString &flat() const { return _flat; }

private:
    void read()
    {
        const qsizetype n = _s.size();
        qsizetype at = 0;
        while (at < n) {
            const qsizetype lt = _s.indexOf(u'<', at);
            const qsizetype end = lt < 0 ? n : lt;
            if (end > at)
                text(QStringView(_s).mid(at, end - at));
            if (lt < 0)
                break;
            at = tag(lt);
        }
        if (_building)
            closeFrom(0);
    }

    // Reads the tag at `lt` and answers where reading goes on.
    qsizetype tag(qsizetype lt)
    {
        const qsizetype n = _s.size();
        if (QStringView(_s).mid(lt, 4) == "<!--"_L1) {
            const qsizetype end = _s.indexOf("-->"_L1, lt + 4);
            return end < 0 ? n : end + 3;
        }
        const QChar next = lt + 1 < n ? _s.at(lt + 1) : QChar();
        if (next == u'!' || next == u'?') {
            const qsizetype end = _s.indexOf(u'>', lt);
            return end < 0 ? n : end + 1;
        }
        const bool closing = next == u'/';
        qsizetype i = lt + (closing ? 2 : 1);
        const qsizetype nameStart = i;
        while (i < n && nameCharacter(_s.at(i)))
            ++i;
        if (i == nameStart || !asciiLetter(_s.at(nameStart))) {
            text(QStringView(_s).mid(lt, 1));
            return lt + 1;
        }
        const QString name = _s.mid(nameStart, i - nameStart).toLower();
        QList<Attribute> attributes;
        for (;;) {
            while (i < n && (_s.at(i).isSpace() || _s.at(i) == u'/'))
                ++i;
            if (i >= n)
                return n; // cut short: neither the tag nor anything after it is shown
            if (_s.at(i) == u'>')
                break;
            attributes.append(attribute(i));
        }
        ++i;
        if (closing) {
            endTag(name);
            return i;
        }
        if (hiddenContent(name)) {
            const qsizetype end = _s.indexOf(u"</"_s + name, i, Qt::CaseInsensitive);
            const qsizetype after = end < 0 ? -1 : _s.indexOf(u'>', end);
            return after < 0 ? n : after + 1;
        }
        startTag(name, attributes);
        return i;
    }

    Attribute attribute(qsizetype &i)
    {
        const qsizetype n = _s.size();
        const qsizetype start = i;
        while (i < n && !_s.at(i).isSpace() && _s.at(i) != u'=' && _s.at(i) != u'>' && _s.at(i) != u'/')
            ++i;
        if (i == start) // a lone "="
            ++i;
        Attribute out{_s.mid(start, i - start).toLower(), {}};
        qsizetype j = i;
        while (j < n && _s.at(j).isSpace())
            ++j;
        if (j >= n || _s.at(j) != u'=')
            return out;
        i = j + 1;
        while (i < n && _s.at(i).isSpace())
            ++i;
        if (i < n && (_s.at(i) == u'"' || _s.at(i) == u'\'')) {
            const qsizetype close = _s.indexOf(_s.at(i), i + 1);
            const qsizetype end = close < 0 ? n : close;
            out.value = _s.mid(i + 1, end - i - 1);
            i = close < 0 ? n : close + 1;
            return out;
        }
        const qsizetype valueStart = i;
        while (i < n && !_s.at(i).isSpace() && _s.at(i) != u'>')
            ++i;
        out.value = _s.mid(valueStart, i - valueStart);
        return out;
    }

    void text(QStringView text)
    {
        const QString shown = escaped(text);
        _flat += shown;
        if (_building)
            _html += shown;
    }

    void startTag(const QString &name, const QList<Attribute> &attributes)
    {
        if (leftOut(name))
            return;
        if (name == "br"_L1)
            _flat += "<br>"_L1;
        else if (name == "td"_L1 || name == "th"_L1)
            _flat += cellEnd;
        else if (breaksLine(name))
            _flat += "<p>"_L1;
        if (!_building)
            return;
        endImplied(name);
        if (!emptyElement(name)) {
            if (_open.size() >= VlSealedHtml::MaxNesting) {
                _building = false;
                _html.clear();
                return;
            }
            _open.append(name);
        }
        _html += u"<"_s;
        _html += name;
        for (const Attribute &a : attributes) {
            if (!attributeName(a.name))
                continue;
            if (a.name == "colspan"_L1 || a.name == "rowspan"_L1) {
                // A span makes as many cells: only a plain count, and a few at most.
                bool number = false;
                const int count = a.value.trimmed().toInt(&number);
                if (number && count >= 1)
                    _html += u" %1=\"%2\""_s.arg(a.name, QString::number(std::min(count, VlSealedHtml::MaxSpan)));
                continue;
            }
            _html += u" %1=\"%2\""_s.arg(a.name, escaped(a.value));
        }
        _html += u">"_s;
    }

    void endTag(const QString &name)
    {
        if (breaksLine(name))
            _flat += "<p>"_L1;
        if (!_building)
            return;
        const qsizetype at = _open.lastIndexOf(name);
        if (at >= 0)
            closeFrom(at);
    }

    // The ends HTML leaves out: a new cell ends the cell open in its row, a new row the row
    // open in its table, a list item the item open in its list, a paragraph the paragraph
    // open in its block.
    void endImplied(const QString &name)
    {
        static const QStringList cells{u"td"_s, u"th"_s};
        static const QStringList sections{u"thead"_s, u"tbody"_s, u"tfoot"_s};
        static const QStringList terms{u"dt"_s, u"dd"_s};
        if (cells.contains(name))
            endOpen(cells, {u"tr"_s, u"table"_s});
        else if (name == "tr"_L1)
            endOpen({u"tr"_s}, {u"table"_s, u"thead"_s, u"tbody"_s, u"tfoot"_s});
        else if (sections.contains(name))
            endOpen(sections, {u"table"_s});
        else if (name == "li"_L1)
            endOpen({u"li"_s}, {u"ul"_s, u"ol"_s});
        else if (terms.contains(name))
            endOpen(terms, {u"dl"_s});
        else if (name == "p"_L1)
            endOpen({u"p"_s}, {u"td"_s, u"th"_s, u"li"_s, u"dt"_s, u"dd"_s, u"div"_s, u"table"_s, u"blockquote"_s});
    }

    void endOpen(const QStringList &names, const QStringList &within)
    {
        for (qsizetype k = _open.size() - 1; k >= 0; --k) {
            if (names.contains(_open.at(k))) {
                closeFrom(k);
                return;
            }
            if (within.contains(_open.at(k)))
                return;
        }
    }

    void closeFrom(qsizetype keep)
    {
        while (_open.size() > keep)
            _html += u"</%1>"_s.arg(_open.takeLast());
    }

    const QString _s;
    QStringList _open;
    QString _html;
    QString _flat;
    bool _building = true;
};

// Reads HTML without laying it out, every resource refused.
class SealedDocument : public QTextDocument
{
protected:
    QVariant loadResource(int type, const QUrl &) override { return vlRefusedResource(type); }
};

// How deep frames (tables) lie inside one another, as Qt builds them (it also makes a table of
// a cell written outside one).
int frameNesting(const QTextFrame *root)
{
    int deepest = 0;
    QList<std::pair<const QTextFrame *, int>> pending{{root, 0}};
    while (!pending.isEmpty()) {
        const auto [frame, depth] = pending.takeLast();
        deepest = std::max(deepest, depth);
        for (const QTextFrame *child : frame->childFrames())
            pending.append({child, depth + 1});
    }
    return deepest;
}

VlSealedHtml plainText(const QString &flat)
{
    QStringList lines;
    const QString read = QTextDocumentFragment::fromHtml(flat).toPlainText().replace(cellEnd, u'\t');
    for (const QString &line : read.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    QString text = lines.join(u'\n');
    if (text.size() > VlSealedHtml::MaxLength)
        text = text.left(VlSealedHtml::MaxLength) + u"…"_s;
    return {text, false};
}

} // namespace

VlSealedHtml vlSealedHtml(const QString &html)
{
    if (html.size() > VlSealedHtml::MaxLength)
        // What is shown is cut anyway: the text is read only as far as that can reach.
        return plainText(Rebuild(html.left(4 * VlSealedHtml::MaxLength)).flat());
    const Rebuild rebuilt(html);
    if (!rebuilt.withinNesting())
        return plainText(rebuilt.flat());
    SealedDocument document;
    document.setHtml(rebuilt.html());
    if (frameNesting(document.rootFrame()) > VlSealedHtml::MaxTableNesting)
        return plainText(rebuilt.flat());
    return {rebuilt.html(), true};
}
