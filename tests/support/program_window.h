#pragma once

#include "main_window.h"
#include "program_fixture.h"

#include "platform/platform_registry.h"
#include "shell/ui/company_workspace.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/ui/vl_workspace_list_state.h"
#include "workspace/ui/workspace_screen.h"
#include "workspace/vl_list_loader.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The host's own components are not needed by these tests: the platform stays faked.
class DiscardingRegistrars : public ComponentRegistrarProvider, public ComponentRegistrar
{
public:
    ComponentRegistrar *registrarFor(const QString &) override { return this; }
    void registerComponent(QObject *component) override { delete component; }
};

// The whole program in its real window, signed in to the demo back-office's workspace.
class ProgramWindowFixture : public ProgramFixture
{
protected:
    // Waits until the window's layout has settled: no layout pass waiting and every widget where
    // the last turn left it, two turns running (or 10 s). A layout that follows a resize or new
    // rows takes several turns of the event loop (a table's height, then its page's scroll bar,
    // then its width again); a fixed wait measures it half done on a busy machine.
    void settleLayout() const
    {
        using namespace Qt::StringLiterals;
        const auto places = [this] {
            QList<QRect> out;
            for (const QWidget *w : _window->findChildren<QWidget *>())
                if (w->isVisible())
                    out.append(QRect(w->mapTo(_window, QPoint()), w->size()));
            return out;
        };
        QList<QRect> last = places();
        int still = 0;
        QElapsedTimer clock;
        clock.start();
        while (still < 2 && clock.elapsed() < 10000) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QTest::qWait(20);
            const QList<QRect> now = places();
            still = now == last ? still + 1 : 0;
            last = now;
        }
    }

    DiscardingRegistrars _registrars;
    MainWindow *_window = nullptr;

    CompanyWorkspace *company() const { return qobject_cast<CompanyWorkspace *>(app()->navigator()->top()); }
    WorkspaceScreen *workspace() const { return company() ? company()->workspace() : nullptr; }
    VlWorkspaceListBody *body() const
    {
        return static_cast<VlWorkspaceListState *>(workspace()->state()->list())->body();
    }

    void selectModule(int module)
    {
        workspace()->state()->_select(module);
        QTRY_VERIFY_WITH_TIMEOUT(!workspace()->state()->list()->loading(), 10000);
    }

    // Opens the window width wide in language and signs in as the demo user.
    void startWindow(const QString &language, int width)
    {
        storeSettings(language);
        openWindow(width);
    }

    // Opens the window width wide with the settings stored and signs in as the demo user.
    void openWindow(int width)
    {
        using namespace Qt::StringLiterals;
        _window = new MainWindow(&_registrars, QRect(0, 0, width, 800));
        _view = _window->applicationView();
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window));
        QTRY_VERIFY_WITH_TIMEOUT(app() && app()->ready(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!login()->controller()->busy() && !login()->controller()->loading(), 5000);
        login()->findChild<QLineEdit *>(u"login-user"_s)->setText(u"demo"_s);
        login()->findChild<QLineEdit *>(u"login-password"_s)->setText(u"demo"_s);
        QTest::mouseClick(login()->findChild<QPushButton *>(u"login-submit"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(workspace(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!workspace()->state()->list()->loading(), 10000);
    }
};
