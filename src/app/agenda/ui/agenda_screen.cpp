/*
 * Builds the agenda page's widgets over _AgendaScreenState and sends what the user does back to
 * it. The controls write straight into the state's fields through member pointers or call its
 * methods; the state's changed signal then leads to render(), which copies the state into the
 * lasting controls and builds the calendar part anew. The constructor also hands the state two
 * coroutines, one that pushes the quote page and one that runs the editor dialog. Tappable parts
 * of the calendar put their action off by one event loop turn, because that action may end in the
 * rebuild that removes them. Nothing is loaded by construction alone: start() has to follow it, as
 * the workspace route does.
 */
#include "agenda/ui/agenda_screen.h"

#include "agenda/ui/agenda_editor.h"
#include "documents/debt_selection.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_date_dialog.h"
#include "foundation/ui/vl_flow_layout.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_navigator.h"
#include "foundation/ui/vl_outside_choices.h"
#include "foundation/ui/vl_page_bar.h"
#include "workspace/screen_factories.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// One factory for the whole process, made on first use, so it can be set before any screen exists.
// It is empty until setQuotePageFactory runs, and the quote opener checks for that before calling
// it.
AgendaScreen::QuotePageFactory &quotePageFactory()
{
    static AgendaScreen::QuotePageFactory factory;
    return factory;
}

// Colours today's date in the month and week cells.
const QColor accent = _AgendaScreenState::defaultColor;

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    // An event's title and details are the server's: a few lines of outside text.
    auto *label = new QLabel(vlOutsideLines(text, 3), parent);
    // QLabel guesses the format by default and would render a title holding markup as rich text;
    // this shows the characters as they came.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Gives the source text in UTF-8, not the translation: the caller turns it into a QString and
// passes it through vlTr. The switch has no default, so a compiler can warn when a view is added
// without a label here.
const char *viewLabel(_AgendaView view)
{
    switch (view) {
    case _AgendaView::month:
        return "Mês";
    case _AgendaView::week:
        return "Semana";
    case _AgendaView::day:
        return "Dia";
    case _AgendaView::agenda:
        break;
    }
    // The list of appointments: not the agenda screen's own word.
    return "Agenda (lista)";
}
} // namespace

_AgendaTapTarget::_AgendaTapTarget(std::function<void()> action, QWidget *parent)
    : QFrame(parent), _action(std::move(action))
{
    setCursor(Qt::PointingHandCursor);
}

// The target is the timer's context, so a tap still waiting when the target is destroyed is
// dropped. The lambda carries its own copy of the action and does not read the member when it
// runs.
void _AgendaTapTarget::tap()
{
    // Deferred: the action may rebuild the view this target belongs to.
    QTimer::singleShot(0, this, [action = _action] { action(); });
}

void _AgendaTapTarget::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the rectangle counts as a change of mind and does nothing. Accepting the
    // event matters where targets are nested: an event tile sits inside an hour row, and without
    // it the same release would go on to the row and open a new appointment as well.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

// The state comes first because filter() and dateField() bind to its fields. The closing render()
// comes last because it uses the date fields, buttons, labels and stack without checking them for
// null.
AgendaScreen::AgendaScreen(VelmoraService *service, VelmoraSession session, QWidget *parent)
    : QWidget(parent), _state(new _AgendaScreenState(service, std::move(session), this))
{
    setObjectName(u"agenda-screen"_s);
    // The text is translated with its placeholder still in it and the company filled in
    // afterwards, so the lookup key is the same for every company.
    const VlPageBar page = vlPageBar(
        this, vlTr(u"Agenda · {p0}"_s).replace(u"{p0}"_s, vlOutsideValue(_state->session().companyDescription())),
        QMargins(16, 12, 16, 12));
    page.title->setTextFormat(Qt::PlainText);
    connect(page.back, &QToolButton::clicked, this, [this] {
        _state->close();
        Q_EMIT closed();
    });

    auto *toolbar = new QWidget(this);
    auto *flow = new VlFlowLayout(toolbar, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    // The second argument is a key, not a caption: lookupsOf() is asked for it and it becomes part
    // of the box's object name. Keep the spelling, including the missing accents in "Posicao", in
    // step with the state.
    flow->addWidget(filter(vlFieldSource(VlField::Status), u"Estado"_s, &_AgendaScreenState::stateFilter));
    flow->addWidget(filter(vlFieldSource(VlField::Position), u"Posicao"_s, &_AgendaScreenState::positionFilter));
    flow->addWidget(
        filter(vlFieldSource(VlField::AppointmentStaff), u"Atendente"_s, &_AgendaScreenState::attendantFilter));
    _from = dateField(u"De"_s, &_AgendaScreenState::fromText);
    _from->setObjectName(u"agenda-from"_s);
    // dateField() returns the edit itself; the caption and the calendar button sit beside it in a
    // holder, and it is the holder that goes into the toolbar.
    flow->addWidget(_from->parentWidget());
    _to = dateField(u"Até"_s, &_AgendaScreenState::toText);
    _to->setObjectName(u"agenda-to"_s);
    flow->addWidget(_to->parentWidget());
    _search = new QLineEdit(toolbar);
    _search->setObjectName(u"agenda-search"_s);
    _search->setPlaceholderText(vlTr(u"Pesquisa"_s));
    _search->setMinimumSize(200, 40);
    _search->addAction(vlLineIcon(u"search"_s), QLineEdit::LeadingPosition);
    connect(_search, &QLineEdit::textEdited, this, [this](const QString &text) { _state->searchText = text; });
    flow->addWidget(_search);
    _searchButton = new QPushButton(vlTr(u"Pesquisar"_s), toolbar);
    _searchButton->setObjectName(u"agenda-search-button"_s);
    _searchButton->setMinimumHeight(40);
    // The filter, date and search controls only store their values; this button is what asks the
    // state to load with them.
    connect(_searchButton, &QPushButton::clicked, this, [this] { vlDetach(_state->load()); });
    flow->addWidget(_searchButton);
    page.column->addWidget(toolbar);

    auto *nav = new QHBoxLayout;
    nav->setSpacing(8);
    auto *previous = new QToolButton(this);
    previous->setObjectName(u"agenda-previous"_s);
    previous->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    previous->setToolTip(vlTr(u"Anterior"_s));
    previous->setMinimumSize(40, 40);
    connect(previous, &QToolButton::clicked, this, [this] { _state->shift(-1); });
    auto *next = new QToolButton(this);
    next->setObjectName(u"agenda-next"_s);
    next->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    next->setToolTip(vlTr(u"Seguinte"_s));
    next->setMinimumSize(40, 40);
    connect(next, &QToolButton::clicked, this, [this] { _state->shift(1); });
    auto *today = new QPushButton(vlTr(u"Hoje"_s), this);
    today->setObjectName(u"agenda-today"_s);
    today->setMinimumHeight(40);
    connect(today, &QPushButton::clicked, this, [this] { _state->goToday(); });
    _period = plainLabel(QString(), this);
    _period->setObjectName(u"agenda-period"_s);
    _period->setStyleSheet(u"font-size:17px; font-weight:600; padding:0 8px;"_s);
    nav->addWidget(previous);
    nav->addWidget(next);
    nav->addWidget(today);
    nav->addWidget(_period, 1);
    // The order has to follow the numeric values of _AgendaView, since render() checks the chip
    // whose position equals int(view). A new view needs its place both here and in the enum.
    for (_AgendaView view : {_AgendaView::month, _AgendaView::week, _AgendaView::day, _AgendaView::agenda}) {
        auto *chip = new QPushButton(vlTr(QString::fromUtf8(viewLabel(view))), this);
        chip->setObjectName(u"agenda-view-"_s + QString::number(int(view)));
        chip->setCheckable(true);
        chip->setMinimumHeight(36);
        chip->setStyleSheet(u"QPushButton { background:white; color:#08758A; border:1px solid #9bbfc6;"
                            " border-radius:16px; padding:0 14px; }"
                            "QPushButton:checked { background:#08758A; color:white; border-color:#08758A; }"_s);
        connect(chip, &QPushButton::clicked, this, [this, view] { _state->changeView(view); });
        _chips.append(chip);
        nav->addWidget(chip);
    }
    _add = new QToolButton(this);
    _add->setObjectName(u"agenda-add"_s);
    _add->setText(u"+"_s);
    _add->setToolTip(vlTr(u"Nova marcação"_s));
    _add->setMinimumSize(44, 44);
    _add->setStyleSheet(u"QToolButton { background:#08758A; color:white; font-size:22px; border-radius:22px; }"
                        "QToolButton:disabled { background:#9bbfc6; }"_s);
    // No hour was tapped here, so the slot is the start of the focused day; an hour row of the day
    // view gives its own hour instead.
    connect(_add, &QToolButton::clicked, this, [this] { open(std::nullopt, _state->focused.startOfDay()); });
    nav->addWidget(_add);
    page.column->addLayout(nav);

    _error = plainLabel(QString(), this);
    _error->setObjectName(u"agenda-error"_s);
    _error->setWordWrap(true);
    _error->setStyleSheet(u"color:#B3261E;"_s);
    page.column->addWidget(_error);

    // The stack holds the busy page for good, while the calendar page is added and taken out by
    // render().
    _body = new QStackedWidget(this);
    _progress = new QWidget(_body);
    auto *progressBox = new QVBoxLayout(_progress);
    progressBox->addWidget(new VlBusyRing(_progress), 0, Qt::AlignCenter);
    _body->addWidget(_progress);
    page.column->addWidget(_body, 1);

    // The state may call this when the screen is already gone, hence the QPointer. Everything
    // needed from the screen is read before the wait, so nothing touches it after the page is
    // closed. With no navigator, no factory or no page, the opener simply ends.
    _state->setQuoteOpener([self = QPointer<AgendaScreen>(this)](QString documento) -> QCoro::Task<> {
        VlNavigator *navigator = self ? VlNavigator::of(self) : nullptr;
        if (!navigator || !quotePageFactory())
            co_return;
        QWidget *quote = quotePageFactory()(self->_state->service(), self->_state->session(), documento);
        if (!quote)
            co_return;
        auto pushing = navigator->push(quote);
        co_await std::move(pushing);
    });
    // A screen that is gone gives the same empty result as a dismissed editor, so the state sees
    // neither a save nor a "Fechar".
    _state->setEditorRunner([self = QPointer<AgendaScreen>(this)](VelmoraRows lookups,
                                                                  std::optional<VelmoraRow> appointment,
                                                                  QDateTime slot) -> QCoro::Task<std::optional<bool>> {
        if (!self)
            co_return std::nullopt;
        auto running = _AgendaEditor::run(self, self->_state->service(), self->_state->session(), std::move(lookups),
                                          std::move(appointment), std::move(slot));
        co_return co_await std::move(running);
    });
    connect(_state, &_AgendaScreenState::changed, this, &AgendaScreen::scheduleRender);
    connect(_state, &_AgendaScreenState::revealFirstDayEvent, this, &AgendaScreen::reveal);
    // Called directly, not through the scheduler, so the filters, dates and chips are filled
    // before the page is first shown.
    render();
}

AgendaScreen::~AgendaScreen()
{
    // The screen can be destroyed without its back button being used, so the state is closed here
    // too. After the back button this is a second call, which close() has to accept.
    _state->close();
}

void AgendaScreen::setQuotePageFactory(QuotePageFactory quotePage)
{
    quotePageFactory() = std::move(quotePage);
}

void AgendaScreen::installWorkspaceRoute(QuotePageFactory quotePage)
{
    setQuotePageFactory(std::move(quotePage));
    // Each opening of the agenda makes a new screen and a route around it. A missing session
    // becomes a default one, since the constructor takes a value and not an optional.
    WorkspaceScreenFactories::setScreen(WorkspaceScreenKind::Agenda, [](const WorkspaceScreenArgs &args) {
        auto *screen = new AgendaScreen(args.service, args.session.value_or(VelmoraSession()));
        auto *route = new WorkspaceRoute(screen);
        connect(screen, &AgendaScreen::closed, route, [route] { route->finish(); });
        // Started only after closed is connected, so the route cannot miss a signal sent during
        // the first load.
        screen->start();
        return route;
    });
}

void AgendaScreen::start()
{
    vlDetach(_state->prepare());
}

// Builds a caption and combo box for one filter. The member pointer lets one function serve every
// filter: the handler below writes through it, and render() reads the same field through the entry
// kept in _filters.
QWidget *AgendaScreen::filter(const QString &label, const QString &kind, QString _AgendaScreenState::*target)
{
    auto *holder = new QWidget(this);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *caption = plainLabel(QString(), holder);
    caption->setText(vlLabelOn(caption, label));
    row->addWidget(caption);
    auto *box = new QComboBox(holder);
    row->addWidget(box);
    box->setObjectName(u"agenda-filter-"_s + kind);
    box->setToolTip(vlTr(label));
    box->setMinimumSize(150, 40);
    box->setMaximumWidth(240);
    box->setPlaceholderText(vlTr(label));
    connect(box, &QComboBox::activated, this, [this, box, target](int index) {
        const QString value = box->itemData(index).toString();
        _state->*target = value.isEmpty() ? u"%"_s : value;
    });
    _filters.append({box, kind, target});
    return holder;
}

// Builds caption, edit and calendar button for one end of the range and returns the edit. The text
// is stored as typed, on each keystroke and without parsing, so the state's field can hold a
// half-written date.
QLineEdit *AgendaScreen::dateField(const QString &label, QString _AgendaScreenState::*target)
{
    auto *holder = new QWidget(this);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(plainLabel(vlTr(label), holder));
    auto *field = new QLineEdit(_state->*target, holder);
    field->setFixedWidth(120);
    field->setMinimumHeight(40);
    // textEdited is not sent for setText(), so render() can put the state's text back without this
    // handler running.
    connect(field, &QLineEdit::textEdited, this, [this, target](const QString &text) { _state->*target = text; });
    row->addWidget(field);
    auto *pick = new QToolButton(holder);
    // Made from the untranslated label, so the object name stays the same in every language.
    pick->setObjectName(u"agenda-pick-"_s + label);
    pick->setIcon(vlLineIcon(u"calendar"_s));
    pick->setToolTip(vlTr(u"Escolher {p0}"_s).replace(u"{p0}"_s, vlTr(label)));
    pick->setMinimumSize(40, 40);
    connect(pick, &QToolButton::clicked, this, [this, target] { vlDetach(pickDate(target)); });
    row->addWidget(pick);
    return field;
}

// Opens the date dialog on the typed date if it can be parsed and on today if not, then writes the
// choice back in the state's own text form and shows it. It does not load anything: the new range
// waits for the search button.
QCoro::Task<> AgendaScreen::pickDate(QString _AgendaScreenState::*target)
{
    QPointer<AgendaScreen> self(this);
    const auto given = debtParseDate(_state->*target);
    auto picking = VlDateDialog::pick(this, given ? given->date() : VlClock::current().today(), QDate(1900, 1, 1),
                                      QDate(2100, 1, 1));
    const std::optional<QDate> picked = co_await std::move(picking);
    // The screen may have been destroyed while the dialog was open, so from here on only self is
    // used. A cancelled dialog leaves the typed text as it was.
    if (!self || !picked)
        co_return;
    self->_state->*target = _AgendaScreenState::dateText(*picked);
    self->render();
}

// An existing event comes without a slot; a free place on the calendar comes with a slot and no
// event.
void AgendaScreen::open(const std::optional<VelmoraRow> &event, const std::optional<QDateTime> &slot)
{
    vlDetach(_state->openEditor(event, slot));
}

void AgendaScreen::scheduleRender()
{
    _render.request();
}

// Copies the whole state into the widgets. The calendar is thrown away and rebuilt each time, so
// no pointer to a widget inside it may be kept from one render to the next, and its scroll
// position starts over. While loading there is no calendar at all, and calendarWidget() and
// hourList() return null.
void AgendaScreen::render()
{
    const bool loading = _state->loading;
    for (const Filter &filter : std::as_const(_filters)) {
        QComboBox *box = filter.box;
        const QString current = _state->*filter.target;
        // Clearing and refilling the box would send change signals for values nobody picked.
        const QSignalBlocker block(box);
        box->clear();
        box->addItem(vlTr(u"<Todos>"_s), u"%"_s);
        for (const VelmoraRow &row : _state->lookupsOf(filter.kind))
            VlOutsideChoices::add(box, row.value(u"Description"), row.value(u"Code"), 200);
        const int index = box->findData(current);
        box->setCurrentIndex(index > 0 ? index : 0);
        box->setEnabled(!loading);
    }
    // Set only when it differs, because setText() moves the cursor to the end and would disturb
    // someone typing in the middle of a date.
    if (_from->text() != _state->fromText)
        _from->setText(_state->fromText);
    if (_to->text() != _state->toText)
        _to->setText(_state->toText);
    _searchButton->setEnabled(!loading);
    _add->setEnabled(!loading);
    _period->setText(_state->periodTitle());
    for (int i = 0; i < _chips.size(); ++i)
        _chips.at(i)->setChecked(int(_state->view) == i);
    _error->setVisible(_state->error.has_value());
    _error->setText(_state->error.value_or(QString()));

    // removeWidget() only takes the page out of the stack, so it is deleted separately, and later,
    // to let events already on their way to it finish. _hours points inside the same page and is
    // cleared with it; otherwise reveal() could reach a deleted scroll area.
    if (_calendar) {
        _body->removeWidget(_calendar);
        _calendar->deleteLater();
        _calendar = nullptr;
        _hours = nullptr;
    }
    if (loading) {
        _body->setCurrentWidget(_progress);
        return;
    }
    _calendar = calendar();
    _body->addWidget(_calendar);
    _body->setCurrentWidget(_calendar);
}

// Builds the page for the current view in one of three shapes: a list of all loaded events, 24
// hour rows for one day, or a grid of day cells for week and month. Only the day view sets _hours,
// which is how reveal() knows there is something to scroll.
QWidget *AgendaScreen::calendar()
{
    auto *holder = new QWidget(_body);
    holder->setObjectName(u"agenda-calendar"_s);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    const _AgendaView view = _state->view;
    if (view == _AgendaView::agenda) {
        // Only the list needs an empty message; the other views still draw their hours and days,
        // which can be tapped to go on.
        if (_state->events.isEmpty()) {
            column->addWidget(plainLabel(vlTr(u"Sem eventos neste período."_s), holder), 1, Qt::AlignCenter);
            return holder;
        }
        auto *scroll = new QScrollArea(holder);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *list = new QWidget(scroll);
        auto *rows = new QVBoxLayout(list);
        for (const VelmoraRow &event : std::as_const(_state->events))
            rows->addWidget(eventTile(event));
        // Takes up the spare height, so a few tiles stay at the top instead of spreading over the
        // page.
        rows->addStretch(1);
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
        return holder;
    }
    if (view == _AgendaView::day) {
        const QDate day = _state->focused;
        auto *header = plainLabel(PosLocaleController::effectiveLocale().toString(day, QLocale::ShortFormat), holder);
        header->setStyleSheet(u"font-weight:600; padding:4px 0;"_s);
        column->addWidget(header);
        _hours = new QScrollArea(holder);
        _hours->setObjectName(u"agenda-hours"_s);
        _hours->setWidgetResizable(true);
        _hours->setFrameShape(QFrame::NoFrame);
        auto *list = new QWidget(_hours);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        // Fetched once for the day and then sorted into the hours by the inner loop.
        const VelmoraRows events = _state->onDay(day);
        for (int hour = 0; hour < 24; ++hour) {
            auto *row =
                new _AgendaTapTarget([this, day, hour] { open(std::nullopt, QDateTime(day, QTime(hour, 0))); }, list);
            row->setObjectName(u"agenda-hour-%1"_s.arg(hour));
            row->setMinimumHeight(_AgendaScreenState::hourRowHeight);
            // The selector names the row, so the border is not inherited by the labels and tiles
            // inside it.
            row->setStyleSheet(u"#%1 { border-bottom:1px solid #e3e3e3; }"_s.arg(row->objectName()));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(6, 4, 6, 4);
            auto *time = plainLabel(u"%1:00"_s.arg(hour, 2, 10, QChar(u'0')), row);
            time->setFixedWidth(56);
            time->setAlignment(Qt::AlignTop | Qt::AlignLeft);
            line->addWidget(time);
            auto *tiles = new QVBoxLayout;
            // An event goes into the row of its starting hour whatever the minutes: 14:35 lands in
            // the 14:00 row. The date is read without a check, so onDay() must return only events
            // that have one.
            for (const VelmoraRow &event : events)
                if (_AgendaScreenState::eventDate(event)->time().hour() == hour)
                    tiles->addWidget(eventTile(event));
            line->addLayout(tiles, 1);
            rows->addWidget(row);
        }
        _hours->setWidget(list);
        column->addWidget(_hours, 1);
        return holder;
    }
    const bool month = view == _AgendaView::month;
    auto *scroll = new QScrollArea(holder);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *grid = new QWidget(scroll);
    auto *cells = new QGridLayout(grid);
    cells->setSpacing(4);
    const QList<QDate> days = _state->gridDays();
    // Seven days to a row: index 9 goes to row 1, column 2. Month cells show up to 2 events and
    // are at least 95 pixels high, week cells up to 5 and 180.
    for (int i = 0; i < days.size(); ++i)
        cells->addWidget(dayCell(days.at(i), month ? 2 : 5, month ? 95 : 180), i / 7, i % 7);
    // Equal stretch shares spare width evenly, so days without events are not squeezed by full
    // ones.
    for (int c = 0; c < 7; ++c)
        cells->setColumnStretch(c, 1);
    scroll->setWidget(grid);
    column->addWidget(scroll, 1);
    return holder;
}

// Builds one day of the grid: the date, up to the given number of events, and a count of the rest.
// A tap on an event opens it, and a tap elsewhere in the cell goes to that day's view. The cell
// has no parent until the grid layout takes it in.
QWidget *AgendaScreen::dayCell(const QDate &date, int shown, int minimumHeight)
{
    auto *cell = new _AgendaTapTarget(
        [this, date] {
            // The date is set before the view changes, so the day view opens on the tapped day and
            // not on the one focused earlier.
            _state->focused = date;
            _state->changeView(_AgendaView::day);
        },
        nullptr);
    cell->setObjectName(u"agenda-day-"_s + _AgendaScreenState::dateText(date));
    cell->setMinimumHeight(minimumHeight);
    cell->setStyleSheet(
        u"#%1 { background:white; border:1px solid #e3e3e3; border-radius:6px; }"_s.arg(cell->objectName()));
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(3);
    auto *label = plainLabel(PosLocaleController::effectiveLocale().toString(date, QLocale::ShortFormat), cell);
    const bool today = date == VlClock::current().today();
    label->setStyleSheet(u"font-weight:700; color:%1;"_s.arg(today ? accent.name() : u"#1f1f1f"_s));
    column->addWidget(label);
    const VelmoraRows events = _state->onDay(date);
    for (int i = 0; i < events.size() && i < shown; ++i)
        column->addWidget(eventBlock(events.at(i), cell));
    // Six events in a month cell show two blocks and "+4".
    if (events.size() > shown) {
        auto *more = plainLabel(u"+%1"_s.arg(events.size() - shown), cell);
        more->setObjectName(u"agenda-more"_s);
        column->addWidget(more);
    }
    column->addStretch(1);
    return cell;
}

// The small form of an event for the grid cells. The action holds its own copy of the row, so it
// does not depend on the state's list staying as it is.
QWidget *AgendaScreen::eventBlock(const VelmoraRow &event, QWidget *parent)
{
    auto *block = new _AgendaTapTarget([this, event] { open(event); }, parent);
    block->setObjectName(u"agenda-event"_s);
    QColor tint = _AgendaScreenState::eventColor(event);
    tint.setAlphaF(0.15f);
    // HexArgb keeps the transparency set above; the plain name() would drop it and paint the full
    // colour behind the text.
    block->setStyleSheet(u"#agenda-event { background:%1; border-radius:4px; }"_s.arg(tint.name(QColor::HexArgb)));
    auto *box = new QVBoxLayout(block);
    box->setContentsMargins(4, 2, 4, 2);
    auto *title = plainLabel(_AgendaScreenState::eventTitle(event), block);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2);
    title->setStyleSheet(u"font-size:12px;"_s);
    box->addWidget(title);
    return block;
}

// The larger form, for the list and the hour rows, with the event's colour as a bar on the left.
// It is made without a parent and gets one from the layout it is added to, so every caller has to
// add it to one.
QWidget *AgendaScreen::eventTile(const VelmoraRow &event)
{
    auto *tile = new _AgendaTapTarget([this, event] { open(event); }, nullptr);
    tile->setObjectName(u"agenda-tile"_s);
    tile->setStyleSheet(u"#agenda-tile { background:white; border:1px solid #e3e3e3; border-radius:6px; }"_s);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 8, 0);
    auto *bar = new QWidget(tile);
    bar->setFixedWidth(5);
    bar->setStyleSheet(u"background:%1;"_s.arg(_AgendaScreenState::eventColor(event).name()));
    row->addWidget(bar);
    auto *text = new QVBoxLayout;
    text->setContentsMargins(4, 6, 0, 6);
    auto *title = plainLabel(_AgendaScreenState::eventTitle(event), tile);
    title->setObjectName(u"agenda-tile-title"_s);
    title->setStyleSheet(u"font-weight:600;"_s);
    title->setWordWrap(true);
    auto *subtitle = plainLabel(_AgendaScreenState::eventSubtitle(event), tile);
    subtitle->setObjectName(u"agenda-tile-subtitle"_s);
    subtitle->setStyleSheet(u"color:#5f6368;"_s);
    text->addWidget(title);
    text->addWidget(subtitle);
    row->addLayout(text, 1);
    return tile;
}

// Scrolls the day view to the offset the state gives. The offset is read at once but used a turn
// later, when the new calendar can be in place. By then the screen may be gone or closed, a newer
// generation may have begun or the view may have changed, and in each case the scroll is dropped.
void AgendaScreen::reveal(int generation)
{
    const int offset = _state->revealOffset();
    QTimer::singleShot(0, this, [self = QPointer<AgendaScreen>(this), generation, offset] {
        if (!self || self->_state->isClosed() || self->_state->generation != generation ||
            self->_state->view != _AgendaView::day || !self->_hours || !self->_hours->isVisible())
            return;
        // A list just built may not have been laid out yet, which would leave the scroll bar's
        // maximum too small and hold the scroll near the top. Giving it its full height first
        // makes the range right.
        if (QWidget *list = self->_hours->widget())
            list->resize(self->_hours->viewport()->width(), list->sizeHint().height());
        QScrollBar *bar = self->_hours->verticalScrollBar();
        // An offset near the end of the day stops at the last position: 1200 with a maximum of 900
        // becomes 900.
        bar->setValue(std::clamp(offset, 0, bar->maximum()));
    });
}
