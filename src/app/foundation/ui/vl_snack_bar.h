#pragma once

#include <QLabel>

class QTimer;

// A short message at the foot of its parent page, gone after four seconds. The text is plain:
// snack bars often carry what a server or a store said.
class VlSnackBar : public QLabel
{
    Q_OBJECT
public:
    explicit VlSnackBar(QWidget *parent);

    void showText(const QString &text);
    // Centres the bar at the parent's foot; the parent calls it when it resizes.
    void place();

private:
    QTimer *_timer;
};
