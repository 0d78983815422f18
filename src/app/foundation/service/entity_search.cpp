/*
 * Searches entities on top of one initial list that is read once per session key and cached. A
 * search first awaits that list, then answers from it or asks the server, depending on the text
 * and on what the list says. Overlapping searches share the same pending read through a
 * reference-counted entry, which lives on even if the cache drops it. Results are ordered by
 * entity number, highest first, and cut to 50, except for local matches, which keep the order of
 * the list.
 */
#include "foundation/service/entity_search.h"

#include "foundation/formats/vl_natural_order.h"
#include "foundation/service/vl_format_exception.h"

#include <algorithm>
#include <coroutine>

using namespace Qt::StringLiterals;

// Needs three letters or digits anywhere in the text: "a-1 b" is ready, "a%b" is not.
bool entitySearchReady(const QString &text)
{
    int count = 0;
    const QString t = text.trimmed();
    for (qsizetype i = 0; i < t.size(); ++i) {
        char32_t cp = t.at(i).unicode();
        // A surrogate pair is one character, so it is joined and counted once.
        if (t.at(i).isHighSurrogate() && i + 1 < t.size() && t.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(t.at(i), t.at(i + 1));
            ++i;
        }
        if (QChar::isLetterOrNumber(cp) && ++count >= 3)
            return true;
    }
    return false;
}

VelmoraRows sortEntityResults(const VelmoraRows &rows, bool ascending,
                              const std::function<QString(const VelmoraRow &)> &key)
{
    QList<VlNaturalOrder::Key> keys;
    // Each row's key is computed once here rather than at every comparison; the ordering then
    // returns positions into rows.
    keys.reserve(rows.size());
    for (const VelmoraRow &row : rows)
        keys.append(VlNaturalOrder::key(key(row)));
    VelmoraRows out;
    out.reserve(rows.size());
    for (const int position : VlNaturalOrder::order(keys, ascending))
        out.append(rows[position]);
    return out;
}

QString entityNumber(const VelmoraRow &row)
{
    // An Entidade that is present wins even when it is empty; Codigo is used only when the field
    // is not found.
    if (const QString *e = row.find(u"Entidade"))
        return *e;
    return row.value(u"Codigo");
}

VelmoraRows entityNumberDescending(const VelmoraRows &rows)
{
    return sortEntityResults(rows, false, entityNumber);
}

VelmoraRows entityRowsForDocumentFilter(const VelmoraRows &rows, EntityDocumentFilter filter)
{
    QString flag;
    switch (filter) {
    case EntityDocumentFilter::all: return rows;
    case EntityDocumentFilter::open: flag = u"Documento_Aberto"_s; break;
    case EntityDocumentFilter::debt: flag = u"Documento_Fechado"_s; break;
    case EntityDocumentFilter::overdue: flag = u"Documento_Divida"_s; break;
    }
    VelmoraRows out;
    for (const VelmoraRow &row : rows) {
        // The flag may come as 1 or as true in any case, with spaces around it.
        const QString v = row.value(flag).trimmed().toLower();
        if (v == "1"_L1 || v == "true"_L1)
            out.append(row);
    }
    return out;
}

// The server may send up to 51 rows: 50 to show and one that proves there are more. So 51 rows
// give a serverCount of 51 and 50 kept rows, while 52 are refused. One row without a number
// rejects the whole list.
EntityInitialList EntityInitialList::fromServer(const VelmoraRows &rows)
{
    if (rows.size() > 51)
        throw VlFormatException(u"Invalid entity initial list"_s);
    for (const VelmoraRow &row : rows)
        if (entityNumber(row).trimmed().isEmpty())
            throw VlFormatException(u"Invalid entity initial list"_s);
    EntityInitialList list;
    list.serverCount = int(rows.size());
    // Sorted before the cut, so the row left out is the last in descending order.
    list.rows = entityNumberDescending(rows).mid(0, 50);
    return list;
}

// One session's initial read, pending or finished; searches that overlap wait on it together.
struct EntitySessionSearch::Entry
{
    // Set once either list or error is filled; whoever arrives later does not suspend.
    bool done = false;
    std::optional<EntityInitialList> list;
    std::exception_ptr error;
    QList<std::coroutine_handle<>> waiters;

    struct Awaiter
    {
        // A plain pointer: the waiting coroutine must hold its own shared reference to the entry.
        Entry *entry;
        bool await_ready() const noexcept { return entry->done; }
        void await_suspend(std::coroutine_handle<> h) { entry->waiters.append(h); }
        void await_resume() const noexcept {}
    };
};

EntitySessionSearch::EntitySessionSearch() = default;

EntitySessionSearch::~EntitySessionSearch()
{
    // Pending reads that finish later must not touch this object.
    *_alive = false;
}

QStringList EntitySessionSearch::keys() const
{
    QStringList out;
    for (const auto &e : _lists)
        out.append(e.first);
    return out;
}

// Reads still running keep their entry and deliver it to their waiters; only the cache forgets
// them.
void EntitySessionSearch::clear() { _lists.clear(); }

// Takes the alive flag and the entry by value, so the read can finish after the owner is gone;
// owner is touched only while the flag is true.
QCoro::Task<> EntitySessionSearch::runRead(std::shared_ptr<bool> alive, EntitySessionSearch *owner, QString key,
                                           std::shared_ptr<Entry> entry, Loader loader)
{
    try {
        const VelmoraRows rows = co_await loader();
        entry->list = EntityInitialList::fromServer(rows);
    } catch (...) {
        // Covers a failed load and a refused list alike; each waiter gets the same error rethrown.
        entry->error = std::current_exception();
    }
    entry->done = true;
    if (entry->error && *alive) {
        // Drop the failed read, unless a refresh has already replaced it.
        for (qsizetype i = 0; i < owner->_lists.size(); ++i)
            if (owner->_lists[i].first == key && owner->_lists[i].second == entry) {
                owner->_lists.removeAt(i);
                break;
            }
    }
    // Emptied before the first resume, because a resumed coroutine runs at once and may start
    // further searches.
    const auto waiters = std::exchange(entry->waiters, {});
    for (auto h : waiters)
        h.resume();
}

QCoro::Task<EntityInitialList> EntitySessionSearch::initialize(QString sessionKey, Loader loader, bool refresh)
{
    qsizetype found = -1;
    for (qsizetype i = 0; i < _lists.size(); ++i)
        if (_lists[i].first == sessionKey)
            found = i;
    // A refresh drops the cached entry, but searches already waiting on it still get the older
    // read's result.
    if (refresh && found >= 0) {
        _lists.removeAt(found);
        found = -1;
    }
    std::shared_ptr<Entry> entry;
    if (found >= 0) {
        entry = _lists[found].second;
    } else {
        entry = std::make_shared<Entry>();
        // Added before the read starts: the read runs at once up to its first suspension, and if
        // it fails there it must find its entry to remove it.
        _lists.append({sessionKey, entry});
        runRead(_alive, this, sessionKey, entry, std::move(loader));
    }
    // From here on only the local entry is used, not the members, so the cache may be destroyed
    // during the wait.
    co_await Entry::Awaiter{entry.get()};
    if (entry->error)
        std::rethrow_exception(entry->error);
    // A copy on purpose: QCoro's return_value moves from any non-const lvalue, and the
    // cached list must survive for the next search.
    co_return EntityInitialList(*entry->list);
}

QCoro::Task<EntitySearchResult> EntitySessionSearch::search(QString sessionKey, bool refresh, Loader loader,
                                                            ServerSearch serverSearch, QString text)
{
    const EntityInitialList list = co_await initialize(sessionKey, std::move(loader), refresh);
    const QString t = text.trimmed();
    // Refused only after the initial list has loaded, so a load error is reported first.
    if (t == "%"_L1)
        throw VlFormatException(u"Invalid entity search filter"_s);
    if (t.isEmpty())
        co_return EntitySearchResult{list.rows, list.serverCount == 51};
    if (list.searchLocally()) {
        const QString needle = t.toLower();
        // A row matches when any of these fields contains the text, ignoring case; the break keeps
        // it from being added twice.
        static const QStringList keys = {u"Nome"_s, u"Codigo"_s, u"Entidade"_s, u"Contribuinte"_s, u"NIF"_s};
        VelmoraRows rows;
        for (const VelmoraRow &row : list.rows)
            for (const QString &k : keys)
                if (row.value(k).toLower().contains(needle)) {
                    rows.append(row);
                    break;
                }
        co_return EntitySearchResult{rows, false};
    }
    // Too little to ask the server with: "ab" gives no rows and sends no request, "abc" goes on.
    if (!entitySearchReady(t))
        co_return EntitySearchResult{{}, true};
    const VelmoraRows found = co_await serverSearch(t);
    co_return EntitySearchResult{entityNumberDescending(found).mid(0, 50), true};
}
