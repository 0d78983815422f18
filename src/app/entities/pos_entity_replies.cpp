/*
 * Turns XML replies into rows of element names and trimmed texts, and decides whether a read has
 * failed. Both jobs parse the reply into a PosXmlTree and share one row search, which opens
 * documents escaped inside element texts only when the current level yields no rows. Text that is
 * not XML makes _maps throw, while _isSoapFault reports it as a failure, so the latter can be
 * asked first.
 */
#include "pos_entity_replies.h"

#include "pos/core/pos_errors.h"
#include "pos/core/pos_xml_tree.h"

using namespace Qt::StringLiterals;

namespace {

// The reply itself is level 0, so at most three documents nested in one another are opened.
constexpr int kDeepestLevel = 3;

// A row of a reply: an Empresa or Table element with child elements.
bool isRow(const PosXmlTree::Element &element)
{
    return (element.localName == "Empresa"_L1 || element.localName == "Table"_L1) && !element.children.isEmpty();
}

VelmoraRow rowOf(const PosXmlTree &tree, int index)
{
    VelmoraRow row;
    for (int child : tree.elements()[index].children)
        row.insert(tree.elements()[child].localName, tree.textContent(child).trimmed());
    return row;
}

// Rows on the current level win. With entity set, rows dropped for lack of a code count as not
// found, so the search still goes deeper.
VelmoraRows rowsAt(const PosXmlTree &tree, int depth, bool entity)
{
    const auto &elements = tree.elements();
    VelmoraRows rows;
    for (int i = 0; i < elements.size(); ++i) {
        const auto &element = elements[i];
        if (isRow(element)) {
            VelmoraRow row = rowOf(tree, i);
            if (!entity || !PosEntityReplies::firstPresent(row, {u"Entidade", u"Codigo", u"Entity"}).isEmpty())
                rows.append(std::move(row));
        }
    }
    if (!rows.isEmpty() || depth >= kDeepestLevel)
        return rows;
    for (int i = 0; i < elements.size(); ++i) {
        // Only an element without children can hold an escaped document as its text.
        if (!elements[i].children.isEmpty())
            continue;
        const QString text = tree.textContent(i).trimmed();
        if (!text.startsWith(u'<'))
            continue;
        VelmoraRows nested;
        try {
            nested = rowsAt(PosXmlTree::parse(text), depth + 1, entity);
        } catch (const PosFormatException &) {
            continue; // a text that only looks like XML
        }
        // The first nested document with rows ends the search; rows from several documents are
        // never merged.
        if (!nested.isEmpty())
            return nested;
    }
    return {};
}

// The words by which the legacy service reports a failure in a reply that carries no status.
bool holdsFailureWords(const QString &text)
{
    const QString lower = text.toLower();
    for (const auto marker :
         {"<fault"_L1, "<soap:fault"_L1, "sqlexception"_L1, "exception"_L1, "too many arguments"_L1})
        if (lower.contains(marker))
            return true;
    return false;
}

// An error element may carry a message instead of a number, so any text but "0", "false" or blank
// counts as an error.
bool isErrorFlag(const QString &value)
{
    const QString flag = value.trimmed().toLower();
    return !flag.isEmpty() && flag != "0"_L1 && flag != "false"_L1;
}

// Whether a parsed reply holds a SOAP Fault element or an error row.
bool holdsErrorRow(const PosXmlTree &tree)
{
    const auto &elements = tree.elements();
    for (int i = 0; i < elements.size(); ++i) {
        if (elements[i].localName == "Fault"_L1)
            return true;
        for (int child : elements[i].children) {
            const QString &name = elements[child].localName;
            if ((name == "Erro"_L1 || name == "Error"_L1) && elements[child].children.isEmpty() &&
                isErrorFlag(tree.textContent(child)))
                return true;
        }
    }
    return false;
}

} // namespace

QString PosEntityReplies::firstPresent(const VelmoraRow &row, std::initializer_list<QStringView> keys)
{
    for (const QStringView key : keys)
        if (const QString *value = row.find(key))
            return *value;
    return {};
}

VelmoraRows PosEntityReplies::_maps(const QString &reply, bool entity)
{
    return rowsAt(PosXmlTree::parse(reply), 0, entity);
}

bool PosEntityReplies::_isSoapFault(const std::optional<QString> &reply)
{
    if (!reply || reply->trimmed().isEmpty())
        return true;
    try {
        const PosXmlTree tree = PosXmlTree::parse(*reply);
        // Tested before the rows, so a reply with both customers and an Erro of "1" is a failure.
        if (holdsErrorRow(tree))
            return true;
        if (!rowsAt(tree, 0, true).isEmpty())
            return false;
    } catch (const PosFormatException &) {
        return true;
    }
    // Reached only by well-formed replies without rows. Without failure words, such a reply is a
    // valid empty result.
    return holdsFailureWords(*reply);
}
