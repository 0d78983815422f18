/*
 * Turns calls for customer records and lookups into SOAP requests, and reads rows out of reply
 * text. Each public request method chooses an action name and a query and hands them to _request,
 * which has _envelope map and check the name and build the XML before the transport posts it.
 * Saves and sub-record writes also send their fields through _entidadeFicha and use the
 * transport's write call. Replies go back to the caller as unparsed text; entitySearchRows is a
 * separate step. Between calls nothing is kept here but constant tables and patterns.
 */
#include "pos_vl_entity_service.h"

#include "foundation/service/entity_search.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_xml_tree.h"
#include "pos/core/shared_functions.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// Keys stand without the "Soap_Vl." prefix, because _vlAction strips it before looking here. Two
// keys may share a target, as Ver_Moradas and Ver_Maps do.
const QHash<QString, QString> &legacyActions()
{
    static const QHash<QString, QString> map = {
        {u"Ver_Entidades"_s, u"Entity.Query"_s},
        {u"Ver_Entidade_Completa_a_0"_s, u"Entity.Read"_s},
        {u"Criar_Entidade"_s, u"Entity.Create"_s},
        {u"Alterar_Entidade"_s, u"Entity.Update"_s},
        {u"Ver_Ivas_Empresa"_s, u"Lookup.Vat"_s},
        {u"Ver_Prazos_Pagamento"_s, u"Lookup.PaymentTerm"_s},
        {u"Ver_Paises"_s, u"Lookup.Country"_s},
        {u"Ver_Actividades"_s, u"Lookup.Activity"_s},
        {u"Ver_Estados"_s, u"Lookup.State"_s},
        {u"Ver_Municipios"_s, u"Lookup.City"_s},
        {u"Ver_Tipos_Contacto"_s, u"Lookup.ContactType"_s},
        {u"Ver_Tipos_Entidade"_s, u"Lookup.EntityType"_s},
        {u"Ver_Tipos_Preco"_s, u"Lookup.PriceType"_s},
        {u"Ver_Marcas"_s, u"Lookup.Brand"_s},
        {u"Ver_Modelos"_s, u"Lookup.Model"_s},
        {u"Ver_Variaveis_Disponiveis"_s, u"Lookup.Variable"_s},
        {u"Ver_Vendedores"_s, u"Lookup.Seller"_s},
        {u"Ver_Armazens"_s, u"Lookup.Warehouse"_s},
        {u"Ver_Contactos"_s, u"Entity.Contact.Query"_s},
        {u"Ver_Moradas"_s, u"Entity.Address.Query"_s},
        {u"Ver_Ficheiros"_s, u"Entity.File.Query"_s},
        {u"Ver_Maps"_s, u"Entity.Address.Query"_s},
    };
    return map;
}

const auto prefix = u"Soap_Vl."_s;

// An element passes only when its direct children include a code and also a name or a tax number:
// Entidade with NIF passes, Nome alone does not. Child names are compared in lower case, so their
// casing does not matter.
bool isEntityRow(const PosXmlTree &tree, int index)
{
    bool entity = false;
    bool named = false;
    for (int child : tree.elements()[index].children) {
        const QString name = tree.elements()[child].localName.toLower();
        if (name == "entidade"_L1 || name == "entity"_L1)
            entity = true;
        if (name == "nome"_L1 || name == "name"_L1 || name == "contribuinte"_L1 || name == "vatnumber"_L1
            || name == "nif"_L1)
            named = true;
    }
    return entity && named;
}

QList<VelmoraRow> rowsOf(const PosXmlTree &tree)
{
    QList<int> found;
    const auto &elements = tree.elements();
    for (int i = 0; i < elements.size(); ++i)
        if (elements[i].localName == "Table"_L1)
            found.append(i);
    // Empresa elements are considered only when the document has no Table at all, so the two kinds
    // never mix in one result.
    if (found.isEmpty())
        for (int i = 0; i < elements.size(); ++i)
            if (elements[i].localName == "Empresa"_L1 && isEntityRow(tree, i))
                found.append(i);
    QList<VelmoraRow> rows;
    for (int i : found) {
        VelmoraRow row;
        // Columns come from direct children only and are keyed by local name, so a namespace
        // prefix in the reply does not change the key.
        for (int child : elements[i].children)
            row.insert(elements[child].localName, tree.boundedTextContent(child));
        rows.append(row);
    }
    return rows;
}

// Depth-first search through XML carried as text inside XML. The outer reply is level 0 and each
// unescaped text adds one; a document at level 3 is still read for rows, but its own texts are not
// opened. Rows found directly in a document end the search there.
QList<VelmoraRow> searchDocument(const PosXmlTree &tree, int level)
{
    QList<VelmoraRow> rows = rowsOf(tree);
    if (!rows.isEmpty() || level >= 3)
        return rows;
    const auto &elements = tree.elements();
    for (int i = 0; i < elements.size(); ++i) {
        // Escaped XML is plain text to the parser, so it can only sit in an element without child
        // elements; skipping the others avoids testing the same text again at each ancestor.
        if (!elements[i].children.isEmpty())
            continue;
        const QString text = tree.textContent(i).trimmed();
        // A document that itself carries an escaped document names its rows only escaped.
        if (!text.startsWith(u'<')
            || !(text.contains("<Table"_L1) || text.contains("<Empresa"_L1) || text.contains("&lt;Table"_L1)
                 || text.contains("&lt;Empresa"_L1)))
            continue;
        // The catch covers nested texts only. The outer reply is parsed in entitySearchRows,
        // outside this block, so its failure reaches the caller.
        try {
            rows = searchDocument(PosXmlTree::parse(text), level + 1);
        } catch (...) {
            continue;   // a nested text that does not parse is skipped
        }
        // The first nested text that yields rows wins; rows of later texts are not merged in.
        if (!rows.isEmpty())
            return rows;
    }
    return {};
}

// Only the value is escaped. The name goes out as given, so callers must pass a fixed name or one
// already matched against a pattern, as _entidadeFicha does.
void writeElement(QString &out, const QString &name, const QString &value)
{
    out += u'<' + name + u'>' + VelmoraService::xmlText(value) + u"</"_s + name + u'>';
}
}

// Gives "Lookup.Country" for "Soap_Vl.Ver_Paises" and for "Ver_Paises" alike. A name missing from
// the table comes back without its prefix but otherwise unchanged, which lets current names such
// as "Entity.Query" pass through.
QString PosVlEntityService::_vlAction(const QString &name)
{
    QString action = name.trimmed();
    if (action.startsWith(prefix))
        action = action.mid(prefix.size());
    return legacyActions().value(action, action);
}

// Fields keep their order. Those with a blank value or a name that does not match the pattern are
// left out silently, not sent as empty elements. With nothing left, alwaysEmit decides between an
// empty EntidadeFicha element and no element.
QString PosVlEntityService::_entidadeFicha(const Fields &values, bool alwaysEmit)
{
    static const QRegularExpression key(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    QString inner;
    for (const auto &[name, value] : values)
        if (key.match(name).hasMatch() && !value.trimmed().isEmpty())
            writeElement(inner, name, value.trimmed());
    if (inner.isEmpty() && !alwaysEmit)
        return {};
    return u"<EntidadeFicha>"_s + inner + u"</EntidadeFicha>"_s;
}

QString PosVlEntityService::_envelope(const QString &action, const GlobalData &data, const QString &query,
                                      const QString &extraXml, const QString &comId)
{
    // Mapping comes before both checks, so the minimum length for a customer search holds whether
    // the caller used the legacy or the current name.
    const QString mapped = _vlAction(action);
    // Legacy names come from screens; keep them to a safe element-text alphabet.
    static const QRegularExpression safe(u"^[A-Za-z0-9_.]+$"_s);
    if (!safe.match(mapped).hasMatch())
        throw VelmoraException::invalidRequest();
    if (mapped == "Entity.Query"_L1 && !entitySearchReady(query))
        throw VelmoraException(u"Digite pelo menos 3 caracteres"_s, QString(VelmoraErrorCode::EntitySearchMinimum),
                               false);

    QString xml;
    xml += u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"_s;
    xml += u"<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"_s;
    xml += u"<VL xmlns=\""_s + SharedFunctions::serviceNamespace() + u"\">"_s;
    writeElement(xml, u"Session"_s, data.sessionId());
    // The empty xmlns takes the job's content out of the service namespace that the VL element
    // sets as default.
    xml += u"<job><xml xmlns=\"\" ComId=\""_s + VelmoraService::xmlText(comId) + u"\">"_s;
    writeElement(xml, u"Action"_s, mapped);
    xml += u"<Version>1.0</Version>"_s;
    writeElement(xml, u"Query"_s, query.trimmed());
    xml += u"<Page>0</Page>"_s;
    if (const auto language = VelmoraService::entityLookupLanguage(mapped, data.language()))
        writeElement(xml, u"Codigo_Lingua"_s, *language);
    // Inserted as raw markup, so whoever builds it must already have escaped the values.
    xml += extraXml;
    xml += u"</xml></job></VL></soap:Body></soap:Envelope>"_s;
    return xml;
}

// Arguments are taken by value because the coroutine can outlive the caller's own variables while
// it waits for the reply. Errors thrown by _envelope surface when the task is awaited, and nothing
// has been posted by then.
QCoro::Task<std::optional<QString>> PosVlEntityService::_request(QString action, GlobalData data, QString query,
                                                                 QString extraXml, bool write)
{
    const QString envelope = _envelope(action, data, query, extraXml, PosService::newComId(data));
    std::optional<QString> address;
    // A blank API address leaves the optional empty. An address that cannot be normalised is
    // passed on as typed, only trimmed.
    if (const QString trimmed = data.apiUrl().trimmed(); !trimmed.isEmpty()) {
        const auto uri = SharedFunctions::normalizeApiUri(trimmed);
        address = uri ? uri->toString() : trimmed;
    }
    SharedFunctions transport;
    if (write)
        co_return co_await transport.soapPostWrite(SharedFunctions::serviceNamespace() + u"VL"_s, envelope, address);
    co_return co_await transport.soapPost(SharedFunctions::serviceNamespace() + u"VL"_s, envelope, address);
}

QCoro::Task<std::optional<QString>> PosVlEntityService::searchEntities(GlobalData data, QString text)
{
    return _request(u"Soap_Vl.Ver_Entidades"_s, std::move(data), std::move(text));
}

QCoro::Task<std::optional<QString>> PosVlEntityService::readEntityDetail(GlobalData data, QString code)
{
    return _request(u"Soap_Vl.Ver_Entidade_Completa_a_0"_s, std::move(data), std::move(code));
}

QCoro::Task<std::optional<QString>> PosVlEntityService::readLookup(QString name, GlobalData data, QString query,
                                                                   std::optional<QString> state)
{
    static const QHash<QString, QString> aliases = {{u"ReadCountry"_s, u"Soap_Vl.Ver_Paises"_s},
                                                    {u"ReadActivity"_s, u"Soap_Vl.Ver_Actividades"_s},
                                                    {u"ReadState"_s, u"Soap_Vl.Ver_Estados"_s},
                                                    {u"ReadCity"_s, u"Soap_Vl.Ver_Municipios"_s}};
    const QString resolved = aliases.value(name, name);
    // Cities are narrowed by state inside the query itself: query "Lis" with state "11" is sent as
    // "Lis|11". Other lookups ignore the state.
    if ((name == "ReadCity"_L1 || resolved == "Soap_Vl.Ver_Municipios"_L1) && state)
        query = query.trimmed() + u'|' + state->trimmed();
    return _request(resolved, std::move(data), std::move(query));
}

QCoro::Task<std::optional<QString>> PosVlEntityService::saveEntityValues(bool isNew, GlobalData data, Fields values)
{
    QString code;
    if (!isNew) {
        // Entidade takes priority over Codigo wherever they stand in the list, and a blank one is
        // passed over. If neither has a value, the update goes out with an empty query; a create
        // always does.
        for (const auto &key : {u"Entidade"_s, u"Codigo"_s}) {
            for (const auto &[name, value] : values)
                if (name == key && !value.trimmed().isEmpty()) {
                    code = value.trimmed();
                    break;
                }
            if (!code.isEmpty())
                break;
        }
    }
    return _request(isNew ? u"Soap_Vl.Criar_Entidade"_s : u"Soap_Vl.Alterar_Entidade"_s, std::move(data), code,
                    _entidadeFicha(values, true), true);
}

// The code travels as the query. Unlike a save, a call without usable fields sends no
// EntidadeFicha element, yet it still counts as a write.
QCoro::Task<std::optional<QString>> PosVlEntityService::execute(QString action, GlobalData data, QString code,
                                                                Fields values)
{
    return _request(std::move(action), std::move(data), std::move(code), _entidadeFicha(values, false), true);
}

QList<VelmoraRow> PosVlEntityService::entitySearchRows(const QString &reply)
{
    return searchDocument(PosXmlTree::parse(reply), 0);
}
