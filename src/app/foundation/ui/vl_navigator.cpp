#include "vl_navigator.h"

#include <QCoreApplication>
#include <QTimer>
#include <coroutine>

namespace {
// Resumes the waiting coroutine once the page is gone. The resume is posted so that it never
// runs inside the page's destructor.
struct PageClosed
{
    QPointer<QWidget> page;
    bool await_ready() const noexcept { return page.isNull(); }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        QObject::connect(page.data(), &QObject::destroyed, QCoreApplication::instance(), [waiter] {
            QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
        });
    }
    void await_resume() const noexcept {}
};
} // namespace

VlNavigator::VlNavigator(QWidget *parent) : QStackedWidget(parent)
{
    // The page below shows again when the top one goes, however it went.
    connect(this, &QStackedWidget::widgetRemoved, this, [this] {
        if (count())
            setCurrentIndex(count() - 1);
        Q_EMIT pageChanged(top());
    });
}

void VlNavigator::showPage(QWidget *page)
{
    Q_EMIT pageAboutToShow(page);
    addWidget(page);
    setCurrentWidget(page);
    Q_EMIT pageChanged(page);
}

QCoro::Task<> VlNavigator::push(QWidget *page)
{
    QPointer<QWidget> guard(page);
    showPage(page);
    if (!guard)
        co_return;
    // Named: g++ 12 destroys a temporary awaiter with a destructor twice.
    PageClosed closed{guard};
    co_await closed;
}

void VlNavigator::pop(QWidget *page)
{
    if (!page || indexOf(page) < 0)
        return;
    removeWidget(page);
    page->hide();
    page->deleteLater();
}

VlNavigator *VlNavigator::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<VlNavigator *>(w))
            return navigator;
    }
    return nullptr;
}

void VlNavigator::close(QWidget *pageOrChild)
{
    for (QWidget *w = pageOrChild; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<VlNavigator *>(w->parentWidget())) {
            navigator->pop(w);
            return;
        }
    }
}
