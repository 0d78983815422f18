#include "pos_xml_tree.h"

#include "pos_errors.h"

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

PosXmlTree PosXmlTree::parse(const QString &text)
{
    PosXmlTree tree;
    QXmlStreamReader reader(text);
    QList<int> stack;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            throw PosFormatException(u"XML com DTD não é aceite."_s);
        case QXmlStreamReader::StartElement: {
            Element element;
            element.localName = reader.name().toString();
            element.parent = stack.isEmpty() ? -1 : stack.last();
            const int index = int(tree._elements.size());
            if (element.parent >= 0)
                tree._elements[element.parent].children.append(index);
            tree._elements.append(std::move(element));
            stack.append(index);
            break;
        }
        case QXmlStreamReader::EndElement: {
            const int index = stack.takeLast();
            tree._elements[index].lastDescendant = int(tree._elements.size()) - 1;
            break;
        }
        case QXmlStreamReader::Characters:
            if (!stack.isEmpty()) {
                const QString chunk = reader.text().toString();
                tree._elements[stack.last()].ownText += chunk;
                tree._textOrder.append(stack.last());
                tree._textChunks.append(chunk);
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw PosFormatException(reader.errorString());
    if (tree._elements.isEmpty())
        throw PosFormatException(u"Documento XML vazio."_s);
    return tree;
}

QString PosXmlTree::textContent(int index) const
{
    const Element &element = _elements.at(index);
    if (element.children.isEmpty())
        return element.ownText;
    // Descendants occupy the index range [index, lastDescendant]; chunks keep document order.
    QString result;
    for (int i = 0; i < _textOrder.size(); ++i) {
        const int owner = _textOrder.at(i);
        if (owner >= index && owner <= element.lastDescendant)
            result += _textChunks.at(i);
    }
    return result;
}
