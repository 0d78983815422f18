#pragma once

#include <QPointer>
#include <QWidget>

class VelmoraService;
class VlNavigator;
class QStackedLayout;

// The root of the application: the splash while the translation assets load, then
// the sign-in screen under the page stack. A change of the interface language
// re-applies the texts and writing direction of every page, keeping the pages and the service.
class VelmoraApp : public QWidget
{
    Q_OBJECT
public:
    explicit VelmoraApp(QWidget *parent = nullptr);
    ~VelmoraApp() override;

    bool ready() const { return _ready; }
    VelmoraService *service() const { return _service; }
    VlNavigator *navigator() const { return _navigator; }

Q_SIGNALS:
    // The start-up sequence has ended and the sign-in screen is in place.
    void readyChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void start();
    void showSignIn();
    void rebuild();
    void applyTheme();

    bool _ready = false;
    VelmoraService *_service;
    QStackedLayout *_layers;
    VlNavigator *_navigator;
    QWidget *_tabletOnly = nullptr;
};
