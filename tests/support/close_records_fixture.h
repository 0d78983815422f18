#pragma once

#include "close_fixture.h"
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "pos/core/pos_sale_close.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/classic_workspace_startup.h"
#include "test_helpers.h"

#include <QPointer>
#include <chrono>
#include <memory>

namespace CloseTest {

using namespace Qt::StringLiterals;

// What the tests of a close's records share: reads lost after a close, a part left pending with
// its record, the program started again, and the documents the server holds.
class RecordsFixture : public CloseFixture
{
protected:
    // Fast retries, the fake point of sale installed, nothing of an earlier run remembered.
    void setUpRecords()
    {
        setUpClose(std::chrono::milliseconds(1500));
        _pos->install(_server);
        PosSaleClose::_forgetRun();
    }

    // Every read (POS.Get) after the first close request of either kind is lost while `*on` holds.
    std::shared_ptr<bool> loseReadsAfterTheClose()
    {
        auto on = std::make_shared<bool>(false);
        auto closed = std::make_shared<bool>(false);
        connect(&_server, &FakeBackoffice::requestReceived, this, [this, on, closed](const FakeSoapRequest &r) {
            if (r.action() == u"POS.Close"_s || r.action() == u"POS.PartialClose"_s)
                *closed = true;
            else if (*on && *closed && r.action() == u"POS.Get"_s)
                _server.failNext(FakeSoapReply::withMode(FakeSoapReply::Mode::RequestLost));
        });
        *on = true;
        return on;
    }

    // A part (one IMP) committed whose reply, and every read after it, are lost: it is left
    // pending with its record.
    void leavePartPending(CloseHost &host, ClassicWorkspaceController &controller)
    {
        host.answers = {partialOf(controller, 1)};
        failNextOf(u"POS.PartialClose"_s, FakeSoapReply::withMode(FakeSoapReply::Mode::LoseAfterCommit));
        const std::shared_ptr<bool> losing = loseReadsAfterTheClose();
        press(controller, u"Fechar"_s);
        *losing = false;
    }

    // The program started again: nothing of the earlier run is known, and the point of sale's
    // start settles the records left in the keychain.
    std::unique_ptr<ClassicWorkspaceController> restart(CloseHost &host)
    {
        PosSaleClose::_forgetRun();
        auto controller = controllerFor(host, u"5"_s);
        QPointer<ClassicWorkspaceController> pointer(controller.get());
        vlRun(controller->_run([pointer] { return ClassicWorkspaceStartup::_start(pointer); }), 20000);
        return controller;
    }

    // The document the server holds closing the ticket, or issued for a part of it.
    FakePosTicket documentOf(const QString &ticket) const
    {
        for (const FakePosTicket &t : _pos->tickets())
            if (t.closed && t.number == ticket)
                return t;
        return {};
    }

    // The ticket a part was issued from: the one closed ticket the server holds (the last, if more).
    QString closedPart() const
    {
        QString part;
        for (const FakePosTicket &t : _pos->tickets())
            if (t.closed)
                part = t.number;
        return part;
    }

    // What the cashier reads once the close of the rest settles the part issued before it.
    QString partSettled(const QString &ticket, const QString &part) const
    {
        const FakePosTicket document = documentOf(part);
        return u"O fecho parcial do talão %1 emitiu o documento FS %2/%3."_s.arg(ticket, document.series,
                                                                                 document.documentNumber);
    }
};

} // namespace CloseTest
