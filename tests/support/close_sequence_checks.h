#pragma once

// The invariants the exhaustive run of the sale close holds each press and each run to
// (tst_close_sequences), over what the fake back-office holds, what the screen showed and the
// keychain.

#include "close_fixture.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "pos/core/invoice/pos_history_document.h"
#include "pos/core/invoice/pos_history_invoice.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_soap_rows.h"
#include "test_helpers.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace CloseSequences {

using namespace Qt::StringLiterals;

// What a run has seen, and the checks of it; the run itself (what it arms, presses and restarts)
// is the test's.
class SequenceChecks : public CloseTest::CloseFixture
{
protected:
    // What one press (or a start) did, as the invariants read it.
    struct Press
    {
        QStringList shown; // snack bars and the status line
        QList<PosInvoice> papers;
        int questions = 0;
        bool answered = false;            // the cashier answered a question (not "wait")
        bool took = false;                // ... by taking the document found
        bool refusedFirst = false;        // a first send got a well-formed refusal
        bool acceptedReply = false;       // a close request was answered "accepted", and the reply delivered
        QStringList writes;               // writes sent, in order, with the ComId of a close
        QList<QString> closeComIds;       // ComIds of the close requests of this press
        QList<ClassicPendingClose> asked; // the questions of this press, as asked
        bool killed = false;              // the program was killed in this press: nothing of it was seen
    };

    QStringList _failures;
    QSet<QString> _ours; // every ComId this till's closes went under
    bool _issuesApart = false;
    QList<Press> _presses; // every press and start of the run, for the checks at its end
    QString _ticket;

    // Records whose close is known, kept only because the keychain would not let them go.
    int settledRecords() const
    {
        int settled = 0;
        for (auto it = _platform.secureStorage->values.cbegin(); it != _platform.secureStorage->values.cend(); ++it) {
            const std::optional<PosCloseRecord> record = PosCloseRecord::fromText(it.value());
            settled += it.key().startsWith(QLatin1String(PosCloseAttemptStore::keyPrefix)) && record &&
                               (record->noted == PosCloseNoted::refused || record->noted == PosCloseNoted::issued)
                           ? 1
                           : 0;
        }
        return settled;
    }

    QList<FakePosTicket> documents() const
    {
        QList<FakePosTicket> out;
        for (const FakePosTicket &t : _pos->tickets())
            if (t.closed && !t.annulled)
                out.append(t);
        return out;
    }

    void fail(const QString &where, const QString &what) { _failures.append(where + u": "_s + what); }

    // The requests the server has issued a document for.
    QSet<QString> issuedNow() const
    {
        QSet<QString> issued;
        for (const FakePosTicket &d : documents())
            issued.insert(d.closeComId);
        return issued;
    }

    static mpq_class amountOf(const QString &text)
    {
        try {
            return PosInvoiceAmount::read(text);
        } catch (...) {
            return mpq_class(-1);
        }
    }

    // A paper equals the server's record of its document: number, lines, total, payments.
    QString differsFromTheServer(const PosInvoice &paper, const FakePosTicket &document) const
    {
        if (paper.items.size() != document.lines.size())
            return u"%1 lines, the server holds %2"_s.arg(paper.items.size()).arg(document.lines.size());
        for (int i = 0; i < document.lines.size(); ++i)
            if (paper.items.at(i).reference != document.lines.at(i).reference ||
                amountOf(paper.items.at(i).quantity) != mpq_class(document.lines.at(i).quantity))
                return u"line %1 is %2 × %3"_s.arg(i).arg(paper.items.at(i).quantity, paper.items.at(i).reference);
        mpq_class total(static_cast<long>(document.totalCents()), 100);
        total.canonicalize();
        if (amountOf(paper.total) != total)
            return u"total %1"_s.arg(paper.total);
        if (!paper.payment)
            return u"no payment"_s;
        // The server's record of a sale split over its total names no method (see the reprint).
        if (paper.payment->excessHandedBack)
            return amountOf(paper.payment->paidAmount) == amountOf(document.amountPaid)
                       ? QString()
                       : u"paid %1, the server holds %2"_s.arg(paper.payment->paidAmount, document.amountPaid);
        if (!paper.payment->parts.isEmpty()) {
            if (paper.payment->parts.size() != document.payments.size())
                return u"%1 payment parts"_s.arg(paper.payment->parts.size());
            for (int i = 0; i < document.payments.size(); ++i)
                if (paper.payment->parts.at(i).typeCode != document.payments.at(i).typeCode ||
                    amountOf(paper.payment->parts.at(i).amount) != amountOf(document.payments.at(i).amount))
                    return u"payment part %1"_s.arg(i);
            return {};
        }
        if (paper.payment->typeCode != document.paymentType ||
            amountOf(paper.payment->paidAmount) != amountOf(document.amountPaid))
            return u"paid %1 %2, the server holds %3 %4"_s.arg(paper.payment->typeCode, paper.payment->paidAmount,
                                                               document.paymentType, document.amountPaid);
        return {};
    }

    // The invariants, after one press or one start.
    // `partial`: the sale has parts (a document per part); `whole`: this press closes the whole
    // ticket (a full close, or the rest of a part).
    void check(const QString &where, const Press &press, bool partial, bool whole, bool afterPending,
               const QSet<QString> &issuedBefore)
    {
        const QList<FakePosTicket> docs = documents();
        int ours = 0;
        int others = 0;
        for (const FakePosTicket &d : docs) {
            if (_ours.contains(d.closeComId))
                ++ours;
            else
                ++others;
        }
        // At most one document for the close: of the requests this press sent, one at most was
        // issued meanwhile (a part closed later is a close of its own, and a request of an earlier
        // press that the server still held may be committed while this press runs); none of this
        // till's when another till closed the ticket first.
        int issuedByThisPress = 0;
        for (const FakePosTicket &d : docs)
            issuedByThisPress += press.closeComIds.contains(d.closeComId) && !issuedBefore.contains(d.closeComId);
        if (issuedByThisPress > 1)
            fail(where, u"%1 documents of this till's one close"_s.arg(issuedByThisPress));
        if (!partial && ours > 1)
            fail(where, u"%1 documents of this till for the sale"_s.arg(ours));
        // (A server that issues apart leaves the ticket open for another till after this till's
        // document: only there may both stand.)
        if (!partial && others > 0 && ours > 0 && !_issuesApart)
            fail(where, u"this till's document beside the one of the till that closed first"_s);
        if (!partial && docs.size() > 1 && !_issuesApart)
            fail(where, u"%1 documents for the ticket"_s.arg(docs.size()));
        // Every paper is the server's record of a closed document, this close's unless the cashier
        // took the one found.
        for (const PosInvoice &paper : press.papers) {
            const QString number = paper.number.value_or(QString());
            std::optional<FakePosTicket> document;
            for (const FakePosTicket &d : docs)
                if (!d.documentNumber.isEmpty() &&
                    (number == d.documentNumber || number.endsWith(u'/' + d.documentNumber)))
                    document = d;
            if (!document) {
                fail(where, u"a paper of no document the server holds closed: "_s + number);
                continue;
            }
            // (A server that issues apart names the ticket in its accepted reply, while its document
            // lies under another: what is read under that ticket may be another till's.)
            const bool notOurs = !_ours.contains(document->closeComId);
            if (!press.took && notOurs && !_issuesApart)
                fail(where, u"an invoice for a document not this close's: "_s + number);
            if (notOurs && _issuesApart)
                continue;
            const QString differs = differsFromTheServer(paper, *document);
            if (!differs.isEmpty())
                fail(where, u"the paper of %1 is not the server's record: %2"_s.arg(number, differs));
        }
        // Nothing is shown as issued for a ticket whose lines the server still holds open (a full
        // close; a server that issues apart leaves its ticket open by its own fault). A part's own
        // document, settled first by the same press, closes no more than the part.
        const bool ticketsOwnPaper = std::any_of(press.papers.cbegin(), press.papers.cend(), [&](const PosInvoice &p) {
            const QString number = p.number.value_or(QString());
            const std::optional<FakePosTicket> own = _pos->ticket(_ticket);
            return own && own->closed && !own->documentNumber.isEmpty() &&
                   (number == own->documentNumber || number.endsWith(u'/' + own->documentNumber));
        });
        if (whole && (ticketsOwnPaper || (!partial && !press.papers.isEmpty())) && !_issuesApart) {
            const std::optional<FakePosTicket> open = _pos->openTicketOf(u"5"_s);
            if (open && open->number == _ticket && !open->lines.isEmpty())
                fail(where, u"a paper shown while the server holds the ticket's lines open"_s);
        }
        // No text says nothing was issued while this close's document exists (for a part, one of
        // the closes this press sent: a part closed before is a document of its own).
        static const QStringList nothingIssued{u"não emitiu nenhum documento"_s, u"Nada foi emitido"_s,
                                               u"O documento não foi emitido"_s, u"Nada foi enviado"_s};
        int oursOfThisPress = 0;
        for (const FakePosTicket &d : docs)
            oursOfThisPress += press.closeComIds.contains(d.closeComId) ? 1 : 0;
        if (partial ? oursOfThisPress > 0 : ours > 0) {
            for (const QString &text : press.shown)
                for (const QString &words : nothingIssued)
                    if (text.contains(words))
                        fail(where, u"\"nothing issued\" while its document exists: "_s + text);
        }
        // Every accepted reply shows its paper (a server that issues apart names a ticket that
        // holds no document).
        if (press.acceptedReply && press.papers.isEmpty() && !_issuesApart)
            fail(where, u"an accepted reply without its paper: "_s + press.shown.join(u" | "_s));
        // An accepted reply is final: never pending or failed, and no refusal beside its document.
        if (press.acceptedReply) {
            const QStringList refusals{CloseTest::ui(u"closeConfirmFailed"_s), CloseTest::ui(u"serverCloseError"_s),
                                       CloseTest::ui(u"closeIssuedElsewhere"_s)};
            if (press.questions > 0)
                fail(where, u"a question after an accepted reply"_s);
            for (const QString &text : press.shown)
                if (text.startsWith(u"Fecho pendente"_s) || text.startsWith(u"Fecho parcial pendente"_s) ||
                    refusals.contains(text) || text.startsWith(u"O servidor recusou"_s))
                    fail(where, u"an accepted close shown as pending or refused: "_s + text);
        }
        // A refusal's words are shown when nothing was committed.
        if (press.refusedFirst && ours == 0) {
            const QStringList refusals{
                CloseTest::ui(u"closeConfirmFailed"_s), CloseTest::ui(u"serverCloseError"_s),
                u"O servidor recusou o fecho parcial: ERRO_TALAO_BLOQUEADO. Nada foi emitido."_s};
            bool said = false;
            for (const QString &text : press.shown)
                said = said || refusals.contains(text);
            if (!said)
                fail(where, u"a refusal not shown in its words: "_s + press.shown.join(u" | "_s));
        }
        // Nothing is sent after a pending outcome without the cashier's choice: within the press
        // nothing follows the close; at the next press only the same request may go again.
        if (press.questions > 0 && !press.answered && !press.writes.isEmpty() &&
            !press.writes.last().contains(u"Close"_s))
            fail(where, u"a write after the pending outcome: "_s + press.writes.join(u", "_s));
        // A part whose units left the ticket never blocks what the ticket still holds: it waits
        // under its own ComId, and the press says so.
        const bool partAside = std::any_of(press.shown.cbegin(), press.shown.cend(), [](const QString &text) {
            return text.startsWith(u"O fecho parcial do talão"_s);
        });
        if (afterPending && !partAside) {
            for (const QString &write : press.writes)
                if (!write.contains(u"Close "_s))
                    fail(where, u"a write after a pending close without the cashier's choice: "_s + write);
        }
    }

    // The change a sale's payments give back: out of cash only, never more than was paid in cash.
    static std::optional<mpz_class> changeOf(const FakePosTicket &document)
    {
        mpz_class paid = 0;
        mpz_class cash = 0;
        const auto add = [&](const QString &type, const QString &amount) {
            const mpz_class cents = PosInvoiceAmount::cents(amount);
            paid += cents;
            if (PosInvoice::_isCash(type, QString()))
                cash += cents;
        };
        if (document.payments.isEmpty())
            add(document.paymentType, document.amountPaid);
        for (const FakePosPayment &part : document.payments)
            add(part.typeCode, part.amount);
        const mpz_class excess = paid - mpz_class(static_cast<long>(document.totalCents()));
        if (excess <= 0 || cash <= 0)
            return std::nullopt;
        return excess < cash ? excess : cash;
    }

    // The sales history's reprint of each document states only the payments and the change that
    // happened: what was handed over, the change out of cash, and a method the sale was paid with.
    void checkReprints(const QString &where)
    {
        std::optional<QString> history;
        try {
            history = vlRun(PosService::getHistoricoUltimos50(session()), 10000);
        } catch (...) {
        }
        if (!history) {
            fail(where, u"the sales history could not be read"_s);
            return;
        }
        for (const PosRow &row : readPosSoapRows(*history)) {
            const std::optional<PosHistoryDocument> entry = PosHistoryDocument::fromRow(row);
            const std::optional<FakePosTicket> document = entry ? _pos->ticket(entry->documentId) : std::nullopt;
            if (!document || !document->closed || document->closedDocumentType == u"VM"_s)
                continue;
            PosInvoice reprint;
            try {
                reprint = vlRun(loadPosHistoryInvoice(session(), *entry), 10000);
            } catch (const std::exception &e) {
                fail(where, u"the reprint of %1 failed: %2"_s.arg(document->number, QString::fromUtf8(e.what())));
                continue;
            }
            const QString label = u"the reprint of "_s + document->number;
            if (!reprint.payment) {
                fail(where, label + u" states no payment"_s);
                continue;
            }
            if (amountOf(reprint.payment->paidAmount) != amountOf(document->amountPaid))
                fail(where,
                     label + u" states %1 paid, %2 was"_s.arg(reprint.payment->paidAmount, document->amountPaid));
            const std::optional<QString> stated = reprint.cashChange();
            const std::optional<mpz_class> change = changeOf(*document);
            if (stated.has_value() != change.has_value() || (stated && PosInvoiceAmount::cents(*stated) != *change))
                fail(where, label + u" states change %1, the sale gave %2"_s.arg(
                                        stated.value_or(u"none"_s),
                                        change ? PosInvoiceAmount::formatCents(*change) : u"none"_s));
            const QString method = reprint.payment->typeCode.trimmed().toUpper();
            if (!method.isEmpty()) {
                bool paidSo = document->payments.isEmpty() && document->paymentType.trimmed().toUpper() == method;
                for (const FakePosPayment &part : document->payments)
                    paidSo = paidSo || part.typeCode.trimmed().toUpper() == method;
                if (!paidSo)
                    fail(where, label + u" names a method the sale was not paid with: "_s + method);
            }
        }
    }

    // At the end of a run, once the server holds all it will: no text said "not done" or "not
    // issued" of a request whose document the server holds (or issued later); no question offered
    // a choice that contradicts what it holds; every reprint states only what happened.
    void checkEnd(const QString &where, ClassicWorkspaceController *controller)
    {
        static const QStringList notDone{u"não foi feito"_s,    u"não emitiu nenhum documento"_s,
                                         u"Nada foi emitido"_s, u"O documento não foi emitido"_s,
                                         u"Não foi emitido"_s,  u"nada foi emitido"_s};
        const QList<FakePosTicket> docs = documents();
        const auto issuedUnder = [&](const QString &comId) {
            return !comId.isEmpty() && std::any_of(docs.cbegin(), docs.cend(),
                                                   [&](const FakePosTicket &d) { return d.closeComId == comId; });
        };
        for (const Press &press : std::as_const(_presses)) {
            if (press.killed)
                continue;
            bool issued = false;
            for (const QString &comId : press.closeComIds)
                issued = issued || issuedUnder(comId);
            for (const ClassicPendingClose &question : press.asked)
                issued = issued || issuedUnder(question.comId);
            for (const QString &text : press.shown)
                for (const QString &words : notDone)
                    if (issued && text.contains(words))
                        fail(where, u"\"not done\" said of a request the server issued: "_s + text);
            for (const ClassicPendingClose &question : press.asked) {
                const bool held = issuedUnder(question.comId);
                for (const auto &[key, label] : question.options) {
                    for (const QString &words : notDone)
                        if (held && label.contains(words))
                            fail(where, u"a choice says nothing was issued of a request the server issued: "_s + label);
                    if (key != u"take"_s)
                        continue;
                    const QString number = question.found ? question.found->number.value_or(QString()) : QString();
                    const bool exists = std::any_of(docs.cbegin(), docs.cend(), [&](const FakePosTicket &d) {
                        return !d.documentNumber.isEmpty() &&
                               (number == d.documentNumber || number.endsWith(u'/' + d.documentNumber));
                    });
                    if (!exists)
                        fail(where, u"a document offered to take that the server does not hold: "_s + number);
                }
            }
        }
        if (controller)
            checkReprints(where);
    }
};

} // namespace CloseSequences
