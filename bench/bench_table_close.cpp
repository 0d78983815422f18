// "Fechar" to the closed document on screen for a table of 4 articles paid in cash, through the
// close flow on the ticket controller against the stateful fake back-office. Baseline in the same
// run: the same requests (ticket reads, payment clear and add, close, table read, fiscal read,
// VAT summary) posted back to back through PosService on another table of the same 4 articles.
// The difference of the two is the client's own time: the server's time is in both.
// Prints: ratio table_close <flow/bare> target 1.5 and
//         ratio table_close_client_seconds <flow - bare> target 2
#include "fake_backoffice.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "pos/core/pos_service.h"
#include "pos/screens/classic_close_flow.h"
#include "pos/screens/classic_keypad.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QStringList items{u"CAFE"_s, u"PAO01"_s, u"BOL07"_s, u"AGUA"_s}; // 0,80 + 1,50 + 9,30 + 1,00

class CashHost : public ClassicWorkspaceHost
{
public:
    int failures = 0;
    int previews = 0;
    void showSnackBar(const QString &) override { ++failures; }
    QCoro::Task<std::optional<ClassicPaymentRequest>> payment(ClassicPaymentInputs inputs) override
    {
        ClassicPaymentRequest cash;
        cash.documentType = u"FS"_s;
        cash.series = u"A"_s;
        cash.paymentType = u"N"_s;
        cash.amount = inputs.totalCents == 1260 ? u"12.60"_s : u"0.00"_s;
        co_return cash;
    }
    QCoro::Task<> openInvoicePreview(PosInvoice, GlobalData) override
    {
        ++previews;
        co_return;
    }
};

qint64 closeThroughTheFlow(const GlobalData &data, const QString &table, CashHost &host)
{
    ClassicWorkspaceController controller(data, PosTerminal::restaurante, &host);
    controller.setCompanyDocumentType(u"FS"_s);
    controller.setMesa(table);
    QPointer<ClassicWorkspaceController> pointer(&controller);
    controller.setCloseFlow([pointer, &host](QString position, bool quick) {
        return ClassicCloseFlow::_close(pointer, &host, std::move(position), quick);
    });
    ClassicKeypad keypad;
    QElapsedTimer timer;
    timer.start();
    vlRun(controller._action(u"Fechar"_s, &keypad, table), 600000);
    return timer.nsecsElapsed();
}

QCoro::Task<bool> backToBack(GlobalData data, QString table, QString ticket)
{
    bool ok = true;
    for (int read = 0; read < 2; ++read) {
        ok = ok && co_await PosService::getMesaTalao(data, table, false);
        ok = ok && co_await PosService::getTalaoCompleto(data, ticket, u"1.0"_s);
    }
    ok = ok && co_await PosService::clearTalaoPaymentsPOS(data, ticket);
    ok = ok && co_await PosService::addTalaoPaymentPOS(data, {u"N"_s, u"Numerário"_s, u"12.60"_s}, ticket);
    PosCloseRequest close;
    close.ticket = ticket;
    close.documentType = u"FS"_s;
    close.series = u"A"_s;
    close.paymentType = u"N"_s;
    close.amount = u"0"_s;
    const auto closed = co_await PosService::closePOS(data, close);
    ok = ok && closed && closed->contains(u"OK"_s);
    ok = ok && co_await PosService::getMesaTalao(data, table, false);
    ok = ok && co_await PosService::getMesasAbertas(data);
    ok = ok && co_await PosService::getMesaLinhas(data, table);
    ok = ok && co_await PosService::getTalaoCompleto(data, ticket, u"2.0"_s);
    ok = ok && co_await PosService::getIvaResumo(data, ticket);
    co_return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const FakePlatform platform = FakePlatform::install();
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
    CashHost host;

    vlRun(backToBack(data, u"90"_s, pos.openTicket(u"90"_s, items)), 600000); // warm up
    const int rounds = 5; // interleaved, each on fresh tables, so drift of the machine hits both alike
    qint64 flowNs = 0;
    qint64 bareNs = 0;
    int bareOk = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString flowTable = QString::number(10 + round);
        pos.openTicket(flowTable, items);
        const int before = int(server.requests().size());
        flowNs += closeThroughTheFlow(data, flowTable, host);
        const int flowRequests = int(server.requests().size()) - before;
        const QString bareTable = QString::number(40 + round);
        const QString ticket = pos.openTicket(bareTable, items);
        QElapsedTimer timer;
        timer.start();
        bareOk += vlRun(backToBack(data, bareTable, ticket), 600000) ? 1 : 0;
        bareNs += timer.nsecsElapsed();
        if (round == 0)
            std::printf("requests: flow %d, back to back 12\n", flowRequests);
    }
    std::printf("4-item table closed in cash: flow to preview %.1f ms, same requests back to back %.1f ms "
                "(%d of %d ok), previews %d, failures shown %d\n",
                flowNs / 1e6 / rounds, bareNs / 1e6 / rounds, bareOk, rounds, host.previews, host.failures);
    std::printf("ratio table_close %.2f target 1.5\n", double(flowNs) / double(bareNs));
    std::printf("ratio table_close_client_seconds %.3f target 2\n", double(flowNs - bareNs) / 1e9 / rounds);
    return bareOk == rounds && host.previews == rounds && host.failures == 0 ? 0 : 2;
}
