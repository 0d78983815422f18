/*
 * Writes a request envelope piece by piece into one string. The constructor opens everything down
 * to the xml element, the caller adds its content with element, open and close, and finish closes
 * the outer elements and answers the text. All output passes through line, which indents by the
 * current depth or writes without any spacing. The caller must close what it opened before calling
 * finish, and finish is called once, as the last step.
 */
#include "pos_envelope.h"

#include "shared_functions.h"

#include "foundation/service/vl_sendable_text.h"

using namespace Qt::StringLiterals;

// Quotes are escaped as well, so the result fits both element text and an attribute value.
QString posXmlText(const QString &value)
{
    // A character XML 1.0 cannot carry, not even as a reference (a GS1 separator in a scanned
    // code, say), is refused as the workspace refuses it: the server could not read the request.
    vlRequireSendable(value);
    QString escaped;
    escaped.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'&': escaped += u"&amp;"_s; break;
        case u'<': escaped += u"&lt;"_s; break;
        case u'>': escaped += u"&gt;"_s; break;
        case u'"': escaped += u"&quot;"_s; break;
        case u'\'': escaped += u"&apos;"_s; break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

PosEnvelopeWriter::PosEnvelopeWriter(const QString &sessionId, const QString &comId, bool indented)
    : _indented(indented)
{
    if (indented) {
        line(u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"_s);
        line(u"<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
             "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
             "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"_s);
    } else {
        line(u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"_s);
    }
    ++_depth;
    open(u"soap:Body"_s);
    // Tags with attributes are written through line, since open repeats its name as the whole tag.
    // The depth is therefore raised by hand, to match the step down that close makes in finish.
    line(u"<Mob xmlns=\""_s + posXmlText(SharedFunctions::serviceNamespace()) + u"\">"_s);
    ++_depth;
    element(u"Session"_s, sessionId);
    open(u"job"_s);
    line(u"<xml ComId=\""_s + posXmlText(comId) + u"\">"_s);
    // The depth is now 5, so in the indented form the caller's elements start after ten spaces.
    ++_depth;
}

void PosEnvelopeWriter::line(const QString &text)
{
    if (_indented) {
        _text += QString(_depth * 2, u' ') + text + u'\n';
    } else {
        _text += text;
    }
}

PosEnvelopeWriter &PosEnvelopeWriter::element(const QString &name, const QString &value)
{
    line(u"<"_s + name + u">"_s + posXmlText(value) + u"</"_s + name + u">"_s);
    return *this;
}

PosEnvelopeWriter &PosEnvelopeWriter::open(const QString &name)
{
    line(u"<"_s + name + u">"_s);
    ++_depth;
    return *this;
}

// The depth drops before the tag is written, which puts it in line with its opening tag. Nothing
// checks that the name matches the last open.
PosEnvelopeWriter &PosEnvelopeWriter::close(const QString &name)
{
    --_depth;
    line(u"</"_s + name + u">"_s);
    return *this;
}

// The names run from the innermost outward, the reverse of the constructor's order.
QString PosEnvelopeWriter::finish()
{
    close(u"xml"_s);
    close(u"job"_s);
    close(u"Mob"_s);
    close(u"soap:Body"_s);
    close(u"soap:Envelope"_s);
    return _text;
}
