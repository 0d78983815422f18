#pragma once

#include "foundation/runtime/vl_next_turn.h"
#include "quotes/quote_screen_state.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QuoteHistoryDialog;
class VlValueList;

// The quote screen's history landing: the client picker over the clients with quotes and, for
// the chosen one, a fresh history table each time the landing is shown.
class QuoteHistoryLanding : public QWidget
{
    Q_OBJECT
public:
    QuoteHistoryLanding(_QuoteScreenState *state, QWidget *parent = nullptr);

    VlValueList *clientPicker() const { return _picker; }
    QuoteHistoryDialog *table() const { return _table; }

private:
    void scheduleRender();
    void render();

    _QuoteScreenState *_state;
    VlNextTurn _render{[this] { render(); }};
    QLabel *_error;
    QWidget *_loading;
    QPushButton *_reload;
    QVBoxLayout *_column;
    VlValueList *_picker = nullptr;
    QuoteHistoryDialog *_table = nullptr;
    QString _tableClient;
    int _tableGeneration = -1;
};

// "Cliente do novo orçamento": the client a copied quote is made for.
class QuoteCopyClientDialog : public QDialog
{
    Q_OBJECT
public:
    QuoteCopyClientDialog(const _QuoteScreenState *state, const VelmoraRows &clients,
                          std::optional<QString> preselected, QWidget *parent = nullptr);

    std::optional<QString> client() const { return _client; }
    VlValueList *picker() const { return _picker; }
    QPushButton *copyButton() const { return _copy; }

    [[nodiscard]] static QCoro::Task<std::optional<QString>>
    ask(QWidget *parent, const _QuoteScreenState *state, VelmoraRows clients, std::optional<QString> preselected);

private:
    VlValueList *_picker;
    QPushButton *_copy;
    std::optional<QString> _client;
};

// The consultation's cover until the quote is in the page: a spinner, or the error with
// "Recarregar".
class QuoteConsultationOverlay : public QWidget
{
    Q_OBJECT
public:
    QuoteConsultationOverlay(_QuoteScreenState *state, QWidget *parent = nullptr);
    void render();

private:
    _QuoteScreenState *_state;
    QWidget *_spinner;
    QWidget *_failure;
    QLabel *_text;
    QPushButton *_reload;
};
