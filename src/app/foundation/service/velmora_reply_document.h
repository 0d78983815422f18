#pragma once

#include "foundation/service/velmora_row.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// A reply document read once into a flat list of elements: local name, parent,
// and the range of the document's character data that lies inside the element
// (the inner text of an element is one contiguous range of that data). Rows are
// built from it on demand without reading the XML again.
class VelmoraReplyDocument
{
public:
    // name indexes names(); the text ranges index text().
    using Element = VelmoraReplyData::Element;

    VelmoraReplyDocument();

    // Reads UTF-8 bytes strictly: malformed UTF-8, a DTD or ill-formed XML give
    // nothing (and *error says why).
    static std::optional<VelmoraReplyDocument> parse(const QByteArray &utf8, QString *error = nullptr);

    const QList<Element> &elements() const;
    const QString &text() const;
    // Local names of all elements, without repeats, in order of first appearance.
    const QStringList &names() const;
    // The local name of an element.
    QString nameOf(int element) const;
    // Concatenated text and CDATA of the element's descendants, entities decoded.
    QString innerText(int element) const;
    // First element (document order) whose local name is name, or -1.
    int firstElement(QStringView name) const;
    // First element inside `within` (any depth) whose local name is name, or -1.
    int firstDescendant(int within, QStringView name) const;
    // Row maps of every element named name that has child elements, in document order.
    VelmoraRows rows(QStringView name) const;
    // The rows of each name in turn, read in one pass over the elements.
    VelmoraRows rowsOfEach(const QStringList &names) const;
    // Local names of all elements, without repeats, in order of first appearance.
    QStringList elementNames() const;

private:
    std::shared_ptr<const VelmoraReplyData> d;
};
