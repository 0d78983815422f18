/*
 * Sends one e-mail through libcurl, which is opened at run time instead of being linked. On the
 * event loop, send() turns the settings and the message into a CurlJob of plain bytes and moves it
 * to a worker thread. There deliver() runs the blocking SMTP conversation and answers a Delivered,
 * whose code and detail send() turns into a user text and throws as SmtpException when the code is
 * not CURLE_OK. The function table from lib() is shared by both threads and only read once built;
 * its loaded flag must be checked before any of its pointers is called.
 */
#include "curl_smtp_mail_client.h"

#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/network/vl_network.h"
#include "foundation/runtime/vl_timings.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

// Only the types and constants: the library itself is opened on the first message, so that
// its TLS, LDAP and Kerberos dependencies never load in a session that sends no mail.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>
#include <memory>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// libcurl's entry points, resolved from the shared library when a message is first sent.
struct CurlLibrary
{
    CURLcode (*global_init)(long) = nullptr;
    CURL *(*easy_init)() = nullptr;
    // Variadic, so the compiler converts nothing: numeric options must be passed as long (1L,
    // long(...)), because libcurl reads a long from the argument list.
    CURLcode (*easy_setopt)(CURL *, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL *) = nullptr;
    void (*easy_cleanup)(CURL *) = nullptr;
    const char *(*easy_strerror)(CURLcode) = nullptr;
    CURLU *(*url)() = nullptr;
    CURLUcode (*url_set)(CURLU *, CURLUPart, const char *, unsigned int) = nullptr;
    const char *(*url_strerror)(CURLUcode) = nullptr;
    void (*url_cleanup)(CURLU *) = nullptr;
    curl_slist *(*slist_append)(curl_slist *, const char *) = nullptr;
    void (*slist_free_all)(curl_slist *) = nullptr;
    curl_mime *(*mime_init)(CURL *) = nullptr;
    curl_mimepart *(*mime_addpart)(curl_mime *) = nullptr;
    CURLcode (*mime_data)(curl_mimepart *, const char *, size_t) = nullptr;
    CURLcode (*mime_type)(curl_mimepart *, const char *) = nullptr;
    CURLcode (*mime_encoder)(curl_mimepart *, const char *) = nullptr;
    CURLcode (*mime_subparts)(curl_mimepart *, curl_mime *) = nullptr;
    CURLcode (*mime_headers)(curl_mimepart *, curl_slist *, int) = nullptr;
    CURLcode (*mime_filename)(curl_mimepart *, const char *) = nullptr;
    void (*mime_free)(curl_mime *) = nullptr;
    bool loaded = false;
};

// Opens libcurl once, initialises it and answers its entry points; loaded stays false when
// the library or one of its functions is missing.
const CurlLibrary &lib()
{
    // A static local is initialised once even when threads race for it, so the library is opened
    // and curl_global_init called a single time. A failed load is remembered too: later calls
    // answer the same unloaded table.
    static const CurlLibrary library = [] {
        CurlLibrary l;
        // RTLD_NOW makes unresolved symbols fail here and not in the middle of a delivery;
        // RTLD_LOCAL keeps libcurl's symbols from serving libraries loaded later.
        void *handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return l;
        bool complete = true;
        const auto resolve = [&](auto &pointer, const char *name) {
            // dlsym answers a void pointer, cast to the field's own function type; decltype of a
            // reference parameter is itself a reference, which has to be stripped first.
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(dlsym(handle, name));
            // One missing function is enough to leave the whole table unloaded, so code that has
            // seen loaded needs no null check per function.
            complete = complete && pointer;
        };
        resolve(l.global_init, "curl_global_init");
        resolve(l.easy_init, "curl_easy_init");
        resolve(l.easy_setopt, "curl_easy_setopt");
        resolve(l.easy_perform, "curl_easy_perform");
        resolve(l.easy_cleanup, "curl_easy_cleanup");
        resolve(l.easy_strerror, "curl_easy_strerror");
        resolve(l.url, "curl_url");
        resolve(l.url_set, "curl_url_set");
        resolve(l.url_strerror, "curl_url_strerror");
        resolve(l.url_cleanup, "curl_url_cleanup");
        resolve(l.slist_append, "curl_slist_append");
        resolve(l.slist_free_all, "curl_slist_free_all");
        resolve(l.mime_init, "curl_mime_init");
        resolve(l.mime_addpart, "curl_mime_addpart");
        resolve(l.mime_data, "curl_mime_data");
        resolve(l.mime_type, "curl_mime_type");
        resolve(l.mime_encoder, "curl_mime_encoder");
        resolve(l.mime_subparts, "curl_mime_subparts");
        resolve(l.mime_headers, "curl_mime_headers");
        resolve(l.mime_filename, "curl_mime_filename");
        resolve(l.mime_free, "curl_mime_free");
        // The library stays open for the rest of the run: its handles may be in use on a worker.
        l.loaded = complete && l.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return l;
    }();
    return library;
}

struct CurlAttachment
{
    QByteArray data;
    QByteArray type;
    QByteArray name;
};

// Everything the worker needs, copied off the event loop's objects.
struct CurlJob
{
    QByteArray scheme;
    QByteArray host;
    QByteArray port;
    QByteArray user;
    QByteArray password;
    QByteArray caPem;
    QByteArray mailFrom;
    QByteArray rcpt;
    QList<QByteArray> headers;
    QByteArray plain;
    QByteArray html;
    QList<CurlAttachment> attachments;
    // libcurl expects long for both limits. The first covers only connecting, the second the whole
    // transfer including the connection; running out of either ends in CURLE_OPERATION_TIMEDOUT.
    long connectMs = 0;
    long totalMs = 0;
};

// Overwrites before releasing, since clear() alone would give the memory back with its contents
// still in it.
void wipe(QByteArray &bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

// One deleter for the four kinds of libcurl handle: the pointer's type picks the overload, and so
// the matching release function.
struct CurlDeleter
{
    void operator()(CURL *c) const { lib().easy_cleanup(c); }
    void operator()(CURLU *u) const { lib().url_cleanup(u); }
    void operator()(curl_mime *m) const { lib().mime_free(m); }
    void operator()(curl_slist *l) const { lib().slist_free_all(l); }
};
template <typename T> using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// Answers the head of the list, which is new when list is null. On failure libcurl answers null
// and leaves the old list as it was, so the result is checked before it replaces anything;
// deliver() catches the exception.
curl_slist *append(curl_slist *list, const QByteArray &line)
{
    curl_slist *next = lib().slist_append(list, line.constData());
    if (!next)
        throw std::bad_alloc();
    return next;
}

// How a delivery ended: libcurl's code and its own words (CURLE_OK: the server took the message).
struct Delivered
{
    CURLcode code = CURLE_OK;
    QString detail;
};

Delivered deliverOnce(CurlJob &job)
{
    // Declared before the libcurl handles and so destroyed after them; it clears the password on
    // every way out, early returns and exceptions included.
    struct Wipe
    {
        CurlJob &job;
        ~Wipe() { wipe(job.password); }
    } wipeOnExit{job};

    CurlPtr<CURL> curl(lib().easy_init());
    CurlPtr<CURLU> url(lib().url());
    if (!curl || !url)
        return {CURLE_FAILED_INIT, {}};
    // Each part goes through libcurl's own URL checks instead of being pasted into one string. A
    // refused part, such as an invalid host, ends the delivery before any connection is tried, and
    // the user gets the same text as for an unreachable server.
    for (const auto &[part, value] : {std::pair{CURLUPART_SCHEME, job.scheme}, std::pair{CURLUPART_HOST, job.host},
                                      std::pair{CURLUPART_PORT, job.port}}) {
        if (const CURLUcode rc = lib().url_set(url.get(), part, value.constData(), 0); rc != CURLUE_OK)
            return {CURLE_URL_MALFORMAT, QString::fromUtf8(lib().url_strerror(rc))};
    }

    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL *c = curl.get();
    lib().easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // libcurl keeps a pointer to the URL handle, and likewise to the recipient and header lists
    // below, without copying them: all must outlive easy_perform.
    lib().easy_setopt(c, CURLOPT_CURLU, url.get());
    lib().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, which act on the whole process and do not
    // suit a worker thread.
    lib().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // With the plain smtp scheme this demands the upgrade to TLS before login; a server that does
    // not offer it ends in CURLE_USE_SSL_FAILED, not in an unencrypted session.
    lib().easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    lib().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to carry the name of the host; the option above only
    // checks its chain of authorities.
    lib().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Exactly the authorities the rest of the program trusts, not libcurl's own store.
    lib().easy_setopt(c, CURLOPT_CAINFO, nullptr);
    lib().easy_setopt(c, CURLOPT_CAPATH, nullptr);
    // CURL_BLOB_COPY makes libcurl take its own copy, so this local descriptor need not outlive
    // the call.
    curl_blob ca{job.caPem.data(), size_t(job.caPem.size()), CURL_BLOB_COPY};
    lib().easy_setopt(c, CURLOPT_CAINFO_BLOB, &ca);
    lib().easy_setopt(c, CURLOPT_USERNAME, job.user.constData());
    lib().easy_setopt(c, CURLOPT_PASSWORD, job.password.constData());
    lib().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, job.connectMs);
    lib().easy_setopt(c, CURLOPT_TIMEOUT_MS, job.totalMs);
    lib().easy_setopt(c, CURLOPT_MAIL_FROM, job.mailFrom.constData());

    CurlPtr<curl_slist> rcpt(append(nullptr, job.rcpt));
    lib().easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_slist *headerList = nullptr;
    for (const QByteArray &h : std::as_const(job.headers)) {
        headerList = append(headerList, h);
    }
    CurlPtr<curl_slist> headers(headerList);
    lib().easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    // The message is an outer multipart holding one multipart/alternative part with both bodies,
    // followed by one part per attachment.
    CurlPtr<curl_mime> mime(lib().mime_init(c));
    curl_mime *alternative = lib().mime_init(c);
    // The order matters: in multipart/alternative the preferred version comes last, so mail
    // readers that can show HTML choose it over the plain text.
    for (const auto &[body, type] :
         {std::pair{&job.plain, "text/plain; charset=UTF-8"}, std::pair{&job.html, "text/html; charset=UTF-8"}}) {
        curl_mimepart *part = lib().mime_addpart(alternative);
        lib().mime_data(part, body->constData(), size_t(body->size()));
        lib().mime_type(part, type);
        lib().mime_encoder(part, "quoted-printable");
    }
    curl_mimepart *bodies = lib().mime_addpart(mime.get());
    lib().mime_subparts(bodies, alternative); // the message owns it from here
    lib().mime_type(bodies, "multipart/alternative");
    // The final 1 hands the header list to the part, which frees it; wrapping it in a CurlPtr as
    // well would free it twice.
    lib().mime_headers(bodies, append(nullptr, "Content-Disposition: inline"), 1);
    for (const CurlAttachment &a : std::as_const(job.attachments)) {
        curl_mimepart *part = lib().mime_addpart(mime.get());
        // The explicit size lets attachments contain zero bytes, which would otherwise end the
        // data early.
        lib().mime_data(part, a.data.constData(), size_t(a.data.size()));
        lib().mime_type(part, a.type.constData());
        lib().mime_filename(part, a.name.constData());
        lib().mime_encoder(part, "base64");
    }
    lib().easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode rc = lib().easy_perform(c);
    // The buffer starts zeroed, so detail is simply empty when libcurl wrote nothing.
    return {rc, QString::fromUtf8(errorBuffer).trimmed()};
}

// Runs on a worker thread.
Delivered deliver(CurlJob job)
{
    try {
        return deliverOnce(job);
    } catch (const std::exception &) {
        // An exception becomes a result code here, so send() handles it like any other failed
        // delivery.
        return {CURLE_OUT_OF_MEMORY, {}};
    }
}

// What a failed delivery says to the user: what happened and what to do, as a source text the
// screen translates (libcurl's own words are English and say neither).
QString failureText(const Delivered &delivered, const QString &host, const QString &recipient)
{
    const VlValues server{{u"servidor"_s, vlOutsideValue(host, 64)}};
    switch (delivered.code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_URL_MALFORMAT:
        return vlSourceText(u"Não foi possível ligar ao servidor de e-mail {servidor}. Verifique a ligação à rede e "
                            u"tente de novo; se continuar, peça a quem gere o programa que confirme o servidor de "
                            u"e-mail da empresa."_s,
                            server);
    case CURLE_OPERATION_TIMEDOUT:
        return vlSourceText(u"O servidor de e-mail {servidor} não respondeu a tempo. Tente de novo daqui a pouco."_s,
                            server);
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return vlTrNoop(u"O servidor de e-mail recusou a conta de envio da empresa. Peça a quem gere o programa que "
                        u"confirme o utilizador e a palavra-passe do e-mail da empresa."_s);
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return vlSourceText(u"Não foi possível estabelecer uma ligação segura ao servidor de e-mail {servidor}, e sem "
                            u"ela o e-mail não é enviado. Peça a quem gere o programa que confirme a segurança do "
                            u"e-mail da empresa."_s,
                            server);
    // libcurl uses this one code for refused commands and for a broken connection, so the start of
    // detail tells them apart: "RCPT failed: 550" blames the recipient's address.
    case CURLE_SEND_ERROR:
        // The server's refusal of the recipient or of the sender, by libcurl's fixed words.
        if (delivered.detail.startsWith("RCPT failed"_L1))
            return vlSourceText(u"O servidor de e-mail não aceitou o endereço {destinatario}. Verifique o endereço "
                                u"e tente de novo."_s,
                                {{u"destinatario"_s, recipient}});
        if (delivered.detail.startsWith("MAIL failed"_L1))
            return vlTrNoop(u"O servidor de e-mail não aceitou o remetente da empresa. Peça a quem gere o programa "
                            u"que confirme o e-mail da empresa."_s);
        [[fallthrough]];
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return vlTrNoop(u"A ligação ao servidor de e-mail caiu durante o envio. Tente de novo."_s);
    // Also reached by CURLE_FAILED_INIT and CURLE_OUT_OF_MEMORY, the codes deliverOnce and deliver
    // produce themselves.
    default:
        return vlTrNoop(u"O servidor de e-mail não aceitou a mensagem. Tente de novo; se voltar a acontecer, peça "
                        u"ajuda a quem gere o programa."_s);
    }
}

// Accepts only printable characters, 0x20 to 0x7e: a tab or another control character answers
// false, an empty text true.
bool isAscii(const QString &text)
{
    for (const QChar ch : text)
        if (ch.unicode() > 0x7e || ch.unicode() < 0x20)
            return false;
    return true;
}

// A line break inside a header value would begin a new header line. The characters are removed,
// not replaced: "a\r\nb" becomes "ab".
QString withoutLineBreaks(const QString &text)
{
    QString out = text;
    out.remove(u'\r');
    out.remove(u'\n');
    return out;
}

// Supplies the right-hand side of the Message-ID; an address without an @ gives localhost.
QByteArray domainOf(const QString &address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    return at < 0 ? QByteArray("localhost") : address.mid(at + 1).toLatin1();
}

} // namespace

QByteArray CurlSmtpMailClient::_encodeHeaderText(const QString &text)
{
    const QString clean = withoutLineBreaks(text);
    if (isAscii(clean))
        return clean.toLatin1();
    // Encoded words of at most 75 characters, never splitting a character.
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        // Decoders drop the blank between two neighbouring encoded words, so it does not show up
        // in the text.
        if (!out.isEmpty())
            out += ' ';
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < clean.size();) {
        // A surrogate pair is one character in two UTF-16 units and must be converted together;
        // either half alone has no valid UTF-8 form.
        const qsizetype n = clean[i].isHighSurrogate() && i + 1 < clean.size() ? 2 : 1;
        const QByteArray bytes = clean.mid(i, n).toUtf8();
        // 45 bytes give 60 Base64 characters, and the 12 of the wrapper make 72; 46 bytes would
        // already need 64 and reach 76. Thirty "é" of 2 bytes each split into words of 22 and 8
        // characters.
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk += bytes;
        i += n;
    }
    flush();
    return out;
}

QByteArray CurlSmtpMailClient::_mailbox(const QString &name, const QString &address)
{
    const QByteArray angle = '<' + address.toLatin1() + '>';
    const QString clean = withoutLineBreaks(name).trimmed();
    if (clean.isEmpty())
        return angle;
    // Encoded words are not recognised inside quotes, so such a name goes out unquoted.
    if (!isAscii(clean))
        return _encodeHeaderText(clean) + ' ' + angle;
    QByteArray quoted = clean.toLatin1();
    // Backslashes first: in the other order, the backslash just added before a quote would be
    // doubled and the quote would end the name early.
    quoted.replace("\\", "\\\\");
    quoted.replace("\"", "\\\"");
    return '"' + quoted + "\" " + angle;
}

QCoro::Task<> CurlSmtpMailClient::send(SmtpSettings settings, MailMessage message)
{
    if (!lib().loaded)
        throw SmtpException(u"Não foi possível carregar o componente de e-mail da aplicação. Reinstale a aplicação."_s);

    CurlJob job;
    job.scheme = settings.implicitTls ? "smtps" : "smtp";
    job.host = settings.host.trimmed().toUtf8();
    job.port = QByteArray::number(settings.port);
    job.user = settings.user.toUtf8();
    job.password = settings.password.toUtf8();
    // The job holds the password from here, so the coroutine's own copy is overwritten at once.
    settings.password.fill(u'\0');
    settings.password.clear();
    // The authorities Qt's sockets trust: the system store and what the program added.
    try {
        job.caPem = VlNetwork::backend().trustedCaPem();
    } catch (const VlNetworkUnavailable &) {
        throw SmtpException(VlNetworkUnavailable::text());
    }
    // These two form the SMTP envelope, which decides the delivery; the From and To headers below
    // are what the reader sees.
    job.mailFrom = '<' + message.fromAddress.toLatin1() + '>';
    job.rcpt = '<' + message.to.toLatin1() + '>';
    // 64 random bits and the time in milliseconds, both in hexadecimal, keep the identifiers of
    // separate messages apart.
    const QByteArray messageId = QByteArray::number(QRandomGenerator::system()->generate64(), 16) + '.' +
                                 QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 16);
    job.headers = {
        "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1(),
        "From: " + _mailbox(message.fromName, message.fromAddress),
        "To: " + _mailbox({}, message.to),
        "Subject: " + _encodeHeaderText(message.subject),
        "Message-ID: <" + messageId + '@' + domainOf(message.fromAddress) + '>',
        "X-Mailer: Velmora Desk",
    };
    job.plain = message.plainBody.toUtf8();
    job.html = message.htmlBody.toUtf8();
    for (const MailAttachment &a : std::as_const(message.attachments))
        job.attachments.append({a.data, a.contentType.toLatin1(), a.fileName.toUtf8()});
    job.connectMs = long(VlTimings::current().smtpConnect.count());
    job.totalMs = long(VlTimings::current().smtpSend.count());

    const QString host = settings.host.trimmed();
    // The job is moved, so it must not be read afterwards; the failure text takes its host from
    // settings instead.
    QFuture<Delivered> running = QtConcurrent::run(deliver, std::move(job));
    // The coroutine is suspended here while the event loop keeps running, and the worker touches
    // only the job it was given.
    const Delivered delivered = co_await running;
    if (delivered.code != CURLE_OK)
        throw SmtpException(failureText(delivered, host, message.to));
}
