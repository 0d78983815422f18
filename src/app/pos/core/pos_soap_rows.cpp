#include "pos_soap_rows.h"

#include "pos_errors.h"
#include "pos_xml_feed.h"
#include "pos_xml_tree.h"

#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxDepth = 1024; // as PosXmlTree: no reply nests elements deeper

bool isRowKey(QStringView name)
{
    return name == u"Referencia"_s || name == u"Talao"_s || name == u"Tipo_Documento"_s ||
           name == u"Numero_Documento"_s;
}

// What one level of a reply holds: its rows, and nested documents to read in their place, each
// with the place of its element in document order; and the escaped payload of its XML_ leaves.
struct Level
{
    QList<PosRow> rows;
    QList<int> rowPlaces;
    QList<std::pair<int, QString>> nested;
    QString escaped;
};

// Reads one level in a single pass without building a tree: an element's leaf children are
// held only while it is open, and the characters go once into the store its rows share.
Level readLevel(const QString &text)
{
    auto store = std::make_shared<PosRowStore>();
    store->text.reserve(text.size()); // characters never outnumber the text; untouched room costs nothing
    QHash<QStringView, int> ids;
    struct Open
    {
        int name;
        int place;
        int textBegin;
        bool hasChildren = false;
        bool rowKey = false;
        QList<PosRow::Field> fields; // leaf children, trimmed
    };
    QList<Open> open;
    Level level;
    bool fault = false;
    int places = 0;

    QXmlStreamReader reader;
    PosXmlFeed feed(reader, text);
    while (true) {
        const auto token = feed.readNext();
        if (reader.atEnd())
            break;
        switch (token) {
        case QXmlStreamReader::DTD:
            throw PosFormatException(u"XML com DTD não é aceite."_s);
        case QXmlStreamReader::StartElement: {
            if (open.size() >= maxDepth)
                throw PosFormatException(u"Resposta SOAP demasiado aninhada."_s);
            const QStringView local = reader.name();
            auto known = ids.constFind(local);
            if (known == ids.constEnd()) {
                store->names.append(local.toString());
                known = ids.insert(QStringView(store->names.constLast()), int(store->names.size() - 1));
            }
            if (!open.isEmpty())
                open.last().hasChildren = true;
            open.append({known.value(), places++, int(store->text.size()), false, false, {}});
            break;
        }
        case QXmlStreamReader::EndElement: {
            Open element = open.takeLast();
            const QString &name = store->names[element.name];
            const QStringView inner =
                QStringView(store->text).mid(element.textBegin, store->text.size() - element.textBegin);
            fault = fault || name == u"Fault"_s;
            const bool escapedLeaf = !element.hasChildren && name.startsWith(u"XML_"_s);
            if (escapedLeaf)
                level.escaped += inner;
            if (!open.isEmpty() && !element.hasChildren && !escapedLeaf) {
                const QStringView value = inner.trimmed();
                const int begin = value.isEmpty() ? 0 : int(value.data() - store->text.constData());
                open.last().fields.append({element.name, begin, int(value.size())});
                open.last().rowKey = open.last().rowKey || isRowKey(name);
            }
            if (element.rowKey) {
                level.rows.append(PosRow(store, std::move(element.fields)));
                level.rowPlaces.append(element.place);
            }
            if (!element.hasChildren && (name.endsWith(u"Result"_s) || name == u"string"_s || name == u"return"_s)) {
                const QStringView nested = inner.trimmed();
                if (nested.startsWith(u'<') || nested.startsWith(u"&lt;"_s))
                    level.nested.append({element.place, nested.toString()});
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (!open.isEmpty())
                store->text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw PosFormatException(reader.errorString());
    if (places == 0)
        throw PosFormatException(u"Documento XML vazio."_s);
    if (fault) {
        if (store->text.contains(u"POS_SESSION_EXPIRED"_s))
            throw PosFormatException(u"Sessão terminada. Volte a entrar no POS."_s);
        throw PosFormatException(u"O servidor devolveu um erro SOAP."_s);
    }
    return level;
}

void readRows(const QString &text, int level, QList<PosRow> &rows)
{
    if (level > kPosReplyNesting)
        throw PosFormatException(u"Resposta SOAP demasiado aninhada."_s);

    if (QStringView(text).trimmed().startsWith(u"&lt;"_s)) {
        QString inner = PosXmlTree::parse(u"<r>"_s + text + u"</r>"_s).takeTextContent(0);
        readRows(inner, level + 1, rows);
        return;
    }

    Level read = readLevel(text);
    // A blank escaped payload carries no rows; reading it as XML would only fail.
    if (!read.escaped.trimmed().isEmpty())
        readRows(read.escaped, level + 1, rows);
    read.escaped.clear();
    // Rows and nested documents are taken in the order their elements open (a row closes after
    // the rows nested in it). A flat level is taken as read.
    if (read.nested.isEmpty() && std::is_sorted(read.rowPlaces.cbegin(), read.rowPlaces.cend())) {
        if (rows.isEmpty())
            rows = std::move(read.rows);
        else
            rows.append(std::move(read.rows));
        return;
    }
    QList<std::pair<int, qsizetype>> order; // place; a row's index, or -1 - a nested document's index
    order.reserve(read.rows.size() + read.nested.size());
    for (qsizetype i = 0; i < read.rows.size(); ++i)
        order.append({read.rowPlaces[i], i});
    for (qsizetype i = 0; i < read.nested.size(); ++i)
        order.append({read.nested[i].first, -1 - i});
    std::sort(order.begin(), order.end());
    rows.reserve(rows.size() + read.rows.size());
    for (const auto &[place, index] : order) {
        if (index >= 0) {
            rows.append(std::move(read.rows[index]));
        } else {
            const QString inner = std::move(read.nested[-1 - index].second); // the nested text goes once read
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
