#pragma once

#include "platform/web_view.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

// Where the picker's page is loaded from and the user agent its tile requests carry (the tile
// service asks for one naming the application and a way to reach its maker).
struct AddressLocationSettings
{
    QUrl baseUrl;
    QString userAgent;

    static AddressLocationSettings &current();
    static void reset();
};

// `addressLocationPicker`: the web view of the position picker page, scripts on, the settings'
// agent, and the one handler "addressPosition" handing checked positions to onPosition.
// Throws PlatformError when no web view component can be loaded.
WebView *addressLocationPicker(std::optional<double> latitude, std::optional<double> longitude,
                               std::function<void(double latitude, double longitude)> onPosition, QWidget *parent);

// `AddressLocationPicker`: the map on which the user places an address. Without a web view
// component it says that the map is not available; the rest of the form keeps working.
class AddressLocationPicker : public QWidget
{
    Q_OBJECT
public:
    AddressLocationPicker(std::optional<double> latitude, std::optional<double> longitude,
                          std::function<void(double latitude, double longitude)> onPosition, QWidget *parent = nullptr);

    WebView *webView() const { return _view; }
    QString messageText() const;

private:
    QPointer<WebView> _view;
    QLabel *_message = nullptr;
};
