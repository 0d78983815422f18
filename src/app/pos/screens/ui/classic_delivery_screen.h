#pragma once

#include "entities/pos_entity_search_result.h"
#include "platform/web_view.h"
#include "pos/core/global_data.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class ClassicButton;
class ClassicCanvasView;
class ClassicDeliveryController;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedLayout;
class VlSnackBar;

// The map panel of the delivery page: a hint while no address is located, else the address on
// the maps service in a web view (a new page for each address).
class ClassicDeliveryMap : public QWidget
{
    Q_OBJECT
public:
    explicit ClassicDeliveryMap(QWidget *parent = nullptr);

    void setAddress(const QString &address);
    const QString &address() const { return _address; }
    // The web view showing the address, null while the hint shows or without a web engine.
    WebView *webView() const { return _view; }

private:
    QString _address;
    QLabel *_hint;
    QPointer<WebView> _view;
};

// Where the ticket's sale is delivered: the customer, the customer's addresses, a field to type
// or pick one, its map and a button that opens it in the maps service outside. It changes
// nothing on the server and answers nothing.
class ClassicDeliveryScreen : public QWidget
{
    Q_OBJECT
public:
    ClassicDeliveryScreen(GlobalData session, std::optional<PosEntitySearchResult> customer, QWidget *parent = nullptr);
    ~ClassicDeliveryScreen() override;

    // Shows the page over the whole window of host until it is left.
    [[nodiscard]] static QCoro::Task<> open(QWidget *host, GlobalData session,
                                            std::optional<PosEntitySearchResult> customer);

    ClassicDeliveryController *controller() const { return _controller; }
    ClassicDeliveryMap *map() const { return _map; }
    QWidget *canvas() const;
    void leave();

Q_SIGNALS:
    void finished(std::optional<QString> nothing);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render();
    // The map's place on the page: its design rectangle through the canvas's scale.
    void placeMap();

    ClassicDeliveryController *_controller;
    ClassicCanvasView *_view;
    QLabel *_entity;
    QLineEdit *_address;
    QListWidget *_addresses;
    QWidget *_progress;
    QLabel *_message;
    ClassicDeliveryMap *_map;
    VlSnackBar *_snackBar;
    bool _started = false;
    bool _finished = false;
};
