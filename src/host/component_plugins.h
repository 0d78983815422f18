#pragma once

#include "platform/barcode_scanner.h"
#include "platform/bluetooth_printer_link.h"
#include "platform/pdf_printing.h"
#include "platform/speech_engine.h"
#include "platform/web_view.h"

#include <QPointer>

// Loads velmora-plugins/libvelmora_<name>.so beside the program and creates its
// component. Throws PlatformError (Unavailable) when the plugin cannot be loaded.
QObject *loadPluginComponent(const QString &pluginName, const QString &componentName, QObject *parent);
QString pluginDirectory();

// Stand-ins registered at start; each loads its plugin the first time it is used,
// so WebEngine, Multimedia, Bluetooth, TextToSpeech and poppler stay out of start-up.
class LazyWebViewFactory : public WebViewFactory
{
    Q_OBJECT
public:
    using WebViewFactory::WebViewFactory;
    WebView *create(QWidget *parent) override;

private:
    QPointer<WebViewFactory> _real;
};

class LazySpeechEngine : public SpeechEngine
{
    Q_OBJECT
public:
    using SpeechEngine::SpeechEngine;
    QCoro::Task<QList<SpeechVoice>> voices() override;
    QCoro::Task<> setVoice(QString locale, QString voiceName) override;
    QCoro::Task<> speak(QString text) override;
    void stop() override;

private:
    SpeechEngine *real();
    QPointer<SpeechEngine> _real;
};

class LazyBarcodeScanner : public BarcodeScanner
{
    Q_OBJECT
public:
    using BarcodeScanner::BarcodeScanner;
    QCoro::Task<std::optional<QString>> scan(QWidget *parent) override;

private:
    QPointer<BarcodeScanner> _real;
};

class LazyBluetoothPrinterLink : public BluetoothPrinterLink
{
    Q_OBJECT
public:
    using BluetoothPrinterLink::BluetoothPrinterLink;
    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<QList<BluetoothDevice>> pairedDevices() override;
    QCoro::Task<> connectTo(QString address) override;
    QCoro::Task<> write(QByteArray bytes) override;
    QCoro::Task<bool> isConnected() override;
    QCoro::Task<> disconnectFrom() override;

private:
    BluetoothPrinterLink *real();
    QPointer<BluetoothPrinterLink> _real;
};

class LazyPdfPrinting : public PdfPrinting
{
    Q_OBJECT
public:
    using PdfPrinting::PdfPrinting;
    QCoro::Task<bool> print(QByteArray pdf, QString jobName) override;
    QCoro::Task<bool> share(QByteArray pdf, QString fileName) override;
    QCoro::Task<bool> preview(QByteArray pdf, QString title) override;

private:
    PdfPrinting *real();
    QPointer<PdfPrinting> _real;
};
