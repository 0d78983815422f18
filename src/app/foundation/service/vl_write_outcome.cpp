/*
 * Decides from a server reply whether a write was refused, and with which words and code. The
 * constructor indexes the sent values, so that the walk through the reply can tell returned input
 * from the server's own statements. A fault settles the outcome first; otherwise the childless
 * elements are judged one after another and the first refusal ends the walk. Documents escaped
 * inside a value are read by the same walk, one level deeper.
 */
#include "foundation/service/vl_write_outcome.h"

#include "foundation/formats/vl_natural_order.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/vl_reply_status.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Escaped documents inside a value are read this deep (a result inside a result inside ...), as
// deep as the till reads its replies.
constexpr int kDeepestLevel = 8;

QString folded(QStringView text)
{
    return VlNaturalOrder::fold(text.toString().simplified());
}

bool looksLikeXml(QStringView text)
{
    return text.startsWith(u'<') && text.endsWith(u'>');
}

// The text of a fault: SOAP 1.1's faultstring, else SOAP 1.2's Reason (its Text), any prefix.
QString faultText(const VelmoraReplyDocument &reply, int fault)
{
    if (const int string = reply.firstDescendant(fault, u"faultstring"); string >= 0)
        return reply.innerText(string).trimmed();
    if (const int reason = reply.firstDescendant(fault, u"Reason"); reason >= 0) {
        const int text = reply.firstDescendant(reason, u"Text");
        return reply.innerText(text >= 0 ? text : reason).trimmed();
    }
    return {};
}

// A code the server gives in place of words ("Erro_Documento_Fechado", "SESSION_INVALID").
QString codeIn(const QString &line)
{
    // Matches at the start only, so "Erro_Documento_Fechado: 12" gives "Erro_Documento_Fechado";
    // the capitals form below must fill the whole line.
    static const QRegularExpression erroCode(u"^Erro_[A-Za-z0-9_]+"_s);
    static const QRegularExpression capitalCode(u"^[A-Z][A-Z0-9_]+$"_s);
    if (const auto m = erroCode.match(line); m.hasMatch())
        return m.captured(0);
    if (capitalCode.match(line).hasMatch())
        return line;
    return {};
}

// Words of the server's own machinery that mean nothing to the person using the program.
bool technical(const QString &words)
{
    static const QRegularExpression form(
        u"invalid (?:object|column)|conversion failed|converting data type|incorrect syntax|deadlock|permission|"
        "timeout|constraint|cannot insert|could not find stored procedure|operand type|unable to process request|"
        "object reference not set"_s,
        QRegularExpression::CaseInsensitiveOption);
    return form.match(words).hasMatch();
}

} // namespace

// Keeps the sent values twice: by lower-case field name for isEcho(), and as a flat list, together
// with the query, for recognising returned XML under whatever name it comes back.
VlWriteOutcome::VlWriteOutcome(const VelmoraFields &sent, const QString &query)
{
    for (const auto &[key, value] : sent) {
        if (value.trimmed().isEmpty())
            continue;
        _sent[key.toLower()].append(folded(value));
        _sentValues.append(folded(value));
    }
    if (!query.trimmed().isEmpty())
        _sentValues.append(folded(query));
}

QString VlWriteOutcome::noWordsText()
{
    static const QString text = vlTrNoop(u"O servidor recusou a gravação sem dizer porquê."_s);
    return text;
}

// A value is an echo only under the name it was sent with, letter case aside. "Falha da bomba"
// sent as Mensagem is ignored when it returns as Mensagem, even cut to "Falha da", but is still
// judged when it returns as Erro_Texto.
bool VlWriteOutcome::isEcho(QStringView name, QStringView value) const
{
    const auto it = _sent.constFind(name.toString().toLower());
    if (it == _sent.constEnd())
        return false;
    const QString shown = folded(value);
    // Every text starts with the empty one, so an empty value would otherwise pass as an echo of
    // any sent value.
    if (shown.isEmpty())
        return false;
    // Whole, or cut to the length of its column.
    for (const QString &sent : *it)
        if (sent.startsWith(shown))
            return true;
    return false;
}

VelmoraException VlWriteOutcome::faultRefusal(const VelmoraReplyDocument &reply, int fault, bool write)
{
    const QString text = faultText(reply, fault);
    static const QRegularExpression sqlMessage(u"SqlException:\\s*([^\\r\\n]+)"_s);
    std::optional<QString> database;
    if (const auto m = sqlMessage.match(text); m.hasMatch())
        database = m.captured(1).trimmed();
    QString firstLine = text;
    for (const QChar end : {u'\r', u'\n'})
        if (const qsizetype at = firstLine.indexOf(end); at >= 0)
            firstLine = firstLine.left(at);
    const QString words = database ? *database : VlReplyStatus::exceptionWords(text);
    // The code may open the raw line or appear only once the exception type is stripped:
    // "System.Exception: Erro_Documento_Fechado" yields nothing on the first pass and the code on
    // the second. This runs before the technical() test, so a code is kept as it is.
    for (const QString &line : {database.value_or(firstLine), words})
        if (const QString code = codeIn(line.trimmed()); !code.isEmpty())
            return VelmoraException(code, code, false);
    if (words.isEmpty() && write)
        return VelmoraException(noWordsText(), VelmoraErrorCode::ServiceError);
    // Database and runtime wording is replaced by a general sentence; a fault without words gets
    // here only for a read.
    if (words.isEmpty() || technical(words))
        return VelmoraException(u"O servidor não aceitou o pedido. Verifique o acesso."_s,
                                VelmoraErrorCode::ServiceError);
    return VelmoraException(words, VelmoraErrorCode::ServiceError, true);
}

std::optional<VelmoraException> VlWriteOutcome::refusal(const VelmoraReplyDocument &reply) const
{
    return refusalAt(reply, 0);
}

std::optional<VelmoraException> VlWriteOutcome::refusal(const QString &reply) const
{
    const std::optional<VelmoraReplyDocument> document = VelmoraReplyDocument::parse(reply.toUtf8());
    // A reply that cannot be parsed leaves the outcome unknown, which is reported as a connection
    // error and not as a refusal.
    if (!document)
        return VelmoraException::connection();
    return refusalAt(*document, 0);
}

std::optional<VelmoraException> VlWriteOutcome::refusalAt(const VelmoraReplyDocument &reply, int depth) const
{
    if (const int fault = reply.firstElement(u"Fault"); fault >= 0)
        return faultRefusal(reply, fault, true);
    const auto &elements = reply.elements();
    for (int i = 0; i < elements.size(); ++i) {
        // Containers are skipped because their text is that of their children, which the loop
        // judges under their own names.
        if (elements[i].firstChild >= 0)
            continue;
        const QString name = reply.nameOf(i);
        const QString text = reply.innerText(i).trimmed();
        if (text.isEmpty())
            continue;
        const int parent = elements[i].parent;
        const VlReplyStatus::Part part = VlReplyStatus::partOf(name, parent >= 0 ? reply.nameOf(parent) : QString());
        // XML that the caller sent and the server returned is not opened, since a status-like
        // field inside it would be the caller's data and not an outcome.
        if (looksLikeXml(text) && !_sentValues.contains(folded(text))) {
            // The outer reply has depth 0, so nested documents at depths 1 to 8 are read and one
            // at depth 9 ends in the connection error.
            if (const auto nested = VelmoraReplyDocument::parse(text.toUtf8())) {
                // Below the bound nothing is read: what it holds may be a failure, so the outcome
                // is unknown (a create is read back), never a save by default.
                if (depth + 1 > kDeepestLevel)
                    return VelmoraException::connection();
                if (auto refused = refusalAt(*nested, depth + 1))
                    return refused;
                // The nested document has been judged field by field; its raw text must not be
                // judged again as a sentence.
                continue;
            }
            // A text that only looks like XML is read as text.
        }
        if (part == VlReplyStatus::Part::Data || isEcho(name, text))
            continue;
        const std::optional<QString> failed = VlReplyStatus::failureIn(part, text);
        if (!failed)
            continue;
        // The row's code, and the message beside a failure that has no words of its own.
        QString words = *failed;
        QString code = QString(VelmoraErrorCode::ServiceError);
        if (parent >= 0) {
            // Looks through the fields beside the failing one. With Erro "1" next to Mensagem
            // "Talão fechado", the flag has no words, so the message supplies them. The first
            // usable message is kept, while a later non-empty Codigo_Erro replaces an earlier one.
            for (int f = elements[parent].firstChild; f >= 0; f = elements[f].nextSibling) {
                if (elements[f].firstChild >= 0)
                    continue;
                const QString fieldName = reply.nameOf(f);
                const QString value = reply.innerText(f).trimmed();
                if (fieldName == "Codigo_Erro"_L1 && !value.isEmpty())
                    code = value;
                if (words.isEmpty() && f != i && VlReplyStatus::partOf(fieldName) == VlReplyStatus::Part::Message &&
                    !value.isEmpty() && !isEcho(fieldName, value))
                    words = VlReplyStatus::exceptionWords(value);
            }
        }
        if (words.isEmpty())
            return VelmoraException(noWordsText(), code);
        return VelmoraException(words, code, true);
    }
    // Says only that nothing in the reply speaks against the write: a bare "0" in Gravado also
    // ends here, so the caller still has to check its own confirmation.
    return std::nullopt;
}
