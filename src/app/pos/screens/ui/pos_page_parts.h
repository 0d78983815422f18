#pragma once

#include <QLabel>
#include <QWidget>

class QPushButton;

// The states every POS list page draws in place of its content: a centred spinner while it
// loads, and an error with a retry button after a failed load.
struct PosPageError
{
    QWidget *view;
    QLabel *text;
    QPushButton *retry;
};

QWidget *posCentredSpinner(QWidget *parent);
PosPageError posPageError(QWidget *parent, const QString &retryLabel);

// A one-line text cut with an ellipsis to the width it is given.
class PosElidedLabel : public QLabel
{
public:
    explicit PosElidedLabel(const QString &text = {}, QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
