#pragma once

#include "foundation/runtime/vl_next_turn.h"
#include "kanban/kanban_screen_state.h"

#include <QFrame>
#include <QWidget>
#include <optional>

class QTimer;

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMimeData;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QToolButton;
class VlValueList;
class KanbanScreen;

// One column of the board: takes the drop of a card that its board lets move here.
class KanbanColumnView : public QFrame
{
    Q_OBJECT
public:
    KanbanColumnView(KanbanScreen *screen, KanbanBoard column, QWidget *parent = nullptr);
    const KanbanBoard &column() const { return _column; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setHighlighted(bool on);
    std::optional<KanbanCard> draggedCard(const QMimeData *mime) const;
    KanbanScreen *_screen;
    KanbanBoard _column;
};

// One card of a column: a tap opens it, a press of 500 ms starts dragging it.
class KanbanCardTile : public QFrame
{
    Q_OBJECT
public:
    KanbanCardTile(KanbanScreen *screen, KanbanCard card, bool matching, QWidget *parent = nullptr);
    const KanbanCard &card() const { return _card; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void startDrag();
    KanbanScreen *_screen;
    KanbanCard _card;
    bool _matching;
    QTimer *_press = nullptr;
    QPoint _pressAt;
};

// The kanban page: a board template's columns side by side with their cards, the filters, and
// the writes of _KanbanScreenState. Opened from the workspace's "Kanban".
class KanbanScreen : public QWidget
{
    Q_OBJECT
public:
    KanbanScreen(VelmoraService *service, VelmoraSession session, QWidget *parent = nullptr);
    ~KanbanScreen() override;

    _KanbanScreenState *state() const { return _state; }
    // Plugs the screen into the workspace's "Kanban" route.
    static void installWorkspaceRoute();
    // Runs prepare (the route calls it once the page is shown).
    void start();

    // What tiles and columns ask of their page.
    void openCard(const KanbanCard &card);
    void moveCard(const KanbanCard &card, const KanbanBoard &column);
    void changeColor(const KanbanBoard &column);
    bool dragging() const { return _dragging; }
    void setDragging(bool on);

Q_SIGNALS:
    void closed();

private:
    void scheduleRender();
    void render();
    void renderBoard();
    QWidget *columnView(const KanbanBoard &column);
    QWidget *tile(const KanbanCard &card, const KanbanBoard &column);
    QCoro::Task<> pickDate(QLineEdit *field, QString *target);

    _KanbanScreenState *_state;
    bool _dragging = false;
    // A render asked for during a drag waits for its end: the drag's tile is among those rebuilt.
    bool _renderAfterDrag = false;
    VlNextTurn _render{[this] {
        if (_dragging)
            _renderAfterDrag = true;
        else
            render();
    }};
    QLabel *_title;
    VlValueList *_templates;
    QCheckBox *_openOnly;
    QLineEdit *_from;
    QLineEdit *_to;
    QToolButton *_fromPick;
    QToolButton *_toPick;
    QCheckBox *_hide;
    VlValueList *_priority;
    QSlider *_progress;
    QLabel *_progressText;
    QLineEdit *_filter;
    QSlider *_font;
    QLabel *_fontText;
    QSlider *_refresh;
    QLabel *_refreshText;
    QPushButton *_create;
    QPushButton *_reset;
    QToolButton *_reload;
    QProgressBar *_bar;
    QFrame *_banner;
    QLabel *_bannerText;
    QLabel *_empty;
    QScrollArea *_scroll;
    QHBoxLayout *_boardLayout;
};
