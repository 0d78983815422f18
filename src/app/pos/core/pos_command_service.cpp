/*
 * Looks up or registers a command card on the server and answers the name and phone it holds. The
 * public coroutines read and registerCard differ only in the operation word and both run through
 * _request. That checks the input, takes a ComId, builds the envelope, posts it and hands the
 * reply to parseResponse. The normalised card number and the ComId form the thread between the two
 * halves: what the envelope carried must come back unchanged in the acknowledgement. No state is
 * kept between calls, and every failure found here is thrown as a PosFormatException.
 */
#include "pos_command_service.h"

#include "classic_pos_repository.h"
#include "pos_entry_xml.h"
#include "pos_errors.h"
#include "pos_service.h"
#include "pos_temporary_service.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxNameLength = 50;

QString checkedTable(const QString &cardNumber, const QString &name, const QString &phone)
{
    // Length is counted after trimming and in UTF-16 units, so 50 letters pass, 51 throw, and a
    // character outside the basic plane, such as an emoji, counts as two.
    if (name.trimmed().size() > maxNameLength || phone.trimmed().size() > maxNameLength)
        throw PosFormatException(u"Nome e telefone permitem até 50 caracteres."_s);
    return PosTemporaryService::normalizeTable(cardNumber);
}

} // namespace

QString PosCommandService::buildEnvelope(const GlobalData &data, const QString &cardNumber, const QString &operation,
                                         const QString &name, const QString &phone, const QString &comId,
                                         QString *table)
{
    // The checks run here as well as in _request, so a caller that uses this method directly gets
    // the same limits. They come before `table` is written, so a throw leaves the caller's string
    // untouched.
    const QString normalized = checkedTable(cardNumber, name, phone);
    if (table)
        *table = normalized;
    // The ComId goes out twice, as the attribute of the xml element and as RequestId. Name and
    // Phone are present even when empty, as in a Read.
    return PosEntryXml::compactEnvelope(data.sessionId(), comId,
                                        {{u"Action"_s, u"POS.Command"_s},
                                         {u"Version"_s, u"1.0"_s},
                                         {u"Query"_s, operation},
                                         {u"Table"_s, normalized},
                                         {u"Name"_s, name.trimmed()},
                                         {u"Phone"_s, phone.trimmed()},
                                         {u"RequestId"_s, comId}});
}

// `table` must be the normalised number, as buildEnvelope answers it, because it is compared
// literally with the Table the server echoes.
PosCommandRegistration PosCommandService::parseResponse(const QString &reply, const QString &comId,
                                                        const QString &table, const QString &operation)
{
    if (reply.trimmed().isEmpty())
        throw PosFormatException(u"Sem resposta ao registo da comanda."_s);
    // Runs before the search so that a refusal is raised as one, not as a missing acknowledgement.
    ClassicPosRepository::requireNotRefused(reply);
    const auto found = PosEntryXml::findAcknowledgements(
        reply, u"PosCommand"_s, {u"Resposta POS.Command inválida."_s, u"O servidor recusou o registo da comanda."_s});
    // None means the server did not answer with a PosCommand element; two or more leave open which
    // one belongs to this request. Both throw.
    if (found.size() != 1)
        throw PosFormatException(u"O servidor não suporta o registo da comanda."_s);
    const auto &ack = found.first();
    // The comparisons are exact, including case. An absent child reads as empty, so a reply
    // without Status or Command_Contract fails here too.
    if (ack.child(u"Command_Contract"_s) != u"1"_s || ack.child(u"Status"_s) != u"OK"_s ||
        ack.child(u"ComId"_s) != comId || ack.child(u"Operation"_s) != operation || ack.child(u"Table"_s) != table)
        throw PosFormatException(u"A confirmação da comanda não corresponde ao pedido."_s);
    // Only Register needs a Talao; a Read is accepted without one.
    if (operation == u"Register"_s && ack.child(u"Talao"_s).isEmpty())
        throw PosFormatException(u"O servidor não confirmou o talão da comanda."_s);
    // The values are the server's, not the ones sent, so the caller sees what is really held for
    // the card.
    return {ack.child(u"Name"_s), ack.child(u"Phone"_s)};
}

// The parameters are taken by value because they must outlive the suspension at co_await, when a
// caller's temporaries may be gone.
QCoro::Task<PosCommandRegistration> PosCommandService::_request(GlobalData data, QString cardNumber, QString operation,
                                                                QString name, QString phone)
{
    // Checked before a ComId is spent or anything is sent.
    const QString table = checkedTable(cardNumber, name, phone);
    const QString comId = PosService::newComId(data);
    const QString envelope = buildEnvelope(data, cardNumber, operation, name, phone, comId);
    const auto reply = co_await PosTemporaryService::postWithSingleRetry(PosService::_apiOverride(data), envelope);
    // A missing reply becomes an empty string, which parseResponse turns into its "Sem resposta"
    // error.
    co_return parseResponse(reply.value_or(QString()), comId, table, operation);
}

QCoro::Task<PosCommandRegistration> PosCommandService::read(GlobalData data, QString cardNumber)
{
    co_return co_await _request(std::move(data), std::move(cardNumber), u"Read"_s, QString(), QString());
}

QCoro::Task<PosCommandRegistration> PosCommandService::registerCard(GlobalData data, QString cardNumber, QString name,
                                                                    QString phone)
{
    co_return co_await _request(std::move(data), std::move(cardNumber), u"Register"_s, std::move(name),
                                std::move(phone));
}
