#pragma once

#include "foundation/formats/vl_field_labels.h"
#include "platform/web_view.h"

#include <QPointer>
#include <QWidget>

class QLabel;

// `EntityGoogleMap`: the map of an address text. A blank address asks on white for the address
// of the record the map is of (a customer, a supplier, else a business partner): any other shows the map page
// (entityMap) of the trimmed address, built anew when the address changes. Without a web view component the area tells
// so and the rest of the screen keeps working. Customer, document and card maps.
class EntityGoogleMap : public QWidget
{
    Q_OBJECT
public:
    explicit EntityGoogleMap(const QString &address = {}, QWidget *parent = nullptr);

    void setAddress(const QString &address);
    // What the map's record is, for the words that ask for its address (a business partner until
    // told).
    void setParty(VlParty party);
    QString address() const { return _address; }
    // The web view showing the map, or nullptr (blank address, no component).
    WebView *webView() const { return _view; }
    // The text shown in place of the map; empty while the map shows.
    QString messageText() const;

private:
    void showMessage(const QString &sourceText);

    QString _address;
    bool _built = false;
    QPointer<WebView> _view;
    QLabel *_message = nullptr;
    QString _messageSource;
    VlParty _party = VlParty::Partner;
};
