#include "pos_close_reply.h"

#include "pos_xml_tree.h"

#include "foundation/service/vl_reply_status.h"

using namespace Qt::StringLiterals;

namespace {

// Escaped documents inside the reply are followed this many levels down: deep enough for an
// exception escaped four times, and no deeper, as a close's accepted reply carries documents of
// its own whose old rows are not this reply's verdict.
constexpr int maxDepth = 4;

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

// The status parts are read as every write's reply is read (VlReplyStatus): a negative error flag
// ("0", "Não") or a neutral message is no refusal, a failing verdict or an exception is one, and
// the record's own fields never are.
void readAt(const QString &text, int depth, Refusal &out)
{
    if (depth > maxDepth || text.trimmed().isEmpty())
        return;
    const PosXmlTree tree = PosXmlTree::parse(text);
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
        const bool faultText =
            name == u"faultstring"_s ||
            (name == u"Text"_s && parent >= 0 && elements.at(parent).localName == u"Reason"_s);
        if (faultText) {
            if (out.fault.isEmpty())
                out.fault = VlReplyStatus::exceptionWords(value);
            continue;
        }
        if (PosXmlTree::looksLikeXml(content)) {
            try {
                readAt(content.toString(), depth + 1, out);
                continue;
            } catch (const std::exception &) {
                // A value that only looks like XML is read as text.
            }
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
    Refusal refusal;
    try {
        readAt(reply, 0, refusal);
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
    try {
        (void)PosXmlTree::parse(reply);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool PosCloseReply::accepts(const std::optional<QString> &reply)
{
    return reply && !reply->trimmed().isEmpty() && readable(*reply) && !refuses(*reply);
}
