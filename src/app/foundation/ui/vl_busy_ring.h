#pragma once

#include <QWidget>

// A small turning ring shown in place of a button's label while its action runs.
class VlBusyRing : public QWidget
{
    Q_OBJECT
public:
    explicit VlBusyRing(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int _timer = 0;
    int _angle = 0;
};
