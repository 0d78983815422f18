// The close of a sale: the one decision, and what a reply to a close says.

#include "pos_sale_close.h"

#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/vl_translations.h"
#include "pos_close_reply.h"
#include "pos_close_uncertain_exception.h"
#include "pos_fiscal_parser.h"

using namespace Qt::StringLiterals;

namespace {

PosCloseVerdict decideSent(const PosCloseFacts &f)
{
    using V = PosCloseVerdict;
    if (f.reply == PosCloseReplyKind::accepted) {
        // A part taken without the document it issued: nothing names what the paper would read.
        if (!f.named)
            return V::pending;
        // A record's request answered: its document is shown as the server holds it.
        return f.recorded ? V::issuedBefore : V::issued;
    }
    // A well-formed refusal of a first send committed nothing: final, and no read is needed. Of a
    // resend it is final only once the ticket reads open (below): a server that took the first
    // send and does not recognise its ComId would refuse the second as a ticket already closed.
    if (f.reply == PosCloseReplyKind::refused && !f.resend)
        return V::refused;
    if (!f.read)
        return V::readFirst;
    switch (*f.read) {
    case PosCloseReadBack::issuedTied:
        return V::issuedBefore;
    case PosCloseReadBack::issuedNotTied:
    case PosCloseReadBack::partGone:
        // Only the server's own words tie a document: one that does not echo this close may be
        // another till's or this close's; the cashier sees it and chooses.
        return V::pending;
    case PosCloseReadBack::open:
        // A ticket that reads open proves nothing about a request that went out: the server may
        // still be working on it. The very same request goes once more under its ComId, which the
        // server recognises (it issues at most one document for it); its answer decides.
        // A refusal of that very request, the ticket still open, is the server's word that it was
        // not done; one that says the ticket is closed contradicts the read, and says nothing.
        if (f.reply == PosCloseReplyKind::refused)
            return f.saysClosed ? V::pending : V::refused;
        return f.resend ? V::pending : V::sendAgain;
    case PosCloseReadBack::changed:
    case PosCloseReadBack::unknown:
        return V::pending;
    }
    return V::pending;
}

PosCloseVerdict decideChosen(const PosCloseFacts &f)
{
    using V = PosCloseVerdict;
    using C = PosCloseChoice;
    switch (f.choice) {
    case C::take:
        return V::take;
    case C::notThisSale:
        return V::notThisSale;
    case C::sendAgain:
        return V::sendAgain;
    case C::release:
        return V::release;
    case C::wait:
        return V::keep;
    }
    return V::keep;
}

} // namespace

PosCloseVerdict PosSaleClose::decide(const PosCloseFacts &f)
{
    using V = PosCloseVerdict;
    using B = PosCloseReadBack;
    using K = PosCloseKnown;
    switch (f.step) {
    case PosCloseStep::confirmed:
        return f.letGo ? V::release : V::keep;
    case PosCloseStep::chosen:
        return decideChosen(f);
    case PosCloseStep::sent:
        return decideSent(f);
    default:
        break;
    }
    const bool start = f.step == PosCloseStep::start;
    if (!start && f.met == PosCloseMet::none)
        return V::ready;
    // A record that cannot be read, or that is not its key's ticket's, says nothing it could be
    // trusted for: the cashier reads so and chooses.
    if (f.met == PosCloseMet::unreadable)
        return V::pending;
    const bool part = !start && f.met == PosCloseMet::part;
    // What is known for certain decides without a read: a refusal of the record's own request
    // committed nothing; its document (an accepted reply, a read that tied it) is the server's word.
    if (f.known == K::refused)
        return start ? V::forget : V::release;
    // Shown once already and kept only because the keychain would not let it go.
    if (f.known == K::shown && start)
        return V::forget;
    if (f.known == K::issued || f.known == K::shown)
        return part ? V::settlePart : V::issuedBefore;
    if (f.step == PosCloseStep::met && f.met == PosCloseMet::same)
        return V::repeat;
    if (!f.read)
        return V::readFirst;
    switch (*f.read) {
    case B::issuedTied:
        return part ? V::settlePart : V::issuedBefore;
    case B::issuedNotTied:
    case B::partGone:
        // Whatever became of the part, the ticket no longer holds its units: what it still holds
        // may be closed, discounted or joined; the part waits under its own ComId.
        return part ? V::stepAside : V::pending;
    case B::open:
        // The record's request went out (or may have) and its ticket still holds its lines: it is
        // settled by that very request, never released as not done. The start says so; the close
        // key sends it; a write outside a close waits for it.
        if (start)
            return V::announce;
        return f.step == PosCloseStep::write ? V::pending : V::sendAgain;
    case B::changed:
    case B::unknown:
        return V::pending;
    }
    return V::pending;
}

bool PosSaleClose::ties(const PosRow &row, const QString &comId)
{
    const QString id = comId.trimmed();
    if (id.isEmpty())
        return false;
    for (const QString &name : {u"ComId"_s, u"CommandId"_s})
        if (row.value(name).trimmed() == id)
            return true;
    return false;
}

QString PosSaleClose::partIssuedTicket(const QString &reply)
{
    try {
        return PosPartialCloseContract::_first(
            PosFiscalParser::parseFields(reply.trimmed()),
            {u"Talao_Emitido"_s, u"TalaoEmitido"_s, u"Novo_Talao"_s, u"NovoTalao"_s});
    } catch (const std::exception &) {
        return {};
    }
}

QString PosSaleClose::consoleExcerpt(const QString &reply)
{
    // Bounded and without control characters: a reply could otherwise flood the console or drive
    // the terminal with escape sequences.
    constexpr qsizetype maxChars = 500;
    QString excerpt;
    excerpt.reserve(qMin(reply.size(), maxChars));
    for (const QChar c : reply) {
        if (excerpt.size() >= maxChars)
            break;
        const char32_t u = c.unicode();
        if (c.category() == QChar::Other_Control || u == 0x2028 || u == 0x2029)
            excerpt += u' ';
        else
            excerpt += c;
    }
    excerpt = excerpt.simplified();
    if (reply.size() > maxChars)
        excerpt += u"…"_s;
    return excerpt;
}

PosCloseReplyKind PosSaleClose::classify(bool partial, const std::optional<QString> &reply, const QString &comId,
                                         int status, bool unreadable)
{
    Q_UNUSED(status) // a status row is read the same under any status
    if (!reply || reply->trimmed().isEmpty())
        return PosCloseReplyKind::none;
    if (unreadable || !PosCloseReply::readable(*reply))
        return PosCloseReplyKind::mayHaveCommitted;
    const bool wellFormed = PosCloseReply::wellFormedRefusal(*reply);
    if (partial) {
        switch (PosPartialCloseContract::standing(*reply, comId)) {
        case PosPartialCloseStanding::Accepted:
        case PosPartialCloseStanding::Incomplete:
            return PosCloseReplyKind::accepted;
        case PosPartialCloseStanding::Refused:
            return wellFormed ? PosCloseReplyKind::refused : PosCloseReplyKind::mayHaveCommitted;
        case PosPartialCloseStanding::Unknown:
            return PosCloseReplyKind::mayHaveCommitted;
        }
    }
    if (!PosCloseReply::refuses(*reply))
        return PosCloseReplyKind::accepted;
    return wellFormed ? PosCloseReplyKind::refused : PosCloseReplyKind::mayHaveCommitted;
}

QString PosSaleClose::fullRefusalText(const QString &reply, const PosText &text)
{
    const QString l = reply.toLower();
    if (l.contains(u"erro_talao_contribuinte_obrigatorio"_s))
        return text.ui(u"taxId"_s) + u": "_s + text.ui(u"required"_s);
    if (l.contains(u"erro_nota_credito_referencia_obrigatoria"_s))
        return text.ui(u"documentType"_s) + u", "_s + text.ui(u"series"_s) + u", "_s + text.ui(u"number"_s) + u", "_s +
               text.ui(u"reason"_s) + u": "_s + text.ui(u"required"_s);
    if (l.contains(u"erro_alterar_documento_erro_numeracao"_s) || l.contains(u"erro_talao_serie_nula"_s))
        return text.ui(u"serverCloseNumberingError"_s);
    // Closed before this close arrived (by another till): nothing of this close was issued.
    if (l.contains(u"erro_talao_fechado"_s))
        return text.ui(u"closeIssuedElsewhere"_s);
    if (l.contains(u"fault"_s) || l.contains(u"error"_s) || l.contains(u"exception"_s))
        return text.ui(u"serverCloseError"_s);
    return text.ui(u"closeConfirmFailed"_s);
}

QString PosSaleClose::issuedLabel(const PosFiscalData &fiscal)
{
    const QString number = fiscal.number.value_or(QString()).trimmed();
    if (number.isEmpty())
        return {};
    const QString type = fiscal.documentType.value_or(QString()).trimmed();
    const QString series = fiscal.series.value_or(QString()).trimmed();
    QString label = series.isEmpty() || number.contains(u'/') ? number : series + u'/' + number;
    if (!type.isEmpty() && !label.startsWith(type))
        label = type + u' ' + label;
    return label;
}

QString PosSaleClose::pendingText(const PosCloseSeen &seen, const QString &ticket, bool partial, const PosText &text)
{
    if (seen.kind == PosCloseReadBack::issuedNotTied && !seen.document.isEmpty())
        return text.ui(
            partial ? u"closePendingPartFound"_s : u"closePendingFound"_s,
            {{u"talao"_s, ticket},
             {u"documento"_s, seen.document},
             {u"total"_s,
              seen.total ? vlFormatDecimal(mpq_class(*seen.total) / 100, 2, text.translationCode()) : u"?"_s}});
    if (seen.kind == PosCloseReadBack::partGone)
        return text.ui(u"closePendingPartGone"_s, {{u"talao"_s, ticket}});
    if (seen.kind == PosCloseReadBack::changed)
        return text.ui(u"closePendingChanged"_s, {{u"talao"_s, ticket}});
    return vlTr(PosCloseUncertainException().message(), {text.translationCode(), {}});
}
