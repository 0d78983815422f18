/*
 * Shows the sales history as a page whose stacked body holds four views: a spinner, an error, an
 * empty notice and a searchable card list. PosHistoryModel keeps the loading flag, error, query
 * and documents; its changed signal runs render, which picks the view from that state and rebuilds
 * the cards when there are documents. A tapped card calls _openDocument, a coroutine that loads
 * the invoice behind a modal ring and then awaits the preview page. The page may be destroyed
 * during the load, so the coroutine checks a guarded pointer before it touches a member again.
 */
#include "pos_history_screen.h"

#include "classic_page_answer.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_outside_label.h"
#include "foundation/ui/vl_page_bar.h"
#include "foundation/ui/vl_snack_bar.h"
#include "pos/core/invoice/pos_history_invoice.h"
#include "pos/output/ui/pos_invoice_preview_screen.h"
#include "pos/screens/pos_history_model.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTouch = 44;

// The spinner shown while a second copy is prepared: nothing dismisses it but its owner.
class HistoryLoadingDialog : public QDialog
{
public:
    explicit HistoryLoadingDialog(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    {
        setObjectName(u"history-loading"_s);
        setModal(true);
        auto *layout = new QVBoxLayout(this);
        auto *ring = new VlBusyRing(this);
        ring->setFixedSize(48, 48);
        layout->addWidget(ring, 0, Qt::AlignCenter);
        setFixedSize(96, 96);
    }
    // The flag must be set before any rejection can get through. Rejecting only hides the dialog,
    // so the owner still has to delete it.
    void release()
    {
        _released = true;
        QDialog::reject();
    }
    // Escape reaches a QDialog through this method; ignoring the call until release has run keeps
    // the ring up while the load goes on.
    void reject() override
    {
        if (_released)
            QDialog::reject();
    }

private:
    bool _released = false;
};

// Styles the label passed in, or a new one when there is none. With an existing label the text
// argument is not used, so the caller sets the text itself, as the card's title does.
QLabel *boldLabel(const QString &text, int pixelSize, QWidget *parent, QLabel *label = nullptr)
{
    if (!label)
        label = new QLabel(text, parent);
    // Qt's default format would draw a text that looks like HTML as markup; plain text shows it as
    // it came.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Black);
    label->setFont(font);
    return label;
}

} // namespace

_HistoryCard::_HistoryCard(const PosHistoryDocument &document, std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), _onTap(std::move(onTap))
{
    setObjectName(u"history-card"_s);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(u"#history-card { background: white; border: 1px solid #dde1e7; border-radius: 12px; }"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);

    auto *tile = new QLabel(this);
    tile->setFixedSize(42, 42);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(u"background: #fff1e6; border-radius: 10px;"_s);
    tile->setPixmap(vlLineIcon(u"long-receipt"_s, QColor(0xf2, 0x6b, 0x1d)).pixmap(24, 24));
    row->addWidget(tile);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    const QString date = document.documentDate.trimmed();
    // A date of blanks only leaves the number alone, with no space behind it.
    const QString title = date.isEmpty() ? document.displayNumber() : document.displayNumber() + u' ' + date;
    // The number, date and customer are the server's: a line each, fitted in the font it is
    // drawn in, "…" where cut.
    _title = new VlOutsideLabel(this);
    boldLabel(QString(), 15, this, _title);
    _title->setOutsideText(title);
    _title->setObjectName(u"history-card-title"_s);
    texts->addWidget(_title);
    auto *customer = new VlOutsideLabel(this);
    customer->setObjectName(u"history-card-customer"_s);
    QFont customerFont = customer->font();
    customerFont.setPixelSize(12);
    customerFont.setBold(true);
    customer->setFont(customerFont);
    customer->setOutsideText(document.displayCustomer());
    customer->setStyleSheet(u"color: #6b7280;"_s);
    texts->addWidget(customer);
    row->addLayout(texts, 1);

    auto *end = new QVBoxLayout;
    const QString total = document.total.trimmed();
    // Trimming serves only the blank test: "" and "  " both show "-", while " 12,50 " is shown
    // with its blanks.
    _total = boldLabel(total.isEmpty() ? u"-"_s : document.total, 15, this);
    _total->setObjectName(u"history-card-total"_s);
    _total->setAlignment(Qt::AlignRight);
    end->addWidget(_total);
    auto *chevron = new QLabel(u"›"_s, this);
    chevron->setStyleSheet(u"color: #9ca3af; font-size: 20px;"_s);
    chevron->setAlignment(Qt::AlignRight);
    end->addWidget(chevron);
    row->addLayout(end);
}

QString _HistoryCard::titleText() const
{
    return _title->outsideText();
}

QString _HistoryCard::totalText() const
{
    return _total->text();
}

void _HistoryCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // A release outside the card is no tap, so sliding off before letting go cancels it. An empty
    // callback is skipped because calling it would throw.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) {
        // The tap rebuilds nothing of this card, but runs after the event so it never does so mid-read.
        const auto tap = _onTap;
        // The card is the timer's context object: if a rebuild deletes the card before the timer
        // fires, the tap is dropped.
        QTimer::singleShot(0, this, tap);
    }
}

PosHistoryScreen::PosHistoryScreen(GlobalData sessionData, QWidget *parent)
    : PosMessagePage(parent), _model(new PosHistoryModel(std::move(sessionData), this))
{
    const PosText text = PosText::of();
    setObjectName(u"pos-history"_s);
    const VlPageBar frame = vlPageBar(this, text.ui(u"history"_s), QMargins(12, 8, 12, 12));
    connect(frame.back, &QToolButton::clicked, this, [this] { finish(); });
    _refresh = posIconButton(this, u"history-refresh"_s, u"refresh"_s, text.ui(u"refresh"_s));
    connect(_refresh, &QToolButton::clicked, this, [this] { (void)_model->_loadHistory(); });
    frame.bar->addWidget(_refresh);

    _body = new QStackedLayout;
    _spinner = posCentredSpinner(this);
    _body->addWidget(_spinner);
    const PosPageError error = posPageError(this, text.ui(u"retry"_s));
    _errorView = error.view;
    _errorText = error.text;
    connect(error.retry, &QPushButton::clicked, this, [this] {
        // render disables the refresh button during a load but leaves this one alone, so the check
        // against a second load is made here.
        if (!_model->loading())
            (void)_model->_loadHistory();
    });
    _body->addWidget(_errorView);
    _empty = new QLabel(text.ui(u"noDocuments"_s), this);
    _empty->setObjectName(u"history-empty"_s);
    _empty->setAlignment(Qt::AlignCenter);
    _body->addWidget(_empty);

    _listView = new QWidget(this);
    auto *list = new QVBoxLayout(_listView);
    list->setContentsMargins(0, 0, 0, 0);
    auto *searchRow = new QHBoxLayout;
    _search = new QLineEdit(_listView);
    _search->setObjectName(u"history-search"_s);
    _search->setPlaceholderText(text.ui(u"searchHistory"_s));
    _search->setAccessibleName(text.ui(u"searchHistory"_s));
    _search->setMinimumHeight(kTouch);
    // The handler leaves the cards alone; they are redrawn only through render, when the model
    // signals a change.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &value) { _model->setQuery(value); });
    searchRow->addWidget(_search, 1);
    _clear = posIconButton(_listView, u"history-search-clear"_s, u"close"_s, text.ui(u"clear"_s));
    // Emptying the field fires textChanged, which passes the empty query on to the model and keeps
    // the two in step.
    connect(_clear, &QToolButton::clicked, this, [this] { _search->clear(); });
    searchRow->addWidget(_clear);
    list->addLayout(searchRow);
    _noMatch = new QLabel(text.ui(u"noDocumentsFound"_s), _listView);
    _noMatch->setObjectName(u"history-no-match"_s);
    _noMatch->setAlignment(Qt::AlignCenter);
    list->addWidget(_noMatch);
    auto *scroll = new QScrollArea(_listView);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    _cardsHost = new QWidget;
    _cardsLayout = new QVBoxLayout(_cardsHost);
    _cardsLayout->setContentsMargins(0, 0, 0, 0);
    _cardsLayout->setSpacing(8);
    // This stretch must stay the last item of the layout: it packs a short list at the top, and
    // renderCards inserts ahead of it.
    _cardsLayout->addStretch(1);
    scroll->setWidget(_cardsHost);
    scroll->viewport()->setAutoFillBackground(false);
    _cardsHost->setAutoFillBackground(false);
    list->addWidget(scroll, 1);
    _body->addWidget(_listView);
    frame.column->addLayout(_body, 1);

    connect(_model, &PosHistoryModel::changed, this, &PosHistoryScreen::render);
    connect(_model, &PosHistoryModel::reloaded, this, [this] {
        // With the field's signals blocked, clearing it does not call setQuery from inside the
        // model's own signal.
        const QSignalBlocker block(_search);
        _search->clear();
    });
    // The first state is drawn and both model signals are connected before the load starts, so
    // nothing it reports is missed. The task is not awaited; its result arrives through those
    // signals.
    render();
    (void)_model->_loadHistory();
}

PosHistoryScreen::~PosHistoryScreen() = default;

// The cards are looked up in the widget tree, so deleted ones drop out without bookkeeping.
// _HistoryCard declares no Q_OBJECT, so the search matches any direct QFrame child: _cardsHost
// must hold no other frames or labels.
QList<_HistoryCard *> PosHistoryScreen::cards() const
{
    return _cardsHost->findChildren<_HistoryCard *>(Qt::FindDirectChildrenOnly);
}

void PosHistoryScreen::render()
{
    _refresh->setEnabled(!_model->loading());
    // The order of the tests matters: a reload covers an earlier error or list, and an error is
    // tested before the documents so that a failed load does not pass for an empty history.
    if (_model->loading()) {
        _body->setCurrentWidget(_spinner);
    } else if (_model->error()) {
        _errorText->setText(*_model->error());
        _body->setCurrentWidget(_errorView);
    } else if (_model->documents().isEmpty()) {
        _body->setCurrentWidget(_empty);
    } else {
        // A query of blanks counts as no query, so the clear button stays hidden for it.
        _clear->setVisible(!_model->query().trimmed().isEmpty());
        renderCards();
        _body->setCurrentWidget(_listView);
    }
}

// Replaces the whole list instead of updating it. Deleting a card also takes it out of the layout,
// so the positions used below count only the new cards and the stretch.
void PosHistoryScreen::renderCards()
{
    // No card is inside its own event here: taps run after their event has been handled.
    qDeleteAll(cards());
    const QList<PosHistoryDocument> shown = _model->_filteredDocuments();
    // render comes here only when there are documents, so an empty result means the search matched
    // none of them.
    _noMatch->setVisible(shown.isEmpty());
    // The tap runs after this method has ended, so it holds a guarded pointer to the page and its
    // own copy of the document.
    QPointer<PosHistoryScreen> self(this);
    for (const PosHistoryDocument &document : shown) {
        auto *card = new _HistoryCard(
            document,
            [self, document] {
                if (self)
                    (void)self->_openDocument(document);
            },
            _cardsHost);
        // The stretch sits at count() - 1. With two cards in place the count is 3, so the next
        // card goes in at index 2, behind them and before the stretch.
        _cardsLayout->insertWidget(_cardsLayout->count() - 1, card);
    }
}

// The document is taken by value because a coroutine keeps its parameters in its own frame: the
// copy lasts through the awaits even if the card that passed it is deleted.
QCoro::Task<> PosHistoryScreen::_openDocument(PosHistoryDocument document)
{
    QPointer<PosHistoryScreen> self(this);
    const QString ticket = document.documentId.trimmed();
    // Without an id the user gets a message, and the method ends before a dialog exists that would
    // need closing.
    if (ticket.isEmpty()) {
        showMessage(vlTr(u"O historico nao retornou o numero do talao."_s));
        co_return;
    }
    // The dialog is a child of the page and is destroyed with it, hence the guarded pointer.
    QPointer<HistoryLoadingDialog> dialog(new HistoryLoadingDialog(this));
    // open returns at once, unlike exec, so the coroutine goes on to start the load while the ring
    // is showing.
    dialog->open();
    try {
        auto loading = loadPosHistoryInvoice(_model->data(), document);
        PosInvoice invoice = co_await std::move(loading);
        // The page may have been destroyed during the load, and its model and dialog with it; from
        // then on no member may be used.
        if (!self)
            co_return;
        // The ring has to go before the preview opens, since a modal dialog would block input to
        // the new page.
        if (dialog) {
            dialog->release();
            dialog->deleteLater();
        }
        auto *preview = new PosInvoicePreviewScreen(std::move(invoice), _model->data(), window());
        auto showing = classicPageAnswer<bool>(preview, this);
        co_await std::move(showing);
    } catch (...) {
        // This reads only the exception and no member, so it may run before the check on the page.
        const QString failure = VelmoraErrorText::forDisplay(std::current_exception());
        if (!self)
            co_return;
        // A failure of the preview lands here too. The dialog has been released by then, and the
        // pointer is null once its deferred deletion has run.
        if (dialog) {
            dialog->release();
            dialog->deleteLater();
        }
        showMessage(vlTr(u"Falha ao abrir segunda via: "_s) + failure);
    }
}
