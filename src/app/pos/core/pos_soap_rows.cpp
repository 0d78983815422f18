#include "pos_soap_rows.h"

#include "pos_errors.h"
#include "pos_xml_tree.h"

#include <variant>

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

    if (QStringView(text).trimmed().startsWith(u"&lt;"_s)) {
        QString inner = PosXmlTree::parse(u"<r>"_s + text + u"</r>"_s).takeTextContent(0);
        readRows(inner, level + 1, rows);
        return;
    }

    // What this level holds, in document order: rows, and nested documents to read in their
    // place. The tree goes before anything nested is read, so that no two levels' trees are
    // held at once.
    QString escaped;
    QList<std::variant<PosRow, QString>> steps;
    {
        PosXmlTree tree = PosXmlTree::parse(text);
        const auto &elements = tree.elements();
        for (const auto &element : elements) {
            if (element.localName == u"Fault"_s) {
                if (tree.textView(0).contains(u"POS_SESSION_EXPIRED"_s))
                    throw PosFormatException(u"Sessão terminada. Volte a entrar no POS."_s);
                throw PosFormatException(u"O servidor devolveu um erro SOAP."_s);
            }
        }

        for (int i = 0; i < elements.size(); ++i) {
            if (elements.at(i).localName.startsWith(u"XML_"_s) && elements.at(i).children.isEmpty())
                escaped += tree.textView(i);
        }

        for (int i = 0; i < elements.size(); ++i) {
            const auto &element = elements.at(i);
            PosRow row;
            for (int child : element.children) {
                const auto &leaf = elements.at(child);
                if (!leaf.children.isEmpty() || leaf.localName.startsWith(u"XML_"_s))
                    continue;
                row.insert(leaf.localName, tree.textView(child).trimmed().toString());
            }
            if (isRowKey(row))
                steps.append(std::move(row));
            if (element.children.isEmpty() && (element.localName.endsWith(u"Result"_s) ||
                                               element.localName == u"string"_s || element.localName == u"return"_s)) {
                const QStringView inner = tree.textView(i).trimmed();
                if (inner.startsWith(u'<') || inner.startsWith(u"&lt;"_s))
                    steps.append(tree.takeTextContent(i).trimmed());
            }
        }
    }

    // A blank escaped payload carries no rows; reading it as XML would only fail.
    if (!escaped.trimmed().isEmpty())
        readRows(escaped, level + 1, rows);
    escaped.clear();
    for (auto &step : steps) {
        if (PosRow *row = std::get_if<PosRow>(&step)) {
            rows.append(std::move(*row));
        } else {
            const QString inner = std::move(std::get<QString>(step));
            step = PosRow(); // the nested text goes once read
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
