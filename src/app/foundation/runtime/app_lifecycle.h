#pragma once

#include <QObject>

// Where the application stands towards the user. On a desktop, "hidden" is a hidden or
// minimised window and "paused" a suspended application; losing the focus is "inactive".
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// The one source of lifecycle changes that screens observe. It follows the application's
// state and the minimising of its windows; tests report states of their own.
class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    static AppLifecycle &instance();

    AppLifecycleState state() const { return _state; }
    // Records a new state and tells the observers when it differs from the last one.
    void report(AppLifecycleState state);

    // True for the states in which the application is out of the user's sight.
    static bool isBackground(AppLifecycleState state);

Q_SIGNALS:
    void stateChanged(AppLifecycleState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AppLifecycle(QObject *parent = nullptr);
    AppLifecycleState _state = AppLifecycleState::resumed;
};
