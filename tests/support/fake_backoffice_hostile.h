#pragma once

#include "fake_assistant.h"

#include <QList>
#include <QString>

// The hostile mode of the fake back-office and of its demo assistant: every text field of every
// reply (names, descriptions, notes, addresses, document and article texts, statuses, the
// server's error texts, the assistant's answers, previous questions, SQL, sources, notes,
// its request ids and file names), in an element or an attribute, and in the escaped documents a
// reply holds as text (the till's keys, a document's lines), carries one hostile text instead
// of what it held, as a broken or hostile server could send it; a file's name keeps its
// extension. Codes and kinds (a field named as a code, a type or a group), numbers, dates,
// flags, identifiers, addresses of mail and pictures, a receipt's fiscal signature and QR data,
// the request ids and operations an acknowledgement echoes and the payloads of nested documents
// keep their values, so that every screen and paper can still be reached and shows hostile text
// in its normal shape.
namespace FakeHostile {

struct Kind
{
    QString name; // as the walk names it ("2 MB of words")
    QString slug; // as a command line names it ("words")
    QString text;
    // A piece of it that whatever shows the text holds (as a reader takes it: line ends, tabs
    // and page breaks as spaces, the invisible and directional marks left out).
    QString mark;
};

// The hostile texts: 2 MB of words, 128 KB without a break point, 1 M CJK characters in one
// word, an unclosed right-to-left override around digits, 32,000 tabs, and the line ends Qt
// does not take as such (NEL, VT, FF).
const QList<Kind> &kinds();
const Kind *kind(const QString &slug);

// The lengths at which a reply gives the text: whole, then shorter for the rest of a long reply,
// and before a file name's extension.
QList<qsizetype> lengths();

// The text as XML 1.0 can carry it: the controls it forbids (a vertical tab, a form feed, ...)
// cannot be written in a reply, even as references, and are left out.
QString xmlLegal(QStringView text);

// Whether a field's value (an element's or an attribute's) is text a person reads, and so what
// the hostile mode replaces.
bool isText(const QString &field, const QString &value);

// A reply's rows with every text field replaced: the first two of a reply carry the text whole,
// the others as much of it as keeps the reply within what the program reads quickly (still past
// every cap of the places that show it).
QString rows(const QString &rowsXml, const QString &hostile);

// The demo assistant's answer to a request, every text of it hostile: previous questions, notes,
// the answer, its SQL and sources, request id, file name and chart labels; a question holding
// "erro" is answered with an error whose text is hostile.
FakeAssistantReply assistantReply(const FakeAssistantRequest &request, const QString &hostile);

} // namespace FakeHostile
