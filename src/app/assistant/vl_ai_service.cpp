/*
 * Talks to the assistant over HTTP: payload() turns a session and a prompt into a JSON body,
 * _send() posts it and waits, and an Exchange in the coroutine's frame gathers the reply from the
 * network signals. Exchange first judges the status and headers, then cuts a streamed body into
 * lines or collects a whole one, and finish() turns what was gathered into one VlAiResponse or one
 * stored failure. Two timers bound the wait, one until the headers come and one between lines.
 * Ratings take a separate path through feedback(), which posts a SOAP envelope under a single time
 * limit and looks only at whether it was accepted.
 */
#include "assistant/vl_ai_service.h"

#include "foundation/localisation/vl_translations.h"
#include "foundation/network/vl_network.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_format_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <chrono>

using namespace Qt::StringLiterals;

#ifndef VELMORA_AI_ENDPOINT
#define VELMORA_AI_ENDPOINT "https://assistant.velmora.example:9000/"
#endif
#ifndef VELMORA_AI_RATING_ENDPOINT
#define VELMORA_AI_RATING_ENDPOINT "https://assistant.velmora.example/service.asmx"
#endif

namespace VlAiConfig {
namespace {
QUrl configured(const char *variable, const char *builtIn)
{
    // Only an https address may replace the built-in one.
    const QUrl url(qEnvironmentVariable(variable), QUrl::StrictMode);
    if (url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty())
        return url;
    return QUrl(QString::fromUtf8(builtIn));
}
} // namespace

QUrl endpoint()
{
    // Read once, at the first call: changing the environment variable later in the same run has no
    // effect.
    static const QUrl url = configured("VELMORA_AI_ENDPOINT", VELMORA_AI_ENDPOINT);
    return url;
}

QUrl ratingEndpoint()
{
    static const QUrl url = configured("VELMORA_AI_RATING_ENDPOINT", VELMORA_AI_RATING_ENDPOINT);
    return url;
}
} // namespace VlAiConfig

namespace {
const QString InvalidAnswer = u"O serviço IA devolveu uma resposta inválida."_s;

// Microseconds since the system clock's epoch, as decimal digits. Used as the x-request-id of a
// question and as the ComId of a rating.
QString micros()
{
    return QString::number(qint64(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count()));
}

// QJsonDocument writes only arrays and objects, so the text is wrapped in a one-element array and
// the two brackets are cut off again. The quotes and escapes stay: a"b becomes ["a\"b"] and then
// "a\"b" with its outer quotes.
QByteArray jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Checked before each send because the constructor accepts addresses that never went through
// configured(). A refusal is reported as an unreachable assistant, with nothing sent.
bool usable(const QUrl &url)
{
    return url.isValid() && url.scheme().compare("https"_L1, Qt::CaseInsensitive) == 0 && !url.host().isEmpty();
}

// The library missing is told as what it is, not as an unreachable assistant.
VlNetworkReply *sendOrFail(VlNetworkClient *client, const VlHttpRequest &request)
{
    try {
        return client->send(request);
    } catch (const VlNetworkUnavailable &) {
        throw VlAiException(VlNetworkUnavailable::text());
    }
}

// QChar::isSpace() covers neither the byte order mark U+FEFF nor the record separator U+001E that
// opens each record of a JSON text sequence; left in place, either would stand before the JSON and
// spoil its parsing.
bool isSpaceOrMark(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF) || c == QChar(0x1E);
}

// One streamed or whole exchange with the assistant; lives in the coroutine's frame.
struct Exchange
{
    bool stream = false;
    bool headersSeen = false;
    VlAiService::StatusListener onStatus;
    // Bytes not yet cut into lines. They stay undecoded because a chunk may end in the middle of a
    // UTF-8 character.
    QByteArray pending;
    // Streamed lines as they came, kept so that finish() can read the reply as one text when no
    // line gave an answer object.
    QString buffer;
    // The latest object that was not a status; a later one replaces it.
    std::optional<QJsonObject> answer;
    // Counts what was read over the whole reply, since pending shrinks as lines are consumed and
    // could not show the total.
    qint64 received = 0;
    std::exception_ptr failure;
    std::optional<VlAiResponse> result;
    QTimer headerLimit;
    QTimer lineLimit;

    void fail(VlNetworkReply *reply, std::exception_ptr error)
    {
        // The first failure wins. Aborting ends the reply with an error of its own, and without
        // this check a time-out could be replaced by a later failure.
        if (!failure)
            failure = std::move(error);
        headerLimit.stop();
        lineLimit.stop();
        // Queued: aborting from inside the reply's own signal confuses Qt's bookkeeping.
        if (reply->isRunning())
            QMetaObject::invokeMethod(reply, &VlNetworkReply::abort, Qt::QueuedConnection);
    }

    // Called from metaDataChanged, readyRead and finish(), whichever comes first; headersSeen
    // makes the checks run once.
    void headers(VlNetworkReply *reply)
    {
        if (headersSeen)
            return;
        const std::optional<int> status = reply->status();
        // Without a status the flag stays unset, so the next signal tries again; if there is still
        // none in finish(), the assistant counts as unreachable.
        if (!status)
            return;
        headersSeen = true;
        headerLimit.stop();
        if (*status != 200) {
            fail(reply, std::make_exception_ptr(VlAiException(vlSourceText(u"O serviço IA respondeu com HTTP {p0}."_s,
                                                                           {{u"p0"_s, QString::number(*status)}}))));
            return;
        }
        const std::optional<qint64> length = reply->contentLength();
        // A declared length above the limit is refused before the body is read. A reply that
        // declares none is caught by the received count instead.
        if (length && *length > VlAiMaxReplyBytes) {
            fail(reply, std::make_exception_ptr(VlAiException(InvalidAnswer)));
            return;
        }
        const QString type = QString::fromLatin1(reply->rawHeader("content-type")).toLower();
        // The reply's own type decides how it is read, whatever was asked for: "text/event-stream;
        // charset=utf-8" is cut into lines, "application/json" is collected whole.
        stream = type.contains("ndjson"_L1) || type.contains("json-seq"_L1) || type.contains("event-stream"_L1) ||
                 type.contains("text/plain"_L1);
        // Streamed: the limit runs between lines; whole: it bounds the whole body.
        lineLimit.start(VlTimings::current().aiLine);
    }

    void line(const QString &raw)
    {
        // Stored before trimming and before the early returns below, so the fallback text also
        // holds lines that gave no object.
        buffer += raw + u'\n';
        qsizetype from = 0;
        while (from < raw.size() && isSpaceOrMark(raw.at(from)))
            ++from;
        QString text = raw.mid(from);
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        text = vlAiWithoutDataPrefix(text);
        // "data: [DONE]" has lost its prefix here and is skipped like a blank line; the end of the
        // reply, not this mark, ends the exchange.
        if (text.isEmpty() || text == "[DONE]"_L1)
            return;
        const auto object = VlAiResponse::decodeLine(text);
        if (!object)
            return;
        // Progress notes go to the listener and never become the answer, even when one is the last
        // line of the stream.
        if (VlAiResponse::isStatus(*object)) {
            const QString note = VlAiResponse::textFrom(*object);
            if (!note.isEmpty() && onStatus) {
                try {
                    onStatus(note);
                } catch (...) {
                    // A listener's failure never ends the answer.
                }
            }
            return;
        }
        answer = *object;
    }

    // Hands on every complete line; at the end, the rest as the last line.
    void lines(VlNetworkReply *reply, bool atEnd)
    {
        // Each pass takes one line off the front of pending. Lines may end in LF, CR or CR LF, and
        // several can arrive in one chunk.
        while (!failure) {
            qsizetype cut = -1;
            for (qsizetype i = 0; i < pending.size(); ++i)
                if (pending.at(i) == '\n' || pending.at(i) == '\r') {
                    cut = i;
                    break;
                }
            qsizetype next = 0;
            if (cut < 0) {
                // An unfinished line waits for more bytes; at the end of the reply it is taken as
                // it is, since the last line may lack a terminator.
                if (!atEnd || pending.isEmpty())
                    return;
                cut = pending.size();
                next = cut;
            } else if (pending.at(cut) == '\r') {
                // If "a\r" and "\nb" arrive in separate chunks, cutting at once would leave the
                // line feed behind as an extra empty line.
                if (cut + 1 == pending.size() && !atEnd)
                    return; // a line feed may follow in the next bytes
                // For "a\r\nb" cut is 1 and next is 3, so both terminator bytes go; for "a\rb"
                // next is 2.
                next = cut + (cut + 1 < pending.size() && pending.at(cut + 1) == '\n' ? 2 : 1);
            } else {
                next = cut + 1;
            }
            // Stateless makes a character broken off at the end of the line an error instead of
            // something kept for the next call.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder(QByteArrayView(pending).first(cut));
            if (decoder.hasError()) {
                fail(reply, std::make_exception_ptr(VlFormatException(InvalidAnswer)));
                return;
            }
            // The decoded text is a copy, so the bytes can go before line() runs.
            pending.remove(0, next);
            // Restarted for blank lines and status notes too, so a long answer may take as long as
            // it needs while lines keep coming.
            lineLimit.start(VlTimings::current().aiLine);
            line(text);
        }
    }

    // Runs once the reply has ended and its signals are disconnected. Leaves either failure or
    // result set, which _send() relies on.
    void finish(VlNetworkReply *reply)
    {
        headerLimit.stop();
        lineLimit.stop();
        if (failure)
            return;
        // A reply that had already finished may never have delivered its signals, so the headers
        // are judged here if they were not before.
        headers(reply);
        if (failure)
            return;
        // Comes after headers(), so a status other than 200 is reported with its number although
        // the network layer may also flag it as an error.
        if (reply->error() != VlNetError::NoError || !headersSeen) {
            failure = std::make_exception_ptr(VlAiTransportError(false));
            return;
        }
        try {
            // Takes the bytes no readyRead handler read; they count towards the size limit as
            // well.
            const QByteArray rest = reply->readAll();
            received += rest.size();
            if (received > VlAiMaxReplyBytes)
                throw VlAiException(InvalidAnswer);
            pending += rest;
            if (stream) {
                lines(reply, true);
                if (failure)
                    return;
                // The last answer object is used if there was one; otherwise all the lines
                // together are read as one body.
                result = answer ? VlAiResponse::fromJson(*answer) : VlAiResponse::fromBody(buffer);
            } else {
                QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                const QString text = decoder(pending);
                if (decoder.hasError())
                    throw VlFormatException(InvalidAnswer);
                result = VlAiResponse::fromBody(text);
            }
        } catch (...) {
            // Kept instead of thrown, so that _send() can release the reply before it rethrows.
            failure = std::current_exception();
        }
        pending.clear();
    }
};
} // namespace

VlAiService::VlAiService(QString serviceAddress, QObject *parent, QUrl endpoint, QUrl ratingEndpoint)
    : QObject(parent), _client(new VlNetworkClient(this)), _serviceAddress(std::move(serviceAddress)),
      _endpoint(std::move(endpoint)), _ratingEndpoint(std::move(ratingEndpoint))
{}

VlAiService::~VlAiService() = default;

// Finds the column "nivel" in the session row whatever its case; empty when the row has none.
QString VlAiService::accessLevel(const VelmoraSession &session)
{
    for (const auto &[name, value] : session.row())
        if (name.toLower() == "nivel"_L1)
            return value.trimmed();
    return {};
}

// The interface language comes before the access language. Portuguese is split by the row's
// "pais": "PT" with "BR" gives "pt-br", with another country or none "pt-pt". Codes not handled
// here go on in lower case, and an empty one becomes "pt-pt".
QString VlAiService::language(const VelmoraSession &session)
{
    const QString code = session.interfaceLanguage().value_or(session.accessLanguage()).trimmed().toLower();
    if (code == "pt"_L1 || code == "pt-pt"_L1) {
        for (const auto &[name, value] : session.row())
            if (name.toLower() == "pais"_L1)
                return value.toLower() == "br"_L1 ? u"pt-br"_s : u"pt-pt"_s;
        return u"pt-pt"_s;
    }
    if (code == "br"_L1 || code == "pt-br"_L1)
        return u"pt-br"_s;
    if (code == "es"_L1 || code == "es-es"_L1)
        return u"es-es"_s;
    return code.isEmpty() ? u"pt-pt"_s : code;
}

QByteArray VlAiService::payload(const VelmoraSession &session, const QString &prompt, const QString &model,
                                bool command, const QString &module, const QString &program) const
{
    if (session.sessionId().trimmed().isEmpty() || session.company().trimmed().isEmpty() ||
        session.user().trimmed().isEmpty())
        throw VlFormatException(u"Sessão IA incompleta. Volte a iniciar sessão."_s);
    // A list and not a QJsonObject, which would sort the members by name. With command set, the
    // module and program arguments are ignored in favour of "Geral" and "Command".
    const QList<std::pair<const char *, QString>> members = {
        {"prompt", prompt},
        {"empresa", session.company()},
        {"sessao", session.sessionId()},
        {"user", session.user()},
        {"nivel", accessLevel(session)},
        {"programa", command ? u"Command"_s : program},
        {"modulo", command ? u"Geral"_s : module},
        {"modelo", model},
        {"lingua", language(session)},
        {"quem", u"Quiliro"_s},
        {"servidor", QUrl(_serviceAddress).host()},
    };
    QByteArray body = "{";
    for (const auto &[name, value] : members) {
        if (body.size() > 1)
            body += ',';
        // The names are fixed plain literals and need no escaping; the values go through
        // jsonString().
        body += '"' + QByteArray(name) + "\":" + jsonString(value);
    }
    return body + '}';
}

// The arguments are taken by value because the coroutine may still need them after the caller's
// own have gone.
QCoro::Task<VlAiResponse> VlAiService::ask(VelmoraSession session, QString prompt, QString model, QString module,
                                           QString program, StatusListener onStatus)
{
    const QByteArray body = payload(session, prompt, model, false, module, program);
    co_return co_await _send(body, true, std::move(onStatus));
}

// Sent as an ordinary prompt, not with the command flag, so the caller's module and program go
// along. The answer is dropped, but a failure still reaches the caller.
QCoro::Task<> VlAiService::clearHistory(VelmoraSession session, QString model, QString module, QString program)
{
    const QByteArray body = payload(session, u"command clear history"_s, model, false, module, program);
    co_await _send(body);
}

QCoro::Task<QStringList> VlAiService::topQuestions(VelmoraSession session, QString model)
{
    const QByteArray body = payload(session, u"command select_top_perguntas"_s, model, true);
    const VlAiResponse answer = co_await _send(body);
    co_return parseTopQuestions(answer.text);
}

// Sends one body and waits for its answer. The order matters: signals are connected before
// waiting, disconnected before finish(), and the reply is released before a failure is rethrown.
QCoro::Task<VlAiResponse> VlAiService::_send(QByteArray body, bool stream, StatusListener onStatus)
{
    if (!usable(_endpoint))
        throw VlAiTransportError(false);
    VlHttpRequest request;
    request.method = "POST";
    request.url = _endpoint;
    request.headers = {{"Content-Type", "application/json"}, {"x-request-id", micros().toLatin1()}};
    // Only asks for a streamed answer; Exchange::headers() settles from the content type whether
    // one came.
    if (stream)
        request.headers.append({QByteArrayLiteral("x-ai-stream"), QByteArrayLiteral("1")});
    request.body = body;
    request.sendOnce = true;
    // A redirect would carry the session to another address: a 3xx fails like any other status.
    request.redirects = VlHttpRequest::Redirects::Manual;
    // The reply may be destroyed while the coroutine waits; the QPointer shows that afterwards,
    // which the raw pointer r cannot.
    QPointer<VlNetworkReply> reply = sendOrFail(_client, request);

    Exchange exchange;
    exchange.onStatus = std::move(onStatus);
    exchange.headerLimit.setSingleShot(true);
    exchange.lineLimit.setSingleShot(true);
    VlNetworkReply *r = reply;
    // Both timers end the exchange the same way. The handlers hold a reference to exchange, so it
    // must outlive their connections.
    const auto timedOut = [&exchange, r] { exchange.fail(r, std::make_exception_ptr(VlAiTransportError(true))); };
    QObject::connect(&exchange.headerLimit, &QTimer::timeout, r, timedOut);
    QObject::connect(&exchange.lineLimit, &QTimer::timeout, r, timedOut);
    QObject::connect(r, &VlNetworkReply::metaDataChanged, r, [&exchange, r] { exchange.headers(r); });
    QObject::connect(r, &VlNetworkReply::readyRead, r, [&exchange, r] {
        // Data may be announced before the headers were looked at, and the body must not be read
        // until status and type are known.
        exchange.headers(r);
        if (exchange.failure || !exchange.headersSeen)
            return;
        const QByteArray bytes = r->readAll();
        exchange.received += bytes.size();
        if (exchange.received > VlAiMaxReplyBytes) {
            exchange.fail(r, std::make_exception_ptr(VlAiException(InvalidAnswer)));
            return;
        }
        exchange.pending += bytes;
        // A whole body just grows in pending; finish() decodes it in one piece.
        if (exchange.stream)
            exchange.lines(r, false);
    });
    exchange.headerLimit.start(VlTimings::current().aiHeaders);

    // A finished reply gives no further signal to wait for.
    if (!r->isFinished()) {
        auto ending = vlAwaitReply(r);
        co_await std::move(ending);
    }
    if (!reply)
        throw VlAiTransportError(false);
    // Released at once: a long answer is not kept past this call.
    QObject::disconnect(r, nullptr, nullptr, nullptr);
    exchange.finish(r);
    r->deleteLater();
    if (exchange.failure)
        std::rethrow_exception(exchange.failure);
    // Filled whenever failure is empty, because finish() sets one or the other.
    co_return std::move(*exchange.result);
}

// Nests the rating as real elements inside <job>, not as escaped text; the element values pass
// through VelmoraService::xmlText().
QByteArray VlAiService::feedbackEnvelope(const VelmoraSession &session, const QString &answer,
                                         const QString &correction, bool liked, const QString &module,
                                         const QString &program, const QString &question, const QString &comId)
{
    const auto element = [](const char *name, const QString &value) -> QString {
        const QString n = QString::fromLatin1(name);
        return u'<' + n + u'>' + VelmoraService::xmlText(value) + u"</"_s + n + u'>';
    };
    // A blank correction means the answer itself is the ideal one, so "Ideal" then repeats
    // "Resposta".
    const QString ideal = correction.trimmed().isEmpty() ? answer : correction;
    const QString xml = u"<xml ComId=\""_s + comId + u"\">"_s + element("Action", u"IA.PUT_QUESTION"_s) +
                        element("Empresa", session.company()) + element("Pergunta", question) +
                        element("Resposta", answer) + element("Ideal", ideal) + element("Programa", program) +
                        element("Modulo", module) + element("Nivel", accessLevel(session)) +
                        element("Like", liked ? u"1"_s : u"0"_s) + element("Utilizador", session.user()) + u"</xml>"_s;
    const QString envelope =
        u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><Mob xmlns=\""_s +
        VelmoraConfig::serviceNamespace() + u"\">"_s + element("Session", session.sessionId()) + u"<job>"_s + xml +
        u"</job></Mob></soap:Body></soap:Envelope>"_s;
    return envelope.toUtf8();
}

// One timer covers the whole request here, as no lines arrive that could renew it.
QCoro::Task<> VlAiService::feedback(VelmoraSession session, QString answer, QString correction, bool liked,
                                    QString module, QString program, QString question)
{
    const QString refused = u"Não foi possível guardar a avaliação da resposta."_s;
    if (!usable(_ratingEndpoint))
        throw VlAiTransportError(false);
    const QByteArray body = feedbackEnvelope(session, answer, correction, liked, module, program, question, micros());
    VlHttpRequest request;
    request.method = "POST";
    request.url = _ratingEndpoint;
    request.headers = {{"Content-Type", "text/xml; charset=utf-8"},
                       {"SOAPAction", (VelmoraConfig::serviceNamespace() + u"Mob"_s).toUtf8()}};
    request.body = body;
    request.sendOnce = true;
    request.redirects = VlHttpRequest::Redirects::Manual;
    QPointer<VlNetworkReply> reply = sendOrFail(_client, request);
    const std::shared_ptr<bool> tooLarge = vlCapReplySize(reply, VlAiMaxReplyBytes);
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    VlNetworkReply *r = reply;
    // The flag is set before abort(), which ends the reply; the code after the wait can then tell
    // a time-out from a lost connection.
    QObject::connect(&limit, &QTimer::timeout, r, [&timedOut, r] {
        timedOut = true;
        r->abort();
    });
    limit.start(VlTimings::current().aiRating);
    if (!r->isFinished()) {
        auto ending = vlAwaitReply(r);
        co_await std::move(ending);
    }
    limit.stop();
    if (!reply)
        throw VlAiTransportError(false);
    r->deleteLater();
    if (timedOut)
        throw VlAiTransportError(true);
    const int status = r->status().value_or(0);
    // No status means no answer came, unless the size cap was hit, which is reported as a refused
    // rating below.
    if (status == 0 && !*tooLarge)
        throw VlAiTransportError(false);
    const QByteArray text = r->readAll();
    // A fault inside a reply with status 200 also counts as refused; SOAP 1.1 writes faultstring
    // without a prefix even where Fault has one.
    if (*tooLarge || status != 200 || text.contains("<faultstring>") || text.contains("<Fault>"))
        throw VlAiException(refused);
}
