#pragma once

#include "foundation/runtime/vl_next_turn.h"
#include "quotes/quote_history_dialog_state.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolButton;
class VlTableFit;

// The history table of one client's quotes, embedded under the quote screen's client picker:
// search, sortable columns, pages of at most 10 and the row actions. It renders
// _QuoteHistoryDialogState and loads as soon as it is made.
class QuoteHistoryDialog : public QWidget
{
    Q_OBJECT
public:
    explicit QuoteHistoryDialog(QuoteHistoryActions actions, QWidget *parent = nullptr);

    _QuoteHistoryDialogState *state() const { return _state; }
    QTableWidget *table() const { return _table; }
    // The action buttons of a shown row (0 = first row of the page), by their tooltip or text.
    QList<QAbstractButton *> rowButtons(int row) const;

private:
    void scheduleRender();
    void render();
    QWidget *actionsCell(const VelmoraRow &row);
    void later(std::function<QCoro::Task<>()> action);

    _QuoteHistoryDialogState *_state;
    VlNextTurn _render{[this] { render(); }};
    QLabel *_error;
    QProgressBar *_progress;
    QLineEdit *_search;
    QLabel *_empty;
    QToolButton *_refresh;
    QTableWidget *_table;
    VlTableFit *_fit;
    QLabel *_range;
    QToolButton *_previous;
    QToolButton *_next;
};
