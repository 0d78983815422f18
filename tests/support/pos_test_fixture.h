#pragma once

#include "fake_backoffice.h"
#include "fake_platform.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_registry.h"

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

} // namespace PosTestFixture
