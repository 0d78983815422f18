/*
 * Builds the kanban page and turns what the user does on it into calls on _KanbanScreenState. A
 * handler changes the state, then the state's changed signal or the handler itself asks for a
 * render, and render() copies the state into the widgets and rebuilds the board from scratch.
 * Since that deletes the columns and tiles on show, a drag holds renders back until it ends, and a
 * tap, a drop or a menu choice acts on copies through a zero timer. The card and colour dialogs
 * are opened through callbacks that the constructor hands to the state.
 */
#include "kanban/ui/kanban_screen.h"

#include "entities/ui/vl_value_list.h"
#include "foundation/colours/ui/kanban_color_palette_dialog.h"
#include "foundation/colours/ui/vl_user_image.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_date_dialog.h"
#include "foundation/ui/vl_flow_layout.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_page_bar.h"
#include "foundation/ui/vl_run_dialog.h"
#include "kanban/ui/kanban_card_dialog.h"
#include "workspace/screen_factories.h"

#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The priority filter's choices, in the interface language.
QList<VlValueListItem> priorityOptions()
{
    // Only the labels are translated. The code beside each is what the list hands to
    // _state->priority, so the filter does not depend on the interface language.
    return {{u""_s, vlTr(u"Todos"_s)},
            {u"High"_s, vlTr(u"Alta"_s)},
            {u"Medium"_s, vlTr(u"Média"_s)},
            {u"Low"_s, vlTr(u"Baixa"_s)}};
}

// A type of its own lets draggedCard turn down drags that carry something else, such as text or
// files.
const QString CardMime = u"application/x-velmora-kanban-card"_s;

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    // A board's titles and a card's texts are the server's: a short block of outside text, which
    // the labels that wrap break within their width.
    auto *label = new QLabel(vlOutsideBlock(text, 1024, 8, VlOutsideText::boxRun), parent);
    // Without this, QLabel guesses the format and could render markup in a server text instead of
    // showing it as typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Gives "#rrggbb" for the style sheets and drops the alpha: a half-transparent red still becomes
// "#ff0000".
QString colorCss(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

} // namespace

KanbanColumnView::KanbanColumnView(KanbanScreen *screen, KanbanBoard column, QWidget *parent)
    : QFrame(parent), _screen(screen), _column(std::move(column))
{
    // The name must be set before setHighlighted runs, because the style sheet selects the column
    // by it.
    setObjectName(u"kanban-column-"_s + _column.id());
    setAcceptDrops(true);
    setHighlighted(false);
}

void KanbanColumnView::setHighlighted(bool on)
{
    // The "#name" selector keeps the background to the column itself; a bare rule would be
    // inherited by the tiles and buttons inside it.
    setStyleSheet(u"#%1 { background:%2; border-radius:8px; }"_s.arg(objectName(), on ? u"#D4ECEF"_s : u"#F9F9FC"_s));
}

// Gives the card being dragged, or nothing when the drag is of another kind or the state finds no
// card for the id. The drag carries the id alone, so the card comes from the state as it is now
// and not as it was when the drag began.
std::optional<KanbanCard> KanbanColumnView::draggedCard(const QMimeData *mime) const
{
    if (!mime || !mime->hasFormat(CardMime))
        return std::nullopt;
    return _screen->state()->card(QString::fromUtf8(mime->data(CardMime)));
}

void KanbanColumnView::dragEnterEvent(QDragEnterEvent *event)
{
    const std::optional<KanbanCard> card = draggedCard(event->mimeData());
    // The state decides whether this column may take the card. Only an accepted enter event lets
    // Qt go on to deliver the drop here, so a refused column neither lights up nor gets a drop.
    if (card && _screen->state()->accepts(*card, _column)) {
        setHighlighted(true);
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void KanbanColumnView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setHighlighted(false);
    QFrame::dragLeaveEvent(event);
}

void KanbanColumnView::dropEvent(QDropEvent *event)
{
    // A drop is not followed by a leave event, so the highlight has to be taken off here as well,
    // whether or not the card is accepted.
    setHighlighted(false);
    // Looked up and checked again, since the state can change between the enter event and the
    // drop.
    const std::optional<KanbanCard> card = draggedCard(event->mimeData());
    if (!card || !_screen->state()->accepts(*card, _column)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The move starts once the drag has ended, so no widget of the drag is rebuilt under it.
    const KanbanCard moved = *card;
    // Card and column are held by value: a render may delete this view, and _column with it,
    // before the timer fires.
    const KanbanBoard target = _column;
    QPointer<KanbanScreen> screen(_screen);
    QTimer::singleShot(0, _screen, [screen, moved, target] {
        if (screen)
            screen->moveCard(moved, target);
    });
}

KanbanCardTile::KanbanCardTile(KanbanScreen *screen, KanbanCard card, bool matching, QWidget *parent)
    : QFrame(parent), _screen(screen), _card(std::move(card)), _matching(matching)
{
    setObjectName(u"kanban-card-"_s + _card.id());
    setAttribute(Qt::WA_AcceptTouchEvents);
    // While this timer runs, the press is still undecided. Released in that time it is a tap,
    // moved too far it is neither tap nor drag, and when the time runs out startDrag is called.
    _press = new QTimer(this);
    _press->setSingleShot(true);
    _press->setInterval(500);
    connect(_press, &QTimer::timeout, this, &KanbanCardTile::startDrag);
}

void KanbanCardTile::mousePressEvent(QMouseEvent *event)
{
    // Kept for two uses: the distance moved in mouseMoveEvent and the point where startDrag holds
    // the picture.
    _pressAt = event->position().toPoint();
    // With the timer not started, a press during a running write leads to no drag, and the release
    // does not count as a tap either.
    if (!_screen->state()->busy)
        _press->start();
    QFrame::mousePressEvent(event);
}

// The distance is the sum of both axes: 15 across and 10 down make 25, over the limit of 24, while
// 12 and 12 stay within it. Once the timer is stopped, the release opens nothing.
void KanbanCardTile::mouseMoveEvent(QMouseEvent *event)
{
    // A finger that wanders off before the long press is a scroll, not a drag.
    if (_press->isActive() && (event->position().toPoint() - _pressAt).manhattanLength() > 24)
        _press->stop();
    QFrame::mouseMoveEvent(event);
}

void KanbanCardTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Must be read before stop(), which makes isActive() false.
    const bool tap = _press->isActive();
    _press->stop();
    // A tile that fails the filters ignores taps, though its open button still works. A release
    // outside the tile cancels the tap.
    if (tap && _matching && rect().contains(event->position().toPoint())) {
        // The card is copied and opened from the event loop, so this handler has returned before
        // anything can rebuild the board and delete the tile.
        const KanbanCard card = _card;
        QPointer<KanbanScreen> screen(_screen);
        QTimer::singleShot(0, _screen, [screen, card] {
            if (screen)
                screen->openCard(card);
        });
    }
    QFrame::mouseReleaseEvent(event);
}

void KanbanCardTile::startDrag()
{
    // Asked again because a write may have begun during the 500 ms since the press.
    if (_screen->state()->busy)
        return;
    // Taken before the opacity effect below is set, so that effect does not fade the picture under
    // the pointer.
    QPixmap picture = grab();
    picture = picture.scaledToWidth(260, Qt::SmoothTransformation);
    // Ownership passes to the drag with setMimeData, so it is not deleted here.
    auto *mime = new QMimeData;
    mime->setData(CardMime, _card.id().toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(picture);
    // Scales the press point to the picture, which keeps the tile's proportions, so the width's
    // ratio serves both axes. In a tile 320 wide, a press at (160, 80) becomes (130, 65). The max
    // keeps a width of zero from dividing by zero.
    drag->setHotSpot(
        QPoint(int(_pressAt.x() * 260.0 / std::max(1, width())), int(_pressAt.y() * 260.0 / std::max(1, width()))));
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.4);
    setGraphicsEffect(effect);
    QPointer<KanbanCardTile> self(this);
    QPointer<KanbanScreen> screen(_screen);
    // Set before exec, which runs an event loop of its own: a render in there would delete this
    // tile in the middle of its drag.
    screen->setDragging(true);
    drag->exec(Qt::MoveAction);
    // Page and tile may both be gone once exec returns, hence a guard for each. Clearing the flag
    // also asks for the render that was held back meanwhile.
    if (screen)
        screen->setDragging(false);
    if (self)
        setGraphicsEffect(nullptr);
}

// Creates the widgets and connects them once; their values come from render(), which also runs at
// the end. The state is a child of the page and is deleted with it.
KanbanScreen::KanbanScreen(VelmoraService *service, VelmoraSession session, QWidget *parent)
    : QWidget(parent), _state(new _KanbanScreenState(service, std::move(session), this))
{
    setObjectName(u"kanban-screen"_s);
    const VlPageBar page = vlPageBar(this, QString(), QMargins(16, 12, 16, 12));
    _title = page.title;
    connect(page.back, &QToolButton::clicked, this, [this] {
        // The state is closed before the signal goes out, as a receiver may end the page in
        // response.
        _state->close();
        Q_EMIT closed();
    });

    // Both bars wrap within the window's width: a key whose text lengthens (CRIAR becomes
    // CONFIRMAR CRIAÇÃO) takes a new line instead of widening the page.
    auto *toolbarBox = new QWidget(this);
    auto *toolbar = new VlFlowLayout(toolbarBox, 8);
    toolbar->setContentsMargins(0, 0, 0, 0);
    // Starts with no entries; render() fills it from the state's templates.
    _templates = new VlValueList(
        vlTrNoop(u"Selecione uma opção"_s), std::nullopt, {},
        [this](const QString &code) { _state->setTemplate(code); }, this);
    _templates->setObjectName(u"kanban-template"_s);
    _templates->setFixedWidth(300);
    toolbar->addWidget(_templates);
    _openOnly = new QCheckBox(vlTr(u"Abertos?"_s), this);
    connect(_openOnly, &QCheckBox::toggled, this, [this](bool on) { _state->setOpenOnly(on); });
    toolbar->addWidget(_openOnly);
    // Makes one date row. The pointer to member says which date of the state it edits, so both
    // rows share this code. Typing changes the state without loading; Enter loads, and so does
    // choosing a date in the calendar.
    const auto dateField = [this, toolbar](const QString &label, QLineEdit *&field, QToolButton *&pick,
                                           QString _KanbanScreenState::*target) {
        toolbar->addWidget(new QLabel(vlTr(label), this));
        field = new QLineEdit(this);
        field->setFixedWidth(120);
        // textEdited is emitted for the user's typing but not for setText, so render() can write
        // the field without coming back here.
        connect(field, &QLineEdit::textEdited, this, [this, target](const QString &t) { _state->*target = t; });
        connect(field, &QLineEdit::returnPressed, this, [this] { vlDetach(_state->load()); });
        toolbar->addWidget(field);
        pick = new QToolButton(this);
        pick->setIcon(vlLineIcon(u"calendar"_s));
        pick->setToolTip(vlTr(u"Escolher data"_s));
        QLineEdit *f = field;
        connect(pick, &QToolButton::clicked, this, [this, f, target] { vlDetach(pickDate(f, &(_state->*target))); });
        toolbar->addWidget(pick);
    };
    dateField(u"De"_s, _from, _fromPick, &_KanbanScreenState::dateFrom);
    dateField(u"Até"_s, _to, _toPick, &_KanbanScreenState::dateTo);
    _from->setObjectName(u"kanban-date-from"_s);
    _to->setObjectName(u"kanban-date-to"_s);
    page.column->addWidget(toolbarBox);

    auto *filtersBox = new QWidget(this);
    auto *filters = new VlFlowLayout(filtersBox, 8);
    filters->setContentsMargins(0, 0, 0, 0);
    _hide = new QCheckBox(this);
    _hide->setToolTip(vlTr(u"Esconder itens que não cumprem o filtro"_s));
    // Hiding is a matter of display: it sets the state's field and asks for a render, with no
    // load. The priority, progress, text and font handlers work the same way.
    connect(_hide, &QCheckBox::toggled, this, [this](bool on) {
        _state->hideNonMatching = on;
        scheduleRender();
    });
    filters->addWidget(_hide);
    _priority = new VlValueList(
        vlTrNoop(u"Prioridade"_s), u""_s, priorityOptions(),
        [this](const QString &code) {
            _state->priority = code;
            scheduleRender();
        },
        this);
    _priority->setSearchable(false);
    _priority->setFixedWidth(150);
    filters->addWidget(_priority);
    // Fills the two members through its references and connects nothing. The caller connects
    // valueChanged, because each slider has its own unit: percent, font steps or minutes.
    const auto slider = [this, filters](int min, int max, QSlider *&s, QLabel *&text) {
        s = new QSlider(Qt::Horizontal, this);
        s->setRange(min, max);
        s->setFixedWidth(110);
        filters->addWidget(s);
        text = new QLabel(this);
        filters->addWidget(text);
    };
    slider(0, 100, _progress, _progressText);
    connect(_progress, &QSlider::valueChanged, this, [this](int v) {
        _state->minimumProgress = v;
        scheduleRender();
    });
    _filter = new QLineEdit(this);
    _filter->setPlaceholderText(vlTr(u"Filtro"_s));
    _filter->addAction(vlLineIcon(u"search"_s), QLineEdit::LeadingPosition);
    _filter->setObjectName(u"kanban-filter"_s);
    connect(_filter, &QLineEdit::textEdited, this, [this](const QString &t) {
        _state->textFilter = t;
        scheduleRender();
    });
    _filter->setMinimumWidth(200);
    filters->addWidget(_filter);
    filters->addWidget(new QLabel(vlTr(u"Fonte"_s), this));
    slider(0, 10, _font, _fontText);
    _font->setObjectName(u"kanban-font-scale"_s);
    connect(_font, &QSlider::valueChanged, this, [this](int v) {
        // Steps of 5 points from 65%: position 0 gives 0.65, 7 gives 1.00 and 10 gives 1.15.
        // render() holds the inverse, so the two formulas must change together.
        _state->fontScale = 0.65 + v * 0.05;
        scheduleRender();
    });
    filters->addWidget(new QLabel(vlTr(u"Refresh"_s), this));
    slider(0, 20, _refresh, _refreshText);
    connect(_refresh, &QSlider::valueChanged, this, [this](int v) { _state->setRefreshMinutes(v); });
    _create = new QPushButton(this);
    _create->setObjectName(u"kanban-create"_s);
    connect(_create, &QPushButton::clicked, this, [this] { vlDetach(_state->create()); });
    filters->addWidget(_create);
    _reset = new QPushButton(vlTr(u"RESET FILTROS"_s), this);
    connect(_reset, &QPushButton::clicked, this, [this] { _state->resetFilters(); });
    filters->addWidget(_reset);
    _reload = new QToolButton(this);
    _reload->setIcon(vlLineIcon(u"refresh"_s));
    _reload->setToolTip(vlTr(u"Atualizar"_s));
    connect(_reload, &QToolButton::clicked, this, [this] { vlDetach(_state->load()); });
    filters->addWidget(_reload);
    page.column->addWidget(filtersBox);

    _bar = new QProgressBar(this);
    // An empty range makes Qt show a moving busy bar, as there is no measure of how far a request
    // has got.
    _bar->setRange(0, 0);
    _bar->setFixedHeight(4);
    _bar->setTextVisible(false);
    page.column->addWidget(_bar);
    _banner = new QFrame(this);
    _banner->setObjectName(u"kanban-error"_s);
    _banner->setStyleSheet(u"#kanban-error { background:#FDECEA; border-radius:6px; }"_s);
    auto *bannerRow = new QHBoxLayout(_banner);
    _bannerText = plainLabel(QString(), _banner);
    _bannerText->setWordWrap(true);
    _bannerText->setStyleSheet(u"color:#B3261E;"_s);
    bannerRow->addWidget(_bannerText, 1);
    auto *retry = new QPushButton(vlTr(u"Tentar novamente"_s), _banner);
    connect(retry, &QPushButton::clicked, this, [this] { vlDetach(_state->retry()); });
    bannerRow->addWidget(retry);
    page.column->addWidget(_banner);
    _empty = plainLabel(vlTr(u"Não há quadros Kanban ativos nesta empresa."_s), this);
    page.column->addWidget(_empty);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    page.column->addWidget(_scroll, 1);

    // The state calls this to show a card, so it needs no knowledge of the widgets. The task it
    // gets back finishes when the dialog's run does, which lets the state wait for it.
    _state->setCardDialog([this](KanbanCard card, VelmoraRows lookup) -> QCoro::Task<> {
        auto *dialog = new KanbanCardDialog(_state->api(), std::move(card), std::move(lookup), this);
        auto running = vlRunDialog(dialog);
        co_await std::move(running);
    });
    _state->setColorDialog([this](QString initial, QString title) {
        return showKanbanColorPalette(this, std::move(initial),
                                      vlTr(u"Cor da coluna · {p0}"_s).replace(u"{p0}"_s, title));
    });
    connect(_state, &_KanbanScreenState::changed, this, &KanbanScreen::scheduleRender);
    // Drawn at once instead of through scheduleRender, so the widgets agree with the state before
    // the page is first shown.
    render();
}

KanbanScreen::~KanbanScreen()
{
    // Covers a page deleted without its back button. After the back button this is a second call
    // to close().
    _state->close();
}

void KanbanScreen::installWorkspaceRoute()
{
    // The factory runs for each opening and makes a new page; when no session is given, a default
    // one stands in.
    WorkspaceScreenFactories::setScreen(WorkspaceScreenKind::Kanban, [](const WorkspaceScreenArgs &args) {
        auto *screen = new KanbanScreen(args.service, args.session.value_or(VelmoraSession()));
        auto *route = new WorkspaceRoute(screen);
        connect(screen, &KanbanScreen::closed, route, [route] { route->finish(); });
        // Comes after closed is connected, so a close during the first load still finishes the
        // route.
        screen->start();
        return route;
    });
}

void KanbanScreen::start()
{
    vlDetach(_state->prepare());
}

void KanbanScreen::openCard(const KanbanCard &card)
{
    // Runs detached: nothing here waits for the task, and what it changes is drawn when the state
    // emits changed. moveCard and changeColor do the same.
    vlDetach(_state->open(card));
}

void KanbanScreen::moveCard(const KanbanCard &card, const KanbanBoard &column)
{
    vlDetach(_state->move(card, column));
}

void KanbanScreen::changeColor(const KanbanBoard &column)
{
    vlDetach(_state->changeBoardColor(column));
}

void KanbanScreen::setDragging(bool on)
{
    // Must be cleared before scheduleRender is called below, which would otherwise only set
    // _renderAfterDrag again.
    _dragging = on;
    if (!on && _renderAfterDrag) {
        _renderAfterDrag = false;
        scheduleRender();
    }
}

// Lets the user pick a date, writes it to the state and loads. The field is only read, for the
// starting date; its new text comes from the next render.
QCoro::Task<> KanbanScreen::pickDate(QLineEdit *field, QString *target)
{
    QPointer<KanbanScreen> self(this);
    // Text that is not a valid ISO date, such as a half-typed one, opens the calendar on today
    // instead.
    QDate start = QDate::fromString(field->text().trimmed(), Qt::ISODate);
    if (!start.isValid())
        start = QDate::fromString(_KanbanScreenState::today(), Qt::ISODate);
    auto picking = VlDateDialog::pick(this, start, QDate(1900, 1, 1), QDate(2200, 1, 1));
    const std::optional<QDate> date = co_await std::move(picking);
    // The page can be deleted while the calendar is open. Since target points into the state,
    // which goes with the page, this check must come before the write. A calendar left without a
    // choice changes nothing.
    if (!self || !date)
        co_return;
    *target = date->toString(u"yyyy-MM-dd"_s);
    co_await _state->load();
}

void KanbanScreen::scheduleRender()
{
    // The callback of _render makes the same check, for a render asked for just before a drag
    // began and due during it.
    if (_dragging)
        _renderAfterDrag = true;
    else
        _render.request();
}

// Copies the whole state into the widgets. It must not write to the state, and it may run at any
// time outside a drag, so it has to leave alone what the user is typing.
void KanbanScreen::render()
{
    const _KanbanScreenState &s = *_state;
    _title->setText(vlTr(u"Kanban · {p0}"_s)
                        .replace(u"{p0}"_s, vlOutsideValue(s.session().companyDescription(), _title->font(), 600)));
    QList<VlValueListItem> templates;
    for (const VelmoraRow &row : s.templates()) {
        const QString label = row.value(u"Label");
        templates.append({row.value(u"Code"), label.isEmpty() ? vlTr(u"Sem descrição"_s) : label});
    }
    _templates->rebuild(s.templateCode.isEmpty() ? std::nullopt : std::optional<QString>(s.templateCode), templates);
    _templates->setEnabled(!s.loading && !s.busy);
    {
        // setChecked and setValue emit the same signals as the user's own changes. Unblocked, the
        // handlers would write the values back to the state and ask for another render from within
        // this one.
        const QSignalBlocker b1(_openOnly), b2(_hide), b3(_progress), b4(_font), b5(_refresh);
        _openOnly->setChecked(s.openOnly);
        _openOnly->setEnabled(!s.loading);
        _hide->setChecked(s.hideNonMatching);
        _progress->setValue(int(std::lround(s.minimumProgress)));
        // Turns the scale back into a slider position: (1.00 - 0.65) / 0.05 should be 7 but can
        // fall just short in floating point, and rounding keeps it from being cut to 6.
        _font->setValue(int(std::lround((s.fontScale - 0.65) / 0.05)));
        _refresh->setValue(int(std::lround(s.refreshMinutes)));
    }
    // Written only when different, because setText moves the cursor to the end, which would
    // disturb someone typing in the middle. The other two fields follow the same rule.
    if (_from->text() != s.dateFrom)
        _from->setText(s.dateFrom);
    if (_to->text() != s.dateTo)
        _to->setText(s.dateTo);
    if (_filter->text() != s.textFilter)
        _filter->setText(s.textFilter);
    _progressText->setText(QString::number(std::lround(s.minimumProgress)) + u'%');
    _fontText->setText(QString::number(std::lround(s.fontScale * 100)) + u'%');
    _refreshText->setText(vlTr(u"{p0} min"_s).replace(u"{p0}"_s, QString::number(std::lround(s.refreshMinutes))));
    _priority->rebuild(s.priority, priorityOptions());
    _priority->setEnabled(!s.loading && !s.busy);
    // One button serves both steps: while a pending card id is held, its text asks for
    // confirmation, and the click calls create() either way.
    _create->setText(s.pendingCardId ? vlTr(u"CONFIRMAR CRIAÇÃO"_s) : vlTr(u"CRIAR"_s));
    _create->setEnabled(!s.busy && !s.loading);
    _reload->setEnabled(!s.loading);
    _bar->setVisible(s.loading || s.busy);
    _banner->setVisible(s.error.has_value());
    if (s.error)
        _bannerText->setText(VelmoraErrorText::localize(*s.error));
    _empty->setVisible(!s.loading && s.templateCode.isEmpty());
    renderBoard();
}

// Builds a new board on each render instead of updating the old one, so no pointer to a column or
// tile may be kept across a render.
void KanbanScreen::renderBoard()
{
    const _KanbanScreenState &s = *_state;
    // Has no parent yet; the scroll area takes ownership in setWidget.
    auto *board = new QWidget;
    board->setObjectName(u"kanban-board"_s);
    _boardLayout = new QHBoxLayout(board);
    _boardLayout->setSpacing(12);
    _boardLayout->setAlignment(Qt::AlignLeft);
    for (const KanbanBoard &column : s.boards)
        if (!s.hidden.contains(column.id()))
            _boardLayout->addWidget(columnView(column)); // full height: a drop anywhere below the cards lands
    _boardLayout->addStretch();
    board->setVisible(!s.boards.isEmpty());
    // Both positions are read before the board is swapped and put back after, so a render does not
    // throw the user back to the top left.
    const int x = _scroll->horizontalScrollBar()->value();
    const int y = _scroll->verticalScrollBar()->value();
    _scroll->setWidget(board); // deletes the previous board
    _scroll->horizontalScrollBar()->setValue(x);
    _scroll->verticalScrollBar()->setValue(y);
}

QWidget *KanbanScreen::columnView(const KanbanBoard &column)
{
    const _KanbanScreenState &s = *_state;
    const double scale = s.fontScale;
    const QString id = column.id();
    const bool collapsed = s.collapsed.contains(id);
    auto *view = new KanbanColumnView(this, column);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(8, 8, 8, 8);
    if (collapsed)
        view->setFixedWidth(96);
    else {
        // The width follows the font scale so that lines keep about the same length: at 0.65 a
        // column is 208 wide, or 273 when widened. A collapsed one stays at 96 whatever the scale.
        view->setFixedWidth(int((s.wide.contains(id) ? 420 : 320) * scale));
        view->setMinimumHeight(296);
    }
    auto *strip = new QPushButton(view);
    strip->setObjectName(u"kanban-column-color-"_s + id);
    strip->setFixedHeight(12);
    strip->setToolTip(vlTr(u"Alterar cor da coluna"_s));
    strip->setStyleSheet(
        u"QPushButton { background:%1; border:none; border-radius:4px; }"_s.arg(colorCss(kanbanColor(column.color()))));
    strip->setEnabled(!s.busy && !s.loading);
    // The column is captured by copy, as the reference points into the state's list, which may
    // change before the click.
    connect(strip, &QPushButton::clicked, this, [this, column] { changeColor(column); });
    layout->addWidget(strip);
    const QList<KanbanCard> shown = s.displayCards(column);
    // The title counts the cards on show while hiding is on, otherwise the whole column. With 10
    // cards of which 3 are shown, it reads 3 or 10 before the slash.
    const qsizetype counted = s.hideNonMatching ? shown.size() : column.cards().size();
    auto *title =
        plainLabel(column.title() + u" ("_s + QString::number(counted) + u" / "_s + column.capacity() + u")"_s, view);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * scale);
    title->setFont(font);
    // In the narrow column a long title would wrap over many lines, so it is cut after two: with a
    // line spacing of 16 that is 34 pixels.
    if (collapsed)
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    layout->addWidget(title);
    auto *buttons = new QHBoxLayout;
    // The action is a template parameter since each lambda passed in has a type of its own.
    const auto button = [this, view, buttons](const QString &text, const QString &tip, auto action) {
        auto *b = new QToolButton(view);
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(false);
        connect(b, &QToolButton::clicked, this, action);
        buttons->addWidget(b);
    };
    // The actions below capture this pointer and the column's id, not the view, which the render
    // that follows may delete.
    _KanbanScreenState *st = _state;
    if (collapsed) {
        button(u"»"_s, vlTr(u"Expandir coluna"_s), [st, id] { st->toggle(st->collapsed, id); });
    } else {
        button(u"⇅"_s, vlTr(u"Inverter ordem dos cartões"_s), [st, id] { st->toggle(st->reversed, id); });
        button(u"↔"_s, vlTr(u"Ajustar largura"_s), [st, id] { st->toggle(st->wide, id); });
        button(u"✕"_s, vlTr(u"Esconder coluna"_s), [st, id] { st->hide(id); });
        button(u"↓"_s, vlTr(u"Primeiro para último"_s), [st, id] { st->rotate(id, 1); });
        button(u"↑"_s, vlTr(u"Último para primeiro"_s), [st, id] { st->rotate(id, -1); });
        buttons->addStretch();
        button(u"«"_s, vlTr(u"Recolher coluna"_s), [st, id] { st->toggle(st->collapsed, id); });
    }
    layout->addLayout(buttons);
    // A collapsed column builds no tiles, yet its view still takes drops.
    if (!collapsed) {
        if (shown.isEmpty())
            layout->addWidget(plainLabel(vlTr(u"Sem cartões"_s), view), 0, Qt::AlignHCenter);
        for (const KanbanCard &card : shown)
            layout->addWidget(tile(card, column));
    }
    layout->addStretch();
    return view;
}

QWidget *KanbanScreen::tile(const KanbanCard &card, const KanbanBoard &column)
{
    const _KanbanScreenState &s = *_state;
    const double scale = s.fontScale;
    // Used twice: the tile ignores taps when it is false, and the end of this method fades such a
    // tile.
    const bool matching = s.matches(card);
    auto *tile = new KanbanCardTile(this, card, matching);
    // Selecting by class name keeps the border off the labels and buttons inside the tile.
    tile->setStyleSheet(u"KanbanCardTile { background:white; border:1px solid #E0E3EA; border-radius:8px; }"_s);
    const QColor color = kanbanColor(card.text(u"color"));
    auto *layout = new QVBoxLayout(tile);
    // No side margins, so the coloured band reaches the tile's edges; the texts, the bar and the
    // bottom row each add their own 8 pixels.
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(4);
    auto *band = new QFrame(tile);
    band->setFixedHeight(30);
    band->setStyleSheet(
        u"background:%1; border-top-left-radius:8px; border-top-right-radius:8px;"_s.arg(colorCss(color)));
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(6, 4, 6, 4);
    bandRow->addWidget(new VlUserImage(card.image(), 22, card.label(), band));
    bandRow->addStretch();
    layout->addWidget(band);
    // Adds one wrapping text, scaled with the font. A maxLines of 0 sets no limit; the
    // description's 5 lines at a spacing of 16 allow 82 pixels, and the rest is cut off.
    const auto text = [tile, layout, scale](const QString &value, bool bold, int maxLines = 0) {
        auto *label = plainLabel(value, tile);
        label->setWordWrap(true);
        label->setContentsMargins(8, 0, 8, 0);
        QFont font = label->font();
        font.setBold(bold);
        font.setPointSizeF(font.pointSizeF() * scale);
        label->setFont(font);
        if (maxLines > 0) {
            const QFontMetrics metrics(font);
            label->setMaximumHeight(metrics.lineSpacing() * maxLines + 2);
        }
        layout->addWidget(label);
    };
    text(card.text(u"start_date") + u"  "_s + card.text(u"end_date"), true);
    text(vlTr(card.label()), true);
    text(card.text(u"description"), false, 5);
    auto *progress = new QProgressBar(tile);
    // Counts in tenths of a percent: a progress of 45.5 fills 455 of 1000, while the figure below
    // it is rounded to 46%.
    progress->setRange(0, 1000);
    progress->setValue(int(card.progress() * 10));
    progress->setTextVisible(false);
    progress->setFixedHeight(6);
    progress->setStyleSheet(u"QProgressBar { margin:0 8px; background:#ECEFF4; border:none; border-radius:3px; }"
                            "QProgressBar::chunk { background:%1; border-radius:3px; }"_s.arg(colorCss(color)));
    layout->addWidget(progress);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 0);
    if (card.locked()) {
        auto *lock = new QLabel(tile);
        lock->setPixmap(vlLineIcon(u"lock"_s).pixmap(16, 16));
        row->addWidget(lock);
    }
    row->addWidget(plainLabel(QString::number(std::lround(card.progress())) + u'%', tile));
    row->addStretch();
    // The destinations depend on the column, not on the card. With none, the tile gets no move
    // button.
    const QList<KanbanBoard> targets = s.allowedDestinations(column);
    if (!targets.isEmpty()) {
        auto *moveButton = new QToolButton(tile);
        moveButton->setObjectName(u"kanban-move"_s);
        moveButton->setText(u"⇢"_s);
        moveButton->setToolTip(vlTr(u"Mover cartão"_s));
        moveButton->setPopupMode(QToolButton::InstantPopup);
        moveButton->setEnabled(!s.busy);
        // The button does not own a menu given to setMenu, so the menu is made its child. Its
        // actions start the move from a zero timer, as a render would delete menu and button while
        // their own signal is still being handled.
        auto *menu = new QMenu(moveButton);
        for (const KanbanBoard &target : targets) {
            QAction *action = menu->addAction(vlTr(target.title()));
            connect(action, &QAction::triggered, this, [this, card, target] {
                QTimer::singleShot(0, this, [this, card, target] { moveCard(card, target); });
            });
        }
        moveButton->setMenu(menu);
        row->addWidget(moveButton);
    }
    auto *openButton = new QToolButton(tile);
    openButton->setObjectName(u"kanban-open"_s);
    openButton->setIcon(vlLineIcon(u"open-external"_s));
    openButton->setToolTip(vlTr(u"Abrir cartão"_s));
    // Deferred for the same reason as the menu's moves. The card is captured by copy, so it
    // outlives the tile.
    connect(openButton, &QToolButton::clicked, this,
            [this, card] { QTimer::singleShot(0, this, [this, card] { openCard(card); }); });
    row->addWidget(openButton);
    layout->addLayout(row);
    if (!matching) {
        auto *effect = new QGraphicsOpacityEffect(tile);
        effect->setOpacity(0.3);
        tile->setGraphicsEffect(effect);
    }
    return tile;
}
