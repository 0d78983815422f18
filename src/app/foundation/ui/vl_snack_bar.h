#pragma once

#include <QLabel>

class QTimer;

// A short message at the foot of the part of its parent page that the window shows, gone after
// four seconds. The text is plain:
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
    // Centres the bar at the foot of the part of the parent in view; the parent calls it when it
    // resizes (the bar follows its moves itself).
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QRect shownPart(const QWidget *page);
    // Moves the bar to the foot of the part of the page in view.
    void reposition();
    QTimer *_timer;
    QString _whole; // the text as given, held again at each width
};
