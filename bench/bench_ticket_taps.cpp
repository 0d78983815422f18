// 200 article taps queued at once on the ticket controller against the stateful fake back-office:
// time from the first tap to the final ticket shown (the panel published after the queue drained).
// Baseline in the same run: the same 200 POS.Insert requests posted back to back through
// PosService, without the controller. The controller's figure includes the specified 450 ms wait
// before the ticket is read back; a second figure leaves that wait out.
// Prints: ratio ticket_taps <value> target 1.5 (the settle alone adds about 0.3 at 200 taps) and
// ratio ticket_taps_without_refresh_wait <value> target 1.2
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "foundation/runtime/vl_timings.h"
#include "pos/core/pos_service.h"
#include "pos/screens/classic_keypad.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QStringList references{u"CAFE"_s, u"PAO01"_s, u"BOL07"_s, u"IMP"_s, u"AGUA"_s};
constexpr int taps = 200;

class SilentHost : public ClassicWorkspaceHost
{
public:
    int failures = 0;
    void showSnackBar(const QString &) override { ++failures; }
};

QCoro::Task<int> backToBack(GlobalData data, QString table)
{
    int ok = 0;
    for (int i = 0; i < taps; ++i) {
        const auto reply = co_await PosService::insertPOS(
            data, u"I"_s, table, u"00"_s, 1, references.at(i % references.size()), u"1.0"_s, u"0"_s, u"0"_s);
        ok += reply && reply->contains(u"OK"_s) ? 1 : 0;
    }
    co_return ok;
}

// Taps 200 articles at once and waits until the ticket panel shows every one of them.
qint64 tapAll(const GlobalData &data, const QString &table, SilentHost &host)
{
    ClassicWorkspaceController controller(data, PosTerminal::restaurante, &host);
    controller.setCompanyDocumentType(u"FS"_s);
    controller.setMesa(table);
    ClassicKeypad keypad;
    QEventLoop loop;
    QObject::connect(&controller, &ClassicWorkspaceController::ticketPanelChanged, &loop, [&] {
        double units = 0;
        for (const auto &line : controller.ticketPanel().lines)
            units += line.quantity.toDouble();
        if (units >= taps)
            loop.quit();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < taps; ++i) {
        ClassicArticle article;
        article.code = references.at(i % references.size());
        article.description = article.code;
        controller._insert(article, &keypad, QString());
    }
    loop.exec();
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FakeBackoffice server;
    if (!PosTestFixture::start(server)) {
        std::fprintf(stderr, "fake back-office: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    FakePosBackoffice pos;
    pos.setDocumentType(u"FS"_s);
    pos.install(server);
    const GlobalData data(u"E1"_s, u"5f0c2b1e-7a3d-4c1b-9e2f-0a1b2c3d4e5f"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, server.baseUrl());
    SilentHost host;

    vlRun(backToBack(data, u"900"_s), 600000); // warm up
    const int rounds = 3; // interleaved, each on fresh tables, so drift of the machine hits both alike
    qint64 controllerNs = 0;
    qint64 baselineNs = 0;
    int baselineOk = 0;
    for (int round = 0; round < rounds; ++round) {
        controllerNs += tapAll(data, QString::number(100 + round), host);
        QElapsedTimer timer;
        timer.start();
        baselineOk += vlRun(backToBack(data, QString::number(200 + round)), 600000);
        baselineNs += timer.nsecsElapsed();
    }
    const qint64 wait = qint64(VlTimings::current().ticketRefresh.count()) * 1000000 * rounds;
    std::printf("%d taps: controller to final ticket %.1f ms, back-to-back inserts %.1f ms (%d of %d answered), "
                "failures shown %d\n",
                taps, controllerNs / 1e6 / rounds, baselineNs / 1e6 / rounds, baselineOk, taps * rounds, host.failures);
    std::printf("ratio ticket_taps %.2f target 1.5\n", double(controllerNs) / double(baselineNs));
    std::printf("ratio ticket_taps_without_refresh_wait %.2f target 1.2\n",
                double(controllerNs - wait) / double(baselineNs));
    return baselineOk == taps * rounds && host.failures == 0 ? 0 : 2;
}
