#pragma once

#include "close_host.h"
#include "fake_backoffice.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/runtime/vl_timings.h"
#include "pos/core/global_data.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_close_attempt_store.h"
#include "pos/screens/classic_close_flow.h"
#include "pos/screens/classic_keypad.h"
#include "pos/screens/classic_workspace_controller.h"

#include <QObject>
#include <QTest>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

namespace CloseTest {

inline const QString pendingText = u"Fecho pendente de confirmação. Consulte o histórico. Só é possível repetir o "
                                   u"mesmo pedido, com o mesmo ComID."_s;

inline QString ui(const QString &key)
{
    return PosText::fromCode(u"pt"_s).ui(key);
}

// The fault of a server whose unhandled error may come before or after its commit.
inline const QString kUnhandled = u"Server was unable to process request. ---> Object reference not set to an "
                                  u"instance of an object."_s;

// The text a page shows for a failed task, as the payment page shows its actions' failures.
inline QString failureOf(QCoro::Task<ClassicTicketUpdate> task)
{
    try {
        vlRun(std::move(task));
    } catch (...) {
        return VelmoraErrorText::forDisplay(std::current_exception());
    }
    return u"<done>"_s;
}

// The card close of table 5's MENU: 10,00 by card, as one payment part.
inline ClassicPaymentRequest cardClose()
{
    ClassicPaymentRequest card = request(u"FS"_s, u"10.00"_s, u"M"_s);
    card.paymentParts = {{u"M"_s, ui(u"multibanco"_s), u"10.00"_s}};
    return card;
}

// One unit of the line at `row` of the controller's ticket (read first), as the payment page
// answers a partial close of it.
inline ClassicPaymentRequest partialOf(ClassicWorkspaceController &controller, int row)
{
    vlRun(controller._ticket());
    ClassicPaymentRequest partial = request(u"FS"_s, u"0.00"_s);
    const PosPartialCloseLine chosen = PosPartialCloseLine::fromLinha(controller.ticketRows().at(row), 1);
    partial.amount = PosInvoiceAmount::formatCents(chosen.selectedTotalCents()).replace(u',', u'.');
    partial.partialLines = {chosen};
    return partial;
}

// What a sale-close test works against: the stateful POS back-office on the fake server over
// TLS, a fresh platform, and a controller whose close runs the real close flow. A test class
// derives from it, starts the server in its initTestCase(), calls setUpClose() from its init()
// (then adds what else its tests sell and installs the store) and tearDownClose() from cleanup().
class CloseFixture : public QObject
{
protected:
    static inline const QString kSessionId = u"5f0c2b1e-7a3d-4c1b-9e2f-0a1b2c3d4e5f"_s;

    FakeBackoffice _server;
    FakePlatform _platform{};
    std::unique_ptr<FakePosBackoffice> _pos;
    QString _sessionId = kSessionId;

    GlobalData session() const
    {
        return GlobalData(u"E1"_s, _sessionId, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s, u"Loja"_s, {}, {}, u"1"_s,
                          u"ana@loja.pt"_s, _server.baseUrl());
    }

    // Fast retries; a POS.Close given `closeRequest` to answer. The store sells MENU at 10,00
    // and issues FS; it is not installed yet.
    void setUpClose(std::chrono::milliseconds closeRequest)
    {
        _platform = PosTestFixture::reset(_server);
        VlTimings &timings = VlTimings::current();
        timings.posRequest = std::chrono::milliseconds(5000);
        timings.posCloseRequest = closeRequest;
        timings.closeTableRetry = std::chrono::milliseconds(20);
        timings.closeFiscalRetry = std::chrono::milliseconds(20);
        _sessionId = kSessionId;
        _pos = std::make_unique<FakePosBackoffice>();
        _pos->setDocumentType(u"FS"_s);
        _pos->addProduct({u"MENU"_s, u"Menu do dia"_s, 1000, 23, QString()});
    }

    void tearDownClose() { disconnect(&_server, &FakeBackoffice::requestReceived, this, nullptr); }

    std::unique_ptr<ClassicWorkspaceController> controllerFor(CloseHost &host, const QString &table,
                                                              const QString &type = u"FS"_s,
                                                              PosTerminal terminal = PosTerminal::restaurante)
    {
        auto controller = std::make_unique<ClassicWorkspaceController>(session(), terminal, &host);
        controller->setLocaleCode(u"pt-PT"_s);
        controller->setCompanyDocumentType(type);
        controller->setMesa(table);
        QPointer<ClassicWorkspaceController> pointer(controller.get());
        controller->setCloseFlow([pointer, &host](QString position, bool quick) {
            return ClassicCloseFlow::_close(pointer, &host, std::move(position), quick);
        });
        return controller;
    }

    // Table 5's ticket on the server: MENU, with an IMP beside it when a part of it is to be paid.
    QString openTableFive(bool forPartial)
    {
        return _pos->openTicket(u"5"_s, forPartial ? QStringList{u"MENU"_s, u"IMP"_s} : QStringList{u"MENU"_s});
    }

    // The request that closes table 5's ticket, or a part of it.
    static QString closeAction(bool partial) { return partial ? u"POS.PartialClose"_s : u"POS.Close"_s; }

    // The payment page's answer for table 5's ticket (as openTableFive(partial) opened it): one
    // IMP of it, or the whole 10,00 in cash.
    static ClassicPaymentRequest tableFiveClose(ClassicWorkspaceController &controller, bool partial)
    {
        return partial ? partialOf(controller, 1) : request(u"FS"_s, u"10.00"_s);
    }

    // Sells one MENU from the controller and waits until the server holds it.
    static bool sellMenu(ClassicWorkspaceController &controller)
    {
        ClassicArticle menu;
        menu.code = u"MENU"_s;
        menu.description = u"Menu do dia"_s;
        controller._insert(menu, nullptr, QString());
        return QTest::qWaitFor([&controller] { return controller.pendingMutations() == 0; }, 10000);
    }

    void press(ClassicWorkspaceController &controller, const QString &key)
    {
        ClassicKeypad keypad;
        vlRun(controller._action(key, &keypad, controller.mesa()), 20000);
    }

    // Makes the next request of the action misbehave (the fault is taken by that very request).
    void failNextOf(const QString &action, FakeSoapReply reply, int times = 1)
    {
        auto left = std::make_shared<int>(times);
        connect(&_server, &FakeBackoffice::requestReceived, this,
                [this, action, reply, left](const FakeSoapRequest &r) {
                    if (r.action() == action && *left > 0) {
                        --*left;
                        _server.failNext(reply);
                    }
                });
    }

    // Runs `act` once, as the first request of `action` reaches the server (before it is answered).
    void onFirstOf(const QString &action, std::function<void()> act)
    {
        auto done = std::make_shared<bool>(false);
        connect(&_server, &FakeBackoffice::requestReceived, this,
                [action, act = std::move(act), done](const FakeSoapRequest &r) {
                    if (r.action() == action && !*done) {
                        *done = true;
                        act();
                    }
                });
    }

    // The reads of the given POS.Get version (2.0: a ticket by number, 0.1: a table) that reach
    // the server after the first close request of either kind: the first `times` of them are
    // answered with `reply`.
    void failReadsAfterTheClose(const QString &version, FakeSoapReply reply, int times)
    {
        auto closeSeen = std::make_shared<bool>(false);
        auto left = std::make_shared<int>(times);
        connect(&_server, &FakeBackoffice::requestReceived, this,
                [this, closeSeen, left, reply, version](const FakeSoapRequest &r) {
                    if (r.action() == u"POS.Close"_s || r.action() == u"POS.PartialClose"_s)
                        *closeSeen = true;
                    else if (*closeSeen && r.action() == u"POS.Get"_s && r.job.value(u"Version"_s) == version &&
                             *left > 0) {
                        --*left;
                        _server.failNext(reply);
                    }
                });
    }

    // The first `times` reads of a ticket by number after the close are lost on their way.
    void loseReadsByNumberAfterTheClose(int times)
    {
        failReadsAfterTheClose(u"2.0"_s, FakeSoapReply::withMode(FakeSoapReply::Mode::RequestLost), times);
    }

    // The cashier's next close: what was said is cleared, the ticket read afresh, and the payment
    // page answers `answer`.
    void closeAgain(CloseHost &host, ClassicWorkspaceController &controller, const ClassicPaymentRequest &answer)
    {
        host.snacks.clear();
        host.answers = {answer};
        vlRun(controller._ticket());
        press(controller, u"Fechar"_s);
    }

    // The keychain key under which the close of `ticket` keeps its record.
    QString keyOf(const QString &ticket) const { return vlRun(PosCloseAttemptStore::_key(session(), ticket)); }

    // The requests that change the ticket on the server, in the order sent.
    QStringList writesSent() const
    {
        static const QStringList writes{u"Pos.Vat"_s, u"POS.Payment.Clear"_s, u"POS.Payment.Add"_s, u"POS.Close"_s,
                                        u"POS.PartialClose"_s};
        QStringList out;
        for (const FakeSoapRequest &r : _server.requests())
            if (writes.contains(r.action()))
                out.append(r.action());
        return out;
    }

    // The close records the keychain keeps (its index of them aside).
    int closeRecords() const
    {
        int count = 0;
        for (auto it = _platform.secureStorage->values.cbegin(); it != _platform.secureStorage->values.cend(); ++it)
            count += it.key().startsWith(QLatin1String(PosCloseAttemptStore::keyPrefix)) ? 1 : 0;
        return count;
    }

    // A paper equals the server's record of its document: number, lines, total and payment.
    static void samePaper(const PosInvoice &paper, const FakePosTicket &document)
    {
        QVERIFY2(paper.number.value_or(QString()).endsWith(document.documentNumber),
                 qPrintable(paper.number.value_or(QString())));
        QCOMPARE(paper.items.size(), document.lines.size());
        for (int i = 0; i < document.lines.size(); ++i) {
            QCOMPARE(paper.items.at(i).reference, document.lines.at(i).reference);
            QCOMPARE(PosInvoiceAmount::read(paper.items.at(i).quantity), mpq_class(document.lines.at(i).quantity));
        }
        QCOMPARE(PosInvoiceAmount::cents(paper.total), mpz_class(static_cast<long>(document.totalCents())));
        QVERIFY(paper.payment.has_value());
        QCOMPARE(paper.payment->typeCode, document.paymentType);
        QCOMPARE(paper.payment->paidAmount, document.amountPaid);
    }

    int closedDocuments() const
    {
        int count = 0;
        for (const FakePosTicket &t : _pos->tickets())
            count += t.closed ? 1 : 0;
        return count;
    }
};

} // namespace CloseTest
