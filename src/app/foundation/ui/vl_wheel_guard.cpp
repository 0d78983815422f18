#include "vl_wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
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

void VlWheelGuard::notePointer(QWidget *receiver, QPointF global, bool pressed)
{
    // A move to where the pointer already was (Qt hands one move on to the parents) aims at
    // nothing new; a press aims at what it lands on, moved or not.
    if (global == _pointer && !pressed)
        return;
    _pointer = global;
    // The deepest widget of the receiver's window under the pointer (a press that nothing
    // under it takes is handed on to the parents).
    QWidget *window = receiver->window();
    QWidget *under = window->childAt(window->mapFromGlobal(global.toPoint()));
    _aimed = under ? under : receiver;
    _aimedStood = _aimed->mapToGlobal(QPoint(0, 0));
}

bool VlWheelGuard::takesTheWheel(const QWidget *widget) const
{
    // A drop-down changes by its list or the keyboard only: a wheel turn over it is the page's.
    if (qobject_cast<const QComboBox *>(widget))
        return false;
    const QWidget *focused = QApplication::focusWidget();
    if (!focused || !(focused == widget || widget->isAncestorOf(focused)))
        return false;
    const QWidget *aimed = _aimed.data();
    if (!aimed || !(aimed == widget || widget->isAncestorOf(aimed)))
        return false;
    return aimed->mapToGlobal(QPoint(0, 0)) == _aimedStood;
}

bool VlWheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
        if (auto *widget = qobject_cast<QWidget *>(watched); guards(widget))
            refuseWheelFocus(widget);
        return false;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && event->spontaneous())
            notePointer(widget, static_cast<QMouseEvent *>(event)->globalPosition(),
                        event->type() != QEvent::MouseMove);
        return false;
    case QEvent::Wheel: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!guards(widget) || takesTheWheel(widget))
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
