#include "curl_smtp_mail_client.h"

#include "foundation/runtime/vl_timings.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtConcurrent/QtConcurrentRun>

#include <curl/curl.h>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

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
    long connectMs = 0;
    long totalMs = 0;
};

void wipe(QByteArray &bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

struct CurlDeleter
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
    void operator()(CURLU *u) const { curl_url_cleanup(u); }
    void operator()(curl_mime *m) const { curl_mime_free(m); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
template <typename T> using CurlPtr = std::unique_ptr<T, CurlDeleter>;

curl_slist *append(curl_slist *list, const QByteArray &line)
{
    curl_slist *next = curl_slist_append(list, line.constData());
    if (!next)
        throw std::bad_alloc();
    return next;
}

QString deliverOnce(CurlJob &job)
{
    struct Wipe
    {
        CurlJob &job;
        ~Wipe() { wipe(job.password); }
    } wipeOnExit{job};

    CurlPtr<CURL> curl(curl_easy_init());
    CurlPtr<CURLU> url(curl_url());
    if (!curl || !url)
        return u"libcurl could not be initialised"_s;
    for (const auto &[part, value] : {std::pair{CURLUPART_SCHEME, job.scheme}, std::pair{CURLUPART_HOST, job.host},
                                      std::pair{CURLUPART_PORT, job.port}}) {
        if (const CURLUcode rc = curl_url_set(url.get(), part, value.constData(), 0); rc != CURLUE_OK)
            return QString::fromUtf8(curl_url_strerror(rc));
    }

    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_CURLU, url.get());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Exactly the authorities the rest of the program trusts, not libcurl's own store.
    curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    curl_blob ca{job.caPem.data(), size_t(job.caPem.size()), CURL_BLOB_COPY};
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &ca);
    curl_easy_setopt(c, CURLOPT_USERNAME, job.user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, job.password.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, job.connectMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, job.totalMs);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, job.mailFrom.constData());

    CurlPtr<curl_slist> rcpt(append(nullptr, job.rcpt));
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_slist *headerList = nullptr;
    for (const QByteArray &h : std::as_const(job.headers)) {
        headerList = append(headerList, h);
    }
    CurlPtr<curl_slist> headers(headerList);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    CurlPtr<curl_mime> mime(curl_mime_init(c));
    curl_mime *alternative = curl_mime_init(c);
    for (const auto &[body, type] :
         {std::pair{&job.plain, "text/plain; charset=UTF-8"}, std::pair{&job.html, "text/html; charset=UTF-8"}}) {
        curl_mimepart *part = curl_mime_addpart(alternative);
        curl_mime_data(part, body->constData(), size_t(body->size()));
        curl_mime_type(part, type);
        curl_mime_encoder(part, "quoted-printable");
    }
    curl_mimepart *bodies = curl_mime_addpart(mime.get());
    curl_mime_subparts(bodies, alternative); // the message owns it from here
    curl_mime_type(bodies, "multipart/alternative");
    curl_mime_headers(bodies, append(nullptr, "Content-Disposition: inline"), 1);
    for (const CurlAttachment &a : std::as_const(job.attachments)) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        curl_mime_data(part, a.data.constData(), size_t(a.data.size()));
        curl_mime_type(part, a.type.constData());
        curl_mime_filename(part, a.name.constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK)
        return {};
    const QString detail = QString::fromUtf8(errorBuffer).trimmed();
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : detail;
}

// Runs on a worker thread. Answers the client's error text, empty when the server took the message.
QString deliver(CurlJob job)
{
    try {
        return deliverOnce(job);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

// The authorities Qt's sockets trust: the system store and what the program added.
QByteArray trustedCaPem()
{
    QList<QSslCertificate> all = QSslConfiguration::systemCaCertificates();
    for (const QSslCertificate &cert : QSslConfiguration::defaultConfiguration().caCertificates())
        if (!all.contains(cert))
            all.append(cert);
    QByteArray pem;
    for (const QSslCertificate &cert : std::as_const(all))
        pem += cert.toPem();
    return pem;
}

bool isAscii(const QString &text)
{
    for (const QChar ch : text)
        if (ch.unicode() > 0x7e || ch.unicode() < 0x20)
            return false;
    return true;
}

QString withoutLineBreaks(const QString &text)
{
    QString out = text;
    out.remove(u'\r');
    out.remove(u'\n');
    return out;
}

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
        if (!out.isEmpty())
            out += ' ';
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < clean.size();) {
        const qsizetype n = clean[i].isHighSurrogate() && i + 1 < clean.size() ? 2 : 1;
        const QByteArray bytes = clean.mid(i, n).toUtf8();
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
    if (!isAscii(clean))
        return _encodeHeaderText(clean) + ' ' + angle;
    QByteArray quoted = clean.toLatin1();
    quoted.replace("\\", "\\\\");
    quoted.replace("\"", "\\\"");
    return '"' + quoted + "\" " + angle;
}

QCoro::Task<> CurlSmtpMailClient::send(SmtpSettings settings, MailMessage message)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    CurlJob job;
    job.scheme = settings.implicitTls ? "smtps" : "smtp";
    job.host = settings.host.trimmed().toUtf8();
    job.port = QByteArray::number(settings.port);
    job.user = settings.user.toUtf8();
    job.password = settings.password.toUtf8();
    settings.password.fill(u'\0');
    settings.password.clear();
    job.caPem = trustedCaPem();
    job.mailFrom = '<' + message.fromAddress.toLatin1() + '>';
    job.rcpt = '<' + message.to.toLatin1() + '>';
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

    QFuture<QString> running = QtConcurrent::run(deliver, std::move(job));
    const QString error = co_await running;
    if (!error.isEmpty())
        throw SmtpException(error);
}
