#include "pos_close_reply.h"

#include "pos_errors.h"
#include "pos_soap_rows.h"
#include "pos_xml_tree.h"

#include "foundation/service/vl_reply_status.h"

using namespace Qt::StringLiterals;

namespace {

// What one document (with the escaped documents inside it) says against the write.
struct Refusal
{
    bool refused = false;
    bool faulted = false;          // a SOAP Fault: the server failed, possibly after its commit
    std::optional<QString> error;  // the words of the first failing Erro or Error flag
    QString fault;                 // the words of the first fault (faultstring, or SOAP 1.2's Reason)
    std::optional<QString> status; // the words of the first other failing status part

    // Empty when the server gave none (a bare "1" is no words).
    QString words() const
    {
        if (error && !error->isEmpty())
            return *error;
        return fault.isEmpty() ? status.value_or(QString()) : fault;
    }
};

// The server's sentence beside a failing status in its row (Erro_Texto, Mensagem).
QString messageBeside(const PosXmlTree &tree, int element)
{
    const int row = tree.elements().at(element).parent;
    if (row < 0)
        return {};
    for (int sibling : tree.elements().at(row).children) {
        if (sibling == element || !tree.elements().at(sibling).children.isEmpty())
            continue;
        const QStringView text = tree.textView(sibling).trimmed();
        if (!text.isEmpty() &&
            VlReplyStatus::partOf(tree.elements().at(sibling).localName) == VlReplyStatus::Part::Message)
            return VlReplyStatus::exceptionWords(text);
    }
    return {};
}

// An escaped document inside a value, when it is one: a text that only looks like XML is a value.
std::optional<PosXmlTree> nestedDocument(QStringView content)
{
    if (!PosXmlTree::looksLikeXml(content))
        return std::nullopt;
    try {
        return PosXmlTree::parse(content.toString());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The status parts are read as every write's reply is read (VlReplyStatus): a negative error flag
// ("0", "Não") or a neutral message is no refusal, a failing verdict or an exception is one, and
// the record's own fields never are. Escaped documents are read as deep as the reply's rows are
// (readPosSoapRows); a reply nested deeper is unreadable, so that what lies below the bound can
// never pass for an acceptance.
void readAt(const PosXmlTree &tree, int depth, Refusal &out)
{
    const auto &elements = tree.elements();
    for (int i = 0; i < elements.size(); ++i) {
        const QString &name = elements.at(i).localName;
        if (name == u"Fault"_s) {
            out.refused = true;
            out.faulted = true;
        }
        if (!elements.at(i).children.isEmpty())
            continue;
        const QStringView content = tree.textView(i);
        const QString value = content.trimmed().toString();
        const int parent = elements.at(i).parent;
        const bool faultText = name == u"faultstring"_s ||
                               (name == u"Text"_s && parent >= 0 && elements.at(parent).localName == u"Reason"_s);
        if (faultText) {
            if (out.fault.isEmpty())
                out.fault = VlReplyStatus::exceptionWords(value);
            continue;
        }
        if (const std::optional<PosXmlTree> nested = nestedDocument(content)) {
            if (depth + 1 > kPosReplyNesting)
                throw PosFormatException(u"Resposta SOAP demasiado aninhada."_s);
            readAt(*nested, depth + 1, out);
            continue;
        }
        const VlReplyStatus::Part part =
            VlReplyStatus::partOf(name, parent >= 0 ? QStringView(elements.at(parent).localName) : QStringView());
        const std::optional<QString> failed = VlReplyStatus::failureIn(part, value);
        if (!failed)
            continue;
        out.refused = true;
        std::optional<QString> &kept = part == VlReplyStatus::Part::ErrorFlag ? out.error : out.status;
        if (!kept)
            kept = failed->isEmpty() ? messageBeside(tree, i) : *failed;
    }
}

std::optional<Refusal> read(const QString &reply)
{
    if (reply.trimmed().isEmpty())
        return Refusal{};
    Refusal refusal;
    try {
        readAt(PosXmlTree::parse(reply), 0, refusal);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return refusal;
}

} // namespace

bool PosCloseReply::refuses(const QString &reply)
{
    const std::optional<Refusal> found = read(reply);
    return found && found->refused;
}

std::optional<QString> PosCloseReply::refusal(const QString &reply)
{
    const std::optional<Refusal> found = read(reply);
    if (!found || !found->refused)
        return std::nullopt;
    return found->words();
}

bool PosCloseReply::wellFormedRefusal(const QString &reply)
{
    const std::optional<Refusal> found = read(reply);
    return found && found->refused && !found->faulted;
}

bool PosCloseReply::readable(const QString &reply)
{
    return !reply.trimmed().isEmpty() && read(reply).has_value();
}

bool PosCloseReply::accepts(const std::optional<QString> &reply)
{
    if (!reply || reply->trimmed().isEmpty())
        return false;
    const std::optional<Refusal> found = read(*reply);
    return found && !found->refused;
}
