#include "pos_entity_replies.h"

#include "pos/core/pos_errors.h"
#include "pos/core/pos_xml_tree.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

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
        if (!nested.isEmpty())
            return nested;
    }
    return {};
}

// The record's own fields in a row that a write returns: a customer may well be called
// "Exception Lda", so their texts fail the write only in the form the server writes its
// exceptions (see holdsServerException). Every other column of a row, such as Resultado, is read
// like any text outside the rows.
bool isRecordField(const PosXmlTree &tree, int index)
{
    static const QSet<QStringView> recordFields{u"Entidade",  u"Codigo",   u"Entity",          u"Nome",
                                                u"Descricao", u"Name",     u"Contribuinte",    u"VatNumber",
                                                u"NIF",       u"Contacto", u"Codigo_Contacto", u"Codigo_Morada",
                                                u"Morada"};
    const PosXmlTree::Element &element = tree.elements()[index];
    return element.children.isEmpty() && element.parent >= 0 && isRow(tree.elements()[element.parent]) &&
           recordFields.contains(element.localName);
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

// An exception as the server writes it, wherever it stands: a dotted type name ending in
// "Exception" ("System.Exception", "System.Data.SqlClient.SqlException"), a type name followed by
// its message ("SqlException: timeout", "SqlException (0x80131904): ..."), "Exception of type",
// or the database's argument error. A name that merely holds the word is not one.
bool holdsServerException(const QString &text)
{
    static const QRegularExpression form(
        uR"((?:[A-Za-z_]\w*\.)+\w*Exception\b|\b\w*Exception\s*(?:\(0x[0-9A-Fa-f]+\)\s*)?:|\bException of type\b|too many arguments|<(?:soap:)?fault)"_s,
        QRegularExpression::CaseInsensitiveOption);
    return form.match(text).hasMatch();
}

bool isErrorFlag(const QString &value)
{
    const QString flag = value.trimmed().toLower();
    return !flag.isEmpty() && flag != "0"_L1 && flag != "false"_L1;
}

// The error row of a parsed reply, if any: its Erro_Texto (or Error_Text), possibly empty.
std::optional<QString> errorRowText(const PosXmlTree &tree)
{
    const auto &elements = tree.elements();
    for (int i = 0; i < elements.size(); ++i) {
        if (elements[i].localName == "Fault"_L1)
            return QString();
        bool failed = false;
        QString text;
        for (int child : elements[i].children) {
            const QString &name = elements[child].localName;
            if ((name == "Erro"_L1 || name == "Error"_L1) && elements[child].children.isEmpty())
                failed = failed || isErrorFlag(tree.textContent(child));
            else if (name == "Erro_Texto"_L1 || name == "Error_Text"_L1)
                text = tree.textContent(child).trimmed();
        }
        if (failed)
            return text;
    }
    return std::nullopt;
}

// The failure that a write's reply reports outside the rows it returns, read as the search's
// fault test reads a reply: an error row's text (empty when it has none), or an empty text for a
// fault or the server's failure words in an element's name or text, also inside an escaped
// document. Only the record's own fields of a row are data, read for the server's exception form
// alone; every other column of a row, with a code or without, is read like any other text.
std::optional<QString> failureOutsideRows(const PosXmlTree &tree, int depth)
{
    if (std::optional<QString> refused = errorRowText(tree))
        return refused;
    const auto &elements = tree.elements();
    const QStringView all = tree.textView(0);
    const qsizetype base = elements.first().textBegin;
    QString outside;
    qsizetype cursor = 0;
    const auto leaveOut = [&](const PosXmlTree::Element &element) {
        outside += all.mid(cursor, element.textBegin - base - cursor);
        cursor = element.textEnd - base;
    };
    for (int i = 0; i < elements.size(); ++i) {
        const PosXmlTree::Element &element = elements[i];
        if (isRecordField(tree, i)) {
            if (holdsServerException(tree.textContent(i)))
                return QString();
            leaveOut(element);
            continue;
        }
        if (holdsFailureWords(u'<' + element.localName))
            return QString();
        if (!element.children.isEmpty() || depth >= kDeepestLevel)
            continue;
        const QString text = tree.textContent(i).trimmed();
        if (!text.startsWith(u'<'))
            continue;
        std::optional<PosXmlTree> nested;
        try {
            nested = PosXmlTree::parse(text);
        } catch (const PosFormatException &) {
            continue; // a text that only looks like XML is read as text
        }
        if (std::optional<QString> refused = failureOutsideRows(*nested, depth + 1))
            return refused;
        leaveOut(element);
    }
    outside += all.mid(cursor);
    if (holdsFailureWords(outside))
        return QString();
    return std::nullopt;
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
        if (errorRowText(tree))
            return true;
        if (!rowsAt(tree, 0, true).isEmpty())
            return false;
    } catch (const PosFormatException &) {
        return true;
    }
    return holdsFailureWords(*reply);
}

std::optional<QString> PosEntityReplies::_writeError(const QString &reply)
{
    return failureOutsideRows(PosXmlTree::parse(reply), 0);
}
