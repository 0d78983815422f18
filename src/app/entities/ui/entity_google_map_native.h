#pragma once

#include <QString>

class QWidget;
class WebView;

// `entityMap`: the web view of a non-empty, trimmed address: the map page of entityMapHtml as
// data, scripts on, no script handler, held on the map service's host (a link that leaves it
// opens in the system browser). Throws PlatformError when no web view component can be loaded.
WebView *entityMap(const QString &address, QWidget *parent);
