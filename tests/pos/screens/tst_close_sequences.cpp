#include "close_fixture.h"
#include "close_sequence_events.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "pos/core/invoice/pos_history_document.h"
#include "pos/core/invoice/pos_history_invoice.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos/core/pos_sale_close.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_soap_rows.h"
#include "pos/screens/classic_workspace_startup.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QtTest>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Reply = FakeSoapReply;
using CloseTest::CloseHost;
using CloseTest::kUnhandled;
using CloseTest::request;
using CloseTest::ui;

namespace {

using namespace CloseSequences;

// A payment split between card and cash: half by card (rounded down), then the rest in cash with
// 5,00 more handed over (given back as change).
QList<PosInvoicePaymentPart> splitOf(const mpz_class &cents)
{
    const mpz_class card = cents / 2;
    const auto text = [](const mpz_class &c) { return PosInvoiceAmount::formatCents(c).replace(u',', u'.'); };
    return {{u"M"_s, ui(u"multibanco"_s), text(card)}, {u"N"_s, ui(u"cash"_s), text(cents - card + 500)}};
}

} // namespace

// Every run of up to two events (three in the longer runs, in shares) against the close, full and
// partial, with the cashier's next close: after each press, and after a restart's start, the
// server, the screen, the papers and the keychain are held to the close's invariants.
class TestCloseSequences : public CloseTest::CloseFixture
{
    Q_OBJECT

    // What one press (or a start) did, as the invariants read it.
    struct Press
    {
        QStringList shown; // snack bars and the status line
        QList<PosInvoice> papers;
        int questions = 0;
        bool answered = false;      // the cashier answered a question (not "wait")
        bool took = false;          // ... by taking the document found
        bool refusedFirst = false;  // a first send got a well-formed refusal
        bool acceptedReply = false; // a close request was answered "accepted", and the reply delivered
        QStringList writes;         // writes sent, in order, with the ComId of a close
        QList<QString> closeComIds; // ComIds of the close requests of this press
        QList<ClassicPendingClose> asked; // the questions of this press, as asked
        bool killed = false;              // the program was killed in this press: nothing of it was seen
    };

    QStringList _failures;
    QSet<QString> _ours; // every ComId this till's closes went under
    QList<Event> _requestFaults;
    int _readsToLose = 0;
    Press *_press = nullptr;
    bool _faulted = false; // the close request being answered got a fault
    bool _issuesApart = false;
    bool _keychainRefuses = false;
    bool _leftPending = false; // a question was left to wait
    bool _killing = false;     // the program is killed as its first close request goes out
    bool _killed = false;      // ... and was: nothing more of that run reaches the server
    QMap<QString, QString> _keychainAtKill;
    QList<Press> _presses; // every press and start of the run, for the checks at its end
    QString _ticket;

    static ClassicPaymentRequest cashClose() { return request(u"FS"_s, u"10.00"_s); }

    // One unit of the ticket's last line, as the payment page answers a partial close; the rest of
    // the ticket in full with `rest`.
    static std::optional<ClassicPaymentRequest> partialOfLast(ClassicWorkspaceController &controller, bool rest)
    {
        try {
            vlRun(controller._ticket());
        } catch (...) {
            return std::nullopt;
        }
        if (controller.ticketRows().isEmpty())
            return std::nullopt;
        if (rest) {
            ClassicPaymentRequest full = request(u"FS"_s, u"0.00"_s);
            full.amount = PosInvoiceAmount::formatCents(controller.total().value_or(mpz_class(0))).replace(u',', u'.');
            return full;
        }
        ClassicPaymentRequest partial = request(u"FS"_s, u"0.00"_s);
        const PosPartialCloseLine chosen = PosPartialCloseLine::fromLinha(controller.ticketRows().last(), 1);
        partial.amount = PosInvoiceAmount::formatCents(chosen.selectedTotalCents()).replace(u',', u'.');
        partial.partialLines = {chosen};
        return partial;
    }

    // The next close paid as the sequence says: by card, or split between cash and card.
    static void payAs(ClassicPaymentRequest &answer, const QList<Event> &sequence)
    {
        const mpz_class cents = PosInvoiceAmount::cents(answer.amount);
        if (sequence.contains(Event::nextByCard)) {
            answer.paymentType = u"M"_s;
            answer.paymentParts = {{u"M"_s, ui(u"multibanco"_s), answer.amount}};
        } else if (sequence.contains(Event::nextSplit) && cents >= 2) {
            answer.paymentParts = splitOf(cents);
            answer.paymentType = u"M"_s;
        }
    }

    void arm(const QList<Event> &sequence, bool partial)
    {
        int closesBefore = 0;
        for (Event e : sequence) {
            switch (e) {
            case Event::readLost:
                ++_readsToLose;
                break;
            case Event::keychainAtWrite:
                _platform.secureStorage->lockAfterWrites = 1; // the index is taken, the record is not
                break;
            case Event::keychainAtRelease:
                if (!sequence.contains(Event::keychainAtWrite))
                    _platform.secureStorage->lockAfterWrites = 2; // index and record taken, nothing after
                break;
            case Event::keychainAtRemoval:
                _platform.secureStorage->failRemoveKeyPrefix = QString::fromLatin1(PosCloseAttemptStore::keyPrefix);
                break;
            case Event::anotherTillSame:
            case Event::anotherTillOther: {
                const QString type = e == Event::anotherTillSame ? u"N"_s : u"M"_s;
                if (!partial) {
                    _pos->setClosedByAnotherTillBefore(_ticket, type, closesBefore + 1);
                    break;
                }
                auto left = std::make_shared<int>(closesBefore + 1);
                connect(&_server, &FakeBackoffice::requestReceived, this, [this, left, type](const FakeSoapRequest &r) {
                    if (r.action() == u"POS.PartialClose"_s && --*left == 0)
                        _pos->closeTicket(_ticket, u"FS"_s, type);
                });
                break;
            }
            case Event::tableLags:
                _pos->setTableListingLags(true);
                break;
            case Event::issuesApart:
                _pos->setLeftOpenAfterClose(_ticket);
                break;
            case Event::notRecognising:
                _pos->setRepeatedCloseComIdIgnored(true);
                break;
            case Event::readsEchoComId:
                _pos->setReadsEchoTheirComId(true);
                break;
            case Event::readsNoComId:
                _pos->setReadComId(FakePosBackoffice::ReadComId::none);
                break;
            case Event::readsComIdInDocument:
                _pos->setReadComId(FakePosBackoffice::ReadComId::readOwn);
                break;
            case Event::commitsLate:
                _pos->setCloseCommitDelay(commitDelayMs);
                break;
            case Event::restartInHand:
                _pos->setCloseCommitDelay(commitDelayMs);
                _killing = true;
                break;
            case Event::cashierWaitsThenTakes:
            case Event::restart:
            case Event::cashierTakes:
            case Event::cashierNotThisSale:
            case Event::nextByCard:
            case Event::nextSplit:
            case Event::nextRest:
                break;
            default:
                _requestFaults.append(e);
                ++closesBefore;
                break;
            }
        }
        _keychainRefuses = sequence.contains(Event::keychainAtWrite) || sequence.contains(Event::keychainAtRelease) ||
                           sequence.contains(Event::keychainAtRemoval);
        connect(&_server, &FakeBackoffice::requestReceived, this, [this](const FakeSoapRequest &r) {
            // Killed: nothing more of that run reaches the server.
            if (_killed) {
                _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
                return;
            }
            const QString action = r.action();
            const bool close = action == u"POS.Close"_s || action == u"POS.PartialClose"_s;
            static const QStringList writes{u"Pos.Vat"_s, u"POS.Payment.Clear"_s, u"POS.Payment.Add"_s};
            if (_press && writes.contains(action))
                _press->writes.append(action);
            if (close) {
                const QString comId = r.job.value(u"ComId"_s);
                const bool fresh = !_ours.contains(comId);
                _ours.insert(comId);
                _faulted = false;
                if (_press) {
                    _press->writes.append(action + u' ' + comId);
                    _press->closeComIds.append(comId);
                }
                if (!_requestFaults.isEmpty()) {
                    const Event e = _requestFaults.takeFirst();
                    _faulted = e != Event::anotherTillSame && e != Event::anotherTillOther;
                    Reply refused;
                    switch (e) {
                    case Event::requestLost:
                        _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
                        break;
                    case Event::replyLostAfterCommit:
                        _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
                        break;
                    case Event::faultBeforeCommit:
                        _server.failNext(Reply::fault(kUnhandled));
                        break;
                    case Event::faultAfterCommit:
                        _server.failNext(Reply::faultAfterCommit(kUnhandled));
                        break;
                    case Event::refusal200:
                    case Event::refusal500:
                        // A server recognises its ComIds: a request it took already is answered
                        // as it was first; one it refuses is refused again when repeated.
                        if (_pos->hasAnswered(comId)) {
                            _faulted = false;
                            break;
                        }
                        refused.status = e == Event::refusal500 ? 500 : 200;
                        refused.rowsXml = refusalRows(u"ERRO_TALAO_BLOQUEADO"_s);
                        _server.failNext(refused);
                        _pos->answerRepeatsAs(comId, refused.rowsXml);
                        if (_press && fresh)
                            _press->refusedFirst = true;
                        break;
                    default:
                        break;
                    }
                } else if (_killing) {
                    // Killed as the request went out: the server still takes it (and commits it
                    // late); the reply finds nobody.
                    _server.failNext(Reply::withMode(Reply::Mode::LoseAfterCommit));
                }
                if (_killing) {
                    _keychainAtKill = _platform.secureStorage->values;
                    _killing = false;
                    _killed = true;
                }
            } else if (action == u"POS.Get"_s && r.job.value(u"Query"_s) == _ticket && _readsToLose > 0 &&
                       !_ours.isEmpty()) {
                --_readsToLose;
                _server.failNext(Reply::withMode(Reply::Mode::RequestLost));
            }
        });
        // An acceptance that reaches the till: the handler's own answer, not replaced by a fault
        // (a server that commits late answers when it commits).
        for (const QString &action : {u"POS.Close"_s, u"POS.PartialClose"_s})
            _server.setReplyRewrite(action, [this](const FakeSoapRequest &, Reply reply) {
                const bool faulted = _faulted || _killed;
                if (reply.later) {
                    reply.later = [this, faulted, later = reply.later] {
                        const Reply answered = later();
                        if (_press && !faulted && answered.rowsXml.contains(u"<Status>OK</Status>"_s))
                            _press->acceptedReply = true;
                        return answered;
                    };
                } else if (_press && !faulted && reply.mode == Reply::Mode::Normal &&
                           reply.rowsXml.contains(u"<Status>OK</Status>"_s)) {
                    _press->acceptedReply = true;
                }
                return reply;
            });
    }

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

    int oursNow() const
    {
        int ours = 0;
        for (const FakePosTicket &d : documents())
            ours += _ours.contains(d.closeComId) ? 1 : 0;
        return ours;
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
    void check(const QString &where, const Press &press, bool partial, bool whole, bool afterPending, int oursBefore)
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
        // At most one document for the close (a part closed later is a close of its own); none of
        // this till's when another till closed the ticket first.
        if (ours - oursBefore > 1)
            fail(where, u"%1 documents of this till's one close"_s.arg(ours - oursBefore));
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
            const QStringList refusals{ui(u"closeConfirmFailed"_s), ui(u"serverCloseError"_s),
                                       ui(u"closeIssuedElsewhere"_s)};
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
                ui(u"closeConfirmFailed"_s), ui(u"serverCloseError"_s),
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

    // Runs one phase (a press, or a start) and gathers what it did.
    template <typename Run> Press phase(CloseHost &host, ClassicWorkspaceController *controller, Run run)
    {
        Press done;
        _press = &done;
        const int snacksBefore = int(host.snacks.size());
        const int previewsBefore = int(host.previews.size());
        const int choicesBefore = host.choicesOffered;
        run();
        _press = nullptr;
        done.shown = host.snacks.mid(snacksBefore);
        if (controller && controller->status())
            done.shown.append(*controller->status());
        done.papers = host.previews.mid(previewsBefore);
        done.questions = host.choicesOffered - choicesBefore;
        done.asked = host.pendingAsked.mid(choicesBefore);
        for (int i = choicesBefore; i < host.choicesOffered; ++i) {
            const std::optional<QString> given = host.answersGiven.value(i);
            bool offered = false;
            for (const auto &[key, label] : host.offered.at(i))
                offered = offered || (given && key == *given && key != u"wait"_s);
            done.answered = done.answered || offered;
            done.took = done.took || (offered && *given == u"take"_s);
            _leftPending = _leftPending || !offered;
        }
        return done;
    }

    // One run of a sequence: the press it arms, a restart when it says so, then the cashier's next
    // close of the ticket.
    void runOne(const QList<Event> &sequence, bool partial)
    {
        setUpClose(1500ms);
        _pos->install(_server);
        _server.clearFaults();
        PosSaleClose::_forgetRun();
        _ours.clear();
        _requestFaults.clear();
        _readsToLose = 0;
        _leftPending = false;
        _killing = false;
        _killed = false;
        _presses.clear();
        _issuesApart = sequence.contains(Event::issuesApart);
        _ticket = openTableFive(partial);
        const QString where = describe(sequence, partial);
        std::optional<QString> choice;
        if (sequence.contains(Event::cashierTakes))
            choice = u"take"_s;
        else if (sequence.contains(Event::cashierNotThisSale))
            choice = u"notThisSale"_s;
        else if (sequence.contains(Event::cashierWaitsThenTakes))
            choice = u"wait"_s;
        const auto answering = [&](CloseHost &h, bool later) {
            const bool takesLater = sequence.contains(Event::cashierWaitsThenTakes);
            h.pendingChoice = takesLater && later ? std::optional<QString>(u"take"_s) : choice;
            if (takesLater)
                h.laterChoices = {u"take"_s, u"take"_s, u"take"_s};
        };
        auto host = std::make_unique<CloseHost>();
        answering(*host, false);
        auto controller = controllerFor(*host, u"5"_s);
        arm(sequence, partial);

        bool afterPending = false;
        bool killed = false;
        for (int round = 0; round < 2; ++round) {
            if (round == 1 && (sequence.contains(Event::restart) || killed)) {
                controller->dispose();
                controller.reset();
                PosSaleClose::_forgetRun();
                const int recordsBefore = closeRecords();
                host = std::make_unique<CloseHost>();
                answering(*host, true);
                controller = controllerFor(*host, u"5"_s);
                QPointer<ClassicWorkspaceController> pointer(controller.get());
                const int oursBefore = oursNow();
                const Press started = phase(*host, controller.get(), [&] {
                    try {
                        vlRun(controller->_run([pointer] { return ClassicWorkspaceStartup::_start(pointer); }), 20000);
                    } catch (const std::exception &e) {
                        fail(where, u"the start did not finish: "_s + QString::fromUtf8(e.what()));
                    }
                });
                check(where + u" (start)"_s, started, partial, false, false, oursBefore);
                _presses.append(started);
                // Every record left is settled (what became of it noted in it), or before the cashier.
                const int shown = int(started.papers.size()) + started.questions + int(host->snacks.size());
                if (recordsBefore > 0 && closeRecords() - settledRecords() > shown)
                    fail(where + u" (start)"_s, u"%1 records left, %2 of them shown"_s.arg(closeRecords()).arg(shown));
                afterPending = false;
            }
            const bool rest = partial && round == 1 && sequence.contains(Event::nextRest);
            std::optional<ClassicPaymentRequest> answer =
                partial ? partialOfLast(*controller, rest) : std::optional<ClassicPaymentRequest>(cashClose());
            if (!answer)
                break;
            if (round == 1)
                payAs(*answer, sequence);
            host->answers = {*answer};
            const QSet<QString> sentBefore = _ours;
            const int oursBefore = oursNow();
            Press done = phase(*host, controller.get(), [&] { press(*controller, u"Fechar"_s); });
            if (_killed) {
                // The program died as its close went out: what it did after is nobody's, and the
                // keychain is as it was then.
                done.killed = killed = true;
                _killed = false;
                _platform.secureStorage->values = _keychainAtKill;
                _presses.append(done);
                continue;
            }
            check(where + (round == 0 ? u" (first press)"_s : u" (next close)"_s), done, partial, !partial || rest,
                  afterPending, oursBefore);
            _presses.append(done);
            // A part whose units left the ticket never blocks the close of what it still holds: it
            // waits under its own ComId, and the press says so.
            const bool partAside = std::any_of(done.shown.cbegin(), done.shown.cend(), [](const QString &text) {
                return text.startsWith(u"O fecho parcial do talão"_s);
            });
            if (afterPending && !partAside) {
                for (const QString &comId : std::as_const(done.closeComIds))
                    if (!sentBefore.contains(comId))
                        fail(where, u"a new close after a pending one without the cashier's choice"_s);
            }
            if (controller->busy())
                fail(where, u"the workspace stayed busy"_s);
            afterPending = done.questions > 0 && !done.answered;
        }
        // A server that commits late has committed what it still held.
        if (!QTest::qWaitFor([this] { return _pos->closesInHand() == 0; }, 10000))
            fail(where, u"the server never committed a close in its hands"_s);
        _readsToLose = 0;
        checkEnd(where, controller.get());
        // No record is left for a ticket the server holds neither open nor with a document the
        // cashier left to decide (a keychain that refuses keeps what it must).
        // (A table that still lists the ticket keeps an issued close's record until the ticket is
        // met again or the point of sale starts.)
        const std::optional<FakePosTicket> open = _pos->openTicketOf(u"5"_s);
        bool listed = false;
        if (closeRecords() > 0 && controller) {
            try {
                vlRun(controller->_ticket());
                listed = controller->ticketNumber() == _ticket;
            } catch (...) {
            }
        }
        if (closeRecords() > 0 && !open && !listed && !_leftPending && !_keychainRefuses)
            fail(where, u"%1 records left for a ticket the server no longer holds open"_s.arg(closeRecords()));
        if (controller)
            controller->dispose();
        tearDownClose();
    }

    // Runs every sequence of up to `length` events (with `share`, the runs of exactly three events
    // that fall to it) and prints what it ran and what it left out.
    void runSequences(int length, std::optional<QPair<int, int>> share)
    {
        QElapsedTimer clock;
        clock.start();
        int runs = 0;
        int sequences = 0;
        LeftOut left;
        for (bool partial : {false, true}) {
            const QList<QList<Event>> all = runsOf(length, partial, share.has_value(), left, sequences);
            for (int i = 0; i < all.size(); ++i) {
                if (share && i % share->second != share->first)
                    continue;
                runOne(all.at(i), partial);
                ++runs;
            }
        }
        const QString scope =
            share ? u"exactly %1 events, share %2 of %3"_s.arg(length).arg(share->first + 1).arg(share->second)
                  : u"up to %1 events"_s.arg(length);
        std::printf("close sequences of %s: %d sequences (full and partial, each with the cashier's next close), "
                    "%d runs here; left out: %d as the same run as another sequence, %d where a server that issues "
                    "apart would also take a repeated ComId for a new close (a server recognises its own ComIds), "
                    "%d with two answers to one question, %d with two payments for one press, %d with two ways "
                    "of reading a ComId; %d failed, %lld ms\n",
                    qPrintable(scope),
                    sequences + left.apartIgnoring + left.twoAnswers + left.twoPayments + left.twoReadModes, runs,
                    left.sameRun, left.apartIgnoring, left.twoAnswers, left.twoPayments, left.twoReadModes,
                    int(_failures.size()), static_cast<long long>(clock.elapsed()));
        std::fflush(stdout);
        for (const QString &failure : std::as_const(_failures).first(qMin<qsizetype>(_failures.size(), 200)))
            qWarning().noquote() << failure;
        QVERIFY2(_failures.isEmpty(), qPrintable(u"%1 invariant failures"_s.arg(_failures.size())));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString())); }
    void cleanup() { tearDownClose(); }

    // Every sequence of up to two events; VELMORA_CLOSE_SEQUENCES="3:<k>/<n>" runs instead share k
    // (0 .. n-1) of the runs of exactly three events, one part of the longer run.
    void everySequence()
    {
        const QString setting = qEnvironmentVariable("VELMORA_CLOSE_SEQUENCES");
        if (setting.isEmpty()) {
            runSequences(2, std::nullopt);
            return;
        }
        static const QRegularExpression form(u"^3:(\\d+)/(\\d+)$"_s);
        const QRegularExpressionMatch match = form.match(setting);
        QVERIFY2(match.hasMatch(), qPrintable(setting));
        const int k = match.captured(1).toInt();
        const int n = match.captured(2).toInt();
        QVERIFY2(n > 0 && k < n, qPrintable(setting));
        runSequences(3, QPair<int, int>{k, n});
    }
};

QTEST_MAIN(TestCloseSequences)
#include "tst_close_sequences.moc"
