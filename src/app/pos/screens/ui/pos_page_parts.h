#pragma once

#include <QLabel>
#include <QWidget>
#include <optional>

class QPushButton;
class QToolButton;
class VlSnackBar;

// A full page pushed over the sales screen that answers nothing: back or Escape leave it, and
// a snack bar at its foot carries its messages.
class PosMessagePage : public QWidget
{
    Q_OBJECT
public:
    explicit PosMessagePage(QWidget *parent = nullptr);

    // The last message shown (tests), empty when none.
    QString lastMessage() const { return _lastMessage; }
    void showMessage(const QString &text);

Q_SIGNALS:
    // Emitted once, when the page is left.
    void finished(std::optional<bool> answer);

protected:
    void finish();
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    VlSnackBar *_snackBar;
    QString _lastMessage;
    bool _finished = false;
};

// A touch-sized icon button of a page's title bar or search row.
QToolButton *posIconButton(QWidget *parent, const QString &objectName, const QString &icon, const QString &tip);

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
