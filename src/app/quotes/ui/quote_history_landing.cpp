/*
 * Draws three surfaces from one shared _QuoteScreenState: the client picker with its history
 * table, the modal that asks which client a copied quote is for, and the cover shown while a
 * consultation loads. The landing and the cover redraw when the state signals changed, and clicks
 * go back to it as calls such as chooseClient() or reloadConsultation(). The landing also sets the
 * state's askCopyClient hook, through which the state gets the modal's answer.
 */
#include "quotes/ui/quote_history_landing.h"

#include "entities/ui/vl_value_list.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_run_dialog.h"
#include "quotes/ui/quote_history_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// One entry per client: its code, and its name or "Sem descrição".
QList<VlValueListItem> clientItems(const _QuoteScreenState *state, const VelmoraRows &clients)
{
    QList<VlValueListItem> items;
    for (const VelmoraRow &row : clients) {
        const QString name = row.value(u"Nome"_s);
        // A client without a name keeps its entry, because the code alone is enough to choose it;
        // the placeholder merely gives the entry something to show.
        items.append({row.value(u"Entidade"_s), name.isEmpty() ? state->_t(u"Sem descrição"_s) : name});
    }
    return items;
}

QLabel *errorLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // QLabel guesses the format by default, so an error text that looks like HTML would be
    // rendered as markup. Plain text shows it literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(u"color:#B3261E;"_s);
    return label;
}
} // namespace

QuoteHistoryLanding::QuoteHistoryLanding(_QuoteScreenState *state, QWidget *parent) : QWidget(parent), _state(state)
{
    setObjectName(u"quote-history-landing"_s);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 8, 0, 0);
    _error = errorLabel(this);
    _error->setObjectName(u"quote-landing-error"_s);
    _column->addWidget(_error);
    _loading = new QWidget(this);
    auto *loadingRow = new QHBoxLayout(_loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QProgressBar(_loading);
    // An equal minimum and maximum of 0 turns the bar into a busy indicator, as the length of the
    // load is unknown.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    loadingRow->addWidget(bar, 1);
    _reload = new QPushButton(_state->_t(u"Recarregar"_s), _loading);
    _reload->setObjectName(u"quote-landing-reload"_s);
    _reload->setMinimumHeight(44);
    connect(_reload, &QPushButton::clicked, this, [this] { vlDetach(_state->loadHistoryClients()); });
    loadingRow->addWidget(_reload);
    _column->addWidget(_loading);
    // This stretch stays the last item of the column. render() relies on that when it addresses it
    // as count() - 1 and inserts the table in front of it.
    _column->addStretch(1);

    // The state keeps this hook, so the landing is held by QPointer and a call after its
    // destruction answers "no client". self is read before the first suspension and not after it:
    // a lambda coroutine finds its captures in the closure object, not in its own frame.
    _state->askCopyClient = [self = QPointer<QuoteHistoryLanding>(this)](
                                VelmoraRows clients,
                                std::optional<QString> preselected) -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        auto asking = QuoteCopyClientDialog::ask(self, self->_state, std::move(clients), std::move(preselected));
        co_return co_await std::move(asking);
    };
    connect(_state, &_QuoteScreenState::changed, this, &QuoteHistoryLanding::scheduleRender);
    render();
}

// Leaves the redraw to _render instead of calling render() here, since render() rebuilds the
// picker and may drop the table while a handler of one of them is still running, as when the
// picker's callback calls chooseClient().
void QuoteHistoryLanding::scheduleRender()
{
    _render.request();
}

// Can run any number of times: the picker is made once and then refilled, and the table is
// replaced only when it no longer fits the state.
void QuoteHistoryLanding::render()
{
    const bool loaded = _state->historyClients.has_value();
    _error->setVisible(_state->errorText.has_value());
    _error->setText(_state->errorText.value_or(QString()));
    _loading->setVisible(!loaded);
    // The button sits inside _loading, so it shows only while the clients are not loaded and there
    // is an error. An error that comes after they are loaded shows its text alone.
    _reload->setVisible(_state->errorText.has_value());
    if (loaded && !_picker) {
        _picker = new VlValueList(
            _state->_t(u"Cliente"_s), std::nullopt, {}, [this](const QString &code) { _state->chooseClient(code); },
            this);
        _picker->setObjectName(u"quote-landing-client"_s);
        _picker->setMaximumWidth(520);
        // Index 2 puts the picker after the error label (0) and the loading row (1), ahead of the
        // table and the stretch.
        _column->insertWidget(2, _picker);
    }
    if (_picker) {
        _picker->rebuild(_state->chosenClient, clientItems(_state, *_state->historyClients));
    }
    // The landing is rebuilt fresh each time it shows again, or for another client.
    const QString client = _state->chosenClient.value_or(QString());
    const bool shown = !_state->editorOpened && !client.isEmpty();
    // The generation catches what the client cannot: a table made for client A at generation 3 is
    // dropped once the state is at 4, although A is still chosen.
    if (_table && (!shown || _tableClient != client || _tableGeneration != _state->landingGeneration)) {
        _column->removeWidget(_table);
        _table->hide();
        // Deletion waits for the event loop because a signal from the table may have led here.
        // Until then it is hidden and out of the layout, and the cleared pointer lets the next
        // block make its successor in this same pass.
        _table->deleteLater();
        _table = nullptr;
    }
    if (shown && !_table) {
        _table = new QuoteHistoryDialog(_state->historyActions(), this);
        _tableClient = client;
        _tableGeneration = _state->landingGeneration;
        // With the error, loading row, picker and stretch in the column, count() is 4, so the
        // table goes in at 3 and the stretch moves to 4.
        _column->insertWidget(_column->count() - 1, _table, 1);
    }
    // With a table the closing stretch gives up its share, so the table takes the free height;
    // without one it takes it back and keeps the picker at the top.
    _column->setStretch(_column->count() - 1, _table ? 0 : 1);
}

QuoteCopyClientDialog::QuoteCopyClientDialog(const _QuoteScreenState *state, const VelmoraRows &clients,
                                             std::optional<QString> preselected, QWidget *parent)
    : QDialog(parent), _client(std::move(preselected))
{
    setObjectName(u"quote-copy-client"_s);
    setModal(true);
    setWindowTitle(state->_t(u"Cliente do novo orçamento"_s));
    setMinimumWidth(460);
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(u"font-size:17px; font-weight:600;"_s);
    column->addWidget(title);
    // The callback uses _copy, which is made further down, so it counts on the picker not calling
    // it during construction.
    _picker = new VlValueList(
        state->_t(u"Cliente"_s), _client, clientItems(state, clients),
        [this](const QString &code) {
            _client = code;
            _copy->setEnabled(true);
        },
        this);
    _picker->setObjectName(u"quote-copy-client-picker"_s);
    column->addWidget(_picker);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(state->_t(u"Cancelar"_s), this);
    cancel->setObjectName(u"quote-copy-cancel"_s);
    cancel->setMinimumHeight(44);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    _copy = new QPushButton(state->_t(u"Copiar para novo"_s), this);
    _copy->setObjectName(u"quote-copy-confirm"_s);
    _copy->setMinimumHeight(44);
    // A preselected client can be confirmed at once. Otherwise the button waits for the first
    // choice, and nothing disables it again, as a choice can be changed but not cleared here.
    _copy->setEnabled(_client.has_value());
    connect(_copy, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(_copy);
    column->addLayout(buttons);
}

// Opens the modal and answers the confirmed client, or nullopt when it ends in another way than
// accept.
QCoro::Task<std::optional<QString>> QuoteCopyClientDialog::ask(QWidget *parent, const _QuoteScreenState *state,
                                                               VelmoraRows clients, std::optional<QString> preselected)
{
    auto *dialog = new QuoteCopyClientDialog(state, clients, std::move(preselected), parent);
    // The answer is copied out when accepted fires, into storage shared with the coroutine, so the
    // dialog need not exist any more once vlRunDialog() has finished.
    auto chosen = std::make_shared<std::optional<QString>>();
    connect(dialog, &QDialog::accepted, dialog, [dialog, chosen] { *chosen = dialog->client(); });
    auto running = vlRunDialog(dialog);
    co_await std::move(running);
    co_return *chosen;
}

// The spinner and the failure box sit between two equal stretches and render() shows one of them
// at a time, so either appears centred.
QuoteConsultationOverlay::QuoteConsultationOverlay(_QuoteScreenState *state, QWidget *parent)
    : QWidget(parent), _state(state)
{
    setObjectName(u"quote-consultation-overlay"_s);
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    _spinner = new VlBusyRing(this);
    column->addWidget(_spinner, 0, Qt::AlignCenter);
    _failure = new QWidget(this);
    auto *failure = new QVBoxLayout(_failure);
    _text = errorLabel(_failure);
    _text->setObjectName(u"quote-consultation-error"_s);
    _text->setAlignment(Qt::AlignCenter);
    failure->addWidget(_text);
    _reload = new QPushButton(_state->_t(u"Recarregar"_s), _failure);
    _reload->setObjectName(u"quote-consultation-reload"_s);
    _reload->setMinimumHeight(44);
    connect(_reload, &QPushButton::clicked, this, [this] { _state->reloadConsultation(); });
    failure->addWidget(_reload, 0, Qt::AlignCenter);
    column->addWidget(_failure, 0, Qt::AlignCenter);
    column->addStretch(1);
    connect(_state, &_QuoteScreenState::changed, this, &QuoteConsultationOverlay::render);
    render();
}

void QuoteConsultationOverlay::render()
{
    const bool failed = _state->errorText.has_value();
    _spinner->setVisible(!failed);
    _failure->setVisible(failed);
    _text->setText(_state->errorText.value_or(QString()));
    // While a reload is running the button is disabled, so a second click cannot start another one
    // over it.
    _reload->setEnabled(!_state->consultationLoading);
}
