/*
 * Builds the map on which a position for an address is picked, and hands each accepted position to
 * a callback. The free function creates and configures the web view and throws when there is none
 * to use; the widget wraps it and shows a message in its place. Both rely on one shared settings
 * object for the page's base address and user agent.
 */
#include "entities/ui/address_location_picker.h"

#include "entities/address_location.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/velmora_links.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/web_view.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

AddressLocationSettings defaults()
{
    return {QUrl(VelmoraLinks::makerSite() + u"/mapa/"_s),
            u"Nuvexa-Velmora-Pardeno/1.0 (+%1; %2)"_s.arg(VelmoraLinks::makerSite(), VelmoraLinks::contactMail())};
}

} // namespace

// Returns the one mutable instance, filled with defaults on first use. A picker reads it while
// being built, so a later change affects only pickers created afterwards.
AddressLocationSettings &AddressLocationSettings::current()
{
    static AddressLocationSettings settings = defaults();
    return settings;
}

void AddressLocationSettings::reset()
{
    current() = defaults();
}

WebView *addressLocationPicker(std::optional<double> latitude, std::optional<double> longitude,
                               std::function<void(double, double)> onPosition, QWidget *parent)
{
    WebViewFactory *factory = PlatformRegistry::webViewFactory();
    if (!factory)
        throw PlatformError(PlatformError::Kind::MissingComponent, u"WebView"_s);
    WebView *view = factory->create(parent);
    if (!view || !view->widget())
        throw PlatformError(PlatformError::Kind::Unavailable, u"WebView"_s);
    const AddressLocationSettings &settings = AddressLocationSettings::current();
    // The user agent and the message handler are set before the page is loaded, so that its first
    // requests and messages already find them in place.
    view->setUserAgent(settings.userAgent);
    view->addScriptHandler(u"addressPosition"_s, [onPosition = std::move(onPosition)](const QJsonValue &message) {
        // The page is not trusted: only a well-formed position in range reaches the form.
        if (const auto position = addressPositionOf(message); position && onPosition)
            onPosition(position->first, position->second);
    });
    view->setHtml(addressLocationHtml(latitude, longitude), settings.baseUrl);
    return view;
}

AddressLocationPicker::AddressLocationPicker(std::optional<double> latitude, std::optional<double> longitude,
                                             std::function<void(double, double)> onPosition, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"address-location-picker"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _message = new QLabel(this);
    _message->setObjectName(u"address-location-message"_s);
    _message->setTextFormat(Qt::PlainText);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->hide();
    layout->addWidget(_message);
    // Any failure while creating the map ends here, so the surrounding form still opens, with the
    // message where the map would be.
    try {
        _view = addressLocationPicker(latitude, longitude, std::move(onPosition), this);
        layout->addWidget(_view->widget());
    } catch (...) {
        _message->setText(vlTr(u"O mapa não está disponível neste dispositivo."_s));
        _message->show();
    }
}

QString AddressLocationPicker::messageText() const
{
    // Uses isHidden rather than isVisible, because a label inside a window not yet shown is not
    // visible even after show(); the text can thus be read before the form appears.
    return _message->isHidden() ? QString() : _message->text();
}
