/*
 * Drives a kanban board: a look-up picks the template, a load fetches its columns, and filters,
 * order and rotation are applied when cards are asked for, leaving the loaded columns untouched.
 * Moves and colour changes go through one write followed by a load, while creating a card writes
 * first and then opens it. The flags loading, busy and dialogOpen are shared by these flows and
 * decide which may start. After each wait a flow checks that the object still exists before
 * touching it, and changed() announces new state.
 */
#include "kanban/kanban_screen_state.h"

#include "foundation/colours/kanban_colors.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/service/velmora_exception.h"

#include <QPointer>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Accepts a plain ISO date or an ISO date with time, keeping only the date of the latter; other
// text gives an invalid date, which load() rejects.
QDate readDate(const QString &text)
{
    const QString t = text.trimmed();
    QDate date = QDate::fromString(t, Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(t, Qt::ISODate).date();
    return date;
}

} // namespace

// The default range runs from 30 days ago (2592000 seconds) to today. The timer is connected here
// but starts only in setRefreshMinutes().
_KanbanScreenState::_KanbanScreenState(VelmoraService *service, VelmoraSession session, QObject *parent)
    : QObject(parent), dateFrom(today(2592000)), dateTo(today()), _api(service, std::move(session))
{
    connect(&_refresh, &QTimer::timeout, this, &_KanbanScreenState::refreshTick);
}

_KanbanScreenState::~_KanbanScreenState() = default;

QString _KanbanScreenState::today(int secondsBack)
{
    return VlClock::current().now().addSecs(-secondsBack).date().toString(u"yyyy-MM-dd"_s);
}

void _KanbanScreenState::setError(std::exception_ptr e)
{
    error = VelmoraErrorText::forDisplay(e);
}

VelmoraRows _KanbanScreenState::templates() const
{
    VelmoraRows rows;
    for (const VelmoraRow &row : lookup)
        if (row.value(u"Kind") == "Template"_L1)
            rows.append(row);
    return rows;
}

QCoro::Task<> _KanbanScreenState::prepare()
{
    // The object may be deleted while the coroutine waits, so self must be tested before alive(),
    // which reads a member.
    QPointer<_KanbanScreenState> self(this);
    loading = true;
    error.reset();
    Q_EMIT changed();
    try {
        VelmoraRows rows = co_await _api.call(u"Lookup"_s);
        if (!self || !alive())
            co_return;
        lookup = std::move(rows);
        const VelmoraRows found = templates();
        templateCode = found.isEmpty() ? QString() : found.first().value(u"Code");
        if (templateCode.isEmpty()) {
            loading = false;
            Q_EMIT changed();
            co_return;
        }
    } catch (...) {
        if (!self || !alive())
            co_return;
        loading = false;
        setError(std::current_exception());
        Q_EMIT changed();
        co_return;
    }
    // Stays outside the try because load() reports its own failures.
    co_await load();
}

QCoro::Task<> _KanbanScreenState::load()
{
    if (templateCode.isEmpty())
        co_return;
    QPointer<_KanbanScreenState> self(this);
    // Only the newest load may store its result. If the template changes twice quickly, the loads
    // get numbers 1 and 2, and reply 1 is dropped because the counter already reads 2. The stale
    // load leaves loading alone, since the newer one still needs it.
    const quint64 generation = ++loadGeneration;
    loading = true;
    error.reset();
    Q_EMIT changed();
    try {
        const QDate from = readDate(dateFrom);
        const QDate to = readDate(dateTo);
        // Thrown inside the try so that a bad range reaches the banner like a server failure, with
        // the columns already loaded kept.
        if (!from.isValid() || !to.isValid() || from > to)
            throw VelmoraException(u"Verifique o intervalo de datas."_s, QString(VelmoraErrorCode::ServiceError));
        VelmoraFields fields;
        fields.insert(u"Cards"_s, templateCode);
        fields.insert(u"User"_s, session().user());
        fields.insert(u"Begin"_s, dateFrom);
        fields.insert(u"End"_s, dateTo);
        fields.insert(u"Open"_s, openOnly ? u"1"_s : u"0"_s);
        fields.insert(u"Agenda"_s, u"0"_s);
        QList<KanbanBoard> reply = co_await _api.boards(std::move(fields));
        if (!self || !alive() || generation != loadGeneration)
            co_return;
        boards = std::move(reply);
        loading = false;
    } catch (...) {
        if (!self || !alive() || generation != loadGeneration)
            co_return;
        loading = false;
        setError(std::current_exception());
    }
    Q_EMIT changed();
}

QCoro::Task<> _KanbanScreenState::retry()
{
    // An empty look-up means prepare() has not delivered yet, so the template must be chosen
    // before columns can load.
    if (lookup.isEmpty())
        co_await prepare();
    else
        co_await load();
}

bool _KanbanScreenState::matches(const KanbanCard &card) const
{
    // An empty priority lets every priority through, and an empty text filter matches every card,
    // as each string contains the empty one.
    if (!priority.isEmpty() && card.text(u"priority").toLower() != priority.toLower())
        return false;
    if (card.progress() < minimumProgress)
        return false;
    const QString haystack = (card.label() + u' ' + card.text(u"description") + u' ' + card.text(u"title")).toLower();
    return haystack.contains(textFilter.toLower());
}

QList<KanbanCard> _KanbanScreenState::displayCards(const KanbanBoard &column) const
{
    QList<KanbanCard> cards = column.cards();
    if (hideNonMatching)
        cards.removeIf([this](const KanbanCard &card) { return !matches(card); });
    const QString id = column.id();
    if (reversed.contains(id))
        std::reverse(cards.begin(), cards.end());
    if (!cards.isEmpty()) {
        const qsizetype n = cards.size();
        // Brings any rotation, negative or large, into 0 to n-1. With 5 cards, -1 gives (-1 + 5) %
        // 5 = 4, so the last card comes first; 7 gives 2. The emptiness test above prevents a
        // division by zero.
        const qsizetype shift = ((rotation.value(id) % n) + n) % n;
        std::rotate(cards.begin(), cards.begin() + shift, cards.end());
    }
    return cards;
}

QList<KanbanBoard> _KanbanScreenState::allowedDestinations(const KanbanBoard &column) const
{
    const QStringList targets = column.destinations();
    QList<KanbanBoard> out;
    for (const KanbanBoard &board : boards)
        if (targets.contains(board.id()))
            out.append(board);
    return out;
}

// The pointer leads into boards and is invalid once a load replaces that list, so don't keep it
// across a wait.
const KanbanBoard *_KanbanScreenState::column(const QString &id) const
{
    for (const KanbanBoard &board : boards)
        if (board.id() == id)
            return &board;
    return nullptr;
}

std::optional<KanbanCard> _KanbanScreenState::card(const QString &cardId) const
{
    for (const KanbanBoard &board : boards)
        for (const KanbanCard &c : board.cards())
            if (c.id() == cardId)
                return c;
    return std::nullopt;
}

bool _KanbanScreenState::accepts(const KanbanCard &card, const KanbanBoard &target) const
{
    if (busy)
        return false;
    // The rule comes from the card's source column, so a card whose columnId matches no loaded
    // column is refused everywhere.
    for (const KanbanBoard &board : boards)
        if (board.id() == card.columnId && board.destinations().contains(target.id()))
            return true;
    return false;
}

QCoro::Task<> _KanbanScreenState::writeAndLoad(QString action, QString id, VelmoraFields fields)
{
    QPointer<_KanbanScreenState> self(this);
    busy = true;
    error.reset();
    Q_EMIT changed();
    try {
        co_await _api.write(std::move(action), std::move(id), std::move(fields));
        if (!self)
            co_return;
        // busy stays set during this load, so no move can start from columns that are about to be
        // replaced. load() handles its own errors, so the handler below sees a failed write, after
        // which no load runs.
        co_await load();
    } catch (...) {
        if (self)
            setError(std::current_exception());
    }
    if (!self)
        co_return;
    busy = false;
    Q_EMIT changed();
}

QCoro::Task<> _KanbanScreenState::move(KanbanCard card, KanbanBoard target)
{
    if (busy || card.columnId == target.id())
        co_return;
    VelmoraFields fields;
    fields.insert(u"State"_s, target.id());
    co_await writeAndLoad(u"Move"_s, card.id(), std::move(fields));
}

QCoro::Task<> _KanbanScreenState::create()
{
    if (busy || templateCode.isEmpty())
        co_return;
    QPointer<_KanbanScreenState> self(this);
    busy = true;
    error.reset();
    Q_EMIT changed();
    // The id outlives a failed attempt and is cleared only after success. If the server created
    // the card but the reply was lost, the next attempt sends the same id instead of a new one.
    if (!pendingCardId)
        pendingCardId = KanbanService::newId();
    const QString id = *pendingCardId;
    bool created = false;
    try {
        VelmoraFields fields;
        fields.insert(u"Cards"_s, templateCode);
        co_await _api.write(u"Create"_s, id, std::move(fields));
        created = true;
    } catch (const VelmoraException &e) {
        if (self)
            error =
                e.toString() + u'\n' + u"A próxima tentativa usa o mesmo identificador para não duplicar o cartão."_s;
    } catch (...) {
        if (self)
            error = VelmoraErrorText::forDisplay(std::current_exception()) + u'\n' +
                    u"A próxima tentativa usa o mesmo identificador para não duplicar o cartão."_s;
    }
    if (!self)
        co_return;
    if (created) {
        pendingCardId.reset();
        if (!alive())
            co_return;
        // Must be cleared before open(), which returns at once while busy is set.
        busy = false;
        Q_EMIT changed();
        // A provisional card with just an id and a label, in no column; the load after the dialog
        // brings the real one.
        KanbanObject data;
        data.insert(u"id"_s, id);
        data.insert(u"label"_s, u"Novo cartão"_s);
        co_await open(KanbanCard(data, QString()));
        co_return;
    }
    busy = false;
    Q_EMIT changed();
}

QCoro::Task<> _KanbanScreenState::open(KanbanCard card)
{
    if (busy || dialogOpen || !_cardDialog)
        co_return;
    QPointer<_KanbanScreenState> self(this);
    dialogOpen = true;
    Q_EMIT changed();
    try {
        co_await _cardDialog(std::move(card), lookup);
    } catch (...) {
    }
    if (!self)
        co_return;
    dialogOpen = false;
    if (!alive())
        co_return;
    Q_EMIT changed();
    co_await load();
}

QCoro::Task<> _KanbanScreenState::changeBoardColor(KanbanBoard target)
{
    if (dialogOpen || busy || !_colorDialog)
        co_return;
    QPointer<_KanbanScreenState> self(this);
    dialogOpen = true;
    Q_EMIT changed();
    std::optional<QString> chosen;
    try {
        chosen = co_await _colorDialog(kanbanHexText(kanbanColor(target.color())), target.title());
    } catch (...) {
    }
    if (!self)
        co_return;
    dialogOpen = false;
    Q_EMIT changed();
    // busy is tested again because a move may have started while the palette was open. A palette
    // that threw leaves chosen empty and counts as cancelled.
    if (!alive() || !chosen || busy)
        co_return;
    VelmoraFields fields;
    fields.insert(u"Cards"_s, templateCode);
    fields.insert(u"Color"_s, *chosen);
    co_await writeAndLoad(u"Column.Color"_s, target.id(), std::move(fields));
}

void _KanbanScreenState::setTemplate(const QString &code)
{
    templateCode = code;
    // The task is not awaited; a QCoro coroutine runs on after its task object is destroyed.
    [[maybe_unused]] auto task = load();
}

void _KanbanScreenState::setOpenOnly(bool on)
{
    openOnly = on;
    [[maybe_unused]] auto task = load();
}

void _KanbanScreenState::toggle(QSet<QString> &set, const QString &columnId)
{
    // remove() returns false when the id was absent, and only then is it inserted, so two calls
    // restore the set.
    if (!set.remove(columnId))
        set.insert(columnId);
    Q_EMIT changed();
}

void _KanbanScreenState::hide(const QString &columnId)
{
    hidden.insert(columnId);
    Q_EMIT changed();
}

void _KanbanScreenState::rotate(const QString &columnId, int by)
{
    const KanbanBoard *board = column(columnId);
    // A column showing no cards keeps its rotation, so unseen clicks do not add up and shift cards
    // that appear later.
    if (!board || displayCards(*board).isEmpty())
        return;
    rotation[columnId] += by;
    Q_EMIT changed();
}

void _KanbanScreenState::resetFilters()
{
    // Everything reset here acts on columns already loaded, so no load is needed. Template, dates,
    // openOnly and the refresh interval stay as they are.
    priority.clear();
    minimumProgress = 0;
    textFilter.clear();
    hideNonMatching = true;
    collapsed.clear();
    reversed.clear();
    wide.clear();
    hidden.clear();
    rotation.clear();
    fontScale = 1.0;
    Q_EMIT changed();
}

void _KanbanScreenState::setRefreshMinutes(double minutes)
{
    refreshMinutes = minutes;
    _refresh.stop();
    // Fractions are cut off: 2.9 refreshes every 2 minutes, and anything below 1 leaves the timer
    // stopped.
    const int whole = int(minutes);
    if (minutes > 0 && whole > 0)
        _refresh.start(whole * _minuteMs);
    Q_EMIT changed();
}

void _KanbanScreenState::refreshTick()
{
    // A skipped tick is not made up for; the next one comes after a full interval.
    if (dialogOpen || loading || busy || !alive())
        return;
    [[maybe_unused]] auto task = load();
}

void _KanbanScreenState::close()
{
    // Raising the counter makes a load in flight stale, while _closed stops the flows that test
    // alive().
    ++loadGeneration;
    _refresh.stop();
    _closed = true;
}
