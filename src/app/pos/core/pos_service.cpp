/*
 * Builds the SOAP request of each point-of-sale action, posts it and hands back the raw reply. A
 * method checks and trims its arguments first, lists the elements in the order they are written,
 * and passes them to one shared sender, which adds the session, a message id, the action and its
 * version. Full closes have their own envelope, because they carry tax and credit note rules;
 * partial closes take theirs from their contract. Reads and most writes return the reply unjudged.
 * Ticket edits and table joins also require it to confirm the change, and throw otherwise.
 */
#include "pos_service.h"

#include "classic_pos_repository.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_timings.h"
#include "pos/core/customer_document_policy.h"
#include "pos_close_attempt_store.h"
#include "pos_close_reply.h"
#include "pos_close_uncertain_exception.h"
#include "pos_document_reference.h"
#include "pos_envelope.h"
#include "pos_errors.h"
#include "pos_fiscal_parser.h"
#include "shared_functions.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <chrono>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Hands out a reference, so that newComId advances the one count shared by every id of the
// process.
int &comIdCounter()
{
    static int counter = 0;
    return counter;
}

// Throws unless a DB or NC names the document it corrects: an origin of type VB or RC, with
// series, number and reason all non-blank. Other document types pass at once, whatever their
// origin fields hold. Types are compared trimmed and in upper case, so " nc " is checked as NC.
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

using Elements = QList<QPair<QString, QString>>;

// Whether an action changes the sale, so that an error status is never taken for its answer.
enum class Kind { read, write };

// Builds the envelope of one action (every value escaped by the writer) and posts it to the
// session's address, or the configured one.
QCoro::Task<std::optional<QString>> send(GlobalData data, QString comId, QString action, QString version,
                                         Elements elements, bool indented,
                                         std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                                         Kind kind = Kind::read)
{
    PosEnvelopeWriter writer(data.sessionId(), comId, indented);
    writer.element(u"Action"_s, action).element(u"Version"_s, version);
    for (const auto &[name, value] : std::as_const(elements))
        writer.element(name, value);
    // A local of the coroutine, so it lives in the coroutine's frame until the awaited post has
    // finished.
    SharedFunctions transport;
    if (kind == Kind::write)
        co_return co_await transport.soapPostWrite(SharedFunctions::mobSoapAction(), writer.finish(),
                                                   PosService::_apiOverride(data), timeout);
    co_return co_await transport.soapPost(SharedFunctions::mobSoapAction(), writer.finish(),
                                          PosService::_apiOverride(data), timeout);
}

// The usual way out for an action whose caller has no message id of its own. The id made here is
// not returned, so a method that must compare the id echoed in the reply calls send directly
// instead.
QCoro::Task<std::optional<QString>> sendIndented(GlobalData data, QString action, QString version, Elements elements,
                                                 std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                                                 Kind kind = Kind::read)
{
    // Taken before data is moved into send: the id is built from the session it holds.
    const QString comId = PosService::newComId(data);
    co_return co_await send(std::move(data), comId, std::move(action), std::move(version), std::move(elements), true,
                            timeout, kind);
}

// Blank text counts as missing. The text comes back trimmed, the fallback exactly as given.
QString orDefault(const QString &text, const QString &fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// The exact value the user typed with the given decimals, rounded half away from zero.
QString fixedDecimals(const mpq_class &value, int decimals)
{
    // Exact rational arithmetic, so no binary fraction can tip a half the wrong way. With two
    // decimals, 2.675 scales to 535/2; (535 * 2 + 2) / (2 * 2) is 1072 / 4 = 268, giving "2.68".
    // The integer division drops the remainder, which rounds correctly only because the sign was
    // taken off first. decimals must not be negative.
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(decimals));
    const mpq_class scaled = abs(value) * scale;
    mpz_class units = (scaled.get_num() * 2 + scaled.get_den()) / (scaled.get_den() * 2);
    // Padding to one digit more than the decimals keeps a zero before the point: 5 units with two
    // decimals become "005", then "0.05".
    QString digits = QString::fromStdString(units.get_str()).rightJustified(decimals + 1, u'0');
    if (decimals > 0)
        digits.insert(digits.size() - decimals, u'.');
    // The sign returns only if something is left after rounding: -0.001 with two decimals gives
    // "0.00", not "-0.00".
    return (value < 0 && units != 0 ? u"-"_s : QString()) + digits;
}

// Works on the characters without converting them, so a long number cannot overflow. "007" is
// positive; "000", "+7" and empty text are not.
bool isPositiveInteger(const QString &text)
{
    static const QRegularExpression digits(u"^[0-9]+$"_s);
    if (!digits.match(text).hasMatch())
        return false;
    for (QChar c : text) {
        if (c != u'0')
            return true;
    }
    return false;
}

// Only the form is checked: a sign is allowed, and so is zero. Ticket numbers stay text
// throughout.
bool isInteger(const QString &text)
{
    static const QRegularExpression integer(u"^[-+]?[0-9]+$"_s);
    return integer.match(text).hasMatch();
}

// The fields of a reply that must confirm a request; an unreadable or missing reply has none.
PosFieldMap replyFields(const std::optional<QString> &reply)
{
    // The parser's exception is swallowed on purpose: with no fields the caller's confirmation
    // test fails, and the user gets that message instead of a parsing error.
    try {
        return PosFiscalParser::parseFields(reply.value_or(QString()));
    } catch (const PosFormatException &) {
        return {};
    }
}

// A field that is absent reads as empty text, so it can never equal the non-empty value a
// confirmation asks for.
QString field(const PosFieldMap &fields, const QString &name)
{
    return PosFiscalParser::_first(fields, {name}).value_or(QString());
}

// A copy, discount or join that the reply refuses (a fault, a failing status part: read as every
// sale write's reply is read) fails in the server's words, never its markup or a negative flag.
void failOnRefusal(const std::optional<QString> &reply)
{
    // A missing reply is not a refusal. It passes here and fails later, at the caller's
    // confirmation, for want of fields.
    if (reply && PosCloseReply::refuses(*reply))
        throw PosFormatException(ClassicPosRepository::refusalWords(*reply));
}

} // namespace

// Makes a message id from the end of the session, the local date and time, and a counter: at most
// 12 + 14 + 6 + 3 = 35 characters, all ASCII letters and digits. The counter keeps ids apart when
// two are made within the same microsecond.
QString PosService::newComId(const GlobalData &data)
{
    int &counter = comIdCounter();
    // Runs from 0 to 999 and starts again, so it always fits the three digits it is given.
    counter = (counter + 1) % 1000;
    const QDateTime now = VlClock::current().now().toLocalTime();
    QString session;
    for (QChar c : data.sessionId()) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            session += c;
    }
    // The end of the session is kept, after other characters were dropped. A session with no
    // letter or digit gives "0", so the id never lacks this part.
    session = session.right(12);
    if (session.isEmpty())
        session = u"0"_s;
    // The clock gives milliseconds; the system clock adds the microseconds below them.
    const auto systemMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // With 42 ms on the clock and 7 as the remainder of the system microseconds, this is 42007,
    // padded to "042007". The remainder stays below 1000, so it never spills into the
    // milliseconds.
    const qint64 micros = qint64(now.time().msec()) * 1000 + systemMicros % 1000;
    return session + now.toString(u"yyyyMMddHHmmss"_s) + QString::number(micros).rightJustified(6, u'0') +
           QString::number(counter).rightJustified(3, u'0');
}

// The one gate for table numbers: one to six digits once trimmed, or an exception. The trip
// through int drops leading zeros, so " 007 " becomes "7" and "000" becomes "0"; six digits always
// fit. Coroutines call it before sending, so a bad table issues no request, and the exception
// reaches whoever awaits the task.
QString PosService::_formatMesa(const QString &text)
{
    static const QRegularExpression digits(u"^[0-9]{1,6}$"_s);
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        throw PosFormatException(u"Mesa/comanda inválida. Use um número entre 0 e 999999."_s);
    return QString::number(trimmed.toInt());
}

// An address that is blank and one that cannot be normalised both give no override, so neither
// stops the request here.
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

// Builds the body of a full close without sending it. Both checks throw before anything is
// written, so a close that lacks its tax id or its credit note origin never gets an envelope.
QString PosService::closeEnvelope(const PosCloseRequest &request, const QString &comId, const QString &sessionId)
{
    if (!CustomerDocumentPolicy::canIssue(request.documentType, request.contribuinte))
        throw PosFormatException(u"TAX_ID_REQUIRED"_s);
    checkCreditNote(request.documentType, request.originDocumentType, request.originSeries, request.originNumber,
                    request.reason);
    // Used only to decide on the origin elements below; Doc_Type carries the request's own text,
    // neither trimmed nor raised to upper case.
    const QString type = request.documentType.trimmed().toUpper();
    PosEnvelopeWriter writer(sessionId, comId, true);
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
    // The same two types that checkCreditNote examines, so the origin type, series, number and
    // reason are known to be filled in here. Keep both tests in step: a type added only here would
    // go out with its origin unchecked.
    if (type == u"DB"_s || type == u"NC"_s) {
        writer.element(u"Original_Doc_Type"_s, request.originDocumentType.trimmed().toUpper())
            .element(u"Serial"_s, request.originSeries)
            .element(u"Number"_s, request.originNumber)
            .element(u"Raison"_s, request.reason);
    }
    return writer.finish();
}

// Posts a full close as a write, under the time limit set for closes rather than the default one.
// Each call makes a new message id and does not return it, so the caller cannot tie the reply to
// this attempt by id.
QCoro::Task<std::optional<QString>> PosService::closePOS(GlobalData data, PosCloseRequest request)
{
    const QString body = closeEnvelope(request, newComId(data), data.sessionId());
    co_return co_await SharedFunctions().soapPostWrite(SharedFunctions::mobSoapAction(), body, _apiOverride(data),
                                                       VlTimings::current().posCloseRequest);
}

// The same reading of a reply that failOnRefusal applies to edits and joins, so closes and edits
// agree on what a refusal is.
bool PosService::closeReplyHasError(const QString &reply)
{
    return PosCloseReply::refuses(reply);
}

// Puts off building the envelope until the message id and session are known. The request is
// captured by copy, so the function may outlive the caller's. The checks of closeEnvelope run at
// each call of the function, so their exceptions appear there and not here.
PosService::CloseBody PosService::closeBody(const PosCloseRequest &request)
{
    return [request](const QString &comId, const QString &sessionId) {
        return PosService::closeEnvelope(request, comId, sessionId);
    };
}

// Checks a partial close before its body is made, and returns the copy to use: its table is
// normalised, "012" becoming "12". The request passed in is left unchanged, so carry on with the
// result.
PosPartialCloseRequest PosService::partialCloseChecked(PosPartialCloseRequest request)
{
    if (!CustomerDocumentPolicy::canIssue(request.documentType, request.contribuinte))
        throw PosFormatException(u"TAX_ID_REQUIRED"_s);
    request.table = PosService::_formatMesa(request.table);
    return request;
}

// Captures a copy, as closeBody does, but does not run partialCloseChecked: the request goes to
// the contract exactly as given.
PosService::CloseBody PosService::partialCloseBody(const PosPartialCloseRequest &request)
{
    return [request](const QString &comId, const QString &sessionId) {
        return PosPartialCloseContract::buildSoapEnvelope(request, comId, sessionId);
    };
}

QCoro::Task<std::optional<QString>> PosService::getMesasAbertas(GlobalData data)
{
    Elements elements{{u"Query"_s, u"%"_s}};
    co_return co_await sendIndented(std::move(data), u"POS.Get"_s, u"0.1"_s, std::move(elements));
}

QCoro::Task<std::optional<QString>> PosService::getHistoricoUltimos50(GlobalData data)
{
    Elements elements{{u"Query"_s, u"%"_s}};
    co_return co_await sendIndented(std::move(data), u"POS.Get"_s, u"0.2"_s, std::move(elements));
}

// Shares its action, and without a command card its version, with getMesasAbertas; the query sets
// them apart. Table 12 is asked for as "-12", where "%" asks for all.
QCoro::Task<std::optional<QString>> PosService::getMesaTalao(GlobalData data, QString table, bool commandCard)
{
    const QString mesa = _formatMesa(table);
    Elements elements{{u"Query"_s, u"-"_s + mesa}};
    const QString version = commandCard ? u"0.3"_s : u"0.1"_s;
    auto sending = sendIndented(std::move(data), u"POS.Get"_s, version, std::move(elements));
    co_return co_await std::move(sending);
}

// Ticket and version are sent as given, with no check or trimming.
QCoro::Task<std::optional<QString>> PosService::getTalaoCompleto(GlobalData data, QString ticket, QString version)
{
    Elements elements{{u"Query"_s, ticket}};
    co_return co_await sendIndented(std::move(data), u"POS.Get"_s, version, std::move(elements));
}

// Here the table goes in its own element without the leading dash, and the query stays empty.
QCoro::Task<std::optional<QString>> PosService::getMesaLinhas(GlobalData data, QString table)
{
    const QString mesa = _formatMesa(table);
    Elements elements{{u"Query"_s, QString()}, {u"Table"_s, mesa}};
    co_return co_await sendIndented(std::move(data), u"POS.Lines"_s, u"1.0"_s, std::move(elements));
}

QCoro::Task<std::optional<QString>> PosService::vavAzeTables(GlobalData data)
{
    Elements elements{{u"Query"_s, u"%"_s}};
    co_return co_await sendIndented(std::move(data), u"POS.Tables"_s, u"1.0"_s, std::move(elements));
}

QCoro::Task<std::optional<QString>> PosService::vavAzeConfig(GlobalData data)
{
    Elements elements{{u"Query"_s, QString()}};
    co_return co_await sendIndented(std::move(data), u"POS.Config"_s, u"1.0"_s, std::move(elements));
}

// A blank entity is sent as "0"; an empty search text is sent as it is.
QCoro::Task<std::optional<QString>> PosService::searchProdutos(GlobalData data, QString entity, QString text)
{
    Elements elements{
        {u"Query"_s, text.trimmed()}, {u"Entity"_s, orDefault(entity, u"0"_s)}, {u"Reference"_s, QString()}};
    co_return co_await sendIndented(std::move(data), u"POS.ReadProduct"_s, u"2.0"_s, std::move(elements));
}

// Sent as a write. A missing or blank price or discount becomes "0" and a blank position "00", so
// those elements never go out empty. The quantity is not checked: zero or a negative number is
// sent as it stands.
QCoro::Task<std::optional<QString>> PosService::insertPOS(GlobalData data, QString command, QString table,
                                                          QString position, int quantity, QString reference,
                                                          QString version, std::optional<QString> price,
                                                          std::optional<QString> discount)
{
    const QString mesa = _formatMesa(table);
    Elements elements{{u"Query"_s, QString()},
                      {u"Command"_s, command.trimmed()},
                      {u"Reference"_s, reference.trimmed()},
                      {u"Quantity"_s, QString::number(quantity)},
                      {u"Price"_s, orDefault(price.value_or(QString()), u"0"_s)},
                      {u"Discount"_s, orDefault(discount.value_or(QString()), u"0"_s)},
                      {u"Table"_s, mesa},
                      {u"Position"_s, orDefault(position, u"00"_s)}};
    co_return co_await sendIndented(std::move(data), u"POS.Insert"_s, version, std::move(elements), std::nullopt,
                                    Kind::write);
}

// The caller may set its own time limit; without one the transport is given none. Only the table
// is validated, so an empty tax number is sent too.
QCoro::Task<std::optional<QString>> PosService::posVat(GlobalData data, QString entity, QString table, QString position,
                                                       QString ticket, QString vatNumber,
                                                       std::optional<std::chrono::milliseconds> timeout)
{
    const QString mesa = _formatMesa(table);
    Elements elements{{u"Query"_s, ticket.trimmed()},
                      {u"Table"_s, mesa},
                      {u"Position"_s, orDefault(position, u"00"_s)},
                      {u"VatNumber"_s, vatNumber.trimmed()},
                      {u"Entity"_s, entity.trimmed()}};
    co_return co_await sendIndented(std::move(data), u"Pos.Vat"_s, u"2.0"_s, std::move(elements), timeout, Kind::write);
}

// The ticket is sent twice, as Query and as Talao. The amount is already text and is not
// reformatted here, so the caller settles its decimals.
QCoro::Task<std::optional<QString>> PosService::addTalaoPaymentPOS(GlobalData data, PosInvoicePaymentPart part,
                                                                   QString ticket)
{
    Elements elements{{u"Query"_s, ticket},
                      {u"Talao"_s, ticket},
                      {u"Payment_Type"_s, part.typeCode},
                      {u"Amount"_s, part.amount},
                      {u"Method"_s, part.methodLabel}};
    co_return co_await sendIndented(std::move(data), u"POS.Payment.Add"_s, u"1.0"_s, std::move(elements), std::nullopt,
                                    Kind::write);
}

QCoro::Task<std::optional<QString>> PosService::clearTalaoPaymentsPOS(GlobalData data, QString ticket)
{
    Elements elements{{u"Query"_s, ticket}, {u"Talao"_s, ticket}};
    co_return co_await sendIndented(std::move(data), u"POS.Payment.Clear"_s, u"1.0"_s, std::move(elements),
                                    std::nullopt, Kind::write);
}

QCoro::Task<std::optional<QString>> PosService::getIvaResumo(GlobalData data, QString number)
{
    Elements elements{{u"Query"_s, number}};
    co_return co_await sendIndented(std::move(data), u"Pos.IVA"_s, u"1.0"_s, std::move(elements));
}

QCoro::Task<std::optional<QString>> PosService::vavAzeReport(GlobalData data, QString report)
{
    Elements elements{{u"Query"_s, report}};
    co_return co_await sendIndented(std::move(data), u"Pos.Report"_s, u"1.0"_s, std::move(elements));
}

QCoro::Task<std::optional<QString>> PosService::readEntityDetail(GlobalData data, QString code)
{
    Elements elements{{u"Query"_s, code.trimmed()}};
    co_return co_await sendIndented(std::move(data), u"ReadEntity"_s, u"1.0"_s, std::move(elements));
}

// The same action as readEntityDetail; version 2.0 instead of 1.0 is what makes it a search by
// text.
QCoro::Task<std::optional<QString>> PosService::_searchParties(GlobalData data, QString text)
{
    Elements elements{{u"Query"_s, text.trimmed()}};
    co_return co_await sendIndented(std::move(data), u"ReadEntity"_s, u"2.0"_s, std::move(elements));
}

QCoro::Task<std::optional<QString>> PosService::readEntityAddresses(GlobalData data, QString entity)
{
    Elements elements{{u"Query"_s, QString()}, {u"Entity"_s, entity.trimmed()}};
    co_return co_await sendIndented(std::move(data), u"ReadAddress"_s, u"2.0"_s, std::move(elements));
}

QCoro::Task<std::optional<QString>> PosService::searchDocumentEmailsByVat(GlobalData data, QString vatNumber)
{
    const QString vat = vatNumber.trimmed();
    Elements elements{{u"Query"_s, vat}, {u"VatNumber"_s, vat}};
    co_return co_await sendIndented(std::move(data), u"POS.Email.Candidates"_s, u"1.0"_s, std::move(elements));
}

// Needs the document's internal numeric id: anything normalizeInternalId rejects throws before a
// request is made. A blank language falls back to the session's.
QCoro::Task<std::optional<QString>> PosService::getDocumentEmailPayload(GlobalData data, QString documentId,
                                                                        QString language)
{
    const std::optional<QString> id = PosDocumentReference::normalizeInternalId(documentId);
    if (!id)
        throw PosArgumentException(u"documentId"_s, documentId,
                                   u"O envio por email exige o ID interno numérico do talão."_s);
    const QString lingua = orDefault(language, data.language());
    Elements elements{{u"Query"_s, *id}, {u"Document"_s, *id}, {u"Codigo_Lingua"_s, lingua}};
    co_return co_await sendIndented(std::move(data), u"ReadDocumentEmailPayload"_s, u"1.0"_s, std::move(elements));
}

// Copies or discounts a ticket and returns the reply's fields once they confirm it. The caller
// supplies the message id, so that the echo can be compared. All the elements are sent for both
// actions. A percentage of 12.5 goes out as "12.50000", and an amount of 3 as "3.00".
QCoro::Task<PosFieldMap> PosService::editTicket(GlobalData data, QString action, QString comId, QString table,
                                                QString ticket, PosTicketEdit edit)
{
    if (action != u"POS.Copy"_s && action != u"POS.Discount"_s)
        throw PosArgumentException(u"action"_s, action, u"Invalid argument (action): "_s + action);
    const QString mesa = _formatMesa(table);
    // Named tasks: g++ 12 destroys a temporary awaited task twice when its result initialises a
    // variable and the task throws.
    auto sending = send(data, comId, action, u"1.0"_s,
                        {{u"Query"_s, ticket},
                         {u"Table"_s, mesa},
                         {u"Doc_Type"_s, edit.documentType},
                         {u"Serie"_s, edit.series},
                         {u"Number"_s, edit.number},
                         {u"Discount"_s, fixedDecimals(edit.percent, 5)},
                         {u"Amount"_s, fixedDecimals(edit.discountAmount, 2)}},
                        false, std::nullopt, Kind::write);
    const std::optional<QString> reply = co_await std::move(sending);
    // Before the confirmation, so that a refusal is reported in the server's own words and not as
    // a missing confirmation.
    failOnRefusal(reply);
    const PosFieldMap fields = replyFields(reply);
    const QString talao = field(fields, u"Talao"_s);
    // A copy onto ticket "0" gets its number from the server, so any positive Talao confirms it,
    // such as "118". In every other case the reply must name the very ticket that was sent: "57"
    // for "57".
    const bool newTicket = action == u"POS.Copy"_s && ticket == u"0"_s;
    const bool confirmed = field(fields, u"Status"_s) == u"OK"_s && field(fields, u"ComId"_s) == comId &&
                           (newTicket ? isPositiveInteger(talao) : talao == ticket);
    // By now the request has gone out and may have taken effect, which is why the message asks for
    // the ticket to be refreshed before another try.
    if (!confirmed)
        throw PosFormatException(vlSourceText(u"Não foi possível confirmar {p0}. Atualize o talão antes de repetir."_s,
                                              {{u"p0"_s, action}}));
    co_return fields;
}

// Joins the source tickets into the destination, and returns normally only if the reply confirms
// it.
QCoro::Task<void> PosService::joinTables(GlobalData data, QString comId, QString destinationTicket,
                                         QStringList sourceTickets)
{
    // One bad source rejects the whole join before anything is sent: there must be at least one,
    // each an integer and none the destination itself.
    bool valid = isInteger(destinationTicket) && !sourceTickets.isEmpty();
    for (const QString &source : std::as_const(sourceTickets))
        valid = valid && isInteger(source) && source != destinationTicket;
    if (!valid)
        throw PosArgumentException(u"tickets"_s, sourceTickets.join(u','), u"Invalid tickets"_s);
    auto sending =
        send(data, comId, u"POS.JoinTables"_s, u"1.0"_s,
             {{u"DestinationTicket"_s, destinationTicket}, {u"SourceTickets"_s, sourceTickets.join(u',')}}, false,
             std::nullopt, Kind::write);
    const std::optional<QString> reply = co_await std::move(sending);
    failOnRefusal(reply);
    const PosFieldMap fields = replyFields(reply);
    // Both comparisons are exact, including the case of "Ok", and the destination must come back
    // as the same text that was sent.
    if (field(fields, u"OK"_s) != u"Ok"_s || field(fields, u"Talao_Destino"_s) != destinationTicket)
        throw PosFormatException(u"POS.JoinTables: no confirmation"_s);
}
