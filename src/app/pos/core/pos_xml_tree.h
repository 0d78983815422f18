#pragma once

#include <QList>
#include <QString>

// A read-only element tree of one XML text, built with QXmlStreamReader (no DTD, no
// external entities) in one pass. The POS reply readers walk it in document order. All
// character data sits once in one buffer, in document order; the text below an element is
// one range of it, so reading an element's text costs only the length of that text.
class PosXmlTree
{
public:
    struct Element
    {
        QString localName; // one shared copy per distinct name
        int parent = -1;
        QList<int> children; // child elements
        int lastDescendant = 0;
        qsizetype textBegin = 0; // into the text buffer
        qsizetype textEnd = 0;
    };

    // Throws PosFormatException with the reader's message when the text is not well-formed, and
    // when elements nest more than 1024 deep.
    static PosXmlTree parse(const QString &text);

    // Elements in document order; index 0 is the root.
    const QList<Element> &elements() const { return _elements; }
    // All text and CDATA below the element (its own and its descendants'), untrimmed.
    QString textContent(int index) const;
    // The text of an element that may have children, for readers that take such texts as values.
    // All such readings of one tree together may not exceed a few times the document's text:
    // only a reply built to freeze its reader (a long chain of nested rows) needs more, and it
    // is refused with the nesting error instead of being copied over and over.
    QString boundedTextContent(int index) const;
    // The same without a copy; valid while the tree lives.
    QStringView textView(int index) const;
    // The text of an element for a reader that is done with the tree: when the element's text is
    // all the text of the document (the one escaped document of a reply), it is handed over
    // without a copy, and the tree's texts read empty afterwards.
    QString takeTextContent(int index);
    // Whether a text, leading white space aside, begins with "<" and holds a ">" after it.
    static bool looksLikeXml(QStringView text);

private:
    QList<Element> _elements;
    QString _text;
    mutable qsizetype _textBudget = 0;
};
