#pragma once

#include "foundation/localisation/pos_document_language.h"
#include "foundation/settings/config_service.h"
#include "pos/core/invoice/pos_invoice.h"

#include <QByteArray>
#include <QCoroTask>
#include <QStringList>

class BluetoothPrinterLink;

// The one way to print on the receipt printer named in the device settings: an invoice
// as a receipt, or plain text lines (reports). Holds no state; each caller makes one per
// print and keeps a second print from starting while one runs. Every failure is a
// PosException carrying its Portuguese message (the fiscal refusal a PosStateException).
class ThermalPrinterService
{
public:
    // The printer settings of one print.
    struct _PrinterConfig
    {
        QString printerIp;
        PrinterType printerType = PrinterType::bluetooth;
        QString bluetoothPrinterName;
        QString bluetoothPrinterMac;
        PrinterPaperSize paper = PrinterPaperSize::mm58;
    };

    // Reads the settings through the given store, else the registered preferences.
    explicit ThermalPrinterService(PreferencesStore *store = nullptr);

    [[nodiscard]] QCoro::Task<> printInvoice(PosInvoice invoice, PosDocumentLanguage language);
    [[nodiscard]] QCoro::Task<> printTextLines(QStringList lines);
    // 48 for 80 mm paper, else 42; fails like a print when no printer is set up.
    [[nodiscard]] QCoro::Task<int> configuredTextLineWidth();

    [[nodiscard]] QCoro::Task<_PrinterConfig> _loadPrinterConfig();
    [[nodiscard]] static QCoro::Task<> _connectAndWrite(QByteArray bytes, _PrinterConfig config);
    static QString _normalizeMac(const QString &mac);

private:
    [[nodiscard]] static QCoro::Task<> _writeBluetooth(QByteArray bytes, _PrinterConfig config);
    [[nodiscard]] static QCoro::Task<QString> _findPairedPrinterMac(BluetoothPrinterLink *link, QString configured);

    ConfigService _config;
};
