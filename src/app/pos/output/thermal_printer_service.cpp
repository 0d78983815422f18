/*
 * Turns an invoice or plain text lines into ESC/POS bytes and delivers them over the network or
 * Bluetooth. A public call loads the settings, has ThermalInvoiceTicket build the bytes for the
 * configured paper and passes both to _connectAndWrite, which picks the route. The Bluetooth route
 * is a fixed sequence: check enabled, release, pause, find the paired device, connect, confirm,
 * write, pause, release. Small helpers reduce link failures to a plain no, so each step can raise
 * its own message.
 */
#include "pos/output/thermal_printer_service.h"

#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/bluetooth_printer_link.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "pos/core/pos_errors.h"
#include "pos/output/pos_invoice_portugal_text_formatter.h"
#include "pos/output/pos_network_printer.h"
#include "pos/output/thermal_invoice_ticket.h"

#include <QCoroTimer>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

QString notConfigured()
{
    return u"Configure a impressora antes de imprimir."_s;
}

// The link component is not part of this installation (its plugin did not load).
bool isMissing(const PlatformError &error)
{
    return error.kind() == PlatformError::Kind::MissingComponent;
}

[[noreturn]] void throwMissing()
{
    throw PlatformError(PlatformError::Kind::MissingComponent, QLatin1String(PlatformComponent::BluetoothPrinter));
}

// Each step of the link answers yes or no: a failure inside the component is a no; only a
// missing component goes on as an error.
template <typename T> QCoro::Task<T> answerOf(QCoro::Task<T> step, T fallback)
{
    try {
        co_return co_await std::move(step);
    } catch (const PlatformError &error) {
        if (isMissing(error))
            throw;
    } catch (const std::exception &) {
    }
    // Reached after a swallowed failure. The caller cannot tell this value from a genuine answer,
    // so the fallback has to be the cautious one: false for a question, an empty list for the
    // paired devices.
    co_return fallback;
}

// For steps that return nothing: finishing without an exception is the yes.
QCoro::Task<bool> succeeded(QCoro::Task<> step)
{
    try {
        co_await std::move(step);
        co_return true;
    } catch (const PlatformError &error) {
        if (isMissing(error))
            throw;
    } catch (const std::exception &) {
    }
    co_return false;
}

// The link can be destroyed while a coroutine is suspended, which turns the QPointer null. Going
// through this before a step makes a vanished link, or one absent from the start, a
// missing-component error instead of a null dereference.
BluetoothPrinterLink *alive(const QPointer<BluetoothPrinterLink> &link)
{
    if (!link)
        throwMissing();
    return link.data();
}

} // namespace

ThermalPrinterService::ThermalPrinterService(PreferencesStore *store) : _config(store) {}

// The invoice comes by value because the coroutine suspends while the settings load; a reference
// could dangle by the time the bytes are built.
QCoro::Task<> ThermalPrinterService::printInvoice(PosInvoice invoice, PosDocumentLanguage language)
{
    // Before any setting is read and before any byte: an incomplete fiscal document never prints.
    PosInvoicePortugalTextFormatter::validateFiscalPrint(invoice);
    auto loading = _loadPrinterConfig();
    const _PrinterConfig config = co_await std::move(loading);
    const QByteArray bytes = ThermalInvoiceTicket::buildInvoice(invoice, config.paper, language);
    auto sending = _connectAndWrite(bytes, config);
    co_await std::move(sending);
}

QCoro::Task<> ThermalPrinterService::printTextLines(QStringList lines)
{
    auto loading = _loadPrinterConfig();
    const _PrinterConfig config = co_await std::move(loading);
    const QByteArray bytes = ThermalInvoiceTicket::buildText(lines, config.paper);
    auto sending = _connectAndWrite(bytes, config);
    co_await std::move(sending);
}

QCoro::Task<int> ThermalPrinterService::configuredTextLineWidth()
{
    auto loading = _loadPrinterConfig();
    const _PrinterConfig config = co_await std::move(loading);
    co_return ThermalInvoiceTicket::textLineWidth(config.paper);
}

QCoro::Task<ThermalPrinterService::_PrinterConfig> ThermalPrinterService::_loadPrinterConfig()
{
    auto loading = _config.load();
    const std::optional<AppConfig> stored = co_await std::move(loading);
    // Nothing stored, incomplete settings and no printer set up share one message. The optional
    // texts below may still be unset and then become empty strings.
    if (!stored || !stored->isComplete() || !stored->isPrinterConfigured())
        throw PosException(notConfigured());
    _PrinterConfig config;
    config.printerIp = stored->printerIp.value_or(QString()).trimmed();
    config.printerType = stored->printerType;
    config.bluetoothPrinterName = stored->bluetoothPrinterName.value_or(QString()).trimmed();
    // The name only serves the connection failure message; the device is looked up by its address.
    if (config.bluetoothPrinterName.isEmpty())
        config.bluetoothPrinterName = u"Bluetooth"_s;
    config.bluetoothPrinterMac = stored->bluetoothPrinterMac.value_or(QString()).trimmed();
    config.paper = stored->printerPaperSize;
    co_return config;
}

QCoro::Task<> ThermalPrinterService::_connectAndWrite(QByteArray bytes, _PrinterConfig config)
{
    if (config.printerType == PrinterType::ip) {
        auto writing = PosNetworkPrinter::write(config.printerIp, bytes);
        co_await std::move(writing);
        co_return;
    }
    auto writing = _writeBluetooth(bytes, config);
    co_await std::move(writing);
}

// Reduces an address to bare uppercase digits, for comparison only: 00:1a-2b becomes 001A2B, so
// separators and letter case do not matter.
QString ThermalPrinterService::_normalizeMac(const QString &mac)
{
    QString normalized = mac;
    normalized.remove(u':');
    normalized.remove(u'-');
    return normalized.toUpper();
}

QCoro::Task<> ThermalPrinterService::_writeBluetooth(QByteArray bytes, _PrinterConfig config)
{
    const QPointer<BluetoothPrinterLink> link = PlatformRegistry::bluetoothPrinter();
    const VlTimings &timings = VlTimings::current();
    // A catch handler cannot contain co_await, yet the release has to be awaited after a failure
    // too. The exception is therefore kept here, the release runs, and only then is it thrown
    // again.
    std::exception_ptr failure;
    try {
        // The desktop has no runtime Bluetooth permission to ask for: that step is granted.
        auto asking = answerOf(alive(link)->isEnabled(), false);
        if (!co_await std::move(asking))
            throw PosException(u"Bluetooth desligado. Ative o Bluetooth e tente novamente."_s);
        // The link has one connection for the device: take it over.
        auto releasing = succeeded(alive(link)->disconnectFrom());
        // The answer is dropped: a failed release does not stop the print, though a missing
        // component still does.
        co_await std::move(releasing);
        co_await QCoro::sleepFor(timings.bluetoothBeforePrint);
        auto finding = _findPairedPrinterMac(alive(link), config.bluetoothPrinterMac);
        const QString mac = co_await std::move(finding);
        auto connecting = succeeded(alive(link)->connectTo(mac));
        if (!co_await std::move(connecting))
            throw PosException(vlSourceText(u"Nao foi possivel conectar na impressora {name} ({address}). Verifique se "
                                            u"ela esta ligada, pareada e sem outro app conectado."_s,
                                            {{u"name"_s, config.bluetoothPrinterName}, {u"address"_s, mac}}));
        // A connect that ends without an exception is not taken as proof. The link is asked again,
        // and a failed question counts as not connected.
        auto checking = answerOf(alive(link)->isConnected(), false);
        if (!co_await std::move(checking))
            throw PosException(u"A conexao Bluetooth nao ficou ativa apos conectar."_s);
        auto sending = succeeded(alive(link)->write(bytes));
        if (!co_await std::move(sending))
            throw PosException(u"A conexao abriu, mas o envio dos bytes ESC/POS falhou."_s);
        co_await QCoro::sleepFor(timings.bluetoothAfterPrint);
    } catch (const PlatformError &error) {
        if (isMissing(error))
            failure = std::make_exception_ptr(
                PosException(u"Plugin de impressao Bluetooth nao carregado. Feche o programa, reinstale-o "
                             u"neste computador e abra-o de novo."_s));
        else
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    // Success or failure, the printer is released; a failing release changes nothing.
    if (link) {
        // Not wrapped in succeeded(), which would let a missing component through and so replace
        // the result already held in failure.
        try {
            auto releasing = link->disconnectFrom();
            co_await std::move(releasing);
        } catch (...) {
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Uses the raw link pointer only before its first suspension, so it needs no alive() check of its
// own.
QCoro::Task<QString> ThermalPrinterService::_findPairedPrinterMac(BluetoothPrinterLink *link, QString configured)
{
    auto listing = answerOf(link->pairedDevices(), QList<BluetoothDevice>());
    const QList<BluetoothDevice> devices = co_await std::move(listing);
    const QString wanted = _normalizeMac(configured);
    for (const BluetoothDevice &device : devices) {
        // Returns the address as the link spells it, not as the settings do, because it goes back
        // to the link in connectTo.
        if (_normalizeMac(device.address) == wanted)
            co_return device.address;
    }
    // No match: the message names what is paired. A listing that failed also arrives here as an
    // empty list and reads as none.
    QStringList paired;
    for (const BluetoothDevice &device : devices)
        paired.append(device.name + u" ("_s + device.address + u')');
    // The word for none is the program's own: it goes into the text in the user's language.
    const QString listed = paired.isEmpty() ? vlTr(u"nenhum"_s) : paired.join(u", "_s);
    throw PosException(vlSourceText(
        u"Impressora configurada ({configured}) nao encontrada nos dispositivos pareados. Pareados: {paired}."_s,
        {{u"configured"_s, configured}, {u"paired"_s, listed}}));
}
