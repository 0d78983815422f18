/*
 * Copies a drawing token by token from an XML reader to a writer, leaving out what may not reach
 * the result. One counter of dropped depth decides whether elements and text are copied or
 * skipped. The output is returned only if the reader finished without an error and at least one
 * element was kept.
 */
#include "quotes/quote_drawing.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

std::optional<QByteArray> QuoteDrawing::sanitize(const QString &svg)
{
    const QByteArray bytes = svg.toUtf8();
    // The limit of 524288 counts UTF-8 bytes, so an accented letter weighs more than one.
    if (bytes.size() > maximumBytes)
        return std::nullopt;
    QXmlStreamReader reader(bytes);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    // Depth inside a dropped element: everything in it goes as well.
    int dropped = 0;
    bool root = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const auto name = reader.name();
            // Compares the local name, so xlink:href counts just like href.
            const auto outsideReference = [&reader] {
                for (const QXmlStreamAttribute &attribute : reader.attributes())
                    if (attribute.name().compare("href"_L1, Qt::CaseInsensitive) == 0 &&
                        !attribute.value().startsWith(u'#'))
                        return true;
                return false;
            };
            // A use element pointing outside the drawing has nothing left to show.
            if (dropped > 0 || name.compare("image"_L1, Qt::CaseInsensitive) == 0 ||
                name.compare("script"_L1, Qt::CaseInsensitive) == 0 ||
                name.compare("foreignObject"_L1, Qt::CaseInsensitive) == 0 ||
                (name.compare("use"_L1, Qt::CaseInsensitive) == 0 && outsideReference())) {
                // Counts nested elements as well: for an image holding one child it goes 1, 2, 1,
                // 0, and copying resumes after the image's own end tag.
                ++dropped;
                break;
            }
            root = true;
            for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations()) {
                if (ns.prefix().isEmpty())
                    writer.writeDefaultNamespace(ns.namespaceUri().toString());
                else
                    writer.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
            }
            writer.writeStartElement(reader.namespaceUri().toString(), name.toString());
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                // Only the attribute is lost; the element and its content stay.
                if (attribute.name().compare("href"_L1, Qt::CaseInsensitive) == 0 &&
                    !attribute.value().startsWith(u'#'))
                    continue;
                writer.writeAttribute(attribute);
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (dropped > 0)
                --dropped;
            else
                writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            // The reader has already resolved character references; writeCharacters escapes the
            // text again where needed.
            if (dropped == 0 && root)
                writer.writeCharacters(reader.text().toString());
            break;
        default:
            // No DTD (and with it no entity of the author's), comments or processing instructions.
            break;
        }
    }
    // A break in the markup shows only when it is reached, so what was written up to then is
    // thrown away. A dropped outermost element ends here too, since root was never set.
    if (reader.hasError() || !root)
        return std::nullopt;
    return out;
}
