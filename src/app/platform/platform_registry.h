#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class SecureStorage;
class PreferencesStore;
class FileDialogs;
class WebViewFactory;
class SpeechEngine;
class BarcodeScanner;
class ApplicationInformation;
class BluetoothPrinterLink;
class PdfPrinting;
class UrlOpener;
class Permissions;

// Channel names under which the host registers its native components.
namespace PlatformComponent {
inline constexpr auto FileDialogs = "file_dialogs";
inline constexpr auto WebView = "web_view";
inline constexpr auto SecureStorage = "secure_storage";
inline constexpr auto TextToSpeech = "text_to_speech";
inline constexpr auto BarcodeScanner = "barcode_scanner";
inline constexpr auto ApplicationInformation = "application_information";
inline constexpr auto BluetoothPrinter = "bluetooth_printer";
inline constexpr auto PdfPrinting = "pdf_printing";
inline constexpr auto Preferences = "preferences";
inline constexpr auto UrlOpener = "url_opener";
inline constexpr auto Permissions = "permissions";
}

// Takes the one implementation of a named component.
class ComponentRegistrar
{
public:
    virtual ~ComponentRegistrar() = default;
    // The registry takes ownership of the component.
    virtual void registerComponent(QObject *component) = 0;
};

// Hands out a registrar per component name (the application view does this for the host).
class ComponentRegistrarProvider
{
public:
    virtual ~ComponentRegistrarProvider() = default;
    virtual ComponentRegistrar *registrarFor(const QString &componentName) = 0;
};

// The native components of this run. A getter answers nullptr when the host
// registered nothing under that name; callers report their missing-component error.
class PlatformRegistry : public ComponentRegistrarProvider
{
public:
    static PlatformRegistry &instance();

    ComponentRegistrar *registrarFor(const QString &componentName) override;
    void set(const QString &componentName, QObject *component);
    QObject *component(const QString &componentName) const;
    // Removes and deletes every component (tests, shutdown).
    void clear();

    static SecureStorage *secureStorage();
    static PreferencesStore *preferences();
    static FileDialogs *fileDialogs();
    static WebViewFactory *webViewFactory();
    static SpeechEngine *speech();
    static BarcodeScanner *barcodeScanner();
    static ApplicationInformation *applicationInformation();
    static BluetoothPrinterLink *bluetoothPrinter();
    static PdfPrinting *pdfPrinting();
    static UrlOpener *urlOpener();
    static Permissions *permissions();

private:
    class Registrar;
    QHash<QString, QPointer<QObject>> _components;
    QHash<QString, Registrar *> _registrars;
};
