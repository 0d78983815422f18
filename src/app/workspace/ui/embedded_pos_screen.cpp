/*
 * Runs the point of sale as a page over the workspace, with its own bar and a body that shows
 * progress, a configuration error or the point of sale itself. The route set by
 * installWorkspaceRoute calls open, which pushes the screen and waits until it leaves. The
 * constructor starts _reloadConfig; _loadConfig then sets _state and _config, and _showBody draws
 * whatever they say. Leaving by the back arrow, by the point of sale or by an expired session ends
 * in _close, whose expired flag travels through finished to open and on to the workspace route.
 */
#include "embedded_pos_screen.h"

#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/settings/config_service.h"
#include "foundation/ui/sign_in_routes.h"
#include "foundation/ui/vl_leave_question.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_navigator.h"
#include "pos/core/pos_access_policy.h"
#include "pos/core/pos_session_navigation.h"
#include "workspace/embedded_pos_data.h"
#include "workspace/screen_factories.h"
#include "workspace/ui/pos_workspace_factory.h"

#include <QApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The page has no parent yet; the stack it is added to takes ownership. The optional second widget
// is placed under the first.
QWidget *centred(QWidget *child, QWidget *extra = nullptr)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(child, 0, Qt::AlignCenter);
    if (extra)
        layout->addWidget(extra, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}
} // namespace

// The data is built from the _session member because the parameter has already been moved from,
// which requires _session to be declared before _data.
EmbeddedPosScreen::EmbeddedPosScreen(VelmoraSession session, QUrl serviceAddress, QWidget *parent)
    : QWidget(parent), _session(std::move(session)), _data(posDataFromSession(_session, serviceAddress))
{
    setObjectName(u"embedded-pos-screen"_s);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(u"embedded-pos-app-bar"_s);
    auto *barLayout = new QHBoxLayout(bar);
    auto *back = new QToolButton;
    back->setObjectName(u"embedded-pos-back"_s);
    back->setIcon(vlLineIcon(u"back"_s)); // as large as the other signs of a bar
    back->setIconSize(QSize(24, 24));
    back->setToolTip(vlTr(u"Voltar ao Velmora"_s));
    back->setMinimumSize(44, 44);
    connect(back, &QToolButton::clicked, this, [this] { _close(false); });
    auto *title = new QLabel;
    title->setTextFormat(Qt::PlainText);
    // The company's name as the server wrote it, one line within the bar.
    title->setText(vlTr(u"POS · {p0}"_s, VlTrOptions{std::nullopt,
                                                    {{u"p0"_s, vlOutsideValue(_session.companyDescription(),
                                                                              title->font(), 600)}}}));
    title->setObjectName(u"embedded-pos-title"_s);
    barLayout->addWidget(back);
    barLayout->addWidget(title, 1);
    root->addWidget(bar);

    auto *bodyHost = new QWidget;
    _body = new QStackedLayout(bodyHost);
    root->addWidget(bodyHost, 1);

    auto *progress = new QProgressBar;
    // An empty range makes the bar show endless activity, as the length of the load is unknown.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    _progressPage = centred(progress);
    _progressPage->setObjectName(u"embedded-pos-progress"_s);
    _body->addWidget(_progressPage);

    _errorText = new QLabel;
    _errorText->setObjectName(u"embedded-pos-config-error"_s);
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setWordWrap(true);
    auto *retry = new QPushButton(vlTr(u"Tentar novamente"_s));
    retry->setObjectName(u"embedded-pos-retry"_s);
    retry->setMinimumHeight(44);
    connect(retry, &QPushButton::clicked, this, [this] { _reloadConfig(); });
    _errorPage = centred(_errorText, retry);
    _body->addWidget(_errorPage);

    QPointer<EmbeddedPosScreen> self(this);
    // The handler is registered outside this object and may be called after it is gone, hence the
    // guarded pointer. The token lets the destructor remove this registration only.
    _hookToken = PosSessionNavigation::setSessionExpiredHandler([self]() -> QCoro::Task<> {
        if (self)
            co_await self->_expiredHandler();
    });
    // Comes last because it shows the progress page at once, so the stack and its pages must
    // already exist.
    _reloadConfig();
}

EmbeddedPosScreen::~EmbeddedPosScreen()
{
    // Leaves a newer screen's handler in place.
    PosSessionNavigation::clearSessionExpiredHandler(_hookToken);
}

QCoro::Task<bool> EmbeddedPosScreen::open(VlNavigator *navigator, VelmoraSession session, QUrl serviceAddress)
{
    // The language setting is shared beyond this screen and _loadConfig changes it, so the earlier
    // choice is remembered here and put back after the page closes. No earlier code means
    // following the device again.
    const std::optional<QString> previous = PosLocaleController::configuredCode();
    auto *screen = new EmbeddedPosScreen(std::move(session), std::move(serviceAddress));
    bool expired = false;
    // _close emits finished before it closes the page, so the flag is set by the time push
    // returns.
    connect(screen, &EmbeddedPosScreen::finished, screen, [&expired](bool e) { expired = e; });
    co_await navigator->push(screen);
    if (previous)
        PosLocaleController::useConfiguredCode(*previous);
    else
        PosLocaleController::followDevice();
    co_return expired;
}

void EmbeddedPosScreen::installWorkspaceRoute()
{
    WorkspaceScreenFactories::setScreen(WorkspaceScreenKind::EmbeddedPos, [](const WorkspaceScreenArgs &args) {
        // The point of sale covers the whole window from the page stack; the workspace keeps
        // an empty page in its own stack until it closes.
        auto *anchor = new QWidget;
        anchor->setObjectName(u"embedded-pos-anchor"_s);
        auto *route = new WorkspaceRoute(anchor);
        // The lambda captures nothing and takes its data as parameters, which are copied into the
        // coroutine; captures would die with the temporary lambda at the first wait. Route and
        // anchor are guarded because either may be deleted meanwhile.
        [](QPointer<WorkspaceRoute> opened, QPointer<QWidget> placed, std::optional<VelmoraSession> session,
           QUrl address) -> QCoro::Task<> {
            // The workspace places the anchor once the factory has returned.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            // Without a navigator or a session nothing is opened, and the route finishes at once
            // with false, so the workspace is not left on the empty page.
            VlNavigator *navigator = placed ? VlNavigator::of(placed) : nullptr;
            bool expired = false;
            if (navigator && session)
                expired = co_await EmbeddedPosScreen::open(navigator, *session, address);
            if (opened)
                opened->finish(expired);
        }(route, anchor, args.session, QUrl(args.serviceAddress));
        return route;
    });
}

void EmbeddedPosScreen::_reloadConfig()
{
    _state = ConfigState::loading;
    _showBody();
    _loadConfig();
}

QCoro::Task<> EmbeddedPosScreen::_loadConfig()
{
    QPointer<EmbeddedPosScreen> self(this);
    // Numbers each load so that only the latest one counts. If load 1 is still waiting when load 2
    // starts, the counter is 2 when load 1 resumes; 1 differs from 2 and its result is dropped.
    const int generation = ++_configGeneration;
    std::optional<AppConfig> config;
    QString failure;
    try {
        config = co_await ConfigService().load();
    } catch (const std::exception &) {
        // Only a local is written here; the members are touched after the check below has shown
        // that the screen still exists and still wants this result.
        failure = vlTr(u"Não foi possível ler a configuração do POS."_s);
    }
    if (!self || generation != self->_configGeneration || self->_closing)
        co_return;
    if (!failure.isEmpty()) {
        _state = ConfigState::failed;
        _configError = failure;
        _showBody();
        co_return;
    }
    // An absent configuration is not a failure: the session's interface language is used then. The
    // language is set before _showBody builds the content and its texts.
    PosLocaleController::useConfiguredCode(config ? config->speechLocale : _session.uiLanguageCode());
    _config = config;
    _state = ConfigState::ready;
    _showBody();
}

void EmbeddedPosScreen::_showBody()
{
    // The content is built anew on each call, while the progress and error pages are kept.
    // Deletion is deferred because the call can come from the content's own configure callback,
    // through _configure and _reloadConfig.
    if (_content) {
        _body->removeWidget(_content);
        _content->deleteLater();
        _content = nullptr;
    }
    switch (_state) {
    case ConfigState::loading:
        _body->setCurrentWidget(_progressPage);
        return;
    case ConfigState::failed:
        _errorText->setText(_configError);
        _body->setCurrentWidget(_errorPage);
        return;
    case ConfigState::ready:
        break;
    }
    // Without a stored configuration the restaurant terminal is used.
    const PosTerminal terminal = _config ? _config->terminal : PosTerminal::restaurante;
    if (PosAccessPolicy::allows(_data.accessLevel(), _data.posFlag())) {
        // The callbacks handed to the point of sale may outlive this screen, so they hold a
        // guarded pointer and do nothing once it is gone.
        QPointer<EmbeddedPosScreen> self(this);
        _content = PosWorkspaceFactory::create(
            _data, terminal,
            [self] {
                if (self)
                    self->_close(false);
            },
            [self]() -> QCoro::Task<> {
                if (self)
                    co_await self->_configure();
            });
        // Nothing plugged in: an empty body under the bar, whose back arrow still leaves.
        if (!_content)
            _content = new QWidget;
        QFont font = _content->font();
        font.setFamily(u"Roboto"_s);
        _content->setFont(font);
    } else {
        auto *denied = new QLabel(PosText::of().posAccessDenied());
        denied->setObjectName(u"embedded-pos-access-denied"_s);
        denied->setWordWrap(true);
        _content = centred(denied);
    }
    _body->addWidget(_content);
    _body->setCurrentWidget(_content);
}

// Opens the POS settings as a page of their own and loads the configuration again after it closes.
// Nothing happens when there is no navigator or no settings screen.
QCoro::Task<> EmbeddedPosScreen::_configure()
{
    QPointer<EmbeddedPosScreen> self(this);
    VlNavigator *navigator = VlNavigator::of(this);
    QWidget *configuration = navigator ? SignInRoutes::configScreen() : nullptr;
    if (!configuration)
        co_return;
    auto *page = new QWidget;
    page->setObjectName(u"embedded-pos-configuration"_s);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    auto *back = new QToolButton;
    back->setObjectName(u"embedded-pos-configuration-back"_s);
    back->setIcon(vlLineIcon(u"back"_s)); // as large as the other signs of a bar
    back->setIconSize(QSize(24, 24));
    back->setToolTip(vlTr(u"Voltar ao POS"_s));
    back->setMinimumSize(44, 44);
    // Settings changed on the page are not dropped without a word: the page asks, as its own back does.
    connect(back, &QToolButton::clicked, page, [page] {
        // The page may disappear while the question is open, so it is tested again before it is
        // closed.
        vlDetach([](QPointer<QWidget> shown) -> QCoro::Task<> {
            auto asking = vlMayLeaveForms(shown);
            const bool leave = co_await std::move(asking);
            if (shown && leave)
                VlNavigator::close(shown);
        }(page));
    });
    bar->addWidget(back);
    bar->addWidget(new QLabel(vlTr(u"Configuração POS"_s)), 1);
    layout->addLayout(bar);
    layout->addWidget(configuration, 1);
    co_await navigator->push(page);
    // The page does not report whether anything was changed, so the configuration is read again in
    // any case. An expired session also closes this page, and then no new load is started.
    if (self && !self->_closing)
        self->_reloadConfig();
}

// Clears from the top down: first modal windows, then pages above this screen, and last the screen
// itself, reporting the expiry to open.
QCoro::Task<> EmbeddedPosScreen::_expiredHandler()
{
    // Also when a POS screen covers this one: everything above it goes too.
    if (_closing)
        co_return;
    // Everything the point of sale opened over itself goes first.
    for (int guard = 0; guard < 32; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    if (VlNavigator *navigator = VlNavigator::of(this)) {
        // An empty stack gives a null top and ends the loop as well.
        while (navigator->top() && navigator->top() != this)
            navigator->pop(navigator->top());
    }
    _close(true);
    co_return;
}

// The single way out, and it takes effect once: the first caller decides the value of expired. The
// flag is set before the signal, so a slot that leads back here returns at once, and a load still
// on its way sees it and drops its result.
void EmbeddedPosScreen::_close(bool expired)
{
    if (_closing)
        return;
    _closing = true;
    _expired = expired;
    Q_EMIT finished(expired);
    VlNavigator::close(this);
}
