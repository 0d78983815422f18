#include "pos_close_reply.h"

#include "pos_xml_tree.h"

using namespace Qt::StringLiterals;

namespace {

// Escaped documents inside the reply are followed this many levels down, as the field reader does.
constexpr int maxDepth = 2;

// What one document (with the escaped documents inside it) says against the write.
struct Refusal
{
    bool refused = false;
    bool faulted = false; // a SOAP Fault: the server failed, possibly after its commit
    QString error;        // the first Erro or Error text
    QString fault;        // the first faultstring
    QString status;       // the first status other than OK

    QString words() const
    {
        if (!error.isEmpty())
            return error;
        return fault.isEmpty() ? status : fault;
    }
};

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
        if ((name == u"Error"_s || name == u"Erro"_s) && !value.isEmpty()) {
            out.refused = true;
            if (out.error.isEmpty())
                out.error = value;
        } else if (name == u"Status"_s && !value.isEmpty() && value.toUpper() != u"OK"_s) {
            out.refused = true;
            if (out.status.isEmpty())
                out.status = value;
        } else if (name == u"faultstring"_s && out.fault.isEmpty()) {
            out.fault = value;
        } else if (PosXmlTree::looksLikeXml(content)) {
            try {
                readAt(content.toString(), depth + 1, out);
            } catch (const std::exception &) {
                // A value that only looks like XML says nothing.
            }
        }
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
