/*
 * Declares the page that VelmoraApp puts at index 0 of its page stack, in place of the splash,
 * once translation loading has ended, whether it worked or not. VelmoraApp::rebuild looks
 * retranslate() up by name through the meta-object, so renaming the slot or giving it a parameter
 * would stop those calls without a compile error. VelmoraApp also recognises this type with
 * qobject_cast, to avoid applying its style sheet when this page is about to show.
 */
#pragma once

#include <QPointer>
#include <QWidget>

class AppStartupSplash;
class LoginController;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class VelmoraService;
class VlBusyRing;

// The sign-in screen: the connection choice, remembered credentials, sign-in,
// demonstration sign-in and the way into the POS configuration.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoginScreen(VelmoraService *service, QWidget *parent = nullptr);
    ~LoginScreen() override;

    LoginController *controller() const { return _controller; }

public Q_SLOTS:
    // Sets every text again in the interface language in force.
    void retranslate();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void render();
    void refillFields();
    void showFieldMessages();
    void applyWidth();
    void startSignIn(bool demo);
    void startConfigure();
    void startChooseConnection(int index);

    // Unlike the pointers below it has no default value, so the constructor must set it before
    // controller() is called.
    LoginController *_controller;
    QStackedLayout *_stack = nullptr;
    AppStartupSplash *_splash = nullptr;
    QWidget *_page = nullptr;
    QWidget *_card = nullptr;
    QBoxLayout *_cardLayout = nullptr;
    QLabel *_logo = nullptr;
    QLabel *_heading = nullptr;
    QWidget *_connectionRow = nullptr;
    QComboBox *_connection = nullptr;
    QToolButton *_connectionSettings = nullptr;
    QLineEdit *_user = nullptr;
    QLabel *_userMessage = nullptr;
    QLineEdit *_password = nullptr;
    QAction *_eye = nullptr;
    QLabel *_passwordMessage = nullptr;
    QLabel *_error = nullptr;
    QPushButton *_submit = nullptr;
    VlBusyRing *_ring = nullptr;
    QPushButton *_demo = nullptr;
    QPushButton *_configure = nullptr;
    bool _passwordHidden = true;
    bool _showFieldMessages = false;
    bool _wide = true;
    bool _layoutApplied = false;
    int _logoDiameter = 0;
    qreal _logoRatio = 0;
    bool _filling = false;
};
