#include "shared_functions.h"

#include "foundation/runtime/vl_timings.h"
#include "foundation/service/reply_size_cap.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_request_watch.h"
#include "foundation/settings/config_service.h"
#include "pos_close_reply.h"
#include "pos_error.h"
#include "pos_session_expired_exception.h"
#include "pos_session_navigation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

using namespace Qt::StringLiterals;

QString SharedFunctions::serviceNamespace()
{
    // The back-office has one namespace: the one the sign-in and the workspace speak.
    return VelmoraConfig::serviceNamespace();
}

QString SharedFunctions::mobSoapAction()
{
    return serviceNamespace() + u"Mob"_s;
}

std::optional<QUrl> SharedFunctions::normalizeApiUri(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http"_s && scheme != u"https"_s)
        return std::nullopt;
    url.setScheme(u"https"_s);
    QString path = url.path().trimmed();
    if (!path.toLower().endsWith(u"/service.asmx"_s)) {
        if (path.endsWith(u'/'))
            path.chop(1);
        path += u"/service.asmx"_s;
    }
    url.setPath(path);
    return url;
}

QString SharedFunctions::_compactXml(const QString &text)
{
    static const QRegularExpression betweenTags(u">\\s+<"_s);
    QString compact = text.trimmed();
    compact.replace(betweenTags, u"><"_s);
    return compact;
}

namespace {

// Decodes the body with the charset the reply names; Latin-1 when it names none (or one we cannot decode).
QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    static const QRegularExpression charsetPattern(u"charset\\s*=\\s*\"?([^\";\\s]+)"_s,
                                                   QRegularExpression::CaseInsensitiveOption);
    const auto match = charsetPattern.match(QString::fromLatin1(contentType));
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromLatin1(body);
}

} // namespace

QCoro::Task<std::optional<QUrl>> SharedFunctions::_configuredApiUri()
{
    std::optional<AppConfig> config;
    try {
        config = co_await ConfigService().load();
    } catch (const std::exception &) {
        // The transport never raises for a failed exchange: an unreadable store means no address.
        co_return std::nullopt;
    }
    if (!config)
        co_return std::nullopt;
    co_return normalizeApiUri(config->apiUrl());
}

QCoro::Task<std::optional<QString>> SharedFunctions::soapPost(QString soapAction, QString envelope,
                                                              std::optional<QString> address,
                                                              std::optional<std::chrono::milliseconds> timeout)
{
    auto exchanging = _exchange(std::move(soapAction), std::move(envelope), std::move(address), timeout, false);
    const std::optional<Answer> answer = co_await std::move(exchanging);
    if (!answer || (answer->status != 200 && answer->body.trimmed().isEmpty()))
        co_return std::nullopt;
    co_return answer->body;
}

QCoro::Task<std::optional<QString>> SharedFunctions::soapPostWrite(QString soapAction, QString envelope,
                                                                   std::optional<QString> address,
                                                                   std::optional<std::chrono::milliseconds> timeout)
{
    auto exchanging = soapPostWriteAnswer(std::move(soapAction), std::move(envelope), std::move(address), timeout);
    const std::optional<Answer> answer = co_await std::move(exchanging);
    if (!answer)
        co_return std::nullopt;
    co_return answer->body;
}

QCoro::Task<std::optional<SharedFunctions::Answer>>
SharedFunctions::soapPostWriteAnswer(QString soapAction, QString envelope, std::optional<QString> address,
                                     std::optional<std::chrono::milliseconds> timeout)
{
    auto exchanging = _exchange(std::move(soapAction), std::move(envelope), std::move(address), timeout, true);
    std::optional<Answer> answer = co_await std::move(exchanging);
    if (!answer || (answer->status != 200 && !PosCloseReply::refuses(answer->body)))
        co_return std::nullopt;
    co_return answer;
}

QCoro::Task<std::optional<SharedFunctions::Answer>>
SharedFunctions::_exchange(QString soapAction, QString envelope, std::optional<QString> address,
                           std::optional<std::chrono::milliseconds> timeout, bool write)
{
    std::optional<QUrl> target;
    if (address)
        target = normalizeApiUri(*address);
    else
        target = co_await _configuredApiUri();
    if (!target)
        co_return std::nullopt;

    const QByteArray body = _compactXml(envelope).toUtf8();
    VlHttpRequest request;
    request.method = "POST";
    request.url = *target;
    request.headers = {
        {"SOAPAction", soapAction.toUtf8()}, {"Content-Type", "text/xml; charset=utf-8"}, {"Connection", "close"}};
    request.body = body;
    request.sendOnce = true;
    VlRequestWatch::sent(body, write);
    // Never followed: a redirect would take the envelope (or, as a GET, its answer) to another
    // host. A 3xx is no answer, which the close settles by reading.
    request.redirects = VlHttpRequest::Redirects::Manual;

    const auto limit = timeout.value_or(VlTimings::current().posRequest);
    // A client of its own for each request: having said "Connection: close", a request may not
    // leave its connection to the next one, which would go out on a socket the server may have
    // closed already, with a body that cannot be sent again. The client goes on every path.
    const std::unique_ptr<VlNetworkClient, void (*)(VlNetworkClient *)> client(
        new VlNetworkClient(QCoreApplication::instance()), [](VlNetworkClient *c) {
            c->abortAll();
            c->deleteLater();
        });
    VlNetworkReply *reply = nullptr;
    try {
        reply = client->send(request);
    } catch (const VlNetworkUnavailable &e) {
        // Like any exchange that could not go out: no answer.
        qWarning().noquote() << e.message();
        co_return std::nullopt;
    }
    const std::shared_ptr<bool> tooLarge = vlCapReplySize(reply);
    QTimer::singleShot(limit, reply, [reply] { reply->abort(); });
    if (!reply->isFinished()) {
        auto ending = vlAwaitReply(reply);
        co_await std::move(ending);
    }

    const std::optional<int> statusValue = reply->status();
    // Connection, TLS, proxy and protocol failures, a cut body and the time-out all answer nothing;
    // only the errors that merely mirror an HTTP status keep the body.
    const int error = reply->error();
    if (*tooLarge || !statusValue || (error > 0 && error < 200) || (error > 300 && error < 400))
        co_return std::nullopt;
    const int status = *statusValue;
    if (status >= 300 && status < 400)
        co_return std::nullopt;
    const QString text = decodeBody(reply->readAll(), reply->rawHeader("Content-Type"));

    if (PosError::responseHasExpiredSession(text)) {
        co_await PosSessionNavigation::warnAndReturnToLogin();
        throw PosSessionExpiredException();
    }
    co_return Answer{status, text};
}
