/*
 * Turns a back-office reply into the settings and document of one e-mail, and derives the mail's
 * subject, sender name, attachment name and bodies from them. Parsing looks for an error element
 * first, then for the first row of settings, and copies that row's fields, each known by several
 * names. A missing required setting throws instead of returning a half-filled payload. The mail's
 * texts are computed from the fields on each call.
 */
#include "pos_document_email_payload.h"

#include "foundation/formats/vl_outside_text.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_xml_tree.h"

#include <QStringList>
#include <initializer_list>
#include <optional>

using namespace Qt::StringLiterals;

#ifndef VELMORA_EMAIL_SIGNATURE_CREDIT
#define VELMORA_EMAIL_SIGNATURE_CREDIT "Enviado com Velmora Desk - https://www.velmora.example"
#endif
#ifndef VELMORA_EMAIL_SIGNATURE_CONTACT
#define VELMORA_EMAIL_SIGNATURE_CONTACT "Contacto: suporte@velmora.example"
#endif

namespace {

// Escaped documents holding rows are followed this many levels below the reply.
constexpr int MaxNestedDepth = 2;

// The element index has meaning only in the tree it was found in, so a row owns that tree; for a
// nested row it is the escaped document's, not the reply's.
struct PayloadRow
{
    PosXmlTree tree;
    int element = 0;
};

// The first element named Error or Erro anywhere in the reply (not inside escaped documents).
std::optional<QString> firstError(const PosXmlTree &tree)
{
    const auto &elements = tree.elements();
    for (int i = 0; i < elements.size(); ++i) {
        const QString &name = elements[i].localName;
        if (name == "Error"_L1 || name == "Erro"_L1) {
            const QString text = tree.textView(i).trimmed().toString();
            // The first such element settles it: when it is blank, the reply counts as free of
            // errors and later ones are not read.
            if (text.isEmpty())
                return std::nullopt;
            return text;
        }
    }
    return std::nullopt;
}

// The marker is SmtpHost alone, as a direct child; the other host names that fromSoapResponse
// accepts do not make an element a row.
bool isRow(const PosXmlTree &tree, int index)
{
    for (const int child : tree.elements()[index].children)
        if (tree.elements()[child].localName == "SmtpHost"_L1)
            return true;
    return false;
}

// The first row in document order, also inside escaped documents of leaf elements.
std::optional<PayloadRow> firstRow(PosXmlTree tree, int depth)
{
    const auto &elements = tree.elements();
    for (int i = 0; i < elements.size(); ++i) {
        // elements refers into tree, so nothing may read it once the tree has moved into the row.
        if (isRow(tree, i))
            return PayloadRow{std::move(tree), i};
        // A leaf's text is searched before the elements that follow it, which keeps document
        // order. Leaves at depths 0 and 1 may be parsed as further documents, those at depth 2 are
        // not.
        if (depth < MaxNestedDepth && elements[i].children.isEmpty()) {
            const QStringView text = tree.textView(i).trimmed();
            if (text.contains("<Table"_L1) || text.contains("<NewDataSet"_L1)) {
                std::optional<PosXmlTree> nested;
                try {
                    nested = PosXmlTree::parse(text.toString());
                } catch (const PosFormatException &) {
                    continue; // a text that only looks like XML is passed over
                }
                if (auto row = firstRow(std::move(*nested), depth + 1))
                    return row;
            }
        }
    }
    return std::nullopt;
}

// Children are tried in document order, not in the order of the names: with Host ahead of SmtpHost
// in the row, Host wins. The first match is returned even when blank; no match gives an empty
// string.
QString field(const PayloadRow &row, std::initializer_list<QLatin1StringView> names)
{
    for (const int child : row.tree.elements()[row.element].children) {
        const QString &name = row.tree.elements()[child].localName;
        for (const QLatin1StringView wanted : names)
            if (name == wanted)
                return row.tree.textView(child).trimmed().toString();
    }
    return {};
}

bool flag(const QString &text)
{
    const QString t = text.trimmed().toLower();
    return t == "1"_L1 || t == "true"_L1 || t == "sim"_L1;
}

// One of the server's names as a message carries it: one line, "…" where cut.
QString capped(const QString &text)
{
    return vlOutsideLine(text, PosDocumentEmailPayload::nameCharacters);
}

// A blank name gets a general phrase so that the sentence in the bodies still reads; senderName
// has no such fallback.
QString issuer(const QString &companyName)
{
    return companyName.trimmed().isEmpty() ? u"a empresa emissora"_s : capped(companyName);
}

} // namespace

PosDocumentEmailPayload PosDocumentEmailPayload::fromSoapResponse(const QString &reply)
{
    // A reply that is not XML holds no error element either. The reader's own words are English
    // and say nothing a user can act on: the failure says what happened and what to do.
    std::optional<PosXmlTree> parsed;
    try {
        parsed = PosXmlTree::parse(reply);
    } catch (const PosFormatException &) {
        throw PosFormatException(u"O servidor devolveu os dados de envio num formato que não se lê. Tente de novo; se "
                                 u"voltar a acontecer, peça ajuda a quem gere o programa."_s);
    }
    PosXmlTree tree = *std::move(parsed);
    // Checked before the row is looked for, so that the server's own words win over the general
    // message below, and before tree is moved from.
    if (const std::optional<QString> error = firstError(tree))
        throw PosFormatException(*error);
    const std::optional<PayloadRow> row = firstRow(std::move(tree), 0);
    if (!row)
        throw PosFormatException(u"O servidor não devolveu os dados de envio."_s);

    PosDocumentEmailPayload p;
    p.smtpHost = field(*row, {"SmtpHost"_L1, "Host"_L1, "Site"_L1});
    bool ok = false;
    // Text that is not a whole decimal number, an absent field included, falls back to 587; "465"
    // gives 465.
    const int port = field(*row, {"SmtpPort"_L1, "Port"_L1, "Accao"_L1}).toInt(&ok, 10);
    p.smtpPort = ok ? port : 587;
    p.smtpUser = field(*row, {"SmtpUser"_L1, "User"_L1});
    p.smtpPassword = field(*row, {"SmtpPassword"_L1, "Password"_L1});
    p.fromEmail = field(*row, {"FromEmail"_L1, "E_Mail"_L1, "Email"_L1});
    p.smtpSecure = flag(field(*row, {"SmtpSecure"_L1, "Secure"_L1}));
    p.smtpSecurity = field(*row, {"SmtpSecurity"_L1, "Caminho"_L1});
    p.documentXml = field(*row, {"DocumentXml"_L1, "SAF"_L1, "Xml"_L1});
    p.documentType = field(*row, {"DocumentType"_L1, "Tipo_Documento"_L1});
    p.documentSeries = field(*row, {"DocumentSeries"_L1, "Serie"_L1});
    p.documentNumber = field(*row, {"DocumentNumber"_L1, "Numero_Documento"_L1});
    p.documentLabel = field(*row, {"DocumentLabel"_L1, "Documento"_L1});
    p.companyName = field(*row, {"CompanyName"_L1, "Empresa_Nome"_L1, "Descricao"_L1});

    // Only the first gap is reported. The port has a default, and the security mode and the
    // document and company names may stay empty.
    const char *missing = nullptr;
    if (p.smtpHost.isEmpty())
        missing = "Falta o servidor SMTP.";
    else if (p.smtpUser.isEmpty())
        missing = "Falta o utilizador SMTP.";
    else if (p.smtpPassword.isEmpty())
        missing = "Falta a senha SMTP.";
    else if (p.fromEmail.isEmpty())
        missing = "Falta o email do remetente.";
    else if (p.documentXml.isEmpty())
        missing = "Falta o XML do documento.";
    if (missing) {
        p.clearPassword();
        throw PosFormatException(QString::fromUtf8(missing));
    }
    return p;
}

QString PosDocumentEmailPayload::senderName() const
{
    return capped(companyName);
}

QString PosDocumentEmailPayload::subject() const
{
    QString label = documentLabel;
    if (label.trimmed().isEmpty()) {
        // Blank parts are left out so that they add no extra spaces: "FT", a blank and "12" give
        // "FT 12".
        QStringList parts;
        for (const QString &part : {documentType, documentSeries, documentNumber})
            if (!part.trimmed().isEmpty())
                parts.append(part);
        label = parts.join(u' ');
    }
    label = capped(label);
    if (label.isEmpty())
        return senderName();
    if (companyName.isEmpty())
        return label;
    return label + u" - "_s + senderName();
}

QString PosDocumentEmailPayload::_safeName(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const bool allowed =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        const QChar put = allowed ? c : u'_';
        // A run of replaced characters becomes one underscore: "FT A//12" gives "FT_A_12".
        if (put == u'_' && out.endsWith(u'_'))
            continue;
        out.append(put);
    }
    // A file name within what any system takes.
    out.truncate(nameCharacters);
    // With runs merged, at most one underscore stands at either end, and the cut above can itself
    // leave one last. A text of replaced characters only ends up empty and takes the fixed name.
    if (out.startsWith(u'_'))
        out.remove(0, 1);
    if (out.endsWith(u'_'))
        out.chop(1);
    return out.isEmpty() ? u"documento"_s : out;
}

// The extension is added after the cut, so the whole name can reach 68 characters. Without a label
// the subject serves, company name included.
QString PosDocumentEmailPayload::xmlFileName() const
{
    return _safeName(documentLabel.isEmpty() ? subject() : documentLabel) + u".xml"_s;
}

// Both fields must agree: "SSL", in any letter case, counts only when smtpSecure is set.
bool PosDocumentEmailPayload::implicitTls() const
{
    return smtpSecure && smtpSecurity.trimmed().toUpper() == "SSL"_L1;
}

QString PosDocumentEmailPayload::_escapeHtml(const QString &text)
{
    QString out = text;
    // The ampersand goes first; done later, it would escape again the ampersands of the entities
    // just written.
    out.replace(u'&', "&amp;"_L1);
    out.replace(u'<', "&lt;"_L1);
    out.replace(u'>', "&gt;"_L1);
    out.replace(u'"', "&quot;"_L1);
    out.replace(u'\'', "&#39;"_L1);
    return out;
}

QString PosDocumentEmailPayload::_plainBody() const
{
    return u"Segue em anexo o documento "_s + capped(documentLabel) + u" emitido por "_s + issuer(companyName) +
           u".\n"_s + u"\n"_s + u"Este envio é efetuado por conta da empresa emissora.\n"_s + u"\n"_s +
           QString::fromUtf8(VELMORA_EMAIL_SIGNATURE_CREDIT) + u"\n"_s +
           QString::fromUtf8(VELMORA_EMAIL_SIGNATURE_CONTACT) + u"\n"_s;
}

QString PosDocumentEmailPayload::_htmlBody() const
{
    // Names are cut before they are escaped, so that a cut never falls inside an entity. The
    // signature macros go in unescaped: a build that defines its own must give UTF-8 text that
    // works both as HTML and in the plain body.
    return u"<p>Segue em anexo o documento "_s + _escapeHtml(capped(documentLabel)) + u" emitido por "_s +
           _escapeHtml(issuer(companyName)) + u".</p>\n"_s +
           u"<p>Este envio é efetuado por conta da empresa emissora.</p>\n"_s + u"<p>\n"_s +
           QString::fromUtf8(VELMORA_EMAIL_SIGNATURE_CREDIT) + u"<br>\n"_s +
           QString::fromUtf8(VELMORA_EMAIL_SIGNATURE_CONTACT) + u"\n"_s + u"</p>\n"_s;
}

void PosDocumentEmailPayload::clearPassword()
{
    smtpPassword.fill(u'\0');
    smtpPassword.clear();
}
