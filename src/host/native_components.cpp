#include "native_components.h"

#include "component_plugins.h"
#include "desktop_url_opener.h"
#include "host_application_information.h"
#include "platform/platform_registry.h"
#include "qt_file_dialogs.h"
#include "settings_preferences_store.h"

namespace {
// The component is made without a parent and handed to the registrar found under its name; no
// pointer to it is kept here.
void add(ComponentRegistrarProvider &provider, const char *name, QObject *component)
{
    provider.registrarFor(QLatin1String(name))->registerComponent(component);
}
} // namespace

void registerNativeComponents(ComponentRegistrarProvider &provider)
{
    // Fixed order; no permission component on this host.
    add(provider, PlatformComponent::FileDialogs, new QtFileDialogs);
    add(provider, PlatformComponent::WebView, new LazyWebViewFactory);
    // Besides loading its plugin lazily, this one first waits for the first frame when start-up
    // holds such loads.
    add(provider, PlatformComponent::SecureStorage, new LazySecureStorage);
    add(provider, PlatformComponent::TextToSpeech, new LazySpeechEngine);
    add(provider, PlatformComponent::BarcodeScanner, new LazyBarcodeScanner);
    add(provider, PlatformComponent::ApplicationInformation, new HostApplicationInformation);
    add(provider, PlatformComponent::BluetoothPrinter, new LazyBluetoothPrinterLink);
    add(provider, PlatformComponent::PdfPrinting, new LazyPdfPrinting);
    add(provider, PlatformComponent::Preferences, new SettingsPreferencesStore);
    add(provider, PlatformComponent::UrlOpener, new DesktopUrlOpener);
}
