#pragma once

#include <QList>
#include <QString>

// A read-only element tree of one XML text, built with QXmlStreamReader (no DTD, no
// external entities). The POS reply readers walk it in document order.
class PosXmlTree
{
public:
    struct Element
    {
        QString localName;
        int parent = -1;
        QList<int> children;   // child elements
        QString ownText;       // text and CDATA directly inside, in order
        int lastDescendant = 0;
    };

    // Throws PosFormatException with the reader's message when the text is not well-formed.
    static PosXmlTree parse(const QString &text);

    // Elements in document order; index 0 is the root.
    const QList<Element> &elements() const { return _elements; }
    // All text and CDATA below the element (its own and its descendants'), untrimmed.
    QString textContent(int index) const;

private:
    QList<Element> _elements;
    QList<int> _textOrder;       // element whose ownText got each text chunk, in document order
    QList<QString> _textChunks;
};
