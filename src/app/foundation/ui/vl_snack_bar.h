#pragma once

#include <QLabel>

class QTimer;

// A short message at the foot of its parent page, gone after four seconds. The text is plain:
// snack bars often carry what a server or a store said, and that is held as a block of outside
// text, to a few lines at the bar's width, so that the bar stays within its page, its start in
// view.
class VlSnackBar : public QLabel
{
    Q_OBJECT
public:
    explicit VlSnackBar(QWidget *parent);

    // Lines the bar shows at most; a longer text ends in "…".
    static constexpr int maxLines = 4;

    void showText(const QString &text);
    // Centres the bar at the parent's foot; the parent calls it when it resizes.
    void place();

private:
    QTimer *_timer;
    QString _whole; // the text as given, held again at each width
};
