/*
 * Carries out POS.Entry reads, inserts and commits as one checked exchange. The three actions only
 * fill a request; _request then validates it, draws a ComId, builds the envelope, posts it at most
 * twice and has the reply matched against what was sent. The ComId and the normalised table link
 * the two ends: both go into the envelope and both must come back in the acknowledgement. No state
 * is kept between requests.
 */
#include "pos_temporary_service.h"

#include "classic_pos_repository.h"
#include "pos_entry_xml.h"
#include "pos_errors.h"
#include "pos_service.h"
#include "shared_functions.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The message names the field and the refused value, for example "Valor inválido em quantity: 0".
PosArgumentException invalidArgument(const QString &name, const QString &value)
{
    return PosArgumentException(name, value, u"Valor inválido em "_s + name + u": "_s + value);
}

} // namespace

QString PosTemporaryService::normalizeTable(const QString &text)
{
    static const QRegularExpression digits(u"^[0-9]{1,6}$"_s);
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        throw PosFormatException(u"Mesa/comanda deve ter até 6 dígitos numéricos."_s);
    // Six digits at most always fit an int, so the conversion cannot overflow. "007" becomes "7"
    // and "000" becomes "0".
    return QString::number(trimmed.toInt());
}

QString PosTemporaryService::checkRequest(const PosEntryRequest &request)
{
    const QString table = normalizeTable(request.table);
    const QString &operation = request.operation;
    // The comparison is case-sensitive: "read" is refused. The table was checked first, so a bad
    // table is reported ahead of a bad operation.
    if (operation != u"Read"_s && operation != u"Insert"_s && operation != u"Commit"_s)
        throw invalidArgument(u"operation"_s, operation);
    // Command and quantity are checked for inserts only; a read or commit sends whatever the
    // request holds, normally the defaults.
    if (operation == u"Insert"_s) {
        const QString &command = request.command;
        if (command != u"I"_s && command != u"E"_s && command != u"R"_s)
            throw invalidArgument(u"command"_s, command);
        // "R" skips the range check, so its quantity goes out as given, even 0.
        if (command != u"R"_s && (request.quantity < 1 || request.quantity > 999999))
            throw invalidArgument(u"quantity"_s, QString::number(request.quantity));
    }
    return table;
}

QString PosTemporaryService::buildEnvelope(const GlobalData &data, const PosEntryRequest &request, const QString &comId)
{
    // Checked here too because this method can be called without _request, and because the
    // envelope needs the normalised table.
    const QString table = checkRequest(request);
    // The ComId is also sent as RequestId. A quantity of 3 goes as "3.000", while price and
    // discount go as the caller wrote them.
    return PosEntryXml::compactEnvelope(data.sessionId(), comId,
                                        {{u"Action"_s, u"POS.Entry"_s},
                                         {u"Version"_s, u"1.0"_s},
                                         {u"Query"_s, request.operation},
                                         {u"Empresa"_s, data.company()},
                                         {u"User"_s, data.user()},
                                         {u"Table"_s, table},
                                         {u"Command"_s, request.command},
                                         {u"Reference"_s, request.reference.trimmed()},
                                         {u"Quantity"_s, QString::number(request.quantity) + u".000"_s},
                                         {u"Price"_s, request.price},
                                         {u"Discount"_s, request.discount},
                                         {u"Position"_s, request.position},
                                         {u"RequestId"_s, comId}});
}

QCoro::Task<std::optional<QString>>
PosTemporaryService::postWithSingleRetry(std::optional<QString> address, QString envelope, std::shared_ptr<bool> resent)
{
    // The transport answers nothing for a time-out as for any failed exchange, and, these being
    // the entry's and the card's writes, for an error status whose body does not refuse them.
    SharedFunctions transport;
    auto first = transport.soapPostWrite(SharedFunctions::mobSoapAction(), envelope, address);
    std::optional<QString> reply = co_await std::move(first);
    // Any reply ends the exchange, even an empty text; only a missing one leads to the resend.
    if (reply)
        co_return reply;
    // Set before the second send, so the flag holds even if that send raises or gets no reply
    // either.
    if (resent)
        *resent = true;
    auto second = transport.soapPostWrite(SharedFunctions::mobSoapAction(), envelope, address);
    reply = co_await std::move(second);
    co_return reply;
}

PosTemporaryResult PosTemporaryService::parseResponse(const QString &reply, const QString &comId, const QString &table,
                                                      const QString &operation)
{
    // A lost reply arrives here as an empty text, so both cases end in the same error.
    if (reply.trimmed().isEmpty())
        throw PosFormatException(u"Sem confirmação da entrada pelo servidor."_s);
    // A refusal says why in the server's words, before the acknowledgement it lacks is looked for.
    ClassicPosRepository::requireNotRefused(reply);
    const auto found = PosEntryXml::findAcknowledgements(
        reply, u"PosEntry"_s,
        {u"Resposta POS.Entry demasiado aninhada."_s, u"O Vuvo_Dud devolveu um erro na entrada."_s});
    // Two acknowledgements are refused just like none, since neither case tells which one answers
    // this request.
    if (found.size() != 1)
        throw PosFormatException(u"O servidor não confirmou o contrato POS.Entry."_s);
    const auto &ack = found.first();
    // The table must match in its normalised form: a request for "007" is sent as "7" and needs
    // "7" back. These checks come before the operation check, so that one only ever judges an
    // answer to this request.
    if (ack.child(u"Entry_Contract"_s) != u"1"_s || ack.child(u"Status"_s) != u"OK"_s ||
        ack.child(u"ComId"_s) != comId || ack.child(u"Table"_s) != table)
        throw PosFormatException(u"A confirmação POS.Entry não corresponde ao pedido."_s);
    // An answer to this very request that names another operation says what the server did
    // instead: not what was asked.
    if (ack.child(u"Entry_Operation"_s) != operation)
        throw PosEntryOtherOperationException(u"A confirmação POS.Entry não corresponde ao pedido."_s);
    // A missing list is an error, but an empty one is valid and gives a result without rows.
    if (!ack.lines)
        throw PosFormatException(u"Resposta POS.Entry sem lista de linhas."_s);
    // One row without a reference or line number rejects the whole reply, so callers never get a
    // partial list.
    for (const auto &row : *ack.lines) {
        if (row.value(u"Referencia"_s).isEmpty() || row.value(u"Numero_Linha_Documento"_s).isEmpty())
            throw PosFormatException(u"Resposta POS.Entry contém uma linha inválida."_s);
    }
    return PosTemporaryResult(operation, *ack.lines);
}

QCoro::Task<PosTemporaryResult> PosTemporaryService::_request(GlobalData data, PosEntryRequest request)
{
    // Everything is checked before a ComId is spent or a byte is sent.
    const QString table = checkRequest(request);
    // One ComId serves the whole request: both sends carry it and the reply is matched against it.
    const QString comId = PosService::newComId(data);
    const QString envelope = buildEnvelope(data, request, comId);
    // Shared so that the flag set inside the posting coroutine can be read here afterwards.
    const auto resent = std::make_shared<bool>(false);
    const auto reply = co_await postWithSingleRetry(PosService::_apiOverride(data), envelope, resent);
    try {
        co_return parseResponse(reply.value_or(QString()), comId, table, request.operation);
    } catch (const PosEntryOtherOperationException &) {
        // Said of the resend, it leaves the first send, whose answer was lost, unknown.
        if (*resent)
            throw PosFormatException(u"A confirmação POS.Entry não corresponde ao pedido."_s);
        // Reached only when the first send was answered, so the reply speaks of the only send
        // made.
        throw;
    }
}

QCoro::Task<PosTemporaryResult> PosTemporaryService::readTemporary(GlobalData data, QString table, QString position)
{
    // Command, quantity, price and discount keep their defaults, which still go into the envelope.
    PosEntryRequest request;
    request.table = table;
    request.operation = u"Read"_s;
    request.position = position;
    co_return co_await _request(std::move(data), std::move(request));
}

QCoro::Task<PosTemporaryResult> PosTemporaryService::insertTemporary(QString command, GlobalData data, QString table,
                                                                     QString position, int quantity, QString reference,
                                                                     QString price, QString discount)
{
    PosEntryRequest request;
    request.table = table;
    request.operation = u"Insert"_s;
    request.position = position;
    request.command = command;
    request.quantity = quantity;
    request.reference = reference;
    request.price = price;
    request.discount = discount;
    co_return co_await _request(std::move(data), std::move(request));
}

QCoro::Task<PosTemporaryResult> PosTemporaryService::commitTemporary(GlobalData data, QString table, QString position)
{
    // The request names only the table and position and carries no line data of its own.
    PosEntryRequest request;
    request.table = table;
    request.operation = u"Commit"_s;
    request.position = position;
    co_return co_await _request(std::move(data), std::move(request));
}
