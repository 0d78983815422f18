/*
 * Hosts the quote editor, a web view, in a stack with two native layers: the history landing and
 * the consultation's cover. The screen decides little itself: _QuoteScreenState holds the facts,
 * and its changed signal runs render(), which picks the layer, updates the bar and has the web
 * view made once there is a start script. The screen also serves as the state's dialogs object,
 * asking for an e-mail address or invoice type and showing the PDF. Owners connect its signals,
 * call start(), and take the screen down when closed is emitted.
 */
#include "quotes/ui/quote_screen.h"

#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_leave_question.h"
#include "foundation/ui/vl_navigator.h"
#include "foundation/ui/vl_page_bar.h"
#include "foundation/ui/vl_run_dialog.h"
#include "foundation/ui/vl_snack_bar.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/web_view.h"
#include "quotes/ui/quote_email_dialog.h"
#include "quotes/ui/quote_history_landing.h"
#include "quotes/ui/quote_invoice_dialog.h"
#include "quotes/ui/quote_pdf_preview.h"
#include "workspace/screen_factories.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The state is made in the initialiser list because the widgets below take their texts from it and
// connect to it. The first render() comes last, since it may already create the web view and reads
// nearly every member set up here.
QuoteScreen::QuoteScreen(VelmoraService *service, VelmoraSession session, bool history,
                         std::optional<QString> documento, QWidget *parent)
    : QWidget(parent), _state(new _QuoteScreenState(service, std::move(session), history, std::move(documento), this))
{
    setObjectName(u"quote-screen"_s);
    setFocusPolicy(Qt::StrongFocus);
    const VlPageBar page = vlPageBar(this, _state->title(), QMargins(12, 8, 12, 8));
    _title = page.title;
    _backToHistory = page.back;
    _backToHistory->setObjectName(u"quote-back-to-history"_s);
    _backToHistory->setToolTip(_state->_t(u"Voltar ao histórico"_s));
    _backToHistory->setAccessibleName(_backToHistory->toolTip());
    connect(_backToHistory, &QToolButton::clicked, this, [this] {
        if (_state->canLeave())
            Q_EMIT backToHistoryRequested();
    });
    _close = new QPushButton(_state->_t(u"Fechar"_s), this);
    _close->setObjectName(u"quote-close"_s);
    _close->setMinimumSize(96, 44);
    page.bar->addWidget(_close);
    // "Fechar" asks first when the page holds items not saved, as "Voltar ao histórico" does.
    connect(_close, &QPushButton::clicked, this, &QuoteScreen::_leave);

    _progress = new QProgressBar(this);
    _progress->setObjectName(u"quote-progress"_s);
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    // Its room is kept while hidden: the page below would otherwise change height as a save or a
    // load starts and ends, and the buttons at its foot would move under a tap.
    QSizePolicy keepRoom = _progress->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    _progress->setSizePolicy(keepRoom);
    page.column->addWidget(_progress);

    // The editor layer stays in this stack while another layer covers it, so its page can load
    // unseen and is there when render() switches to it.
    auto *layers = new QStackedWidget(this);
    page.column->addWidget(layers, 1);

    _editorLayer = new QWidget(layers);
    auto *editor = new QVBoxLayout(_editorLayer);
    editor->setContentsMargins(0, 0, 0, 0);
    _banner = new QWidget(_editorLayer);
    _banner->setObjectName(u"quote-error-banner"_s);
    _banner->setStyleSheet(u"#quote-error-banner { background: #fdecea; border-radius: 6px; }"_s);
    auto *bannerRow = new QHBoxLayout(_banner);
    _bannerText = new QLabel(_banner);
    _bannerText->setObjectName(u"quote-error-text"_s);
    _bannerText->setTextFormat(Qt::PlainText);
    _bannerText->setWordWrap(true);
    auto *reload = new QPushButton(_state->_t(u"Recarregar"_s), _banner);
    reload->setObjectName(u"quote-reload"_s);
    reload->setMinimumHeight(44);
    connect(reload, &QPushButton::clicked, this, [this] { _state->reloadEditor(); });
    bannerRow->addWidget(_bannerText, 1);
    bannerRow->addWidget(reload);
    editor->addWidget(_banner);
    // A second stack inside the editor layer: the spinner, the error icon and, once made, the web
    // view. The banner lies outside it, so an error can be told above a page that stays in view.
    _editorBody = new QStackedWidget(_editorLayer);
    _spinner = new QWidget(_editorBody);
    auto *spinnerBox = new QVBoxLayout(_spinner);
    spinnerBox->addWidget(new VlBusyRing(_spinner), 0, Qt::AlignCenter);
    _errorIcon = new QLabel(_editorBody);
    _errorIcon->setObjectName(u"quote-error-icon"_s);
    static_cast<QLabel *>(_errorIcon)->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    static_cast<QLabel *>(_errorIcon)->setAlignment(Qt::AlignCenter);
    _editorBody->addWidget(_spinner);
    _editorBody->addWidget(_errorIcon);
    editor->addWidget(_editorBody, 1);
    layers->addWidget(_editorLayer);

    _historySlot = new QuoteHistoryLanding(_state, layers);
    layers->addWidget(_historySlot);
    _consultationSlot = new QuoteConsultationOverlay(_state, layers);
    layers->addWidget(_consultationSlot);
    // The button only announces the wish; the state carries it out, detached because no one here
    // waits for the end.
    connect(this, &QuoteScreen::backToHistoryRequested, this, [this] { vlDetach(_state->_backToHistory()); });
    // The one leave question, in the screen's language, over the page it asks about: it ends
    // unanswered when the page goes (the screen closed, the landing shown).
    _state->askLeaveUnsaved = [self = QPointer<QuoteScreen>(this)]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto asking = vlAskLeaveUnsaved(self->_editorLayer, u"quote"_s, self->_state->languageCode());
        co_return co_await std::move(asking);
    };

    _snack = new VlSnackBar(this);
    // From here on the state can put its questions through this screen.
    _state->dialogs = this;
    connect(_state, &_QuoteScreenState::invoiced, this, &QuoteScreen::invoiced);
    connect(_state, &_QuoteScreenState::changed, this, &QuoteScreen::render);
    render();
}

QCoro::Task<std::optional<QString>> QuoteScreen::askEmail()
{
    // The dialog is a child of the screen and can be destroyed during the wait, so it is held by
    // QPointer. Its translator holds the state in the same way and falls back to the untranslated
    // text.
    QPointer<QuoteEmailDialog> dialog = new QuoteEmailDialog(
        [state = QPointer(_state)](const QString &text) { return state ? state->_t(text) : text; }, this);
    auto running = vlRunDialog(dialog);
    const int result = co_await std::move(running);
    // Cancelling and a dialog that vanished count the same: no address.
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->address();
}

QCoro::Task<std::optional<QString>> QuoteScreen::askInvoiceType(VelmoraRows types)
{
    // The types are read while the dialog is built, and what comes back is the code of the chosen
    // one, or nullopt if the user cancels or the dialog is gone.
    QPointer<QuoteInvoiceDialog> dialog = new QuoteInvoiceDialog(
        types, [state = QPointer(_state)](const QString &text) { return state ? state->_t(text) : text; }, this);
    auto running = vlRunDialog(dialog);
    const int result = co_await std::move(running);
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->chosen();
}

QCoro::Task<> QuoteScreen::showPreview(QByteArray pdf, QString fileName)
{
    // A plain pointer is enough here, as the preview is not touched after the wait. The task ends
    // when the preview does.
    auto *preview = new QuotePdfPreview(
        std::move(pdf), std::move(fileName),
        [state = QPointer(_state)](const QString &text) { return state ? state->_t(text) : text; }, this);
    auto running = vlRunDialog(preview);
    co_await std::move(running);
}

void QuoteScreen::showMessage(const QString &text)
{
    _snack->showText(text);
}

void QuoteScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The snack bar is a child of the screen outside any layout, so it has to be placed again
    // whenever the size changes.
    _snack->place();
}

// Both makers below connect their signals before they call this, so nothing that the loading sets
// off is missed.
void QuoteScreen::start()
{
    [](QPointer<QuoteScreen> self) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto preparing = self->_state->_prepareLocalization();
        co_await std::move(preparing);
    }(this);
    // The page loads behind the landing meanwhile.
    if (_state->mode() == QuoteScreenMode::History)
        vlDetach(_state->loadHistoryClients());
}

// Registers how the workspace makes a quote screen. Leaving ends the route without a result, while
// invoicing ends it with the result row, so the opener can tell the two apart.
void QuoteScreen::installWorkspaceRoute()
{
    WorkspaceScreenFactories::setScreen(WorkspaceScreenKind::Quote, [](const WorkspaceScreenArgs &args) {
        // Without a session the screen gets a default-constructed one, and no document is passed,
        // as this route opens either the editor or the history.
        auto *screen = new QuoteScreen(args.service, args.session.value_or(VelmoraSession()), args.history);
        auto *route = new WorkspaceRoute(screen);
        connect(screen, &QuoteScreen::closed, route, [route] { route->finish(); });
        connect(screen, &QuoteScreen::invoiced, route,
                [route](const VelmoraRow &result) { route->finish(QVariant::fromValue(result)); });
        screen->start();
        return route;
    });
}

// The same screen opened on one existing document, with history off. It has no WorkspaceRoute
// around it, so closed is answered by asking the navigator to close the page.
QWidget *QuoteScreen::consultationPage(VelmoraService *service, VelmoraSession session, QString documento)
{
    auto *page = new QuoteScreen(service, std::move(session), false, std::move(documento));
    connect(page, &QuoteScreen::closed, page, [page] { VlNavigator::close(page); });
    page->start();
    return page;
}

void QuoteScreen::_ensureView()
{
    // Runs on every render, so it must do nothing once a view exists. Until the state has a start
    // script there is nothing to open, and a later render tries again.
    if (_state->view() || !_state->startScript)
        return;
    WebViewFactory *factory = PlatformRegistry::webViewFactory();
    WebView *view = nullptr;
    // A platform without a web view factory and one whose factory throws PlatformError end alike,
    // in viewUnavailable(). Other exceptions are passed on.
    try {
        if (factory)
            view = factory->create(_editorBody);
    } catch (const PlatformError &) {
        view = nullptr;
    }
    if (!view) {
        _state->viewUnavailable();
        return;
    }
    // The widget joins the stack before the state learns of the view, because setCurrentWidget()
    // in render() needs a widget that is already in the stack.
    _editorBody->addWidget(view->widget());
    _state->attachView(view);
}

void QuoteScreen::render()
{
    // Made from here rather than from the state's signal handler chain: the view is a child of
    // this screen's body, which render() only switches between.
    _ensureView();
    const QuoteScreenMode mode = _state->mode();
    const bool busy = _state->busy;
    _title->setText(_state->title());
    _backToHistory->setVisible(mode == QuoteScreenMode::History && _state->editorOpened);
    _backToHistory->setEnabled(!busy);
    _close->setEnabled(!busy);
    // Loading shows the bar but leaves the buttons usable; only busy disables them.
    _progress->setVisible(_state->loading || busy);
    _banner->setVisible(_state->errorText.has_value());
    _bannerText->setText(_state->errorText.value_or(QString()));
    // An existing view wins over the error icon, so an error leaves the page in sight under the
    // banner. The icon is for an error that comes before there is a view.
    if (WebView *view = _state->view())
        _editorBody->setCurrentWidget(view->widget());
    else
        _editorBody->setCurrentWidget(_state->errorText ? _errorIcon : _spinner);
    // addWidget() made the stack the parent of the editor layer, so it can be found from there
    // without a member of its own.
    auto *layers = static_cast<QStackedWidget *>(_editorLayer->parentWidget());
    // The mode alone does not decide: in History the landing gives way to the editor once
    // editorOpened is set, and in Consultation the cover does so once consultationLoaded is. Any
    // other mode goes straight to the editor.
    if (mode == QuoteScreenMode::History && !_state->editorOpened)
        layers->setCurrentWidget(_historySlot);
    else if (mode == QuoteScreenMode::Consultation && !_state->consultationLoaded)
        layers->setCurrentWidget(_consultationSlot);
    else
        layers->setCurrentWidget(_editorLayer);
}

// The one way out for both the close button and Escape. _leaving lets a single question be open at
// a time, so pressing Escape repeatedly does not stack dialogs.
void QuoteScreen::_leave()
{
    if (!_state->canLeave() || _leaving)
        return;
    _leaving = true;
    vlDetach([](QPointer<QuoteScreen> self) -> QCoro::Task<> {
        auto asking = self->_state->_mayLeavePage();
        const bool leave = co_await std::move(asking);
        // The screen can be destroyed while the question is open; nothing of it may be touched
        // then.
        if (!self)
            co_return;
        // Cleared for either answer, so a user who chose to stay can ask to leave again.
        self->_leaving = false;
        // canLeave() is asked a second time because the state may have changed while the question
        // was open, for instance by a save that started.
        if (leave && self->_state->canLeave())
            Q_EMIT self->closed();
    }(this));
}

void QuoteScreen::keyPressEvent(QKeyEvent *event)
{
    // Escape is the desktop's back: refused while a save or close runs.
    if (event->key() == Qt::Key_Escape) {
        _leave();
        // The key counts as handled even when leaving is refused; an ignored event would travel on
        // to the parent widget, which could act on Escape itself.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
