/*
 * Merges two sources, Qt's application state and the minimising of windows, into one lifecycle
 * state. Both go through report(), which drops repeats and signals real changes.
 */
#include "app_lifecycle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

AppLifecycle &AppLifecycle::instance()
{
    // The application becomes the parent, so the first call must come after it has been created;
    // otherwise nothing is connected.
    static AppLifecycle *lifecycle = new AppLifecycle(QCoreApplication::instance());
    return *lifecycle;
}

AppLifecycle::AppLifecycle(QObject *parent) : QObject(parent)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            switch (state) {
            case Qt::ApplicationActive:
                report(AppLifecycleState::resumed);
                break;
            case Qt::ApplicationInactive:
                report(AppLifecycleState::inactive);
                break;
            case Qt::ApplicationHidden:
                report(AppLifecycleState::hidden);
                break;
            case Qt::ApplicationSuspended:
                report(AppLifecycleState::paused);
                break;
            }
        });
        // A minimised window is as good as hidden; the state change reaches every QWindow.
        app->installEventFilter(this);
    }
}

void AppLifecycle::report(AppLifecycleState state)
{
    if (state == _state)
        return;
    // Stored before the signal, so observers that read state() already see the new value.
    _state = state;
    Q_EMIT stateChanged(state);
}

bool AppLifecycle::isBackground(AppLifecycleState state)
{
    return state == AppLifecycleState::hidden || state == AppLifecycleState::paused ||
           state == AppLifecycleState::detached;
}

bool AppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees events of all the application's objects; isWindowType() is what makes the
    // cast to QWindow valid.
    if (event->type() == QEvent::WindowStateChange && watched->isWindowType()) {
        auto *window = static_cast<QWindow *>(watched);
        if (window->windowStates() & Qt::WindowMinimized)
            report(AppLifecycleState::hidden);
        else if (_state == AppLifecycleState::hidden)
            report(AppLifecycleState::resumed);
    }
    return QObject::eventFilter(watched, event);
}
