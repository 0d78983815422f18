#pragma once

#include "pos_soap_rows.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The compact envelopes of the entry, command and layout requests, their escaping, and the
// search for the one acknowledgement element that proves the server took a request.
namespace PosEntryXml {

// Element text: & < and "]]>" escaped, and the C1 control characters written as upper-case
// hexadecimal references; > and quotes stay as they are. A character XML 1.0 cannot carry (the
// other C0 controls, U+FFFE, U+FFFF, a lone surrogate) throws vlRequireSendable's
// INVALID_REQUEST.
QString text(const QString &value);
// The same for a double-quoted attribute value; a double quote also becomes &quot;.
QString attribute(const QString &value);

// <soap:Envelope><soap:Body><Mob><Session/><job><xml ComId=".."> elements </xml></job></Mob>...
// without the XML declaration; every value is escaped with text() / attribute().
QString compactEnvelope(const QString &sessionId, const QString &comId, const QList<QPair<QString, QString>> &elements);

// Whether a trimmed element text is XML (or escaped XML) that a reply nests inside a value.
// Text that only begins like markup ("<3 amigos") is an ordinary value.
bool isNestedXml(const QString &trimmed);

// One acknowledgement element as found in a reply.
struct Acknowledgement
{
    QList<QPair<QString, QString>> children; // direct child elements, local name to trimmed text
    // Rows of the first direct child `Lines`: one per direct child `Line`, its children's trimmed texts.
    std::optional<QList<PosRow>> lines;

    // The first direct child of that name, trimmed; empty when absent.
    QString child(const QString &name) const;
};

// Texts raised by the search, which differ between the entry and the command replies.
struct AckSearchTexts
{
    QString tooDeep;
    QString fault;
};

// Every element with the local name `elementName`, in plain XML or in escaped XML nested up to six
// levels deep. Throws PosFormatException with the given texts on a fault or deeper nesting, and
// with the parser's message on malformed XML.
QList<Acknowledgement> findAcknowledgements(const QString &reply, const QString &elementName,
                                            const AckSearchTexts &texts);

} // namespace PosEntryXml
