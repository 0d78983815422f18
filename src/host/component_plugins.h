#pragma once

#include "platform/barcode_scanner.h"
#include "platform/bluetooth_printer_link.h"
#include "platform/pdf_printing.h"
#include "platform/secure_storage.h"
#include "platform/speech_engine.h"
#include "platform/web_view.h"

#include <QPointer>

// Loads velmora-plugins/libvelmora_<name>.so beside the program and creates its
// component. Throws PlatformError (Unavailable) when the plugin cannot be loaded.
QObject *loadPluginComponent(const QString &pluginName, const QString &componentName, QObject *parent);
QString pluginDirectory();

// What the first frame does not need loads after it. main() holds such loads until its window
// is first shown; anywhere else (tests, tools) nothing is held.
namespace HostStartup {
void holdUntilFirstFrame();
void firstFrameShown();
// Resumes once the first frame is on screen (and its paint done), at once when nothing is
// held, and after a second at the latest.
QCoro::Task<> afterFirstFrame();
} // namespace HostStartup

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

// The desktop keychain, loaded with its plugin on the first read or write after the first frame.
class LazySecureStorage : public SecureStorage
{
    Q_OBJECT
public:
    using SecureStorage::SecureStorage;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QCoro::Task<SecureStorage *> real();
    QPointer<SecureStorage> _real;
};

class LazyPdfPrinting : public PdfPrinting
{
    Q_OBJECT
public:
    using PdfPrinting::PdfPrinting;
    QCoro::Task<bool> print(QByteArray pdf, QString jobName) override;
    QCoro::Task<bool> share(QByteArray pdf, QString fileName) override;
    QCoro::Task<bool> preview(QByteArray pdf, QString title) override;
    QCoro::Task<int> pageCount(QByteArray pdf) override;
    QCoro::Task<QImage> renderPage(QByteArray pdf, int page, int width) override;

private:
    PdfPrinting *real();
    QPointer<PdfPrinting> _real;
};
