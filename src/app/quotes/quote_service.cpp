/*
 * Turns a quote operation's name and fields into one call on VelmoraService and, where wanted,
 * reads the JSON object out of the reply. Reads and writes differ only in the flag that call() and
 * write() hand to send(), which builds the options and runs the request; payload() and
 * writePayload() then pass the rows to payloadOf(). Failures reach the awaiting caller as
 * exceptions. linesXml() stands apart: it makes no call and only turns tab-separated text into
 * XML.
 */
#include "quotes/quote_service.h"

#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_format_exception.h"

#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

QuoteService::QuoteService(VelmoraService *service, VelmoraSession session)
    : _service(service), _session(std::move(session))
{}

QCoro::Task<VelmoraRows> QuoteService::call(QString operation, VelmoraFields fields) const
{
    return send(std::move(operation), std::move(fields), false);
}

QCoro::Task<VelmoraRows> QuoteService::write(QString operation, VelmoraFields fields) const
{
    return send(std::move(operation), std::move(fields), true);
}

QCoro::Task<VelmoraRows> QuoteService::send(QString operation, VelmoraFields fields, bool write) const
{
    // The service is held by a QPointer, so it reads as null once the service has been destroyed;
    // the caller then gets a connection error instead of a call through a dangling pointer.
    if (!_service)
        throw VelmoraException::connection();
    // Copies: the client and session outlive nothing of this call's caller.
    QPointer<VelmoraService> service = _service;
    const VelmoraSession session = _session;
    auto options = VelmoraExecuteOptions().withFields(std::move(fields)).withEmptyFields().asWrite(write);
    auto sending = service->execute(session, u"Quote."_s + operation, std::move(options));
    co_return co_await std::move(sending);
}

QCoro::Task<QJsonObject> QuoteService::payload(QString operation, VelmoraFields fields) const
{
    const VelmoraRows rows = co_await call(std::move(operation), std::move(fields));
    co_return payloadOf(rows);
}

QCoro::Task<QJsonObject> QuoteService::writePayload(QString operation, VelmoraFields fields) const
{
    auto writing = write(std::move(operation), std::move(fields));
    const VelmoraRows rows = co_await std::move(writing);
    co_return payloadOf(rows);
}

// Rows after the first non-empty Payload are not looked at. A JSON array or a bare value is
// refused just like text that does not parse.
QJsonObject QuoteService::payloadOf(const VelmoraRows &rows)
{
    for (const VelmoraRow &row : rows) {
        const QString text = row.value(u"Payload"_s);
        // Blanks count as a value: a payload of spaces fails to decode rather than being skipped.
        if (text.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        // A payload that does not decode is no JSON object either; the parser's English words
        // would say nothing more to the user.
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            throw VlFormatException(u"Payload: não é um objeto JSON."_s);
        return doc.object();
    }
    // Reached when there are no rows or when each Payload is empty. A write sent through
    // writePayload() therefore counts as confirmed only if its reply carries an object.
    throw VelmoraException(u"O servidor não confirmou a operação."_s, QString(VelmoraErrorCode::ServiceError));
}

QString QuoteService::linesXml(const QString &lines)
{
    static const char *const names[] = {"Referencia", "Descricao", "Quantidade", "Altura", "Largura", "Preco", "Caixa"};
    QString xml = u"<Linhas>"_s;
    for (const QString &line : lines.split(u'\n')) {
        // Only the test is trimmed, not the line, so leading empty fields keep their positions. A
        // line of nothing but tabs counts as blank.
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() < 6)
            throw VelmoraException(u"Linha de orçamento inválida."_s, QString(VelmoraErrorCode::ServiceError));
        xml += u"<Linha>"_s;
        for (int i = 0; i < 7; ++i) {
            // The first six elements take fields 0 to 5 in order, while Caixa comes from field 10.
            // A line of 6 to 10 fields gets Caixa 0; with 11 or more, fields 6 to 9 are passed
            // over.
            const QString value = i < 6 ? fields.at(i) : (fields.size() >= 11 ? fields.at(10) : u"0"_s);
            const QString name = QString::fromLatin1(names[i]);
            xml += u'<' + name + u'>' + VelmoraService::xmlText(value) + u"</"_s + name + u'>';
        }
        xml += u"</Linha>"_s;
    }
    return xml + u"</Linhas>"_s;
}
