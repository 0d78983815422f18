#include "vl_wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

void VlWheelGuard::install()
{
    auto *app = QCoreApplication::instance();
    if (!app || app->findChild<VlWheelGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new VlWheelGuard(app));
    // Widgets polished before the guard came keep their wheel focus otherwise.
    for (QWidget *widget : QApplication::allWidgets())
        if (guards(widget))
            refuseWheelFocus(widget);
}

VlWheelGuard::VlWheelGuard(QObject *parent) : QObject(parent) {}

bool VlWheelGuard::guards(const QWidget *widget)
{
    if (!widget)
        return false;
    // A scroll bar is how a page scrolls; it is a slider only by its class.
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const QAbstractSlider *>(widget);
}

void VlWheelGuard::refuseWheelFocus(QWidget *widget)
{
    const Qt::FocusPolicy policy = widget->focusPolicy();
    if ((policy & Qt::WheelFocus) == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

bool VlWheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
        if (auto *widget = qobject_cast<QWidget *>(watched); guards(widget))
            refuseWheelFocus(widget);
        return false;
    case QEvent::Wheel: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!guards(widget))
            return false;
        const QWidget *focused = QApplication::focusWidget();
        if (widget->hasFocus() || (focused && widget->isAncestorOf(focused)))
            return false;
        // Not taken here: the application hands the turn on to the parents, up to the scroll
        // area that holds the form.
        event->ignore();
        return true;
    }
    default:
        return false;
    }
}
