#pragma once

#include <QObject>

class QWidget;

// Keeps the mouse wheel from changing a value the user did not reach for. A drop-down, a spin
// box (dates and times too) or a slider takes the wheel only while it has the focus; otherwise
// the wheel goes on to what holds it, so that a page scrolled over a form scrolls and leaves its
// choices as they were. Installed once on the application, it covers every form, present and
// future; lists, scroll areas and scroll bars keep the wheel as always.
class VlWheelGuard : public QObject
{
    Q_OBJECT
public:
    // Installs the one guard on the application (again: nothing happens).
    static void install();

    // Whether the wheel over this widget is held back until it has the focus.
    static bool guards(const QWidget *widget);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit VlWheelGuard(QObject *parent);
    // The wheel gives no focus to a guarded widget: a focus taken by the wheel would let the
    // same turn change its value.
    static void refuseWheelFocus(QWidget *widget);
};
