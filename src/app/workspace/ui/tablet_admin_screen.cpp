/*
 * Shows one of two modes fixed at construction: document types with the series of the chosen one,
 * or a single configuration form. The rows, the chosen type, the error and the busy flag live in
 * the controller; its changed signal runs render(), which brings the widgets of that mode in line
 * with them. User actions go the other way, as controller calls, with edit() and send() as
 * coroutines that first wait for a dialog. The screen may be gone after such a wait, so they check
 * a QPointer to it before touching members.
 */
#include "workspace/ui/tablet_admin_screen.h"

#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_outside_label.h"
#include "foundation/ui/vl_run_dialog.h"
#include "foundation/ui/vl_snack_bar.h"
#include "workspace/screen_factories.h"
#include "workspace/tablet_admin.h"
#include "workspace/ui/document_series_dialog.h"
#include "workspace/ui/tablet_admin_edit_dialog.h"
#include "workspace/ui/user_config_form.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Compared with the screen's width in placeSplit: at 800 the list and the series stand side by
// side, at 799 one above the other.
constexpr int kBreakpoint = 800;

QLabel *plainLabel(const QString &text, QWidget *parent = nullptr)
{
    // The server's descriptions among the program's words: a few lines of outside text.
    auto *label = new QLabel(vlOutsideLines(text), parent);
    // QLabel guesses the format by default, so a description holding tags would otherwise be drawn
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Leaves the line's shape open: placeSplit makes it vertical or horizontal to suit the direction
// of the split.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(u"color: #D1D5DB;"_s);
    return line;
}

// The send confirmation: "Comunicar" accepts, "Cancelar" rejects.
QDialog *confirmDialog(const QString &title, const QString &text, const QString &cancel, const QString &ok,
                       QWidget *parent)
{
    // The dialog is built but not shown; the caller runs it and reads accept or reject as the
    // answer.
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"tablet-admin-send-confirm"_s);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    auto *heading = plainLabel(title, dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *body = plainLabel(text, dialog);
    body->setWordWrap(true);
    layout->addWidget(body);
    auto *buttons = new QDialogButtonBox(dialog);
    auto *no = buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    no->setObjectName(u"tablet-admin-send-cancel"_s);
    auto *yes = buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    yes->setObjectName(u"tablet-admin-send-ok"_s);
    no->setMinimumHeight(44);
    yes->setMinimumHeight(44);
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    return dialog;
}

// The series dialog's save, with its inputs held by the coroutine itself (a capturing lambda
// coroutine would read them from the lambda, which the dialog may drop first).
QCoro::Task<> saveSeriesThrough(QPointer<TabletAdminController> controller, VelmoraFields values, bool create)
{
    // The QPointer is null once the screen has taken its controller down. Throwing tells the
    // dialog that nothing was saved, where a plain return would look like a finished save.
    if (!controller)
        throw VelmoraException::invalidRequest();
    auto saving = controller->saveSeries(std::move(values), create);
    co_await std::move(saving);
}

} // namespace

// The controller is created first, as a child of the screen, because the texts below are
// translated through it. The mode decides which widgets exist: _split and the types and series
// parts in one, _formScroll in the other, so code shared by both modes must test before using
// them.
TabletAdminScreen::TabletAdminScreen(VelmoraService *service, VelmoraSession session, bool typesAndSeries,
                                     QWidget *parent)
    : QWidget(parent), _controller(new TabletAdminController(service, std::move(session), typesAndSeries, this))
{
    setObjectName(u"tablet-admin-screen"_s);
    setAutoFillBackground(true);
    const auto t = [this](const QString &text) { return _controller->t(text); };
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setObjectName(u"tablet-admin-bar"_s);
    // The selectors name the bar, so its colours stay off the other frames and labels of the
    // screen.
    bar->setStyleSheet(u"#tablet-admin-bar { background: #111827; } #tablet-admin-bar QLabel { color: white; }"_s);
    auto *barLayout = new QHBoxLayout(bar);
    _back = new QToolButton(bar);
    _back->setObjectName(u"tablet-admin-back"_s);
    _back->setIcon(vlLineIcon(u"back"_s, Qt::white));
    _back->setIconSize(QSize(24, 24));
    _back->setAutoRaise(true);
    _back->setToolTip(t(vlTrNoop(u"Voltar"_s)));
    _back->setMinimumSize(44, 44);
    _title = plainLabel(typesAndSeries ? t(vlTrNoop(u"Tipos de documento e séries"_s))
                                       : t(vlTrNoop(u"Configuração do utilizador"_s)),
                        bar);
    _title->setObjectName(u"tablet-admin-title"_s);
    QFont big = _title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    _title->setFont(big);
    _refresh = new QToolButton(bar);
    _refresh->setObjectName(u"tablet-admin-refresh"_s);
    _refresh->setIcon(vlLineIcon(u"refresh"_s, Qt::white));
    _refresh->setIconSize(QSize(24, 24));
    _refresh->setToolTip(t(vlTrNoop(u"Atualizar"_s)));
    _refresh->setMinimumSize(44, 44);
    _refresh->setAutoRaise(true);
    barLayout->addWidget(_back);
    barLayout->addWidget(_title, 1);
    barLayout->addWidget(_refresh);
    root->addWidget(bar);

    _progress = new QProgressBar(this);
    _progress->setObjectName(u"tablet-admin-progress"_s);
    // Equal ends make the bar a moving busy sign with no percentage; render() shows it while the
    // controller is busy.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    root->addWidget(_progress);
    _error = plainLabel(QString(), this);
    _error->setObjectName(u"tablet-admin-error"_s);
    _error->setWordWrap(true);
    _error->setStyleSheet(u"color: #B91C1C; padding: 8px 16px;"_s);
    root->addWidget(_error);
    _content = new QStackedWidget(this);
    root->addWidget(_content, 1);

    if (typesAndSeries) {
        _typesPage = new QWidget(_content);
        _split = new QBoxLayout(QBoxLayout::LeftToRight, _typesPage);
        _split->setContentsMargins(0, 0, 0, 0);
        _split->setSpacing(0);
        _typesList = new QListWidget(_typesPage);
        _typesList->setObjectName(u"tablet-admin-types"_s);
        _typesList->setFrameShape(QFrame::NoFrame);
        _typesList->setSelectionMode(QAbstractItemView::SingleSelection);
        // A light mark: the entry's own texts stay readable on it.
        _typesList->setStyleSheet(u"QListWidget::item:selected { background: #DBEAFE; }"_s);
        QScroller::grabGesture(_typesList->viewport(), QScroller::LeftMouseButtonGesture);
        // Choosing re-reads and rebuilds the list: after the click has been delivered.
        connect(_typesList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
            // The code is copied out of the item now, since a render before the queued call would
            // clear the list and delete the item.
            const QString code = item->data(Qt::UserRole).toString();
            QMetaObject::invokeMethod(
                this, [this, code] { _controller->chooseType(code); }, Qt::QueuedConnection);
        });
        _divider = divider(_typesPage);
        _seriesPart = new QWidget(_typesPage);
        auto *seriesLayout = new QVBoxLayout(_seriesPart);
        seriesLayout->setContentsMargins(16, 12, 16, 12);
        _noType = plainLabel(t(vlTrNoop(u"Escolha um documento."_s)), _seriesPart);
        _noType->setObjectName(u"tablet-admin-no-type"_s);
        _noType->setAlignment(Qt::AlignCenter);
        seriesLayout->addWidget(_noType, 1);
        auto *header = new QHBoxLayout;
        _seriesHeader = plainLabel(QString(), _seriesPart);
        _seriesHeader->setObjectName(u"tablet-admin-series-header"_s);
        QFont bold = _seriesHeader->font();
        bold.setPointSizeF(bold.pointSizeF() * 1.15);
        bold.setBold(true);
        _seriesHeader->setFont(bold);
        _newSeries = new QPushButton(t(vlTrNoop(u"Nova série"_s)), _seriesPart);
        _newSeries->setObjectName(u"tablet-admin-new-series"_s);
        _newSeries->setMinimumHeight(44);
        // A new series starts from an empty row; the two flags mark it as a series and as a
        // creation.
        connect(_newSeries, &QPushButton::clicked, this, [this] { edit({}, true, true); });
        header->addWidget(_seriesHeader, 1);
        header->addWidget(_newSeries);
        seriesLayout->addLayout(header);
        _noSeries = plainLabel(t(vlTrNoop(u"Sem séries."_s)), _seriesPart);
        _noSeries->setObjectName(u"tablet-admin-no-series"_s);
        seriesLayout->addWidget(_noSeries);
        _seriesScroll = new QScrollArea(_seriesPart);
        _seriesScroll->setObjectName(u"tablet-admin-series-scroll"_s);
        _seriesScroll->setWidgetResizable(true);
        _seriesScroll->setFrameShape(QFrame::NoFrame);
        QScroller::grabGesture(_seriesScroll->viewport(), QScroller::LeftMouseButtonGesture);
        auto *cardsHost = new QWidget(_seriesScroll);
        _cards = new QVBoxLayout(cardsHost);
        // The stretch stays last, as renderSeries inserts the cards from index 0. It takes up the
        // spare height, so a few cards keep to the top.
        _cards->addStretch(1);
        _seriesScroll->setWidget(cardsHost);
        seriesLayout->addWidget(_seriesScroll, 1);
        _split->addWidget(_typesList);
        _split->addWidget(_divider);
        _split->addWidget(_seriesPart, 1);
        _content->addWidget(_typesPage);
        // Gives the split its first direction and the divider its shape. It uses the list and the
        // divider unchecked, so it has to come after both are made.
        placeSplit();
    } else {
        _formScroll = new QScrollArea(_content);
        _formScroll->setObjectName(u"tablet-admin-form-scroll"_s);
        _formScroll->setWidgetResizable(true);
        _formScroll->setFrameShape(QFrame::NoFrame);
        _formScroll->setAlignment(Qt::AlignHCenter);
        QScroller::grabGesture(_formScroll->viewport(), QScroller::LeftMouseButtonGesture);
        _content->addWidget(_formScroll);
    }
    // resizeEvent places the snack bar in both modes without a null test, so it is created outside
    // the branches. Being the last child made here, it also lies above its siblings.
    _snack = new VlSnackBar(this);

    connect(_back, &QToolButton::clicked, this, [this] { requestBack(); });
    connect(_refresh, &QToolButton::clicked, this, [this] { _controller->load(); });
    // Connected before the first load, so that no change the load reports is missed.
    connect(_controller, &TabletAdminController::changed, this, &TabletAdminScreen::render);
    connect(_controller, &TabletAdminController::passed, this, [this](const QString &text) { _snack->showText(text); });
    // Puts the widgets in a valid state for the still empty controller: the error line and, in the
    // types mode, the series header start hidden.
    render();
    _controller->load();
}

TabletAdminScreen::~TabletAdminScreen()
{
    // As a child object, the controller lives until the base class deletes its children, after
    // this body. It is detached while the screen's own members still exist.
    _controller->detach();
}

void TabletAdminScreen::installWorkspaceRoute()
{
    // Registers how the workspace makes this screen. Arguments without a session get a
    // default-constructed one.
    WorkspaceScreenFactories::setScreen(WorkspaceScreenKind::TabletAdmin, [](const WorkspaceScreenArgs &args) {
        auto *screen =
            new TabletAdminScreen(args.service, args.session.value_or(VelmoraSession()), args.typesAndSeries);
        auto *route = new WorkspaceRoute(screen);
        connect(screen, &TabletAdminScreen::backRequested, route, [route, screen] {
            // The controller is detached before the route finishes, and again in the screen's
            // destructor, so detach() has to bear a second call.
            screen->controller()->detach();
            route->finish();
        });
        return route;
    });
}

// Null until renderConfiguration has had a row to build the form from. A row with another Stamp
// replaces the form, so a pointer kept from an earlier call may go stale.
UserConfigForm *TabletAdminScreen::userConfigForm() const
{
    return _form;
}

// The configuration mode has no split and answers false at any width.
bool TabletAdminScreen::sideBySide() const
{
    return _split && _split->direction() == QBoxLayout::LeftToRight;
}

bool TabletAdminScreen::requestBack()
{
    // The back button is disabled while busy, but other callers reach this too. False means that
    // nothing was emitted and the screen stays; true means that backRequested went out.
    if (_controller->busy())
        return false;
    Q_EMIT backRequested();
    return true;
}

void TabletAdminScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSplit();
    _snack->place();
}

void TabletAdminScreen::placeSplit()
{
    // The configuration mode gets here from resizeEvent as well, with no split to arrange.
    if (!_split)
        return;
    const bool wide = width() >= kBreakpoint;
    _split->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _divider->setFrameShape(wide ? QFrame::VLine : QFrame::HLine);
    // Fixing one dimension leaves the other as it was, so the limits of the former direction are
    // lifted first. Going from 700 to 900 wide frees the height that was held at 200, then fixes
    // the width at 330; without that the list would stay 200 high beside the series.
    if (wide) {
        _typesList->setMinimumHeight(0);
        _typesList->setMaximumHeight(QWIDGETSIZE_MAX);
        _typesList->setFixedWidth(330);
    } else {
        _typesList->setMinimumWidth(0);
        _typesList->setMaximumWidth(QWIDGETSIZE_MAX);
        _typesList->setFixedHeight(200);
    }
}

// Runs for every change the controller reports, including busy going on or off, so it must be
// repeatable and must not start work of its own.
void TabletAdminScreen::render()
{
    const bool busy = _controller->busy();
    _progress->setVisible(busy);
    _refresh->setEnabled(!busy);
    _back->setEnabled(!busy);
    const auto &error = _controller->error();
    // The error is optional: without one the label is emptied and hidden, so an old message does
    // not outlast a later success.
    _error->setText(error ? vlTr(*error) : QString());
    _error->setVisible(error.has_value());
    if (_controller->typesAndSeries()) {
        renderTypes();
        renderSeries();
    } else {
        renderConfiguration();
    }
}

void TabletAdminScreen::renderTypes()
{
    const bool busy = _controller->busy();
    const auto t = [this](const QString &text) { return _controller->t(text); };
    // The list is rebuilt from nothing, which loses the scroll position, so it is noted here and
    // put back at the end. If the new list is shorter, the scroll bar holds the value to its
    // range.
    const int scroll = _typesList->verticalScrollBar() ? _typesList->verticalScrollBar()->value() : 0;
    _typesList->clear();
    for (const VelmoraRow &type : _controller->types()) {
        const QString code = type.value(u"Tipo_Documento"_s);
        auto *item = new QListWidgetItem(_typesList);
        item->setData(Qt::UserRole, code);
        // The list takes a row's height from the item, not from the widget placed on it, so
        // without this hint the two texts and the button would not fit. The width of 0 leaves the
        // row to the list's own width.
        item->setSizeHint(QSize(0, 60));
        auto *entry = new QWidget;
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(12, 4, 4, 4);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        const QString description = type.value(u"Descricao"_s);
        // The server's description on the row's one line, "…" where cut.
        auto *title = new VlOutsideLabel(entry);
        // A type with no description is listed by its code, so that the row is not blank.
        title->setOutsideText(description.isEmpty() ? code : description);
        auto *subtitle = plainLabel(
            TabletAdmin::flag(type.value(u"Activo"_s)) ? t(vlTrNoop(u"Ativo"_s)) : t(vlTrNoop(u"Inativo"_s)), entry);
        subtitle->setStyleSheet(u"color: #6B7280;"_s);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto *editButton = new QToolButton(entry);
        editButton->setObjectName(u"tablet-admin-type-edit-"_s + code);
        editButton->setIcon(vlLineIcon(u"pencil"_s));
        editButton->setToolTip(t(vlTrNoop(u"Alterar tipo de documento"_s)));
        editButton->setMinimumSize(44, 44);
        editButton->setAutoRaise(true);
        editButton->setEnabled(!busy);
        // The lambda keeps its own copy of the row, as the controller's list may be replaced while
        // the button still exists.
        connect(editButton, &QToolButton::clicked, this, [this, type] { edit(type); });
        row->addWidget(editButton);
        _typesList->setItemWidget(item, entry);
        // Clearing dropped the selection, so it is found again by code. Selecting from here does
        // not emit itemClicked, so it does not choose the type a second time.
        if (_controller->chosenType() == code)
            item->setSelected(true);
    }
    _typesList->setEnabled(!busy);
    _typesList->verticalScrollBar()->setValue(scroll);
}

// The card is returned without a parent; renderSeries puts it in the layout, whose widget then
// owns it.
QWidget *TabletAdminScreen::seriesCard(const VelmoraRow &series)
{
    const auto t = [this](const QString &text) { return _controller->t(text); };
    const bool busy = _controller->busy();
    const QString serie = series.value(u"Serie"_s);
    auto *card = new QFrame;
    card->setObjectName(u"tablet-admin-series-"_s + serie);
    card->setFrameShape(QFrame::StyledPanel);
    // The leading dot matches QFrame itself and not its subclasses. QLabel is one, and would
    // otherwise get the border and background too.
    card->setStyleSheet(u".QFrame { background: #F9FAFB; border: 1px solid #E5E7EB; border-radius: 8px; }"_s);
    auto *row = new QHBoxLayout(card);
    auto *texts = new QVBoxLayout;
    const bool active = TabletAdmin::flag(series.value(u"Activo"_s));
    auto *title = plainLabel(serie + u" · "_s + (active ? t(vlTrNoop(u"Ativa"_s)) : t(vlTrNoop(u"Inativa"_s))), card);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // Two lines in one label: with Proximo_Numero 12, Codigo_AT X1 and Estado_AT OK, the
    // untranslated text is "Próximo número: 12" over "AT: X1 OK".
    auto *subtitle =
        plainLabel(vlTr(u"{p0}: {p1}\nAT: {p2} {p3}"_s, VlTrOptions{std::nullopt,
                                                                    {{u"p0"_s, t(vlTrNoop(u"Próximo número"_s))},
                                                                     {u"p1"_s, series.value(u"Proximo_Numero"_s)},
                                                                     {u"p2"_s, series.value(u"Codigo_AT"_s)},
                                                                     {u"p3"_s, series.value(u"Estado_AT"_s)}}}),
                   card);
    subtitle->setObjectName(u"tablet-admin-series-subtitle"_s);
    subtitle->setStyleSheet(u"color: #4B5563;"_s);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto *editButton = new QToolButton(card);
    editButton->setObjectName(u"tablet-admin-series-edit-"_s + serie);
    editButton->setIcon(vlLineIcon(u"pencil"_s));
    editButton->setAutoRaise(true);
    editButton->setToolTip(t(vlTrNoop(u"Alterar série"_s)));
    editButton->setMinimumSize(44, 44);
    editButton->setEnabled(!busy);
    connect(editButton, &QToolButton::clicked, this, [this, series] { edit(series, true); });
    auto *sendButton = new QPushButton(t(vlTrNoop(u"Comunicar AT"_s)), card);
    sendButton->setObjectName(u"tablet-admin-series-send-"_s + serie);
    sendButton->setMinimumHeight(44);
    // Both conditions are tested again in send(), since the state may have changed after the card
    // was drawn.
    sendButton->setEnabled(!busy && TabletAdminController::canSend(series));
    connect(sendButton, &QPushButton::clicked, this, [this, series] { send(series); });
    row->addWidget(editButton);
    row->addWidget(sendButton);
    return card;
}

void TabletAdminScreen::renderSeries()
{
    const auto &chosen = _controller->chosenType();
    const bool busy = _controller->busy();
    _noType->setVisible(!chosen);
    _seriesHeader->setVisible(chosen.has_value());
    _newSeries->setVisible(chosen.has_value());
    _newSeries->setEnabled(!busy);
    if (chosen)
        _seriesHeader->setText(_controller->t(u"Séries de "_s + *chosen));
    // An empty list after an error does not prove that the type has no series, so the note is held
    // back while an error shows.
    _noSeries->setVisible(chosen && _controller->series().isEmpty() && !_controller->error());
    // Old cards go after the event that may have come from one of their buttons.
    for (const auto &card : std::as_const(_cardWidgets))
        if (card) {
            // Deletion waits for the event loop, so the card is hidden at once; otherwise old and
            // new cards would show together until then.
            card->hide();
            card->deleteLater();
        }
    _cardWidgets.clear();
    _seriesScroll->setVisible(chosen.has_value());
    // The old cards are gone by now, so no series of an earlier type is left behind when none is
    // chosen.
    if (!chosen)
        return;
    int at = 0;
    for (const VelmoraRow &series : _controller->series()) {
        QWidget *card = seriesCard(series);
        // Counting from 0 keeps the controller's order and puts the new cards ahead of the hidden
        // ones still awaiting deletion and of the closing stretch.
        _cards->insertWidget(at++, card);
        _cardWidgets.append(card);
    }
}

void TabletAdminScreen::renderConfiguration()
{
    const auto &configuration = _controller->configuration();
    // Without a row there is nothing to edit. The area is hidden, but a form built earlier is kept
    // and shows again if the same Stamp comes back.
    if (!configuration) {
        _formScroll->setVisible(false);
        return;
    }
    _formScroll->setVisible(true);
    // Renders come for busy changes too. While the Stamp is the same, the form is kept with what
    // was typed in it, and just its busy state is updated.
    const QString stamp = configuration->value(u"Stamp"_s);
    // A re-read row with a new Stamp starts a fresh form.
    if (!_form || stamp != _formStamp) {
        // The form's callbacks hold the controller weakly, as it may be destroyed before the form.
        // Texts then come back untranslated and a save does nothing.
        QPointer<TabletAdminController> controller(_controller);
        auto *form = new UserConfigForm(
            *configuration, _controller->languages(),
            [controller](const QString &text) { return controller ? controller->t(text) : text; },
            [controller](VelmoraFields values) {
                if (controller)
                    controller->saveConfiguration(std::move(values));
            });
        // setWidget would delete the former form at once, perhaps while one of its own signals is
        // still being handled. Taking it out first allows a deferred deletion; on the first build
        // there is none to take.
        QWidget *old = _formScroll->takeWidget();
        if (old) {
            old->hide();
            old->deleteLater();
        }
        _formScroll->setWidget(form);
        _form = form;
        _formStamp = stamp;
    }
    _form->setBusy(_controller->busy());
}

QCoro::Task<> TabletAdminScreen::send(VelmoraRow series)
{
    // The chosen type is read for the question below, so it has to be present as well. The row
    // comes by value because the coroutine outlives the click that started it.
    if (_controller->busy() || !TabletAdminController::canSend(series) || !_controller->chosenType())
        co_return;
    QPointer<TabletAdminScreen> self(this);
    const auto t = [this](const QString &text) { return _controller->t(text); };
    QDialog *dialog = confirmDialog(
        t(vlTrNoop(u"Comunicar série à AT"_s)),
        t(u"Comunicar "_s + series.value(u"Serie"_s) + u" do documento "_s + *_controller->chosenType() + u" à AT?"_s),
        t(vlTrNoop(u"Cancelar"_s)), t(vlTrNoop(u"Comunicar"_s)), this);
    auto asking = vlRunDialog(dialog);
    const int answer = co_await std::move(asking);
    // The screen may have been destroyed during the wait, so self is tested before _controller is
    // touched. Cancelling ends here with nothing sent.
    if (!self || answer != QDialog::Accepted)
        co_return;
    auto sending = _controller->sendSeries(series);
    co_await std::move(sending);
}

QCoro::Task<> TabletAdminScreen::edit(VelmoraRow row, bool isSeries, bool create)
{
    if (_controller->busy())
        co_return;
    QPointer<TabletAdminScreen> self(this);
    const auto t = [this](const QString &text) { return _controller->t(text); };
    // A series outside the short form gets the full dialog, which saves through the callback it is
    // given. The branch further down works the other way round: it takes the answer after the
    // dialog closes and saves it here.
    if (isSeries && !_controller->usesShortForm(row)) {
        QPointer<TabletAdminController> controller(_controller);
        auto *dialog = new DocumentSeriesDialog(
            row, create,
            [controller, create](VelmoraFields values) {
                return saveSeriesThrough(controller, std::move(values), create);
            },
            this);
        auto asking = vlRunDialog(dialog);
        const int answer = co_await std::move(asking);
        // The save is already done when the dialog is accepted, so what remains is to read the
        // rows again and show the result.
        if (self && answer == QDialog::Accepted) {
            auto loading = _controller->load();
            co_await std::move(loading);
        }
        co_return;
    }
    const TabletAdminShortForm form = TabletAdminShortForm::of(row, isSeries, create);
    // A type is titled with its own description, or with its code when that is empty; a series
    // gets a fixed title by whether it is new.
    QString title;
    if (isSeries)
        title = create ? t(vlTrNoop(u"Criar série"_s)) : t(vlTrNoop(u"Alterar série"_s));
    else
        title = row.value(u"Descricao"_s).isEmpty() ? row.value(u"Tipo_Documento"_s) : row.value(u"Descricao"_s);
    // Held weakly because the answer is read from the dialog after the wait, when it may no longer
    // exist.
    QPointer<TabletAdminEditDialog> dialog = new TabletAdminEditDialog(form, title, t, this);
    auto asking = vlRunDialog(dialog);
    const int answer = co_await std::move(asking);
    if (!self || !dialog || answer != QDialog::Accepted)
        co_return;
    // The texts are copied out before the next wait, so the save does not depend on the dialog.
    // row, form and values stay in the coroutine's frame until the save has finished.
    const VelmoraFields values = dialog->answer();
    auto saving = _controller->saveShortForm(row, form, values);
    co_await std::move(saving);
}
