/*
 * Turns a POS reply into fiscal data in two stages. First collectFields flattens the leaves of the
 * XML, including documents escaped inside them, into one name-to-text map, where _storeField
 * settles repeated names. Then parse looks up each value in that map through a list of alternative
 * names, with stricter lookups for values where a zero is only a placeholder. The map stays in the
 * result, so fields without a member of their own can still be read.
 */
#include "pos_fiscal_parser.h"

#include "pos_errors.h"
#include "pos_partial_close_line.h"
#include "pos_xml_tree.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Depth 0 is the reply itself, so up to two escaped documents, one inside the other, are read.
constexpr int maxFieldDepth = 2;

// A blank text adds nothing. A malformed reply throws from depth 0 to the caller, while a failure
// further down is caught by the level above it.
void collectFields(const QString &text, PosFieldMap &fields, int depth)
{
    if (depth > maxFieldDepth || text.trimmed().isEmpty())
        return;
    const PosXmlTree tree = PosXmlTree::parse(text);
    const auto &elements = tree.elements();
    for (int i = 0; i < elements.size(); ++i) {
        // Fields are leaves. Only the leaf that holds an escaped document is read again, once, one
        // level down: its enclosing elements carry the same text, and reading it there too would
        // repeat the work for every ancestor at every level.
        if (!elements.at(i).children.isEmpty())
            continue;
        const QStringView content = tree.textView(i);
        const QString value = content.trimmed().toString();
        const QString name = elements.at(i).localName.trimmed();
        // Blank leaves are not stored, so a name in the map means that some text was found for it.
        // A leaf holding an escaped document is stored too, with that document as its value.
        if (!name.isEmpty() && !value.isEmpty())
            PosFiscalParser::_storeField(fields, name, value);
        if (PosXmlTree::looksLikeXml(content)) {
            try {
                collectFields(content.toString(), fields, depth + 1);
            } catch (const std::exception &) {
                // An inner text that only looks like XML carries no fields.
            }
        }
    }
}

bool hasValue(const std::optional<QString> &value)
{
    return value && !value->trimmed().isEmpty();
}

// Tells a real ATCUD or QR value from a placeholder by removing the label first: "ATCUD: 0" leaves
// "0" and is refused, "ATCUD:ABCD-12" leaves "ABCD-12" and counts.
bool hasFiscalValue(const std::optional<QString> &value)
{
    if (!hasValue(value))
        return false;
    QString folded = value->toUpper();
    folded.remove(u"ATCUD"_s);
    folded.remove(u':');
    folded = folded.trimmed();
    return !folded.isEmpty() && folded != u"0"_s;
}

// Declared ahead because the table of names stands at the end, after the methods that use it.
const QStringList &aliases(const char *which);

} // namespace

// Keeps only ASCII letters and digits, in lower case, so "Valor_Total" and "valor-total" both give
// "valortotal". Accented letters are dropped, not replaced: "Cabeçalho" gives "cabealho", which
// does not match "Cabecalho".
QString PosFiscalParser::_normalize(const QString &name)
{
    QString result;
    result.reserve(name.size());
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            result += c;
        else if (u >= u'A' && u <= u'Z')
            result += QChar(u + 32);
    }
    return result;
}

// Blank text, a bare "ATCUD:" label and any form of zero count as zero: "0,00" becomes "0.00" and
// reads as 0. Text that is not a number, such as a hash, does not.
bool PosFiscalParser::_isZeroLike(const QString &text)
{
    QString folded = text.toUpper();
    folded.remove(u"ATCUD"_s);
    folded.remove(u':');
    folded = folded.trimmed();
    if (folded.isEmpty())
        return true;
    folded.replace(u',', u'.');
    bool ok = false;
    const double number = folded.toDouble(&ok);
    return ok && number == 0;
}

// The first value of a name wins, unless it is zero-like and the later one is not. After "0", a
// "15.00" replaces it; after "15.00", neither "0" nor "20.00" does.
void PosFiscalParser::_storeField(PosFieldMap &fields, const QString &name, const QString &value)
{
    if (fields.contains(name)) {
        const QString current = fields.value(name);
        if (!current.trimmed().isEmpty() && (!_isZeroLike(current) || _isZeroLike(value)))
            return;
    }
    fields.set(name, value);
}

PosFieldMap PosFiscalParser::parseFields(const QString &reply)
{
    PosFieldMap fields;
    collectFields(reply, fields, 0);
    return fields;
}

// Looks twice. Exact names come first, in the order of the aliases, so the preferred name wins
// wherever it stands in the reply. Only then are normalised names compared, and there the order of
// the reply decides.
std::optional<QString> PosFiscalParser::_first(const PosFieldMap &fields, const QStringList &aliasList)
{
    for (const QString &alias : aliasList) {
        if (fields.contains(alias)) {
            const QString value = fields.value(alias);
            if (!value.trimmed().isEmpty())
                return value.trimmed();
        }
    }
    QSet<QString> normalized;
    for (const QString &alias : aliasList)
        normalized.insert(_normalize(alias));
    for (const auto &[name, value] : fields.entries()) {
        if (normalized.contains(_normalize(name)) && !value.trimmed().isEmpty())
            return value.trimmed();
    }
    return std::nullopt;
}

// Gathers the candidates in the same two passes as _first, for callers that choose by content. The
// values are not trimmed.
QStringList PosFiscalParser::_valuesFor(const PosFieldMap &fields, const QStringList &aliasList)
{
    QStringList values;
    for (const QString &alias : aliasList) {
        if (fields.contains(alias)) {
            const QString value = fields.value(alias);
            if (!value.trimmed().isEmpty())
                values.append(value);
        }
    }
    QSet<QString> normalized;
    for (const QString &alias : aliasList)
        normalized.insert(_normalize(alias));
    for (const auto &[name, value] : fields.entries()) {
        // This pass meets the exact matches again, so values already listed are left out.
        if (normalized.contains(_normalize(name)) && !value.trimmed().isEmpty() && !values.contains(value))
            values.append(value);
    }
    return values;
}

// Passes over placeholders to a later alias: with QRCode "0" and CodigoQR filled, the second is
// taken. When all are zero-like the answer is none, not "0".
std::optional<QString> PosFiscalParser::_firstFiscalValue(const PosFieldMap &fields, const QStringList &aliasList)
{
    for (const QString &value : _valuesFor(fields, aliasList)) {
        if (!_isZeroLike(value))
            return value.trimmed();
    }
    return std::nullopt;
}

// Prefers the first amount above zero, so Valor_Total "0" beside Total "12.50" gives "12.50".
std::optional<QString> PosFiscalParser::_firstMoney(const PosFieldMap &fields, const QStringList &aliasList)
{
    const QStringList values = _valuesFor(fields, aliasList);
    for (const QString &value : values) {
        if (PosPartialCloseLine::_parseMoney(value) > 0)
            return value.trimmed();
    }
    if (values.isEmpty())
        return std::nullopt;
    // With no positive amount the first value is kept, so a total of "0.00" stays distinct from a
    // missing one.
    return values.first().trimmed();
}

// Accepts ISO forms only, with a space allowed in place of the "T": "2024-05-01 10:30:00" is read,
// "01/05/2024" gives none. Trimming comes before the replacement, as an outer space would
// otherwise turn into a "T".
std::optional<QDateTime> PosFiscalParser::_parseDate(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    QString iso = text->trimmed();
    iso.replace(u' ', u'T');
    const QDateTime date = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString PosFiscalParser::customerNameFromFields(const PosFieldMap &fields)
{
    return _first(fields, aliases("customerName")).value_or(QString());
}

QString PosFiscalParser::customerVatFromFields(const PosFieldMap &fields)
{
    return _first(fields, aliases("customerVat")).value_or(QString());
}

// The fields must be collected before any lookup, since `f` refers to the map inside the result.
// Missing values stay unset, except the customer's name and VAT number, which become empty
// strings.
PosFiscalData PosFiscalParser::parse(const QString &reply)
{
    PosFiscalData data;
    data.fields = parseFields(reply);
    const PosFieldMap &f = data.fields;
    data.number = _first(f, aliases("number"));
    data.documentId = _first(f, aliases("documentId"));
    data.documentType = _first(f, aliases("documentType"));
    data.series = _first(f, aliases("series"));
    data.date = _parseDate(_first(f, aliases("date")));
    // Taken with the plain lookup, so a placeholder may remain here; hasFiscalIdentity sorts it
    // out.
    data.atcud = _first(f, aliases("atcud"));
    data.qrData = _firstFiscalValue(f, aliases("qrData"));
    data.hash = _firstFiscalValue(f, aliases("hash"));
    data.uniqueId = _first(f, aliases("uniqueId"));
    data.companyName = _first(f, aliases("companyName"));
    data.companyAddress = _first(f, aliases("companyAddress"));
    data.companyNif = _first(f, aliases("companyNif"));
    data.companyPhone = _first(f, aliases("companyPhone"));
    data.header = _first(f, aliases("header"));
    data.customerName = customerNameFromFields(f);
    data.customerVat = customerVatFromFields(f);
    data.notes = _first(f, aliases("notes"));
    data.netAmount = _first(f, aliases("netAmount"));
    data.taxes = _firstMoney(f, aliases("taxes"));
    data.discounts = _first(f, aliases("discounts"));
    data.total = _firstMoney(f, aliases("total"));
    data.certificationText = _first(f, aliases("certificationText"));
    data.atSubmissionText = _first(f, aliases("atSubmissionText"));
    return data;
}

// One of the three is enough. The number only has to be non-blank, while the other two must hold
// more than a label or "0".
bool PosFiscalData::hasFiscalIdentity() const
{
    return hasValue(number) || hasFiscalValue(atcud) || hasFiscalValue(qrData);
}

namespace {

// The server's vocabulary for each fiscal value, in lookup order.
const QStringList &aliases(const char *which)
{
    // Built on the first call and shared afterwards. The order within a list is a priority for
    // exact names: Numero_Documento is taken before No.
    static const QHash<QByteArray, QStringList> lists = {
        {"number", {u"Numero_Documento"_s, u"NumeroDocumento"_s, u"Num_Documento"_s, u"NumDocumento"_s,
                    u"DocumentNumber"_s, u"InvoiceNo"_s, u"InvoiceNumber"_s, u"No"_s}},
        {"documentId", {u"Documento"_s, u"Documento_Id"_s, u"DocumentoID"_s, u"DocumentId"_s, u"ID_Documento"_s,
                        u"IdDocumento"_s}},
        {"documentType", {u"Tipo_Documento"_s, u"TipoDocumento"_s, u"Doc_Type"_s, u"DocumentType"_s}},
        {"series", {u"Serie"_s, u"Series"_s}},
        {"date", {u"Data_Documento"_s, u"DataDocumento"_s, u"Data_Talao"_s, u"Data"_s, u"Date"_s, u"IssueDate"_s}},
        {"atcud", {u"ATCUD"_s, u"Atcud"_s, u"CodigoATCUD"_s, u"Codigo_ATCUD"_s, u"ATCUDCodigo"_s, u"ATCUD_Codigo"_s}},
        {"qrData", {u"QRCode"_s, u"QR_Code"_s, u"QrCode"_s, u"QR"_s, u"CodigoQR"_s, u"QrData"_s}},
        {"hash", {u"Hash"_s, u"HASH"_s, u"Assinatura"_s, u"Signature"_s, u"Chave"_s, u"ChaveDocumento"_s}},
        {"uniqueId", {u"uNike"_s, u"UNike"_s, u"Unique"_s, u"UniqueId"_s}},
        {"companyName", {u"Empresa_Nome"_s, u"Nome_Empresa"_s, u"Nome_Emitente"_s, u"Emitente_Nome"_s, u"Empresa"_s,
                         u"CompanyName"_s, u"NomeComercial"_s}},
        {"companyAddress", {u"Morada"_s, u"Empresa_Morada"_s, u"Morada_Empresa"_s, u"Endereco"_s, u"Address"_s}},
        {"companyNif", {u"NIF_Empresa"_s, u"Nif_Empresa"_s, u"Empresa_NIF"_s, u"Contribuinte_Empresa"_s, u"NIF"_s,
                        u"CompanyVat"_s}},
        {"companyPhone", {u"Telefone"_s, u"Empresa_Telefone"_s, u"Telefone_Empresa"_s, u"Phone"_s}},
        {"header", {u"Cabecalho"_s, u"Cabeçalho"_s, u"UE_Empresa_Cabecalho"_s, u"Ue_Empresa_Cabecalho"_s,
                    u"ue_empresa_cabecalho"_s, u"UE.Empresa.Cabecalho"_s, u"ue.empresa.cabecalho"_s,
                    u"Empresa.Cabecalho"_s, u"Empresa_Cabecalho"_s, u"Cabecalho_Empresa"_s, u"Header"_s}},
        {"customerName", {u"Nome"_s, u"xNome"_s, u"XNome"_s, u"X_Nome"_s, u"Nome_Cliente"_s, u"NomeCliente"_s,
                          u"Cliente_Nome"_s, u"Nome_Entidade"_s, u"NomeEntidade"_s, u"Entidade_Nome"_s,
                          u"Nome_Talao"_s, u"NomeTalao"_s, u"Cliente"_s, u"CustomerName"_s}},
        {"customerVat", {u"Contribuinte"_s, u"Contribuinte_Cliente"_s, u"Cliente_Contribuinte"_s, u"NIF_Cliente"_s,
                         u"Nif_Cliente"_s, u"NIF"_s, u"Nif"_s, u"CustomerVat"_s}},
        {"notes", {u"Obs"_s, u"Observacao"_s, u"Observacoes"_s}},
        {"netAmount", {u"Valor_Liquido"_s, u"Valor_Incidencia"_s, u"Subtotal"_s, u"Valor_Subtotal"_s}},
        {"taxes", {u"Valor_Impostos"_s, u"Valor_Imposto"_s, u"Impostos"_s, u"IVA"_s}},
        {"discounts", {u"Valor_Descontos"_s, u"Valor_Desconto"_s, u"Descontos"_s}},
        {"total", {u"Valor_Total"_s, u"Total"_s, u"TotalDocumento"_s}},
        {"certificationText", {u"Certificacao"_s, u"Texto_Certificacao"_s, u"Processado"_s}},
        {"atSubmissionText", {u"EnvioAT"_s, u"EnviadoAT"_s, u"DataEnvioAT"_s, u"ComunicacaoAT"_s}},
    };
    // The result is used without a check, so `which` must be one of the keys above, spelled
    // exactly. A new lookup in parse needs its list added here first.
    return *lists.constFind(QByteArray(which));
}

} // namespace
