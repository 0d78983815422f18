/*
 * Plays one point-of-sale operation against the fake back office with a fault set on one of its
 * writes, lets a simulated cashier react to what the screen says, and then counts the damage. The
 * seed decides the operation, the broken write, its occurrence and the kind of fault, so a failing
 * case can be chosen again by its number. A run prepares the sale, clears the request log, arms
 * the fault, performs the operation, tries once more if a text was shown, and judges the server's
 * tickets and the log. Damage is sorted into duplicates, losses the cashier was told about, and
 * failures nobody reported. The server, the timings and the expiry handler are shared, so runs
 * must follow one another.
 */
#include "close_fault_runner.h"

#include "close_host.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "pos/core/global_data.h"
#include "pos/core/pos_session_navigation.h"
#include "pos/screens/classic_close_flow.h"
#include "pos/screens/classic_keypad.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using CloseTest::CloseHost;
using Reply = FakeSoapReply;

namespace {

// The order must match opNames: run turns the seed's remainder into an Op and uses the same number
// as the index of the name.
enum class Op { taps, cash, twoPart, quick, preview, partial, copy, discount, join };
const QStringList opNames = {u"taps"_s,    u"cash"_s, u"two-part"_s, u"quick"_s, u"preview"_s,
                             u"partial"_s, u"copy"_s, u"discount"_s, u"join"_s};
// The order must match modes in faultOf. Out of step, the checks in run that look for "fault-500"
// and "session-expired" would judge some other fault.
const QStringList modeNames = {u"request-lost"_s,     u"lost-after-commit"_s, u"cut"_s,     u"black-hole-before"_s,
                               u"black-hole-after"_s, u"fault-500"_s,         u"not-xml"_s, u"session-expired"_s};

Reply faultOf(int mode)
{
    using M = Reply::Mode;
    static const M modes[] = {M::RequestLost,          M::LoseAfterCommit, M::CutMidReply, M::NeverAnswer,
                              M::BlackHoleAfterCommit, M::Fault500,        M::NotXml200,   M::SessionExpired};
    Reply reply = Reply::withMode(modes[mode]);
    // Only this fault gets a text of its own; run treats it as a readable refusal that settles a
    // close.
    if (modes[mode] == M::Fault500)
        reply.faultString = u"Erro interno do servidor"_s;
    return reply;
}

// The writes an operation makes, with how many times each goes out on a clean run.
QList<QPair<QString, int>> writesOf(Op op, int taps)
{
    const QPair<QString, int> clear{u"POS.Payment.Clear"_s, 1};
    const QPair<QString, int> add{u"POS.Payment.Add"_s, 1};
    // The second occurrence of a close is its resend, when there is one.
    const QPair<QString, int> close{u"POS.Close"_s, 2};
    switch (op) {
    case Op::taps:
        // One insert per tap, so the fault can fall on any of them.
        return {{u"POS.Insert"_s, taps}};
    case Op::cash:
        return {{u"Pos.Vat"_s, 1}, clear, add, close};
    case Op::twoPart:
        return {clear, {u"POS.Payment.Add"_s, 2}, close};
    case Op::quick:
        return {clear, add, close};
    case Op::preview:
        return {close};
    case Op::partial:
        return {{u"POS.PartialClose"_s, 2}};
    case Op::copy:
        return {{u"POS.Copy"_s, 1}};
    case Op::discount:
        return {{u"POS.Discount"_s, 1}, clear, add, close};
    case Op::join:
        return {{u"POS.JoinTables"_s, 1}, clear, add, close};
    }
    return {};
}

// Writes cents with a decimal point: 1035 gives "10.35" and 1005 gives "10.05", the padding
// keeping the zero. Amounts must be zero or more, since a negative remainder would put its sign
// after the point.
QString pointCents(qint64 cents)
{
    return QString::number(cents / 100) + u'.' + QString::number(cents % 100).rightJustified(2, u'0');
}

// get_si is exact only within the range of a long, which the small totals of these sales stay well
// inside.
qint64 centsOf(const mpz_class &value)
{
    return qint64(value.get_si());
}

ClassicArticle article(const QString &code)
{
    ClassicArticle a;
    a.code = code;
    a.description = code;
    return a;
}

// A close sent again after a new sign-in carries another session id, so the id is taken out before
// two bodies are compared for equality.
QString withoutSession(QByteArray body)
{
    static const QRegularExpression session(u"<Session>[^<]*</Session>"_s);
    return QString::fromUtf8(body).remove(session);
}

// Tells from the wording alone whether a text points the cashier to the history. The checks on
// closes depend on it, so this word must stay in step with the program's messages.
bool sendsToHistory(const QString &text)
{
    return text.contains(u"histórico"_s, Qt::CaseInsensitive);
}

// Everything one run needs; torn down before the next.
struct Run
{
    FakeBackoffice &server;
    CloseFaultRunner::Outcome &out;
    FakePlatform platform{};
    std::unique_ptr<FakePosBackoffice> pos;
    CloseHost host;
    QStringList pageTexts; // failures the payment page showed (discount, join)
    // Receives a pointer to host and is declared after it, so that it is destroyed first.
    std::unique_ptr<ClassicWorkspaceController> controller;
    QString sessionId = u"5f0c2b1e-7a3d-4c1b-9e2f-0a1b2c3d4e5f"_s;
    QString companyType = u"FS"_s;
    QString table = u"5"_s;
    // Raised by the expiry handler that run installs, through a pointer to this field.
    int expired = 0; // expiry dialogs shown
    ClassicKeypad keypad;

    Run(FakeBackoffice &s, CloseFaultRunner::Outcome &o) : server(s), out(o) {}

    // Reads sessionId at the moment of the call, so a controller opened after a new sign-in gets
    // the new id.
    GlobalData session() const
    {
        return GlobalData(u"E1"_s, sessionId, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s, u"Loja"_s, {}, {}, u"1"_s,
                          u"ana@loja.pt"_s, server.baseUrl());
    }

    void open()
    {
        // Opening again replaces the controller, but lets the old one finish its queued changes
        // first.
        if (controller)
            dispose();
        controller = std::make_unique<ClassicWorkspaceController>(session(), PosTerminal::restaurante, &host);
        controller->setLocaleCode(u"pt-PT"_s);
        controller->setCompanyDocumentType(companyType);
        controller->setMesa(table);
        // A QPointer turns null when the controller is destroyed, so a close flow started late
        // does not receive a dangling pointer.
        QPointer<ClassicWorkspaceController> pointer(controller.get());
        CloseHost *h = &host;
        controller->setCloseFlow([pointer, h](QString position, bool quick) {
            return ClassicCloseFlow::_close(pointer, h, std::move(position), quick);
        });
    }

    // Needs a controller. It waits up to ten seconds for queued line changes before destroying the
    // controller; a timeout adds a problem text but raises none of the damage counts.
    void dispose()
    {
        controller->dispose();
        if (!QTest::qWaitFor([this] { return controller->pendingMutations() == 0; }, 10000))
            out.problems.append(u"line changes still queued at the end"_s);
        controller.reset();
    }

    // The sign-in after an expiry: a new session and a new point of sale on the same table.
    void signInAgainIfExpired()
    {
        if (expired == 0)
            return;
        // The count fills the second group of the id, so the first expiry gives 7a1d2c3e-0001-...
        // and a later one would differ again.
        sessionId = u"7a1d2c3e-%1-4c1b-9e2f-0a1b2c3d4e5f"_s.arg(expired, 4, 10, QChar(u'0'));
        open();
    }

    // Runs the action of a key to its end. Actions are expected to tell the cashier about their
    // own failures, so an exception that escapes one is counted as unreported.
    void press(const QString &key)
    {
        try {
            vlRun(controller->_action(key, &keypad, controller->mesa()), 20000);
        } catch (const std::exception &e) {
            out.problems.append(u"%1 did not finish: %2"_s.arg(key, QString::fromUtf8(e.what())));
            ++out.unreported;
        }
    }

    void settle()
    {
        // Inserts are started without being awaited, so the ticket can be judged only when no
        // change is queued, nothing is busy and no refresh is waiting or running. A workspace
        // still active after ten seconds counts as unreported.
        const bool settled = QTest::qWaitFor(
            [this] {
                return controller->pendingMutations() == 0 && !controller->busy() && !controller->refreshScheduled() &&
                       !controller->refreshRunning();
            },
            10000);
        if (!settled) {
            out.problems.append(u"the workspace never settled"_s);
            ++out.unreported;
        }
    }

    void read()
    {
        try {
            vlRun(controller->_ticket(), 10000);
        } catch (...) {
            // The cashier looks again on the next try.
        }
    }

    // Gathers everything the cashier was told: snacks, payment page failures, notices, the status
    // line and the expiry dialog. Whether this list is empty decides if there is a second try, and
    // whether missing work counts as lost or as unreported.
    QStringList texts() const
    {
        QStringList all = host.snacks + pageTexts;
        for (const auto &n : host.notices)
            all.append(n.second);
        if (controller && controller->status() && !controller->status()->isEmpty())
            all.append(*controller->status());
        if (expired)
            all.append(u"session expired"_s);
        return all;
    }
    int textCount() const { return int(texts().size()); }
    bool anyHistoryText() const
    {
        for (const QString &t : texts())
            if (sendsToHistory(t))
                return true;
        return false;
    }
};

} // namespace

CloseFaultRunner::CloseFaultRunner(FakeBackoffice &server) : _server(server) {}

QStringList CloseFaultRunner::operations()
{
    return opNames;
}
QStringList CloseFaultRunner::modes()
{
    return modeNames;
}

CloseFaultRunner::Outcome CloseFaultRunner::run(quint32 seed)
{
    Outcome out;
    out.seed = seed;
    // With nine operations, seed 13 leaves 4 and selects preview. seedOf relies on this remainder.
    const Op op = Op(seed % quint32(opNames.size()));
    // The remaining choices are drawn from this generator in a fixed order. Adding, removing or
    // moving a draw changes what existing seeds stand for.
    QRandomGenerator random(seed);
    // Gives 1 to 4 taps. It is drawn for the other operations too, which keeps the later draws in
    // the same place.
    const int taps = 1 + int(random.bounded(4));
    const auto writes = writesOf(op, taps);
    const auto &write = writes.at(int(random.bounded(int(writes.size()))));
    const int mode = int(random.bounded(int(modeNames.size())));
    out.operation = opNames.at(int(op));
    out.mode = modeNames.at(mode);
    out.write = write.first;
    // A second occurrence of a close comes only if the close is sent again. If it never comes, the
    // fault stays unused, which is why later checks compare seen with this number.
    out.occurrence = 1 + int(random.bounded(write.second));

    Run r(_server, out);
    r.platform = PosTestFixture::reset(_server);
    _server.clearFaults();
    VlTimings &timings = VlTimings::current();
    // A request left without an answer ends by its time limit, so this value largely sets how long
    // such a run lasts.
    timings.posRequest = _requestTimeout;
    timings.posCloseRequest = _requestTimeout;
    timings.posVatConfirm = _requestTimeout;
    timings.ticketRefresh = std::chrono::milliseconds(5);
    timings.closeTableRetry = std::chrono::milliseconds(5);
    timings.closeFiscalRetry = std::chrono::milliseconds(5);
    r.pos = std::make_unique<FakePosBackoffice>();
    r.pos->setDocumentType(u"FS"_s);
    r.pos->addProduct({u"MENU"_s, u"Menu do dia"_s, 1000, 23, QString()});
    r.pos->install(_server);
    // The handler gets just the counter's address. It must therefore be removed before r goes out
    // of scope, which the end of run does with the token.
    int *expired = &r.expired;
    const quint64 token = PosSessionNavigation::setSessionExpiredHandler([expired]() -> QCoro::Task<> {
        ++*expired;
        co_return;
    });

    // --- the sale before the fault
    QString ticket;
    QStringList sources;        // tickets joined into the sale
    QStringList tapped;         // references tapped, in order
    CopyDocumentRequest copied; // the document copied
    int copiedLines = 0;
    if (op == Op::preview) {
        r.companyType = u"VB"_s;
        r.pos->setDocumentType(u"VB"_s);
    }
    if (op == Op::join) {
        r.table = u"1"_s;
        ticket = r.pos->openTicket(u"1"_s, {u"MENU"_s});
        sources = {r.pos->openTicket(u"3"_s, {u"IMP"_s}), r.pos->openTicket(u"4"_s, {u"CAFE"_s})};
    } else if (op == Op::copy) {
        // The document to copy: a sale closed before the fault, on another table.
        r.table = u"9"_s;
        r.pos->openTicket(u"9"_s, {u"MENU"_s, u"IMP"_s});
        r.open();
        // This sale closes before the fault is armed and before the log is cleared, so it plays no
        // part in the judgement.
        r.press(u"Quick"_s);
        for (const FakePosTicket &t : r.pos->tickets())
            if (t.closed) {
                copied = {t.closedDocumentType, t.series, t.documentNumber};
                copiedLines = int(t.lines.size());
            }
        // What the preparing sale showed must go, or it would count as a text or a shown document
        // of the copy itself and could set off a second try.
        r.host.previews.clear();
        r.host.snacks.clear();
        r.host.notices.clear();
        r.table = u"5"_s;
    } else if (op != Op::taps) {
        ticket = r.pos->openTicket(u"5"_s, {u"MENU"_s, u"IMP"_s});
    }
    r.open();
    QSet<QString> closedBefore;
    for (const FakePosTicket &t : r.pos->tickets())
        if (t.closed)
            closedBefore.insert(t.number);
    // Taken as a baseline, because the comparison with the taps needs only the inserts made from
    // here on.
    const int insertsBefore = r.pos->commits(u"POS.Insert"_s);
    // From here the log holds the tested operation, so the checks on repeated closes do not see
    // the preparing sale.
    _server.clearRequests();

    // The payment page, answered as the cashier would from what it shows.
    const qint64 discountedTotal = 1035; // 10 % off 11,50
    // MENU from table 1, IMP and CAFE from the two others: 1230 cents.
    const qint64 joinedTotal = 1000 + 150 + 80;
    QList<PosInvoicePaymentPart> parts;
    r.host.onPayment = [&r, &parts, op](const ClassicPaymentInputs &in) {
        qint64 total = centsOf(in.totalCents);
        try {
            // On the second try the discount may already be on the server although its answer was
            // lost. The total is then 1035 and the discount is not asked for again.
            if (op == Op::discount && total != discountedTotal)
                total = centsOf(vlRun(in.onDiscount(mpq_class(10), mpq_class(0))).totalCents);
            // The same guard for the join: a total of 1230 means that the tables are already
            // joined. The empty list is replaced with the real tickets by the wrapper below.
            if (op == Op::join && total < joinedTotal)
                total = centsOf(vlRun(in.onJoinTables(QStringList())).totalCents);
        } catch (const std::exception &e) {
            // The page shows the failure; the cashier leaves it and tries again.
            r.pageTexts.append(QString::fromUtf8(e.what()));
            // Without an answer the page is left unpaid, and an answer from an earlier try cannot
            // be reused.
            r.host.answers.clear();
            return;
        }
        ClassicPaymentRequest answer = CloseTest::request(op == Op::preview ? u"VM"_s : u"FS"_s, pointCents(total));
        if (op == Op::cash)
            answer.taxId = u"123456789"_s;
        // Of 11.50, 4.00 goes to the cheque and the remaining 750 cents to the card as "7.50".
        if (op == Op::twoPart) {
            answer.paymentType = u"C"_s;
            answer.paymentParts = {{u"C"_s, u"Cheque"_s, u"4.00"_s}, {u"V"_s, u"Visa"_s, pointCents(total - 400)}};
        }
        if (op == Op::partial) {
            const LinhaPos *imp = nullptr;
            for (const LinhaPos &line : r.controller->ticketRows())
                if (line.referencia == u"IMP"_s)
                    imp = &line;
            if (!imp) {
                // Already issued: nothing left to choose.
                r.host.answers.clear();
                return;
            }
            answer.amount = u"1.50"_s;
            answer.partialLines = {PosPartialCloseLine::fromLinha(*imp, 1)};
        }
        parts = answer.paymentParts;
        // A payment in one piece has no parts list, so its type and amount become the single part
        // that the server's payments are compared with. Preview and partial skip that comparison.
        if (parts.isEmpty() && op != Op::preview && op != Op::partial)
            parts = {{answer.paymentType, QString(), answer.amount}};
        r.host.answers = {answer};
    };
    if (op == Op::join) {
        // The join the page offers: the two other tables' tickets.
        auto &onPayment = r.host.onPayment;
        // Capturing onPayment by value copies the function it refers to before the assignment
        // replaces it, so the wrapper calls the earlier callback and not itself.
        r.host.onPayment = [onPayment, sources](const ClassicPaymentInputs &in) {
            ClassicPaymentInputs with = in;
            const auto join = in.onJoinTables;
            with.onJoinTables = [join, sources](QStringList) { return join(sources); };
            onPayment(with);
        };
    }
    // Set here and not from the payment page: MENU at 10.00 and IMP at 1.50, paid in one piece.
    if (op == Op::quick)
        parts = {{u"N"_s, QString(), u"11.50"_s}};
    r.host.copyAnswer = copied;

    // --- the fault, then the operation and the cashier's one more try
    _server.failOn(write.first, out.occurrence, faultOf(mode));
    const QString key = op == Op::quick ? u"Quick"_s : op == Op::copy ? u"Copiar"_s : u"Fechar"_s;
    if (op == Op::taps) {
        for (int i = 0; i < taps; ++i) {
            const QString code = QStringList{u"CAFE"_s, u"PAO01"_s, u"AGUA"_s, u"IMP"_s}.at(int(random.bounded(4)));
            tapped.append(code);
            r.controller->_insert(article(code), &r.keypad, QString());
        }
        r.settle();
    } else {
        r.press(key);
    }
    // A cashier who was told nothing does nothing more, so a silent failure stays as it is for the
    // checks below.
    const int textsAfterFirst = r.textCount();
    int retapped = 0;
    if (textsAfterFirst > 0) {
        r.signInAgainIfExpired();
        if (op == Op::taps) {
            // The cashier looks at the ticket and taps again what is missing.
            r.read();
            QMap<QString, int> shown;
            for (const LinhaPos &line : r.controller->ticketRows())
                shown[line.referencia] += int(QString(line.quantidade).replace(u',', u'.').toDouble());
            QMap<QString, int> wanted;
            for (const QString &code : std::as_const(tapped))
                ++wanted[code];
            // Taps just the difference: two wanted and one shown gives one more tap, and a
            // reference already complete gives none.
            for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
                for (int i = shown.value(it.key()); i < it.value(); ++i) {
                    r.controller->_insert(article(it.key()), &r.keypad, QString());
                    ++retapped;
                }
            r.settle();
        } else if (op == Op::copy) {
            r.read();
            // Copies again only when lines are missing, so a copy that was committed but whose
            // answer was lost is not repeated.
            if (r.controller->ticketRows().size() < copiedLines)
                r.press(key);
        } else if (!(op == Op::preview && r.anyHistoryText())) {
            // A preview reported pending left a copy on the table: the cashier follows the text.
            r.press(key);
        }
    }
    r.settle();

    // --- the damage, judged on the server's state
    const QList<FakeSoapRequest> log = _server.requests();
    // Leaves out the sale closed in preparation for a copy.
    QList<FakePosTicket> closedNow;
    for (const FakePosTicket &t : r.pos->tickets())
        if (t.closed && !closedBefore.contains(t.number))
            closedNow.append(t);
    // The number of documents the cashier saw as done, compared below with those the server holds.
    const int shown = int(r.host.previews.size());
    // Takes the counter by reference, so each check chooses the kind of damage and its text is
    // kept alongside.
    auto problem = [&out](int &count, const QString &text) {
        ++count;
        out.problems.append(text);
    };

    if (op == Op::taps) {
        QMap<QString, int> onServer;
        if (const auto open = r.pos->openTicketOf(u"5"_s))
            for (const FakePosLine &l : open->lines)
                onServer[l.reference] += l.quantity;
        QMap<QString, int> wanted;
        for (const QString &code : std::as_const(tapped))
            ++wanted[code];
        // Every committed insert is one tap or one re-tap of a missing line.
        if (r.pos->commits(u"POS.Insert"_s) - insertsBefore > int(tapped.size()) + retapped)
            problem(out.duplicates,
                    u"%1 inserts committed for %2 taps"_s.arg(r.pos->commits(u"POS.Insert"_s) - insertsBefore)
                        .arg(tapped.size() + retapped));
        // More than tapped is a duplicate. Less is lost if the first try showed a text and
        // unreported if it did not.
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
            const int held = onServer.value(it.key());
            if (held > it.value())
                problem(out.duplicates,
                        u"%1 tapped %2 times, %3 on the ticket"_s.arg(it.key()).arg(it.value()).arg(held));
            else if (held < it.value())
                problem(textsAfterFirst > 0 ? out.lost : out.unreported,
                        u"%1 tapped %2 times, %3 on the ticket"_s.arg(it.key()).arg(it.value()).arg(held));
        }
    } else if (op == Op::copy) {
        const auto open = r.pos->openTicketOf(u"5"_s);
        // No open ticket counts as no lines, which falls into the missing case below.
        const int lines = open ? int(open->lines.size()) : 0;
        if (lines > copiedLines)
            problem(out.duplicates, u"copy: %1 lines on the ticket, %2 copied"_s.arg(lines).arg(copiedLines));
        else if (lines < copiedLines)
            problem(r.textCount() > 0 ? out.lost : out.unreported,
                    u"copy: %1 lines on the ticket, %2 wanted"_s.arg(lines).arg(copiedLines));
    } else {
        // Closes: one document per sale, shown or reported to the history.
        const int allowed = op == Op::preview && r.anyHistoryText() ? 2 : 1;
        // The limit is two documents for a preview whose texts mention the history and one for
        // other closes.
        if (closedNow.size() > allowed)
            problem(out.duplicates, u"%1 documents closed for one sale"_s.arg(closedNow.size()));
        // A document the cashier did not see is acceptable if a text points to the history.
        // Otherwise it is lost when something was said and unreported when nothing was.
        if (closedNow.size() > shown && !r.anyHistoryText())
            problem(r.textCount() > 0 ? out.lost : out.unreported,
                    u"closed on the server but neither shown nor sent to the history"_s);
        // The opposite case: the cashier believes in a document that the server does not have.
        if (shown > closedNow.size())
            problem(out.lost, u"shown as done but not held by the server"_s);
        if (closedNow.isEmpty() && shown == 0 && r.textCount() == 0)
            problem(out.unreported, u"nothing closed and nothing said"_s);
        if (op == Op::partial) {
            for (const FakePosTicket &t : std::as_const(closedNow))
                if (t.lines.size() != 1 || t.lines.first().reference != u"IMP"_s || t.lines.first().quantity != 1)
                    problem(out.duplicates, u"partial document with other lines than the chosen one"_s);
            // The original ticket, which should keep the lines that were not chosen.
            const auto rest = r.pos->ticket(ticket);
            int imp = 0;
            for (const FakePosLine &l : rest->lines)
                imp += l.reference == u"IMP"_s ? l.quantity : 0;
            // The ticket began with one IMP, so what is left of it plus the documents closed must
            // make 1. One left and one closed makes 2 and is reported; with nothing closed the
            // check does not apply.
            if (imp + int(closedNow.size()) != 1 && !closedNow.isEmpty())
                problem(out.duplicates, u"the chosen line left the ticket more than once"_s);
        }
        if (op != Op::preview && op != Op::partial) {
            // Type and amount are compared as ordered lists, for example "C 4.00" then "V 7.50",
            // so a missing, repeated or swapped payment is found. The parts are those of the last
            // answer given.
            for (const FakePosTicket &t : std::as_const(closedNow)) {
                QStringList paid;
                for (const FakePosPayment &p : t.payments)
                    paid.append(p.typeCode + u' ' + p.amount);
                QStringList wanted;
                for (const PosInvoicePaymentPart &p : std::as_const(parts))
                    wanted.append(p.typeCode + u' ' + p.amount);
                if (paid != wanted)
                    problem(out.duplicates, u"payments %1, parts %2"_s.arg(paid.join(u','), wanted.join(u',')));
            }
        }
        // One line from each of the three tables: MENU, IMP and CAFE.
        if (op == Op::join && !closedNow.isEmpty() && closedNow.first().lines.size() != 3)
            problem(out.duplicates, u"joined ticket has %1 lines"_s.arg(closedNow.first().lines.size()));
        if (op == Op::discount && !closedNow.isEmpty() && closedNow.first().totalCents() != discountedTotal)
            problem(out.duplicates, u"discounted total %1"_s.arg(closedNow.first().totalCents()));
        // Resolved (held and shown): no pending record may stay.
        if (!closedNow.isEmpty() && shown == int(closedNow.size()) && !r.platform.secureStorage->values.isEmpty())
            problem(out.unreported, u"a pending record stayed after the close was shown"_s);
    }

    // The request log: a repeated close is the same request; a payment part follows its clear.
    QMap<QString, FakeSoapRequest> firstClose;
    QMap<QString, QStringList> addsSinceClear; // by ticket; absent: no clear since the last close
    int seen = 0;                              // requests of the broken write so far
    for (const FakeSoapRequest &req : log) {
        const QString action = req.action();
        // A close the server refused with a readable fault is settled: the next is a new close.
        const bool refused = action == write.first && ++seen == out.occurrence && out.mode == u"fault-500"_s;
        if (action == u"POS.Close"_s || action == u"POS.PartialClose"_s) {
            const QString t = req.job.value(u"Query"_s);
            const QString k = action + u'|' + t;
            if (!firstClose.contains(k)) {
                firstClose.insert(k, req);
            } else {
                // Compares with the first request and not the previous one, so a change at any
                // later sending is found.
                const FakeSoapRequest &first = firstClose.value(k);
                if (first.job.value(u"ComId"_s) != req.job.value(u"ComId"_s))
                    problem(out.duplicates, u"%1 of %2 sent again under a new ComId"_s.arg(action, t));
                else if (withoutSession(first.rawBody) != withoutSession(req.rawBody))
                    problem(out.duplicates, u"%1 of %2 sent again with another body"_s.arg(action, t));
            }
            // Removed after the comparison: the refused request must still match an earlier one,
            // while the next close starts afresh and may carry its own ComId.
            if (refused)
                firstClose.remove(k);
            // A close uses up the clear before it, so a payment part sent later needs a new one.
            addsSinceClear.remove(t);
        } else if (action == u"POS.Payment.Clear"_s) {
            // Inserting replaces the list already there, so the same parts may rightly be sent
            // again after each clear.
            addsSinceClear.insert(req.field(u"Talao"_s), {});
        } else if (action == u"POS.Payment.Add"_s) {
            const QString t = req.field(u"Talao"_s);
            // A part is known by type and amount alone. The parts of one sale must therefore
            // differ, as the 4.00 and 7.50 do, or the second would be taken for a repeat.
            const QString part = req.field(u"Payment_Type"_s) + u' ' + req.field(u"Amount"_s);
            if (!addsSinceClear.contains(t))
                problem(out.duplicates, u"payment part %1 sent without its clear"_s.arg(part));
            else if (addsSinceClear[t].contains(part))
                problem(out.duplicates, u"payment part %1 sent twice after one clear"_s.arg(part));
            else
                addsSinceClear[t].append(part);
        }
    }

    // An expiry ends the point of sale through the expiry handler, with its dialog.
    if (out.mode == u"session-expired"_s && seen >= out.occurrence && r.expired == 0)
        problem(out.unreported, u"the session expired without the expiry dialog"_s);

    // Added only when something was found, so these lines never turn a run without problems into
    // one with them.
    if (!out.problems.isEmpty()) {
        // What the cashier saw and what went out, to read a failing seed.
        QStringList sent;
        for (const FakeSoapRequest &req : log)
            if (!req.action().isEmpty())
                sent.append(req.action());
        out.problems.append(u"texts: "_s + r.texts().join(u" | "_s));
        out.problems.append(u"requests: "_s + sent.join(u' '));
    }

    PosSessionNavigation::clearSessionExpiredHandler(token);
    // An unused fault may still be armed. It is removed before dispose waits for queued changes,
    // which it could otherwise hit.
    _server.clearFaults();
    if (r.controller)
        r.dispose();
    return out;
}

// Rounds firstSeed down to a multiple of the number of operations, then adds the operation and n
// whole rounds. With firstSeed 20, operation 3 and n 2 this is 18 + 3 + 18 = 39, and 39 % 9 is 3
// again.
quint32 CloseFaultRunner::seedOf(int operation, int n, quint32 firstSeed)
{
    const quint32 ops = quint32(opNames.size());
    return firstSeed - firstSeed % ops + quint32(operation) + ops * quint32(n);
}

void CloseFaultRunner::add(Totals &totals, const Outcome &outcome)
{
    ++totals.runs;
    totals.duplicates += outcome.duplicates;
    totals.lost += outcome.lost;
    totals.unreported += outcome.unreported;
    // Keeps the full outcome for these runs, so that the seed and its texts can be shown
    // afterwards.
    if (!outcome.clean())
        totals.failed.append(outcome);
}

void CloseFaultRunner::runOperation(int operation, int first, int count, quint32 firstSeed, ModeCounts &counts,
                                    Totals &totals)
{
    // Starting at first lets a caller split an operation into ranges, such as 0 to 49 and 50 to
    // 99, without repeating a seed.
    for (int n = first; n < first + count; ++n) {
        const Outcome o = run(seedOf(operation, n, firstSeed));
        // An entry appears when a mode first comes up, so printOperation has no line for a mode
        // that no seed chose.
        Count &c = counts[int(modeNames.indexOf(o.mode))];
        ++c.runs;
        c.duplicates += o.duplicates;
        c.lost += o.lost;
        c.unreported += o.unreported;
        add(totals, o);
    }
}

void CloseFaultRunner::printOperation(QTextStream &out, int operation, const ModeCounts &counts)
{
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out << u"faults %1 %2 runs %3 duplicates %4 lost %5 unreported %6"_s
                   .arg(opNames.at(operation), modeNames.at(it.key()))
                   .arg(it->runs)
                   .arg(it->duplicates)
                   .arg(it->lost)
                   .arg(it->unreported)
            << '\n';
    out.flush();
}

void CloseFaultRunner::printRatios(QTextStream &out, const Totals &totals)
{
    // The target is printed text only; nothing here compares the totals with it.
    out << u"ratio close_fault_duplicates %1 target 0"_s.arg(totals.duplicates) << '\n';
    out << u"ratio close_fault_lost %1 target 0"_s.arg(totals.lost) << '\n';
    out.flush();
}

CloseFaultRunner::Totals CloseFaultRunner::runAll(int runsPerOperation, quint32 firstSeed, QTextStream &out)
{
    Totals totals;
    for (int op = 0; op < int(opNames.size()); ++op) {
        // Counts by mode start again for each operation, while totals runs on over all of them.
        ModeCounts counts;
        runOperation(op, 0, runsPerOperation, firstSeed, counts, totals);
        printOperation(out, op, counts);
    }
    printRatios(out, totals);
    return totals;
}
