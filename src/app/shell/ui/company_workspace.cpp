/*
 * Shows the workspace of one company session at a time and swaps it when the user picks another
 * company. A choice in the selector starts _select(), which asks the open workspace whether it may
 * be left, signs in again and lets build() put a new workspace in place. _renew() also signs in
 * again, but keeps the workspace and moves its requests to the new session. Both coroutines hold a
 * QPointer to the page and check it after a wait before they touch a member.
 */
#include "shell/ui/company_workspace.h"

#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "workspace/ui/workspace_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The list must hold at least one session, as first() has no answer for an empty one. _current is
// read from the member _sessions, not from the moved parameter, so _sessions has to stay declared
// before _current.
CompanyWorkspace::CompanyWorkspace(VelmoraService *service, QList<VelmoraSession> sessions, ReSignIn reSignIn,
                                   QWidget *parent)
    : QWidget(parent), _service(service), _sessions(std::move(sessions)), _current(_sessions.first()),
      _reSignIn(std::move(reSignIn))
{
    setObjectName(u"company-workspace"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The barrier is a child outside the layout, so it can lie over the whole page and keep clicks
    // from the workspace under it.
    _barrier = new QWidget(this);
    _barrier->setObjectName(u"company-switching"_s);
    _barrier->setStyleSheet(u"#company-switching { background: rgba(0, 0, 0, 70); }"_s);
    auto *barrierLayout = new QVBoxLayout(_barrier);
    auto *ring = new QProgressBar(_barrier);
    // A range of 0 to 0 turns the bar into a busy indicator.
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedWidth(160);
    barrierLayout->addWidget(ring, 0, Qt::AlignCenter);
    _barrier->hide();

    _message = new QLabel(this);
    _message->setObjectName(u"company-message"_s);
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setStyleSheet(u"#company-message { background: #323232; color: white; padding: 12px 16px; "
                            u"border-radius: 6px; }"_s);
    _message->hide();
    _messageTimer = new QTimer(this);
    _messageTimer->setSingleShot(true);
    _messageTimer->setInterval(4000);
    connect(_messageTimer, &QTimer::timeout, _message, &QLabel::hide);

    // The interface speaks the language of the session shown.
    PosLocaleController::useConfiguredCode(_current.uiLanguageCode());
    // build() raises the barrier and the message, so both must exist by now.
    build();
}

// isVisible() is also false while the page itself is not shown, so the result is empty then too.
QString CompanyWorkspace::message() const
{
    return _message->isVisible() ? _message->text() : QString();
}

void CompanyWorkspace::build()
{
    // The old workspace is hidden at once but deleted only from the event loop, so a call still
    // running inside it can finish.
    if (_workspace) {
        layout()->removeWidget(_workspace);
        _workspace->hide();
        _workspace->deleteLater();
    }
    _selector = nullptr;
    // A new sign-in can answer with a different number of sessions, so each build decides afresh
    // whether there is a selector.
    if (_sessions.size() >= 2) {
        auto *selector = new QComboBox;
        selector->setObjectName(u"company-selector"_s);
        selector->setFixedWidth(240);
        QFont small = selector->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        small.setBold(true);
        selector->setFont(small);
        for (const VelmoraSession &session : std::as_const(_sessions)) {
            selector->addItem(vlOutsideLine(session.companyDescription(), small, 200), session.company());
            selector->setItemData(selector->count() - 1, vlPlainToolTip(session.companyDescription()), Qt::ToolTipRole);
        }
        selector->setCurrentIndex(selector->findData(_current.company()));
        // _select() calls build() while _switching is still set, so the new selector starts
        // disabled until setSwitching(false) enables it.
        selector->setEnabled(!_switching);
        // activated is emitted for the user's choice only, so setCurrentIndex() below does not
        // start another change.
        connect(selector, &QComboBox::activated, this, [this, selector](int index) {
            const QString code = selector->itemData(index).toString();
            // Until the change succeeds the selector keeps showing the company in use.
            selector->setCurrentIndex(selector->findData(_current.company()));
            // A QCoro task starts at once and runs on after its handle is dropped.
            [[maybe_unused]] auto task = _select(code);
        });
        _selector = selector;
    }
    // A new session always gets a new workspace: nothing is carried over.
    _workspace = new WorkspaceScreen(_service, _current, _selector, this);
    _workspace->setProperty("workspaceKey", QString(_current.company() + u':' + _current.sessionId()));
    connect(_workspace, &WorkspaceScreen::closed, this, &CompanyWorkspace::closed);
    // The captured self belongs to the lambda object, not to the coroutine's frame, so it is read
    // only before the wait; _renew() keeps a guard of its own.
    _workspace->setRenewSession([self = QPointer<CompanyWorkspace>(this)]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto renewing = self->_renew();
        co_return co_await std::move(renewing);
    });
    static_cast<QVBoxLayout *>(layout())->addWidget(_workspace);
    // A newly added child lies above its older siblings, so the overlays are brought back to the
    // top.
    _barrier->raise();
    _message->raise();
}

void CompanyWorkspace::setSwitching(bool switching)
{
    _switching = switching;
    if (_selector)
        _selector->setEnabled(!switching);
    _barrier->setGeometry(rect());
    _barrier->setVisible(switching);
    _barrier->raise();
}

void CompanyWorkspace::showMessage(const QString &text)
{
    _message->setText(text);
    // A page 1000 wide gives a message of 520, placed at x = 240; one 140 wide gives 108, which is
    // raised to 120.
    const int width = qMin(this->width() - 32, 520);
    _message->setFixedWidth(qMax(120, width));
    _message->adjustSize();
    _message->move((this->width() - _message->width()) / 2, height() - _message->height() - 24);
    _message->show();
    _message->raise();
    // Starting a running timer restarts it, so a second message gets its full four seconds.
    _messageTimer->start();
}

void CompanyWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _barrier->setGeometry(rect());
    if (_message->isVisible())
        _message->move((width() - _message->width()) / 2, height() - _message->height() - 24);
}

// Returns false, with _sessions untouched, when the answer has no session with a usable id for
// this company. An exception from the sign-in passes through to the caller.
QCoro::Task<bool> CompanyWorkspace::_renew()
{
    QPointer<CompanyWorkspace> self(this);
    const QString company = _current.company();
    const QString language = PosLocaleController::configuredCode().value_or(_current.uiLanguageCode());
    const QList<VelmoraSession> answered = co_await _reSignIn();
    if (!self)
        co_return false;
    for (const VelmoraSession &session : answered)
        if (session.company() == company && !session.sessionId().trimmed().isEmpty()) {
            // The workspace stays as it is: its requests go under the new session from now on.
            _service->renewSession(_current.sessionId(), session.sessionId());
            QList<VelmoraSession> fresh;
            // _current keeps its place in the list: with B shown, an answer of A, B, C is stored
            // as the new A, the present B and the new C.
            for (const VelmoraSession &each : answered)
                fresh.append(each.company() == company ? _current : each.withInterfaceLanguage(language));
            _sessions = fresh;
            co_return true;
        }
    co_return false;
}

// The code is taken by value because the coroutine outlives the caller's string.
QCoro::Task<> CompanyWorkspace::_select(QString companyCode)
{
    if (companyCode.isEmpty() || companyCode == _current.company() || _switching)
        co_return;
    QPointer<CompanyWorkspace> self(this);
    // Another company's workspace replaces this one: an open form with unsaved changes asks first.
    if (_workspace) {
        auto asking = _workspace->mayBeLeft();
        const bool leave = co_await std::move(asking);
        // The user can take any time to answer, so the page may be gone or another change may have
        // begun.
        if (!self || !leave || _switching)
            co_return;
    }
    setSwitching(true);
    const QString language = PosLocaleController::configuredCode().value_or(_current.uiLanguageCode());
    try {
        QList<VelmoraSession> fresh;
        const QList<VelmoraSession> answered = co_await _reSignIn();
        for (const VelmoraSession &session : answered)
            fresh.append(session.withInterfaceLanguage(language));
        // target points into fresh, which must not be modified while target is in use.
        const VelmoraSession *target = nullptr;
        for (const VelmoraSession &session : std::as_const(fresh))
            if (session.company() == companyCode) {
                target = &session;
                break;
            }
        // A blank session id counts as a refusal, and the throw leads it to the same message as
        // other failures.
        if (!target || target->sessionId().trimmed().isEmpty())
            throw VelmoraException(u"O servidor não aceitou o pedido. Verifique o acesso."_s, u"SERVICE_ERROR"_s,
                                   false);
        if (self) {
            PosLocaleController::useConfiguredCode(language);
            const VelmoraSession chosen = *target;
            // Both members are set only after a valid answer, and before build() reads them; a
            // failure leaves the old session and workspace in use.
            _sessions = fresh;
            _current = chosen;
            build();
        }
    } catch (const VelmoraException &error) {
        if (self)
            showMessage(VelmoraErrorText::localize(error.text(), error.code(), error.fromServer()));
    } catch (...) {
        if (self)
            showMessage(
                VelmoraErrorText::localize(u"Não foi possível contactar o servidor. Verifique a ligação à Internet."_s,
                                           u"SERVICE_ERROR"_s, false));
    }
    // Success and failure both end here, but the early returns above do not, so a declined
    // question emits no switchFinished.
    if (self) {
        setSwitching(false);
        Q_EMIT switchFinished();
    }
}
