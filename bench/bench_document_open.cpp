// Opening a 300-line document in the document form against the fake back-office over TLS, until
// its lines, totals and lookups are applied, against the same requests sent back to back by the
// bare service client in the same run.
//   bench_document_open [rounds]
#include "fake_backoffice.h"
#include "fake_document_store.h"
#include "pos_test_fixture.h"
#include "test_helpers.h"

#include "documents/document_form_state.h"
#include "foundation/service/velmora_service.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_record_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTextStream>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

VelmoraSession signedIn()
{
    return VelmoraSession::fromRow({{u"Sessao"_s, u"bench-session"_s}, {u"Empresa"_s, u"DEMO1"_s}}, u"demo"_s);
}

// What the form asks when it opens, in its order: the reads as the bare client sends them.
QCoro::Task<> bareRequests(VelmoraService *service, QList<QPair<QString, QString>> reads)
{
    for (const auto &[action, query] : reads) {
        auto sending =
            service->execute(signedIn(), action,
                             VelmoraExecuteOptions().withQuery(query).withFields(
                                 query.isEmpty() ? VelmoraFields() : VelmoraFields{{u"Documento"_s, query}}));
        co_await std::move(sending);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    QTextStream out(stdout);
    FakeBackoffice server;
    if (!PosTestFixture::start(server)) {
        out << "fake back-office: " << server.errorString() << Qt::endl;
        return 2;
    }
    FakeDocumentStore store;
    store.putHeader({{u"Documento"_s, u"57"_s},
                     {u"Tipo_Documento"_s, u"FT"_s},
                     {u"Serie"_s, u"A"_s},
                     {u"Data_Documento"_s, u"2026-12-10"_s},
                     {u"Entidade"_s, u"300"_s},
                     {u"Nome"_s, u"Padaria Lusitana, Lda"_s},
                     {u"Estado"_s, u"Aberto"_s}});
    QList<FakeRow> lines;
    for (int i = 1; i <= 300; ++i)
        lines.append(FakeDocumentStore::line(9000 + i, i, u"ART%1"_s.arg(i), u"Artigo de teste %1"_s.arg(i),
                                             QString::number(i % 7 + 1), u"%1.35"_s.arg(i % 40), u"NOR"_s, u"23"_s));
    store.setLines(u"57"_s, lines);
    store.install(server);
    VelmoraService service;
    service.setUri(QUrl(server.serviceUrl()));
    VlListLoader loader(nullptr);
    loader.setModule(VlModule::Documents);
    VlRecordHost host(&service, signedIn(), &loader);

    qint64 formTime = 0;
    qint64 bareTime = 0;
    QList<QPair<QString, QString>> reads;
    for (int round = 0; round < rounds; ++round) {
        server.clearRequests();
        host._documentEditor({{u"Documento"_s, u"57"_s}, {u"Entidade"_s, u"300"_s}}, false);
        QElapsedTimer timer;
        timer.start();
        {
            VlDocumentFormState state(host.documentArgs());
            state.open();
            // Woken by the form's own changes (QTest::qWaitFor would sleep between its polls).
            const auto opened = [&] {
                return state.companyHeader().has_value() && state.lines().size() == 300 &&
                       !state.contextRows().isEmpty() && !state.taxRows().isEmpty() &&
                       !state.value(u"Total"_s).isEmpty();
            };
            QEventLoop loop;
            QObject::connect(&state, &VlDocumentFormState::changed, &loop, [&] {
                if (opened())
                    loop.quit();
            });
            QTimer::singleShot(30000, &loop, &QEventLoop::quit);
            if (!opened())
                loop.exec();
            const bool done = opened();
            formTime += timer.elapsed();
            if (!done) {
                out << "the form did not finish opening" << Qt::endl;
                return 1;
            }
            // Every read it made, for the baseline (the ones still on their way are waited for).
            QTest::qWait(50);
            if (round == 0)
                for (const FakeSoapRequest &r : server.requests())
                    reads.append({r.action(), r.job.value(u"Query"_s)});
        }
        timer.restart();
        vlRun(bareRequests(&service, reads), 30000);
        bareTime += timer.elapsed();
    }
    out << "requests per open " << reads.size() << Qt::endl;
    out << "form open ms " << double(formTime) / rounds << Qt::endl;
    out << "bare requests ms " << double(bareTime) / rounds << Qt::endl;
    out << "ratio document_open " << double(formTime) / double(std::max<qint64>(1, bareTime)) << " target 1.3"
        << Qt::endl;
    return 0;
}
