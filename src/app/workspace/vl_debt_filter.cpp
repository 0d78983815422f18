/*
 * Keeps the choices of the debt list and reads the customers and addresses they are made from. The
 * chosen customer lives in the loader as its search text; address, period, view and currency live
 * here. Dates lead through both lookups before the list loads, at once when picked and after the
 * loader's debounce when typed; a new customer needs only the address lookup, and the other
 * choices reload the list alone.
 */
#include "workspace/vl_debt_filter.h"

#include "foundation/runtime/vl_clock.h"
#include "workspace/vl_list_loader.h"

#include <QSet>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

bool holds(const QList<VlLookupValue> &pairs, const QString &code)
{
    return std::any_of(pairs.cbegin(), pairs.cend(), [&code](const VlLookupValue &pair) { return pair.code == code; });
}

// One pair per code, compared without case; the first one wins, in order of first appearance.
QList<VlLookupValue> uniqueCodes(const QList<VlLookupValue> &pairs)
{
    QList<VlLookupValue> out;
    QSet<QString> seen;
    for (const VlLookupValue &pair : pairs)
        if (!seen.contains(pair.code.toCaseFolded())) {
            seen.insert(pair.code.toCaseFolded());
            out.append(pair);
        }
    return out;
}

// A coroutine of its own: GCC refuses the request written inline in the retrying loop below.
QCoro::Task<QList<VlLookupValue>> addressesOf(std::shared_ptr<VlListRequests> requests, QString code)
{
    VlFields fields;
    fields.insert(u"Entidade"_s, code);
    const VlRows rows = co_await requests->execute(u"Entity.Address.Query"_s, code, 0, fields);
    co_return VlFormHelpers::_lookupRows(rows, {u"Codigo_Morada"_s, u"Codigo"_s, u"Code"_s},
                                         {u"Morada1"_s, u"Morada"_s, u"Descricao"_s, u"Description"_s, u"Name"_s});
}

} // namespace

VlDebtFilter::VlDebtFilter(std::shared_ptr<VlListRequests> requests, VlListLoader *loader, QObject *parent)
    : QObject(parent), _requests(std::move(requests)), _loader(loader),
      _endDate(VlClock::current().today().toString(u"yyyy-MM-dd"_s))
{}

QString VlDebtFilter::entity() const
{
    return _loader ? _loader->searchText() : QString();
}

void VlDebtFilter::ended(const std::exception_ptr &error)
{
    // The lists fail quietly, except that an ended session ends the workspace.
    try {
        // Rethrown to tell the types apart; the pointer must not be null, which both callers check
        // first.
        std::rethrow_exception(error);
    } catch (const VlListError &e) {
        if (e.code == u"SESSION_INVALID"_s && _loader)
            Q_EMIT _loader->sessionEnded();
    } catch (...) {
    }
}

QCoro::Task<> VlDebtFilter::_prepareDebtDocuments()
{
    QPointer<VlDebtFilter> self(this);
    // The order matters: this read may drop the chosen customer, so entity() is asked only
    // afterwards, and the address read may reset the address before the list loads.
    co_await _loadDebtEntities();
    if (!self)
        co_return;
    if (const QString code = entity().trimmed(); !code.isEmpty()) {
        co_await _loadDebtAddresses(code);
        if (!self)
            co_return;
    }
    co_await reload();
}

QCoro::Task<> VlDebtFilter::_loadDebtEntities()
{
    if (_entitiesLoading)
        co_return;
    _entitiesLoading = true;
    Q_EMIT changed();
    QPointer<VlDebtFilter> self(this);
    // A shared pointer of its own keeps the request object alive if the filter is destroyed while
    // the reply is pending.
    const auto requests = _requests;
    std::optional<QList<VlLookupValue>> pairs;
    std::exception_ptr error;
    try {
        const VlRows rows = co_await requests->execute(u"DebtReceipt.Entity.Query"_s, QString(), 0, {});
        pairs = uniqueCodes(VlFormHelpers::_lookupRows(rows, {u"Entidade"_s, u"Codigo"_s, u"Code"_s},
                                                       {u"Nome"_s, u"Descricao"_s, u"Description"_s, u"Name"_s}));
    } catch (...) {
        // Kept for later, since ended() uses members and this object may already be gone.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    _entities = pairs.value_or(QList<VlLookupValue>());
    const QString chosen = entity().trimmed();
    // Only a read that succeeded may drop the customer: with C7 chosen and a reply of C1 and C2,
    // the search text is cleared and the address returns to its default.
    if (pairs && !chosen.isEmpty() && !holds(_entities, chosen) && _loader) {
        _loader->setSearchText({});
        _addresses.clear();
        _address = u"%"_s;
    }
    _entitiesLoading = false;
    Q_EMIT changed();
    if (error)
        ended(error);
}

QCoro::Task<> VlDebtFilter::_loadDebtAddresses(QString code)
{
    if (_addressesLoading || code.trimmed().isEmpty())
        co_return;
    _addressesLoading = true;
    Q_EMIT changed();
    QPointer<VlDebtFilter> self(this);
    const auto requests = _requests;
    std::optional<QList<VlLookupValue>> pairs;
    std::exception_ptr error;
    // A customer chosen while the read ran (a second read is not started meanwhile) gets a read
    // of its own: one customer's addresses are never shown under another.
    for (;;) {
        // Each pass starts blank, so no result or error of the previous customer remains. If B is
        // chosen while A is read, the first pass ends with chosen B against code A; the second
        // reads B and leaves the loop.
        pairs.reset();
        error = nullptr;
        try {
            pairs = co_await addressesOf(requests, code);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        const QString chosen = entity().trimmed();
        if (chosen.isEmpty() || chosen == code.trimmed())
            break;
        code = chosen;
    }
    if (entity().trimmed().isEmpty()) {
        _addresses.clear();
    } else {
        _addresses = pairs.value_or(QList<VlLookupValue>());
        // A failed read empties the list but keeps the address; only a list that lacks it puts the
        // default back.
        if (pairs && !holds(_addresses, _address.trimmed()))
            _address = u"%"_s;
    }
    _addressesLoading = false;
    Q_EMIT changed();
    if (error)
        ended(error);
}

QCoro::Task<> VlDebtFilter::_changeDebtEntity(QString code)
{
    if (!_loader)
        co_return;
    // Set first, since _loadDebtAddresses() compares its code with entity(), which reads this
    // text.
    _loader->setSearchText(code);
    _addresses.clear();
    _address = u"%"_s;
    Q_EMIT changed();
    QPointer<VlDebtFilter> self(this);
    // Returns at once when an address read is already running; that read notices the new customer
    // and repeats itself, while the list reloads here without waiting for it.
    co_await _loadDebtAddresses(code);
    if (self)
        co_await reload();
}

void VlDebtFilter::_delayedDebtLoad()
{
    if (!_loader)
        return;
    _loader->debounce([self = QPointer<VlDebtFilter>(this)] {
        if (self)
            start(self->_prepareDebtDocuments());
    });
}

void VlDebtFilter::setStartDate(const QString &text, bool picked)
{
    _startDate = text;
    dateChanged(picked);
}

void VlDebtFilter::setEndDate(const QString &text, bool picked)
{
    _endDate = text;
    dateChanged(picked);
}

void VlDebtFilter::dateChanged(bool picked)
{
    Q_EMIT changed();
    if (picked)
        start(_prepareDebtDocuments());
    else
        _delayedDebtLoad();
}

void VlDebtFilter::setAddress(const QString &code)
{
    _address = code.isEmpty() ? u"%"_s : code;
    Q_EMIT changed();
    // Neither lookup request carries the address, so the list alone is read again.
    start(reload());
}

void VlDebtFilter::setView(const QString &code)
{
    _view = code.isEmpty() ? u"Documentos"_s : code;
    Q_EMIT changed();
    start(reload());
}

void VlDebtFilter::setCurrency(const QString &code)
{
    _currency = code.isEmpty() ? u"EUR"_s : code;
    Q_EMIT changed();
    start(reload());
}

QCoro::Task<> VlDebtFilter::reload()
{
    // Failures of _load() pass through to the awaiting caller; start() is where they stop.
    if (QPointer<VlListLoader> loader = _loader)
        co_await loader->_load();
}

void VlDebtFilter::start(QCoro::Task<> task)
{
    // The task is a parameter, not a capture: parameters live in the coroutine frame, whereas this
    // temporary lambda and its captures would be gone once the statement ends.
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            // The debts view shows its own failures; nothing reaches the event loop.
        }
    }(std::move(task));
}
