#pragma once

#include "fake_backoffice.h"
#include "fake_platform.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_registry.h"
#include "pos/screens/classic_customer_vat.h"
#include "pos/screens/classic_payment_request.h"

#include <QLocale>
#include <QStandardPaths>

// The common frame of the POS tests that talk to the fake back-office.
namespace PosTestFixture {

// Once per test program: test folders, Portuguese number formats, the server up and trusted.
inline bool start(FakeBackoffice &server)
{
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    if (!server.start())
        return false;
    server.trustCaForThisProcess();
    return true;
}

// Before each test: a fresh in-memory platform, default timings, no handlers, an empty request log.
inline FakePlatform reset(FakeBackoffice &server)
{
    PlatformRegistry::instance().clear();
    FakePlatform platform = FakePlatform::install();
    VlTimings::reset();
    server.clearHandlers();
    server.clearRequests();
    server.setCloseAfterReply(false);
    server.setIgnoreConnectionClose(false);
    server.setLeaveClosingToClient(false);
    return platform;
}

// What the payment page is opened with for ticket 101 on table 5: cashier ana, a simplified
// invoice first, a customer's tax number looked up in Portugal.
inline ClassicPaymentInputs paymentInputs(const GlobalData &data, const mpz_class &totalCents)
{
    ClassicPaymentInputs in;
    in.data = data;
    in.ticket = QStringLiteral("101");
    in.totalCents = totalCents;
    in.position = QStringLiteral("5");
    in.positionLabel = QStringLiteral("Posição");
    in.defaultSeller = QStringLiteral("ana@loja.pt");
    in.defaultDocumentType = QStringLiteral("fs");
    in.user = QStringLiteral("ana");
    in.companyCountry = QStringLiteral("PT");
    in.onFindEntityByVat = [data](QString number) {
        return ClassicCustomerVat::_findEntityByVat(data, QStringLiteral("PT"), std::move(number));
    };
    return in;
}

} // namespace PosTestFixture
