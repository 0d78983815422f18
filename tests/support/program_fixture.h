#pragma once

#include "fake_backoffice.h"
#include "fake_components.h"
#include "fake_platform.h"
#include "foundation/connections/login_controller.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/settings/app_config.h"
#include "foundation/ui/login_screen.h"
#include "foundation/ui/velmora_app.h"
#include "foundation/ui/vl_navigator.h"
#include "platform/platform_registry.h"
#include "shell/ui/velmora_application_view.h"

#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

// The whole program as the host starts it, in a device speaking Portuguese, against the demo
// back-office on loopback, with the platform faked: for tests that drive it from its sign-in form.
// A test class derives from it and calls setUpProcess, setUpProgram and tearDownProgram from its
// initTestCase, init and cleanup.
class ProgramFixture : public QObject
{
protected:
    FakeBackoffice *_server = nullptr;
    FakePlatform _platform{};
    VelmoraApplicationView *_view = nullptr;

    VelmoraApp *app() const { return qobject_cast<VelmoraApp *>(_view->content()); }
    LoginScreen *login() const { return qobject_cast<LoginScreen *>(app()->navigator()->widget(0)); }

    static void setUpProcess()
    {
        QStandardPaths::setTestModeEnabled(true);
        PosLocaleController::overrideDeviceLocale(QLocale(QStringLiteral("pt_PT")));
    }

    // The platform faked and the demo back-office listening.
    void setUpProgram()
    {
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        installFakeComponents();
        _server = new FakeBackoffice;
        _server->seedDemoData();
        QVERIFY(_server->start());
        _server->trustCaForThisProcess();
    }

    void tearDownProgram()
    {
        delete _view;
        _view = nullptr;
        delete _server;
        _server = nullptr;
        PosLocaleController::followDevice();
        PosLocaleController::overrideDeviceLocale(QLocale(QStringLiteral("pt_PT")));
        PlatformRegistry::instance().clear();
    }

    // Stored settings speaking language, with that many connections to the back-office (the
    // first active): one is called "Loja", more "Loja 1", "Loja 2"...
    void storeSettings(const QString &language, int connections = 1)
    {
        QList<ApiConfiguration> apis;
        const QString address = QStringLiteral("127.0.0.1:") + QString::number(_server->port());
        for (int i = 1; i <= connections; ++i)
            apis.append(ApiConfiguration(QStringLiteral("api_%1").arg(i),
                                         connections == 1 ? QStringLiteral("Loja") : QStringLiteral("Loja %1").arg(i),
                                         address, true));
        AppConfig record = AppConfig::defaults().copyWith(QStringLiteral("api_1"), apis, apis.first().server());
        record.speechLocale = language;
        _platform.preferences->values.insert(QStringLiteral("app_config"), record.toJsonText());
    }

    // Starts the program as the host does and waits for its sign-in form, ready to be used.
    void startProgram()
    {
        _view = new VelmoraApplicationView;
        _view->resize(1280, 800);
        _view->start();
        _view->show();
        QVERIFY(QTest::qWaitForWindowExposed(_view));
        QTRY_VERIFY_WITH_TIMEOUT(app() && app()->ready(), 5000);
        QVERIFY(login());
        QTRY_VERIFY_WITH_TIMEOUT(!login()->controller()->loading(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(login()->findChild<QPushButton *>(QStringLiteral("login-configure"))->isEnabled(),
                                 5000);
    }
};
