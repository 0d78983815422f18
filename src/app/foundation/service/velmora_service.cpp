/*
 * Turns the workspace's named actions into SOAP requests and the replies into rows or a
 * VelmoraException. An action is checked first, jobElement then wraps it with the live session id
 * and a fresh ComId, _post sends it and sorts out transport, fault and status failures, and
 * _actionRows raises the errors that rows carry before handing them back. Sign-in and customer
 * saves share _post but read the reply in their own way. The shared state is the request counter,
 * the map of renewed sessions, the customer search cache and the closed flag; once close() has
 * run, later posts fail as lost connections.
 */
#include "foundation/service/velmora_service.h"

#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/network/vl_network.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_language.h"
#include "foundation/service/vl_reply_status.h"
#include "foundation/service/vl_request_watch.h"
#include "foundation/service/vl_sendable_text.h"
#include "foundation/service/vl_write_outcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

#ifndef VELMORA_DEFAULT_API
// Used when the build defines no address. The environment variable of the same name is a separate
// thing, looked up at run time in defaultApi().
#define VELMORA_DEFAULT_API "https://backoffice.velmora.example/service.asmx"
#endif
#ifndef VELMORA_SERVICE_NAMESPACE
#define VELMORA_SERVICE_NAMESPACE "http://velmora.example/backoffice/"
#endif

namespace VelmoraConfig {
namespace {
// Hands out a reference so that setApi can overwrite the one stored address. The environment is
// consulted only while the static is first initialised, so changing the variable later in the run
// has no effect.
QUrl &defaultApi()
{
    static QUrl url = [] {
        // Strict parsing makes a malformed address invalid instead of repairing it, and it then
        // falls through to the built-in one below.
        const QUrl configured(qEnvironmentVariable("VELMORA_DEFAULT_API"), QUrl::StrictMode);
        // Only an https address may replace the built-in one.
        if (configured.isValid() && configured.scheme() == u"https"_s && !configured.host().isEmpty())
            return configured;
        return QUrl(QString::fromUtf8(VELMORA_DEFAULT_API));
    }();
    return url;
}
} // namespace

QUrl api()
{
    return defaultApi();
}
void setApi(const QUrl &address)
{
    defaultApi() = address;
}
QString serviceNamespace()
{
    // Read once: every transport of the run speaks to the same service.
    static const QString value = QString::fromUtf8(VELMORA_SERVICE_NAMESPACE);
    return value;
}
} // namespace VelmoraConfig

// The article fields kept in the catalogue's extension record, in the order the server writes them.
const QStringList &catalogExtensionKeys()
{
    // mergeCatalogRead copies from an extension row just the names listed here, plus three fields
    // it renames itself. A new extension field must be added to this list or it will not reach the
    // article's row.
    static const QStringList keys{u"Preco_Ultima_Compra"_s,
                                  u"Margem"_s,
                                  u"Desconto_Maximo"_s,
                                  u"Valor_Tara"_s,
                                  u"Preco_Minimo_Venda"_s,
                                  u"Preco_Maximo_Venda"_s,
                                  u"Existencias"_s,
                                  u"Maximo_Existencias"_s,
                                  u"Minimo_Existencias"_s,
                                  u"Stock_Maximo"_s,
                                  u"Ponto_Encomenda"_s,
                                  u"Stock_Minimo"_s,
                                  u"Factor_Saida"_s,
                                  u"Caixa_Saida"_s,
                                  u"Factor_Entrada"_s,
                                  u"Caixa_Entrada"_s,
                                  u"Tara"_s,
                                  u"Densidade"_s,
                                  u"Cor"_s,
                                  u"Marca_Modelo"_s,
                                  u"Conteudo"_s,
                                  u"Tipo_Produto"_s,
                                  u"Area"_s,
                                  u"Area_Unidade"_s,
                                  u"Altura"_s,
                                  u"Comprimento"_s,
                                  u"Largura"_s,
                                  u"Peso"_s,
                                  u"Peso_Liquido"_s,
                                  u"Peso_Bruto"_s,
                                  u"Peso_Unidade"_s,
                                  u"Volume"_s,
                                  u"Volume_Unidade"_s,
                                  u"Pais_Fabricacao"_s,
                                  u"Fabricante"_s,
                                  u"Distribuidor"_s,
                                  u"Prateleira"_s,
                                  u"CEST"_s,
                                  u"Mono"_s,
                                  u"Estoque"_s};
    return keys;
}

namespace {

const QString SoapEnvelopeNs = u"http://schemas.xmlsoap.org/soap/envelope/"_s;

QString element(const QString &name, const QString &content)
{
    return u'<' + name + u'>' + content + u"</"_s + name + u'>';
}

// Accepts "1" and "true" in any letter case, with blanks around them: " TRUE " counts, while "2",
// "yes" and an empty text do not.
bool isTrue(const QString &value)
{
    const QString v = value.trimmed();
    return v.compare("1"_L1) == 0 || v.compare("true"_L1, Qt::CaseInsensitive) == 0;
}

// Sets field from the first present alias when the row lacks it; the last present alias wins.
void applyAliases(VelmoraRow &row, const QList<QPair<QString, QStringList>> &aliases)
{
    for (const auto &[field, sources] : aliases) {
        // A field that is present but empty still counts as present, so an alias does not fill it.
        if (row.contains(field))
            continue;
        // Stays unset when no alias is present, so the row gains no empty field and contains()
        // keeps telling absent from empty.
        std::optional<QString> value;
        for (const QString &s : sources)
            if (const QString *v = row.find(s))
                value = *v;
        if (value)
            row.insert(field, *value);
    }
}

// Joins each Empresa row with the Empresa1 row that belongs to it and answers one row per article,
// in reply order. An article without an extension row still comes out, with only its own aliases
// applied. When the pairing cannot be decided it throws, because a guess would show one article's
// prices or stock under another.
VelmoraRows mergeCatalogRead(const VelmoraReplyDocument &document)
{
    // Target name first, then the names the reply may use for it. With both sources of PDV_Nome
    // present, POSDescricao supplies the value because it stands last.
    static const QList<QPair<QString, QStringList>> mainAliases = {
        {u"PDV_Nome"_s, {u"Pos.Descricao"_s, u"POSDescricao"_s}},
        {u"Categoria_Financeira"_s, {u"Financeiro.Categoria"_s}},
        {u"Iva_Incluido_Fornecedor"_s, {u"Iva_Incluido.Fornecedor"_s}},
        {u"EAN_Pack"_s, {u"EAN_"_s}},
        {u"Excepcao_IPI"_s, {u"Exepcao_IPI"_s}},
    };
    // Applied to the extension row before its fields are copied, so a reply with Factor "12" and
    // no Factor_Saida yields Factor_Saida "12". Each target must also appear in
    // catalogExtensionKeys(), or the copy loop would pass it over.
    static const QList<QPair<QString, QStringList>> extensionAliases = {
        {u"Stock_Minimo"_s, {u"Minimo_Stock"_s}},
        {u"Stock_Maximo"_s, {u"Maximo_Stock"_s}},
        {u"Factor_Saida"_s, {u"Factor"_s}},
        {u"Caixa_Saida"_s, {u"Caixa"_s}},
        {u"Factor_Entrada"_s, {u"Entrada.Factor"_s}},
        {u"Caixa_Entrada"_s, {u"Entrada.Caixa"_s}},
        {u"Desconto_Maximo"_s, {u"Maximo_Desconto"_s}},
        {u"Preco_Minimo_Venda"_s, {u"Minimo_Venda"_s}},
        {u"Preco_Maximo_Venda"_s, {u"Maximo_Venda"_s}},
        {u"Pais_Fabricacao"_s, {u"Pais"_s}},
        {u"Marca_Modelo"_s, {u"Codigo_MM"_s}},
        {u"Estoque"_s, {u"Stock"_s}},
        {u"Prateleira"_s, {u"Publicacao"_s}},
    };
    const QStringList &extensionFields = catalogExtensionKeys();
    const VelmoraRows mainRows = document.rows(u"Empresa");
    const VelmoraRows extensions = document.rows(u"Empresa1");
    auto ambiguous = [] {
        return VelmoraException(u"Não foi possível confirmar a operação. Atualize a lista antes de repetir."_s,
                                VelmoraErrorCode::ServiceError);
    };
    VelmoraRows out;
    for (const VelmoraRow &main : mainRows) {
        const QString reference = main.value(u"Referencia");
        QList<const VelmoraRow *> matching;
        for (const VelmoraRow &ext : extensions) {
            // An extension row with no Referencia, or an empty one, is a candidate for every
            // article; otherwise the two references must be equal, letter case included.
            const QString *r = ext.find(u"Referencia");
            if (!r || r->isEmpty() || *r == reference)
                matching.append(&ext);
        }
        if (matching.size() > 1)
            throw ambiguous();
        // A single extension row without Referencia can be attributed only when there is a single
        // article. With two articles it would match both and give them the same extension values,
        // so the read is refused.
        if (matching.size() == 1 && !matching.first()->contains(u"Referencia") && mainRows.size() > 1)
            throw ambiguous();
        VelmoraRow merged = main;
        applyAliases(merged, mainAliases);
        if (matching.size() == 1) {
            // A copy, since the aliases add fields to it and the list of extension rows is walked
            // again for the next article.
            VelmoraRow ext = *matching.first();
            applyAliases(ext, extensionAliases);
            for (const QString &f : extensionFields)
                if (const QString *v = ext.find(f))
                    merged.insert(f, *v);
            // Presence decides, not content: if the first name exists with an empty value, that
            // empty value is used and the second name is not consulted.
            auto firstOf = [&](const QString &a, const QString &b) {
                if (const QString *v = ext.find(a))
                    return *v;
                if (const QString *v = ext.find(b))
                    return *v;
                return QString();
            };
            // These three leave the extension row under names of their own, so that its plain Data
            // and Activo are not taken for the article's. They are inserted even when neither
            // source exists, as null strings; an article without an extension row does not get
            // them at all.
            merged.insert(u"Data_Extenso"_s, firstOf(u"Data_Extenso"_s, u"Data"_s));
            merged.insert(u"Extenso_Codigo"_s, firstOf(u"Extenso_Codigo"_s, u"Extenso"_s));
            merged.insert(u"Activo_Extenso"_s, firstOf(u"Activo_Extenso"_s, u"Activo"_s));
        }
        out.append(std::move(merged));
    }
    return out;
}

// The answer of a request whose client is gone: a lost connection.
template <typename T> QCoro::Task<T> goneClient()
{
    // The co_return below is never reached, but it makes this function a coroutine. The exception
    // is therefore stored in the task and surfaces where it is awaited, as with a real request,
    // instead of flying out of the callback that called this.
    throw VelmoraException::connection();
    co_return T();
}

} // namespace

// The default address is copied here, so a later VelmoraConfig::setApi affects services created
// afterwards; an existing one is redirected with setUri or setUriText.
VelmoraService::VelmoraService(QObject *parent) : QObject(parent), _uri(VelmoraConfig::api()) {}

// The client is a QObject child of this service and is destroyed with it, so callers must not
// delete it. close() tests _client directly instead of calling this, which would create a client
// just to abort nothing.
VlNetworkClient *VelmoraService::client()
{
    // Made on the first request: the sign-in screen shows without the network stack's set-up.
    if (!_client)
        _client = new VlNetworkClient(this);
    return _client;
}

VelmoraService::~VelmoraService() = default;

// Scans UTF-16 units and stops at the first one that XML 1.0 cannot carry. A proper surrogate pair
// is skipped as a whole, so a surrogate that reaches the test below has no partner.
std::optional<QString> VelmoraService::unsendableCharacter(QStringView text)
{
    // Pads to four hexadecimal digits and then raises the case: 0x1D becomes "001d" and is shown
    // as "U+001D".
    const auto named = [](char32_t c) { return u"U+%1"_s.arg(uint(c), 4, 16, QChar(u'0')).toUpper(); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            return named(c);
    }
    return std::nullopt;
}

// Checks the whole text before building anything, then replaces the five markup characters, so a<b
// comes out as a&lt;b. The ampersand is handled in the same single pass, which keeps the entities
// written here from being escaped again. Surrogate pairs go through the default branch one unit at
// a time and stay intact.
QString VelmoraService::xmlText(const QString &text)
{
    vlRequireSendable(text);
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += "&amp;"_L1;
            break;
        case '<':
            out += "&lt;"_L1;
            break;
        case '>':
            out += "&gt;"_L1;
            break;
        case '"':
            out += "&quot;"_L1;
            break;
        case '\'':
            out += "&apos;"_L1;
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Letters and digits are compared as ASCII ranges because jobElement writes the action into the
// XML without escaping. "Entity.Query" passes; "Entity..Query" fails at the second dot, where a
// letter is required.
bool VelmoraService::_validAction(const QString &action)
{
    // ^[A-Za-z][A-Za-z0-9]*(\.[A-Za-z][A-Za-z0-9]*)*$
    bool segmentStart = true;
    for (QChar c : action) {
        const char16_t u = c.unicode();
        const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        const bool digit = u >= '0' && u <= '9';
        if (segmentStart) {
            if (!letter)
                return false;
            segmentStart = false;
        } else if (u == '.') {
            segmentStart = true;
        } else if (!letter && !digit) {
            return false;
        }
    }
    // A text ending in a dot, such as "Entity.", leaves segmentStart set and is refused here, as
    // is an empty text.
    return !action.isEmpty() && !segmentStart;
}

// Tells whether a field key can stand as a tag name. execute and saveEntity run it over the keys
// before building the request, because element() writes names as they are and a key holding "<" or
// a blank would break the document.
bool VelmoraService::isXmlName(const QString &key)
{
    if (key.isEmpty())
        return false;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (c.isHighSurrogate() || c.isLowSurrogate()) {
            // Letters outside the BMP are allowed; check the whole code point.
            if (!c.isHighSurrogate() || i + 1 >= key.size() || !key.at(i + 1).isLowSurrogate())
                return false;
            const char32_t cp = QChar::surrogateToUcs4(c, key.at(i + 1));
            ++i;
            // The index has already moved to the low surrogate, so i == 1 means that this pair
            // opened the name. There only a letter will do; further on a digit outside the BMP is
            // accepted too.
            if (!QChar::isLetter(cp) && (i == 1 || !QChar::isDigit(cp)))
                return false;
            continue;
        }
        if (c.isLetter() || c == u'_')
            continue;
        if (i > 0 && (c.isDigit() || c == u'.' || c == u'-'))
            continue;
        return false;
    }
    return true;
}

// The match is exact, so a new language-dependent action must be added to the list to get its
// Codigo_Lingua. A configured code that is not empty wins over the one derived from the session's
// language.
std::optional<QString> VelmoraService::entityLookupLanguage(const QString &action, const QString &fallbackCode)
{
    static const QStringList actions = {
        u"Lookup.EntityType"_s,       u"Catalog.Language.Options"_s,
        u"Catalog.Language.Query"_s,  u"Catalog.Language.Create"_s,
        u"Catalog.Language.Update"_s, u"Catalog.Language.Delete"_s,
        u"Lookup.ProductType"_s,      u"Entity.Address.Options"_s,
        u"Lookup.Activity"_s,         u"Lookup.EntityContactType"_s,
        u"Lookup.ContactType"_s,      u"Entity.ContactMethod.Query"_s,
        u"Lookup.Country"_s,          u"Lookup.Unit"_s,
    };
    if (!actions.contains(action))
        return std::nullopt;
    if (const auto configured = VelmoraLanguage::configuredCode(); configured && !configured->isEmpty())
        return *configured;
    return VelmoraLanguage::uiCodeForAccessLanguage(fallbackCode);
}

// Joins the clock in microseconds and a running number, for instance "1700000000000000-5" for the
// fifth request. The counter keeps two ids of one service apart even when they fall in the same
// microsecond or the clock is set back.
QString VelmoraService::nextComId()
{
    ++_requestCounter;
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return QString::number(qint64(micros)) + u'-' + QString::number(_requestCounter);
}

// Keeps the map flat. After A was renewed as B, renewing B as C rewrites A to C and adds B to C,
// so liveSessionId finds the current session in one lookup however often the user signed in again.
// Empty or equal ids are ignored, since they name no succession.
void VelmoraService::renewSession(const QString &endedId, const QString &renewedId)
{
    if (endedId.isEmpty() || renewedId.isEmpty() || endedId == renewedId)
        return;
    // Every session that led to the ended one now leads to its successor.
    for (auto it = _renewed.begin(); it != _renewed.end(); ++it)
        if (it.value() == endedId)
            it.value() = renewedId;
    _renewed.insert(endedId, renewedId);
}

// A session that was not renewed is not in the map and answers its own id.
QString VelmoraService::liveSessionId(const QString &sessionId) const
{
    return _renewed.value(sessionId, sessionId);
}

// Builds the payload of the VL operation. The session id is resolved at this moment, so a form
// opened under an ended session is sent under its successor. Action and inner go in unescaped:
// callers must pass a checked action and fields whose names and values are already prepared.
QString VelmoraService::jobElement(const VelmoraSession &session, const QString &action, const QString &query, int page,
                                   const QString &inner)
{
    // Escaped first: a text that cannot be sent stops the request before it counts one.
    const QString sessionText = xmlText(liveSessionId(session.sessionId()));
    const QString queryText = xmlText(query);
    // The empty xmlns takes the xml element and its children out of the service namespace, which
    // they would otherwise inherit from the operation element that _post writes around them.
    return element(u"Session"_s, sessionText) + u"<job><xml xmlns=\"\" ComId=\""_s + nextComId() + u"\">"_s +
           element(u"Action"_s, action) + u"<Version>1.0</Version>"_s + element(u"Query"_s, queryText) +
           element(u"Page"_s, QString::number(page)) + inner + u"</xml></job>"_s;
}

// Arguments are taken by value so that the coroutine's frame owns them across its suspensions,
// when the caller's originals may be gone. Checks that fail here throw before a request is counted
// or sent. Only Document.Close has a second stage, which may read the document to find out why
// closing was refused.
QCoro::Task<VelmoraRows> VelmoraService::execute(VelmoraSession session, QString action, VelmoraExecuteOptions options)
{
    action = action.trimmed();
    // The limit of 150 is counted in UTF-16 units before the query is trimmed, so surrounding
    // blanks count towards it.
    if (!_validAction(action) || options.page < 0 || options.query.size() > 150 ||
        session.company().trimmed().isEmpty())
        throw VelmoraException::invalidRequest();
    if (action == "Entity.Query"_L1 && !entitySearchReady(options.query))
        throw VelmoraException(u"Digite pelo menos 3 caracteres"_s, VelmoraErrorCode::EntitySearchMinimum);
    // Field keys become element names unescaped: only XML names may pass.
    for (const auto &f : options.fields)
        if (!isXmlName(f.first))
            throw VelmoraException::invalidRequest();

    // A working copy: the language is added to it, and the same set is later given to
    // VlWriteOutcome and searched for the document number.
    VelmoraFields fields = options.fields;
    if (const auto lang = entityLookupLanguage(action, session.uiLanguageCode()))
        fields.insert(u"Codigo_Lingua"_s, *lang);
    QString inner;
    for (const auto &[key, value] : fields) {
        const QString trimmed = value.trimmed();
        // A blank value is normally left out of the request. With includeEmptyFields it goes as an
        // empty element instead, so that the server sees the field named.
        if (options.includeEmptyFields || !trimmed.isEmpty())
            inner += element(key, xmlText(trimmed));
    }
    const QString body = jobElement(session, action, options.query.trimmed(), options.page, inner);

    // Holds the failure beyond the handler, because C++ does not allow co_await inside a catch
    // block and the follow-up request has to be awaited.
    std::optional<VelmoraException> failure;
    try {
        const VelmoraReplyDocument document = co_await _post(u"VL"_s, body, options.write);
        // A write is judged by its reply's status before its rows are read.
        if (options.write)
            if (std::optional<VelmoraException> refused = VlWriteOutcome(fields, options.query).refusal(document))
                throw *refused;
        co_return _actionRows(document, action);
    } catch (const VelmoraException &e) {
        if (action != "Document.Close"_L1)
            throw;
        failure = e;
    }

    // A refused close: ask the server why, when it tells the usual "several errors" code.
    if (failure->code() != "Erro_Varios_Erros_Fale_Com_Administrador"_L1)
        throw *failure;
    // The Documento field takes precedence over the query text. Only plain digits are looked up: "
    // 1042 " is trimmed and asked for, whereas "A12" ends with the original failure.
    const QString number = (fields.contains(u"Documento") ? fields.value(u"Documento") : options.query).trimmed();
    static const QRegularExpression digits(u"^[0-9]+$"_s);
    if (!digits.match(number).hasMatch())
        throw *failure;
    std::optional<QString> reason;
    try {
        reason = co_await _documentCloseReason(session, number);
    } catch (...) {
        // The lookup only improves the message. If it fails itself, its own error is dropped and
        // the caller gets the refusal of the close.
        reason.reset();
    }
    if (reason)
        throw VelmoraException(*reason, VelmoraErrorCode::ServiceError, true);
    throw *failure;
}

// Applies the same checks as execute and sends no fields apart from the language. Its reply is
// read as that of a read, without VlWriteOutcome and without the follow-up for a refused close, so
// actions that change data belong in execute with asWrite().
QCoro::Task<VelmoraRows> VelmoraService::query(VelmoraSession session, QString action, QString text, int page)
{
    action = action.trimmed();
    if (!_validAction(action) || page < 0 || text.size() > 150 || session.company().trimmed().isEmpty())
        throw VelmoraException::invalidRequest();
    if (action == "Entity.Query"_L1 && !entitySearchReady(text))
        throw VelmoraException(u"Digite pelo menos 3 caracteres"_s, VelmoraErrorCode::EntitySearchMinimum);
    QString inner;
    if (const auto lang = entityLookupLanguage(action, session.uiLanguageCode()))
        inner = element(u"Codigo_Lingua"_s, xmlText(*lang));
    const QString body = jobElement(session, action, text.trimmed(), page, inner);
    const VelmoraReplyDocument document = co_await _post(u"VL"_s, body);
    co_return _actionRows(document, action);
}

// Makes one exchange and either answers a parsed document or throws. The order of the checks after
// the wait decides which failure is reported: timeout first, then size, transport, SOAP fault and
// finally HTTP status. Rows are not examined here; that is left to the callers.
QCoro::Task<VelmoraReplyDocument> VelmoraService::_post(QString operation, QString body, bool write)
{
    const QString ns = VelmoraConfig::serviceNamespace();
    const QString envelope = u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\""_s +
                             SoapEnvelopeNs + u"\"><soap:Body><"_s + operation + u" xmlns=\""_s + ns + u"\">"_s + body +
                             u"</"_s + operation + u"></soap:Body></soap:Envelope>"_s;

    QUrl url = _uri;
    if (url.scheme().compare("http"_L1, Qt::CaseInsensitive) == 0)
        url.setScheme(u"https"_s); // never plain text; the port stays as given
    // Checked on each call, so a coroutine that goes on after close() cannot start another
    // exchange.
    if (_closed || !url.isValid() || url.scheme().compare("https"_L1, Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        throw VelmoraException::connection();

    VlHttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", (ns + operation).toUtf8()}};
    request.body = envelope.toUtf8();
    request.sendOnce = true;
    VlRequestWatch::sent(request.body, write);
    // Redirects are not followed: a 3xx is a failed exchange like any other non-200 status.
    request.redirects = VlHttpRequest::Redirects::Manual;
    // A guarded pointer, because the reply can be destroyed while this coroutine is suspended; it
    // is tested for null before its first use after the wait.
    QPointer<VlNetworkReply> reply;
    try {
        reply = client()->send(request);
    } catch (const VlNetworkUnavailable &) {
        throw VelmoraException(VlNetworkUnavailable::text(), VelmoraErrorCode::Connection);
    }
    bool timedOut = false;
    const std::shared_ptr<bool> tooLarge = vlCapReplySize(reply);
    QTimer limit;
    limit.setSingleShot(true);
    // The reply is the context object, so the handler is disconnected if the reply is destroyed
    // first. Aborting ends the reply, which lets the wait below finish; timedOut lives in the
    // coroutine's frame and records that the limit was the cause.
    connect(&limit, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    limit.start(std::chrono::milliseconds(VlTimings::current().serviceRequest));

    auto ending = vlAwaitReply(reply);
    co_await std::move(ending);

    limit.stop();
    if (!reply)
        throw VelmoraException::connection();
    // Deletion waits for the event loop, so the reply can still be read below, where nothing
    // suspends. Asking for it here covers the throwing paths as well.
    reply->deleteLater();
    // Must come before the transport checks: an aborted reply also carries an error and would
    // otherwise be reported as a lost connection.
    if (timedOut)
        throw VelmoraException::timeout();
    if (*tooLarge)
        throw VelmoraException::connection();
    const int status = reply->status().value_or(0);
    const int error = reply->error();
    // Transport failures (no connection, TLS, cut replies) come below 200; the
    // higher codes only mirror an HTTP status, whose body is still read.
    if (status == 0 || (error > VlNetError::NoError && error < VlNetError::ContentAccessDenied) ||
        error == VlNetError::ProtocolFailure)
        throw VelmoraException::connection();
    const QByteArray answer = reply->readAll();
    if (answer.size() > MaxReplyBytes)
        throw VelmoraException::connection();

    // Parsed before the status is judged, since a SOAP fault usually arrives with status 500. Such
    // a reply gives the server's fault, a 500 without a fault gives the general status error
    // below, and a 200 that does not parse counts as a broken connection.
    const std::optional<VelmoraReplyDocument> document = VelmoraReplyDocument::parse(answer);
    if (document) {
        const int fault = document->firstElement(u"Fault");
        if (fault >= 0)
            throw VlWriteOutcome::faultRefusal(*document, fault, write);
    } else if (status == 200) {
        throw VelmoraException::connection();
    }
    // For the Access operation a failing status is worded as a refused sign-in; for other
    // operations it means that the service gave no reply.
    if (status != 200)
        throw operation == "Access"_L1 ? VelmoraException(u"Não foi possível entrar. Verifique os dados de acesso."_s,
                                                          VelmoraErrorCode::ServiceError)
                                       : VelmoraException::noServiceReply();
    // The document is set here: an unparsed answer has already thrown, either as a 200 or through
    // the status check.
    co_return *document;
}

// Closed is set before the abort, so that a coroutine resumed by the abort finds the service
// closed if it tries to post again.
void VelmoraService::close()
{
    clearEntitySessionLists();
    _closed = true;
    // Requests still on their way end as connection failures.
    if (_client)
        _client->abortAll();
}

// The user name is trimmed but the password is sent exactly as typed, since blanks may belong to
// it. Rows are read without the error check of _actionRows; a refusal that yields no usable row
// ends in the invalid sign-in message below.
QCoro::Task<QList<VelmoraSession>> VelmoraService::loginSessions(QString userName, QString password)
{
    const QString body = element(u"Username"_s, xmlText(userName.trimmed())) +
                         element(u"Password"_s, xmlText(password)) + u"<IP>Mobile</IP><Programa>POS</Programa>"_s;
    const VelmoraReplyDocument document = co_await _post(u"Access"_s, body);
    // Anchored at the very end: "$" would also match before a final line feed, which the session
    // would then carry into every request.
    static const QRegularExpression sessionId(QRegularExpression::anchoredPattern(
        u"[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"_s));
    QList<VelmoraSession> sessions;
    for (const VelmoraRow &row : rows(document, u"Session"_s)) {
        // A row needs a company, without which execute and query would refuse the session, and an
        // identifier of the full 8-4-4-4-12 hexadecimal form. Other rows are passed over and do
        // not spoil the sign-in.
        if (row.value(u"Empresa").trimmed().isEmpty() || !sessionId.match(row.value(u"Sessao")).hasMatch())
            continue;
        sessions.append(VelmoraSession::fromRow(row, userName));
    }
    if (sessions.isEmpty())
        throw VelmoraException(u"Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe."_s,
                               VelmoraErrorCode::LoginInvalid);
    co_return sessions;
}

// Signs in with the values set by the build and picks the first session whose company matches,
// ignoring letter case. Valid credentials without a session for that company still fail, as
// LoginInvalid.
QCoro::Task<VelmoraSession> VelmoraService::login()
{
    const QString company = QString::fromUtf8(VELMORA_DEMO_COMPANY);
    const QList<VelmoraSession> sessions =
        co_await loginSessions(QString::fromUtf8(VELMORA_DEMO_USER), QString::fromUtf8(VELMORA_DEMO_PASSWORD));
    for (const VelmoraSession &s : sessions)
        if (s.company().toLower() == company.toLower())
            co_return s;
    throw VelmoraException(
        vlSourceText(u"Não existe sessão para a empresa de demonstração {p0}."_s, {{u"p0"_s, company}}),
        VelmoraErrorCode::LoginInvalid);
}

// Delegates to the shared search, giving it two ways to fetch: a loader for the initial list and a
// server search for a text. Both go through execute, so they are checked and fail like other
// actions.
QCoro::Task<EntitySearchResult> VelmoraService::searchEntities(VelmoraSession session, bool refresh, QString text)
{
    QJsonObject row;
    for (const auto &[k, v] : session.row())
        row.insert(k, v);
    // The cache key covers the address, the session and its whole row, so lists of one user or
    // company are not served to another. JSON quoting keeps neighbouring parts apart: "ab","c" and
    // "a","bc" give different keys, which plain joining would not.
    const QString key =
        QString::fromUtf8(QJsonDocument(QJsonArray{_uri.toString(), session.sessionId(), session.company(),
                                                   session.user(), session.accessLanguage(), row})
                              .toJson(QJsonDocument::Compact));
    // The callbacks only start member coroutines, whose frames copy their arguments. The shared
    // search may call them after a read that outlived this client (sign-out): they then fail
    // as a lost connection instead of reaching a client that is gone.
    const QPointer<VelmoraService> self(this);
    EntitySessionSearch::Loader loader = [self, session] {
        if (!self)
            return goneClient<VelmoraRows>();
        return self->execute(session, u"Entity.Initial.Read"_s);
    };
    EntitySessionSearch::ServerSearch serverSearch = [self, session](QString t) {
        if (!self)
            return goneClient<VelmoraRows>();
        VelmoraFields fields{
            {u"Limite"_s, u"50"_s}, {u"Aberto"_s, u"%"_s}, {u"Fechado"_s, u"%"_s}, {u"Divida"_s, u"%"_s}};
        return self->execute(session, u"Entity.Query"_s, VelmoraExecuteOptions().withFields(fields).withQuery(t));
    };
    co_return co_await _entitySearch.search(key, refresh, loader, serverSearch, text);
}

// Creates or updates a customer record. Local checks come first, so a missing code or name is
// reported without a request, in words that suit the record's type. Blank fields are not sent,
// which means that this call does not tell the server to empty a field.
QCoro::Task<> VelmoraService::saveEntity(VelmoraSession session, VelmoraFields fields, bool isNew)
{
    // Prefers the first name unless its value is blank, then takes the second: with Entidade "  "
    // and Codigo "15" the code is "15".
    auto firstFilled = [&](const QString &a, const QString &b) {
        const QString va = fields.value(a);
        return va.trimmed().isEmpty() ? fields.value(b) : va;
    };
    const QString code = firstFilled(u"Entidade"_s, u"Codigo"_s).trimmed();
    // The record's type says what the messages call it.
    const VlParty party = vlPartyOfType(firstFilled(u"Tipo_Entidade"_s, u"Type"_s));
    if (!isNew && code.isEmpty())
        throw VelmoraException(vlPartySource(VlPartyMessage::ChooseBeforeEditing, party),
                               VelmoraErrorCode::InvalidRequest);
    if (firstFilled(u"Nome"_s, u"Descricao"_s).trimmed().isEmpty())
        throw VelmoraException(vlPartySource(VlPartyMessage::NameMissing, party), VelmoraErrorCode::InvalidRequest);
    if (session.company().trimmed().isEmpty())
        throw VelmoraException::invalidRequest();
    for (const auto &f : fields)
        if (!isXmlName(f.first))
            throw VelmoraException::invalidRequest();

    QString record;
    for (const auto &[key, value] : fields) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty())
            record += element(key, xmlText(trimmed));
    }
    // The code travels as the job's query. A new record has none yet and sends "0".
    const QString body = jobElement(session, isNew ? u"Entity.Create"_s : u"Entity.Update"_s, isNew ? u"0"_s : code, 0,
                                    element(u"EntidadeFicha"_s, record));
    const VelmoraReplyDocument document = co_await _post(u"VL"_s, body, true);
    // The customer writes carry nothing the caller reads: a reply whose status reports no failure
    // is written.
    if (std::optional<VelmoraException> refused = VlWriteOutcome(fields, code).refusal(document))
        throw *refused;
    // Reached only when the reply reported no refusal. The cached lists may still show the old
    // record, so they are dropped before the caller searches again.
    clearEntitySessionLists();
}

void VelmoraService::clearEntitySessionLists()
{
    _entitySearch.clear();
}

VelmoraRows VelmoraService::rows(const VelmoraReplyDocument &document, const QString &elementName)
{
    return document.rows(elementName);
}

// Chooses which records of the reply form the result, checks their error flags, and only then
// returns or merges them. An error in a numbered record therefore stops the action just like one
// in Empresa.
VelmoraRows VelmoraService::_actionRows(const VelmoraReplyDocument &document, const QString &action)
{
    QStringList names{u"Empresa"_s};
    if (action == "Catalog.Read"_L1 || action == "Catalog.Save"_L1 || action == "Document.Email.Send"_L1 ||
        action == "Admin"_L1 || action.startsWith("Quote."_L1)) {
        // Empresa1, Empresa2, ... in order of first appearance.
        for (const QString &name : document.names())
            if (name.size() > 7 && name.startsWith("Empresa"_L1) &&
                std::all_of(name.cbegin() + 7, name.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
                names.append(name);
    }
    // One pass however many names: a reply of many numbered names stays linear.
    VelmoraRows list = document.rowsOfEach(names);
    _checkErrors(list, action == "Fiscal.Query"_L1);
    if (action != "Catalog.Read"_L1)
        return list;
    // Reads the document again because the merge needs Empresa and Empresa1 apart, while the list
    // above mixes them. That list has served its purpose once its errors are checked.
    return mergeCatalogRead(document);
}

// Throws for the first row that reports a failure, so the rows after it are not examined. The flag
// is taken from Erro when that field exists, even if it is empty, and from Error otherwise.
void VelmoraService::_checkErrors(const VelmoraRows &rows, bool fiscalStatus)
{
    for (const VelmoraRow &row : rows) {
        // value() and contains(): a row read from the reply stays shared.
        QString error = (row.contains(u"Erro") ? row.value(u"Erro") : row.value(u"Error")).trimmed();
        if (fiscalStatus && row.contains(u"Nfe") && row.contains(u"Documento")) {
            // In a fiscal row that has both Nfe and Documento, a plain 0, 1, true or false in Erro
            // is treated as a status and not as a failure, and Error is consulted instead. With
            // Erro "1" and Error "0" the row passes; any other text in Erro is still judged as an
            // error.
            const QString status = row.value(u"Erro").trimmed().toLower();
            if (status == "0"_L1 || status == "1"_L1 || status == "false"_L1 || status == "true"_L1)
                error = row.value(u"Error").trimmed();
        }
        // A negative flag ("0", "false", "Não", "Nenhum") is no error.
        const std::optional<QString> flagWords = VlReplyStatus::failureIn(VlReplyStatus::Part::ErrorFlag, error);
        if (!flagWords)
            continue;
        const QString message =
            (row.contains(u"Erro_Texto") ? row.value(u"Erro_Texto") : row.value(u"Mensagem")).trimmed();
        // Without a message, the flag's own words; a bare flag ("1") is no words to show.
        throw VelmoraException(message.isEmpty() ? *flagWords : message,
                               row.value(u"Codigo_Erro", QString(VelmoraErrorCode::ServiceError)),
                               !message.isEmpty());
    }
}

// Passes false for the write flag, so the fault is worded as that of a read.
VelmoraException VelmoraService::_faultError(const VelmoraReplyDocument &document, int faultElement)
{
    return VlWriteOutcome::faultRefusal(document, faultElement, false);
}

// Reads the document back and looks for the error text stored with it. Several rows may come, so
// the number has to match exactly after trimming; nullopt means that no matching row explains the
// refusal.
QCoro::Task<std::optional<QString>> VelmoraService::_documentCloseReason(VelmoraSession session, QString number)
{
    const QString body = jobElement(session, u"Document.Read"_s, number, 0, {});
    const VelmoraReplyDocument document = co_await _post(u"VL"_s, body);
    // Read with rows() and not _actionRows, whose error check would throw on the very flag that is
    // wanted here.
    for (const VelmoraRow &row : rows(document, u"Empresa"_s)) {
        if (row.value(u"Documento").trimmed() != number)
            continue;
        const QString flag = row.contains(u"Erro_") ? row.value(u"Erro_") : row.value(u"Erro");
        const QString text = row.value(u"Erro_Texto").trimmed();
        if (isTrue(flag) && flag.trimmed() != "0"_L1 && !text.isEmpty())
            co_return text;
    }
    co_return std::nullopt;
}
