/*
 * Holds what the agenda screen shows and turns the user's steps into service calls. The range,
 * filter and search texts feed load(), whose reply becomes the events that the day, grid and title
 * methods read. shift() is the common path for moving, changing view and returning to today: it
 * writes a new range and starts a load. Replies arrive after a wait, so each wait is followed by a
 * check that the object still exists and is not closed before its state is touched. prepare() has
 * to run first, since it fills the lookups handed to the editor.
 */
#include "agenda/agenda_screen_state.h"

#include "documents/debt_selection.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"

#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Kept as source text; vlTr() translates it at the moment the error is set.
const auto invalidRangeText = u"Indique um intervalo de datas válido."_s;

// A date field's text as a day; nothing when it does not read as an ISO 8601 date.
std::optional<QDate> dayOf(const QString &text)
{
    const auto moment = debtParseDate(text);
    if (!moment)
        return std::nullopt;
    return moment->date();
}

std::optional<QDateTime> momentOf(const QString &text)
{
    // Works on a copy in which the first blank becomes the ISO "T", so a value with a blank
    // between day and time reaches the parser in the same form as one written with "T".
    QString t = text;
    const qsizetype blank = t.indexOf(u' ');
    if (blank >= 0)
        t[blank] = u'T';
    auto moment = debtParseDate(t);
    if (!moment)
        return std::nullopt;
    // A time with an offset is shown in the device's time, as the agenda's own times are.
    if (moment->timeSpec() != Qt::LocalTime)
        moment = moment->toLocalTime();
    return moment;
}

// Qt numbers Monday 1 to Sunday 7, so a Wednesday (3) moves back 2 days, a Sunday (7) moves back 6
// and a Monday stays.
QDate mondayOf(const QDate &date)
{
    return date.addDays(1 - date.dayOfWeek());
}
} // namespace

// Starts with today as a one-day range, matching the default day view. Nothing is requested here;
// the first service call is made by prepare().
_AgendaScreenState::_AgendaScreenState(VelmoraService *service, VelmoraSession session, QObject *parent)
    : QObject(parent), _service(service), _session(std::move(session))
{
    focused = VlClock::current().today();
    fromText = dateText(focused);
    toText = fromText;
}

_AgendaScreenState::~_AgendaScreenState() = default;

QString _AgendaScreenState::dateText(const QDate &date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

// Raising the generation as well as setting the flag makes a waiting load fail both of its checks,
// so its reply changes nothing and emits nothing.
void _AgendaScreenState::close()
{
    _closed = true;
    ++generation;
}

// Loads the lookups, then the events. If the lookups fail, the error is shown and no event load is
// started.
QCoro::Task<> _AgendaScreenState::prepare()
{
    QPointer<_AgendaScreenState> self(this);
    try {
        // Thrown inside the try, so a missing service takes the same path to the error text as a
        // failed call.
        if (!_service)
            throw VelmoraException::connection();
        auto reading = _service->execute(_session, u"Agenda.Lookup"_s);
        VelmoraRows rows = co_await std::move(reading);
        if (!self || self->_closed)
            co_return;
        // No changed() here: load() emits it on each of its paths, including the one for an
        // invalid range.
        self->lookups = std::move(rows);
    } catch (...) {
        if (!self || self->_closed)
            co_return;
        self->loading = false;
        self->error = VelmoraErrorText::forDisplay(std::current_exception());
        Q_EMIT self->changed();
        co_return;
    }
    // Stands after the try block because load() turns its own service failures into the error
    // text.
    auto first = self->load();
    co_await std::move(first);
}

QCoro::Task<> _AgendaScreenState::load()
{
    const auto from = dayOf(fromText);
    const auto to = dayOf(toText);
    // Both ends must read as dates and be in order; equal ends are valid and mean a single day.
    if (!from || !to || *from > *to) {
        error = vlTr(invalidRangeText);
        Q_EMIT changed();
        co_return;
    }
    // Each load keeps its own number. If load 4 is still waiting when load 5 starts, the
    // generation is 5, so the reply or failure of load 4 is ignored and cannot overwrite newer
    // events.
    const int kept = ++generation;
    loading = true;
    error.reset();
    // Emptied before the wait, so the previous range's events are not shown under the new dates
    // while the reply is pending.
    events.clear();
    Q_EMIT changed();
    QPointer<_AgendaScreenState> self(this);
    const auto current = [self, kept] { return self && !self->_closed && self->generation == kept; };
    try {
        if (!_service)
            throw VelmoraException::connection();
        // Built before the wait, so the request carries the texts as they were when the load
        // started. The two dates go out as typed, not reformatted.
        const VelmoraFields fields{
            {u"Incluir_Orcamentos"_s, u"1"_s},    {u"Data_Inicio"_s, fromText},   {u"Data_Fim"_s, toText},
            {u"Estado"_s, stateFilter},           {u"Posicao"_s, positionFilter}, {u"Atendente"_s, attendantFilter},
            {u"Pesquisa"_s, searchText.trimmed()}};
        auto reading = _service->execute(_session, u"Agenda.Query"_s, VelmoraExecuteOptions().withFields(fields));
        VelmoraRows rows = co_await std::move(reading);
        if (!current())
            co_return;
        self->events = std::move(rows);
        self->loading = false;
        // Uses the start day read before the wait, so a date text edited meanwhile has no effect
        // here. It also replaces the date that shift() had focused: after a month step the focus
        // is the 1st, after a week step the Monday.
        self->focused = *from;
        Q_EMIT self->changed();
        // Emitted after changed(), so directly connected views already know the new events when
        // they are asked to scroll.
        Q_EMIT self->revealFirstDayEvent(kept);
    } catch (...) {
        if (!current())
            co_return;
        self->loading = false;
        self->error = VelmoraErrorText::forDisplay(std::current_exception());
        Q_EMIT self->changed();
    }
}

// A delta of 0 keeps the focused date and only recomputes the range for the current view. The
// range texts must be written before load(), which reads them.
void _AgendaScreenState::shift(int delta)
{
    QDate next = focused;
    QDate first;
    QDate last;
    switch (view) {
    case _AgendaView::month:
        // addMonths keeps the day, or the month's last day when the day does not exist there.
        next = focused.addMonths(delta);
        first = QDate(next.year(), next.month(), 1);
        last = QDate(next.year(), next.month(), next.daysInMonth());
        break;
    case _AgendaView::week:
    case _AgendaView::agenda:
        next = focused.addDays(7 * delta);
        // The range is the whole Monday to Sunday week around the new date, so a Thursday moved by
        // +1 gives the next week's Monday to Sunday.
        first = mondayOf(next);
        last = first.addDays(6);
        break;
    case _AgendaView::day:
        next = focused.addDays(delta);
        first = next;
        last = next;
        break;
    }
    fromText = dateText(first);
    toText = dateText(last);
    focused = next;
    vlDetach(load());
}

void _AgendaScreenState::changeView(_AgendaView to)
{
    view = to;
    shift(0);
}

void _AgendaScreenState::goToday()
{
    focused = VlClock::current().today();
    shift(0);
}

VelmoraRows _AgendaScreenState::lookupsOf(const QString &kind) const
{
    VelmoraRows rows;
    for (const VelmoraRow &row : lookups)
        if (row.value(u"Kind") == kind)
            rows.append(row);
    return rows;
}

// Goes by the start only: an event running past midnight is listed on its first day, and one
// without a readable start on no day.
VelmoraRows _AgendaScreenState::onDay(const QDate &date) const
{
    VelmoraRows rows;
    for (const VelmoraRow &event : events) {
        const auto start = eventDate(event);
        if (start && start->date() == date)
            rows.append(event);
    }
    return rows;
}

std::optional<QDateTime> _AgendaScreenState::eventDate(const VelmoraRow &event)
{
    return momentOf(event.value(u"Inicio"));
}

std::optional<QDateTime> _AgendaScreenState::eventEnd(const VelmoraRow &event)
{
    return momentOf(event.value(u"Fim"));
}

bool _AgendaScreenState::isQuote(const VelmoraRow &event)
{
    return event.value(u"Origem") == "Quote"_L1;
}

QString _AgendaScreenState::eventTitle(const VelmoraRow &event)
{
    if (!isQuote(event))
        return event.contains(u"Nome") ? event.value(u"Nome") : vlTr(u"Sem descrição"_s);
    // A quote without a document number shows its Documento key instead. With type "ORC", series
    // "A", no number and key "15", the title begins "Orçamento ORC A/15" and goes on with the
    // closed or editing state and the customer.
    const QString numero = event.value(u"Numero_Documento");
    return vlTr(u"Orçamento"_s) + u' ' + event.value(u"Tipo_Documento") + u' ' + event.value(u"Serie") + u'/' +
           (numero.isEmpty() ? event.value(u"Documento") : numero) + u" · "_s +
           (event.value(u"Fechado") == "1"_L1 ? vlTr(u"Fechado"_s) : vlTr(u"Em edição"_s)) + u" · "_s +
           event.value(u"Cliente");
}

// Takes six hex digits with or without "#"; other text, such as a three-digit colour, gives the
// default. For "#08758A" the digits are read as 0x08758A and the top byte is set to FF, which
// makes the colour opaque.
QColor _AgendaScreenState::eventColor(const VelmoraRow &event)
{
    static const QRegularExpression hex(u"^[0-9a-fA-F]{6}$"_s);
    QString text = event.value(u"Cor");
    const qsizetype hash = text.indexOf(u'#');
    if (hash >= 0)
        text.remove(hash, 1);
    if (!hex.match(text).hasMatch())
        return defaultColor;
    return QColor::fromRgba(0xFF000000u | text.toUInt(nullptr, 16));
}

QString _AgendaScreenState::eventSubtitle(const VelmoraRow &event)
{
    if (isQuote(event))
        return vlTr(u"Apenas consulta"_s);
    const auto start = eventDate(event);
    if (!start)
        return {};
    QString text = start->toString(u"HH:mm"_s);
    if (const auto end = eventEnd(event))
        text += u"–"_s + end->toString(u"HH:mm"_s);
    return text;
}

QString _AgendaScreenState::periodTitle() const
{
    const QLocale locale = PosLocaleController::effectiveLocale();
    switch (view) {
    case _AgendaView::month:
        return locale.standaloneMonthName(focused.month()) + u' ' + QString::number(focused.year());
    case _AgendaView::week:
        // The placeholder is filled after translation, so each language can put the date where it
        // needs it.
        return vlTr(u"Semana de {p0}"_s).replace(u"{p0}"_s, dateText(mondayOf(focused)));
    case _AgendaView::day:
        return locale.toString(focused, QLocale::LongFormat);
    case _AgendaView::agenda:
        break;
    }
    return fromText + u" – "_s + toText;
}

QList<QDate> _AgendaScreenState::gridDays() const
{
    QList<QDate> days;
    if (view == _AgendaView::month) {
        const QDate start = mondayOf(QDate(focused.year(), focused.month(), 1));
        // Six full weeks, because five are not always enough: a 31-day month starting on a Sunday
        // needs 6 leading days plus 31, which is 37 cells.
        for (int i = 0; i < 42; ++i)
            days.append(start.addDays(i));
    } else {
        const QDate start = mondayOf(focused);
        for (int i = 0; i < 7; ++i)
            days.append(start.addDays(i));
    }
    return days;
}

int _AgendaScreenState::revealOffset() const
{
    int earliest = -1;
    for (const VelmoraRow &event : onDay(focused)) {
        // Dereferenced without a test because onDay() returns only events whose start could be
        // read.
        const int hour = eventDate(event)->time().hour();
        if (earliest < 0 || hour < earliest)
            earliest = hour;
    }
    // A first event at 9 gives (9 - 1) * 48 = 384 pixels, leaving one hour visible above it. No
    // events, or a first event in hour 0 or 1, gives the top.
    return earliest <= 0 ? 0 : (earliest - 1) * hourRowHeight;
}

QCoro::Task<> _AgendaScreenState::openEditor(std::optional<VelmoraRow> event, std::optional<QDateTime> slot)
{
    QPointer<_AgendaScreenState> self(this);
    const auto open = [self] { return self && !self->_closed; };
    if (event && isQuote(*event)) {
        // The key must be a whole number above zero; "12a", an empty text and "0" are refused. It
        // is passed on rewritten from the number, so "007" opens as "7".
        const QString documento = event->value(u"Documento").trimmed();
        bool whole = false;
        const qlonglong number = documento.toLongLong(&whole);
        if (!whole || number <= 0) {
            error = vlTr(u"Orçamento inválido."_s);
            Q_EMIT changed();
            co_return;
        }
        if (_openQuote) {
            auto opening = _openQuote(QString::number(number));
            co_await std::move(opening);
        }
        co_return;
    }
    std::optional<VelmoraRow> appointment;
    if (event) {
        try {
            if (!_service)
                throw VelmoraException::connection();
            // The editor gets the appointment as read now by its key, not the row from the event
            // list, which may be older.
            auto reading = _service->execute(_session, u"Agenda.Read"_s,
                                             VelmoraExecuteOptions().withQuery(event->value(u"Agenda")));
            const VelmoraRows rows = co_await std::move(reading);
            // An empty reply is turned into an error, so the editor is not opened as if for a new
            // appointment.
            if (rows.isEmpty())
                throw VelmoraException(u"Marcação não encontrada."_s, QString(VelmoraErrorCode::ServiceError));
            appointment = rows.first();
        } catch (...) {
            if (open()) {
                self->error = VelmoraErrorText::forDisplay(std::current_exception());
                Q_EMIT self->changed();
            }
            co_return;
        }
    }
    // Checked again because the page may have closed during the read; a new appointment comes
    // straight here without one.
    if (!open() || !self->_runEditor)
        co_return;
    // Without a slot the editor gets the start of the focused day.
    auto editing = self->_runEditor(self->lookups, std::move(appointment), slot.value_or(self->focused.startOfDay()));
    const std::optional<bool> saved = co_await std::move(editing);
    // Cancelled and unanswered both skip the reload; only a confirmed save fetches the events
    // again, with the range and filters current at that time.
    if (saved.value_or(false) && open()) {
        auto reloading = self->load();
        co_await std::move(reloading);
    }
}
