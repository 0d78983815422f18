/*
 * Turns one row of a print query into a report address, then hands that address to the browser or
 * wraps it in a page. The address builders take the same path: serverAddress first, then
 * requireFields, then withQuery, so a bad server is reported before a missing field. openPrintUri
 * and documentPreviewHtml accept any QUrl and therefore check it again with isReportAddress before
 * using it. Nothing is kept between calls.
 */
#include "documents/document_print.h"

#include "foundation/service/vl_format_exception.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/url_opener.h"

using namespace Qt::StringLiterals;

namespace {

// Text that is not blank comes back with its outer spaces, so a caller that needs it trimmed trims
// before the call.
QString blankOr(const QString &value, const QString &fallback)
{
    return value.trimmed().isEmpty() ? fallback : value;
}

QByteArray queryComponent(const QString &text)
{
    // Spaces are left out of the percent-encoding so that the next step can turn them into "+". A
    // literal plus is already "%2B" by then, so the two stay distinct: "a +b" gives "a+%2Bb".
    QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArray(" "));
    encoded.replace(' ', '+');
    return encoded;
}

// Shared by the debt and current-account addresses; the order decides which blank field the error
// names. Codigo_Lingua is not in it, since both builders accept a row without one.
const QStringList debtRequired = {u"Sessao"_s,      u"Empresa"_s,  u"Pais"_s,  u"Utilizador"_s, u"Entidade"_s,
                                  u"Data_Inicio"_s, u"Data_Fim"_s, u"Moeda"_s, u"Morada"_s};

} // namespace

QUrl DocumentPrint::serverAddress(const VelmoraRow &row)
{
    QString text = row.value(u"Servidor"_s).trimmed();
    // Only a text without "://" gets the prefix, so a server written with http keeps that scheme
    // and fails the check below.
    if (!text.contains(u"://"_s))
        text.prepend(u"https://"_s);
    const QUrl url(text, QUrl::StrictMode);
    // withQuery later replaces the whole query, so one given here would be lost, and a fragment
    // would end up behind the parameters.
    if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment())
        throw VlFormatException(invalidServer);
    return url;
}

// Looser than serverAddress: a query is accepted, because finished report addresses carry their
// parameters there.
bool DocumentPrint::isReportAddress(const QUrl &url)
{
    return url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty() && url.userInfo().isEmpty();
}

QUrl DocumentPrint::withQuery(QUrl address, const PrintParameters &parameters)
{
    QByteArray query;
    for (const auto &[key, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        query += queryComponent(key);
        if (!value.isEmpty())
            query += '=' + queryComponent(value);
    }
    // The query is plain ASCII after the encoding, so Latin-1 loses nothing. It is set as already
    // encoded text, which keeps an escaped "&" or "=" inside a value from acting as a separator.
    address.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return address;
}

void DocumentPrint::requireFields(const VelmoraRow &row, const QStringList &fields)
{
    for (const QString &field : fields)
        if (row.value(field).trimmed().isEmpty())
            throw VlFormatException(incompleteReply + field + u"."_s);
}

// Also used by fiscalPrintUri, which puts the parameters on an address of its own. The check
// ignores outer spaces but the values are sent as received; only the language is trimmed.
PrintParameters documentPrintParameters(const VelmoraRow &row)
{
    DocumentPrint::requireFields(
        row, {u"Relatorio"_s, u"Empresa"_s, u"Documento"_s, u"Tipo_Documento"_s, u"Pais"_s, u"Sessao"_s});
    return {
        {u"s"_s, row.value(u"Sessao"_s)},         {u"e"_s, row.value(u"Empresa"_s)},
        {u"t"_s, row.value(u"Tipo_Documento"_s)}, {u"d"_s, row.value(u"Documento"_s)},
        {u"p"_s, row.value(u"Pais"_s)},           {u"c"_s, blankOr(row.value(u"Codigo_Lingua"_s).trimmed(), u"EN"_s)},
        {u"r"_s, row.value(u"Relatorio"_s)}};
}

QUrl documentPrintUri(const VelmoraRow &row)
{
    const QUrl address = DocumentPrint::serverAddress(row);
    return DocumentPrint::withQuery(address, documentPrintParameters(row));
}

QUrl debtPrintUri(const VelmoraRow &row)
{
    const QUrl address = DocumentPrint::serverAddress(row);
    DocumentPrint::requireFields(row, debtRequired);
    // The required fields are sent trimmed here, unlike in the other two builders; the language
    // bypasses this helper.
    const auto trimmed = [&row](const QString &field) { return row.value(field).trimmed(); };
    return DocumentPrint::withQuery(address, {{u"m"_s, u"debt"_s},
                                              {u"c"_s, blankOr(row.value(u"Codigo_Lingua"_s), u"EN"_s)},
                                              {u"s"_s, trimmed(u"Sessao"_s)},
                                              {u"e"_s, trimmed(u"Empresa"_s)},
                                              {u"p"_s, trimmed(u"Pais"_s)},
                                              {u"u"_s, trimmed(u"Utilizador"_s)},
                                              {u"ent"_s, trimmed(u"Entidade"_s)},
                                              {u"i"_s, trimmed(u"Data_Inicio"_s)},
                                              {u"f"_s, trimmed(u"Data_Fim"_s)},
                                              {u"moeda"_s, trimmed(u"Moeda"_s)},
                                              {u"morada"_s, trimmed(u"Morada"_s)}});
}

QUrl currentAccountPrintUri(const VelmoraRow &row)
{
    QUrl address = DocumentPrint::serverAddress(row);
    DocumentPrint::requireFields(row, debtRequired);
    // Replaces any path that Servidor carried, so "/app" becomes "/current-account.aspx"; host and
    // port stay. The other two builders keep the server's path.
    address.setPath(u"/current-account.aspx"_s);
    // Values are given raw because withQuery escapes them: the "%" of Tipo goes out as "%25". An
    // empty Codigo_Lingua gets no default and is written as its key alone.
    return DocumentPrint::withQuery(address, {{u"Forma"_s, u"PT_PT_CC.rpt"_s},
                                              {u"Output"_s, u"PDF"_s},
                                              {u"Tipo"_s, u"%"_s},
                                              {u"Sessao"_s, row.value(u"Sessao"_s)},
                                              {u"Empresa"_s, row.value(u"Empresa"_s)},
                                              {u"Utilizador"_s, row.value(u"Utilizador"_s)},
                                              {u"Entidade"_s, row.value(u"Entidade"_s)},
                                              {u"Inicio"_s, row.value(u"Data_Inicio"_s)},
                                              {u"Fim"_s, row.value(u"Data_Fim"_s)},
                                              {u"Moeda"_s, row.value(u"Moeda"_s)},
                                              {u"Morada"_s, row.value(u"Morada"_s)},
                                              {u"Codigo_Lingua"_s, row.value(u"Codigo_Lingua"_s)}});
}

// The address is taken by value because the coroutine can suspend while the caller's own copy goes
// away. Failures reach the caller when it awaits the task.
QCoro::Task<> openPrintUri(QUrl uri, bool allowHttp)
{
    // This copy serves the check alone; the opener receives the original uri, so an allowed http
    // link is opened as http.
    QUrl asHttps = uri;
    if (allowHttp && uri.scheme() == u"http"_s)
        asHttps.setScheme(u"https"_s); // the same checks, for the plain-text scheme
    if (!DocumentPrint::isReportAddress(asHttps))
        throw VlFormatException(DocumentPrint::browserRefused);
    UrlOpener *opener = PlatformRegistry::urlOpener();
    bool opened = false;
    if (opener) {
        // A PlatformError ends in the same message as an opener that returns false; any other
        // exception passes through unchanged.
        try {
            opened = co_await opener->open(uri);
        } catch (const PlatformError &) {
            opened = false;
        }
    }
    if (!opened)
        throw VlFormatException(DocumentPrint::browserRefused);
}

QString documentPreviewHtml(const QUrl &uri)
{
    if (!DocumentPrint::isReportAddress(uri))
        throw VlFormatException(DocumentPrint::invalidServer);
    QString source;
    // One pass over the characters keeps the "&" of an entity just written from being escaped
    // again. "s=1&e=2" becomes "s=1&amp;e=2", which the browser reads back as the original query.
    for (const QChar c : uri.toString(QUrl::FullyEncoded)) {
        switch (c.unicode()) {
        case '&':
            source += u"&amp;"_s;
            break;
        case '<':
            source += u"&lt;"_s;
            break;
        case '>':
            source += u"&gt;"_s;
            break;
        case '"':
            source += u"&quot;"_s;
            break;
        case '\'':
            source += u"&#39;"_s;
            break;
        case '/':
            source += u"&#47;"_s;
            break;
        default:
            source += c;
        }
    }
    return u"<!doctype html><html><head><meta charset=\"utf-8\">"
           u"<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
           u"<style>html,body{margin:0;width:100%;height:100%;overflow:hidden}"
           u"iframe{border:0;width:100%;height:100%}</style></head>"
           u"<body><iframe title=\"PDF\" src=\""_s +
           source + u"\"></iframe></body></html>"_s;
}
