/*
 * Turns an address into a web view holding its map page; a missing factory or an unusable view
 * leaves as a PlatformError, which EntityGoogleMap turns into a message.
 */
#include "entities/ui/entity_google_map_native.h"

#include "entities/entity_map_utils.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/web_view.h"

#include <QUrl>

using namespace Qt::StringLiterals;

WebView *entityMap(const QString &address, QWidget *parent)
{
    WebViewFactory *factory = PlatformRegistry::webViewFactory();
    if (!factory)
        throw PlatformError(PlatformError::Kind::MissingComponent, u"WebView"_s);
    WebView *view = factory->create(parent);
    // The widget is checked too, as EntityGoogleMap lays it out untested.
    if (!view || !view->widget())
        throw PlatformError(PlatformError::Kind::Unavailable, u"WebView"_s);
    view->keepOnHost(EntityMapSettings::current().host);
    view->setHtml(entityMapHtml(address.trimmed()), QUrl());
    return view;
}
