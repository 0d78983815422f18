// Printing a 40-line invoice with ThermalPrinterService::printInvoice (fiscal check, settings
// read, 80 mm ticket built, TCP connect, flush and close) to the loopback receipt printer,
// against a bare QTcpSocket connect, write and close of the same bytes in the same run.
// Prints: ratio receipt_print <value> target 1.5
#include "fake_platform.h"
#include "fake_receipt_printer.h"
#include "platform/platform_registry.h"
#include "foundation/settings/config_service.h"
#include "pos/output/thermal_invoice_ticket.h"
#include "pos/output/thermal_printer_service.h"
#include "test_helpers.h"

#include <QCoreApplication>
#include <QCoroAbstractSocket>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Prints one invoice to a local fake printer in two ways and compares the best times. The service
// receives the invoice and no address, so the configuration naming the printer is saved before the
// first print. The bare side sends ticket bytes that were built once, outside the timers. Both
// sides deliver to the same printer, whose job count and first job are checked before a ratio is
// printed.
PosInvoice fortyLineInvoice()
{
    PosInvoice invoice;
    invoice.company = {u"Café Central, Lda"_s, u"Rua das Flores, 12"_s, u"501234567"_s,
                       u"<p>Café Central, Lda</p><p>Rua das Flores, 12</p><p>NIF: 501234567</p>"_s};
    invoice.customer = {u"Consumidor final"_s, u"999999990"_s};
    invoice.title = u"FATURA SIMPLIFICADA"_s;
    invoice.documentType = u"FS"_s;
    invoice.uniqueId = u"FS 2026A/123"_s;
    invoice.date = QDateTime(QDate(2026, 3, 5), QTime(10, 30));
    // The amounts agree with each other: 40 lines of 2 x 1,40 = 2,80 make 112,00, which is also
    // 99,12 net plus 12,88 tax.
    for (int i = 0; i < 40; ++i)
        invoice.items.append({u"REF%1"_s.arg(i),
                              u"Artigo número %1 com descrição"_s.arg(i),
                              u"2"_s,
                              u"1,40"_s,
                              u"13"_s,
                              u"2,80"_s,
                              {},
                              {}});
    invoice.taxRows = {{u"13"_s, {}, u"99,12"_s, u"12,88"_s}};
    invoice.netSubtotal = u"99,12"_s;
    invoice.taxes = u"12,88"_s;
    invoice.total = u"112,00"_s;
    invoice.payment = PosInvoicePayment{u"N"_s, u"Numerário"_s, u"120,00"_s, u"Totalmente pago"_s, {}};
    invoice.atcud = u"JJ3K7N2P-123"_s;
    invoice.qrData = u"A:501234567*B:999999990*C:PT*D:FS*G:FS 2026A/123*H:JJ3K7N2P-123*O:112,00"_s;
    invoice.certificationText = u"x"_s;
    invoice.atSubmissionText = u"Enviado para a AT às 2026-03-05 10:31:02."_s;
    return invoice;
}

// The host and bytes are parameters by value, so they stay alive in the coroutine frame while it
// is suspended.
QCoro::Task<bool> bareWrite(QString host, quint16 port, QByteArray bytes)
{
    QTcpSocket socket;
    auto io = qCoro(&socket);
    auto connecting = io.connectToHost(host, port);
    if (!co_await std::move(connecting))
        co_return false;
    socket.write(bytes);
    // The write call only queues the data and one signal may cover just part of it, so this loops
    // until the queue is empty. The 8 seconds limit each wait, not the whole transfer.
    while (socket.bytesToWrite() > 0) {
        auto flushing = io.waitForBytesWritten(8000);
        if (!co_await std::move(flushing))
            co_return false;
    }
    socket.disconnectFromHost();
    // The socket may already be closed at this point, and then there is nothing to wait for. The
    // result of the wait is ignored because the bytes have been flushed by then.
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        auto closing = io.waitForDisconnected(8000);
        co_await std::move(closing);
    }
    co_return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Sends standard paths to Qt's test locations, away from the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    FakeReceiptPrinter printer;
    if (!printer.start()) {
        std::fprintf(stderr, "receipt printer: cannot listen\n");
        return 1;
    }
    const FakePlatform platform = FakePlatform::install();
    AppConfig config;
    config.printerType = PrinterType::ip;
    config.printerIp = printer.address();
    config.printerPaperSize = PrinterPaperSize::mm80;
    vlRun(ConfigService(platform.preferences).save(config));

    const PosInvoice invoice = fortyLineInvoice();
    // Paper size and language must match what the service uses, or the byte comparison at the end
    // fails.
    const QByteArray bytes =
        ThermalInvoiceTicket::buildInvoice(invoice, PrinterPaperSize::mm80, PosDocumentLanguage::none);
    constexpr int rounds = 200;
    qint64 serviceNs = std::numeric_limits<qint64>::max();
    qint64 bareNs = std::numeric_limits<qint64>::max();
    // Interleaved rounds, best of each, so that neither side gets the warmer machine.
    for (int pass = 0; pass < 5; ++pass) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < rounds; ++i)
            vlRun(ThermalPrinterService().printInvoice(invoice, PosDocumentLanguage::none));
        serviceNs = std::min(serviceNs, clock.nsecsElapsed());
        clock.restart();
        for (int i = 0; i < rounds; ++i) {
            // A failed bare write ends the run at once; a service print that did not arrive shows
            // up later in the job count.
            if (!vlRun(bareWrite(u"127.0.0.1"_s, printer.port(), bytes))) {
                std::fprintf(stderr, "bare write failed\n");
                return 1;
            }
        }
        bareNs = std::min(bareNs, clock.nsecsElapsed());
    }
    // The printer may still be taking in the last jobs after the senders are done. Five passes of
    // 200 prints on two sides make 2,000 jobs.
    printer.waitForJobs(10 * rounds, 10000);
    // The size test comes first, so constFirst is not reached on an empty list. The service prints
    // first in each pass, so this compares its first ticket with the bare side's bytes.
    if (printer.jobs().size() != 10 * rounds || printer.jobs().constFirst() != bytes) {
        std::fprintf(stderr, "the printer received %lld jobs, expected %d of the ticket's bytes\n",
                     qlonglong(printer.jobs().size()), 10 * rounds);
        return 1;
    }
    // Nanoseconds of the best pass become microseconds per print: 40,000,000 / 200 / 1000 = 200.
    std::printf("receipt_print: printInvoice %.1f us, bare socket %.1f us per print (%lld bytes)\n",
                double(serviceNs) / rounds / 1000.0, double(bareNs) / rounds / 1000.0, qlonglong(bytes.size()));
    std::printf("ratio receipt_print %.2f target 1.5\n", double(serviceNs) / double(bareNs));
    PlatformRegistry::instance().clear();
    return 0;
}
