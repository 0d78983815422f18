#include "pos_soap_rows.h"

#include "pos_errors.h"
#include "pos_xml_tree.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int maxNesting = 8;

bool isRowKey(const PosRow &row)
{
    return row.contains(u"Referencia"_s) || row.contains(u"Talao"_s) || row.contains(u"Tipo_Documento"_s) ||
           row.contains(u"Numero_Documento"_s);
}

void readRows(const QString &text, int level, QList<PosRow> &rows)
{
    if (level > maxNesting)
        throw PosFormatException(u"Resposta SOAP demasiado aninhada."_s);

    const QString leading = QStringView(text).trimmed().toString();
    if (leading.startsWith(u"&lt;"_s)) {
        const PosXmlTree wrapper = PosXmlTree::parse(u"<r>"_s + text + u"</r>"_s);
        readRows(wrapper.textContent(0), level + 1, rows);
        return;
    }

    const PosXmlTree tree = PosXmlTree::parse(text);
    const auto &elements = tree.elements();
    for (const auto &element : elements) {
        if (element.localName == u"Fault"_s) {
            if (tree.textContent(0).contains(u"POS_SESSION_EXPIRED"_s))
                throw PosFormatException(u"Sessão terminada. Volte a entrar no POS."_s);
            throw PosFormatException(u"O servidor devolveu um erro SOAP."_s);
        }
    }

    QString escaped;
    bool hasEscaped = false;
    for (int i = 0; i < elements.size(); ++i) {
        if (elements.at(i).localName.startsWith(u"XML_"_s) && elements.at(i).children.isEmpty()) {
            escaped += tree.textContent(i);
            hasEscaped = true;
        }
    }
    // A blank escaped payload carries no rows; reading it as XML would only fail.
    if (hasEscaped && !escaped.trimmed().isEmpty())
        readRows(escaped, level + 1, rows);

    for (int i = 0; i < elements.size(); ++i) {
        const auto &element = elements.at(i);
        PosRow row;
        for (int child : element.children) {
            const auto &leaf = elements.at(child);
            if (!leaf.children.isEmpty() || leaf.localName.startsWith(u"XML_"_s))
                continue;
            row.insert(leaf.localName, leaf.ownText.trimmed());
        }
        if (isRowKey(row))
            rows.append(row);
        if (element.children.isEmpty() &&
            (element.localName.endsWith(u"Result"_s) || element.localName == u"string"_s ||
             element.localName == u"return"_s)) {
            const QString inner = element.ownText.trimmed();
            if (inner.startsWith(u'<') || inner.startsWith(u"&lt;"_s))
                readRows(inner, level + 1, rows);
        }
    }
}

} // namespace

QList<PosRow> readPosSoapRows(const QString &text)
{
    QList<PosRow> rows;
    readRows(text, 0, rows);
    return rows;
}
