/*
 * Writes the partial close of a ticket as a POS.PartialClose envelope and reads the reply in two
 * ways. buildSoapEnvelope checks the request, then fills one writer in sequence: head fields,
 * credit note reference, lines, payments. parseAck wants a full acknowledgement and throws at the
 * first thing absent, while standing sorts a reply into an outcome. Both readers look fields up
 * through _first and need the comId given to buildSoapEnvelope, which ties a reply to its request.
 * Nothing is kept between calls.
 */
#include "pos_partial_close_contract.h"

#include "foundation/localisation/vl_translations.h"
#include "pos_close_reply.h"
#include "pos_envelope.h"
#include "pos_errors.h"
#include "pos_fiscal_parser.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Keeps only a-z and 0-9 after lower-casing, so "Talao_Emitido" and "TalaoEmitido" both become
// "talaoemitido". An accented letter is dropped, not replaced by its plain form.
QString normalizeName(const QString &name)
{
    QString result;
    for (QChar c : name.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            result += c;
    }
    return result;
}

} // namespace

QString PosPartialCloseContract::buildSoapEnvelope(const PosPartialCloseRequest &request, const QString &comId,
                                                   const QString &sessionId)
{
    if (request.lines.isEmpty())
        throw PosArgumentException(u"lines"_s, {}, u"POS.PartialClose exige pelo menos uma linha."_s);
    // Written as !(quantity > 0) so that NaN, for which every comparison is false, is rejected
    // along with zero and negatives.
    for (const auto &line : request.lines) {
        if (line.numeroLinha.trimmed().isEmpty() || line.numeroLinhaDocumento.trimmed().isEmpty() ||
            !(line.selectedQuantity > 0))
            throw PosArgumentException(
                u"Numero_Linha_Documento"_s, line.numeroLinhaDocumento.trimmed(),
                u"Cada linha parcial exige Numero_Linha, Numero_Linha_Documento e quantidade positiva."_s);
    }
    // The trimmed upper-case form only decides whether this is a credit note: " nc " counts as
    // one, yet Doc_Type below carries the caller's own text.
    const QString type = request.documentType.trimmed().toUpper();
    const bool creditNote = type == u"DB"_s || type == u"NC"_s;
    const QString originalType = request.originalDocumentType.trimmed().toUpper();
    // A credit note must name the VB or RC document it corrects, by series and number, and give a
    // reason; one blank part stops the request.
    if (creditNote && ((originalType != u"VB"_s && originalType != u"RC"_s) ||
                       request.originalSeries.trimmed().isEmpty() || request.originalNumber.trimmed().isEmpty() ||
                       request.creditReason.trimmed().isEmpty()))
        throw PosFormatException(u"CREDIT_NOTE_REFERENCE_REQUIRED"_s);

    // Without a split, the whole amount goes out as a single payment of the request's type, so
    // Pagamentos always holds at least one entry.
    QList<PosInvoicePaymentPart> payments = request.payments;
    if (payments.isEmpty())
        payments.append({request.paymentTypeCode, QString(), request.amount});

    PosEnvelopeWriter writer(sessionId, comId, true);
    writer.element(u"Action"_s, u"POS.PartialClose"_s)
        .element(u"Version"_s, u"1.0"_s)
        .element(u"Query"_s, request.ticket)
        .element(u"Table"_s, request.table)
        .element(u"Talao"_s, request.ticket)
        .element(u"Doc_Type"_s, request.documentType)
        .element(u"Serie"_s, request.series)
        .element(u"Payment_Type"_s, request.paymentTypeCode)
        .element(u"Amount"_s, request.amount)
        .element(u"Contribuinte"_s, request.contribuinte)
        .element(u"Nome"_s, request.name)
        .element(u"Telefone"_s, QString())
        .element(u"Email"_s, request.email);
    if (creditNote) {
        writer.element(u"Original_Doc_Type"_s, originalType)
            .element(u"Serial"_s, request.originalSeries)
            .element(u"Number"_s, request.originalNumber)
            .element(u"Raison"_s, request.creditReason);
    }
    writer.open(u"Linhas"_s);
    // Quantities go out with a decimal point and three decimals: 1.5 is sent as "1.500".
    for (const auto &line : request.lines) {
        writer.open(u"Linha"_s)
            .element(u"Numero_Linha"_s, line.numeroLinha.trimmed())
            .element(u"Numero_Linha_Documento"_s, line.numeroLinhaDocumento.trimmed())
            .element(u"Reference"_s, line.referencia)
            .element(u"Quantity"_s, QString::number(line.selectedQuantity, 'f', 3))
            .close(u"Linha"_s);
    }
    writer.close(u"Linhas"_s);
    writer.open(u"Pagamentos"_s);
    // The replacement works on a copy, so "12,50" is sent as "12.50" and the request keeps its
    // text.
    for (const auto &payment : payments) {
        writer.open(u"Pagamento"_s)
            .element(u"Payment_Type"_s, payment.typeCode)
            .element(u"Amount"_s, QString(payment.amount).replace(u',', u'.'))
            .close(u"Pagamento"_s);
    }
    writer.close(u"Pagamentos"_s);
    return writer.finish();
}

// Walks the fields in the map's order, so the order of the aliases gives none of them priority. A
// blank value is passed over and a later match can still answer; an empty result therefore means
// absent or blank.
QString PosPartialCloseContract::_first(const PosFieldMap &fields, const QStringList &aliases)
{
    QSet<QString> wanted;
    for (const QString &alias : aliases)
        wanted.insert(normalizeName(alias));
    for (const auto &[name, value] : fields.entries()) {
        if (wanted.contains(normalizeName(name)) && !value.trimmed().isEmpty())
            return value.trimmed();
    }
    return {};
}

// The checks run from general to specific, so the message names the first one that fails: blank,
// unreadable, status, ComId, issued ticket, remaining ticket.
PosPartialCloseAck PosPartialCloseContract::parseAck(const QString &reply, const QString &comId)
{
    if (reply.trimmed().isEmpty())
        throw PosFormatException(u"POS.PartialClose sem resposta."_s);
    PosFieldMap fields;
    try {
        fields = PosFiscalParser::parseFields(reply.trimmed());
    } catch (const std::exception &) {
        throw PosFormatException(u"Resposta POS.PartialClose inválida."_s);
    }
    const QString status = _first(fields, {u"Status"_s});
    // Case is ignored here, so "ok" passes; a status that is present but different is quoted in
    // the error, a missing one gets its own text.
    if (status.toUpper() != u"OK"_s) {
        if (!status.isEmpty())
            throw PosFormatException(vlSourceText(u"POS.PartialClose retornou {p0}."_s, {{u"p0"_s, status}}));
        throw PosFormatException(u"POS.PartialClose sem Status=OK."_s);
    }
    if (_first(fields, {u"ComId"_s, u"CommandId"_s}) != comId)
        throw PosFormatException(u"ComId da resposta POS.PartialClose não corresponde ao pedido."_s);
    const QString issued = _first(fields, {u"Talao_Emitido"_s, u"TalaoEmitido"_s, u"Novo_Talao"_s, u"NovoTalao"_s});
    if (issued.isEmpty())
        throw PosFormatException(u"Resposta POS.PartialClose sem Talao_Emitido."_s);
    if (_first(fields, {u"Talao_Restante"_s, u"TalaoRestante"_s}).isEmpty())
        throw PosFormatException(u"Resposta POS.PartialClose sem Talao_Restante."_s);
    // The remaining ticket is only required to be present, not returned. incomplete keeps its
    // default of false, since a reply lacking either ticket has already thrown.
    return {issued, reply};
}

// Unlike parseAck, answers Unknown for a blank or unreadable reply instead of throwing.
PosPartialCloseStanding PosPartialCloseContract::standing(const QString &reply, const QString &comId)
{
    if (reply.trimmed().isEmpty())
        return PosPartialCloseStanding::Unknown;
    PosFieldMap fields;
    try {
        fields = PosFiscalParser::parseFields(reply.trimmed());
    } catch (const std::exception &) {
        return PosPartialCloseStanding::Unknown;
    }
    // A reply naming another request answers that one, not this close: whatever it says.
    const QString answeredComId = _first(fields, {u"ComId"_s, u"CommandId"_s});
    // A missing ComId passes this check, so a refusal that names no request can still count as
    // Refused below; an acceptance without one cannot.
    if (!answeredComId.isEmpty() && answeredComId != comId)
        return PosPartialCloseStanding::Unknown;
    if (PosCloseReply::refuses(reply))
        return PosPartialCloseStanding::Refused;
    if (_first(fields, {u"Status"_s}).toUpper() != u"OK"_s || answeredComId.isEmpty())
        return PosPartialCloseStanding::Unknown;
    // Status and ComId have matched by now, so a missing ticket field means Incomplete, not
    // Unknown.
    if (_first(fields, {u"Talao_Emitido"_s, u"TalaoEmitido"_s, u"Novo_Talao"_s, u"NovoTalao"_s}).isEmpty() ||
        _first(fields, {u"Talao_Restante"_s, u"TalaoRestante"_s}).isEmpty())
        return PosPartialCloseStanding::Incomplete;
    return PosPartialCloseStanding::Accepted;
}
