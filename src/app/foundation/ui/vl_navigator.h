#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStackedWidget>

// The page stack of the application: the sign-in screen at the bottom, every full
// page pushed over it. A page closes by VlNavigator::close(page) (or by being deleted).
class VlNavigator : public QStackedWidget
{
    Q_OBJECT
public:
    explicit VlNavigator(QWidget *parent = nullptr);

    // Shows the page on top (taking ownership) and ends when the page has closed.
    [[nodiscard]] QCoro::Task<> push(QWidget *page);
    // Shows the page on top without waiting for it.
    void showPage(QWidget *page);
    // Closes a page pushed on this stack; the page below shows again.
    void pop(QWidget *page);

    // The navigator that holds the widget, if any.
    static VlNavigator *of(const QWidget *widget);
    // Closes the page holding the widget (the widget itself or one of its ancestors).
    static void close(QWidget *pageOrChild);

    QWidget *top() const { return count() ? widget(count() - 1) : nullptr; }

Q_SIGNALS:
    // A page is about to be added and shown on top (it is not in the stack yet).
    void pageAboutToShow(QWidget *page);
    void pageChanged(QWidget *top);
};
