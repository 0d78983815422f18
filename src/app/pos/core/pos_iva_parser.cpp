#include "pos_iva_parser.h"

#include "pos_field_map.h"
#include "pos_fiscal_parser.h"
#include "pos_xml_tree.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int maxRowDepth = 2;

void collectRows(const QString &text, QList<PosIvaSummary> &rows, int depth)
{
    if (depth > maxRowDepth || text.trimmed().isEmpty())
        return;
    std::optional<PosXmlTree> parsed;
    try {
        parsed = PosXmlTree::parse(text);
    } catch (const std::exception &) {
        // The reply itself must be XML; an inner text that only looks like XML carries no rows.
        if (depth == 0)
            throw;
        return;
    }
    const PosXmlTree &tree = *parsed;
    const auto &elements = tree.elements();
    for (int i = 0; i < elements.size(); ++i) {
        const auto &element = elements.at(i);
        if (!element.children.isEmpty()) {
            PosFieldMap fields;
            for (int child : element.children) {
                const QString name = elements.at(child).localName.trimmed();
                const QString value = tree.boundedTextContent(child).trimmed();
                if (!name.isEmpty() && !value.isEmpty() && !fields.contains(name))
                    fields.set(name, value);
            }
            const auto imposto = PosFiscalParser::_first(fields, {u"Impostos"_s, u"Imposto"_s});
            const auto incidencia = PosFiscalParser::_first(fields, {u"Incidencia"_s});
            const auto taxa = PosFiscalParser::_first(fields, {u"Taxa"_s});
            const auto lei = PosFiscalParser::_first(fields, {u"Lei"_s});
            const auto valor = PosFiscalParser::_first(fields, {u"Valor"_s});
            if (imposto || incidencia || taxa || valor)
                rows.append({imposto.value_or(QString()), incidencia.value_or(QString()), taxa.value_or(QString()),
                             lei.value_or(QString()), valor.value_or(QString())});
        }
        // Only the element that holds the escaped document itself is read again: its enclosing
        // elements carry the same text, and reading it there would repeat every row.
        if (element.children.isEmpty() && PosXmlTree::looksLikeXml(tree.textView(i))) {
            // A reply too deep to read is refused as a whole, never half read.
            collectRows(tree.textContent(i), rows, depth + 1);
        }
    }
}

} // namespace

QList<PosIvaSummary> PosIvaParser::parse(const QString &reply)
{
    QList<PosIvaSummary> rows;
    collectRows(reply, rows, 0);
    QList<PosIvaSummary> kept;
    for (const auto &row : rows) {
        if (row.hasAnyValue())
            kept.append(row);
    }
    return kept;
}

bool PosIvaSummary::hasAnyValue() const
{
    return !imposto.trimmed().isEmpty() || !incidencia.trimmed().isEmpty() || !taxa.trimmed().isEmpty() ||
           !lei.trimmed().isEmpty() || !valor.trimmed().isEmpty();
}

QString PosIvaSummary::toString() const
{
    return u"PosIvaSummary(imposto="_s + imposto + u", incidencia="_s + incidencia + u", taxa="_s + taxa +
           u", lei="_s + lei + u", valor="_s + valor + u")"_s;
}
