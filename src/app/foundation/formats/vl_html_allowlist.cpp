#include "foundation/formats/vl_html_allowlist.h"

#include <QColor>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace VlHtmlAllowlist {

namespace {

using Elements = QHash<QByteArrayView, Element>;

void add(Elements &table, Kind kind, std::initializer_list<const char *> names, QLatin1StringView written = {})
{
    for (const char *name : names)
        table.insert(QByteArrayView(name), {kind, written.isNull() ? QLatin1StringView(name) : written});
}

const Elements &elements()
{
    static const Elements table = [] {
        Elements t;
        // What a browser never shows as text of the page, and what names or embeds a resource.
        // The head is not among them: libxml2 keeps in it whatever follows a leading style
        // sheet or script, where a browser shows it.
        add(t, Kind::Hidden,
            {"title",    "script",  "style",  "template", "noscript", "iframe",   "frame",    "frameset", "noframes",
             "noembed",  "object",  "applet", "param",    "svg",      "math",     "canvas",   "video",    "audio",
             "picture",  "img",     "input",  "select",   "option",   "optgroup", "datalist", "textarea", "meta",
             "link",     "base",    "basefont", "area",   "col",      "colgroup", "portal"});
        // Elements that hold nothing, which the HTML 4 parser does not know as such: it opens
        // them as containers of the text after them, so they are left out and that text kept.
        // "embed", "image" (an old name of img) and the rest name nothing that is fetched here.
        add(t, Kind::Unwrapped, {"embed", "source", "track", "keygen", "image", "bgsound", "menuitem"});
        add(t, Kind::BreakOpportunity, {"wbr"});
        add(t, Kind::Inline,
            {"b", "strong", "i", "em", "u", "s", "strike", "small", "big", "sub", "sup", "code", "tt", "kbd", "samp",
             "var", "cite", "dfn", "font", "span"});
        add(t, Kind::Inline, {"del"}, "s"_L1);
        add(t, Kind::Inline, {"ins"}, "u"_L1);
        add(t, Kind::Block,
            {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre", "address", "center", "ul", "ol",
             "li", "dl", "dt", "dd"});
        add(t, Kind::Block,
            {"article", "aside", "details", "dialog", "fieldset", "figcaption", "figure", "footer", "form", "header",
             "hgroup", "main", "nav", "section", "summary", "legend", "search"},
            "div"_L1);
        add(t, Kind::Block, {"menu", "dir"}, "ul"_L1);
        add(t, Kind::Block, {"listing", "xmp", "plaintext"}, "pre"_L1);
        add(t, Kind::LineBreak, {"br"});
        add(t, Kind::Rule, {"hr"});
        add(t, Kind::Link, {"a"});
        add(t, Kind::Table, {"table"});
        add(t, Kind::TableSection, {"thead", "tbody", "tfoot"});
        add(t, Kind::Row, {"tr"});
        add(t, Kind::Cell, {"td", "th"});
        add(t, Kind::Caption, {"caption"});
        return t;
    }();
    return table;
}

template <typename Text> bool oneOf(Text value, std::initializer_list<QLatin1StringView> allowed)
{
    return std::any_of(allowed.begin(), allowed.end(), [value](QLatin1StringView a) { return value == a; });
}

bool isBlock(QLatin1StringView written)
{
    return oneOf(written, {"p"_L1, "div"_L1, "h1"_L1, "h2"_L1, "h3"_L1, "h4"_L1, "h5"_L1, "h6"_L1, "center"_L1,
                           "blockquote"_L1, "pre"_L1, "address"_L1, "ul"_L1, "ol"_L1, "li"_L1, "dl"_L1, "dt"_L1,
                           "dd"_L1, "td"_L1, "th"_L1, "table"_L1});
}

bool isCell(QLatin1StringView written)
{
    return written == "td"_L1 || written == "th"_L1;
}

// A whole number of at most `digits` digits, else -1.
int count(QStringView value, int digits)
{
    if (value.isEmpty() || value.size() > digits)
        return -1;
    int n = 0;
    for (QChar c : value) {
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// A whole number written in digits alone, held to `most`; -1 for anything else.
int whole(QStringView value, int most)
{
    if (value.isEmpty() || !std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return -1;
    qsizetype first = 0;
    while (first + 1 < value.size() && value.at(first) == u'0')
        ++first;
    // Past leading zeros, more than nine digits is more than any bound.
    if (value.size() - first > 9)
        return most;
    return std::min(value.mid(first).toInt(), most);
}

QString written(QByteArrayView name, const QString &value)
{
    return value.isEmpty() ? QString() : u" "_s + QLatin1StringView(name) + u"=\""_s + value + u"\""_s;
}

// "12px" and the like: a plain decimal number and a unit, else NaN.
double length(QStringView value, QLatin1StringView unit)
{
    if (!value.endsWith(unit, Qt::CaseInsensitive))
        return std::nan("");
    const QStringView number = value.chopped(unit.size());
    if (number.isEmpty() || number.size() > 8)
        return std::nan("");
    int dots = 0;
    for (QChar c : number) {
        if (c == u'.')
            ++dots;
        else if (c < u'0' || c > u'9')
            return std::nan("");
    }
    if (dots > 1 || number == u"."_s)
        return std::nan("");
    return number.toDouble();
}

QString fontSize(QStringView value)
{
    if (oneOf(value, {"xx-small"_L1, "x-small"_L1, "small"_L1, "medium"_L1, "large"_L1, "x-large"_L1, "xx-large"_L1}))
        return value.toString();
    // Only sizes of their own: a size relative to the enclosing one (em, %) grows with each
    // element nested inside another.
    const double pixels = length(value, "px"_L1);
    if (!std::isnan(pixels))
        return QString::number(std::clamp(pixels, SmallestFontPixels, LargestFontPixels), 'g', 4) + u"px"_s;
    const double points = length(value, "pt"_L1);
    if (!std::isnan(points))
        return QString::number(std::clamp(points, SmallestFontPixels * 0.75, LargestFontPixels * 0.75), 'g', 4) +
               u"pt"_s;
    return {};
}

QString fontWeight(QStringView value)
{
    if (oneOf(value, {"normal"_L1, "bold"_L1}))
        return value.toString();
    const int weight = count(value, 3);
    if (weight >= 100 && weight <= 900 && weight % 100 == 0)
        return QString::number(weight);
    return {};
}

QString textDecoration(QStringView value)
{
    QStringList lines;
    for (QStringView word : value.split(u' ', Qt::SkipEmptyParts)) {
        if (!oneOf(word, {"none"_L1, "underline"_L1, "overline"_L1, "line-through"_L1}))
            return {};
        lines.append(word.toString());
    }
    return lines.join(u' ');
}

QString keyword(QStringView value, std::initializer_list<QLatin1StringView> allowed)
{
    return oneOf(value, allowed) ? value.toString() : QString();
}

// A margin of nothing (every side's length zero or next to it, as Word writes ".0001pt"),
// written as "0": it takes away the room Qt leaves around a paragraph and can only shrink the
// text. Any other margin is not written.
QString zeroMargin(QStringView value)
{
    const QList<QStringView> sides = value.split(u' ', Qt::SkipEmptyParts);
    if (sides.isEmpty() || sides.size() > 4)
        return {};
    for (QStringView side : sides) {
        if (side == u"0"_s)
            continue;
        bool zero = false;
        for (const QLatin1StringView unit : {"px"_L1, "pt"_L1, "pc"_L1, "cm"_L1, "mm"_L1, "in"_L1, "em"_L1, "ex"_L1})
            if (const double size = length(side, unit); !std::isnan(size))
                zero = size < 0.01;
        if (!zero)
            return {};
    }
    return u"0"_s;
}

// One declaration's value as written back, empty when the property or the value is not allowed.
QString declaration(QStringView property, QStringView value)
{
    if (property == "color"_L1 || property == "background-color"_L1)
        return colour(value);
    if (property == "font-size"_L1)
        return fontSize(value);
    if (property == "font-weight"_L1)
        return fontWeight(value);
    if (property == "font-style"_L1)
        return keyword(value, {"normal"_L1, "italic"_L1, "oblique"_L1});
    if (property == "text-decoration"_L1)
        return textDecoration(value);
    if (property == "text-align"_L1)
        return keyword(value, {"left"_L1, "right"_L1, "center"_L1, "justify"_L1});
    if (property == "margin"_L1 || property == "margin-top"_L1 || property == "margin-bottom"_L1 ||
        property == "margin-left"_L1 || property == "margin-right"_L1)
        return zeroMargin(value);
    if (property == "vertical-align"_L1)
        return keyword(value, {"baseline"_L1, "sub"_L1, "super"_L1, "top"_L1, "middle"_L1, "bottom"_L1});
    return {};
}

int component(QStringView text)
{
    if (text.endsWith(u'%')) {
        const int percent = count(text.chopped(1), 3);
        return percent < 0 ? -1 : std::min(percent, 100) * 255 / 100;
    }
    const int value = count(text, 3);
    return value < 0 ? -1 : std::min(value, 255);
}

} // namespace

Element element(QByteArrayView name)
{
    return elements().value(name, Element{Kind::Unwrapped, {}});
}

QString colour(QStringView value)
{
    const QString v = value.trimmed().toString().toLower();
    if (v.startsWith(u'#')) {
        if ((v.size() != 4 && v.size() != 7) ||
            !std::all_of(v.begin() + 1, v.end(), [](QChar c) { return std::isxdigit(c.toLatin1()) && c.unicode() < 128; }))
            return {};
        return QColor::fromString(v).name();
    }
    if (v.startsWith("rgb("_L1) && v.endsWith(u')')) {
        const QList<QStringView> parts = QStringView(v).mid(4).chopped(1).split(u',');
        if (parts.size() != 3)
            return {};
        int rgb[3];
        for (int i = 0; i < 3; ++i)
            if ((rgb[i] = component(parts.at(i).trimmed())) < 0)
                return {};
        return QColor(rgb[0], rgb[1], rgb[2]).name();
    }
    if (v.isEmpty() || v.size() > 32 || !std::all_of(v.begin(), v.end(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
        return {};
    const QColor named = QColor::fromString(v);
    if (!named.isValid() || named.alpha() == 0)
        return {};
    return named.name();
}

int span(QStringView value, int most)
{
    return std::max(whole(value.trimmed(), most), 1);
}

QString style(QStringView declarations)
{
    QStringList kept;
    for (QStringView part : declarations.split(u';')) {
        const qsizetype colon = part.indexOf(u':');
        if (colon <= 0)
            continue;
        const QString property = part.left(colon).trimmed().toString().toLower();
        QString value = part.mid(colon + 1).trimmed().toString().toLower();
        if (value.endsWith("!important"_L1))
            value = value.chopped(10).trimmed();
        const QString clamped = declaration(property, value);
        if (!clamped.isEmpty())
            kept.append(property + u':' + clamped);
    }
    return kept.join(u';');
}

QString attribute(QLatin1StringView element, QByteArrayView name, QStringView value)
{
    const QString v = value.trimmed().toString().toLower();
    if (name == "style")
        return written(name, style(value).toHtmlEscaped());
    if (name == "align" && (isBlock(element) || element == "tr"_L1)) {
        if (element == "table"_L1)
            return written(name, keyword(v, {"left"_L1, "right"_L1, "center"_L1}));
        return written(name, keyword(v, {"left"_L1, "right"_L1, "center"_L1, "justify"_L1}));
    }
    if (name == "valign" && (isCell(element) || element == "tr"_L1))
        return written(name, keyword(v, {"top"_L1, "middle"_L1, "bottom"_L1}));
    if (name == "bgcolor" && (isCell(element) || element == "tr"_L1 || element == "table"_L1))
        return written(name, colour(v));
    if (name == "dir" && isBlock(element))
        return written(name, keyword(v, {"ltr"_L1, "rtl"_L1}));
    if (element == "font"_L1) {
        if (name == "color")
            return written(name, colour(v));
        if (name == "size" && (v.size() == 1 || (v.size() == 2 && (v.front() == u'+' || v.front() == u'-'))) &&
            v.back() >= u'1' && v.back() <= u'7')
            return written(name, v);
        return {};
    }
    if (element == "table"_L1 && name == "width") {
        // A share of the width it stands in (a full-width header keeps its columns apart); no
        // width in pixels.
        const int percent = v.endsWith(u'%') ? count(QStringView(v).chopped(1).trimmed(), 3) : -1;
        return percent >= 1 && percent <= 100 ? written(name, QString::number(percent) + u'%') : QString();
    }
    if (element == "table"_L1) {
        // A frame's line and the room around a cell's text, a few pixels at most.
        const int most = name == "border" ? 4 : name == "cellpadding" || name == "cellspacing" ? 10 : -1;
        const int pixels = most < 0 ? -1 : whole(v, most);
        return pixels < 0 ? QString() : written(name, QString::number(pixels));
    }
    if (name == "type" && element == "ol"_L1)
        return written(name, keyword(value.trimmed(), {"1"_L1, "a"_L1, "A"_L1, "i"_L1, "I"_L1}));
    if (name == "type" && element == "ul"_L1)
        return written(name, keyword(v, {"disc"_L1, "circle"_L1, "square"_L1}));
    return {};
}

} // namespace VlHtmlAllowlist
