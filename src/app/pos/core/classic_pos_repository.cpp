/*
 * Reads the point-of-sale server's SOAP replies and turns them into a layout of categories and
 * articles, into rows, and into picture addresses. loadLayout() sends two requests through
 * _read(), parses the families, fills in missing pictures from the catalogue and replaces the
 * shared Layout, which categories() and articles() read. Replies may carry further XML as escaped
 * text, so the layout search and the row reader call themselves on it, down to a fixed depth. The
 * row helpers work on the output of rows() to pick open tickets, and the refusal helpers turn a
 * refusing reply into an exception.
 */
#include "classic_pos_repository.h"

#include "foundation/localisation/vl_translations.h"
#include "foundation/service/vl_write_outcome.h"
#include "pos_close_reply.h"
#include "pos_entry_xml.h"
#include "pos_errors.h"
#include "pos_service.h"
#include "pos_session_expired_exception.h"
#include "pos_xml_tree.h"
#include "shared_functions.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The two limits are compared differently: searchLayout() still works at level 6, so it reads
// seven levels counting from 0, while readRows() stops on reaching level 6 and reads six.
constexpr int maxLayoutNesting = 6;
constexpr int rowsNestingLimit = 6;

bool beginsEscaped(const QString &text)
{
    // Only the first characters after blanks count: a text that starts with "&lt;" is taken as
    // escaped as a whole.
    return QStringView(text).trimmed().startsWith(u"&lt;"_s);
}

QString unwrapEscaped(const QString &text)
{
    // The added root makes the text a document of its own, and reading its content takes off one
    // layer of escaping: "&lt;a/&gt;" becomes "<a/>". Text escaped twice needs another pass, which
    // the callers make one level down.
    return PosXmlTree::parse(u"<r>"_s + text + u"</r>"_s).textContent(0);
}

// The joined text of the leaf XML_ elements: escaped XML that the server nests in a reply.
QString escapedPayload(const PosXmlTree &tree)
{
    QString joined;
    const auto &elements = tree.elements();
    for (int i = 0; i < elements.size(); ++i) {
        // An XML_ element with child elements is left out, since its content is already part of
        // this tree. The pieces are joined with nothing between them.
        if (elements.at(i).children.isEmpty() && elements.at(i).localName.startsWith(u"XML_"_s))
            joined += tree.textContent(i);
    }
    return joined;
}

std::optional<QString> attributeOf(const QXmlStreamAttributes &attributes, const QString &name)
{
    // A missing attribute gives nullopt and an empty one gives an empty string; loadLayout()
    // relies on the difference for family codes.
    for (const auto &attribute : attributes) {
        if (attribute.name() == name)
            return attribute.value().toString();
    }
    return std::nullopt;
}

// The families of the first Familias element of a text already known to hold one.
QList<ClassicLayoutFamily> familiesIn(const QString &text)
{
    QList<ClassicLayoutFamily> families;
    QXmlStreamReader reader(text);
    int depth = -1; // depth below Familias; -1 until it is met
    bool inFamily = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Everything before Familias is passed over. From there depth counts open elements:
            // Familias is 0, a Codigo_Familia 1 and its Produto 2; each end tag takes one off.
            if (depth < 0) {
                if (reader.name() == u"Familias"_s)
                    depth = 0;
                continue;
            }
            ++depth;
            const auto attributes = reader.attributes();
            // Decided anew for each child of Familias, so a Produto under some other element is
            // not added to the family before it.
            if (depth == 1)
                inFamily = reader.name() == u"Codigo_Familia"_s;
            if (depth == 1 && inFamily) {
                families.append({attributeOf(attributes, u"Codigo"_s), attributeOf(attributes, u"Descricao"_s), {}});
            } else if (depth == 2 && inFamily && reader.name() == u"Produto"_s) {
                families.last().products.append({attributeOf(attributes, u"Codigo_Produto"_s),
                                                 attributeOf(attributes, u"Descricao_Produto"_s),
                                                 attributeOf(attributes, u"Imagem"_s)});
            }
        } else if (token == QXmlStreamReader::EndElement && depth >= 0) {
            // The end tag of Familias itself. Leaving here means that a second Familias is not
            // read.
            if (depth == 0)
                break;
            --depth;
        }
    }
    if (reader.hasError())
        throw PosFormatException(reader.errorString());
    return families;
}

// Looks for Familias in the text itself, then in its joined XML_ payload, then in each remaining
// leaf that holds XML, and stops at the first find. nullopt means none was found within the depth
// limit; an empty list means that Familias was there without families.
std::optional<QList<ClassicLayoutFamily>> searchLayout(const QString &text, int level)
{
    if (level > maxLayoutNesting)
        return std::nullopt;
    if (beginsEscaped(text))
        return searchLayout(unwrapEscaped(text), level + 1);
    const PosXmlTree tree = PosXmlTree::parse(text);
    const auto &elements = tree.elements();
    bool hasFamilies = false;
    // The loop runs to the end even after Familias is met, so a Fault anywhere in the tree wins
    // over the families beside it.
    for (const auto &element : elements) {
        if (element.localName == u"Fault"_s)
            throw PosStateException(u"Erro SOAP ao ler o XML do POS."_s);
        hasFamilies = hasFamilies || element.localName == u"Familias"_s;
    }
    if (hasFamilies)
        return familiesIn(text);
    const QString escaped = escapedPayload(tree);
    if (!escaped.trimmed().isEmpty()) {
        if (auto found = searchLayout(escaped, level + 1))
            return found;
    }
    for (int i = 0; i < elements.size(); ++i) {
        const auto &element = elements.at(i);
        // XML_ leaves were already searched through the joined payload.
        if (!element.children.isEmpty() || element.localName.startsWith(u"XML_"_s))
            continue;
        const QString inner = tree.textView(i).trimmed().toString();
        if (!PosEntryXml::isNestedXml(inner))
            continue;
        if (auto found = searchLayout(inner, level + 1))
            return found;
    }
    return std::nullopt;
}

// Appends to out the rows of the text and of the XML nested in it. Unlike searchLayout() it does
// not stop at the first find, and text below the depth limit is dropped without an error.
void readRows(const QString &text, int level, QList<PosRow> &out)
{
    if (level >= rowsNestingLimit)
        return;
    if (beginsEscaped(text)) {
        readRows(unwrapEscaped(text), level + 1, out);
        return;
    }
    const PosXmlTree tree = PosXmlTree::parse(text);
    const auto &elements = tree.elements();
    // Checked before this level adds rows. The exception also discards those gathered so far, as
    // rows() keeps its list local.
    for (const auto &element : elements) {
        if (element.localName == u"Fault"_s)
            throw PosStateException(u"O servidor SOAP devolveu um erro."_s);
    }
    // Payload rows are appended before the rows that stand directly in this tree. openTicket()
    // keeps this order between tickets of equal date.
    const QString escaped = escapedPayload(tree);
    if (!escaped.trimmed().isEmpty())
        readRows(escaped, level + 1, out);
    for (int i = 0; i < elements.size(); ++i) {
        const auto &element = elements.at(i);
        if (element.localName.startsWith(u"XML_"_s))
            continue;
        if (element.localName == u"Table"_s || element.localName == u"Empresa"_s) {
            // A Table or Empresa without a leaf child only groups other elements and gives no row;
            // those elements get their own turn in this loop.
            const bool hasLeaf = std::any_of(element.children.cbegin(), element.children.cend(),
                                             [&](int child) { return elements.at(child).children.isEmpty(); });
            if (hasLeaf) {
                PosRow row;
                bool wrapper = false;
                for (int child : element.children) {
                    const QString &name = elements.at(child).localName;
                    // One XML_ child is enough to make the element a wrapper. Its payload was read
                    // above, so adding it as a row too would list the raw markup as a value.
                    wrapper = wrapper || name.startsWith(u"XML_"_s);
                    row.insert(name, tree.boundedTextContent(child).trimmed());
                }
                if (!wrapper)
                    out.append(row);
            }
        }
        if (element.children.isEmpty()) {
            const QString inner = tree.textView(i).trimmed().toString();
            // A value that only begins like markup stays a value of its row.
            if (PosEntryXml::isNestedXml(inner))
                readRows(inner, level + 1, out);
        }
    }
}

QString paddedTable(const QString &table)
{
    // Makes spellings of a table comparable: "5" and " 05 " both give "05", an empty text gives
    // "00", and "100" stays as it is because longer texts are not cut.
    return table.trimmed().rightJustified(2, u'0');
}

QDateTime ticketDate(const PosRow &row)
{
    static const QDateTime floor(QDate(1900, 1, 1), QTime(0, 0));
    // The ISO parser gets a "T" between date and time: "2024-03-05 14:30:00" is read as
    // "2024-03-05T14:30:00".
    const QString text = row.value(u"Data_Talao"_s).trimmed().replace(u' ', u'T');
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A missing or unreadable date counts as the start of 1900, so such a ticket can still be
    // chosen but ranks behind those with a later date.
    return date.isValid() ? date : floor;
}

} // namespace

ClassicPosRepository::ClassicPosRepository(GlobalData data)
    : _data(std::move(data)), _layout(std::make_shared<Layout>())
{}

QList<ClassicCategory> ClassicPosRepository::categories() const
{
    return _layout->categories;
}

QList<ClassicArticle> ClassicPosRepository::articles(const QString &categoryCode) const
{
    QList<ClassicArticle> out;
    for (const auto &article : _layout->articles) {
        // An exact match on the code that loadLayout() gave the category, including a code made
        // from its position.
        if (article.categoryCode == categoryCode)
            out.append(article);
    }
    return out;
}

// The parameters are taken by value because the coroutine goes on after a suspension, when
// references to the caller's arguments could be dead.
QCoro::Task<QString> ClassicPosRepository::_read(GlobalData data, QString action,
                                                 QList<QPair<QString, QString>> extraElements)
{
    QList<QPair<QString, QString>> elements{{u"Action"_s, action}, {u"Version"_s, u"1.0"_s}};
    elements += extraElements;
    const QString envelope = PosEntryXml::compactEnvelope(data.sessionId(), PosService::newComId(data), elements);
    const auto reply =
        co_await SharedFunctions().soapPost(SharedFunctions::mobSoapAction(), envelope, PosService::_apiOverride(data));
    // A blank reply is a failure here, so callers get text to parse or an exception.
    if (!reply || reply->trimmed().isEmpty())
        throw PosStateException(u"Sem resposta do servidor SOAP."_s);
    co_return *reply;
}

// The old layout stays in place until the new one is complete: a failed layout request or an
// unreadable layout leaves it untouched. A failed catalogue request does not stop the load, except
// when the session has expired.
QCoro::Task<> ClassicPosRepository::loadLayout()
{
    // Copies: the repository may be gone when the replies arrive.
    const GlobalData data = _data;
    const std::shared_ptr<Layout> target = _layout;

    // Arguments built before co_await: GCC 12 miscompiles braced lists inside co_await expressions.
    const QList<QPair<QString, QString>> noElements;
    const QList<QPair<QString, QString>> catalogueElements{{u"Category"_s, QString()}};
    const QString layoutReply = co_await _read(data, u"POS.XML"_s, noElements);
    const QList<ClassicLayoutFamily> families = parseLayout(layoutReply);

    // Catalogue rows by article reference; when a reference is repeated, the last row counts.
    QHash<QString, PosRow> catalogue;
    try {
        const QString catalogueReply = co_await _read(data, u"POS.Catalog"_s, catalogueElements);
        for (const auto &row : rows(catalogueReply))
            catalogue.insert(row.value(u"Referencia"_s), row);
    } catch (const PosSessionExpiredException &) {
        throw; // the point of sale is closing; nothing more to load
    } catch (const std::exception &) {
        catalogue.clear(); // only the fallback pictures are lost
    }

    Layout layout;
    for (const auto &family : families) {
        // A family without a code gets its position as text, "0" for the first and "2" for the
        // third, so that its articles can still be found. A code that is present but empty is
        // kept.
        const QString code = family.code.value_or(QString::number(layout.categories.size()));
        layout.categories.append({code, family.description.value_or(QString())});
        for (const auto &product : family.products) {
            const QString productCode = product.code.value_or(QString());
            QString picture = product.image.value_or(QString());
            // The layout's own picture comes first and the catalogue is asked only when it is
            // blank. An article unknown there keeps a blank path, for which imageUriUnder() gives
            // no address.
            if (picture.trimmed().isEmpty())
                picture = catalogue.value(productCode).value(u"Imagem"_s);
            layout.articles.append(
                {productCode, product.description.value_or(QString()), code, imageUriUnder(data.imagePath(), picture)});
        }
    }
    *target = std::move(layout);
}

QList<ClassicLayoutFamily> ClassicPosRepository::parseLayout(const QString &text)
{
    auto families = searchLayout(text, 0);
    // Only a missing Familias fails. An empty one is a valid layout without categories.
    if (!families)
        throw PosStateException(u"O Vuvo_Dud não devolveu Familias de S_POS_XML."_s);
    return *families;
}

QList<PosRow> ClassicPosRepository::rows(const QString &text)
{
    QList<PosRow> out;
    readRows(text, 0, out);
    return out;
}

void ClassicPosRepository::requireNoFault(const std::optional<QString> &reply)
{
    // Without a reply it is unknown whether the write took effect, hence the request to refresh
    // the ticket before trying again.
    if (!reply || reply->trimmed().isEmpty())
        throw PosStateException(u"Sem confirmação do Vuvo_Dud. Atualize o talão antes de repetir."_s);
    (void)PosXmlTree::parse(*reply); // a reply that is not XML fails as such
    // Read as every sale write's reply is read (PosCloseReply): a fault, or a failing status part.
    if (PosCloseReply::refuses(*reply))
        throw PosStateException(refusalText(*reply));
}

// Unlike requireNoFault() this does not parse the reply itself. A refusal in well-formed XML
// throws PosStateException and any other refusal PosFormatException, so callers can tell the two
// apart.
void ClassicPosRepository::requireNotRefused(const QString &reply)
{
    if (!PosCloseReply::refuses(reply))
        return;
    if (PosCloseReply::wellFormedRefusal(reply))
        throw PosStateException(refusalText(reply));
    throw PosFormatException(refusalText(reply));
}

QString ClassicPosRepository::refusalText(const QString &reply)
{
    // In Portuguese with the server's words as they came, translated where shown.
    const QString source = PosCloseReply::wellFormedRefusal(reply) ? u"O Vuvo_Dud recusou a operação. {response}"_s
                                                                   : u"O Vuvo_Dud devolveu um erro. {response}"_s;
    // The name "response" must match the placeholder in both texts above.
    return vlSourceText(source, {{u"response"_s, refusalWords(reply)}});
}

QString ClassicPosRepository::refusalWords(const QString &reply)
{
    const QString words = PosCloseReply::refusal(reply).value_or(QString()).trimmed();
    // A refusal without words gets a standard sentence, so that the message does not end in
    // nothing.
    return words.isEmpty() ? vlTr(VlWriteOutcome::noWordsText()) : words;
}

bool ClassicPosRepository::closedRow(const PosRow &row)
{
    // Either sign closes the ticket: Fechado equal to "1", or Estado equal to "F" in upper or
    // lower case. Missing fields leave it open.
    return row.value(u"Fechado"_s).trimmed() == u"1"_s || row.value(u"Estado"_s).trimmed().toUpper() == u"F"_s;
}

bool ClassicPosRepository::openRow(const PosRow &row, const QString &table)
{
    // Open means on this table, neither voided nor closed. Tables are compared padded, so a row
    // for "05" matches table "5".
    return paddedTable(row.value(u"Mesa"_s)) == paddedTable(table) && row.value(u"Anulado"_s).trimmed() != u"1"_s &&
           !closedRow(row);
}

std::optional<PosRow> ClassicPosRepository::openTicket(const QList<PosRow> &rows, const QString &table,
                                                       const QString &documentType)
{
    // The type is compared without regard to case or outer blanks, on both sides.
    const QString wantedType = documentType.trimmed().toUpper();
    QList<PosRow> candidates;
    for (const auto &row : rows) {
        if (openRow(row, table) && row.value(u"Tipo_Documento"_s).trimmed().toUpper() == wantedType &&
            !row.value(u"Talao"_s).isEmpty())
            candidates.append(row);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    // Same dates keep the reply's order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const PosRow &a, const PosRow &b) { return ticketDate(a) > ticketDate(b); });
    // The newest open ticket, as the sort above runs from late to early.
    return candidates.first();
}

// For each table, the newest open ticket of this document type, leaving out the current one; used
// as the list of tickets to join. The result is ordered by table number.
QList<PosRow> ClassicPosRepository::joinTableCandidates(const QList<PosRow> &rows, const QString &documentType,
                                                        const QString &currentTicket)
{
    QStringList tables;
    for (const auto &row : rows) {
        const QString table = row.value(u"Mesa"_s);
        if (!tables.contains(table))
            tables.append(table);
    }
    QList<QPair<qlonglong, PosRow>> kept;
    QSet<qlonglong> seen;
    for (const QString &table : tables) {
        bool ok = false;
        // A table name that is not a whole number, or is negative, is not offered.
        const qlonglong number = table.trimmed().toLongLong(&ok);
        // "5" and "05" are the same table: list it once.
        if (!ok || number < 0 || seen.contains(number))
            continue;
        const auto ticket = openTicket(rows, table, documentType);
        // Only the newest ticket of the table is compared with the current one. If they are the
        // same, the table is left out, even if it has older open tickets.
        if (ticket && ticket->value(u"Talao"_s) != currentTicket) {
            kept.append({number, *ticket});
            // Marked only when a ticket was kept, so another spelling of the number still gets its
            // turn: "005" is tried after "5" had no ticket.
            seen.insert(number);
        }
    }
    // Sorted by value, so table 2 comes before table 10, which a sort by text would reverse.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<PosRow> out;
    for (const auto &entry : kept)
        out.append(entry.second);
    return out;
}

std::optional<QString> ClassicPosRepository::imageUri(const QString &path) const
{
    return imageUriUnder(_data.imagePath(), path);
}

std::optional<QString> ClassicPosRepository::imageUriUnder(const QString &imagePath, const QString &path)
{
    // Paths may come with Windows separators: "img\a.png" is handled as "img/a.png".
    const QString text = path.trimmed().replace(u'\\', u'/');
    if (text.isEmpty() || text == u"."_s)
        return std::nullopt;
    const QUrl parsed(text);
    if (!parsed.isValid())
        return std::nullopt;
    if (!parsed.scheme().isEmpty()) {
        // A full address is accepted for http and https only, and http is raised to https. A drive
        // path such as "C:/img/a.png" parses with the scheme "c" and is refused here.
        const QString scheme = parsed.scheme().toLower();
        if (scheme != u"http"_s && scheme != u"https"_s)
            return std::nullopt;
        QUrl secure = parsed;
        secure.setScheme(u"https"_s);
        return _safeImageUri(secure);
    }
    // Only the host and port of the picture address are used. Its folder is dropped and its scheme
    // becomes https, so relative paths are resolved from the root of the host.
    const QUrl base(imagePath.trimmed().replace(u'\\', u'/'));
    if (!base.isValid() || base.host().isEmpty())
        return std::nullopt;
    QUrl root;
    root.setScheme(u"https"_s);
    root.setHost(base.host());
    root.setPort(base.port());
    root.setPath(u"/"_s);
    // One leading "/" goes, so a "//host" path stays a path under the picture host.
    const QString relativeText = text.startsWith(u'/') ? text.mid(1) : text;
    const QUrl relative(relativeText);
    // With the slash gone the rest could read as an address with its own scheme, which resolved()
    // would take instead of the root.
    if (!relative.isValid() || !relative.scheme().isEmpty())
        return std::nullopt;
    return _safeImageUri(root.resolved(relative));
}

std::optional<QString> ClassicPosRepository::_safeImageUri(const QUrl &address)
{
    // Built from the single parts, so a user name or password in the address is not carried over.
    QUrl rebuilt;
    rebuilt.setScheme(address.scheme());
    rebuilt.setHost(address.host());
    if (address.port() != -1)
        rebuilt.setPort(address.port());
    // The path is already encoded here, so tolerant mode is needed: "a b.png" arrives as
    // "a%20b.png", and the default mode of setPath() would encode the percent sign again, giving
    // "a%2520b.png".
    rebuilt.setPath(address.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    const QString query = address.query(QUrl::FullyEncoded);
    if (!query.isEmpty())
        rebuilt.setQuery(query, QUrl::TolerantMode);
    const QString fragment = address.fragment(QUrl::FullyEncoded);
    if (!fragment.isEmpty())
        rebuilt.setFragment(fragment, QUrl::TolerantMode);
    if (rebuilt.isValid())
        return rebuilt.toString(QUrl::FullyEncoded);
    // Second attempt when the rebuilt address is not valid: the address as text, with only its
    // blanks encoded.
    const QUrl fallback(address.toString().replace(u' ', u"%20"_s));
    if (fallback.isValid())
        return fallback.toString(QUrl::FullyEncoded);
    return std::nullopt;
}

double ClassicPosRepository::number(const QString &value)
{
    QString text;
    for (QChar c : value) {
        // Blanks go, also inside the number, and a comma becomes the decimal point: "1 234,50" is
        // read as 1234.5.
        if (!c.isSpace())
            text += c == u',' ? u'.' : c;
    }
    bool ok = false;
    const double result = text.toDouble(&ok);
    return ok && std::isfinite(result) ? result : 0.0;
}
