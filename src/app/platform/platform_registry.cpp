/*
 * Keeps one QObject per component name for the whole process and gives it back as its interface.
 * The host asks for a registrar by name, and registerComponent() on it ends in set(); the static
 * getters look the same name up in the singleton and cast the result. Components are held by
 * QPointer, so one deleted elsewhere reads as nullptr. clear() drops the components but keeps the
 * registrars.
 */
#include "platform_registry.h"

#include "application_information.h"
#include "barcode_scanner.h"
#include "bluetooth_printer_link.h"
#include "file_dialogs.h"
#include "pdf_printing.h"
#include "permissions.h"
#include "preferences_store.h"
#include "secure_storage.h"
#include "speech_engine.h"
#include "url_opener.h"
#include "web_view.h"

class PlatformRegistry::Registrar : public ComponentRegistrar
{
public:
    Registrar(PlatformRegistry *registry, QString name) : _registry(registry), _name(std::move(name)) {}
    void registerComponent(QObject *component) override { _registry->set(_name, component); }

private:
    PlatformRegistry *_registry;
    QString _name;
};

PlatformRegistry &PlatformRegistry::instance()
{
    static PlatformRegistry registry;
    return registry;
}

ComponentRegistrar *PlatformRegistry::registrarFor(const QString &componentName)
{
    auto it = _registrars.find(componentName);
    // A second request for the same name answers the same registrar, so a host may keep the
    // pointer.
    if (it == _registrars.end())
        it = _registrars.insert(componentName, new Registrar(this, componentName));
    return it.value();
}

void PlatformRegistry::set(const QString &componentName, QObject *component)
{
    // A replaced component is deleted here. Registering the same object again must not delete it,
    // or the map would keep a dead component.
    if (QObject *old = _components.value(componentName); old && old != component)
        delete old;
    _components.insert(componentName, component);
}

QObject *PlatformRegistry::component(const QString &componentName) const
{
    return _components.value(componentName);
}

void PlatformRegistry::clear()
{
    // The map is emptied before the first delete, so a destructor that asks the registry finds
    // nothing. The copies are QPointers: a component already deleted along with another becomes
    // null, and deleting null does nothing.
    const auto components = _components;
    _components.clear();
    for (const auto &c : components)
        delete c.data();
}

namespace {
template<typename T>
T *typed(const char *name)
{
    // The cast gives nullptr for an object of another type too, which callers cannot tell from an
    // empty name.
    return qobject_cast<T *>(PlatformRegistry::instance().component(QLatin1String(name)));
}
}

SecureStorage *PlatformRegistry::secureStorage() { return typed<SecureStorage>(PlatformComponent::SecureStorage); }
PreferencesStore *PlatformRegistry::preferences() { return typed<PreferencesStore>(PlatformComponent::Preferences); }
FileDialogs *PlatformRegistry::fileDialogs() { return typed<FileDialogs>(PlatformComponent::FileDialogs); }
WebViewFactory *PlatformRegistry::webViewFactory() { return typed<WebViewFactory>(PlatformComponent::WebView); }
SpeechEngine *PlatformRegistry::speech() { return typed<SpeechEngine>(PlatformComponent::TextToSpeech); }
BarcodeScanner *PlatformRegistry::barcodeScanner() { return typed<BarcodeScanner>(PlatformComponent::BarcodeScanner); }
ApplicationInformation *PlatformRegistry::applicationInformation()
{
    return typed<ApplicationInformation>(PlatformComponent::ApplicationInformation);
}
BluetoothPrinterLink *PlatformRegistry::bluetoothPrinter() { return typed<BluetoothPrinterLink>(PlatformComponent::BluetoothPrinter); }
PdfPrinting *PlatformRegistry::pdfPrinting() { return typed<PdfPrinting>(PlatformComponent::PdfPrinting); }
UrlOpener *PlatformRegistry::urlOpener() { return typed<UrlOpener>(PlatformComponent::UrlOpener); }
Permissions *PlatformRegistry::permissions() { return typed<Permissions>(PlatformComponent::Permissions); }
