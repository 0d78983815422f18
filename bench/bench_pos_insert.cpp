// Building and posting 1,000 POS.Insert requests one after another through PosService against the
// loopback fake back-office, against 1,000 bare QNetworkAccessManager posts of the same bytes and
// headers in the same run. Prints: ratio pos_insert <value> target 1.3
#include "fake_backoffice.h"
#include "pos/core/pos_service.h"
#include "pos/core/shared_functions.h"
#include "test_helpers.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Sends the same kind of POS.Insert traffic to one local server in two ways and prints the ratio
// of the total times. A single service call comes first, because the body the server recorded for
// it becomes the payload of the bare posts. Both coroutines wait for one reply before sending the
// next and return how many were answered, while main runs them in alternating rounds and adds up
// the time. The exit code is 0 if both sides had every request answered, 1 if the server did not
// start and 2 otherwise.
QCoro::Task<int> viaService(GlobalData data, int count)
{
    int ok = 0;
    for (int i = 0; i < count; ++i) {
        // The reference repeats after 50 calls: i = 50 sends REF-0 again, this time with 1 + 50 %
        // 3 = 3.
        const auto reply = co_await PosService::insertPOS(data, u"I"_s, u"12"_s, u"00"_s, 1 + i % 3,
                                                          u"REF-%1"_s.arg(i % 50), u"1.0"_s, u"1.50"_s);
        ok += reply ? 1 : 0;
    }
    co_return ok;
}

// The request and body are taken by value, so the coroutine frame owns them across each co_await;
// the manager is only pointed to and must outlive the task.
QCoro::Task<int> bare(QNetworkAccessManager *manager, QNetworkRequest request, QByteArray body, int count)
{
    int ok = 0;
    for (int i = 0; i < count; ++i) {
        QNetworkReply *reply = manager->post(request, body);
        co_await reply;
        ok += reply->error() == QNetworkReply::NoError && !reply->readAll().isEmpty() ? 1 : 0;
        // Deletion waits for the event loop, since the coroutine may have been resumed from inside
        // the reply's own finished signal.
        reply->deleteLater();
    }
    co_return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    FakeBackoffice server;
    if (!server.start()) {
        std::fprintf(stderr, "fake back-office: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    server.trustCaForThisProcess();
    server.setHandler(u"POS.Insert"_s, [](const FakeSoapRequest &request) {
        return FakeSoapReply::xml(u"<Resultado><Status>OK</Status><Talao>120</Talao><Linha>"_s +
                                  FakeSoapReply::escape(request.field(u"Reference"_s)) + u"</Linha></Resultado>"_s);
    });
    const GlobalData data(u"E1"_s, u"5f0c2b1e-7a3d-4c1b-9e2f-0a1b2c3d4e5f"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, server.baseUrl());

    // One request as PosService sends it: the bare posts repeat exactly these bytes and headers.
    vlRun(PosService::insertPOS(data, u"I"_s, u"12"_s, u"00"_s, 1, u"REF-0"_s, u"1.0"_s, u"1.50"_s));
    // A copy, so the body survives the clearRequests calls below. The list must not be empty here,
    // which is why the service call comes first.
    const FakeSoapRequest sample = server.requests().constLast();
    QNetworkRequest request(QUrl(server.serviceUrl()));
    request.setRawHeader("SOAPAction", SharedFunctions::mobSoapAction().toUtf8());
    request.setRawHeader("Content-Type", "text/xml; charset=utf-8");
    request.setRawHeader("Connection", "close");
    QNetworkAccessManager manager;
    vlRun(bare(&manager, request, sample.rawBody, 5)); // warm up both paths
    server.clearRequests();

    const int total = 1000;
    // Must divide total evenly: 4 rounds send 250 each, but 3 would send only 999 and fail the
    // final count.
    const int rounds = 4; // interleaved, so that drift of the machine hits both sides alike
    qint64 serviceNs = 0;
    qint64 bareNs = 0;
    int serviceOk = 0;
    int bareOk = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        serviceOk += vlRun(viaService(data, total / rounds), 600000);
        serviceNs += timer.nsecsElapsed();
        timer.restart();
        bareOk += vlRun(bare(&manager, request, sample.rawBody, total / rounds), 600000);
        bareNs += timer.nsecsElapsed();
        server.clearRequests();
    }
    std::printf("POS.Insert: %d requests of %lld bytes; PosService %.1f ms (%d answered), bare posts %.1f ms "
                "(%d answered)\n",
                total, static_cast<long long>(sample.rawBody.size()), serviceNs / 1e6, serviceOk, bareNs / 1e6, bareOk);
    std::printf("ratio pos_insert %.2f target 1.3\n", double(serviceNs) / double(bareNs));
    return serviceOk == total && bareOk == total ? 0 : 2;
}
