#include "pos_close_reply.h"

#include "pos_xml_tree.h"

using namespace Qt::StringLiterals;

namespace {

// Escaped documents inside the reply are followed this many levels down, as the field reader does.
constexpr int maxDepth = 2;

bool refusesAt(const QString &text, int depth)
{
    if (depth > maxDepth || text.trimmed().isEmpty())
        return false;
    const PosXmlTree tree = PosXmlTree::parse(text);
    const auto &elements = tree.elements();
    for (int i = 0; i < elements.size(); ++i) {
        const QString &name = elements.at(i).localName;
        if (name == u"Fault"_s)
            return true;
        if (!elements.at(i).children.isEmpty())
            continue;
        const QStringView content = tree.textView(i);
        const QString value = content.trimmed().toString();
        if ((name == u"Error"_s || name == u"Erro"_s) && !value.isEmpty())
            return true;
        if (name == u"Status"_s && !value.isEmpty() && value.toUpper() != u"OK"_s)
            return true;
        if (PosXmlTree::looksLikeXml(content)) {
            bool inner = false;
            try {
                inner = refusesAt(content.toString(), depth + 1);
            } catch (const std::exception &) {
                // A value that only looks like XML says nothing.
            }
            if (inner)
                return true;
        }
    }
    return false;
}

} // namespace

bool PosCloseReply::refuses(const QString &reply)
{
    try {
        return refusesAt(reply, 0);
    } catch (const std::exception &) {
        return false;
    }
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
