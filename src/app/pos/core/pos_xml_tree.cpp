/*
 * Turns an XML text into a flat list of elements and one shared text buffer, then answers text
 * requests by slicing that buffer. parse opens an element's range at its start tag and closes it
 * at the matching end tag, so a parent's range encloses those of its children. Reading is not
 * always free of side effects: takeTextContent can empty the buffer, and boundedTextContent spends
 * an allowance that parse sets.
 */
#include "pos_xml_tree.h"

#include "pos_errors.h"
#include "pos_xml_feed.h"

#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Counts open elements: 1024 may be open at once, and the start tag of one more is refused.
constexpr qsizetype maxDepth = 1024;

} // namespace

PosXmlTree PosXmlTree::parse(const QString &text)
{
    PosXmlTree tree;
    QList<int> stack;
    QHash<QString, QString> names; // one copy of each name, shared by its elements
    QXmlStreamReader reader;
    PosXmlFeed feed(reader, text);
    while (true) {
        const auto token = feed.readNext();
        // Also true after a reader error, so malformed text leaves the loop here and is thrown
        // below it.
        if (reader.atEnd())
            break;
        switch (token) {
        case QXmlStreamReader::DTD:
            throw PosFormatException(u"XML com DTD não é aceite."_s);
        case QXmlStreamReader::StartElement: {
            // No reply nests that deep; a chain built to be deep costs the stream reader more
            // with every level, so it is refused before it is read.
            if (stack.size() >= maxDepth)
                throw PosFormatException(u"Resposta SOAP demasiado aninhada."_s);
            Element element;
            const QStringView local = reader.name();
            // Looks the name up without copying it. The characters belong to the reader and last
            // only until its next token, so the map stores a real copy instead.
            const QString probe = QString::fromRawData(local.data(), local.size());
            auto known = names.constFind(probe);
            if (known == names.constEnd()) {
                const QString copy = local.toString();
                known = names.insert(copy, copy);
            }
            element.localName = known.value();
            element.parent = stack.isEmpty() ? -1 : stack.last();
            // For <a>x<b>yz</b></a>, a gets the range 0 to 3 and b gets 1 to 3.
            element.textBegin = tree._text.size();
            const int index = int(tree._elements.size());
            if (element.parent >= 0)
                tree._elements[element.parent].children.append(index);
            tree._elements.append(std::move(element));
            stack.append(index);
            break;
        }
        case QXmlStreamReader::EndElement: {
            const int index = stack.takeLast();
            Element &element = tree._elements[index];
            // The newest element is the last one inside this subtree, so the subtree is the
            // unbroken run from index to lastDescendant; a leaf gets its own index.
            element.lastDescendant = int(tree._elements.size()) - 1;
            element.textEnd = tree._text.size();
            break;
        }
        case QXmlStreamReader::Characters:
            if (!stack.isEmpty())
                tree._text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw PosFormatException(reader.errorString());
    if (tree._elements.isEmpty())
        throw PosFormatException(u"Documento XML vazio."_s);
    tree._text.squeeze();
    // A document with 1000 characters of text gets an allowance of 69536 characters.
    tree._textBudget = 4 * tree._text.size() + 65536;
    tree._elements.squeeze();
    return tree;
}

bool PosXmlTree::looksLikeXml(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return start < text.size() && text.at(start) == u'<' && text.indexOf(u'>', start) >= 0;
}

QString PosXmlTree::textContent(int index) const
{
    return textView(index).toString();
}

QString PosXmlTree::takeTextContent(int index)
{
    const Element &element = _elements.at(index);
    if (element.textBegin == 0 && element.textEnd == _text.size()) {
        QString all = std::move(_text);
        _text = QString();
        // Every range pointed into the buffer just given away, so all are reset to fit the empty
        // one.
        for (Element &e : _elements)
            e.textBegin = e.textEnd = 0;
        return all;
    }
    return textContent(index);
}

QString PosXmlTree::boundedTextContent(int index) const
{
    const QStringView text = textView(index);
    // Only elements with children are charged, because their ranges repeat the text of their
    // descendants.
    if (!_elements.at(index).children.isEmpty()) {
        _textBudget -= text.size();
        if (_textBudget < 0)
            throw PosFormatException(u"Resposta SOAP demasiado aninhada."_s);
    }
    return text.toString();
}

QStringView PosXmlTree::textView(int index) const
{
    const Element &element = _elements.at(index);
    return QStringView(_text).mid(element.textBegin, element.textEnd - element.textBegin);
}
