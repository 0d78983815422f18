#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <optional>

// Runs a task to completion on a local event loop, failing the test after
// timeoutMs instead of hanging. Exceptions of the task are rethrown.
template <typename T> T vlRun(QCoro::Task<T> task, int timeoutMs = 15000)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto t = runner();
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if (!done)
        throw std::runtime_error("vlRun: task did not finish in time");
    return std::move(*result);
}

inline void vlRun(QCoro::Task<> task, int timeoutMs = 15000)
{
    auto wrap = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    vlRun<bool>(wrap(std::move(task)), timeoutMs);
}

// A child widget's state read inside QTRY_*: a form drawn again on a later turn has its widgets
// briefly gone, so a missing widget reads as not shown / not enabled instead of a null pointer.
template <typename T = QWidget> bool vlShown(const QObject *root, const QString &name = {})
{
    const T *widget = root ? root->findChild<T *>(name) : nullptr;
    return widget && widget->isVisible();
}
template <typename T = QWidget> bool vlHidden(const QObject *root, const QString &name = {})
{
    const T *widget = root ? root->findChild<T *>(name) : nullptr;
    return widget && !widget->isVisible();
}
template <typename T = QWidget> bool vlEnabled(const QObject *root, const QString &name = {})
{
    const T *widget = root ? root->findChild<T *>(name) : nullptr;
    return widget && widget->isEnabled();
}
