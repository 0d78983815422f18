/*
 * Builds compact request envelopes and finds the acknowledgement elements in the replies. On the
 * way out, compactEnvelope passes each value through text or attribute, which share one escaping
 * routine. On the way back, findAcknowledgements runs a recursive search that unwraps escaped
 * documents level by level and copies each match into an Acknowledgement, which no longer depends
 * on the parsed tree. Matches from all levels gather in one list, so the caller can judge by their
 * number whether the reply is unambiguous.
 */
#include "pos_entry_xml.h"

#include "pos_errors.h"
#include "pos_xml_tree.h"
#include "shared_functions.h"

#include "foundation/service/vl_sendable_text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace PosEntryXml {

namespace {

constexpr int maxNesting = 6;

// The C1 controls XML carries but discourages go as references. The C0 controls (but tab and
// line breaks) it cannot carry even so: the shared check refuses them before anything is built.
bool isEscapedControl(char16_t c)
{
    // 0x85 is left out of the range and so is written as it stands, while 0x7F is included.
    return (c >= 0x7F && c <= 0x84) || (c >= 0x86 && c <= 0x9F);
}

// The value is checked as a whole before any output is built, so a refused value never yields a
// partly escaped string.
QString escape(const QString &value, bool inAttribute)
{
    vlRequireSendable(value);
    QString out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value.at(i).unicode();
        if (c == u'&') {
            out += u"&amp;"_s;
        } else if (c == u'<') {
            out += u"&lt;"_s;
        } else if (c == u'>' && i >= 2 && value.at(i - 1) == u']' && value.at(i - 2) == u']') {
            // A ">" needs escaping only where it would end "]]>", which XML forbids in text: "a>b"
            // stays, "]]>" becomes "]]&gt;".
            out += u"&gt;"_s;
        } else if (c == u'"' && inAttribute) {
            out += u"&quot;"_s;
        } else if (isEscapedControl(c)) {
            // The character 0x9F, for example, is written as "&#x9F;".
            out += u"&#x"_s + QString::number(c, 16).toUpper() + u';';
        } else {
            out += QChar(c);
        }
    }
    return out;
}

bool startsLikeXml(const QString &trimmed)
{
    return trimmed.startsWith(u'<') || trimmed.startsWith(u"&lt;"_s);
}

} // namespace

// Decides by really parsing the text. Escaped text is first wrapped in a root element and parsed
// once to undo the escaping, and the result must then parse as a document itself. A parse failure
// answers false and is not raised.
bool isNestedXml(const QString &trimmed)
{
    if (!startsLikeXml(trimmed))
        return false;
    try {
        if (trimmed.startsWith(u"&lt;"_s))
            PosXmlTree::parse(PosXmlTree::parse(u"<r>"_s + trimmed + u"</r>"_s).textContent(0));
        else
            PosXmlTree::parse(trimmed);
    } catch (const PosFormatException &) {
        return false;
    }
    return true;
}

namespace {

// Copies the direct children of one match, in document order and with repeated names kept.
Acknowledgement acknowledgementAt(const PosXmlTree &tree, int index)
{
    Acknowledgement ack;
    const auto &elements = tree.elements();
    for (int child : elements.at(index).children) {
        const auto &element = elements.at(child);
        ack.children.append({element.localName, tree.textContent(child).trimmed()});
        // Only the first Lines element counts. An empty one still gives a list without rows, which
        // differs from no Lines at all.
        if (element.localName == u"Lines"_s && !ack.lines) {
            QList<PosRow> rows;
            for (int lineIndex : element.children) {
                if (elements.at(lineIndex).localName != u"Line"_s)
                    continue;
                PosRow row;
                for (int field : elements.at(lineIndex).children)
                    row.insert(elements.at(field).localName, tree.textContent(field).trimmed());
                rows.append(row);
            }
            ack.lines = rows;
        }
    }
    return ack;
}

// Handles one level of nesting: undoes escaping, raises a fault, collects the matches, then
// descends into the joined XML_ payload and lastly into other leaves that hold XML. Each descent
// adds one to `level`, which bounds the recursion.
void search(const QString &text, int level, const QString &elementName, const AckSearchTexts &texts,
            QList<Acknowledgement> &found)
{
    if (level > maxNesting)
        throw PosFormatException(texts.tooDeep);
    // Escaped text has no root element of its own, so it is wrapped in one to let the parser undo
    // the escaping. The step counts as a level.
    if (QStringView(text).trimmed().startsWith(u"&lt;"_s)) {
        const PosXmlTree wrapper = PosXmlTree::parse(u"<r>"_s + text + u"</r>"_s);
        search(wrapper.textContent(0), level + 1, elementName, texts, found);
        return;
    }
    const PosXmlTree tree = PosXmlTree::parse(text);
    const auto &elements = tree.elements();
    // The whole level is checked for a fault first, so an acknowledgement beside a fault is not
    // taken as success.
    for (const auto &element : elements) {
        if (element.localName == u"Fault"_s)
            throw PosFormatException(texts.fault);
    }
    QString escaped;
    for (int i = 0; i < elements.size(); ++i) {
        if (elements.at(i).localName == elementName) {
            found.append(acknowledgementAt(tree, i));
        }
        // The texts of all XML_ leaves are joined in document order before parsing, so a payload
        // split over several elements is read as one document. Malformed XML in it throws, unlike
        // in the other leaves below.
        if (elements.at(i).children.isEmpty() && elements.at(i).localName.startsWith(u"XML_"_s))
            escaped += tree.textContent(i);
    }
    // No escaped payload (or a blank one) holds nothing to search.
    if (!escaped.trimmed().isEmpty())
        search(escaped, level + 1, elementName, texts, found);
    // Values inside an acknowledgement are echoed data (a name may begin with "<"), and text
    // that merely begins like markup is a value too: neither is searched.
    int skipUntil = -1;
    // Relies on elements being listed in document order, with lastDescendant as the index where a
    // subtree ends. For a match at 4 whose lastDescendant is 9, the elements 4 to 9 are passed
    // over and 10 is looked at again.
    for (int i = 0; i < elements.size(); ++i) {
        const auto &element = elements.at(i);
        if (element.localName == elementName)
            skipUntil = std::max(skipUntil, element.lastDescendant);
        if (i <= skipUntil || !element.children.isEmpty() || element.localName.startsWith(u"XML_"_s))
            continue;
        const QString inner = tree.textView(i).trimmed().toString();
        if (isNestedXml(inner))
            search(inner, level + 1, elementName, texts, found);
    }
}

} // namespace

QString text(const QString &value)
{
    return escape(value, false);
}

QString attribute(const QString &value)
{
    return escape(value, true);
}

// Element names are written without escaping, so they must be valid XML names chosen by the code;
// only the values may come from outside. The elements keep the order of the list, and an empty
// value still writes its element.
QString compactEnvelope(const QString &sessionId, const QString &comId, const QList<QPair<QString, QString>> &elements)
{
    QString out =
        u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><Mob xmlns=\""_s +
        attribute(SharedFunctions::serviceNamespace()) + u"\"><Session>"_s + text(sessionId) +
        u"</Session><job><xml ComId=\""_s + attribute(comId) + u"\">"_s;
    for (const auto &[name, value] : elements)
        out += u'<' + name + u'>' + text(value) + u"</"_s + name + u'>';
    out += u"</xml></job></Mob></soap:Body></soap:Envelope>"_s;
    return out;
}

// An absent child and an empty one both answer an empty string; callers who must tell them apart
// have to look at `children`.
QString Acknowledgement::child(const QString &name) const
{
    for (const auto &[childName, value] : children) {
        if (childName == name)
            return value;
    }
    return {};
}

QList<Acknowledgement> findAcknowledgements(const QString &reply, const QString &elementName,
                                            const AckSearchTexts &texts)
{
    QList<Acknowledgement> found;
    search(reply, 0, elementName, texts, found);
    return found;
}

} // namespace PosEntryXml
