#pragma once

#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "pos/core/global_data.h"
#include "pos/core/pos_service.h"
#include "test_helpers.h"

// What the e-mail tests share: a POS session on the fake back-office and a closed document.
namespace InvoiceEmailCase {

inline GlobalData session(const FakeBackoffice &server, const QString &user = QStringLiteral("ana@cafe-central.pt"),
                          const QString &url = {})
{
    return GlobalData(QStringLiteral("E1"), QStringLiteral("5f0c2b1e-7a3d-4c1b-9e2f-0a1b2c3d4e5f"),
                      QStringLiteral("PT"), QStringLiteral("PT"), user, QStringLiteral("1"), QStringLiteral("Loja"), {},
                      {}, QStringLiteral("1"), {}, url.isEmpty() ? server.baseUrl() : url);
}

// A ticket on table 4 closed into a document; its number is the document's internal id.
inline QString closedTicket(FakePosBackoffice &pos, const GlobalData &session)
{
    const QString ticket = pos.openTicket(QStringLiteral("4"), {QStringLiteral("CAFE"), QStringLiteral("BOL07")});
    PosCloseRequest close;
    close.amount = QStringLiteral("0");
    close.documentType = QStringLiteral("FS");
    close.paymentType = QStringLiteral("NU");
    close.series = QStringLiteral("2026A");
    close.ticket = ticket;
    const auto reply = vlRun(PosService::closePOS(session, close));
    return reply && reply->contains(QStringLiteral("<Status>OK</Status>")) ? ticket : QString();
}

} // namespace InvoiceEmailCase
