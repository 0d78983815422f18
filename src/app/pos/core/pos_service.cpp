#include "pos_service.h"

#include "entities/customer_document_policy.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_timings.h"
#include "pos_close_attempt_store.h"
#include "pos_envelope.h"
#include "pos_errors.h"
#include "shared_functions.h"

#include <QRegularExpression>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {

int &comIdCounter()
{
    static int counter = 0;
    return counter;
}

void checkCreditNote(const QString &documentType, const QString &originType, const QString &originSeries,
                     const QString &originNumber, const QString &reason)
{
    const QString type = documentType.trimmed().toUpper();
    if (type != u"DB"_s && type != u"NC"_s)
        return;
    const QString origin = originType.trimmed().toUpper();
    if ((origin != u"VB"_s && origin != u"RC"_s) || originSeries.trimmed().isEmpty() ||
        originNumber.trimmed().isEmpty() || reason.trimmed().isEmpty())
        throw PosFormatException(u"CREDIT_NOTE_REFERENCE_REQUIRED"_s);
}

} // namespace

QString PosService::newComId(const GlobalData &data)
{
    int &counter = comIdCounter();
    counter = (counter + 1) % 1000;
    const QDateTime now = VlClock::current().now().toLocalTime();
    QString session;
    for (QChar c : data.sessionId()) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            session += c;
    }
    session = session.right(12);
    if (session.isEmpty())
        session = u"0"_s;
    // The clock gives milliseconds; the system clock adds the microseconds below them.
    const auto systemMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
    const qint64 micros = qint64(now.time().msec()) * 1000 + systemMicros % 1000;
    return session + now.toString(u"yyyyMMddHHmmss"_s) + QString::number(micros).rightJustified(6, u'0') +
           QString::number(counter).rightJustified(3, u'0');
}

QString PosService::_formatMesa(const QString &text)
{
    static const QRegularExpression digits(u"^[0-9]{1,6}$"_s);
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        throw PosFormatException(u"Mesa/comanda inválida. Use um número entre 0 e 999999."_s);
    return QString::number(trimmed.toInt());
}

std::optional<QString> PosService::_apiOverride(const GlobalData &data)
{
    const QString address = data.apiUrl().trimmed();
    if (address.isEmpty())
        return std::nullopt;
    const auto url = SharedFunctions::normalizeApiUri(address);
    if (!url)
        return std::nullopt;
    return url->toString();
}

QCoro::Task<std::optional<QString>> PosService::closePOS(GlobalData data, PosCloseRequest request)
{
    if (!CustomerDocumentPolicy::canIssue(request.documentType, request.contribuinte))
        throw PosFormatException(u"TAX_ID_REQUIRED"_s);
    checkCreditNote(request.documentType, request.originDocumentType, request.originSeries, request.originNumber,
                    request.reason);
    const QString type = request.documentType.trimmed().toUpper();
    PosEnvelopeWriter writer(data.sessionId(), newComId(data), true);
    writer.element(u"Action"_s, u"POS.Close"_s)
        .element(u"Version"_s, u"1.0"_s)
        .element(u"Query"_s, request.ticket)
        .element(u"Doc_Type"_s, request.documentType)
        .element(u"Serie"_s, request.series)
        .element(u"Payment_Type"_s, request.paymentType)
        .element(u"Amount"_s, request.amount)
        .element(u"Contribuinte"_s, request.contribuinte)
        .element(u"Nome"_s, request.name)
        .element(u"Telefone"_s, QString())
        .element(u"Email"_s, request.email);
    if (type == u"DB"_s || type == u"NC"_s) {
        writer.element(u"Original_Doc_Type"_s, request.originDocumentType.trimmed().toUpper())
            .element(u"Serial"_s, request.originSeries)
            .element(u"Number"_s, request.originNumber)
            .element(u"Raison"_s, request.reason);
    }
    co_return co_await SharedFunctions().soapPost(SharedFunctions::mobSoapAction(), writer.finish(),
                                                  _apiOverride(data), VlTimings::current().posCloseRequest);
}

QCoro::Task<std::optional<PosPartialCloseAck>> PosService::partialClosePOS(GlobalData data,
                                                                          PosPartialCloseRequest request,
                                                                          QString scope)
{
    if (!CustomerDocumentPolicy::canIssue(request.documentType, request.contribuinte))
        throw PosFormatException(u"TAX_ID_REQUIRED"_s);
    request.table = _formatMesa(request.table);

    auto lastComId = std::make_shared<QString>();
    const std::optional<QString> address = _apiOverride(data);
    // A named task: g++ 12 destroys a temporary awaited task twice when its result initialises
    // a variable and the task throws.
    auto sending = PosCloseAttemptStore::send(
        data, request.ticket, scope,
        [request, lastComId](const QString &comId, const QString &sessionId) {
            *lastComId = comId;
            return PosPartialCloseContract::buildSoapEnvelope(request, comId, sessionId);
        },
        [data] { return newComId(data); },
        [address](QString body) -> QCoro::Task<std::optional<QString>> {
            co_return co_await SharedFunctions().soapPost(SharedFunctions::mobSoapAction(), body, address,
                                                          VlTimings::current().posCloseRequest);
        },
        [](const QString &text, const QString &comId) {
            try {
                PosPartialCloseContract::parseAck(text, comId);
                return true;
            } catch (const std::exception &) {
                return false;
            }
        });
    const QString reply = co_await std::move(sending);
    if (reply.trimmed().isEmpty())
        co_return std::nullopt;
    co_return PosPartialCloseContract::parseAck(reply, *lastComId);
}
