#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>

class QWidget;

// Keeps the mouse wheel from changing a value the user did not reach for. A turn of the wheel
// over a page scrolls the page: a drop-down never takes it (its open list and the keyboard change
// it), and a spin box (dates and times too) or a slider takes it only when the user aimed at it:
// it has the focus and the pointer was put on it, with no scroll of the page since, before the
// turn began. A control slid under a still pointer by the page's own scrolling was not aimed at.
// Installed once on the application, it covers every form, present and future; lists, scroll
// areas and scroll bars keep the wheel as always.
class VlWheelGuard : public QObject
{
    Q_OBJECT
public:
    // Installs the one guard on the application (again: nothing happens).
    static void install();

    // Whether the wheel over this widget is held back unless the user aimed at it.
    static bool guards(const QWidget *widget);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit VlWheelGuard(QObject *parent);
    // The wheel gives no focus to a guarded widget: a focus taken by the wheel would let the
    // same turn change its value.
    static void refuseWheelFocus(QWidget *widget);
    // Whether this guarded widget may take the turn now.
    bool takesTheWheel(const QWidget *widget) const;
    void notePointer(QWidget *receiver, QPointF global, bool pressed);

    // The widget the pointer was last put on, and where that widget then stood on the screen:
    // once the widget has moved (the page scrolled), the pointer is no longer where it was put.
    QPointer<QWidget> _aimed;
    QPoint _aimedStood;
    QPointF _pointer{-1e9, -1e9};
};
